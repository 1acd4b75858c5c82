// The 26 operations the module imports. Each logs its call, answers from the state, and never
// dereferences a handle: unknown or stale handles give the failure answer and are counted.
#include <stratum/Stratum.h>

#include "State.h"
#include "Text.h"

using namespace stratum;

namespace {

// Returned directly and not through the buffer pool, so passing it to FreeBuffer would count as an
// unknown release.
constexpr wchar_t kVersionText[] = L"Stratum 10.0.0 (stand-in platform library)";

// Keeps a null pointer apart from an empty text in the log, and keeps null away from the
// conversion.
std::string TextArgument(const wchar_t* text) {
    return text ? Utf16ToUtf8(text) : "<null>";
}

std::string BoolArgument(bool value) {
    return value ? "true" : "false";
}

std::string BytesArgument(const uint8_t* bytes, size_t count) {
    return bytes ? Hex(bytes, count) : "<null>";
}

// Turns the handle into an id and looks that up in the map for its kind; a miss is counted in
// unknownUses and gives null. The result points into the map, so it may be used only while the
// caller holds the lock and the object has not been erased.
template <typename Object>
Object* Find(State& state, std::map<size_t, Object>& objects, const void* handle, HandleKind kind) {
    const auto found = objects.find(state.IdOf(handle, kind));
    if (found == objects.end()) {
        ++state.unknownUses;
        return nullptr;
    }
    return &found->second;
}

HandlerObject* FindHandler(State& state, const void* handle) {
    return Find(state, state.handlers, handle, HandleKind::Handler);
}

// Shared by the three operations that end an object; the member pointer selects the map.
// Destroying the same handle twice is logged both times, and the second time raises unknownUses
// because erase removes nothing.
template <typename Object>
void Destroy(const char* operation, std::map<size_t, Object> State::*objects, void* handle,
             HandleKind kind) {
    auto lock = Lock();
    State& state = TheState();
    state.Log(operation, {state.NameOf(handle, kind)});
    if ((state.*objects).erase(state.IdOf(handle, kind)) == 0) {
        ++state.unknownUses;
    }
}

// A buffer only goes out when there is somewhere to put it, so none can leak unseen.
size_t Serve(State& state, const BufferAnswer& answer, uint8_t** buffer) {
    if (answer.bytes && buffer) {
        *buffer = state.buffers.HandOut(answer.bytes->data(), answer.bytes->size());
    }
    // A configured count wins over the real size, so a scenario can report a length that does not
    // match: 10 bytes with count 4 returns 4, and no bytes with count 5 returns 5 without a
    // buffer. The count is returned even if the caller gave nowhere to put the buffer.
    return answer.count.value_or(answer.bytes ? answer.bytes->size() : 0);
}

// The common path of the session operations: log the call with the handler's name put before the
// texts, check the handler, then answer true unless a result was set for the operation. Logging
// comes first, so calls with an unknown handler appear in the log too.
bool SessionCall(const char* operation, Result result, void* handler,
                 std::vector<std::string> texts) {
    auto lock = Lock();
    State& state = TheState();
    texts.insert(texts.begin(), state.NameOf(handler, HandleKind::Handler));
    state.Log(operation, std::move(texts));
    HandlerObject* object = FindHandler(state, handler);
    if (!object) {
        return false;
    }
    const bool answer = state.ResultOr(result, true);
    // The flag is what IsDHSessionConnected reports by default. A create that is made to fail
    // leaves it as it was, whereas a destroy clears it even when its answer is set to false.
    if (result == Result::CreateDHSession && answer) {
        object->dhSession = true;
    } else if (result == Result::DestroyDHSession) {
        object->dhSession = false;
    }
    return answer;
}

// The request is not parsed, just logged as hex together with its count, so a test can compare the
// exact bytes. An unknown handler gives false whatever result is configured.
bool RequestCall(const char* operation, Result result, void* handler, const uint8_t* request,
                 size_t count) {
    auto lock = Lock();
    State& state = TheState();
    state.Log(operation, {state.NameOf(handler, HandleKind::Handler), BytesArgument(request, count),
                          std::to_string(count)});
    return FindHandler(state, handler) != nullptr && state.ResultOr(result, true);
}

}  // namespace

