// The threads a host may use at once: one thread per request handler (with its sessions,
// browsers, subscriptions and user administration), converters from the factory on any thread,
// the globals service anywhere, and diagnostic reports from all of them into one output. Built
// on its own so that the ThreadSanitizer job (./portway.sh tsan) runs just this.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <stratum/Stratum.h>
#include <stratum/StratumControl.h>

#include "HostFixture.h"
#include "converters/ConverterFactory.h"
#include "foundation/Diagnostics.h"
#include "foundation/SerializerMessages.h"
#include "hostile/HostReaders.h"
#include "host/Globals.h"

namespace {

constexpr int kHandlerThreads = 4;
constexpr int kConverterThreads = 3;
constexpr int kRounds = 20;

// The host's output: it is called from every thread at once, so it counts atomically.
class CountingOutput final : public BM::Diag::IDiagXOutput {
public:
    bool IsMessageEnabled(uint32_t) override { return true; }
    void OutputMessage(const DiagLocation&, uint32_t, uint32_t, const std::wstring& text) override {
        if (!text.empty()) reports.fetch_add(1, std::memory_order_relaxed);
    }
    bool IsTraceEnabled(uint32_t) override { return false; }
    void OutputTrace(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
    bool IsTextEnabled(uint32_t) override { return true; }
    void OutputText(const DiagLocation&, uint32_t, uint32_t, const std::wstring& text) override {
        if (!text.empty()) reports.fetch_add(1, std::memory_order_relaxed);
    }

    std::atomic<size_t> reports{0};
};

class ThreadsTest : public test::StandInTest {
protected:
    // Set up from one thread before the others start, as the host guide asks.
    void SetUp() override {
        test::StandInTest::SetUp();
        stratum::LoadDefaultScenario();
        // Every subscription starts with the built-in payloads and a broken one.
        std::vector<stratum::PayloadAnswer> queue;
        for (const std::string& text : stratum::DefaultPayloadTexts()) {
            queue.push_back({test::BytesOf(std::string("p") + '\0'), test::BytesOf(text), {}});
        }
        queue.push_back({test::BytesOf(std::string("b") + '\0'), test::BytesOf("{\"Package"), {}});
        stratum::SetPayloadsForAnyTopic(queue);
        BM::Diag::ClearMessageSourcesForTest();
        BM::Diag::AddTextSource(BM::Diag::SerializerMessageSource());
        BM::Diag::InstallDiagnosticOutput(output_);
    }
    void TearDown() override {
        BM::Diag::RemoveDiagnosticOutput(output_);
        BM::Diag::ClearMessageSourcesForTest();
        test::StandInTest::TearDown();
    }

