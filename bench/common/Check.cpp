/*
 * Keeps a list of named checks that registrars fill and RunChecks walks, timing each one. A check
 * reports a mismatch through Fail, which ends the process, so the checks after it do not run.
 */
#include "common/Check.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {
namespace {

struct NamedCheck {
    const char* name;
    std::function<void()> check;
};

// A function-local static, because checks register during the static initialisation of other
// files: whichever registers first creates the list.
std::vector<NamedCheck>& Checks() {
    static std::vector<NamedCheck> checks;
    return checks;
}

}  // namespace

void Fail(const std::string& what) {
    std::fprintf(stderr, "bench: reference check failed: %s\n", what.c_str());
    std::exit(3);
}

void RegisterCheck(const char* name, std::function<void()> check) {
    Checks().push_back({name, std::move(check)});
}

void RunChecks(const std::string& prefix) {
    for (const NamedCheck& entry : Checks()) {
        // An empty prefix lets every name through.
        if (std::string_view(entry.name).substr(0, prefix.size()) != prefix) continue;
        const auto start = std::chrono::steady_clock::now();
        entry.check();
        const auto elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::fprintf(stderr, "bench: check %-42s ok (%.0f ms)\n", entry.name, elapsed);
    }
}

}  // namespace bench
