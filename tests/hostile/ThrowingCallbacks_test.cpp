// Host callbacks that throw from inside FetchPayloads, GetProviders and GetUserData, at every
// depth of the reading: right after the object was entered, in a hook, in a collection's count
// callback and in the middle of an element. The exception reaches the host unchanged, every
// platform buffer is released exactly once, and the next poll or request reads correctly.
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <stratum/StratumControl.h>

#include "Fixtures.h"
#include "HostReaders.h"
#include "host/Globals.h"

namespace {

using hostile::Reading;

// A type of its own, unrelated to std::exception, so EXPECT_THROW accepts only what ReadAndThrow
// threw: an exception wrapped or replaced on its way out fails the test.
struct Boom {};

enum class ThrowAt { kAfterBegin, kInHook, kInCount, kInElement };

const char* NameOf(ThrowAt at) {
    switch (at) {
        case ThrowAt::kAfterBegin:
            return "after BeginObject";
        case ThrowAt::kInHook:
            return "in the hook";
        case ThrowAt::kInCount:
            return "in onCount";
        // Stands for kInElement. A new enumerator would be traced under this name until it gets
        // its own case.
        default:
            return "inside an element";
    }
}

// Reads like a host until `at`, then throws. The nested part read is the first collection of
// objects (objects) or of plain elements (!objects); other hooks read nothing.
void ReadAndThrow(CV::IConverter& reader, ThrowAt at, bool objects) {
    PropertyList& record = reader.GetProperties();
    bool armed = false;
    for (uint32_t index = 0; index < record.size(); ++index) {
        if (!std::holds_alternative<std::function<bool()>>(record[index])) continue;
        const char* name = reader.GetPropertyName(index);
        // A property with a sub-converter is a collection of objects, one without is a collection
        // of plain elements. The converter made here serves only as that answer and is destroyed
        // at once.
        const bool hasObjects = reader.CreateSubConverter(index) != nullptr;
        if (armed || hasObjects != objects) {
            // Returning true lets the reading go on past this property, so the armed hook is
            // reached even when others come before it.
            record[index] = std::function<bool()>([] { return true; });
            continue;
        }
        armed = true;
        auto onCount = [at](size_t) {
            if (at == ThrowAt::kInCount) throw Boom{};
        };
        if (hasObjects) {
            // The hook runs after this iteration's locals are gone, so it copies at, index, name
            // and onCount. Only reader is held by reference, as it outlives the call to
            // ReadProperties below.
            record[index] = std::function<bool()>([&reader, at, index, name, onCount] {
                if (at == ThrowAt::kInHook) throw Boom{};
                return reader.ReadCollection(name, onCount, [&reader, at, index, name](size_t) {
                    std::unique_ptr<CV::IConverter> item = reader.CreateSubConverter(index);
                    item->BeginObject(name, 0);
                    // Two objects are open at this point, the payload and the element. Unwinding
                    // destroys item, but EndObject is called for neither.
                    if (at == ThrowAt::kInElement) throw Boom{};
                    const bool read = item->ReadProperties(item->GetProperties());
                    // EndObject stands first so that the element is closed even when its
                    // properties failed to read; the other order would skip it through the short
                    // circuit.
                    return item->EndObject() && read;
                });
            });
        } else {
            record[index] = std::function<bool()>([&reader, at, index, onCount] {
                if (at == ThrowAt::kInHook) throw Boom{};
                // Plain elements have no object to enter, so the throw comes at the start of the
                // first element, with only the payload's object open.
                return reader.ReadPropertyCollection(index, onCount, [at](size_t, ElementValue&) {
                    if (at == ThrowAt::kInElement) throw Boom{};
                    return true;
                });
            });
        }
    }
    reader.BeginObject("Payload", 0);
    if (at == ThrowAt::kAfterBegin) throw Boom{};
    reader.ReadProperties(record);
    reader.EndObject();
}

// One converter kind with payloads that each have the nested part the case throws in.
struct Source {
    const char* what;
    uint32_t kind;
    // Passed on to ReadAndThrow, where it selects the collection that gets the throwing hook.
    bool objects;
    // The order matters: the first payload is the one a test breaks off in, and those after it
    // must then read correctly. A single payload would leave nothing to check.
    std::vector<std::vector<uint8_t>> payloads;
    // The first payload's collection is empty: nothing can throw inside an element, and a
    // collection that throws in onCount is left complete but open.
    bool firstEmpty = false;
};

std::ostream& operator<<(std::ostream& out, const Source& source) {
    return out << source.what;
}

std::vector<uint8_t> UserData(const std::u16string& account, bool groups = true) {
    return hostile::UserDataBytes(account, groups);
}

std::vector<Source> Sources() {
    std::vector<std::vector<uint8_t>> envelopes;
    for (const std::string& text : stratum::DefaultPayloadTexts()) {
        envelopes.push_back(hostile::BytesOf(text));
    }
    std::vector<std::vector<uint8_t>> providers;
    for (uint32_t kind = 0; kind < 3; ++kind) providers.push_back(stratum::DefaultProviders(kind));
    const std::vector<std::vector<uint8_t>> users = {UserData(u"first"), UserData(u"second"),
                                                     UserData(u"third")};
    // The first two sources share kind and envelopes and differ only in objects, so the same
    // payloads are broken off once in a collection of objects and once in one of plain elements.
    return {
        {"runtime information, permissions", 3, true, envelopes},
        {"runtime information, instances", 3, false, envelopes},
        {"provider lists", 2, true, providers},
        {"user information", 8, false, users},
        {"user information, first without groups",
         8,
         false,
         {UserData(u"first", false), UserData(u"second"), UserData(u"third")},
         true},
    };
}

// What a fresh reader of the kind reads from the bytes: the next poll must read the same.
Reading ReadFresh(uint32_t kind, const std::vector<uint8_t>& bytes) {
    // A new reader carries nothing over from an earlier payload, which makes its result the
    // reference for a reader that was interrupted. The bytes are only borrowed and must outlive
    // ReadAll.
    std::unique_ptr<CV::IConverter> reader = ConverterFactoryInstance().CreateConverter(kind, true);
    reader->GetInputStream()->GetBuffer()->SetData(DataSpan{bytes.data(), bytes.size()});
    return hostile::ReadAll(*reader);
}

constexpr ThrowAt kPlaces[] = {ThrowAt::kAfterBegin, ThrowAt::kInHook, ThrowAt::kInCount,
                               ThrowAt::kInElement};

class ThrowingCallbacksTest : public ::testing::Test {
protected:
    void SetUp() override {
        stratum::Reset();
        handler_ = GlobalsInstance().CreateHandler(0);
        ASSERT_NE(handler_, nullptr);
        ASSERT_TRUE(handler_->CreateDHSession(DhSessionArgs{}));
    }
    void TearDown() override {
        // The handler goes first, so buffers it releases on destruction are counted as well. Reset
        // comes last, after the counts have been read.
        handler_.reset();
        EXPECT_TRUE(stratum::AllBuffersReleasedOnce());
        EXPECT_EQ(stratum::Buffers().live, 0u);
        stratum::Reset();
    }

