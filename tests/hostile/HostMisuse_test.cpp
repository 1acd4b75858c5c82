// A host that misbehaves inside a callback: it destroys the subscription that is calling it
// (directly, through the data-hub session or with the whole handler), polls that subscription
// again, or keeps the reader or a sub-converter for after the call; and a platform that hands
// out one buffer as both payload buffers. Under AddressSanitizer the stand-in poisons released
// buffers, so a read of one is reported there; elsewhere it overwrites them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <portway/Handler.h>

#include <stratum/Stratum.h>
#include <stratum/StratumControl.h>

#include "HostReaders.h"
#include "converters/ConverterFactory.h"
#include "host/Globals.h"
#include "host/HostFixture.h"
#include "support/NewBytes.h"

namespace {

using stratum::PayloadAnswer;
using test::BytesOf;
using test::ReadRuntimeName;

std::string Envelope(const std::string& name) {
    return R"({"PackageVersion":1,"CreationTimestamp":"2024-01-02T03:04:05.0000000Z",)"
           R"("ConversationId":"","ClientId":"","Flags":0,"Content":{"Version":1,"Name":")" +
           name +
           R"(","RuntimeInstances":[{"Version":1,"Name":"instance","State":2}],)"
           R"("Rsa":"","VariablePermissions":[],"Archives":[]}})";
}

PayloadAnswer Payload(const std::string& name) {
    return PayloadAnswer{std::vector<uint8_t>{'a', 0}, BytesOf(Envelope(name)), {}};
}

// A stream that still refers to bytes: the platform buffer it was last handed.
bool HoldsBytes(CV::IInputStream& stream) {
    const CV::IInputStreamBuffer* buffer = stream.GetBuffer();
    return buffer->GetBegin() != nullptr || buffer->GetSize() != 0;
}

bool HoldsBytes(CV::IConverter& converter) {
    return HoldsBytes(*converter.GetInputStream());
}

class HostMisuseTest : public test::StandInTest {
protected:
    void SetUp() override {
        test::StandInTest::SetUp();
        handler_ = GlobalsInstance().CreateHandler(0);
        ASSERT_NE(handler_, nullptr);
        ASSERT_TRUE(handler_->CreateDHSession({}));
    }
    void TearDown() override {
        handler_.reset();
        ExpectBalanced();
        test::StandInTest::TearDown();
    }

    CV::DH::ISubscription* Subscribe(std::vector<PayloadAnswer> queue) {
        stratum::SetPayloadsForAnyTopic(std::move(queue));
        CV::DH::ISubscription* subscription = handler_->CreateSubscription("Topic", 3, 0);
        EXPECT_NE(subscription, nullptr);
        return subscription;
    }

    static size_t Polls() { return stratum::CallsOf("GetPayloadFromSubscription").size(); }

    // Every buffer released exactly once, no platform handle used after its release.
    static void ExpectBalanced() {
        ExpectBuffersBalanced();
        EXPECT_EQ(stratum::Handles().unknownUses, 0u);
    }

    std::unique_ptr<IHandler> handler_;
};

