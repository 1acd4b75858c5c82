/*
 * Runs the platform work of the tests over two sets of the same functions, one for Windows and one
 * for POSIX, chosen at compile time. Library handles travel as void pointers from OpenLibrary to
 * FindSymbol and CloseLibrary, and LibraryError describes a failed load. RunCommand drains a
 * child's output through ReadAll before it closes the pipe for the exit code. RunOnStackOf runs
 * work on a thread with a given stack size, waits for it and passes on what it threw.
 */
#include "support/Platform.h"

#include <cstdio>
#include <exception>

#if defined(_WIN32)
#include <windows.h>

#include <process.h>
#else
#include <dlfcn.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testplatform {
namespace {

std::string ReadAll(FILE* pipe) {
    std::string text;
    char chunk[4096];
    // A count of 0 ends the loop at the end of the output and on a read error alike, so what was
    // read before an error is still returned.
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
    return text;
}

// What RunOnStackOf's thread runs, and what it threw.
struct StackWork {
    const std::function<void()>& work;
    std::exception_ptr thrown;

    void Run() {
        try {
            work();
        } catch (...) {
            // An exception that left the thread's entry function would end the process, so it is
            // kept here and rethrown on the calling thread.
            thrown = std::current_exception();
        }
    }
};

}  // namespace

#if defined(_WIN32)
std::string TextLines(const std::string& text) {
    std::string lines;
    for (const char c : text) {
        // Only a '\r' directly before '\n' goes: "a\r\nb" becomes "a\nb", while a lone '\r' stays.
        if (c == '\n' && !lines.empty() && lines.back() == '\r') lines.pop_back();
        lines += c;
    }
    return lines;
}

namespace {

std::wstring Widen(const std::string& text) {
    // MultiByteToWideChar rejects a length of 0, so empty text never reaches it.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

DWORD lastLoadError = 0;

}  // namespace

void* OpenLibrary(const std::string& path) {
    HMODULE library = LoadLibraryW(Widen(path).c_str());
    // Saved at once, because later system calls can overwrite the thread's last error before
    // LibraryError reads it.
    lastLoadError = library == nullptr ? GetLastError() : 0;
    return reinterpret_cast<void*>(library);
}

void* FindSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

std::string LibraryError() {
    return "LoadLibraryW error " + std::to_string(lastLoadError);
}

int ProcessId() {
    return _getpid();
}

std::string Quote(const std::string& argument) {
    return "\"" + argument + "\"";
}

bool RunOnStackOf(size_t stackBytes, const std::function<void()>& work) {
    StackWork job{work, nullptr};
    // The size is the thread's reservation, not only what is committed at first: the stack
    // cannot grow past it.
    HANDLE thread = CreateThread(
        nullptr, stackBytes,
        [](void* argument) -> DWORD {
            static_cast<StackWork*>(argument)->Run();
            return 0;
        },
        &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) return false;
    // The thread uses job on this stack frame, so the wait must come before any return.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    if (job.thrown) std::rethrow_exception(job.thrown);
    return true;
}

CommandResult RunCommand(const std::string& commandLine) {
    CommandResult result;
    // cmd.exe /c drops the first and the last quote of a line that starts with one; the outer
    // pair keeps the quotes of the line itself.
    FILE* pipe = _popen(("\"" + commandLine + "\"").c_str(), "rb");
    if (pipe == nullptr) return result;
    result.output = TextLines(ReadAll(pipe));
    result.exitCode = _pclose(pipe);
    return result;
}
#else
void* OpenLibrary(const std::string& path) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindSymbol(void* library, const char* name) {
    return dlsym(library, name);
}

void CloseLibrary(void* library) {
    dlclose(library);
}

std::string LibraryError() {
    // dlerror clears its message when read, so a second call without a new failure gives "unknown
    // reason".
    const char* reason = dlerror();
    return reason != nullptr ? reason : "unknown reason";
}

int ProcessId() {
    return static_cast<int>(getpid());
}

std::string Quote(const std::string& argument) {
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so each one closes the text, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string TextLines(const std::string& text) {
    return text;
}

bool RunOnStackOf(size_t stackBytes, const std::function<void()>& work) {
    StackWork job{work, nullptr};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_t thread{};
    // The thread starts only if the size is accepted; a size below the system's minimum makes the
    // function return false without running work.
    const bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                         pthread_create(
                             &thread, &attributes,
                             [](void* argument) -> void* {
                                 static_cast<StackWork*>(argument)->Run();
                                 return nullptr;
                             },
                             &job) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) return false;
    pthread_join(thread, nullptr);
    if (job.thrown) std::rethrow_exception(job.thrown);
    return true;
}

CommandResult RunCommand(const std::string& commandLine) {
    CommandResult result;
    FILE* pipe = popen(commandLine.c_str(), "r");
    if (pipe == nullptr) return result;
    result.output = ReadAll(pipe);
    const int status = pclose(pipe);
    // The status packs more than the exit code: exit 3 gives 3, and a shell ended by a signal
    // gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
#endif

}  // namespace testplatform
