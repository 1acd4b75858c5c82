// stratum-scenario-dump DIR: writes the stand-in's built-in scenario as a scenario folder, so
// that it can be edited, or replayed with Initialize(kStratumScenarioDirectory, DIR).
#include <cstdio>
#include <string>

#include <stratum/StratumControl.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: stratum-scenario-dump DIR\n");
        return 2;
    }
    std::string error;
    if (!stratum::WriteDefaultScenario(argv[1], &error)) {
        std::fprintf(stderr, "stratum-scenario-dump: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote the built-in scenario to %s\n", argv[1]);
    return 0;
}