// The meaning of the second argument depends on the first: with kStratumScenarioDirectory it is
// the address of a folder path, otherwise a plain number. The failure text and the output to use
// are picked under the lock and carried out of the inner block, so the message can be sent once
// the lock is gone.
bool Initialize(uint32_t first, uintptr_t second) {
    std::string failure;
    BM::Diag::IDiagXOutput* output = nullptr;
    bool result = false;
    {
        auto lock = Lock();
        State& state = TheState();
        state.initializations.emplace_back(first, second);
        // Read as text only in the folder case; for any other first value the number is never
        // followed as a pointer.
        const auto* path = reinterpret_cast<const char*>(second);
        const bool folder = first == kStratumScenarioDirectory;
        state.Log("Initialize",
                  {std::to_string(first),
                   folder ? (path ? std::string(path) : "<null>") : std::to_string(second)});
        bool loaded = true;
        if (folder) {
            Scenario scenario;
            // This text survives only for a null path, because the && then skips
            // ReadScenarioFolder.
            std::string error = "no folder given";
            loaded = path && ReadScenarioFolder(path, scenario, error);
            if (loaded) {
                // Reached only after a complete read, so a failed load keeps the scenario that was
                // active before.
                state.scenario = std::move(scenario);
            } else {
                failure = "Stratum: cannot load the scenario folder: " + error;
                // The output registered last gets the message. With none registered, the false
                // result is the only sign of the failure to the caller.
                output = state.outputs.empty() ? nullptr : state.outputs.back();
            }
        }
        // A failed load gives false even if the result for Initialize was set to true.
        result = loaded && state.ResultOr(Result::Initialize, true);
    }
    // Outside the lock: the output belongs to the host and may call anything.
    if (output && output->IsTextEnabled(2)) {
        output->OutputText(DiagLocation{"stratum/Initialize", "Initialize", __LINE__}, 2, 0,
                           Utf8ToUtf16(failure));
    }
    return result;
}

// Only logs. Handles, buffers and the scenario stay as they are and can still be inspected
// afterwards.
void Terminate() {
    auto lock = Lock();
    TheState().Log("Terminate", {});
}

const wchar_t* GetVersionString() {
    auto lock = Lock();
    TheState().Log("GetVersionString", {});
    return kVersionText;
}

// Each successful call hands out a fresh copy that has to go back through FreeBuffer. An index
// past the end gives null and uses up no buffer; the flag has no effect beyond the log.
const wchar_t* GetDataHub(uint32_t index, bool flag) {
    auto lock = Lock();
    State& state = TheState();
    state.Log("GetDataHub", {std::to_string(index), BoolArgument(flag)});
    const auto& hubs = state.scenario.dataHubs;
    return index < hubs.size() ? state.buffers.HandOutText(hubs[index]) : nullptr;
}

// Compares whole texts exactly and takes the first match, so with a duplicate user the earlier
// pair wins. In the default scenario "Jürgen Kowalski" gives "jkowalski". Null and unmapped texts
// both give null, without a buffer.
const wchar_t* User2Store(const wchar_t* text) {
    auto lock = Lock();
    State& state = TheState();
    state.Log("User2Store", {TextArgument(text)});
    if (text) {
        for (const auto& [user, store] : state.scenario.mappings) {
            if (user == text) {
                return state.buffers.HandOutText(store);
            }
        }
    }
    return nullptr;
}

// Searches the same pairs the other way round. If two users share a store name, the first of them
// is returned, so a round trip need not end at the user it began with.
const wchar_t* Store2User(const wchar_t* text) {
    auto lock = Lock();
    State& state = TheState();
    state.Log("Store2User", {TextArgument(text)});
    if (text) {
        for (const auto& [user, store] : state.scenario.mappings) {
            if (store == text) {
                return state.buffers.HandOutText(user);
            }
        }
    }
    return nullptr;
}

void* RequestHandler(uintptr_t value) {
    auto lock = Lock();
    State& state = TheState();
    state.Log("RequestHandler", {std::to_string(value)});
    // Checked before NewHandle, so a refused request creates neither a handle nor an object.
    if (state.handlerRefused) {
        return nullptr;
    }
    size_t id = 0;
    void* handle = state.NewHandle(HandleKind::Handler, id);
    state.handlers[id] = {};
    return handle;
}

