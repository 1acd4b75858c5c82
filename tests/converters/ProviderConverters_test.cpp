/*
 * Checks the converters for a single provider, kind 1, and for a provider list, kind 2, by
 * comparing the written bytes with bytes built by hand and then reading them back. WriteList and
 * ReadList put a hook in slot 0 of the list converter; when the properties are processed, the hook
 * runs the collection and gives each provider its own sub-converter. The hooks capture locals by
 * reference, so each helper finishes its conversion before it returns. Other tests cover truncated
 * input, empty hooks and values of the wrong variant type.
 */
#include "converters/ProviderConverters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ConverterFixtures.h"
#include "converters/ConverterFactory.h"
#include "support/MockStreams.h"

namespace {

using ::testing::_;
using ::testing::InSequence;
using ::testing::Matcher;
using ::testing::StrEq;
using ::testing::StrictMock;

using Hook = std::function<bool()>;

struct Provider {
    std::wstring type;
    std::wstring instanceId;
    bool isOnline = false;
    std::wstring name;
    std::wstring version;
    bool operator==(const Provider&) const = default;
};

// The slot numbers fix the field order, and Take and Encode must keep to the same order.
void Fill(PropertyList& record, const Provider& p) {
    record[0] = p.type;
    record[1] = p.instanceId;
    // Has to be stored as bool; a string in this slot makes WriteProperties throw.
    record[2] = p.isOnline;
    record[3] = p.name;
    record[4] = p.version;
}

// Suitable only for a record that has been read completely, since it expects the right alternative
// in each slot and throws otherwise.
Provider Take(const PropertyList& record) {
    return {std::get<std::wstring>(record[0]), std::get<std::wstring>(record[1]),
            std::get<bool>(record[2]), std::get<std::wstring>(record[3]),
            std::get<std::wstring>(record[4])};
}

// The fields follow one another without names, so their order alone gives them meaning. It appends
// to the given buffer and returns it, which lets the list test encode several providers in a row.
test::Bytes& Encode(test::Bytes& bytes, const Provider& p) {
    return bytes.Wide(p.type).Wide(p.instanceId).Bool(p.isOnline).Wide(p.name).Wide(p.version);
}

// The middle entry is empty throughout, and the last has a text of 2500 characters, to cover both
// ends of string length.
const std::vector<Provider> kProviders = {
    {L"runtime", L"{7d3c}", true, test::kNonAscii, L"10.0"},
    {L"", L"", false, L"", L""},
    {L"report", test::LongText(2500), true, L"R", L"9.1.0.4"},
};

// The host's side of a provider list: a hook that writes the collection with one
// sub-converter per provider.
std::vector<uint8_t> WriteList(const std::vector<Provider>& providers) {
    std::unique_ptr<CV::IConverter> writer = ConverterFactoryInstance().CreateConverter(2, false);
    CV::IConverter& list = *writer;
    writer->GetProperties()[0] = Hook([&] {
        return list.WriteCollection(list.GetPropertyName(0), providers.size(), [&](size_t i) {
            // Each provider gets a fresh sub-converter of the list, and its record is filled
            // before the object is begun.
            std::unique_ptr<CV::IConverter> one = list.CreateSubConverter(0);
            Fill(one->GetProperties(), providers[i]);
            return one->BeginObject(nullptr, 0) && one->WriteProperties(one->GetProperties()) &&
                   one->EndObject();
        });
    });
    // EXPECT is needed here because the fatal ASSERT macros work only in functions that return
    // void.
    EXPECT_TRUE(writer->BeginObject(nullptr, 0));
    EXPECT_TRUE(writer->WriteProperties(writer->GetProperties()));
    EXPECT_TRUE(writer->EndObject());
    return test::WrittenBytes(*writer);
}

// Reports failure through its result instead of asserting, because the truncation test expects it
// to fail.
bool ReadList(const std::vector<uint8_t>& bytes, std::vector<Provider>& providers) {
    std::unique_ptr<CV::IConverter> reader = ConverterFactoryInstance().CreateConverter(2, true);
    test::HandBytes(*reader, bytes);
    CV::IConverter& list = *reader;
    reader->GetProperties()[0] = Hook([&] {
        return list.ReadCollection(
            list.GetPropertyName(0), [&](size_t) {},
            [&](size_t) {
                std::unique_ptr<CV::IConverter> one = list.CreateSubConverter(0);
                if (!one->BeginObject(nullptr, 0) || !one->ReadProperties(one->GetProperties()) ||
                    !one->EndObject()) {
                    // An incomplete provider is not appended, so the vector holds only those that
                    // were read to their end.
                    return false;
                }
                providers.push_back(Take(one->GetProperties()));
                return true;
            });
    });
    return reader->BeginObject(nullptr, 0) && reader->ReadProperties(reader->GetProperties()) &&
           reader->EndObject();
}

TEST(ProviderConvertersTest, ProviderRoundTripMatchesHandBuiltBytes) {
    for (const Provider& p : kProviders) {
        std::unique_ptr<CV::IConverter> writer =
            ConverterFactoryInstance().CreateConverter(1, false);
        Fill(writer->GetProperties(), p);
        ASSERT_TRUE(writer->BeginObject(nullptr, 0));
        ASSERT_TRUE(writer->WriteProperties(writer->GetProperties()));
        ASSERT_TRUE(writer->EndObject());
        test::Bytes expected;
        EXPECT_EQ(test::WrittenBytes(*writer), Encode(expected, p).Get());

        std::unique_ptr<CV::IConverter> reader =
            ConverterFactoryInstance().CreateConverter(1, true);
        const std::vector<uint8_t> bytes = test::WrittenBytes(*writer);
        test::HandBytes(*reader, bytes);
        ASSERT_TRUE(reader->BeginObject(nullptr, 0));
        ASSERT_TRUE(reader->ReadProperties(reader->GetProperties()));
        EXPECT_EQ(Take(reader->GetProperties()), p);
    }
}

TEST(ProviderConvertersTest, ListRoundTripWithNoneOneAndManyProviders) {
    // With 0 the expected bytes are the count and nothing more; with 3 the count is followed by
    // the three providers in order.
    for (size_t count : {0u, 1u, 3u}) {
        SCOPED_TRACE(count);
        const std::vector<Provider> providers(kProviders.begin(), kProviders.begin() + count);
        const std::vector<uint8_t> bytes = WriteList(providers);
        test::Bytes expected;
        expected.Count(count);
        for (const Provider& p : providers) Encode(expected, p);
        EXPECT_EQ(bytes, expected.Get());

        std::vector<Provider> read;
        EXPECT_TRUE(ReadList(bytes, read));
        EXPECT_EQ(read, providers);
    }
}

TEST(ProviderConvertersTest, EveryTruncatedListFailsCleanly) {
    const std::vector<uint8_t> bytes = WriteList(kProviders);
    // Tries each proper prefix, starting with no bytes at all and ending one byte short of the
    // full list.
    for (size_t length = 0; length < bytes.size(); ++length) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
        std::vector<Provider> read;
        ASSERT_FALSE(ReadList(cut, read)) << length;
        // Even the longest cut damages the third provider, so at most two can have been appended.
        ASSERT_LT(read.size(), kProviders.size());
    }
}