    // Called straight after each request, while the handler still exists, so a buffer kept until
    // destruction is noticed in the case that kept it and not only in TearDown.
    static void ExpectNothingOutstanding() {
        const stratum::BufferStats stats = stratum::Buffers();
        EXPECT_EQ(stats.live, 0u);
        EXPECT_EQ(stats.doubleReleases, 0u);
        EXPECT_EQ(stats.unknownReleases, 0u);
        EXPECT_EQ(stats.nullReleases, 0u);
    }

    hostile::QuietDiagnostics diagnostics_;
    std::unique_ptr<IHandler> handler_;
};

TEST_F(ThrowingCallbacksTest, FetchPayloadsReleasesTheBuffersAndTheNextPollReadsOn) {
    for (const Source& source : Sources()) {
        for (const ThrowAt at : kPlaces) {
            // No element means no throw, so EXPECT_THROW would fail here. The five sources at four
            // places therefore give 19 cases.
            if (source.firstEmpty && at == ThrowAt::kInElement) continue;
            SCOPED_TRACE(testing::Message() << source << ", " << NameOf(at));
            std::vector<stratum::PayloadAnswer> queue;
            for (const std::vector<uint8_t>& payload : source.payloads) {
                queue.push_back({std::vector<uint8_t>{'p', 0}, payload, {}});
            }
            stratum::SetPayloadsForAnyTopic(queue);
            // Each case has a subscription of its own, destroyed at the end, so a reader left open
            // by one throw cannot affect the next case.
            CV::DH::ISubscription* subscription =
                handler_->CreateSubscription("Topic", source.kind, 0);
            ASSERT_NE(subscription, nullptr);

            EXPECT_THROW(subscription->FetchPayloads([&](CV::IConverter& reader, const uint8_t*) {
                ReadAndThrow(reader, at, source.objects);
                return true;
            }),
                         Boom);
            // Later payloads are still to be delivered at this point, yet no buffer may be live.
            ExpectNothingOutstanding();

            // The payloads after the one that threw arrive, each read from its own bytes.
            std::vector<Reading> readings;
            EXPECT_TRUE(
                subscription->FetchPayloads([&readings](CV::IConverter& reader, const uint8_t*) {
                    readings.push_back(hostile::ReadAll(reader));
                    return true;
                }));
            // The payload that threw counts as consumed and does not come again. With three
            // payloads two readings remain, and readings[0] belongs to payloads[1], hence the i +
            // 1 below.
            ASSERT_EQ(readings.size(), source.payloads.size() - 1);
            for (size_t i = 0; i < readings.size(); ++i) {
                SCOPED_TRACE(i + 1);
                const Reading expected = ReadFresh(source.kind, source.payloads[i + 1]);
                // Without this, two readings that failed in the same way would compare equal and
                // pass.
                EXPECT_TRUE(expected.ok);
                EXPECT_EQ(readings[i], expected);
            }
            ExpectNothingOutstanding();
            handler_->DestroySubscription(subscription);
        }
    }
}

// The same without an exception: a callback that enters the payload and returns without
// closing it leaves the next payload to be read from its own top level all the same.
TEST_F(ThrowingCallbacksTest, ACallbackThatStopsHalfWayDoesNotSpoilTheNextPayload) {
    for (const Source& source : Sources()) {
        SCOPED_TRACE(source);
        std::vector<stratum::PayloadAnswer> queue;
        for (const std::vector<uint8_t>& payload : source.payloads) {
            queue.push_back({std::vector<uint8_t>{'p', 0}, payload, {}});
        }
        stratum::SetPayloadsForAnyTopic(queue);
        CV::DH::ISubscription* subscription = handler_->CreateSubscription("Topic", source.kind, 0);
        ASSERT_NE(subscription, nullptr);
        std::vector<Reading> readings;
        EXPECT_TRUE(
            subscription->FetchPayloads([&readings](CV::IConverter& reader, const uint8_t*) {
                if (readings.empty()) {
                    // The empty entry stands in for the first payload: it keeps the indexes of
                    // readings and payloads equal, and makes the next call take the full reading
                    // below.
                    readings.emplace_back();
                    return reader.BeginObject("Payload", 0);  // and never EndObject
                }
                readings.push_back(hostile::ReadAll(reader));
                return true;
            }));
        // Nothing was thrown, so one poll delivers every payload. The comparison starts at 1
        // because entry 0 is only the placeholder.
        ASSERT_EQ(readings.size(), source.payloads.size());
        for (size_t i = 1; i < readings.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(readings[i], ReadFresh(source.kind, source.payloads[i]));
        }
        handler_->DestroySubscription(subscription);
    }
}

// A factory reader that the host feeds itself: it catches what a hook threw, frees that
// payload's bytes and hands the same reader the next one. Nothing of the payload that threw is
// still open: what the tree kept of it would point into the freed bytes.
TEST_F(ThrowingCallbacksTest, AFactoryReaderReadsTheNextPayloadAfterAHookThrew) {
    for (const Source& source : Sources()) {
        for (const ThrowAt at : kPlaces) {
            if (source.firstEmpty && at == ThrowAt::kInElement) continue;
            SCOPED_TRACE(testing::Message() << source << ", " << NameOf(at));
            std::unique_ptr<CV::IConverter> reader =
                ConverterFactoryInstance().CreateConverter(source.kind, true);
            auto thrown = std::make_unique<std::vector<uint8_t>>(source.payloads[0]);
            reader->GetInputStream()->SetData(DataSpan{thrown->data(), thrown->size()});
            EXPECT_THROW(ReadAndThrow(*reader, at, source.objects), Boom);
            thrown.reset();
            for (size_t i = 1; i < source.payloads.size(); ++i) {
                SCOPED_TRACE(i);
                const std::vector<uint8_t> bytes = source.payloads[i];
                reader->GetInputStream()->SetData(DataSpan{bytes.data(), bytes.size()});
                EXPECT_EQ(hostile::ReadAll(*reader), ReadFresh(source.kind, bytes));
            }
        }
    }
}

// A host that enters a payload, sees a version it does not want and returns without EndObject,
// then hands the same factory reader the next payload through the buffer.
TEST_F(ThrowingCallbacksTest, AFactoryReaderReadsTheNextPayloadAfterAnEarlyReturn) {
    for (const Source& source : Sources()) {
        SCOPED_TRACE(source);
        std::unique_ptr<CV::IConverter> reader =
            ConverterFactoryInstance().CreateConverter(source.kind, true);
        CV::IInputStream& stream = *reader->GetInputStream();
        for (size_t i = 0; i < source.payloads.size(); ++i) {
            SCOPED_TRACE(i);
            auto bytes = std::make_unique<std::vector<uint8_t>>(source.payloads[i]);
            stream.GetBuffer()->SetData(DataSpan{bytes->data(), bytes->size()});
            uint32_t version = 0;
            if (i % 2 == 0) {
                EXPECT_TRUE(stream.BeginObject("Payload", version));  // and never End
                continue;
            }
            EXPECT_EQ(hostile::ReadAll(*reader), ReadFresh(source.kind, *bytes));
        }
    }
}

TEST_F(ThrowingCallbacksTest, GetProvidersReleasesTheBufferAndTheNextRequestReads) {
    const std::vector<uint8_t> bytes = stratum::DefaultProviders(0);
    // Set once for the whole test: the four throwing requests and the four complete ones are all
    // answered from the same bytes.
    stratum::SetProviders(L"#", {bytes, {}});
    ASSERT_TRUE(handler_->OpenBrowser(0));
    // The same browser is used for all places, so every complete request runs on an object that an
    // exception has just passed through.
    CV::DH::IBrowser* browser = handler_->GetBrowser(0);
    for (const ThrowAt at : kPlaces) {
        SCOPED_TRACE(NameOf(at));
        EXPECT_THROW(browser->GetProviders([at](CV::IConverter& list) {
            ReadAndThrow(list, at, true);
            return true;
        }),
                     Boom);
        ExpectNothingOutstanding();
        Reading reading;
        EXPECT_TRUE(browser->GetProviders([&reading](CV::IConverter& list) {
            reading = hostile::ReadAll(list);
            return reading.ok;
        }));
        // Kind 2 is the kind Sources uses for provider lists, read here from the bytes the browser
        // was given.
        EXPECT_EQ(reading, ReadFresh(2, bytes));
        ExpectNothingOutstanding();
    }
}

TEST_F(ThrowingCallbacksTest, GetUserDataReleasesTheBufferAndTheNextRequestReads) {
    // The groups are left at their default, so the collection has two elements and the throw
    // inside an element can be reached.
    const std::vector<uint8_t> bytes = UserData(u"jkowalski");
    stratum::SetUserData({bytes, {}});
    // A local of the test body, so it is destroyed before TearDown resets the handler that created
    // it and checks the buffers.
    std::unique_ptr<CV::PW::IIdsUserAdmin> admin = handler_->CreateUserAdmin(IdsSessionArgs{});
    ASSERT_NE(admin, nullptr);
    for (const ThrowAt at : kPlaces) {
        SCOPED_TRACE(NameOf(at));
        EXPECT_THROW(admin->GetUserData({1, 2, 3},
                                        [at](CV::IConverter& user) {
                                            ReadAndThrow(user, at, false);
                                            return true;
                                        }),
                     Boom);
        ExpectNothingOutstanding();
        Reading reading;
        EXPECT_TRUE(admin->GetUserData({}, [&reading](CV::IConverter& user) {
            reading = hostile::ReadAll(user);
            return reading.ok;
        }));
        // Equality alone would accept two failed readings, but the EXPECT_TRUE above already
        // requires reading.ok, as the callback returns it.
        EXPECT_EQ(reading, ReadFresh(8, bytes));
        ExpectNothingOutstanding();
    }
}

}  // namespace
