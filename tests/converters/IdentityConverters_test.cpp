/*
 * Tests two record converters: one with four wide strings, made by the factory under number 7, and
 * one with three strings, a list of groups and a bool, made under number 8. The list is not stored
 * in the record. Field 3 holds a hook that ReadProperties or WriteProperties calls at that field's
 * turn, and the hook calls back into the same converter's property collection. Round trips compare
 * against hand-built bytes, while strict mock streams check the order of calls and the point at
 * which a failure stops them.
 */
#include "converters/IdentityConverters.h"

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
using ::testing::An;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::IsNull;
using ::testing::Matcher;
using ::testing::Return;
using ::testing::SetArgReferee;
using ::testing::StrEq;
using ::testing::StrictMock;

using Hook = std::function<bool()>;

// Plain counterpart of the five-field record. The defaulted comparison covers all members, groups
// included, so one check is enough for a round trip.
struct UserInfo {
    std::wstring account;
    std::wstring provider;
    std::wstring name;
    std::vector<std::wstring> groups;
    bool resetPasswordOnLogin = false;
    bool operator==(const UserInfo&) const = default;
};

// The host's side: the "GROUPS" hook goes through the property collection of field 3.
bool WriteUserInfo(CV::IConverter& writer, const UserInfo& user) {
    PropertyList& record = writer.GetProperties();
    record[0] = user.account;
    record[1] = user.provider;
    record[2] = user.name;
    // The lambda captures by reference and stays in the writer's record after this function
    // returns, so the record must not be written again once the user object is gone.
    record[3] = Hook([&] {
        // Runs inside WriteProperties, which is why the groups land between the name and the bool
        // in the output.
        return writer.WritePropertyCollection(3, user.groups.size(),
                                              [&](size_t i, ElementValue& element) {
                                                  element = user.groups[i];
                                                  return true;
                                              });
    });
    record[4] = user.resetPasswordOnLogin;
    return writer.BeginObject(nullptr, 0) && writer.WriteProperties(record) && writer.EndObject();
}

// Only the hook has to be in place before reading. The other fields are filled by ReadProperties
// and copied out once the whole object has been read.
bool ReadUserInfo(CV::IConverter& reader, UserInfo& user) {
    PropertyList& record = reader.GetProperties();
    record[3] = Hook([&] {
        return reader.ReadPropertyCollection(
            3, [&](size_t count) { user.groups.reserve(count); },
            [&](size_t, ElementValue& element) {
                user.groups.push_back(std::get<std::wstring>(element));
                return true;
            });
    });
    if (!reader.BeginObject(nullptr, 0) || !reader.ReadProperties(record) || !reader.EndObject()) {
        // The hook may already have appended groups to the user by now, while the other members
        // are still untouched, so a caller should not use the user after false.
        return false;
    }
    user.account = std::get<std::wstring>(record[0]);
    user.provider = std::get<std::wstring>(record[1]);
    user.name = std::get<std::wstring>(record[2]);
    user.resetPasswordOnLogin = std::get<bool>(record[4]);
    return true;
}

// Builds the expected layout independently of the converter: three strings, the number of groups,
// each group, and the bool last. For groups g1 and g2 the count written is 2.
std::vector<uint8_t> Encode(const UserInfo& user) {
    test::Bytes bytes;
    bytes.Wide(user.account).Wide(user.provider).Wide(user.name).Count(user.groups.size());
    for (const std::wstring& group : user.groups) bytes.Wide(group);
    return bytes.Bool(user.resetPasswordOnLogin).Get();
}

