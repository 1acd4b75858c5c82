/*
 * Round-trips the JSON converters of kinds 3 to 6 between a small host model and text, then checks
 * hook order and failure handling against mocked streams. Helpers put scalars straight into a
 * converter's property record and a hook into each slot that stands for a collection.
 * WriteProperties and ReadProperties run those hooks in field order, and a hook for a collection
 * of objects takes its items one by one through BeginObject, the properties and EndObject.
 * Collection items reach the model while the hooks run, but scalars are copied out of the record
 * afterwards. The hooks hold references to the converter and the model, so both must outlive the
 * call.
 */
#include "converters/ProjectConverters.h"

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
using ::testing::Invoke;
using ::testing::IsNull;
using ::testing::Matcher;
using ::testing::Return;
using ::testing::SetArgReferee;
using ::testing::StrEq;
using ::testing::StrictMock;

using Hook = std::function<bool()>;

// The host's own model of a project payload.
struct Permission {
    std::wstring variable;
    uint32_t level = 0;
    // Memberwise comparison reaches through the nested vectors too, so one EXPECT_EQ on a whole
    // RuntimeInfo covers these fields as well.
    bool operator==(const Permission&) const = default;
};
struct Variable {
    std::wstring name;
    // Must stay unsigned 32-bit: the full sample carries 4294967295, which has to come back
    // unchanged.
    uint32_t aggregation = 0;
    bool operator==(const Variable&) const = default;
};
struct Archive {
    std::wstring name;
    std::wstring identifier;
    // Filled by the hook in slot 2 during reading, not by TakeArchive.
    std::vector<Variable> variables;
    std::wstring base;
    bool operator==(const Archive&) const = default;
};
struct RuntimeInfo {
    std::wstring name;
    // Travels as bare GUID elements, so it needs no sub-converter, unlike the two vectors below.
    std::vector<BM::CGuid> instances;
    std::wstring rsa;
    std::vector<Permission> permissions;
    std::vector<Archive> archives;
    bool operator==(const RuntimeInfo&) const = default;
};

// Takes upper or lower case, with or without braces; FullRuntimeInfo uses these forms to show that
// the written text does not depend on them.
BM::CGuid Guid(const wchar_t* text) {
    BM::CGuid guid;
    guid.Parse(text);
    return guid;
}

// The form expected in the output: lower case and no braces, even where the model's GUID was
// parsed from upper-case or braced text.
const char kGuid1[] = "0123abcd-4567-89ef-0123-456789abcdef";
const char kGuid2[] = "ffffffff-0000-1111-2222-333344445555";
const char kGuid3[] = "a0b1c2d3-e4f5-0617-2839-4a5b6c7d8e9f";
// Start of the envelope as the writer produces it. "Content" follows, and the expected texts end
// with one more brace to close the envelope.
const std::string kHeader = R"({"PackageVersion":1,"ConversationId":"","ClientId":"","Flags":0,)";

// The writer leaves "CreationTimestamp" out while the reader requires it, so texts that are
// read back get the member added where the writer would have put it.
std::vector<uint8_t> WithTimestamp(const std::string& written) {
    std::string text = written;
    const std::string after = R"({"PackageVersion":1,)";
    // A search limited to position 0 can match only there, so this is a prefix test. On a mismatch
    // the first 40 characters are printed.
    EXPECT_EQ(text.rfind(after, 0), 0u) << text.substr(0, 40);
    // The new member lands between "PackageVersion" and "ConversationId"; the comma at its end
    // keeps the JSON well formed.
    text.insert(after.size(), R"("CreationTimestamp":"2024-02-29T12:34:56.1234567Z",)");
    return test::ToBytes(text);
}

// Further objects of a collection are siblings of the first one.
std::unique_ptr<CV::IConverter> Next(std::unique_ptr<CV::IConverter>& current,
                                     CV::IConverter& parent, uint32_t index) {
    // Item 0 gets a sub-converter of the parent, and later items get a sibling of the one before.
    // For three items that is one CreateSubConverter call and two CreateSibling calls.
    if (!current) return parent.CreateSubConverter(index);
    std::unique_ptr<CV::IConverter> sibling = current->CreateSibling();
    // The first sub-converter is used as it was returned, while a sibling has its record set up
    // here before the caller indexes it.
    sibling->InitProperties();
    return sibling;
}

