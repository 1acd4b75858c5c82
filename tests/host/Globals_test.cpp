/*
 * Checks how the static CGlobals turns answers of the platform library into C++ values: data hub
 * names into a vector, mapped user names into strings, and a handler into an owning pointer. The
 * library returns texts in buffers that the caller must free, so the tests compare the exact order
 * of the calls and count the buffers handed out.
 */
#include "host/Globals.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostFixture.h"
#include "support/VtableSlot.h"

namespace {

using stratum::Call;
using test::Strings;

class GlobalsTest : public test::StandInTest {
protected:
    // The shared static instance, so the tests rely on the fixture to reset the library between
    // them.
    CGlobals& globals_ = GlobalsInstance();
};

TEST_F(GlobalsTest, DataHubsAreCopiedInOrderUntilTheFirstNullAndEachTextReleased) {
    // An empty name is a data hub like any other; only a null ends the list.
    stratum::SetDataHubs({L"Hub A", L"Hub M\u00FCnchen", L"", L"\xD83C\xDFED"});
    // The flag changes only the argument passed on; the names stay the same.
    for (const bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        stratum::ClearCalls();
        EXPECT_EQ(globals_.GetDataHubs(flag),
                  (std::vector<std::wstring>{L"Hub A", L"Hub M\u00FCnchen", L"", L"\xD83C\xDFED"}));
        // ClearCalls empties the log but does not restart the buffer numbers: the first pass uses
        // buffers 1 to 4, the second 5 to 8. Index 4 gets null, so no FreeBuffer follows it.
        const std::string f = flag ? "true" : "false";
        // Each text is released right after it was copied, before the next index is asked.
        EXPECT_EQ(stratum::Calls(), (std::vector<Call>{
                                        {"GetDataHub", {"0", f}},
                                        {"FreeBuffer", {"buffer#" + std::string(flag ? "1" : "5")}},
                                        {"GetDataHub", {"1", f}},
                                        {"FreeBuffer", {"buffer#" + std::string(flag ? "2" : "6")}},
                                        {"GetDataHub", {"2", f}},
                                        {"FreeBuffer", {"buffer#" + std::string(flag ? "3" : "7")}},
                                        {"GetDataHub", {"3", f}},
                                        {"FreeBuffer", {"buffer#" + std::string(flag ? "4" : "8")}},
                                        {"GetDataHub", {"4", f}},
                                    }));
    }
    ExpectBuffersBalanced();
}

TEST_F(GlobalsTest, NoDataHubGivesEmptyListAfterOneQuestion) {
    // The null for index 0 already ends the list.
    EXPECT_TRUE(globals_.GetDataHubs(true).empty());
    EXPECT_EQ(stratum::Calls(), (std::vector<Call>{{"GetDataHub", {"0", "true"}}}));
}

TEST_F(GlobalsTest, TextMappingCopiesAndReleasesTheAnswer) {
    // Each pair is read both ways: User2Store looks up the first text, Store2User the second.
    stratum::SetMappings({{L"J\u00FCrgen", L"jkowalski"}, {L"Nobody", L""}});
    // An empty answer and a null one both reach the caller as an empty string. Only the release
    // tells them apart, hence the answered member.
    struct Case {
        bool toStore;
        std::wstring text;
        std::wstring expected;
        bool answered;  // the library returned a (possibly empty) text
    } const cases[] = {
        {true, L"J\u00FCrgen", L"jkowalski", true},
        {false, L"jkowalski", L"J\u00FCrgen", true},
        {true, L"Nobody", L"", true},  // empty but not null: still released
        {true, L"unknown", L"", false},
        {false, L"unknown", L"", false},
        {true, L"", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.toStore ? "User2Store " : "Store2User ") +
                     std::to_string(c.text.size()));
        stratum::ClearCalls();
        // The buffer count keeps running across the rows, so each row looks at the difference.
        const stratum::BufferStats before = stratum::Buffers();
        EXPECT_EQ(c.toStore ? globals_.User2Store(c.text) : globals_.Store2User(c.text),
                  c.expected);
        // Two operations are the question and its FreeBuffer; a null answer leaves only the
        // question.
        EXPECT_EQ(stratum::Operations().size(), c.answered ? 2u : 1u);
        EXPECT_EQ(stratum::Buffers().handedOut - before.handedOut, c.answered ? 1u : 0u);
    }
    ExpectBuffersBalanced();
}

TEST_F(GlobalsTest, CreateHandlerPassesTheValueAndOwnsTheLibraryHandler) {
    std::unique_ptr<IHandler> handler = globals_.CreateHandler(42);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(stratum::Handles().handlers, 1u);
    // Destroying the returned object is what releases the library handler, and it happens once.
    handler.reset();
    EXPECT_EQ(stratum::Calls(),
              (std::vector<Call>{{"RequestHandler", {"42"}}, {"ReleaseHandler", {"handler#1"}}}));
    EXPECT_EQ(stratum::Handles(), stratum::HandleStats{});
}

TEST_F(GlobalsTest, RefusedHandlerGivesEmptyPointer) {
    stratum::SetHandlerRefused(true);
    EXPECT_EQ(globals_.CreateHandler(7), nullptr);
    // No ReleaseHandler, since the library gave no handler.
    EXPECT_EQ(stratum::Operations(), Strings{"RequestHandler"});
}

// Moving a virtual method of IGlobals would change these numbers and break callers that are
// already compiled.
TEST(GlobalsSlotsTest, SlotOrderIsPinned) {
    EXPECT_EQ(test::InterfaceSlot(&IGlobals::GetDataHubs), 1);
    EXPECT_EQ(test::InterfaceSlot(&IGlobals::User2Store), 2);
    EXPECT_EQ(test::InterfaceSlot(&IGlobals::Store2User), 3);
    EXPECT_EQ(test::InterfaceSlot(&IGlobals::CreateHandler), 4);
}

}  // namespace