TEST(IdentityConvertersTest, AccountDataRoundTripMatchesHandBuiltBytes) {
    // Covers non-ASCII, short, empty and 3000-character text, one for each field.
    const std::wstring values[4] = {test::kNonAscii, L"ids", L"", test::LongText(3000)};
    std::unique_ptr<CV::IConverter> writer = ConverterFactoryInstance().CreateConverter(7, false);
    for (int i = 0; i < 4; ++i) writer->GetProperties()[i] = values[i];
    ASSERT_TRUE(writer->BeginObject(nullptr, 0));
    ASSERT_TRUE(writer->WriteProperties(writer->GetProperties()));
    ASSERT_TRUE(writer->EndObject());
    const std::vector<uint8_t> bytes = test::WrittenBytes(*writer);
    EXPECT_EQ(bytes,
              test::Bytes().Wide(values[0]).Wide(values[1]).Wide(values[2]).Wide(values[3]).Get());

    std::unique_ptr<CV::IConverter> reader = ConverterFactoryInstance().CreateConverter(7, true);
    test::HandBytes(*reader, bytes);
    ASSERT_TRUE(reader->BeginObject(nullptr, 0));
    ASSERT_TRUE(reader->ReadProperties(reader->GetProperties()));
    EXPECT_EQ(test::ScalarsOf(reader->GetProperties()), test::ScalarsOf(writer->GetProperties()));
}

TEST(IdentityConvertersTest, AccountDataWritesFourNamedStringsInOrder) {
    auto stream = std::make_shared<StrictMock<test::MockOutputStream>>();
    test::OnStream<IDS::CConvUserAccountData> writer{std::shared_ptr<CV::IOutputStream>(stream)};
    // Fills the record with the empty wide strings that the expectations below match exactly.
    writer.InitProperties();
    {
        InSequence order;
        for (const char* name : {"Name", "Provider", "OldPassword", "NewPassword"}) {
            // Write is overloaded on its second argument, so the matcher names the type to pick
            // the wide string version.
            EXPECT_CALL(*stream, Write(StrEq(name), Matcher<const std::wstring&>(std::wstring())));
        }
    }
    EXPECT_TRUE(writer.WriteProperties(writer.GetProperties()));
    EXPECT_EQ(writer.GetPropertyName(4), nullptr);
}

TEST(IdentityConvertersTest, UserInfoRoundTripWithNoneOneAndManyGroups) {
    // Lists of 0, 1 and 4 groups. The empty string in the last list must count as a group and not
    // end the list.
    const std::vector<std::vector<std::wstring>> groupLists = {
        {}, {L"admins"}, {test::kNonAscii, L"", test::LongText(1200), L"operators"}};
    for (const std::vector<std::wstring>& groups : groupLists) {
        SCOPED_TRACE(groups.size());
        const UserInfo user{L"DOMAIN\\j\x00F6rg", test::kNonAscii, L"J\x00F6rg Example", groups,
                            true};
        std::unique_ptr<CV::IConverter> writer =
            ConverterFactoryInstance().CreateConverter(8, false);
        ASSERT_TRUE(WriteUserInfo(*writer, user));
        const std::vector<uint8_t> bytes = test::WrittenBytes(*writer);
        EXPECT_EQ(bytes, Encode(user));

        std::unique_ptr<CV::IConverter> reader =
            ConverterFactoryInstance().CreateConverter(8, true);
        test::HandBytes(*reader, bytes);
        UserInfo read;
        ASSERT_TRUE(ReadUserInfo(*reader, read));
        EXPECT_EQ(read, user);
    }
}

TEST(IdentityConvertersTest, EveryTruncatedUserInfoFailsCleanly) {
    const UserInfo user{L"a", L"p", L"n", {L"g1", L"g2"}, true};
    const std::vector<uint8_t> bytes = Encode(user);
    // Tries each proper prefix, from 0 bytes to one byte short. The full length is left out
    // because it would succeed. The longest cut falls in the closing bool, so it fails even though
    // both groups were read.
    for (size_t length = 0; length < bytes.size(); ++length) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
        std::unique_ptr<CV::IConverter> reader =
            ConverterFactoryInstance().CreateConverter(8, true);
        test::HandBytes(*reader, cut);
        UserInfo read;
        EXPECT_FALSE(ReadUserInfo(*reader, read)) << length;
    }
}