// Writes a vector of model items as a collection of objects. The index selects both the
// collection's name and the sub-converter for its items, so it must be the slot whose hook makes
// the call.
template <typename Item, typename Fill>
bool WriteObjects(CV::IConverter& parent, uint32_t index, const std::vector<Item>& items,
                  Fill fill) {
    std::unique_ptr<CV::IConverter> current;
    return parent.WriteCollection(parent.GetPropertyName(index), items.size(), [&](size_t i) {
        // The predecessor is still alive while its sibling is created; the assignment then
        // releases it.
        current = Next(current, parent, index);
        fill(*current, items[i]);
        // The steps short-circuit: if the properties fail, EndObject is not called and the item
        // reports false. The record must be filled before this point because WriteProperties takes
        // its values from there.
        return current->BeginObject(nullptr, 0) &&
               current->WriteProperties(current->GetProperties()) && current->EndObject();
    });
}

// Reading needs two callbacks where writing needs one: prepare installs hooks for nested
// collections before the fields are read, and take copies the scalars out once they are there.
template <typename Item, typename Prepare, typename Take>
bool ReadObjects(CV::IConverter& parent, uint32_t index, std::vector<Item>& items, Prepare prepare,
                 Take take) {
    std::unique_ptr<CV::IConverter> current;
    // The announced count only reserves capacity. Items are appended one at a time, so the size
    // shows how many were read completely.
    return parent.ReadCollection(
        parent.GetPropertyName(index), [&](size_t count) { items.reserve(count); },
        [&](size_t) {
            current = Next(current, parent, index);
            // Hooks set by prepare refer to this local, so the nested collection has to be read
            // before the callback returns. The finished item is then copied into the vector.
            Item item;
            prepare(*current, item);
            if (!current->BeginObject(nullptr, 0) ||
                !current->ReadProperties(current->GetProperties()) || !current->EndObject()) {
                // The item in progress is dropped, while those appended earlier stay in the
                // vector.
                return false;
            }
            take(current->GetProperties(), item);
            items.push_back(item);
            return true;
        });
}

// Slot 1 must receive exactly uint32_t, since the variant's alternative follows the argument's
// type. An int32_t there makes WriteProperties throw, as PairWritersHandTheNumberOverByValue
// shows.
void FillPair(CV::IConverter& converter, const std::wstring& name, uint32_t value) {
    converter.GetProperties()[0] = name;
    converter.GetProperties()[1] = value;
}

// Serves both a stand-alone archive of kind 5 and each archive nested in a runtime info, where
// WriteObjects calls it as the fill step.
void FillArchive(CV::IConverter& converter, const Archive& archive) {
    PropertyList& record = converter.GetProperties();
    record[0] = archive.name;
    record[1] = archive.identifier;
    // Nothing is written yet. The hook runs when WriteProperties reaches field 2, which places the
    // variables between the identifier and the base archive.
    record[2] = Hook([&converter, &archive] {
        return WriteObjects(
            converter, 2, archive.variables,
            [](CV::IConverter& c, const Variable& v) { FillPair(c, v.name, v.aggregation); });
    });
    record[3] = archive.base;
}

// Only the collection slot needs preparing, because the reader stores the scalars in the record
// itself.
void PrepareArchive(CV::IConverter& converter, Archive& archive) {
    converter.GetProperties()[2] = Hook([&converter, &archive] {
        return ReadObjects(
            converter, 2, archive.variables, [](CV::IConverter&, Variable&) {},
            [](const PropertyList& r, Variable& v) {
                // std::get throws if a slot holds another alternative, so a change of field type
                // shows up here instead of being converted silently.
                v = {std::get<std::wstring>(r[0]), std::get<uint32_t>(r[1])};
            });
    });
}

// Call it after ReadProperties. Slot 2 is skipped because it holds the hook, which has already put
// the variables into the archive.
void TakeArchive(const PropertyList& record, Archive& archive) {
    archive.name = std::get<std::wstring>(record[0]);
    archive.identifier = std::get<std::wstring>(record[1]);
    archive.base = std::get<std::wstring>(record[3]);
}