    CountingOutput output_;
};

// One handler and everything it owns, used from this thread only. Counts what was read.
void UseOneHandler(int index, std::atomic<size_t>& read) {
    std::unique_ptr<IHandler> handler = GlobalsInstance().CreateHandler(index);
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->CreateDHSession({}));
    for (int round = 0; round < kRounds; ++round) {
        const uint32_t kind = static_cast<uint32_t>(round % 3);
        ASSERT_TRUE(handler->OpenBrowser(kind));
        std::vector<std::wstring> names;
        EXPECT_TRUE(handler->GetBrowser(kind)->GetProviders(
            [&](CV::IConverter& list) { return test::ReadProviderNames(list, names); }));
        read += names.size();

        CV::DH::ISubscription* subscription = handler->CreateSubscription("Topic", 3, 0);
        ASSERT_NE(subscription, nullptr);
        EXPECT_TRUE(subscription->FetchPayloads([&](CV::IConverter& reader, const uint8_t*) {
            std::wstring name;
            if (test::ReadRuntimeName(reader, name)) ++read;
            return true;
        }));
        handler->DestroySubscription(subscription);

        std::unique_ptr<CV::PW::IIdsUserAdmin> admin = handler->CreateUserAdmin({});
        ASSERT_NE(admin, nullptr);
        EXPECT_TRUE(admin->GetUserData({}, [&](CV::IConverter& user) {
            std::wstring account;
            std::vector<std::wstring> groups;
            if (test::ReadUserInfo(user, account, groups)) ++read;
            return true;
        }));
        if (round % 5 == 4) {
            EXPECT_TRUE(handler->DestroyDHSession());
            EXPECT_TRUE(handler->CreateDHSession({}));
        }
    }
}

// Converters straight from the factory: a record written and read back in the binary vector,
// and a broken envelope that reports.
void UseConverters(int index, std::atomic<size_t>& read) {
    static constexpr uint32_t kBinaryKinds[] = {0, 1, 2, 7, 8};
    const std::vector<uint8_t> seed(64, static_cast<uint8_t>(index * 37 + 1));
    for (int round = 0; round < kRounds; ++round) {
        const uint32_t kind = kBinaryKinds[(index + round) % 5];
        hostile::ValueSource values(seed.data(), seed.size(), true);
        std::unique_ptr<CV::IConverter> writer =
            ConverterFactoryInstance().CreateConverter(kind, false);
        const hostile::Reading written = hostile::WriteAll(*writer, values);
        const std::vector<uint8_t> bytes = *writer->GetOutputStream()->GetBuffer()->GetTarget();
        std::unique_ptr<CV::IConverter> reader =
            ConverterFactoryInstance().CreateConverter(kind, true);
        reader->GetInputStream()->SetData(DataSpan{bytes.data(), bytes.size()});
        EXPECT_EQ(hostile::ReadAll(*reader), written);
        ++read;

        const std::string broken = R"({"PackageVersion":1,"Content":{"Version":)";
        std::unique_ptr<CV::IConverter> envelope =
            ConverterFactoryInstance().CreateConverter(3 + round % 4, true);
        envelope->GetInputStream()->SetData(
            DataSpan{reinterpret_cast<const uint8_t*>(broken.data()), broken.size()});
        EXPECT_FALSE(hostile::ReadAll(*envelope).ok);
    }
}

TEST_F(ThreadsTest, HandlersConvertersGlobalsAndDiagnosticsRunAtOnce) {
    std::atomic<size_t> handlerReads{0};
    std::atomic<size_t> converterReads{0};
    std::atomic<size_t> hubs{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kHandlerThreads; ++i) {
        threads.emplace_back([i, &handlerReads] { UseOneHandler(i, handlerReads); });
    }
    for (int i = 0; i < kConverterThreads; ++i) {
        threads.emplace_back([i, &converterReads] { UseConverters(i, converterReads); });
    }
    threads.emplace_back([&hubs] {
        for (int round = 0; round < kRounds; ++round) {
            hubs += GlobalsInstance().GetDataHubs(round % 2 == 0).size();
            GlobalsInstance().User2Store(L"someone");
        }
    });
    for (std::thread& thread : threads) thread.join();

    // Per round: the providers of one kind, every built-in payload and the user.
    size_t providers = 0;
    for (uint32_t kind = 0; kind < 3; ++kind) {
        std::unique_ptr<IHandler> handler = GlobalsInstance().CreateHandler(99);
        ASSERT_TRUE(handler->CreateDHSession({}) && handler->OpenBrowser(kind));
        std::vector<std::wstring> names;
        handler->GetBrowser(kind)->GetProviders(
            [&](CV::IConverter& list) { return test::ReadProviderNames(list, names); });
        providers += names.size() * (kRounds / 3 + (kind < kRounds % 3 ? 1 : 0));
    }
    const size_t perHandler =
        providers + kRounds * (stratum::DefaultPayloadTexts().size() + 1);
    EXPECT_EQ(handlerReads, kHandlerThreads * perHandler);
    EXPECT_EQ(converterReads, size_t{kConverterThreads} * kRounds);
    EXPECT_GT(hubs, 0u);
    EXPECT_GT(output_.reports, 0u);
    ExpectBuffersBalanced();
    EXPECT_EQ(stratum::Handles().unknownUses, 0u);
}

}  // namespace
