// The stand-in's process-wide state: the scenario it serves, the answers a test set, the live
// handles, the buffers handed out and the call log. Every access holds the mutex.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <stratum/StratumControl.h>

#include "BufferPool.h"
#include "Scenario.h"

namespace stratum {

// Handles are made-up values, never addresses: a stale or foreign handle is recognised for what
// it is (the kind lives in the high bits), and nobody can dereference one.
enum class HandleKind : uintptr_t { Handler = 1, Browser = 2, Subscription = 3 };

struct HandlerObject {
    bool dhSession = false;
};

struct BrowserObject {
    std::wstring kindName;
};

struct SubscriptionObject {
    std::string topic;
    std::deque<PayloadAnswer> queue;
};

struct State {
    State();

    Scenario scenario;
    std::array<std::optional<bool>, 10> results{};  // by Result; empty: the default
    bool handlerRefused = false;
    bool browserRefused = false;
    bool subscriptionRefused = false;

    std::map<size_t, HandlerObject> handlers;
    std::map<size_t, BrowserObject> browsers;
    std::map<size_t, SubscriptionObject> subscriptions;
    std::array<size_t, 4> nextId{1, 1, 1, 1};  // by HandleKind
    size_t unknownUses = 0;

    CBufferPool buffers;
    bool lean = false;  // SetLean: no call log, released buffers freed at once
    std::vector<Call> calls;
    std::vector<BM::Diag::IDiagXOutput*> outputs;  // every PrepareDiagnostics, in order
    std::vector<std::pair<uint32_t, uintptr_t>> initializations;

    void Clear();
    void Log(std::string operation, std::vector<std::string> arguments);

    void* NewHandle(HandleKind kind, size_t& id);
    // The id of a handle of that kind ever handed out, or 0.
    size_t IdOf(const void* handle, HandleKind kind) const;
    // "handler#2", "<null>" or "<unknown>".
    std::string NameOf(const void* handle, HandleKind kind) const;
    std::string OutputName(const BM::Diag::IDiagXOutput* output) const;

    bool ResultOr(Result operation, bool fallback) const;
};

// The lock is taken by every operation and control function.
std::unique_lock<std::mutex> Lock();
State& TheState();

}  // namespace stratum
