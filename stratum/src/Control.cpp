// The test-side control functions of StratumControl.h, over the same state the operations use.
#include <stratum/StratumControl.h>

#include "State.h"

namespace stratum {

void Reset() {
    auto lock = Lock();
    TheState().Clear();
}

// Replaces the whole scenario, including what SetDataHubs, SetMappings, SetProviders, SetPayloads
// and SetUserData put there. Refusals and forced results live outside the scenario and stay. The
// scenario is built before the lock is taken, so the lock covers just the move.
void LoadDefaultScenario() {
    Scenario defaults = BuildDefaultScenario();
    auto lock = Lock();
    TheState().scenario = std::move(defaults);
}

// Reads into a local scenario first, so a folder that fails to load leaves the active one
// untouched. The error text is optional and is written on failure only.
bool LoadScenarioDirectory(const std::string& path, std::string* error) {
    Scenario scenario;
    std::string reason;
    if (!ReadScenarioFolder(path, scenario, reason)) {
        if (error) {
            *error = reason;
        }
        return false;
    }
    auto lock = Lock();
    TheState().scenario = std::move(scenario);
    return true;
}

// Writes the built-in scenario, not the one currently active, and so needs no lock.
bool WriteDefaultScenario(const std::string& path, std::string* error) {
    std::string reason;
    if (!WriteScenarioFolder(path, BuildDefaultScenario(), reason)) {
        if (error) {
            *error = reason;
        }
        return false;
    }
    return true;
}

void SetDataHubs(std::vector<std::wstring> names) {
    auto lock = Lock();
    TheState().scenario.dataHubs = std::move(names);
}

void SetMappings(std::vector<std::pair<std::wstring, std::wstring>> pairs) {
    auto lock = Lock();
    TheState().scenario.mappings = std::move(pairs);
}

void SetHandlerRefused(bool refused) {
    auto lock = Lock();
    TheState().handlerRefused = refused;
}

void SetResult(Result operation, bool value) {
    auto lock = Lock();
    TheState().results.at(static_cast<size_t>(operation)) = value;
}

void SetBrowserRefused(bool refused) {
    auto lock = Lock();
    TheState().browserRefused = refused;
}

void SetSubscriptionRefused(bool refused) {
    auto lock = Lock();
    TheState().subscriptionRefused = refused;
}

// GetProviders looks the kind up at call time, so browsers that already exist see the new answer
// as well.
void SetProviders(const std::wstring& kindName, BufferAnswer answer) {
    auto lock = Lock();
    TheState().scenario.providers[kindName] = std::move(answer);
}

// CreateSubscription copies the queue, so a change here reaches later subscriptions only;
// AppendPayload serves one that is already open. An empty queue still counts as the topic's own
// and keeps the any-topic payloads away from it.
void SetPayloads(const std::string& topic, std::vector<PayloadAnswer> queue) {
    auto lock = Lock();
    TheState().scenario.topicPayloads[topic] = std::move(queue);
}

void SetPayloadsForAnyTopic(std::vector<PayloadAnswer> queue) {
    auto lock = Lock();
    TheState().scenario.anyTopicPayloads = std::move(queue);
}

// Takes the name of a subscription as text, for example "subscription#12", and adds the answer
// behind those still waiting in that subscription's own queue. Returns false for another prefix, a
// non-digit, a number too large or a subscription that is not open.
bool AppendPayload(const std::string& subscription, PayloadAnswer answer) {
    static constexpr std::string_view kPrefix = "subscription#";
    if (!subscription.starts_with(kPrefix)) {
        return false;
    }
    size_t id = 0;
    for (const char c : subscription.substr(kPrefix.size())) {
        // Keeps id * 10 + 9 within size_t. With 64 bits the largest id let through is
        // 1844674407370955160, which gives at most 18446744073709551609.
        if (c < '0' || c > '9' || id > (SIZE_MAX - 9) / 10) {
            return false;
        }
        id = id * 10 + static_cast<size_t>(c - '0');
    }
    auto lock = Lock();
    auto& subscriptions = TheState().subscriptions;
    const auto found = subscriptions.find(id);
    if (found == subscriptions.end()) {
        return false;
    }
    found->second.queue.push_back(std::move(answer));
    return true;
}

void SetUserData(BufferAnswer answer) {
    auto lock = Lock();
    TheState().scenario.userData = std::move(answer);
}

// Returns a copy made while the lock is held, so the caller can walk it while further calls are
// logged.
std::vector<Call> Calls() {
    auto lock = Lock();
    return TheState().calls;
}

std::vector<Call> CallsOf(std::string_view operation) {
    auto lock = Lock();
    std::vector<Call> selected;
    for (const Call& call : TheState().calls) {
        if (call.operation == operation) {
            selected.push_back(call);
        }
    }
    return selected;
}

std::vector<std::string> Operations() {
    auto lock = Lock();
    std::vector<std::string> names;
    for (const Call& call : TheState().calls) {
        names.push_back(call.operation);
    }
    return names;
}

// Both switches change under one lock, so no FreeBuffer call sees one without the other. In lean
// mode GetPayloadFromSubscription and FreeBuffer leave no entry in the call log, and a buffer
// released twice counts as unknown rather than double.
void SetLean(bool lean) {
    auto lock = Lock();
    TheState().lean = lean;
    TheState().buffers.SetFreeOnRelease(lean);
}

void ClearCalls() {
    auto lock = Lock();
    TheState().calls.clear();
}

BufferStats Buffers() {
    auto lock = Lock();
    return TheState().buffers.Stats();
}

// Judges a single snapshot, so the three counters belong to the same moment. Three buffers out,
// three released and one of them released again gives live 0 but doubleReleases 1, hence false.
// Null releases do not matter, and a pool that handed out nothing passes.
bool AllBuffersReleasedOnce() {
    const BufferStats stats = Buffers();
    return stats.live == 0 && stats.doubleReleases == 0 && stats.unknownReleases == 0;
}

// The sizes are the objects not yet destroyed, so a forgotten destroy shows up as a count above
// zero. The values are positional and must follow the member order of HandleStats.
HandleStats Handles() {
    auto lock = Lock();
    const State& state = TheState();
    return {state.handlers.size(), state.browsers.size(), state.subscriptions.size(),
            state.unknownUses};
}

// The list is a copy, but the pointers in it are borrowed from whoever called PrepareDiagnostics.
std::vector<BM::Diag::IDiagXOutput*> DiagnosticOutputs() {
    auto lock = Lock();
    return TheState().outputs;
}

std::vector<std::pair<uint32_t, uintptr_t>> Initializations() {
    auto lock = Lock();
    return TheState().initializations;
}

Bytes DefaultProviders(uint32_t browserKind) {
    return BuildDefaultProviders(browserKind);
}

Bytes DefaultUserData() {
    return BuildDefaultUserData();
}

// Keeps the order of DefaultPayloads, which is also the order in which a default subscription
// delivers them. The temporary list lives until the loop ends, so its texts can be moved out.
std::vector<std::string> DefaultPayloadTexts() {
    std::vector<std::string> texts;
    for (auto& [name, text] : DefaultPayloads()) {
        texts.push_back(std::move(text));
    }
    return texts;
}

}  // namespace stratum