TEST_F(HostMisuseTest, DestroyingTheSubscriptionInsideItsCallbackStopsTheDrain) {
    struct Case {
        const char* how;
        std::function<void(std::unique_ptr<IHandler>&, CV::DH::ISubscription*)> destroy;
    };
    const Case cases[] = {
        {"DestroySubscription",
         [](std::unique_ptr<IHandler>& handler, CV::DH::ISubscription* subscription) {
             handler->DestroySubscription(subscription);
         }},
        {"DestroyDHSession",
         [](std::unique_ptr<IHandler>& handler, CV::DH::ISubscription*) {
             handler->DestroyDHSession();
         }},
        {"the handler deleted",
         [](std::unique_ptr<IHandler>& handler, CV::DH::ISubscription*) { handler.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        handler_.reset();
        SetUp();
        CV::DH::ISubscription* subscription =
            Subscribe({Payload("first"), Payload("second"), Payload("third")});
        stratum::ClearCalls();
        std::vector<std::wstring> names;
        EXPECT_TRUE(subscription->FetchPayloads([&](CV::IConverter& reader, const uint8_t*) {
            c.destroy(handler_, subscription);
            // The reader stays usable until the callback returns.
            std::wstring name;
            EXPECT_TRUE(ReadRuntimeName(reader, name));
            names.push_back(name);
            return true;
        }));
        EXPECT_EQ(names, std::vector<std::wstring>{L"first"});
        EXPECT_EQ(Polls(), 1u);
        EXPECT_EQ(stratum::CallsOf("DestroySubscription").size(), 1u);
        EXPECT_EQ(stratum::Handles().subscriptions, 0u);
        handler_.reset();
        ExpectBalanced();
    }
}

TEST_F(HostMisuseTest, APollFromInsideTheCallbackFailsWithoutAskingThePlatform) {
    CV::DH::ISubscription* subscription =
        Subscribe({Payload("first"), Payload("second"), Payload("third")});
    std::vector<std::wstring> names;
    std::vector<bool> nested;
    EXPECT_TRUE(subscription->FetchPayloads([&](CV::IConverter& reader, const uint8_t*) {
        const size_t polls = Polls();
        nested.push_back(subscription->FetchPayloads(
            [](CV::IConverter&, const uint8_t*) { return true; }));
        EXPECT_EQ(Polls(), polls);
        // The outer payload is still there to read.
        std::wstring name;
        EXPECT_TRUE(ReadRuntimeName(reader, name));
        names.push_back(name);
        return true;
    }));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"first", L"second", L"third"}));
    EXPECT_EQ(nested, std::vector<bool>(3, false));
    // Once the outer poll is over, polling works again.
    stratum::AppendPayload("subscription#1", Payload("fourth"));
    EXPECT_TRUE(subscription->FetchPayloads([&](CV::IConverter&, const uint8_t*) { return true; }));
}

TEST_F(HostMisuseTest, AReaderKeptPastItsCallbackNoLongerReachesTheBytes) {
    // The subscription's reader itself and a sub-converter made inside the callback.
    CV::DH::ISubscription* subscription = Subscribe({Payload("first")});
    CV::IConverter* kept = nullptr;
    std::unique_ptr<CV::IConverter> permissions;
    EXPECT_TRUE(subscription->FetchPayloads([&](CV::IConverter& reader, const uint8_t*) {
        kept = &reader;
        permissions = reader.CreateSubConverter(3);
        return true;
    }));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(permissions, nullptr);
    EXPECT_FALSE(HoldsBytes(*kept));
    EXPECT_FALSE(HoldsBytes(*permissions));
    std::wstring name;
    EXPECT_FALSE(ReadRuntimeName(*kept, name));
    EXPECT_EQ(name, L"");
    EXPECT_FALSE(permissions->BeginObject("VariablePermission", 0) &&
                 permissions->ReadProperties(permissions->GetProperties()));

    // The next payload reads as usual through the same reader.
    stratum::AppendPayload("subscription#1", Payload("second"));
    EXPECT_TRUE(subscription->FetchPayloads([&](CV::IConverter& reader, const uint8_t*) {
        EXPECT_TRUE(ReadRuntimeName(reader, name));
        return true;
    }));
    EXPECT_EQ(name, L"second");
}

TEST_F(HostMisuseTest, WhatTheBrowserOrUserDataCallbackKeptNoLongerReachesTheBytes) {
    stratum::LoadDefaultScenario();
    ASSERT_TRUE(handler_->OpenBrowser(0));
    std::unique_ptr<CV::IConverter> provider;
    EXPECT_TRUE(handler_->GetBrowser(0)->GetProviders([&](CV::IConverter& list) {
        provider = list.CreateSubConverter(0);
        return true;
    }));
    ASSERT_NE(provider, nullptr);
    EXPECT_FALSE(HoldsBytes(*provider));
    EXPECT_FALSE(provider->BeginObject("Provider", 0) &&
                 provider->ReadProperties(provider->GetProperties()));

    std::unique_ptr<CV::PW::IIdsUserAdmin> admin = handler_->CreateUserAdmin({});
    ASSERT_NE(admin, nullptr);
    // The user-information reader has no sub-converters; its stream can still be kept.
    std::shared_ptr<CV::IInputStream> stream;
    EXPECT_TRUE(admin->GetUserData({}, [&](CV::IConverter& reader) {
        stream = reader.GetInputStream();
        return true;
    }));
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(HoldsBytes(*stream));
    std::wstring account;
    uint32_t version = 0;
    EXPECT_FALSE(stream->BeginObject("UserInfo", version) && stream->Read("Account", account));
}