// Slots 0 and 2 hold text, and slots 1, 3 and 4 hold hooks. The hooks capture both parameters by
// reference and run inside the WriteProperties call at the end, while those references are valid.
bool WriteRuntimeInfo(CV::IConverter& writer, const RuntimeInfo& info) {
    PropertyList& record = writer.GetProperties();
    record[0] = info.name;
    record[1] = Hook([&] {
        return writer.WritePropertyCollection(1, info.instances.size(),
                                              [&](size_t i, ElementValue& element) {
                                                  // Assigning a GUID switches the element to the one
                                                  // alternative that WriteElement accepts for index 1;
                                                  // a bool there throws.
                                                  element = info.instances[i];
                                                  return true;
                                              });
    });
    record[2] = info.rsa;
    record[3] = Hook([&] {
        return WriteObjects(
            writer, 3, info.permissions,
            [](CV::IConverter& c, const Permission& p) { FillPair(c, p.variable, p.level); });
    });
    record[4] = Hook([&] { return WriteObjects(writer, 4, info.archives, FillArchive); });
    return writer.BeginObject(nullptr, 0) && writer.WriteProperties(record) && writer.EndObject();
}

// The hooks are bound to this particular info. A reader that is used again for another target
// needs a new call, or its collections would go to the earlier object.
void PrepareRuntimeInfo(CV::IConverter& reader, RuntimeInfo& info) {
    PropertyList& record = reader.GetProperties();
    record[1] = Hook([&] {
        return reader.ReadPropertyCollection(
            1, [&](size_t count) { info.instances.reserve(count); },
            [&](size_t, ElementValue& element) {
                // The element must hold a GUID by now, and ReadElement sees to that by switching
                // it to an empty GUID before it reads index 1.
                info.instances.push_back(std::get<BM::CGuid>(element));
                return true;
            });
    });
    record[3] = Hook([&] {
        return ReadObjects(
            reader, 3, info.permissions, [](CV::IConverter&, Permission&) {},
            [](const PropertyList& r, Permission& p) {
                p = {std::get<std::wstring>(r[0]), std::get<uint32_t>(r[1])};
            });
    });
    // Two levels of hooks: for each archive, PrepareArchive installs another hook that reads that
    // archive's variables.
    record[4] =
        Hook([&] { return ReadObjects(reader, 4, info.archives, PrepareArchive, TakeArchive); });
}

// After a failure the name and rsa of info are untouched, but its collections may already hold the
// items read up to that point.
bool ReadRuntimeInfo(CV::IConverter& reader, RuntimeInfo& info) {
    PrepareRuntimeInfo(reader, info);
    PropertyList& record = reader.GetProperties();
    if (!reader.BeginObject(nullptr, 0) || !reader.ReadProperties(record) || !reader.EndObject()) {
        return false;
    }
    info.name = std::get<std::wstring>(record[0]);
    info.rsa = std::get<std::wstring>(record[2]);
    return true;
}

// Must be changed together with FullRuntimeInfoText, which spells out the same data by hand. It
// mixes edge cases: non-ASCII and long texts, quotes and a slash, an archive without variables, an
// empty variable name and the largest uint32_t.
RuntimeInfo FullRuntimeInfo() {
    return {test::kNonAscii,
            {Guid(L"0123ABCD-4567-89EF-0123-456789ABCDEF"),
             Guid(L"ffffffff-0000-1111-2222-333344445555"),
             Guid(L"{a0b1c2d3-e4f5-0617-2839-4a5b6c7d8e9f}")},
            test::LongText(3000),
            {{L"Tank/Level \"A\"", 7}},
            {{L"Arch1", L"id-1", {}, L""},
             {test::kNonAscii,
              L"id-2",
              {{L"v1", 1}, {L"", 4294967295u}, {test::LongText(300), 2}},
              L"base-1"}}};
}

