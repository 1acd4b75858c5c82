// The few operating-system services the tests need (loading a library, running a command line,
// the process id), for Linux and Windows alike, so that the tests themselves stay portable.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace testplatform {

// Null when the library cannot be loaded; LibraryError() says why.
void* OpenLibrary(const std::string& path);
void* FindSymbol(void* library, const char* name);
void CloseLibrary(void* library);
std::string LibraryError();

template <typename Function>
Function FindFunction(void* library, const char* name) {
    return reinterpret_cast<Function>(FindSymbol(library, name));
}

int ProcessId();

// One argument quoted for the shell RunCommand hands the line to (sh, or cmd.exe on Windows,
// where the argument must not hold a double quote).
std::string Quote(const std::string& argument);

// A program's text output with its lines ending in "\n" (a Windows program writes CR LF).
std::string TextLines(const std::string& text);

struct CommandResult {
    int exitCode = -1;   // -1 when the command could not run or did not exit normally
    std::string output;  // what it wrote to its standard output, as TextLines
};
CommandResult RunCommand(const std::string& commandLine);

// Runs work on a new thread whose whole stack is stackBytes, as a host's worker thread may have
// (std::thread cannot choose it), and waits for it; what work throws is thrown again here. A
// stack too small for work ends the process. False when no such thread could be made.
bool RunOnStackOf(size_t stackBytes, const std::function<void()>& work);

}  // namespace testplatform
