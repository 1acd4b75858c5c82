// The subscription's reader keeps its parsed document from one payload to the next, as a reader
// that a host hands payloads directly does: polling costs no allocation more per payload than
// reading the same payloads that way.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <stratum/StratumControl.h>

#include "AllocationCounter.h"
#include "converters/ConverterFactory.h"
#include "host/Globals.h"
#include "host/HostFixture.h"

namespace {

// Reads the same four envelopes through one directly fed reader and then through a subscription's
// callback, counting allocations around the same read call in both passes so that the two lists
// can be compared payload by payload.
class PollAllocationsTest : public test::StandInTest {};

TEST_F(PollAllocationsTest, PollingAllocatesPerPayloadWhatADirectReaderDoes) {
    const std::vector<std::string> texts = {
        test::RuntimeEnvelope("first"), test::RuntimeEnvelope("second"),
        test::RuntimeEnvelope("third"), test::RuntimeEnvelope("fourth")};
    std::vector<size_t> direct;
    {
        std::unique_ptr<CV::IConverter> reader =
            ConverterFactoryInstance().CreateConverter(3, true);
        for (const std::string& text : texts) {
            reader->GetInputStream()->SetData(
                DataSpan{reinterpret_cast<const uint8_t*>(text.data()), text.size()});
            // Starts after SetData, so handing over the bytes is not counted; the polled scope
            // likewise opens inside the callback.
            const hostile::AllocationScope scope;
            std::wstring name;
            EXPECT_TRUE(test::ReadRuntimeName(*reader, name));
            // The count is taken before push_back runs, so growth of the vector stays out of this
            // payload's figure.
            direct.push_back(scope.Count());
        }
    }

    std::vector<stratum::PayloadAnswer> queue;
    for (const std::string& text : texts) {
        // The added '\0' is part of the string, making it two bytes long.
        queue.push_back({test::BytesOf(std::string("a") + '\0'), test::BytesOf(text), {}});
    }
    stratum::SetPayloadsForAnyTopic(queue);
    std::unique_ptr<IHandler> handler = GlobalsInstance().CreateHandler(0);
    // Kind 3 must match the direct reader's kind, or the counts would not be comparable.
    CV::DH::ISubscription* subscription = handler->CreateSubscription("Topic", 3, 0);
    ASSERT_NE(subscription, nullptr);
    std::vector<size_t> polled;
    EXPECT_TRUE(subscription->FetchPayloads([&](CV::IConverter& reader, const uint8_t*) {
        const hostile::AllocationScope scope;
        std::wstring name;
        EXPECT_TRUE(test::ReadRuntimeName(reader, name));
        polled.push_back(scope.Count());
        return true;
    }));
    // Vector equality also compares lengths, so a poll that delivers fewer than four payloads
    // fails here.
    EXPECT_EQ(polled, direct);
}

}  // namespace
