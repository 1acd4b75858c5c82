#include "State.h"

#include <algorithm>

namespace stratum {
namespace {

// Far above the ids a run can reach, and never an address a heap hands out.
constexpr unsigned kKindShift = 40;
constexpr uintptr_t kIdMask = (uintptr_t{1} << kKindShift) - 1;
constexpr size_t kMaxLoggedCalls = size_t{1} << 20;

}  // namespace

State::State() {
    scenario = BuildDefaultScenario();
}

void State::Clear() {
    scenario = {};
    results = {};
    handlerRefused = browserRefused = subscriptionRefused = false;
    handlers.clear();
    browsers.clear();
    subscriptions.clear();
    nextId = {1, 1, 1, 1};
    unknownUses = 0;
    buffers.Clear();
    lean = false;
    calls.clear();
    outputs.clear();
    initializations.clear();
}

void State::Log(std::string operation, std::vector<std::string> arguments) {
    // A bound for long runs (benchmarks, replays); no test comes near it.
    if (!lean && calls.size() < kMaxLoggedCalls) {
        calls.push_back({std::move(operation), std::move(arguments)});
    }
}

void* State::NewHandle(HandleKind kind, size_t& id) {
    id = nextId[static_cast<size_t>(kind)]++;
    return reinterpret_cast<void*>((static_cast<uintptr_t>(kind) << kKindShift) | id);
}

size_t State::IdOf(const void* handle, HandleKind kind) const {
    const auto value = reinterpret_cast<uintptr_t>(handle);
    const size_t id = value & kIdMask;
    if ((value >> kKindShift) != static_cast<uintptr_t>(kind) || id == 0 ||
        id >= nextId[static_cast<size_t>(kind)]) {
        return 0;
    }
    return id;
}

std::string State::NameOf(const void* handle, HandleKind kind) const {
    if (handle == nullptr) {
        return "<null>";
    }
    const size_t id = IdOf(handle, kind);
    if (id == 0) {
        return "<unknown>";
    }
    static constexpr const char* kNames[] = {"", "handler#", "browser#", "subscription#"};
    return kNames[static_cast<size_t>(kind)] + std::to_string(id);
}

std::string State::OutputName(const BM::Diag::IDiagXOutput* output) const {
    size_t distinct = 0;
    std::vector<const BM::Diag::IDiagXOutput*> seen;
    for (const auto* known : outputs) {
        if (std::find(seen.begin(), seen.end(), known) == seen.end()) {
            seen.push_back(known);
            ++distinct;
            if (known == output) {
                return "output#" + std::to_string(distinct);
            }
        }
    }
    return "output#" + std::to_string(distinct + 1);
}

bool State::ResultOr(Result operation, bool fallback) const {
    return results[static_cast<size_t>(operation)].value_or(fallback);
}

std::unique_lock<std::mutex> Lock() {
    static std::mutex* const mutex = new std::mutex;  // outlives every static, like the state
    return std::unique_lock<std::mutex>(*mutex);
}

State& TheState() {
    // Never destroyed: the module or a host may still call in while statics are torn down.
    static State* const state = new State;
    return *state;
}

}  // namespace stratum