// Removes the handler alone. Browsers and subscriptions created through it stay in their own maps,
// remain usable and are still counted by Handles until they are destroyed themselves.
void ReleaseHandler(void* handler) {
    Destroy("ReleaseHandler", &State::handlers, handler, HandleKind::Handler);
}

bool CreateIDSSession(void* handler, const wchar_t* a, const wchar_t* b, const wchar_t* c) {
    return SessionCall("CreateIDSSession", Result::CreateIDSSession, handler,
                       {TextArgument(a), TextArgument(b), TextArgument(c)});
}

bool DestroyIDSSession(void* handler) {
    return SessionCall("DestroyIDSSession", Result::DestroyIDSSession, handler, {});
}

bool CreateDSSession(void* handler, const wchar_t* text, bool flag) {
    return SessionCall("CreateDSSession", Result::CreateDSSession, handler,
                       {TextArgument(text), BoolArgument(flag)});
}

bool DestroyDSSession(void* handler) {
    return SessionCall("DestroyDSSession", Result::DestroyDSSession, handler, {});
}

bool CreateDHSession(void* handler, const wchar_t* a, const wchar_t* b, const wchar_t* c,
                     const wchar_t* d, const wchar_t* e) {
    return SessionCall(
        "CreateDHSession", Result::CreateDHSession, handler,
        {TextArgument(a), TextArgument(b), TextArgument(c), TextArgument(d), TextArgument(e)});
}

bool DestroyDHSession(void* handler) {
    return SessionCall("DestroyDHSession", Result::DestroyDHSession, handler, {});
}

bool IsDHSessionConnected(void* handler) {
    auto lock = Lock();
    State& state = TheState();
    state.Log("IsDHSessionConnected", {state.NameOf(handler, HandleKind::Handler)});
    const HandlerObject* object = FindHandler(state, handler);
    // A result set for this operation overrides the tracked flag; an unknown handler gives false
    // in either case.
    return object && state.ResultOr(Result::IsDHSessionConnected, object->dhSession);
}

void* CreateBrowser(void* handler, const wchar_t* kindName) {
    auto lock = Lock();
    State& state = TheState();
    state.Log("CreateBrowser",
              {state.NameOf(handler, HandleKind::Handler), TextArgument(kindName)});
    // The handler is looked up first, so a bad handle is counted even while browsers are refused.
    // The null test has to come before the name is stored as a string.
    if (!FindHandler(state, handler) || state.browserRefused || !kindName) {
        return nullptr;
    }
    size_t id = 0;
    void* handle = state.NewHandle(HandleKind::Browser, id);
    // The name is not checked against the known kinds. A browser of an unknown kind is created
    // normally, and GetProviders then returns 0 for it.
    state.browsers[id] = {kindName};
    return handle;
}

void DestroyBrowser(void* browser) {
    Destroy("DestroyBrowser", &State::browsers, browser, HandleKind::Browser);
}

size_t GetProviders(void* browser, uint8_t** buffer) {
    auto lock = Lock();
    State& state = TheState();
    state.Log("GetProviders", {state.NameOf(browser, HandleKind::Browser)});
    // Cleared before the first early return, so the caller finds null and not a stale pointer
    // whenever nothing is served.
    if (buffer) {
        *buffer = nullptr;
    }
    const BrowserObject* object = Find(state, state.browsers, browser, HandleKind::Browser);
    if (!object) {
        return 0;
    }
    const auto found = state.scenario.providers.find(object->kindName);
    return found == state.scenario.providers.end() ? 0 : Serve(state, found->second, buffer);
}

void* CreateSubscription(void* handler, const char* topic, uint32_t value) {
    auto lock = Lock();
    State& state = TheState();
    state.Log("CreateSubscription", {state.NameOf(handler, HandleKind::Handler),
                                     topic ? std::string(topic) : "<null>", std::to_string(value)});
    if (!FindHandler(state, handler) || state.subscriptionRefused || !topic) {
        return nullptr;
    }
    const auto found = state.scenario.topicPayloads.find(topic);
    // Both branches name existing vectors, so this binds without a copy. A topic's own entry is
    // preferred even when its queue is empty.
    const std::vector<PayloadAnswer>& queue = found != state.scenario.topicPayloads.end()
                                                  ? found->second
                                                  : state.scenario.anyTopicPayloads;
    size_t id = 0;
    void* handle = state.NewHandle(HandleKind::Subscription, id);
    // Each subscription receives its own copy of the queue, so two on the same topic both deliver
    // the full sequence and do not take payloads from each other.
    state.subscriptions[id] = {topic, {queue.begin(), queue.end()}};
    return handle;
}

