/*
 * Checks how a subscription drains the library's queue: one FetchPayloads call polls until an
 * answer has count zero, passes complete payloads to the callback and frees the buffers of one
 * answer before asking for the next. Most tests go through Subscribe, which fills the queue, lets
 * the fixture's handler create the subscription and clears the log, so that polls are counted from
 * the first fetch. Others assemble a CSubscription by hand to show that it needs both a library
 * subscription and a converter, and that it releases the former.
 */
#include "host/Subscription.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostFixture.h"
#include "converters/ConverterFactory.h"
#include "host/Globals.h"
#include "support/VtableSlot.h"

namespace {

using stratum::Call;
using stratum::PayloadAnswer;
using test::BytesOf;
using test::RuntimeEnvelope;
using test::Strings;

// Builds one complete answer: the label as accompanying data and the text as payload. The count is
// left unset, unlike the explicit 4 and 0 used for incomplete answers.
PayloadAnswer Payload(const std::string& label, const std::string& text) {
    std::vector<uint8_t> accompanying = BytesOf(label);
    // Terminates the label so that callbacks can read it as a C string: "p1" becomes three bytes.
    accompanying.push_back(0);
    return PayloadAnswer{accompanying, BytesOf(text), {}};
}

class SubscriptionTest : public test::StandInTest {
protected:
    void SetUp() override {
        test::StandInTest::SetUp();
        handler_ = GlobalsInstance().CreateHandler(0);
        ASSERT_NE(handler_, nullptr);
    }
    void TearDown() override {
        // The handler must go while the library still knows its handles, so this comes before the
        // base class resets the library.
        handler_.reset();
        test::StandInTest::TearDown();
    }

    // A runtime-information subscription over the given queue, with the calls so far forgotten.
    CV::DH::ISubscription* Subscribe(std::vector<PayloadAnswer> queue) {
        stratum::SetPayloadsForAnyTopic(std::move(queue));
        // Kind 3 selects the runtime-information reader, which matches the envelopes the tests
        // queue. The handler keeps ownership of the subscription, so tests never delete it.
        CV::DH::ISubscription* subscription = handler_->CreateSubscription("Topic", 3, 0);
        stratum::ClearCalls();
        return subscription;
    }

    // Includes the final poll that finds nothing, so a full drain counts one more than the answers
    // before it.
    size_t Polls() const { return stratum::CallsOf("GetPayloadFromSubscription").size(); }

