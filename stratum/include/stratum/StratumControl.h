// Test-side control of the stand-in platform library: what each operation answers, the log of
// the calls it received and the accounting of the buffers it handed out. The module never
// includes this header; tests, tools and the host program do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <portway/Diagnostics.h>

#if defined(_WIN32)
#if defined(STRATUM_BUILDING_LIBRARY)
#define STRATUM_CONTROL_API __declspec(dllexport)
#else
#define STRATUM_CONTROL_API __declspec(dllimport)
#endif
#else
#define STRATUM_CONTROL_API __attribute__((visibility("default")))
#endif

namespace stratum {

// Initialize(kStratumScenarioDirectory, path) takes `path` as a `const char*` naming a scenario
// folder and serves what it finds there instead of the built-in scenario (any other first
// argument changes nothing). The folder replaces the whole scenario; an item without its file is
// empty. Layout (all files optional, each at most 64 MiB; see docs/scenario.md):
//   datahubs.txt       UTF-8, one data hub name per line
//   mappings.txt       UTF-8, one `user<TAB>store` pair per line
//   providers-0.bin    raw provider-list bytes for browser kind 0 (name "#")
//   providers-1.bin    ... kind 1 ("report"), providers-2.bin ... kind 2 ("runtime")
//   payloads/*.json, payloads/*.bin
//                      served, in byte order of their names, to every new subscription
//   userdata.bin       raw user-information bytes answered by GetUserData
inline constexpr uint32_t kStratumScenarioDirectory = 1;

// The built-in scenario serves its payloads to every topic; this is the topic the demo names.
inline constexpr const char* kDefaultTopic = "Project/RuntimeInformation";
// Browser kind names, as the module hands them to CreateBrowser for kinds 0, 1 and 2.
inline constexpr const wchar_t* kBrowserKindNames[3] = {L"#", L"report", L"runtime"};

using Bytes = std::vector<uint8_t>;

// One answer of GetProviders or GetUserData. Without bytes the out pointer stays null; without
// count the byte count of the bytes (0 without bytes) is returned. So {bytes={}, count=0} is a
// non-null empty buffer and {nullopt, 5} a count with no buffer.
struct BufferAnswer {
    std::optional<Bytes> bytes;
    std::optional<size_t> count;
};

// One answer of GetPayloadFromSubscription: buffer A (accompanying), buffer B (payload) and the
// count, which defaults to B's size. In the built-in scenario and in scenario folders A is a
// NUL-terminated UTF-8 text naming the payload. With sameBuffer the library hands out B's
// buffer as A as well (one buffer, accompanying ignored), as a careless platform might.
struct PayloadAnswer {
    std::optional<Bytes> accompanying;
    std::optional<Bytes> payload;
    std::optional<size_t> count;
    bool sameBuffer = false;
};

// The bool-valued operations whose answer a test can set. Every one answers true by default,
// except IsDHSessionConnected, which by default tells whether the handler has a data-hub
// session (a CreateDHSession that answered true, not yet destroyed).
enum class Result {
    Initialize,
    CreateIDSSession,
    DestroyIDSSession,
    CreateDSSession,
    DestroyDSSession,
    CreateDHSession,
    DestroyDHSession,
    IsDHSessionConnected,
    ValidateUserPassword,
    ChangeUserPassword,
};

// One received call. Texts are converted to UTF-8 (an unpaired surrogate becomes U+FFFD),
// a null text or pointer is "<null>", bools are "true"/"false", numbers decimal, request bytes
// lower-case hex without separators. Handles are named by kind and creation order since the
// last Reset ("handler#1", "browser#2", "subscription#1"), buffers by hand-out order
// ("buffer#3"), diagnostic outputs by first appearance ("output#1"); a value the library never
// handed out is "<unknown>". Out-pointer arguments are not logged. Initialize logs its second
// argument as the folder path when the first is kStratumScenarioDirectory. The log keeps the
// first 2^20 calls.
struct Call {
    std::string operation;
    std::vector<std::string> arguments;

    bool operator==(const Call&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Call& call) {
    out << call.operation << '(';
    for (size_t i = 0; i < call.arguments.size(); ++i) {
        out << (i ? ", " : "") << call.arguments[i];
    }
    return out << ')';
}

// Buffers and texts handed out (the version text is not one) and what FreeBuffer saw.
struct BufferStats {
    size_t handedOut = 0;
    size_t released = 0;         // first releases of buffers handed out
    size_t live = 0;             // handed out, not yet released
    size_t doubleReleases = 0;   // a buffer released again
    size_t unknownReleases = 0;  // a pointer the library never handed out
    size_t nullReleases = 0;     // FreeBuffer(nullptr): harmless, but the module should not

