// Runs portway-host as a process, as a script would, with its standard output (bytes, which may
// be binary) and its standard error kept apart.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tools_test {

struct ToolRun {
    int exitCode = -1;
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error
};

// Runs the tool with the arguments, each passed as one argument whatever it contains. The
// standard error goes through a file in `scratch`, a folder the caller owns.
ToolRun RunTool(const std::vector<std::string>& arguments, const std::filesystem::path& scratch);

// A new empty folder under the system's temporary folder, named after `name`.
std::filesystem::path MakeScratch(const std::string& name);

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace tools_test