TEST(ProviderConvertersTest, EmptyContainerHookFailsBothDirections) {
    for (bool input : {true, false}) {
        std::unique_ptr<CV::IConverter> list = ConverterFactoryInstance().CreateConverter(2, input);
        PropertyList& record = list->GetProperties();
        // The slot still holds an empty hook. Both directions must answer false instead of
        // throwing, which calling an empty std::function would do.
        EXPECT_FALSE(input ? list->ReadProperties(record) : list->WriteProperties(record));
    }
}

TEST(ProviderConvertersTest, WrongAlternativeThrowsAfterTheFieldsBeforeIt) {
    auto stream = std::make_shared<StrictMock<test::MockOutputStream>>();
    test::OnStream<DH::CConvProvider> writer{std::shared_ptr<CV::IOutputStream>(stream)};
    writer.InitProperties();
    // Slot 2 should hold a bool. Slots 0 and 1 are written before it is looked at, and the strict
    // mock would fail the test if a later field were written.
    writer.GetProperties()[2] = std::wstring(L"yes");
    {
        InSequence order;
        EXPECT_CALL(*stream, Write(StrEq("Type"), Matcher<const std::wstring&>(_)));
        EXPECT_CALL(*stream, Write(StrEq("InstanceID"), Matcher<const std::wstring&>(_)));
    }
    EXPECT_THROW(writer.WriteProperties(writer.GetProperties()), std::bad_variant_access);

    // A "Container" that is not a hook throws as well.
    DH::CConvProviders list(0, true);
    list.InitProperties();
    // A bool is not a hook at all, so this throws, whereas an empty hook merely makes the call
    // return false.
    list.GetProperties()[0] = true;
    EXPECT_THROW(list.ReadProperties(list.GetProperties()), std::bad_variant_access);
}

TEST(ProviderConvertersTest, FieldNames) {
    DH::CConvProvider provider(0, true);
    const char* expected[] = {"Type", "InstanceID", "IsOnline", "ProviderName", "Version"};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_STREQ(provider.GetPropertyName(i), expected[i]);
    // An index past the last field gives null, as it does for the list below, whose only field is
    // slot 0.
    EXPECT_EQ(provider.GetPropertyName(5), nullptr);
    DH::CConvProviders list(0, true);
    EXPECT_STREQ(list.GetPropertyName(0), "Container");
    EXPECT_EQ(list.GetPropertyName(1), nullptr);
}

}  // namespace