TEST(IdentityConvertersTest, UserInfoWriterStopsAtAnEmptyOrFailingGroupsHook) {
    for (bool emptyHook : {true, false}) {
        SCOPED_TRACE(emptyHook ? "empty hook" : "hook returns false");
        auto stream = std::make_shared<StrictMock<test::MockOutputStream>>();
        test::OnStream<IDS::CConvUserInfoData> writer{std::shared_ptr<CV::IOutputStream>(stream)};
        writer.InitProperties();
        writer.GetProperties()[4] = true;
        // Left alone, field 3 keeps the empty hook from InitProperties. The writer answers false
        // for it and lets no std::bad_function_call escape, unlike the collection operations with
        // an empty callback.
        if (!emptyHook) writer.GetProperties()[3] = Hook([] { return false; });
        {
            InSequence order;
            for (const char* name : {"Account", "Provider", "Name"}) {
                EXPECT_CALL(*stream, Write(StrEq(name), Matcher<const std::wstring&>(_)));
            }
        }
        // No bool write is expected: "ResetPasswordOnLogin" must not follow a failed list.
        EXPECT_FALSE(writer.WriteProperties(writer.GetProperties()));
    }
}

TEST(IdentityConvertersTest, UserInfoReaderStopsAtTheFirstFailure) {
    auto stream = std::make_shared<StrictMock<test::MockInputStream>>();
    test::OnStream<IDS::CConvUserInfoData> reader{std::shared_ptr<CV::IInputStream>(stream)};
    reader.InitProperties();
    PropertyList& record = reader.GetProperties();
    int hookCalls = 0;
    // Counts its calls and returns true, so it never causes a failure here itself.
    record[3] = Hook([&] { return ++hookCalls > 0; });
    {
        InSequence order;
        EXPECT_CALL(*stream, Read(StrEq("Account"), An<std::wstring&>())).WillOnce(Return(true));
        // The failed second read must prevent the read of "Name" as well as the hook.
        EXPECT_CALL(*stream, Read(StrEq("Provider"), An<std::wstring&>())).WillOnce(Return(false));
    }
    EXPECT_FALSE(reader.ReadProperties(record));
    EXPECT_EQ(hookCalls, 0);

    // The last read decides the result once everything before it succeeded.
    {
        InSequence order;
        for (const char* name : {"Account", "Provider", "Name"}) {
            EXPECT_CALL(*stream, Read(StrEq(name), An<std::wstring&>())).WillOnce(Return(true));
        }
        // By now the hook has run and succeeded, so the false result can only come from this last
        // read.
        EXPECT_CALL(*stream, Read(StrEq("ResetPasswordOnLogin"), An<bool&>()))
            .WillOnce(Return(false));
    }
    EXPECT_FALSE(reader.ReadProperties(record));
    EXPECT_EQ(hookCalls, 1);

    record[3] = std::wstring(L"not a hook");
    // Fields 0 to 2 are read before field 3 is looked at, which gives three reads and then the
    // exception for the wrong alternative.
    EXPECT_CALL(*stream, Read(_, An<std::wstring&>())).Times(3).WillRepeatedly(Return(true));
    EXPECT_THROW(reader.ReadProperties(record), std::bad_variant_access);
}