// Shows the escaping the writer must produce: a slash becomes \/ and a quote becomes \". Empty
// collections and strings are still written, as with "Variables":[] for the first archive. The
// closing }]}} ends the last archive, the array, the content and the envelope.
std::string FullRuntimeInfoText() {
    const std::string nonAscii = test::kNonAsciiUtf8;
    return kHeader + R"("Content":{"Name":")" + nonAscii + R"(","RuntimeInstances":[")" + kGuid1 +
           R"(",")" + kGuid2 + R"(",")" + kGuid3 + R"("],"Rsa":")" +
           test::Narrow(test::LongText(3000)) +
           R"(","VariablePermissions":[{"VariableName":"Tank\/Level \"A\"","PermissionLevel":7}],)"
           R"("Archives":[{"Name":"Arch1","Identifier":"id-1","Variables":[],)"
           R"("BaseArchiveIdentifier":""},{"Name":")" +
           nonAscii +
           R"(","Identifier":"id-2","Variables":[{"VariableName":"v1","AggregationType":1},)"
           R"({"VariableName":"","AggregationType":4294967295},{"VariableName":")" +
           test::Narrow(test::LongText(300)) +
           R"(","AggregationType":2}],"BaseArchiveIdentifier":"base-1"}]}})";
}

// Comparing with hand-written text first matters because a round trip alone would also pass if
// writer and reader shared the same mistake.
TEST(ProjectConvertersTest, RuntimeInfoRoundTripMatchesHandWrittenText) {
    const RuntimeInfo info = FullRuntimeInfo();
    std::unique_ptr<CV::IConverter> writer = ConverterFactoryInstance().CreateConverter(3, false);
    ASSERT_TRUE(WriteRuntimeInfo(*writer, info));
    EXPECT_EQ(test::WrittenText(*writer), FullRuntimeInfoText());

    std::unique_ptr<CV::IConverter> reader = ConverterFactoryInstance().CreateConverter(3, true);
    const std::vector<uint8_t> bytes = WithTimestamp(test::WrittenText(*writer));
    test::HandBytes(*reader, bytes);
    RuntimeInfo read;
    ASSERT_TRUE(ReadRuntimeInfo(*reader, read));
    EXPECT_EQ(read, info);
}

TEST(ProjectConvertersTest, OneRuntimeInfoReaderServesPayloadAfterPayload) {
    // As a subscription does: the same reader, new bytes before each payload.
    const RuntimeInfo payloads[] = {FullRuntimeInfo(),
                                    {L"second", {}, L"", {}, {}},
                                    {L"third",
                                     {Guid(L"0123abcd-4567-89ef-0123-456789abcdef")},
                                     L"r",
                                     {{L"p", 1}, {L"q", 2}},
                                     {}}};
    std::unique_ptr<CV::IConverter> reader = ConverterFactoryInstance().CreateConverter(3, true);
    // The fullest payload comes first and the second has empty collections, so anything left over
    // from the first would break the comparison.
    for (const RuntimeInfo& info : payloads) {
        SCOPED_TRACE(test::Narrow(info.name.substr(0, 1)));
        std::unique_ptr<CV::IConverter> writer =
            ConverterFactoryInstance().CreateConverter(3, false);
        ASSERT_TRUE(WriteRuntimeInfo(*writer, info));
        const std::vector<uint8_t> bytes = WithTimestamp(test::WrittenText(*writer));
        test::HandBytes(*reader, bytes);
        // Comes before ReadRuntimeInfo, which installs hooks for the new target, so those hooks
        // are the ones in the record when reading starts.
        reader->InitProperties();
        RuntimeInfo read;
        ASSERT_TRUE(ReadRuntimeInfo(*reader, read));
        EXPECT_EQ(read, info);
    }
}

