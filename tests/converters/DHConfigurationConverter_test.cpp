/*
 * Tests a converter whose record is four strings, two narrow followed by two wide, both through
 * the factory under number 0 and directly over mock streams. The round trip compares the written
 * bytes with bytes assembled by hand, then feeds them to a reader and compares the records. The
 * mock tests cover failure partway: fields are handled in order, and whatever was done before the
 * failure stays done.
 */
#include "converters/DHConfigurationConverter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

#include "ConverterFixtures.h"
#include "converters/ConverterFactory.h"
#include "support/MockStreams.h"

namespace {

using ::testing::_;
using ::testing::An;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::Return;
using ::testing::SetArgReferee;
using ::testing::StrEq;
using ::testing::StrictMock;

// Members follow the order of record positions 0 to 3.
struct Configuration {
    std::string typeName;
    std::string clientId;
    std::wstring appName;
    std::wstring version;
};

TEST(DHConfigurationConverterTest, RoundTripMatchesHandBuiltBytes) {
    // One case has non-ASCII text and a string of 4001 characters. The other has four empty
    // strings, which must still take their places in the output.
    const Configuration cases[] = {
        {"DataHub.Client \xC3\xA9", std::string(4000, 'c') + "!", test::kNonAscii, L"10.0.2"},
        {"", "", L"", L""},
    };
    for (const Configuration& c : cases) {
        SCOPED_TRACE(c.typeName);
        std::unique_ptr<CV::IConverter> writer =
            ConverterFactoryInstance().CreateConverter(0, false);
        PropertyList& out = writer->GetProperties();
        out[0] = c.typeName;
        out[1] = c.clientId;
        out[2] = c.appName;
        out[3] = c.version;
        ASSERT_TRUE(writer->BeginObject(nullptr, 1));
        ASSERT_TRUE(writer->WriteProperties(out));
        ASSERT_TRUE(writer->EndObject());

        const std::vector<uint8_t> bytes = test::WrittenBytes(*writer);
        // Only the strings are expected: the version 1 given to BeginObject leaves no bytes in
        // this format.
        EXPECT_EQ(bytes, test::Bytes()
                             .Narrow(c.typeName)
                             .Narrow(c.clientId)
                             .Wide(c.appName)
                             .Wide(c.version)
                             .Get());

        std::unique_ptr<CV::IConverter> reader =
            ConverterFactoryInstance().CreateConverter(0, true);
        test::HandBytes(*reader, bytes);
        PropertyList& in = reader->GetProperties();
        ASSERT_TRUE(reader->BeginObject(nullptr, 0));
        ASSERT_TRUE(reader->ReadProperties(in));
        ASSERT_TRUE(reader->EndObject());
        EXPECT_EQ(test::ScalarsOf(in), test::ScalarsOf(out));
    }
}

TEST(DHConfigurationConverterTest, ReadingStopsAtTheFirstFailedRead) {
    auto stream = std::make_shared<StrictMock<test::MockInputStream>>();
    test::OnStream<CDHConfigurationConverter> reader{std::shared_ptr<CV::IInputStream>(stream)};
    // A converter built directly needs this call before its fields can be used. The ones from the
    // factory above arrive ready.
    reader.InitProperties();
    PropertyList& record = reader.GetProperties();
    // Marks the last two fields so that an unwanted change to them would show.
    record[2] = std::wstring(L"app before");
    record[3] = std::wstring(L"version before");
    {
        InSequence order;
        EXPECT_CALL(*stream, Read(StrEq("Typename"), An<std::string&>()))
            .WillOnce(DoAll(SetArgReferee<1>(std::string("t")), Return(true)));
        EXPECT_CALL(*stream, Read(StrEq("ClientID"), An<std::string&>()))
            .WillOnce(DoAll(SetArgReferee<1>(std::string("c")), Return(true)));
        // No read of "Version" is expected, so the strict mock would reject a fourth read. The
        // first two fields keep their new values, which leaves the record partly updated.
        EXPECT_CALL(*stream, Read(StrEq("Appname"), An<std::wstring&>())).WillOnce(Return(false));
    }
    EXPECT_FALSE(reader.ReadProperties(record));
    EXPECT_EQ(std::get<std::string>(record[0]), "t");
    EXPECT_EQ(std::get<std::string>(record[1]), "c");
    EXPECT_EQ(std::get<std::wstring>(record[2]), L"app before");
    EXPECT_EQ(std::get<std::wstring>(record[3]), L"version before");
}

TEST(DHConfigurationConverterTest, WrongAlternativeThrowsAtItsTurn) {
    auto stream = std::make_shared<StrictMock<test::MockOutputStream>>();
    test::OnStream<CDHConfigurationConverter> writer{std::shared_ptr<CV::IOutputStream>(stream)};
    writer.InitProperties();
    // Field 0 has already gone to the stream when field 1 turns out to hold the wrong alternative,
    // so a bad record leaves partial output.
    writer.GetProperties()[1] = std::wstring(L"wide where narrow belongs");
    EXPECT_CALL(*stream, Write(StrEq("Typename"), ::testing::Matcher<const std::string&>(_)));
    EXPECT_THROW(writer.WriteProperties(writer.GetProperties()), std::bad_variant_access);
}

TEST(DHConfigurationConverterTest, FieldNames) {
    CDHConfigurationConverter converter(0, true);
    EXPECT_STREQ(converter.GetPropertyName(0), "Typename");
    EXPECT_STREQ(converter.GetPropertyName(1), "ClientID");
    EXPECT_STREQ(converter.GetPropertyName(2), "Appname");
    EXPECT_STREQ(converter.GetPropertyName(3), "Version");
    EXPECT_EQ(converter.GetPropertyName(4), nullptr);
}

}  // namespace