void DestroySubscription(void* subscription) {
    Destroy("DestroySubscription", &State::subscriptions, subscription, HandleKind::Subscription);
}

size_t GetPayloadFromSubscription(void* subscription, uint8_t** accompanying, uint8_t** payload) {
    auto lock = Lock();
    State& state = TheState();
    if (!state.lean) {  // the poll's hot calls build no log text in lean mode
        state.Log("GetPayloadFromSubscription",
                  {state.NameOf(subscription, HandleKind::Subscription)});
    }
    if (accompanying) {
        *accompanying = nullptr;
    }
    if (payload) {
        *payload = nullptr;
    }
    SubscriptionObject* object =
        Find(state, state.subscriptions, subscription, HandleKind::Subscription);
    // Nothing waiting means a return of 0 with both pointers null. A queued answer whose payload
    // is present but empty also returns 0, but its payload pointer is not null.
    if (!object || object->queue.empty()) {
        return 0;
    }
    // Moved out first because pop_front destroys the element. The answer is used up by this call
    // even if the caller passed null for the pointers.
    const PayloadAnswer answer = std::move(object->queue.front());
    object->queue.pop_front();
    // One allocation goes out through both pointers, so it must be freed once; freeing both counts
    // the second as a double release, or as unknown in lean mode. Without a payload pointer there
    // is no buffer to share, and accompanying stays null.
    if (answer.sameBuffer) {
        const size_t count = Serve(state, {answer.payload, answer.count}, payload);
        if (accompanying && payload) *accompanying = *payload;
        return count;
    }
    // Here the two are separate buffers and each needs its own release. The accompanying one is
    // handed out first and gets the lower number in the log, for example buffer#1 before buffer#2.
    if (answer.accompanying && accompanying) {
        *accompanying =
            state.buffers.HandOut(answer.accompanying->data(), answer.accompanying->size());
    }
    return Serve(state, {answer.payload, answer.count}, payload);
}

// Returns 0 with a null buffer for an unknown handler or a scenario without user data. The request
// bytes are logged but do not influence the answer.
size_t GetUserData(void* handler, const uint8_t* request, size_t count, uint8_t** buffer) {
    auto lock = Lock();
    State& state = TheState();
    state.Log("GetUserData", {state.NameOf(handler, HandleKind::Handler),
                              BytesArgument(request, count), std::to_string(count)});
    if (buffer) {
        *buffer = nullptr;
    }
    if (!FindHandler(state, handler) || !state.scenario.userData) {
        return 0;
    }
    return Serve(state, *state.scenario.userData, buffer);
}

bool ValidateUserPassword(void* handler, const uint8_t* request, size_t count) {
    return RequestCall("ValidateUserPassword", Result::ValidateUserPassword, handler, request,
                       count);
}

bool ChangeUserPassword(void* handler, const uint8_t* request, size_t count) {
    return RequestCall("ChangeUserPassword", Result::ChangeUserPassword, handler, request, count);
}

// Logs after the release, unlike the other operations, because the name for the log comes from
// Release, which may already have freed the entry. Null and unknown pointers are counted and
// logged like any other call, not refused. Lean mode skips both the name and the log entry.
void FreeBuffer(const void* buffer) {
    auto lock = Lock();
    State& state = TheState();
    if (state.lean) {
        state.buffers.Release(buffer, false);
        return;
    }
    std::string name = state.buffers.Release(buffer, true);
    state.Log("FreeBuffer", {std::move(name)});
}

namespace CSM {

void PrepareDiagnostics(BM::Diag::IDiagXOutput& output) {
    auto lock = Lock();
    State& state = TheState();
    // Keeps the address only, so the output must outlive its use: a failing Initialize writes to
    // the one added last. Registering the same output again adds a second entry.
    state.outputs.push_back(&output);
    state.Log("PrepareDiagnostics", {state.OutputName(&output)});
}

}  // namespace CSM