TEST(ProjectConvertersTest, APayloadWithoutArchivesDoesNotSpoilTheNextOnTheSameReader) {
    std::unique_ptr<CV::IConverter> reader = ConverterFactoryInstance().CreateConverter(3, true);
    std::string broken = FullRuntimeInfoText();
    // The search text includes the leading comma, so the cut leaves no dangling separator behind.
    const size_t archives = broken.find(R"(,"Archives":)");
    ASSERT_NE(archives, std::string::npos);
    // Closes the content and the envelope again. The text stays well-formed JSON that merely lacks
    // its last member.
    broken = broken.substr(0, archives) + "}}";
    const std::vector<uint8_t> bad = WithTimestamp(broken);
    test::HandBytes(*reader, bad);
    RuntimeInfo partial;
    // Done step by step instead of through ReadRuntimeInfo, to show that the object opens and that
    // the failure comes from reading the properties.
    PrepareRuntimeInfo(*reader, partial);
    ASSERT_TRUE(reader->BeginObject(nullptr, 0));
    EXPECT_FALSE(reader->ReadProperties(reader->GetProperties()));
    reader->EndObject();                        // the host closes the object it opened
    EXPECT_EQ(partial.permissions.size(), 1u);  // what was read before the failure stays

    // The first round shows recovery after the broken payload, the second that the reader also
    // continues after a good one.
    for (int round = 0; round < 2; ++round) {
        const RuntimeInfo info = FullRuntimeInfo();
        const std::vector<uint8_t> good = WithTimestamp(FullRuntimeInfoText());
        test::HandBytes(*reader, good);
        reader->InitProperties();
        RuntimeInfo read;
        ASSERT_TRUE(ReadRuntimeInfo(*reader, read)) << round;
        EXPECT_EQ(read, info);
    }
}

TEST(ProjectConvertersTest, ArchiveRoundTripMatchesHandWrittenText) {
    // An empty identifier and a name with a slash check that the first is still written and the
    // second escaped.
    const Archive archive{L"a/b", L"", {{L"only", 3}}, test::kNonAscii};
    std::unique_ptr<CV::IConverter> writer = ConverterFactoryInstance().CreateConverter(5, false);
    FillArchive(*writer, archive);
    // A version other than 0 is written as the first member of the content, here "Version":4. The
    // calls that pass 0 produce no such member.
    ASSERT_TRUE(writer->BeginObject(nullptr, 4));
    ASSERT_TRUE(writer->WriteProperties(writer->GetProperties()));
    ASSERT_TRUE(writer->EndObject());
    EXPECT_EQ(test::WrittenText(*writer),
              kHeader +
                  R"("Content":{"Version":4,"Name":"a\/b","Identifier":"",)"
                  R"("Variables":[{"VariableName":"only","AggregationType":3}],)"
                  R"("BaseArchiveIdentifier":")" +
                  test::kNonAsciiUtf8 + R"("}})");

    std::unique_ptr<CV::IConverter> reader = ConverterFactoryInstance().CreateConverter(5, true);
    const std::vector<uint8_t> bytes = WithTimestamp(test::WrittenText(*writer));
    test::HandBytes(*reader, bytes);
    Archive read;
    PrepareArchive(*reader, read);
    // The reader passes 0 although the text carries version 4, and the object is still expected to
    // open and its fields to be read.
    ASSERT_TRUE(reader->BeginObject(nullptr, 0));
    ASSERT_TRUE(reader->ReadProperties(reader->GetProperties()));
    ASSERT_TRUE(reader->EndObject());
    TakeArchive(reader->GetProperties(), read);
    EXPECT_EQ(read, archive);
}

TEST(ProjectConvertersTest, PairKindsRoundTripAndDifferOnlyInTheSecondName) {
    struct Case {
        uint32_t kind;
        const char* secondName;
    };
    for (const Case& c : {Case{4, "PermissionLevel"}, Case{6, "AggregationType"}}) {
        SCOPED_TRACE(c.kind);
        // Version 0 leaves the "Version" member out, and 2 puts it ahead of "VariableName".
        // Reading has to work with and without it.
        for (uint32_t version : {0u, 2u}) {
            std::unique_ptr<CV::IConverter> writer =
                ConverterFactoryInstance().CreateConverter(c.kind, false);
            FillPair(*writer, test::kNonAscii, 123456789);
            ASSERT_TRUE(writer->BeginObject(nullptr, version));
            ASSERT_TRUE(writer->WriteProperties(writer->GetProperties()));
            ASSERT_TRUE(writer->EndObject());
            const std::string versionMember = version == 0 ? "" : R"("Version":2,)";
            EXPECT_EQ(test::WrittenText(*writer), kHeader + R"("Content":{)" + versionMember +
                                                      R"("VariableName":")" + test::kNonAsciiUtf8 +
                                                      R"(",")" + c.secondName + R"(":123456789}})");

            std::unique_ptr<CV::IConverter> reader =
                ConverterFactoryInstance().CreateConverter(c.kind, true);
            const std::vector<uint8_t> bytes = WithTimestamp(test::WrittenText(*writer));
            test::HandBytes(*reader, bytes);
            ASSERT_TRUE(reader->BeginObject(nullptr, 0));
            ASSERT_TRUE(reader->ReadProperties(reader->GetProperties()));
            ASSERT_TRUE(reader->EndObject());
            EXPECT_EQ(test::ScalarsOf(reader->GetProperties()),
                      test::ScalarsOf(writer->GetProperties()));
        }
    }
}

