// A host that misbehaves inside a callback: it destroys the subscription, browser or user
// administration that is calling it (directly, through the data-hub session or with the whole
// handler), asks that object again, or keeps the reader or a sub-converter for after the call;
// and a platform that hands out one buffer as both payload buffers. Under AddressSanitizer the
// stand-in poisons released buffers, so a read of one is reported there; elsewhere it overwrites
// them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <portway/Handler.h>

#include <stratum/Stratum.h>
#include <stratum/StratumControl.h>

#include "Fixtures.h"
#include "HostReaders.h"
#include "converters/ConverterFactory.h"
#include "host/Globals.h"
#include "host/HostFixture.h"
#include "support/NewBytes.h"

// AddressSanitizer's default leaves a read of a call's stack frame after the call returned
// unreported (a reader that lived there and was kept is what these tests are about); the
// environment's ASAN_OPTIONS still override this.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOST_MISUSE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HOST_MISUSE_ASAN 1
#endif
#if defined(HOST_MISUSE_ASAN)
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "detect_stack_use_after_return=1";
}
#endif

namespace {

using Hook = std::function<bool()>;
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
        {"DestroyDHSession", [](std::unique_ptr<IHandler>& handler,
                                CV::DH::ISubscription*) { handler->DestroyDHSession(); }},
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
        nested.push_back(
            subscription->FetchPayloads([](CV::IConverter&, const uint8_t*) { return true; }));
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

// The reader itself stays the browser's or the user administration's: kept past the callback
// it is detached from the bytes and back as a new one starts, the host's hooks released, until
// that object is destroyed. What the host made from it is the host's and reads nothing either.
TEST_F(HostMisuseTest, WhatTheBrowserOrUserDataCallbackKeptNoLongerReachesTheBytes) {
    stratum::LoadDefaultScenario();
    ASSERT_TRUE(handler_->OpenBrowser(0));
    CV::DH::IBrowser* browser = handler_->GetBrowser(0);
    CV::IConverter* keptList = nullptr;
    std::unique_ptr<CV::IConverter> provider;
    auto captured = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = captured;
    EXPECT_TRUE(browser->GetProviders([&](CV::IConverter& list) {
        keptList = &list;
        list.GetProperties().at(0) = Hook([held = std::move(captured)] { return *held == 0; });
        provider = list.CreateSubConverter(0);
        return true;
    }));
    ASSERT_NE(keptList, nullptr);
    ASSERT_NE(provider, nullptr);
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(HoldsBytes(*keptList));
    EXPECT_FALSE(HoldsBytes(*provider));
    std::vector<std::wstring> names;
    EXPECT_FALSE(test::ReadProviderNames(*keptList, names));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(provider->BeginObject("Provider", 0) &&
                 provider->ReadProperties(provider->GetProperties()));
    // The next request reads as usual, the kept sub-converter still alive.
    EXPECT_TRUE(browser->GetProviders(
        [&](CV::IConverter& list) { return test::ReadProviderNames(list, names); }));
    EXPECT_FALSE(names.empty());

    std::unique_ptr<CV::PW::IIdsUserAdmin> admin = handler_->CreateUserAdmin({});
    ASSERT_NE(admin, nullptr);
    CV::IConverter* keptUser = nullptr;
    std::shared_ptr<CV::IInputStream> stream;
    EXPECT_TRUE(admin->GetUserData({}, [&](CV::IConverter& reader) {
        keptUser = &reader;
        stream = reader.GetInputStream();
        return true;
    }));
    ASSERT_NE(keptUser, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(HoldsBytes(*keptUser));
    EXPECT_FALSE(HoldsBytes(*stream));
    std::wstring account;
    std::vector<std::wstring> groups;
    EXPECT_FALSE(test::ReadUserInfo(*keptUser, account, groups));
    EXPECT_EQ(account, L"");
    uint32_t version = 0;
    EXPECT_FALSE(stream->BeginObject("UserInfo", version) && stream->Read("Account", account));
    admin.reset();
    EXPECT_FALSE(HoldsBytes(*stream));  // the host's share outlives the reader
}

// Inside its callback the host may destroy the object that called it, or ask it again: the
// reader stays usable until the callback returns, and each platform buffer goes back once.
TEST_F(HostMisuseTest, ABrowserOrUserAdministrationMayGoOrBeAskedAgainInsideItsCallback) {
    stratum::LoadDefaultScenario();
    const auto readNames = [](CV::IConverter& list) {
        std::vector<std::wstring> names;
        EXPECT_TRUE(test::ReadProviderNames(list, names));
        return names;
    };
    ASSERT_TRUE(handler_->OpenBrowser(0));
    std::vector<std::wstring> expected;
    ASSERT_TRUE(handler_->GetBrowser(0)->GetProviders([&](CV::IConverter& list) {
        expected = readNames(list);
        return true;
    }));
    ASSERT_FALSE(expected.empty());

    struct Case {
        const char* how;
        std::function<void(std::unique_ptr<IHandler>&, CV::DH::IBrowser*)> inside;
    };
    const Case cases[] = {
        {"DestroyDHSession", [](std::unique_ptr<IHandler>& handler,
                                CV::DH::IBrowser*) { EXPECT_TRUE(handler->DestroyDHSession()); }},
        {"the handler deleted",
         [](std::unique_ptr<IHandler>& handler, CV::DH::IBrowser*) { handler.reset(); }},
        {"asked again",
         [&](std::unique_ptr<IHandler>&, CV::DH::IBrowser* browser) {
             std::vector<std::wstring> nested;
             EXPECT_TRUE(browser->GetProviders([&](CV::IConverter& list) {
                 nested = readNames(list);
                 return true;
             }));
             EXPECT_EQ(nested, expected);
         }},
    };
    const auto restart = [this] {
        handler_.reset();
        SetUp();
        stratum::LoadDefaultScenario();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        restart();
        ASSERT_TRUE(handler_->OpenBrowser(0));
        CV::DH::IBrowser* browser = handler_->GetBrowser(0);
        std::vector<std::wstring> names;
        EXPECT_TRUE(browser->GetProviders([&](CV::IConverter& list) {
            c.inside(handler_, browser);
            names = readNames(list);
            return true;
        }));
        EXPECT_EQ(names, expected);
        handler_.reset();
        ExpectBalanced();
    }

    restart();
    std::unique_ptr<CV::PW::IIdsUserAdmin> admin = handler_->CreateUserAdmin({});
    ASSERT_NE(admin, nullptr);
    std::wstring account;
    std::wstring nestedAccount;
    std::vector<std::wstring> groups;
    EXPECT_TRUE(admin->GetUserData({}, [&](CV::IConverter& user) {
        std::vector<std::wstring> nestedGroups;
        EXPECT_TRUE(admin->GetUserData({}, [&](CV::IConverter& nested) {
            return test::ReadUserInfo(nested, nestedAccount, nestedGroups);
        }));
        admin.reset();
        return test::ReadUserInfo(user, account, groups);
    }));
    EXPECT_NE(account, L"");
    EXPECT_EQ(account, nestedAccount);
    ExpectBalanced();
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
        return hostile::UserDataBytes(account, groups);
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
