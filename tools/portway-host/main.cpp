// portway-host: loads the Portway module as a host does and shows what it delivers.
//   portway-host [--module PATH] [demo [--scenario DIR]]
//   portway-host [--module PATH] decode --kind K [--json] FILE
//   portway-host [--module PATH] encode --kind K [--as-written] FILE.json
#include <iostream>
#include <string>
#include <vector>

#include "Decode.h"
#include "Demo.h"
#include "Encode.h"
#include "ExitCodes.h"
#include "JsonDecode.h"
#include "ModuleLoader.h"

namespace {

void PrintUsage(std::ostream& out) {
    out << "usage: portway-host [--module PATH] [demo [--scenario DIR]]\n"
           "       portway-host [--module PATH] decode --kind K [--json] FILE\n"
           "       portway-host [--module PATH] encode --kind K [--as-written] FILE.json\n"
           "\n"
           "  demo      a whole session against the platform library (the default)\n"
           "  decode    print one payload file of converter kind K (0 to 8) as text, or with\n"
           "            --json as one JSON document\n"
           "  encode    write the payload that a JSON description of kind K stands for to\n"
           "            standard output (--as-written: without the added CreationTimestamp)\n"
           "  --module  the module to load (default: libPortway_10_0.so next to this program,\n"
           "            else in the installed library folder, ../lib)\n"
           "\n"
           "exit codes: 0 ok, 1 failed, 2 usage, 3 module missing, 4 incompatible module,\n"
           "            5 unreadable file or folder, 6 unknown kind\n";
}

int Usage(const std::string& problem) {
    std::cerr << "portway-host: " << problem << "\n";
    PrintUsage(std::cerr);
    return host::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string modulePath = host::DefaultModulePath();
    size_t next = 0;
    if (next < args.size() && (args[next] == "--help" || args[next] == "-h")) {
        PrintUsage(std::cout);
        return host::kExitOk;
    }
    if (next < args.size() && args[next] == "--module") {
        if (next + 1 >= args.size()) return Usage("--module needs a path");
        modulePath = args[next + 1];
        next += 2;
    }
    const std::string command = next < args.size() ? args[next++] : "demo";

    if (command == "demo") {
        std::string scenario;
        while (next < args.size()) {
            if (args[next] == "--scenario" && next + 1 < args.size() && scenario.empty()) {
                scenario = args[next + 1];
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
        // decode --json, encode --as-written
        const std::string option = command == "decode" ? "--json" : "--as-written";
        bool optionGiven = false;
        while (next < args.size()) {
            if (args[next] == "--kind" && next + 1 < args.size() && !kindGiven) {
                kind = args[next + 1];
                kindGiven = true;
                next += 2;
            } else if (args[next] == option && !optionGiven) {
                optionGiven = true;
                ++next;
            } else if (file.empty() && args[next].rfind("--", 0) != 0) {
                file = args[next++];
            } else {
                return Usage("unexpected argument '" + args[next] + "' for " + command);
            }
        }
        if (!kindGiven) return Usage(command + " needs --kind K");
        if (command == "encode") {
            if (file.empty()) return Usage("encode needs a JSON description file");
            return host::RunEncode(modulePath, kind, file, optionGiven);
        }
        if (file.empty()) return Usage("decode needs a payload file");
        if (optionGiven) return host::RunDecodeJson(modulePath, kind, file);
        return host::RunDecode(std::cout, modulePath, kind, file);
    }
    return Usage("unknown command '" + command + "'");
}