// Records the order in which the converter writes fields and calls hooks.
struct RuntimeInfoWriterFixture : ::testing::Test {
    // Declared before the writer because members are initialized in declaration order and the
    // writer's initializer copies this pointer. Being strict, the mock fails a test on a call that
    // has no expectation.
    std::shared_ptr<StrictMock<test::MockOutputStream>> stream =
        std::make_shared<StrictMock<test::MockOutputStream>>();
    test::OnStream<DH::Project::CRuntimeInfoPayloadConverter> writer{
        std::shared_ptr<CV::IOutputStream>(stream)};
    std::vector<std::string> log;

    void SetUp() override {
        // The expectation below accepts only empty strings, so it also checks that "Name" and
        // "Rsa" are empty after InitProperties.
        writer.InitProperties();
        EXPECT_CALL(*stream, Write(_, Matcher<const std::wstring&>(std::wstring())))
            .WillRepeatedly(
                Invoke([this](const char* name, const std::wstring&) { log.push_back(name); }));
    }
    // Hooks log into the same vector as the stream writes, which gives one common order for both.
    // The result is returned as given, so a test can make a chosen hook fail.
    Hook Logged(const char* name, bool result) {
        return [this, name, result] {
            log.push_back(name);
            return result;
        };
    }
};

TEST_F(RuntimeInfoWriterFixture, EmptyHooksStillWriteNameAndRsaAndFail) {
    // Slots 1, 3 and 4 hold empty hooks. The writer counts them as failures without calling them,
    // since calling an empty std::function would throw, and still goes on to "Rsa".
    EXPECT_FALSE(writer.WriteProperties(writer.GetProperties()));
    EXPECT_EQ(log, (std::vector<std::string>{"Name", "Rsa"}));
}

TEST_F(RuntimeInfoWriterFixture, EveryHookIsCalledAndAllMustSucceed) {
    const std::vector<std::string> order = {"Name", "RuntimeInstances", "Rsa",
                                            "VariablePermissions", "Archives"};
    // -1 means that no hook fails. With 1, the first hook returns false, yet the four later names
    // must still be logged: a failure changes the result but does not stop the writer.
    for (int failing : {-1, 1, 3, 4}) {
        SCOPED_TRACE(failing);
        log.clear();
        PropertyList& record = writer.GetProperties();
        for (uint32_t i : {1u, 3u, 4u}) {
            record[i] = Logged(writer.GetPropertyName(i), static_cast<int>(i) != failing);
        }
        EXPECT_EQ(writer.WriteProperties(record), failing < 0);
        EXPECT_EQ(log, order);
    }
}

