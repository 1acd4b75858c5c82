/*
 * Checks IHandler, which passes session calls on to the platform library and owns the browsers and
 * subscriptions opened through it. The fixture creates a handler through GlobalsInstance and
 * clears the log, so the expected calls start with the test's own. Many tests are about ownership:
 * what is created once, what is undone after a failure, and in which order things are released.
 * Browsers go first, then subscriptions, and the session or handler they belong to goes last.
 */
#include "host/Handler.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostFixture.h"
#include "host/Globals.h"
#include "support/VtableSlot.h"

namespace {

using stratum::Call;
using test::Strings;

class HandlerTest : public test::StandInTest {
protected:
    // A failed ASSERT in SetUp makes the test framework skip the test body, so the tests can use
    // handler_ without checking it.
    void SetUp() override {
        test::StandInTest::SetUp();
        handler_ = GlobalsInstance().CreateHandler(0);
        ASSERT_NE(handler_, nullptr);
        stratum::ClearCalls();
    }
    void TearDown() override {
        // Done by hand because members are destroyed only after TearDown, when the fixture's base
        // has already cleaned up.
        handler_.reset();
        test::StandInTest::TearDown();
    }

    std::unique_ptr<IHandler> handler_;
};

TEST_F(HandlerTest, SessionOperationsPassTextsInOrderAndTheLibrarysAnswer) {
    // The texts all differ, so swapped arguments would show in the log.
    const IdsSessionArgs ids{L"a", L"b\u00E9", L"c"};
    // The number 99 is not among the logged arguments expected below; only the five texts are.
    const DhSessionArgs dh{99, L"1", L"2", L"3", L"4", L"\u5927"};
    // One row ties together the library result to set, the method to call and the single call it
    // should log. CreateDSSession logs a "true" that its caller does not pass.
    struct Case {
        stratum::Result result;
        std::function<bool(IHandler&)> call;
        Call logged;
    } const cases[] = {
        {stratum::Result::CreateIDSSession,
         [&](IHandler& h) { return h.CreateIDSSession(ids); },
         {"CreateIDSSession", {"handler#1", "a", "b\u00E9", "c"}}},
        {stratum::Result::DestroyIDSSession,
         [](IHandler& h) { return h.DestroyIDSSession(); },
         {"DestroyIDSSession", {"handler#1"}}},
        {stratum::Result::CreateDSSession,
         [](IHandler& h) { return h.CreateDSSession(L"ds"); },
         {"CreateDSSession", {"handler#1", "ds", "true"}}},
        {stratum::Result::DestroyDSSession,
         [](IHandler& h) { return h.DestroyDSSession(); },
         {"DestroyDSSession", {"handler#1"}}},
        {stratum::Result::CreateDHSession,
         [&](IHandler& h) { return h.CreateDHSession(dh); },
         {"CreateDHSession", {"handler#1", "1", "2", "3", "4", "\u5927"}}},
        {stratum::Result::DestroyDHSession,
         [](IHandler& h) { return h.DestroyDHSession(); },
         {"DestroyDHSession", {"handler#1"}}},
        {stratum::Result::IsDHSessionConnected,
         [](IHandler& h) { return h.IsDHSessionConnected(); },
         {"IsDHSessionConnected", {"handler#1"}}},
    };
    for (const Case& c : cases) {
        // Both answers are tried, so a method that returns a constant would fail.
        for (const bool answer : {true, false}) {
            SCOPED_TRACE(c.logged.operation + (answer ? " true" : " false"));
            stratum::SetResult(c.result, answer);
            stratum::ClearCalls();
            EXPECT_EQ(c.call(*handler_), answer);
            // No browser or subscription is open here, so DestroyDHSession logs nothing before its
            // own call.
            EXPECT_EQ(stratum::Calls(), std::vector<Call>{c.logged});
        }
    }
}

TEST_F(HandlerTest, OpenBrowserTwiceCreatesOneBrowser) {
    EXPECT_TRUE(handler_->OpenBrowser(0));
    CV::DH::IBrowser* first = handler_->GetBrowser(0);
    // The second request is met by the browser already held; the log below has one CreateBrowser.
    EXPECT_TRUE(handler_->OpenBrowser(0));
    EXPECT_EQ(handler_->GetBrowser(0), first);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(stratum::Calls(), (std::vector<Call>{{"CreateBrowser", {"handler#1", "#"}}}));
}

TEST_F(HandlerTest, EachBrowserKindHasItsPlatformName) {
    // The kinds 0, 1 and 2 map to the names "#", "report" and "runtime".
    for (uint32_t kind = 0; kind < 3; ++kind) EXPECT_TRUE(handler_->OpenBrowser(kind));
    EXPECT_EQ(stratum::Calls(), (std::vector<Call>{{"CreateBrowser", {"handler#1", "#"}},
                                                   {"CreateBrowser", {"handler#1", "report"}},
                                                   {"CreateBrowser", {"handler#1", "runtime"}}}));
    EXPECT_NE(handler_->GetBrowser(1), handler_->GetBrowser(2));
}

TEST_F(HandlerTest, UnknownBrowserKindCallsNothing) {
    // 3 is the first value behind the known kinds, and 0xFFFFFFFF is what -1 becomes as uint32_t.
    for (const uint32_t kind : {3u, 5u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(handler_->OpenBrowser(kind));
        EXPECT_EQ(handler_->GetBrowser(kind), nullptr);
    }
    EXPECT_TRUE(stratum::Calls().empty());
}

TEST_F(HandlerTest, RefusedBrowserLeavesNoBrowser) {
    stratum::SetBrowserRefused(true);
    // A refused browser must not be stored: the next OpenBrowser would take it for an open one and
    // report success.
    EXPECT_FALSE(handler_->OpenBrowser(0));
    EXPECT_EQ(handler_->GetBrowser(0), nullptr);
    EXPECT_EQ(stratum::Operations(), Strings{"CreateBrowser"});
    // The next attempt asks the library again.
    stratum::SetBrowserRefused(false);
    EXPECT_TRUE(handler_->OpenBrowser(0));
    EXPECT_NE(handler_->GetBrowser(0), nullptr);
}

TEST_F(HandlerTest, SubscriptionWithReaderIsKeptAndHandedOut) {
    // Only the topic and the 17 reach the library. The 3 is the converter kind, which selects the
    // reader on this side.
    CV::DH::ISubscription* subscription = handler_->CreateSubscription("Topic/A", 3, 17);
    ASSERT_NE(subscription, nullptr);
    EXPECT_TRUE(subscription->IsValid());
    EXPECT_EQ(stratum::Calls(),
              (std::vector<Call>{{"CreateSubscription", {"handler#1", "Topic/A", "17"}}}));
    EXPECT_EQ(stratum::Handles().subscriptions, 1u);
}

TEST_F(HandlerTest, ConverterKindWithoutReaderDestroysTheSubscriptionItCreated) {
    // There is no reader for kind 9. This shows only after the library has created its
    // subscription, so that one has to be destroyed again or it would leak.
    EXPECT_EQ(handler_->CreateSubscription("Topic/A", 9, 0), nullptr);
    EXPECT_EQ(stratum::Calls(),
              (std::vector<Call>{{"CreateSubscription", {"handler#1", "Topic/A", "0"}},
                                 {"DestroySubscription", {"subscription#1"}}}));
    EXPECT_EQ(stratum::Handles().subscriptions, 0u);
}

TEST_F(HandlerTest, RefusedSubscriptionGivesNull) {
    stratum::SetSubscriptionRefused(true);
    EXPECT_EQ(handler_->CreateSubscription("Topic/A", 3, 0), nullptr);
    // Nothing was created, so no DestroySubscription follows.
    EXPECT_EQ(stratum::Operations(), Strings{"CreateSubscription"});
}

TEST_F(HandlerTest, DestroySubscriptionOnlyForOwnedOnesAndKeepsTheOthersOrder) {
    // All three share one topic, so only the pointer can tell which one to destroy.
    CV::DH::ISubscription* first = handler_->CreateSubscription("T", 3, 0);
    CV::DH::ISubscription* second = handler_->CreateSubscription("T", 4, 0);
    CV::DH::ISubscription* third = handler_->CreateSubscription("T", 8, 0);
    ASSERT_TRUE(first && second && third);

    // A second handler provides a valid subscription that handler_ does not own. Destroying it
    // through handler_ must do nothing, just as with null.
    auto other = GlobalsInstance().CreateHandler(0);
    CV::DH::ISubscription* foreign = other->CreateSubscription("T", 3, 0);
    stratum::ClearCalls();
    handler_->DestroySubscription(foreign);
    handler_->DestroySubscription(nullptr);
    EXPECT_TRUE(stratum::Calls().empty());

    handler_->DestroySubscription(second);
    EXPECT_EQ(stratum::Calls(), (std::vector<Call>{{"DestroySubscription", {"subscription#2"}}}));
    handler_->DestroySubscription(second);  // no longer owned
    EXPECT_EQ(stratum::Calls().size(), 1u);

    stratum::ClearCalls();
    // The first and the third are still owned and go in creation order, so taking out the middle
    // one did not reorder them. The library handler is released last.
    handler_.reset();
    EXPECT_EQ(stratum::Calls(), (std::vector<Call>{{"DestroySubscription", {"subscription#1"}},
                                                   {"DestroySubscription", {"subscription#3"}},
                                                   {"ReleaseHandler", {"handler#1"}}}));
}

// Opens the three browsers and two subscriptions, then forgets the calls.
void Populate(IHandler& handler) {
    // ASSERT macros return from the function they stand in, so this helper has to return void.
    for (uint32_t kind = 0; kind < 3; ++kind) ASSERT_TRUE(handler.OpenBrowser(kind));
    ASSERT_NE(handler.CreateSubscription("T", 3, 0), nullptr);
    ASSERT_NE(handler.CreateSubscription("T", 5, 0), nullptr);
    stratum::ClearCalls();
}

// Browsers in any order, then the subscriptions in creation order, then `last`.
void ExpectReleaseOrder(const std::string& last) {
    const std::vector<Call> calls = stratum::Calls();
    // Three browsers, two subscriptions and the final call. Asserted because the indices below are
    // fixed.
    ASSERT_EQ(calls.size(), 6u);
    std::vector<std::string> browsers;
    // The order among the browsers is left open, so their names are collected and sorted before
    // the comparison.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].operation, "DestroyBrowser");
        browsers.push_back(calls[i].arguments.at(0));
    }
    std::sort(browsers.begin(), browsers.end());
    EXPECT_EQ(browsers, (Strings{"browser#1", "browser#2", "browser#3"}));
    EXPECT_EQ(calls[3], (Call{"DestroySubscription", {"subscription#1"}}));
    EXPECT_EQ(calls[4], (Call{"DestroySubscription", {"subscription#2"}}));
    EXPECT_EQ(calls[5], (Call{last, {"handler#1"}}));
}

TEST_F(HandlerTest, DestroyDHSessionReleasesBrowsersThenSubscriptionsAndStaysUsable) {
    Populate(*handler_);
    EXPECT_TRUE(handler_->DestroyDHSession());
    // The session ends last, after everything opened in it has been released.
    ExpectReleaseOrder("DestroyDHSession");
    for (uint32_t kind = 0; kind < 3; ++kind) EXPECT_EQ(handler_->GetBrowser(kind), nullptr);
    EXPECT_EQ(stratum::Handles().browsers, 0u);
    EXPECT_EQ(stratum::Handles().subscriptions, 0u);

    // The entry was emptied and not just released, so the same kind can be opened again on the
    // same handler.
    EXPECT_TRUE(handler_->OpenBrowser(1));
    EXPECT_NE(handler_->GetBrowser(1), nullptr);
}

TEST_F(HandlerTest, DestructionReleasesBrowsersThenSubscriptionsThenTheHandler) {
    Populate(*handler_);
    handler_.reset();
    ExpectReleaseOrder("ReleaseHandler");
    // Equal to a default HandleStats, so no handle of any sort is left open.
    EXPECT_EQ(stratum::Handles(), stratum::HandleStats{});
}

TEST_F(HandlerTest, UserAdminOpensAnIdentitySessionAndBelongsToTheHost) {
    auto admin = handler_->CreateUserAdmin(IdsSessionArgs{L"x", L"y", L"z"});
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(stratum::Calls(),
              (std::vector<Call>{{"CreateIDSSession", {"handler#1", "x", "y", "z"}}}));
    stratum::ClearCalls();
    // The caller owns the admin object but not the session behind it. That one goes on until
    // DestroyIDSSession is called.
    admin.reset();  // does not end the session
    EXPECT_TRUE(stratum::Calls().empty());
}

TEST_F(HandlerTest, RefusedIdentitySessionGivesNoUserAdmin) {
    stratum::SetResult(stratum::Result::CreateIDSSession, false);
    // Without a session there is no object, so the caller must check for null.
    EXPECT_EQ(handler_->CreateUserAdmin(IdsSessionArgs{}), nullptr);
    EXPECT_EQ(stratum::Operations(), Strings{"CreateIDSSession"});
}

// New virtual methods belong behind the last slot; anywhere else they would shift the numbers that
// compiled callers use.
TEST(HandlerSlotsTest, SlotOrderIsPinned) {
    EXPECT_EQ(test::InterfaceSlot(&IHandler::CreateIDSSession), 1);
    EXPECT_EQ(test::InterfaceSlot(&IHandler::DestroyIDSSession), 2);
    EXPECT_EQ(test::InterfaceSlot(&IHandler::CreateDSSession), 3);
    EXPECT_EQ(test::InterfaceSlot(&IHandler::DestroyDSSession), 4);
    EXPECT_EQ(test::InterfaceSlot(&IHandler::CreateDHSession), 5);
    EXPECT_EQ(test::InterfaceSlot(&IHandler::DestroyDHSession), 6);
    EXPECT_EQ(test::InterfaceSlot(&IHandler::OpenBrowser), 7);
    EXPECT_EQ(test::InterfaceSlot(&IHandler::GetBrowser), 8);
    EXPECT_EQ(test::InterfaceSlot(&IHandler::CreateSubscription), 9);
    EXPECT_EQ(test::InterfaceSlot(&IHandler::DestroySubscription), 10);
    EXPECT_EQ(test::InterfaceSlot(&IHandler::IsDHSessionConnected), 11);
    EXPECT_EQ(test::InterfaceSlot(&IHandler::CreateUserAdmin), 12);
}

}  // namespace