    std::unique_ptr<IHandler> handler_;
};

TEST_F(SubscriptionTest, ThreePayloadsThenZeroGiveThreeCallbacksAndFourPolls) {
    CV::DH::ISubscription* subscription = Subscribe({Payload("p1", RuntimeEnvelope("first")),
                                                     Payload("p2", RuntimeEnvelope("second")),
                                                     Payload("p3", RuntimeEnvelope("third"))});
    ASSERT_NE(subscription, nullptr);
    std::vector<std::wstring> names;
    std::vector<std::string> labels;
    std::vector<CV::IConverter*> readers;
    EXPECT_TRUE(subscription->FetchPayloads([&](CV::IConverter& reader, const uint8_t* a) {
        // Copied into a string, because the accompanying buffer is freed once the callback
        // returns.
        labels.emplace_back(reinterpret_cast<const char*>(a));
        readers.push_back(&reader);
        std::wstring name;
        EXPECT_TRUE(test::ReadRuntimeName(reader, name));
        names.push_back(name);
        return false;  // the result does not stop the drain
    }));
    // Each payload is read from its own text, by the same reader every time.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"first", L"second", L"third"}));
    EXPECT_EQ(labels, (Strings{"p1", "p2", "p3"}));
    EXPECT_EQ(readers, (std::vector<CV::IConverter*>(3, readers.front())));
    // Three polls deliver a payload and the fourth gets the empty answer that ends the loop.
    EXPECT_EQ(Polls(), 4u);
    // Both buffers go back before the next payload is asked for, A first.
    EXPECT_EQ(stratum::Operations(),
              (Strings{"GetPayloadFromSubscription", "FreeBuffer", "FreeBuffer",
                       "GetPayloadFromSubscription", "FreeBuffer", "FreeBuffer",
                       "GetPayloadFromSubscription", "FreeBuffer", "FreeBuffer",
                       "GetPayloadFromSubscription"}));
    EXPECT_EQ(stratum::CallsOf("FreeBuffer").front(), (Call{"FreeBuffer", {"buffer#1"}}));
    ExpectBuffersBalanced();
}

TEST_F(SubscriptionTest, NothingQueuedGivesFalseAfterOnePoll) {
    CV::DH::ISubscription* subscription = Subscribe({});
    bool called = false;
    EXPECT_FALSE(subscription->FetchPayloads(
        [&](CV::IConverter&, const uint8_t*) { return called = true; }));
    EXPECT_FALSE(called);
    // An empty answer brings no buffers, so no FreeBuffer may follow it.
    EXPECT_EQ(stratum::Operations(), Strings{"GetPayloadFromSubscription"});
}

TEST_F(SubscriptionTest, IncompleteAnswersAreSkippedAndTheirBuffersReleased) {
    const std::string text = RuntimeEnvelope("kept");
    // Covers each way an answer can be incomplete. The second entry states its count of 4 because
    // there is no payload whose size could supply it.
    CV::DH::ISubscription* subscription = Subscribe({
        PayloadAnswer{std::nullopt, BytesOf(text), {}},  // n > 0, A null: skipped
        PayloadAnswer{BytesOf("a"), std::nullopt, 4},    // n > 0, B null: skipped
        Payload("good", text),                           // delivered
        PayloadAnswer{BytesOf("a"), BytesOf(text), 0},   // n = 0 ends the loop
        Payload("never", text),                          // not asked for
    });
    int calls = 0;
    EXPECT_TRUE(subscription->FetchPayloads([&](CV::IConverter&, const uint8_t* a) {
        EXPECT_STREQ(reinterpret_cast<const char*>(a), "good");
        ++calls;
        return true;
    }));
    EXPECT_EQ(calls, 1);
    // Two skipped answers, one delivered and one that ends the loop make 4 polls.
    EXPECT_EQ(Polls(), 4u);
    // Six buffers were handed out: one by each skipped answer, two by the delivered one and two by
    // the one with count 0. Those that never reached the callback must be freed as well, and the
    // null halves must not be.
    ExpectBuffersBalanced();

    // The fifth answer is still queued for the next poll.
    EXPECT_TRUE(subscription->FetchPayloads([&](CV::IConverter&, const uint8_t*) {
        ++calls;
        return true;
    }));
    EXPECT_EQ(calls, 2);
}

TEST_F(SubscriptionTest, ThrowingCallbackReleasesBothBuffersAndTheNextPollWorks) {
    CV::DH::ISubscription* subscription = Subscribe(
        {Payload("p1", RuntimeEnvelope("first")), Payload("p2", RuntimeEnvelope("second"))});
    // The callback uses the reader before throwing, so the second fetch also shows that the reader
    // accepts new text after an aborted drain.
    EXPECT_THROW(subscription->FetchPayloads([](CV::IConverter& reader, const uint8_t*) -> bool {
        std::wstring name;
        test::ReadRuntimeName(reader, name);
        throw std::runtime_error("host failure");
    }),
                 std::runtime_error);
    // The exception ends the drain at once, which leaves "p2" in the queue for the next fetch.
    EXPECT_EQ(Polls(), 1u);
    ExpectBuffersBalanced();

    std::vector<std::wstring> names;
    EXPECT_TRUE(subscription->FetchPayloads([&](CV::IConverter& reader, const uint8_t*) {
        std::wstring name;
        EXPECT_TRUE(test::ReadRuntimeName(reader, name));
        names.push_back(name);
        return true;
    }));
    EXPECT_EQ(names, std::vector<std::wstring>{L"second"});
    ExpectBuffersBalanced();
}

TEST_F(SubscriptionTest, EmptyCallbackPollsNothing) {
    CV::DH::ISubscription* subscription = Subscribe({Payload("p1", RuntimeEnvelope("x"))});
    // The callback is checked before the first poll, so the queued payload isn't taken and lost.
    EXPECT_FALSE(subscription->FetchPayloads(nullptr));
    EXPECT_TRUE(stratum::Calls().empty());
}

TEST_F(SubscriptionTest, WithoutBothPartsItIsInvalidAndPollsNothing) {
    void* handler = ::RequestHandler(0);
    // Each of the two objects lacks one part: this one has a library subscription but no
    // converter, the other the reverse.
    CV::DH::CSubscription noConverter;
    noConverter.SetLibrarySubscription(::CreateSubscription(handler, "T", 0));
    CV::DH::CSubscription noLibrary;
    noLibrary.SetConverter(ConverterFactoryInstance().Create(3, true));
    // Cleared after the setup calls, so the log shows whether an invalid object touches the
    // library.
    stratum::ClearCalls();
    for (CV::DH::CSubscription* s : {&noConverter, &noLibrary}) {
        EXPECT_FALSE(s->IsValid());
        EXPECT_FALSE(s->FetchPayloads([](CV::IConverter&, const uint8_t*) { return true; }));
    }
    EXPECT_TRUE(stratum::Calls().empty());
    ::ReleaseHandler(handler);
}

TEST_F(SubscriptionTest, DestructionReleasesTheLibrarySubscription) {
    void* handler = ::RequestHandler(0);
    {
        CV::DH::CSubscription subscription;
        subscription.SetLibrarySubscription(::CreateSubscription(handler, "T", 0));
        subscription.SetConverter(ConverterFactoryInstance().Create(3, true));
        EXPECT_TRUE(subscription.IsValid());
        // Cleared as the last step in the scope, so the destructor's release is the only call left
        // to compare. It runs before the handler is released.
        stratum::ClearCalls();
    }
    EXPECT_EQ(stratum::Calls(), (std::vector<Call>{{"DestroySubscription", {"subscription#1"}}}));
    ::ReleaseHandler(handler);
}

// FetchPayloads and IsValid are reached by vtable position too, so new virtual methods must not
// move them.
TEST(SubscriptionSlotsTest, SlotOrderIsPinned) {
    EXPECT_EQ(test::InterfaceSlot(&CV::DH::ISubscription::FetchPayloads), 1);
    EXPECT_EQ(test::InterfaceSlot(&CV::DH::ISubscription::IsValid), 2);
}

}  // namespace