// The counterpart to the writer tests: a writer carries on after a failed hook, but a reader must
// stop there.
TEST(ProjectConvertersTest, RuntimeInfoReaderStopsAtTheFirstFailure) {
    struct Case {
        const char* label;
        int failing;  // field index whose read or hook fails
        std::vector<std::string> expected;
    };
    // Each expected list ends with the failing field itself, because the mock and the hooks log
    // the name before they report the failure.
    const Case cases[] = {
        {"Name read", 0, {"Name"}},
        {"RuntimeInstances hook", 1, {"Name", "RuntimeInstances"}},
        {"Rsa read", 2, {"Name", "RuntimeInstances", "Rsa"}},
        {"Archives hook",
         4,
         {"Name", "RuntimeInstances", "Rsa", "VariablePermissions", "Archives"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto stream = std::make_shared<StrictMock<test::MockInputStream>>();
        test::OnStream<DH::Project::CRuntimeInfoPayloadConverter> reader{
            std::shared_ptr<CV::IInputStream>(stream)};
        reader.InitProperties();
        std::vector<std::string> log;
        // Only text fields pass through the stream here, so in the hook cases this returns true
        // throughout. Building a std::string makes the test compare characters; two char pointers
        // would compare addresses.
        EXPECT_CALL(*stream, Read(_, An<std::wstring&>()))
            .WillRepeatedly(Invoke([&](const char* name, std::wstring&) {
                log.push_back(name);
                return std::string(name) != reader.GetPropertyName(c.failing);
            }));
        PropertyList& record = reader.GetProperties();
        for (uint32_t i : {1u, 3u, 4u}) {
            const char* name = reader.GetPropertyName(i);
            const bool result = static_cast<int>(i) != c.failing;
            record[i] = Hook([&log, name, result] {
                log.push_back(name);
                return result;
            });
        }
        EXPECT_FALSE(reader.ReadProperties(record));
        EXPECT_EQ(log, c.expected);
    }
}

// An empty hook in slot 1 ends reading at once, unlike in the writer. The strict mock expects
// "Name" alone, so an attempt to read "Rsa" would fail the test.
TEST(ProjectConvertersTest, RuntimeInfoReaderWithEmptyInstancesHookReadsOnlyName) {
    auto stream = std::make_shared<StrictMock<test::MockInputStream>>();
    test::OnStream<DH::Project::CRuntimeInfoPayloadConverter> reader{
        std::shared_ptr<CV::IInputStream>(stream)};
    reader.InitProperties();
    int laterHooks = 0;
    // This hook would succeed if it were called, so a count of 0 shows that the reader never got
    // as far as slot 3.
    reader.GetProperties()[3] = Hook([&] { return ++laterHooks > 0; });
    EXPECT_CALL(*stream, Read(StrEq("Name"), An<std::wstring&>()))
        .WillOnce(DoAll(SetArgReferee<1>(std::wstring(L"n")), Return(true)));
    EXPECT_FALSE(reader.ReadProperties(reader.GetProperties()));
    EXPECT_EQ(laterHooks, 0);
    // The value read before the failure remains in the record.
    EXPECT_EQ(std::get<std::wstring>(reader.GetProperties()[0]), L"n");
}

TEST(ProjectConvertersTest, ArchiveWriterWritesTheLastFieldEvenAfterAFailedHook) {
    for (bool hookResult : {false, true}) {
        auto stream = std::make_shared<StrictMock<test::MockOutputStream>>();
        test::OnStream<DH::Project::CArchiveConverter> writer{
            std::shared_ptr<CV::IOutputStream>(stream)};
        writer.InitProperties();
        writer.GetProperties()[2] = Hook([hookResult] { return hookResult; });
        {
            // Expectations created while this object lives must be met in the order of their
            // creation, even though the writer runs after the block has closed.
            InSequence order;
            for (const char* name : {"Name", "Identifier", "BaseArchiveIdentifier"}) {
                EXPECT_CALL(*stream, Write(StrEq(name), Matcher<const std::wstring&>(_)));
            }
        }
        // The three text fields are written in both runs; the hook's answer decides only the
        // return value.
        EXPECT_EQ(writer.WriteProperties(writer.GetProperties()), hookResult);
    }
}

TEST(ProjectConvertersTest, PairWritersHandTheNumberOverByValue) {
    auto stream = std::make_shared<StrictMock<test::MockOutputStream>>();
    test::OnStream<DH::Project::CVariablePermissionConverter> writer{
        std::shared_ptr<CV::IOutputStream>(stream)};
    writer.InitProperties();
    FillPair(writer, L"v", 5);
    {
        InSequence order;
        EXPECT_CALL(*stream, Write(StrEq("VariableName"), Matcher<const std::wstring&>(L"v")));
        // The typed matcher picks the uint32_t overload of Write, so the test fails if the number
        // is passed as another type.
        EXPECT_CALL(*stream, Write(StrEq("PermissionLevel"), Matcher<uint32_t>(5u)));
    }
    EXPECT_TRUE(writer.WriteProperties(writer.GetProperties()));
    // 5 is the same number but a different variant alternative. "VariableName" is written before
    // slot 1 is looked at, hence the single expectation before the throw.
    writer.GetProperties()[1] = int32_t{5};
    EXPECT_CALL(*stream, Write(StrEq("VariableName"), Matcher<const std::wstring&>(L"v")));
    EXPECT_THROW(writer.WriteProperties(writer.GetProperties()), std::bad_variant_access);
}

TEST(ProjectConvertersTest, RuntimeInstanceElementOperations) {
    DH::Project::CRuntimeInfoPayloadConverter converter(4, true);
    EXPECT_TRUE(converter.CanWriteElement(1, ElementValue{BM::CGuid()}));
    EXPECT_FALSE(converter.CanWriteElement(1, ElementValue{std::wstring(L"x")}));
    // A GUID is refused here because index 3 is a collection of objects, and below because index 0
    // is plain text. Both the index and the alternative have to fit.
    EXPECT_FALSE(converter.CanWriteElement(3, ElementValue{BM::CGuid()}));
    EXPECT_FALSE(converter.CanWriteElement(0, ElementValue{BM::CGuid()}));

    auto in = std::make_shared<StrictMock<test::MockInputStream>>();
    test::OnStream<DH::Project::CRuntimeInfoPayloadConverter> reader{
        std::shared_ptr<CV::IInputStream>(in)};
    // The text serves as a marker: for an index without elements, ReadElement must return false
    // and leave both the element and the stream alone.
    ElementValue element{std::wstring(L"kept")};
    EXPECT_FALSE(reader.ReadElement(0, element));
    EXPECT_EQ(element, ElementValue{std::wstring(L"kept")});

    // Index 1 turns the element into an empty GUID first, so a failed read leaves that.
    EXPECT_CALL(*in, Read(IsNull(), An<BM::CGuid&>())).WillOnce(Return(false));
    EXPECT_FALSE(reader.ReadElement(1, element));
    EXPECT_EQ(element, ElementValue{BM::CGuid()});

    const BM::CGuid found = Guid(L"0123abcd-4567-89ef-0123-456789abcdef");
    // Array elements have no member name, so they are read and written with a null one.
    EXPECT_CALL(*in, Read(IsNull(), An<BM::CGuid&>()))
        .WillOnce(DoAll(SetArgReferee<1>(found), Return(true)));
    EXPECT_TRUE(reader.ReadElement(1, element));
    EXPECT_EQ(element, ElementValue{found});

    auto out = std::make_shared<StrictMock<test::MockOutputStream>>();
    test::OnStream<DH::Project::CRuntimeInfoPayloadConverter> writer{
        std::shared_ptr<CV::IOutputStream>(out)};
    EXPECT_CALL(*out, Write(IsNull(), Matcher<const BM::CGuid&>(found)));
    writer.WriteElement(1, ElementValue{found});
    writer.WriteElement(0, ElementValue{found});  // any other index writes nothing
    // At index 1 a wrong alternative throws, whereas an unsupported index is passed over in
    // silence.
    EXPECT_THROW(writer.WriteElement(1, ElementValue{true}), std::bad_variant_access);
}

TEST(ProjectConvertersTest, FieldNames) {
    struct Case {
        std::unique_ptr<CV::IConverter> converter;
        std::vector<const char*> names;
    };
    // The names stand in slot order. The helpers above address record slots by the same numbers,
    // so reordering fields in a converter means changing those indexes too.
    Case cases[] = {
        {ConverterFactoryInstance().CreateConverter(3, true),
         {"Name", "RuntimeInstances", "Rsa", "VariablePermissions", "Archives"}},
        {ConverterFactoryInstance().CreateConverter(4, true), {"VariableName", "PermissionLevel"}},
        {ConverterFactoryInstance().CreateConverter(5, true),
         {"Name", "Identifier", "Variables", "BaseArchiveIdentifier"}},
        {ConverterFactoryInstance().CreateConverter(6, true), {"VariableName", "AggregationType"}},
    };
    for (Case& c : cases) {
        for (uint32_t i = 0; i < c.names.size(); ++i) {
            EXPECT_STREQ(c.converter->GetPropertyName(i), c.names[i]);
        }
        // One past the last field yields null, so a caller can find the end without knowing the
        // count.
        EXPECT_EQ(c.converter->GetPropertyName(static_cast<uint32_t>(c.names.size())), nullptr);
    }
}

}  // namespace
