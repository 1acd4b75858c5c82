/* The entry point of a console program with main: the cookie, the C runtime's arguments and
   the initializers, then exit() with its result. In C, where main is an ordinary function to
   call; one file per entry point, so that a program pulls in only its own. */
#include "Runtime.h"

int main(int, char**, char**);

int mainCRTStartup(void) {
    portway_program_start();
    _configure_narrow_argv(_crt_argv_unexpanded_arguments);
    _initialize_narrow_environment();
    exit(main(*__p___argc(), *__p___argv(), _get_initial_narrow_environment()));
}
