// portway-host: loads the Portway module as a host does and shows what it delivers.
//   portway-host [--module PATH] [--quiet] [demo [--scenario DIR]]
//   portway-host [--module PATH] [--quiet] decode --kind K [--json] [--partial] FILE
//   portway-host [--module PATH] [--quiet] encode --kind K [--as-written] FILE.json
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "Decode.h"
#include "Demo.h"
#include "Encode.h"
#include "ExitCodes.h"
#include "JsonDecode.h"
#include "ModuleLoader.h"
#include "Session.h"

namespace {

void PrintUsage(std::ostream& out) {
    out << "usage: portway-host [--module PATH] [--quiet] [demo [--scenario DIR]]\n"
           "       portway-host [--module PATH] [--quiet] decode --kind K [--json] [--partial] "
           "FILE\n"
           "       portway-host [--module PATH] [--quiet] encode --kind K [--as-written] "
           "FILE.json\n"
           "       portway-host --help\n"
           "\n"
           "commands:\n"
           "  demo              a whole session against the platform library (the default)\n"
           "  decode            print one payload file as text, read by a reader of kind K\n"
           "  encode            write the payload that a JSON description of kind K stands for\n"
           "                    to stdout, with the module's own writer\n"
           "\n"
           "options:\n"
           "  --module PATH     the module to load (default: libPortway_10_0.so next to this\n"
           "                    program, else in the installed library folder, ../lib)\n"
           "  --quiet, -q       leave out the module and platform lines and the module's start\n"
           "                    and stop texts\n"
           "  --scenario DIR    demo: let the stand-in platform library serve the scenario\n"
           "                    folder DIR instead of its built-in data\n"
           "  --kind K          decode, encode: the kind, 0 to 8: 0 data-hub configuration,\n"
           "                    1 provider, 2 provider list, 3 runtime information, 4 variable\n"
           "                    permission, 5 archive, 6 archive variable, 7 user account data,\n"
           "                    8 user information (0-2, 7, 8 binary vectors; 3-6 JSON)\n"
           "  --json            decode: print the record as one JSON document\n"
           "  --partial         decode: also print what was read of a payload that could not be\n"
           "                    read completely or leaves bytes over (passwords stay hidden);\n"
           "                    without it such a record is not shown, since bytes of another\n"
           "                    kind may put a password under another field's name\n"
           "  --as-written      encode: the writer's bytes unchanged, without the added\n"
           "                    \"CreationTimestamp\" of envelope kinds\n"
           "  FILE              decode: the payload file, at most 256 MiB; encode: the JSON\n"
           "                    description\n"
           "  --help, -h        this text\n"
           "\n"
           "Records go to stdout; the module's diagnostics, failures and the session lines go\n"
           "to stderr.\n"
           "\n"
           "exit codes:\n"
           "  0  done\n"
           "  1  the session or the payload could not be completed\n"
           "  2  bad command line\n"
           "  3  the module cannot be loaded, or it does not export GetBaseObject\n"
           "  4  the module answers IsCompatible with false\n"
           "  5  the payload file or the scenario folder cannot be read\n"
           "  6  the kind is not a number, or the module has no reader for it\n"
           "  7  decode: the kind's record ends before the payload does (the bytes left over\n"
           "     most often mean a file of another kind)\n";
}

// Returns the exit code so that main can report a problem and leave in one statement. Everything
// goes to stderr, which keeps stdout free for records.
int Usage(const std::string& problem) {
    std::cerr << "portway-host: " << problem << "\n";
    PrintUsage(std::cerr);
    return host::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(std::cout);
            return host::kExitOk;
        }
        // Accepted anywhere: it only changes how much is printed.
        if (arg == "--quiet" || arg == "-q") {
            host::Session::SetQuiet(true);
        } else {
            args.push_back(arg);
        }
    }
    std::string modulePath = host::DefaultModulePath();
    size_t next = 0;
    if (next < args.size() && args[next] == "--module") {
        if (next + 1 >= args.size()) return Usage("--module needs a path");
        modulePath = args[next + 1];
        next += 2;
    }
    const std::string command = next < args.size() ? args[next++] : "demo";

    if (command == "demo") {
        std::string scenario;
        while (next < args.size()) {
            if (args[next] == "--scenario" && scenario.empty()) {
                if (next + 1 >= args.size()) return Usage("--scenario needs a folder");
                scenario = args[next + 1];
                if (scenario.empty()) return Usage("--scenario needs a folder");
                next += 2;
            } else {
                return Usage("unexpected argument '" + args[next] + "' for demo");
            }
        }
        return host::RunDemo(std::cout, modulePath, scenario);
    }
    if (command == "decode" || command == "encode") {
        std::string kind;
        std::string file;
        bool kindGiven = false;
        // decode --json and --partial, encode --as-written; each at most once
        const std::vector<std::string> options =
            command == "decode" ? std::vector<std::string>{"--json", "--partial"}
                                : std::vector<std::string>{"--as-written"};
        std::vector<std::string> given;
        auto isGiven = [&given](const std::string& option) {
            return std::find(given.begin(), given.end(), option) != given.end();
        };
        while (next < args.size()) {
            const std::string& arg = args[next];
            if (arg == "--kind" && next + 1 >= args.size()) {
                return Usage("--kind needs a kind, a number 0 to 8");
            }
            if (arg == "--kind" && !kindGiven) {
                kind = args[next + 1];
                kindGiven = true;
                next += 2;
            } else if (std::find(options.begin(), options.end(), arg) != options.end() &&
                       !isGiven(arg)) {
                given.push_back(arg);
                ++next;
            } else if (file.empty() && arg.rfind("--", 0) != 0) {
                file = args[next++];
            } else {
                return Usage("unexpected argument '" + arg + "' for " + command);
            }
        }
        if (!kindGiven) return Usage(command + " needs --kind K");
        if (command == "encode") {
            if (file.empty()) return Usage("encode needs a JSON description file");
            return host::RunEncode(modulePath, kind, file, isGiven("--as-written"));
        }
        if (file.empty()) return Usage("decode needs a payload file");
        if (isGiven("--json"))
            return host::RunDecodeJson(modulePath, kind, file, isGiven("--partial"));
        return host::RunDecode(std::cout, modulePath, kind, file, isGiven("--partial"));
    }
    return Usage("unknown command '" + command + "'");
}
