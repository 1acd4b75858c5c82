#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stratum/Stratum.h>
#include <stratum/StratumControl.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces the sanitizer through __has_feature. The check is nested because a compiler
// without that macro could not parse the call in the same condition.
#define TEST_POISONED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro instead. Should both branches apply, the repeated definition is identical
// and therefore allowed.
#define TEST_POISONED 1
#endif
#if defined(TEST_POISONED)
#include <sanitizer/asan_interface.h>
#endif

namespace {

using stratum::Call;
using ::testing::ElementsAre;

class StratumOperations : public ::testing::Test {
protected:
    void SetUp() override { stratum::Reset(); }
};

// The 7 shows up as the argument of RequestHandler in the expected logs. A refusal is reported
// without ending the test, as ASSERT cannot be used in a function that returns a value.
void* OpenHandler() {
    void* handler = RequestHandler(7);
    EXPECT_NE(handler, nullptr);
    return handler;
}

TEST_F(StratumOperations, LogsEveryCallWithItsArgumentsInOrder) {
    stratum::SetDataHubs({L"A"});
    stratum::SetMappings({{L"J\u00fcrgen", L"jk"}});
    void* handler = OpenHandler();
    const wchar_t* hub = GetDataHub(0, true);
    // A null answer is logged like any other call but uses up no buffer number, so the store text
    // below becomes buffer#2.
    EXPECT_EQ(GetDataHub(1, false), nullptr);
    FreeBuffer(hub);
    const wchar_t* store = User2Store(L"J\u00fcrgen");
    FreeBuffer(store);
    // The null and the empty text must stay distinguishable in the log: "<null>" against "".
    EXPECT_TRUE(CreateIDSSession(handler, L"a", nullptr, L""));
    EXPECT_TRUE(CreateDSSession(handler, L"ds", true));
    EXPECT_TRUE(CreateDHSession(handler, L"1", L"2", L"3", L"4", L"5"));
    void* browser = CreateBrowser(handler, L"report");
    void* subscription = CreateSubscription(handler, "topic/x", 3);
    // Request bytes are logged as two lowercase hex digits each, so these two give "0aff", with
    // the length as a separate argument.
    const uint8_t request[] = {0x0a, 0xff};
    EXPECT_TRUE(ValidateUserPassword(handler, request, 2));
    EXPECT_TRUE(ChangeUserPassword(handler, nullptr, 0));
    DestroySubscription(subscription);
    DestroyBrowser(browser);
    EXPECT_TRUE(DestroyDHSession(handler));
    ReleaseHandler(handler);
    Terminate();

    // Handles are numbered per kind, which is why handler, browser and subscription are all #1.
    // The control functions used for preparation leave no entry.
    EXPECT_THAT(
        stratum::Calls(),
        ElementsAre(Call{"RequestHandler", {"7"}}, Call{"GetDataHub", {"0", "true"}},
                    Call{"GetDataHub", {"1", "false"}}, Call{"FreeBuffer", {"buffer#1"}},
                    Call{"User2Store", {"J\xC3\xBCrgen"}}, Call{"FreeBuffer", {"buffer#2"}},
                    Call{"CreateIDSSession", {"handler#1", "a", "<null>", ""}},
                    Call{"CreateDSSession", {"handler#1", "ds", "true"}},
                    Call{"CreateDHSession", {"handler#1", "1", "2", "3", "4", "5"}},
                    Call{"CreateBrowser", {"handler#1", "report"}},
                    Call{"CreateSubscription", {"handler#1", "topic/x", "3"}},
                    Call{"ValidateUserPassword", {"handler#1", "0aff", "2"}},
                    Call{"ChangeUserPassword", {"handler#1", "<null>", "0"}},
                    Call{"DestroySubscription", {"subscription#1"}},
                    Call{"DestroyBrowser", {"browser#1"}}, Call{"DestroyDHSession", {"handler#1"}},
                    Call{"ReleaseHandler", {"handler#1"}}, Call{"Terminate", {}}));
    // All counts are zero: nothing is left open and no call was refused.
    EXPECT_EQ(stratum::Handles(), (stratum::HandleStats{}));
    EXPECT_TRUE(stratum::AllBuffersReleasedOnce());
}

TEST_F(StratumOperations, LogsTextsAsUtf8WithSurrogatesPairedAndLoneOnesReplaced) {
    // The pair stands for 0x10000 + (0x3C << 10) + 0x3ED = U+1F3ED, which takes the four UTF-8
    // bytes F0 9F 8F AD.
    const wchar_t pair[] = {L'a', 0xD83C, 0xDFED, 0};
    // A low surrogate with nothing before it and a high one directly before the terminator: both
    // become U+FFFD, bytes EF BF BD, and the b between them survives.
    const wchar_t lone[] = {0xDC00, L'b', 0xD800, 0};
    const wchar_t cjk[] = {0x5927, 0x962A, 0};
    EXPECT_EQ(User2Store(pair), nullptr);
    EXPECT_EQ(Store2User(lone), nullptr);
    EXPECT_EQ(Store2User(cjk), nullptr);
    // The literal is split around "b" because b is a hex digit and would otherwise be read as part
    // of the preceding \xBD escape.
    EXPECT_THAT(stratum::Calls(), ElementsAre(Call{"User2Store", {"a\xF0\x9F\x8F\xAD"}},
                                              Call{"Store2User",
                                                   {"\xEF\xBF\xBD"
                                                    "b"
                                                    "\xEF\xBF\xBD"}},
                                              Call{"Store2User", {"\xE5\xA4\xA7\xE9\x98\xAA"}}));
}

TEST_F(StratumOperations, TextsComeBackAsNulTerminatedUtf16Units) {
    const std::wstring hub = {L'H', 0xD83C, 0xDFED};
    // The empty second hub must not be taken for the end of the list: it comes back as a buffer
    // with an empty text, and only index 2 answers null.
    stratum::SetDataHubs({hub, L""});
    stratum::SetMappings({{L"user", L""}, {L"u2", L"store"}});
    const wchar_t* first = GetDataHub(0, false);
    const wchar_t* empty = GetDataHub(1, false);
    const wchar_t* store = User2Store(L"user");
    const wchar_t* user = Store2User(L"store");
    ASSERT_TRUE(first && empty && store && user);
    EXPECT_EQ(std::wstring(first), hub);
    EXPECT_EQ(std::wstring(empty), L"");
    EXPECT_EQ(std::wstring(store), L"");  // an empty mapping is still a buffer
    EXPECT_EQ(std::wstring(user), L"u2");
    EXPECT_EQ(GetDataHub(2, false), nullptr);
    EXPECT_EQ(User2Store(L"store"), nullptr);  // the mapping has a direction
    EXPECT_EQ(User2Store(nullptr), nullptr);
    for (const wchar_t* text : {first, empty, store, user}) {
        FreeBuffer(text);
    }
    // Four handed out and four released. The three lookups that answered null do not appear in the
    // counts.
    EXPECT_EQ(stratum::Buffers(), (stratum::BufferStats{4, 4, 0, 0, 0, 0}));
}

TEST_F(StratumOperations, CountsDoubleUnknownAndNullReleasesWithoutCrashing) {
    stratum::SetDataHubs({L"A", L"B"});
    const wchar_t* a = GetDataHub(0, false);
    const wchar_t* b = GetDataHub(1, false);
    FreeBuffer(a);
    FreeBuffer(a);
    int local = 0;
    FreeBuffer(&local);
    FreeBuffer(nullptr);
    // Two handed out, a and b. The second release of a does not raise the released count, and null
    // is counted apart from the unknown pointer, or that count would be 2.
    EXPECT_EQ(stratum::Buffers(), (stratum::BufferStats{2, 1, 1, 1, 1, 1}));
    EXPECT_FALSE(stratum::AllBuffersReleasedOnce());  // b is live, a released twice
    FreeBuffer(b);
    EXPECT_FALSE(stratum::AllBuffersReleasedOnce());  // the double release still counts
    // A released buffer keeps its number, so both releases of a read buffer#1; b was handed out
    // second and is buffer#2 although it is released last.
    EXPECT_THAT(stratum::CallsOf("FreeBuffer"),
                ElementsAre(Call{"FreeBuffer", {"buffer#1"}}, Call{"FreeBuffer", {"buffer#1"}},
                            Call{"FreeBuffer", {"<unknown>"}}, Call{"FreeBuffer", {"<null>"}},
                            Call{"FreeBuffer", {"buffer#2"}}));

    // A buffer still out at Reset is freed there; releasing it later is an unknown release.
    stratum::SetDataHubs({L"C"});
    const wchar_t* c = GetDataHub(0, false);
    stratum::Reset();
    FreeBuffer(c);
    // One, although the test already released an unknown pointer above: Reset cleared the counts
    // as well.
    EXPECT_EQ(stratum::Buffers().unknownReleases, 1u);
}

TEST_F(StratumOperations, RefusalsAndResultsAreAnsweredAsSet) {
    stratum::SetHandlerRefused(true);
    EXPECT_EQ(RequestHandler(1), nullptr);
    stratum::SetHandlerRefused(false);
    void* handler = OpenHandler();

    // Lambdas without captures convert to plain function pointers, so operations with different
    // parameters fit into one table. A new Result with a bool answer belongs here too, and then
    // the refusal count at the end of the test grows by one.
    struct Case {
        stratum::Result result;
        bool (*call)(void*);
    } const cases[] = {
        {stratum::Result::CreateIDSSession,
         [](void* h) { return CreateIDSSession(h, L"", L"", L""); }},
        {stratum::Result::DestroyIDSSession, [](void* h) { return DestroyIDSSession(h); }},
        {stratum::Result::CreateDSSession, [](void* h) { return CreateDSSession(h, L"", true); }},
        {stratum::Result::DestroyDSSession, [](void* h) { return DestroyDSSession(h); }},
        {stratum::Result::CreateDHSession,
         [](void* h) { return CreateDHSession(h, L"", L"", L"", L"", L""); }},
        {stratum::Result::DestroyDHSession, [](void* h) { return DestroyDHSession(h); }},
        {stratum::Result::ValidateUserPassword,
         [](void* h) { return ValidateUserPassword(h, nullptr, 0); }},
        {stratum::Result::ChangeUserPassword,
         [](void* h) { return ChangeUserPassword(h, nullptr, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        // Success is the answer as long as nothing is set; SetResult then changes it for a handler
        // that is already open.
        EXPECT_TRUE(c.call(handler));
        stratum::SetResult(c.result, false);
        EXPECT_FALSE(c.call(handler));
        EXPECT_FALSE(c.call(nullptr));  // no handler, no success
    }

    stratum::SetBrowserRefused(true);
    EXPECT_EQ(CreateBrowser(handler, L"#"), nullptr);
    stratum::SetSubscriptionRefused(true);
    EXPECT_EQ(CreateSubscription(handler, "t", 3), nullptr);
    // One handler is still open, with no browser or subscription. The 8 refusals are the null
    // handlers of the eight cases; refusals requested through the control functions are not
    // counted among them.
    EXPECT_EQ(stratum::Handles(), (stratum::HandleStats{1, 0, 0, 8}));
}

TEST_F(StratumOperations, DataHubConnectionFollowsTheSessionUnlessSet) {
    void* handler = OpenHandler();
    EXPECT_FALSE(IsDHSessionConnected(handler));
    EXPECT_TRUE(CreateDHSession(handler, L"", L"", L"", L"", L""));
    EXPECT_TRUE(IsDHSessionConnected(handler));
    EXPECT_TRUE(DestroyDHSession(handler));
    EXPECT_FALSE(IsDHSessionConnected(handler));
    // A set result takes over from the session state: the handler counts as connected although its
    // session was just destroyed.
    stratum::SetResult(stratum::Result::IsDHSessionConnected, true);
    EXPECT_TRUE(IsDHSessionConnected(handler));
    stratum::SetResult(stratum::Result::CreateDHSession, false);
    stratum::SetResult(stratum::Result::IsDHSessionConnected, false);
    EXPECT_FALSE(CreateDHSession(handler, L"", L"", L"", L"", L""));
    EXPECT_FALSE(IsDHSessionConnected(handler));
}

TEST_F(StratumOperations, StaleAndForeignHandlesAreNamedAndRefusedNeverFollowed) {
    void* handler = OpenHandler();
    void* browser = CreateBrowser(handler, L"#");
    ASSERT_NE(browser, nullptr);
    DestroyBrowser(browser);
    // Starts as a non-null dummy, so the null check below proves that the refused call wrote to
    // it. The address is only compared, never read.
    uint8_t* buffer = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(GetProviders(browser, &buffer), 0u);  // stale
    EXPECT_EQ(buffer, nullptr);
    DestroyBrowser(browser);                           // twice
    EXPECT_EQ(CreateBrowser(browser, L"#"), nullptr);  // a browser is no handler
    int local = 0;
    EXPECT_EQ(GetPayloadFromSubscription(&local, nullptr, nullptr), 0u);
    ReleaseHandler(handler);
    ReleaseHandler(handler);
    // Nothing is open, and five calls were refused: GetProviders and the second DestroyBrowser on
    // the stale browser, CreateBrowser on a browser, the payload request on a local address and
    // the second ReleaseHandler.
    EXPECT_EQ(stratum::Handles(), (stratum::HandleStats{0, 0, 0, 5}));
    // A stale handle is still logged under its old name, while one of the wrong kind or a foreign
    // address becomes "<unknown>".
    EXPECT_THAT(
        stratum::Calls(),
        ElementsAre(Call{"RequestHandler", {"7"}}, Call{"CreateBrowser", {"handler#1", "#"}},
                    Call{"DestroyBrowser", {"browser#1"}}, Call{"GetProviders", {"browser#1"}},
                    Call{"DestroyBrowser", {"browser#1"}},
                    Call{"CreateBrowser", {"<unknown>", "#"}},
                    Call{"GetPayloadFromSubscription", {"<unknown>"}},
                    Call{"ReleaseHandler", {"handler#1"}}, Call{"ReleaseHandler", {"handler#1"}}));
}

TEST_F(StratumOperations, ProvidersAndUserDataServeEachAnswerShape) {
    // The buffer handed out, if any, holds exactly the answer's bytes.
    struct Case {
        const char* name;
        stratum::BufferAnswer answer;
        // What the operation must return. It equals the number of bytes unless the answer sets a
        // count of its own, as with the one byte 9 and count 0.
        size_t count;
    } const cases[] = {
        {"bytes", {stratum::Bytes{1, 2, 3}, {}}, 3},
        {"empty non-null buffer", {stratum::Bytes{}, {}}, 0},
        {"count without buffer", {std::nullopt, 5}, 5},
        {"buffer with count 0", {stratum::Bytes{9}, 0}, 0},
        {"nothing", {}, 0},
    };
    void* handler = OpenHandler();
    void* browser = CreateBrowser(handler, L"runtime");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The browser already exists at this point, so the answer is looked up by kind name at the
        // call and not fixed at creation.
        stratum::SetProviders(L"runtime", c.answer);
        stratum::SetUserData(c.answer);
        for (int operation = 0; operation < 2; ++operation) {
            uint8_t* buffer = nullptr;
            const size_t count = operation == 0 ? GetProviders(browser, &buffer)
                                                : GetUserData(handler, nullptr, 0, &buffer);
            EXPECT_EQ(count, c.count);
            // Fatal, because the comparison below reads the answer's bytes whenever a buffer came
            // back.
            ASSERT_EQ(buffer != nullptr, c.answer.bytes.has_value());
            if (buffer) {
                // The length comes from the answer and not from the returned count, which is 0 in
                // the case where the buffer holds one byte.
                EXPECT_EQ(stratum::Bytes(buffer, buffer + c.answer.bytes->size()), *c.answer.bytes);
                FreeBuffer(buffer);
            }
        }
    }
    // A kind name without an answer gives nothing; every call hands out a fresh buffer.
    void* other = CreateBrowser(handler, L"#");
    uint8_t* buffer = nullptr;
    EXPECT_EQ(GetProviders(other, &buffer), 0u);
    EXPECT_EQ(buffer, nullptr);
    // Three of the five cases carry bytes, each served by two operations: 3 * 2 = 6.
    EXPECT_EQ(stratum::Buffers().handedOut, 6u);
    EXPECT_TRUE(stratum::AllBuffersReleasedOnce());
}

TEST_F(StratumOperations, SubscriptionsDrainTheirTopicQueueThenAnswerZero) {
    const stratum::Bytes a{'a', 0}, b{'{', '}'};
    stratum::SetPayloads("odd", {
                                    {a, b, {}},             // ordinary
                                    {std::nullopt, b, {}},  // n > 0 with A null
                                    {a, std::nullopt, 4},   // n > 0 with B null
                                    {a, b, 0},              // n = 0 with buffers
                                });
    stratum::SetPayloadsForAnyTopic({{a, b, {}}});
    void* handler = OpenHandler();
    void* odd = CreateSubscription(handler, "odd", 3);
    void* plain = CreateSubscription(handler, "other", 3);

    // One row per call: the four queued answers in order, then two calls on the drained queue,
    // which must keep answering zero with null pointers.
    struct Expected {
        size_t count;
        bool accompanying, payload;
    } const expected[] = {{2, true, true}, {2, false, true},  {4, true, false},
                          {0, true, true}, {0, false, false}, {0, false, false}};
    for (const Expected& e : expected) {
        uint8_t* accompanying = nullptr;
        uint8_t* payload = nullptr;
        EXPECT_EQ(GetPayloadFromSubscription(odd, &accompanying, &payload), e.count);
        EXPECT_EQ(accompanying != nullptr, e.accompanying);
        EXPECT_EQ(payload != nullptr, e.payload);
        if (payload) {
            EXPECT_EQ(payload[0], '{');
        }
        // Release goes by pointer and not by count: the fourth answer has count 0 and still hands
        // out two buffers, which would otherwise stay out.
        for (uint8_t* buffer : {accompanying, payload}) {
            if (buffer) {
                FreeBuffer(buffer);
            }
        }
    }
    // Other topics get the any-topic queue; a live subscription can be fed later.
    uint8_t* accompanying = nullptr;
    uint8_t* payload = nullptr;
    EXPECT_EQ(GetPayloadFromSubscription(plain, &accompanying, &payload), 2u);
    FreeBuffer(accompanying);
    FreeBuffer(payload);
    EXPECT_EQ(GetPayloadFromSubscription(plain, &accompanying, &payload), 0u);
    // A live subscription is addressed by its log name; plain was created second, hence #2. A
    // number not yet given out and a name of another kind both return false.
    EXPECT_TRUE(stratum::AppendPayload("subscription#2", {std::nullopt, b, {}}));
    EXPECT_FALSE(stratum::AppendPayload("subscription#3", {}));
    EXPECT_FALSE(stratum::AppendPayload("browser#1", {}));
    EXPECT_EQ(GetPayloadFromSubscription(plain, &accompanying, &payload), 2u);
    // Only the payload is released here, as the appended answer has no accompanying buffer.
    FreeBuffer(payload);
    DestroySubscription(odd);
    DestroySubscription(plain);
    ReleaseHandler(handler);
    EXPECT_TRUE(stratum::AllBuffersReleasedOnce());
    EXPECT_EQ(stratum::Handles(), (stratum::HandleStats{}));
}

TEST_F(StratumOperations, OneAnswerCanHandOutTheSameBufferAsBoth) {
    stratum::PayloadAnswer same{std::nullopt, stratum::Bytes{'{', '}'}, {}};
    // Both out pointers receive the payload's buffer, so it counts as one buffer handed out and
    // must be released once. Releasing through both pointers would be a double release.
    same.sameBuffer = true;
    stratum::SetPayloadsForAnyTopic({same});
    void* handler = OpenHandler();
    void* subscription = CreateSubscription(handler, "t", 3);
    uint8_t* accompanying = nullptr;
    uint8_t* payload = nullptr;
    EXPECT_EQ(GetPayloadFromSubscription(subscription, &accompanying, &payload), 2u);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(accompanying, payload);
    EXPECT_EQ(stratum::Buffers().handedOut, 1u);
    FreeBuffer(payload);
    EXPECT_TRUE(stratum::AllBuffersReleasedOnce());
    DestroySubscription(subscription);
    ReleaseHandler(handler);
}

// A read after release must not see the old bytes: it is reported under AddressSanitizer, and
// elsewhere finds a pattern that no reader takes for data.
TEST_F(StratumOperations, ReleasedBuffersCannotBeReadAsTheyWere) {
    // The fill value differs from the pattern expected after release, so unchanged bytes would be
    // noticed.
    stratum::SetUserData({stratum::Bytes(40, 0x01), std::nullopt});
    void* handler = OpenHandler();
    uint8_t* buffer = nullptr;
    ASSERT_EQ(GetUserData(handler, nullptr, 0, &buffer), 40u);
    FreeBuffer(buffer);
#if defined(TEST_POISONED)
    // The call returns the first poisoned address in the range, or null if there is none. Equality
    // with buffer means that the poison starts at the very first byte.
    EXPECT_TRUE(__asan_region_is_poisoned(buffer, 40) == buffer);
#else
    // Volatile makes the compiler perform each read instead of assuming what the memory holds.
    const volatile uint8_t* stale = buffer;
    for (size_t i = 0; i < 40; ++i) EXPECT_EQ(stale[i], 0xDB) << i;
#endif
    // Still recognised as a second release, not taken for a new buffer.
    FreeBuffer(buffer);
    EXPECT_EQ(stratum::Buffers().doubleReleases, 1u);
    ReleaseHandler(handler);
}

// Benchmarks run the stand-in as a platform: nothing logged, a released buffer freed at once
// (a second release can no longer be told from a foreign pointer), the accounting kept.
TEST_F(StratumOperations, LeanModeKeepsNoLogAndFreesReleasedBuffers) {
    stratum::SetUserData({stratum::Bytes(40, 0x01), std::nullopt});
    // Switching after SetUserData shows that the answers already set stay in force.
    stratum::SetLean(true);
    void* handler = OpenHandler();
    uint8_t* buffer = nullptr;
    ASSERT_EQ(GetUserData(handler, nullptr, 0, &buffer), 40u);
    FreeBuffer(buffer);
    EXPECT_TRUE(stratum::Calls().empty());
    EXPECT_TRUE(stratum::AllBuffersReleasedOnce());
    EXPECT_EQ(stratum::Buffers().released, 1u);
    FreeBuffer(buffer);  // freed already: only its address is passed back
    EXPECT_EQ(stratum::Buffers().unknownReleases, 1u);
    EXPECT_EQ(stratum::Buffers().doubleReleases, 0u);
    ReleaseHandler(handler);

    // Reset also leaves lean mode: below, the second release is recognised as a double one again
    // and the log is back.
    stratum::Reset();
    stratum::SetUserData({stratum::Bytes(4, 0x01), std::nullopt});
    handler = OpenHandler();
    ASSERT_EQ(GetUserData(handler, nullptr, 0, &buffer), 4u);
    FreeBuffer(buffer);
    FreeBuffer(buffer);
    EXPECT_EQ(stratum::Buffers().doubleReleases, 1u);
    // Checked before the handler is released, so ReleaseHandler is not in the list, and nothing
    // from before the Reset is either.
    EXPECT_EQ(stratum::Operations(), (std::vector<std::string>{"RequestHandler", "GetUserData",
                                                                "FreeBuffer", "FreeBuffer"}));
    ReleaseHandler(handler);
}

struct NullOutput final : BM::Diag::IDiagXOutput {
    bool IsMessageEnabled(uint32_t) override { return true; }
    void OutputMessage(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
    bool IsTraceEnabled(uint32_t) override { return true; }
    void OutputTrace(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
    bool IsTextEnabled(uint32_t) override { return true; }
    void OutputText(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
};

TEST_F(StratumOperations, RecordsDiagnosticOutputsAndInitializeArguments) {
    NullOutput first, second;
    CSM::PrepareDiagnostics(first);
    CSM::PrepareDiagnostics(second);
    // The same object a second time: it is recorded as a third entry but keeps the name output#1,
    // because names follow the object and not the call.
    CSM::PrepareDiagnostics(first);
    EXPECT_TRUE(Initialize(0, 42));
    stratum::SetResult(stratum::Result::Initialize, false);
    EXPECT_FALSE(Initialize(7, 0));
    const wchar_t* version = GetVersionString();
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version, GetVersionString());  // fixed, never a buffer to release
    EXPECT_THAT(stratum::DiagnosticOutputs(), ElementsAre(&first, &second, &first));
    // The arguments are recorded for the failed call as well, in call order.
    EXPECT_EQ(stratum::Initializations(),
              (std::vector<std::pair<uint32_t, uintptr_t>>{{0, 42}, {7, 0}}));
    EXPECT_THAT(stratum::Operations(),
                ElementsAre("PrepareDiagnostics", "PrepareDiagnostics", "PrepareDiagnostics",
                            "Initialize", "Initialize", "GetVersionString", "GetVersionString"));
    EXPECT_THAT(stratum::CallsOf("PrepareDiagnostics"),
                ElementsAre(Call{"PrepareDiagnostics", {"output#1"}},
                            Call{"PrepareDiagnostics", {"output#2"}},
                            Call{"PrepareDiagnostics", {"output#1"}}));
    EXPECT_EQ(stratum::Buffers().handedOut, 0u);
}

}  // namespace
