/*
 * Builds one command line for the tool, runs it to its end and gathers the exit code and both
 * output streams into a ToolRun, with small helpers for scratch folders and whole-file reads and
 * writes.
 */
#include "ToolProcess.h"

#include <fstream>
#include <iterator>
#include <random>

#include "support/Platform.h"

namespace tools_test {

namespace fs = std::filesystem;

ToolRun RunTool(const std::vector<std::string>& arguments, const fs::path& scratch) {
    const fs::path errors = scratch / "tool-stderr.txt";
    std::string command = testplatform::Quote(PORTWAY_HOST_PATH);
    for (const std::string& argument : arguments) command += " " + testplatform::Quote(argument);
    // The folder must already exist, because a redirection creates the file but not its folder.
    command += " 2>" + testplatform::Quote(errors.string());
    const testplatform::CommandResult result = testplatform::RunCommand(command);
    ToolRun run;
    run.exitCode = result.exitCode;
    run.out = result.output;
    run.err = testplatform::TextLines(ReadBytes(errors));
    return run;
}

fs::path MakeScratch(const std::string& name) {
    // The random number keeps runs with the same name apart, and a leftover folder that happens to
    // share it is emptied first.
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