    bool operator==(const BufferStats&) const = default;
};

// Library objects alive now, and uses of handles that are not (or no longer) alive.
struct HandleStats {
    size_t handlers = 0;
    size_t browsers = 0;
    size_t subscriptions = 0;
    size_t unknownUses = 0;

    bool operator==(const HandleStats&) const = default;
};

// Empty state: no data hubs, mappings, providers, payloads or user data; every result at its
// default; nothing refused; log, outputs and accounting cleared; buffers still out are freed
// (releasing one later counts as unknown) and ids restart at 1.
STRATUM_CONTROL_API void Reset();
// Replaces what is served (data hubs, mappings, providers, payloads, user data) with the built-in
// scenario, as at load: three data hubs, two mappings, providers of the three browser kinds,
// runtime-information payloads for every topic and one user with groups. Results, refusals,
// log and accounting stay as they are.
STRATUM_CONTROL_API void LoadDefaultScenario();
// Replaces the scenario with a folder of the layout above. False with a reason in `error` when
// the folder or one of its files cannot be read; the scenario is then unchanged.
STRATUM_CONTROL_API bool LoadScenarioDirectory(const std::string& path,
                                               std::string* error = nullptr);
// Writes the built-in scenario out as such a folder (created when missing).
STRATUM_CONTROL_API bool WriteDefaultScenario(const std::string& path,
                                              std::string* error = nullptr);

// Texts are UTF-16 code units, one per element, as the module's wide strings hold them.
STRATUM_CONTROL_API void SetDataHubs(std::vector<std::wstring> names);
// Pairs of (user form, store form): User2Store maps the first to the second, Store2User back.
STRATUM_CONTROL_API void SetMappings(std::vector<std::pair<std::wstring, std::wstring>> pairs);
STRATUM_CONTROL_API void SetHandlerRefused(bool refused);
STRATUM_CONTROL_API void SetResult(Result operation, bool value);
STRATUM_CONTROL_API void SetBrowserRefused(bool refused);
STRATUM_CONTROL_API void SetSubscriptionRefused(bool refused);
// Answered by every GetProviders of a browser created with this kind name (a fresh buffer each
// call); a kind name without an answer gives 0 and no buffer.
STRATUM_CONTROL_API void SetProviders(const std::wstring& kindName, BufferAnswer answer);
// The queue each new subscription of this topic starts with; topics without a queue of their
// own get the any-topic queue. After its queue, a subscription answers 0 with no buffers.
STRATUM_CONTROL_API void SetPayloads(const std::string& topic, std::vector<PayloadAnswer> queue);
STRATUM_CONTROL_API void SetPayloadsForAnyTopic(std::vector<PayloadAnswer> queue);
// Appends to the queue of a live subscription ("subscription#1"); false when there is none.
STRATUM_CONTROL_API bool AppendPayload(const std::string& subscription, PayloadAnswer answer);
STRATUM_CONTROL_API void SetUserData(BufferAnswer answer);

// For benchmarks: behave as a platform does, keeping no call log and freeing a released buffer at
// once, instead of keeping the last 4,096 released ones (unreadable) to recognise a second
// release. Both habits of the test mode grow the heap through a long drain, which changes what
// the caller's own allocations cost. The accounting still counts; a second release of a freed
// buffer counts as unknown. Reset turns it off.
STRATUM_CONTROL_API void SetLean(bool lean);

STRATUM_CONTROL_API std::vector<Call> Calls();
STRATUM_CONTROL_API std::vector<Call> CallsOf(std::string_view operation);
// Just the operation names, in order.
STRATUM_CONTROL_API std::vector<std::string> Operations();
STRATUM_CONTROL_API void ClearCalls();

STRATUM_CONTROL_API BufferStats Buffers();
// Every buffer handed out was released exactly once, and no unknown pointer was released.
STRATUM_CONTROL_API bool AllBuffersReleasedOnce();
STRATUM_CONTROL_API HandleStats Handles();

// The outputs handed to CSM::PrepareDiagnostics and the Initialize arguments, in call order.
STRATUM_CONTROL_API std::vector<BM::Diag::IDiagXOutput*> DiagnosticOutputs();
STRATUM_CONTROL_API std::vector<std::pair<uint32_t, uintptr_t>> Initializations();

// The built-in scenario's payload bytes, for tests that check a reader against them.
STRATUM_CONTROL_API Bytes DefaultProviders(uint32_t browserKind);
STRATUM_CONTROL_API Bytes DefaultUserData();
STRATUM_CONTROL_API std::vector<std::string> DefaultPayloadTexts();

}  // namespace stratum
