// The reference checks that run before anything is timed: each workload registers one, and the
// suite's main runs them all and refuses to time a contender whose result differs.
#pragma once

#include <functional>
#include <string>

namespace bench {

// Prints what differs and ends the program.
[[noreturn]] void Fail(const std::string& what);
inline void Require(bool condition, const std::string& what) {
    if (!condition) Fail(what);
}

void RegisterCheck(const char* name, std::function<void()> check);
// In registration order, those whose name starts with prefix; prints one line per check.
void RunChecks(const std::string& prefix = "");

struct CheckRegistrar {
    CheckRegistrar(const char* name, std::function<void()> check) {
        RegisterCheck(name, std::move(check));
    }
};

}  // namespace bench

#define PW_BENCH_CONCAT2(a, b) a##b
#define PW_BENCH_CONCAT(a, b) PW_BENCH_CONCAT2(a, b)
// Registers a check at static-initialisation time.
#define PW_BENCH_CHECK(name, ...) \
    static ::bench::CheckRegistrar PW_BENCH_CONCAT(checkRegistrar_, __LINE__)(name, __VA_ARGS__)
