/* The entry point of a console program with wmain: the cookie, the C runtime's arguments and
   the initializers, then exit() with its result. In C, where main is an ordinary function to
   call; one file per entry point, so that a program pulls in only its own. */
#include "Runtime.h"

int wmain(int, wchar_t**, wchar_t**);

int wmainCRTStartup(void) {
    portway_program_start();
    _configure_wide_argv(_crt_argv_unexpanded_arguments);
    _initialize_wide_environment();
    exit(wmain(*__p___argc(), *__p___wargv(), _get_initial_wide_environment()));
}