// A host that feeds a factory reader itself hands it new bytes, in any of the ways the stream
// and its buffer offer, while the last payload is still open (its first collection entered,
// and empty: a binary reader that kept it would refuse the next payload's objects). Reads before
// the next BeginObject fail, and the next payload reads as a fresh reader reads it.
TEST_F(HostMisuseTest, NewBytesWhileAPayloadIsOpenEndIt) {
    struct Kind {
        const char* what;
        uint32_t kind;
        std::vector<uint8_t> open;
        std::vector<uint8_t> next;
        std::vector<uint8_t> sameSize;  // as long as open
        bool named;                     // reads at the top level fail
    };
    const auto user = [](const std::u16string& account, bool groups) {
        test::ByteWriter bytes;
        bytes.Wide(account).Wide(u"Windows").Wide(u"J\u00fcrgen");
        if (groups) {
            bytes.Count(2).Wide(u"Operators").Wide(u"\u7ba1\u7406\u8005");
        } else {
            bytes.Count(0);
        }
        return bytes.Bool(true).Take();
    };
    const Kind kinds[] = {
        {"runtime information", 3, BytesOf(test::RuntimeEnvelope("the first payload")),
         BytesOf(test::RuntimeEnvelope("the next payload, longer")),
         BytesOf(test::RuntimeEnvelope("the other payload")), true},
        {"provider list", 2, test::ByteWriter().Count(0).Take(), stratum::DefaultProviders(0),
         stratum::DefaultProviders(1), false},
        {"user information", 8, user(u"first", false), user(u"next, longer", true),
         user(u"other", true), false},
    };
    for (const Kind& kind : kinds) {
        for (const test::Handover& handover : test::kHandovers) {
            SCOPED_TRACE(testing::Message() << kind.what << ", " << handover);
            std::unique_ptr<CV::IConverter> reader =
                ConverterFactoryInstance().CreateConverter(kind.kind, true);
            test::BytesHandler hand(*reader->GetInputStream());
            auto open = std::make_unique<std::vector<uint8_t>>(kind.open);
            std::vector<uint8_t> next = handover.sameSize ? kind.sameSize : kind.next;
            hand.Hand(handover.first, *open);
            // The first hook enters its collection and stops the read there.
            PropertyList& record = reader->GetProperties();
            for (uint32_t index = 0; index < record.size(); ++index) {
                if (!std::holds_alternative<std::function<bool()>>(record[index])) continue;
                const char* name = reader->GetPropertyName(index);
                record[index] = std::function<bool()>([&reader, name] {
                    size_t count = 99;
                    EXPECT_TRUE(reader->GetInputStream()->BeginCollection(name, count));
                    EXPECT_EQ(count, 0u);
                    return false;
                });
                break;
            }
            ASSERT_TRUE(reader->BeginObject("Payload", 0));
            ASSERT_FALSE(reader->ReadProperties(record));

            hand.Hand(handover.next, next);
            open.reset();
            if (kind.named) {
                EXPECT_FALSE(reader->ReadProperties(record));
            }
            if (handover.next == test::Way::kClear) hand.Hand(test::Way::kBufferSetData, next);
            const hostile::Reading reading = hostile::ReadAll(*reader);
            std::unique_ptr<CV::IConverter> fresh =
                ConverterFactoryInstance().CreateConverter(kind.kind, true);
            fresh->GetInputStream()->SetData(DataSpan{next.data(), next.size()});
            const hostile::Reading expected = hostile::ReadAll(*fresh);
            EXPECT_TRUE(expected.ok);
            EXPECT_EQ(reading, expected);
        }
    }
}

TEST_F(HostMisuseTest, OneBufferHandedOutAsBothIsReleasedOnce) {
    PayloadAnswer same{std::nullopt, BytesOf(Envelope("same")), {}};
    same.sameBuffer = true;
    CV::DH::ISubscription* subscription = Subscribe({same, Payload("next")});
    stratum::ClearCalls();
    std::vector<std::wstring> names;
    EXPECT_TRUE(subscription->FetchPayloads([&](CV::IConverter& reader, const uint8_t*) {
        std::wstring name;
        EXPECT_TRUE(ReadRuntimeName(reader, name));
        names.push_back(name);
        return true;
    }));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"same", L"next"}));
    EXPECT_EQ(stratum::CallsOf("FreeBuffer").size(), 3u);
    ExpectBalanced();
}

}  // namespace
