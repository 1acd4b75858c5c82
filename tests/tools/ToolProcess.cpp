#include "ToolProcess.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace tools_test {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
std::string Quoted(const std::string& argument) {
    return "\"" + argument + "\"";
}
FILE* OpenPipe(const std::string& command) {
    // cmd.exe strips one pair of quotes around the whole line.
    return _popen(("\"" + command + "\"").c_str(), "rb");
}
int ClosePipe(FILE* pipe) {
    return _pclose(pipe);
}
#else
std::string Quoted(const std::string& argument) {
    std::string quoted = "'";
    for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
FILE* OpenPipe(const std::string& command) {
    return popen(command.c_str(), "r");
}
int ClosePipe(FILE* pipe) {
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

}  // namespace

ToolRun RunTool(const std::vector<std::string>& arguments, const fs::path& scratch) {
    const fs::path errors = scratch / "tool-stderr.txt";
    std::string command = Quoted(PORTWAY_HOST_PATH);
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    command += " 2>" + Quoted(errors.string());
    ToolRun run;
    FILE* pipe = OpenPipe(command);
    if (pipe == nullptr) return run;
    char chunk[4096];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) run.out.append(chunk, got);
    run.exitCode = ClosePipe(pipe);
    run.err = ReadBytes(errors);
    return run;
}

fs::path MakeScratch(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() /
                            ("portway-tool-" + name + "-" + std::to_string(std::random_device{}()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace tools_test