// The record has a single collection, so the element operations need no index to tell lists apart.
// Field 3 is the list itself, while 0 and 17 are not, and all three behave alike.
TEST(IdentityConvertersTest, GroupElementOperationsIgnoreTheIndex) {
    auto in = std::make_shared<StrictMock<test::MockInputStream>>();
    test::OnStream<IDS::CConvUserInfoData> reader{std::shared_ptr<CV::IInputStream>(in)};
    for (uint32_t index : {0u, 3u, 17u}) {
        SCOPED_TRACE(index);
        // Starts as a bool so that both outcomes can be told apart: a failed read leaves it true,
        // and a successful one switches the alternative to a wide string.
        ElementValue element{true};
        // List elements have no name of their own, so the stream is given null.
        EXPECT_CALL(*in, Read(IsNull(), An<std::wstring&>())).WillOnce(Return(false));
        EXPECT_FALSE(reader.ReadElement(index, element));
        EXPECT_EQ(element, ElementValue{true});  // a failed read leaves the element alone

        EXPECT_CALL(*in, Read(IsNull(), An<std::wstring&>()))
            .WillOnce(DoAll(SetArgReferee<1>(std::wstring(L"ops")), Return(true)));
        EXPECT_TRUE(reader.ReadElement(index, element));
        EXPECT_EQ(element, ElementValue{std::wstring(L"ops")});

        // Only the alternative counts, so an empty wide string is accepted. The question is put to
        // a converter on an input stream, so the answer needs no output stream.
        EXPECT_TRUE(reader.CanWriteElement(index, ElementValue{std::wstring()}));
        EXPECT_FALSE(reader.CanWriteElement(index, ElementValue{BM::CGuid()}));
        EXPECT_FALSE(reader.CanWriteElement(index, ElementValue{true}));
    }

    auto out = std::make_shared<StrictMock<test::MockOutputStream>>();
    test::OnStream<IDS::CConvUserInfoData> writer{std::shared_ptr<CV::IOutputStream>(out)};
    EXPECT_CALL(*out, Write(IsNull(), Matcher<const std::wstring&>(std::wstring(L"g"))));
    writer.WriteElement(9, ElementValue{std::wstring(L"g")});
    // WriteElement returns nothing, so a wrong alternative is reported by an exception.
    EXPECT_THROW(writer.WriteElement(3, ElementValue{uint32_t{1}}), std::bad_variant_access);
}

// Element 0 passes the check and is written. Element 1 holds a GUID, is not checked, and makes
// WriteElement throw, so element 2 is never fetched. The stream was told to expect 3 elements and
// has received 1.
TEST(IdentityConvertersTest, OnlyTheFirstGroupIsCheckedSoALaterWrongOneThrows) {
    auto out = std::make_shared<StrictMock<test::MockOutputStream>>();
    test::OnStream<IDS::CConvUserInfoData> writer{std::shared_ptr<CV::IOutputStream>(out)};
    {
        InSequence order;
        EXPECT_CALL(*out, BeginCollection(StrEq("GROUPS"), 3u)).WillOnce(Return(true));
        EXPECT_CALL(*out, Write(IsNull(), Matcher<const std::wstring&>(std::wstring(L"first"))));
    }
    // The collection stays open: the exception leaves before any End.
    EXPECT_THROW(writer.WritePropertyCollection(3, 3,
                                                [](size_t i, ElementValue& element) {
                                                    if (i == 0) {
                                                        element = std::wstring(L"first");
                                                    } else {
                                                        element = BM::CGuid();
                                                    }
                                                    return true;
                                                }),
                 std::bad_variant_access);
}

TEST(IdentityConvertersTest, FieldNames) {
    // Names do not depend on the record, so InitProperties is not needed here.
    IDS::CConvUserInfoData info(0, true);
    const char* expected[] = {"Account", "Provider", "Name", "GROUPS", "ResetPasswordOnLogin"};
    // The comparison is case-sensitive, so "GROUPS" has to stay in capitals, unlike its
    // neighbours.
    for (uint32_t i = 0; i < 5; ++i) EXPECT_STREQ(info.GetPropertyName(i), expected[i]);
    EXPECT_EQ(info.GetPropertyName(5), nullptr);
    IDS::CConvUserAccountData account(0, true);
    EXPECT_STREQ(account.GetPropertyName(2), "OldPassword");
    EXPECT_STREQ(account.GetPropertyName(3), "NewPassword");
}

}  // namespace
