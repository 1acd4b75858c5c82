/*
 * Checks that records, plain lists of variant values, are filled, written and read as a table of
 * field names and kinds prescribes. Compile-time assertions first fix the order of the variant
 * alternatives. The early tests cover the table functions alone: defaults, name lookup, wrong
 * alternatives, hooks and records shorter than the table. The later ones take the table loop as
 * the reference, run the loop compiled for the same table on an equal input, and compare
 * everything observable: bytes, stream position, return value or exception, hook calls, and what a
 * failed run leaves in the record.
 */
#include "converters/RecordFields.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

#include <portway/Property.h>

#include "converters/CompiledFields.h"
#include "serializer/BinaryVector.h"
#include "serializer/JsonInputStream.h"
#include "serializer/StreamBuffers.h"
#include "support/RecordScalars.h"
#include "support/RecordingOutput.h"

namespace {

// The index order is what host and module agree on across the boundary.
template <size_t I, typename T>
constexpr bool kPropertyAt = std::is_same_v<std::variant_alternative_t<I, PropertyValue>, T>;
template <size_t I, typename T>
constexpr bool kElementAt = std::is_same_v<std::variant_alternative_t<I, ElementValue>, T>;

// The count is checked apart from the order, because an alternative appended at the end would pass
// all the index checks below.
static_assert(std::variant_size_v<PropertyValue> == 15);
static_assert(kPropertyAt<0, bool> && kPropertyAt<1, int16_t> && kPropertyAt<2, int32_t> &&
              kPropertyAt<3, int64_t> && kPropertyAt<4, uint8_t> && kPropertyAt<5, uint16_t> &&
              kPropertyAt<6, uint32_t> && kPropertyAt<7, uint64_t> && kPropertyAt<8, float> &&
              kPropertyAt<9, double> && kPropertyAt<10, std::string> &&
              kPropertyAt<11, std::wstring> && kPropertyAt<12, BM::CDateTime> &&
              kPropertyAt<13, BM::CGuid> && kPropertyAt<14, std::function<bool()>>);
// The same order as PropertyValue without the hook at index 14, so an index from 0 to 13 means the
// same type in both variants.
static_assert(std::variant_size_v<ElementValue> == 14);
static_assert(kElementAt<0, bool> && kElementAt<1, int16_t> && kElementAt<2, int32_t> &&
              kElementAt<3, int64_t> && kElementAt<4, uint8_t> && kElementAt<5, uint16_t> &&
              kElementAt<6, uint32_t> && kElementAt<7, uint64_t> && kElementAt<8, float> &&
              kElementAt<9, double> && kElementAt<10, std::string> &&
              kElementAt<11, std::wstring> && kElementAt<12, BM::CDateTime> &&
              kElementAt<13, BM::CGuid>);
// The tests lean on this being a plain vector: they compare capacities and call clear, resize and
// shrink_to_fit on records.
static_assert(std::is_same_v<PropertyList, std::vector<PropertyValue>>);

// A field's position in the table is not its variant index: level is at position 1 but holds
// alternative 6, and hook is at position 4 but holds alternative 14.
constexpr FieldSpec kMixed[] = {
    {"flag", FieldKind::Bool},           {"level", FieldKind::UInt32},
    {"narrow", FieldKind::NarrowString}, {"wide", FieldKind::WideString},
    {"hook", FieldKind::Hook},
};

TEST(RecordFieldsTest, InitRecordResetsAnyRecordToTheTableDefaults) {
    // Seven values against a table of five. Positions 0 and 3 hold the wrong alternative and must
    // change type, positions 1, 2 and 4 hold the right one and must only lose their value, and the
    // last two must go.
    PropertyList record{PropertyValue{std::wstring(L"old")}, PropertyValue{uint32_t{9}},
                        PropertyValue{std::string("x")},     PropertyValue{true},
                        PropertyValue{[] { return true; }},  PropertyValue{2.5},
                        PropertyValue{BM::CGuid(true)}};
    InitRecord(record, kMixed);

    ASSERT_EQ(record.size(), 5u);
    // std::get throws on another alternative, so each of these lines checks the type as well as
    // the value.
    EXPECT_EQ(std::get<bool>(record[0]), false);
    EXPECT_EQ(std::get<uint32_t>(record[1]), 0u);
    EXPECT_EQ(std::get<std::string>(record[2]), "");
    EXPECT_EQ(std::get<std::wstring>(record[3]), L"");
    EXPECT_FALSE(std::get<std::function<bool()>>(record[4]));

    // The opposite case: a record with no elements must grow to the table's length, with index 6
    // (uint32_t) at level and index 14 (the hook) at the end.
    PropertyList empty;
    InitRecord(empty, kMixed);
    EXPECT_EQ(empty.size(), 5u);
    EXPECT_EQ(empty[1].index(), 6u);
    EXPECT_EQ(empty[4].index(), 14u);
}

TEST(RecordFieldsTest, FieldNameIsNullPastTheTable) {
    EXPECT_STREQ(FieldName(kMixed, 0), "flag");
    EXPECT_STREQ(FieldName(kMixed, 4), "hook");
    // 5 is the first index past the table. 0xFFFFFFFF is the largest 32-bit index, where a bound
    // check that added one first would wrap to 0 and let it through.
    EXPECT_EQ(FieldName(kMixed, 5), nullptr);
    EXPECT_EQ(FieldName(kMixed, 0xFFFFFFFFu), nullptr);
}

TEST(RecordFieldsTest, WrongAlternativeThrowsBadVariantAccessAndLeavesTheRecord) {
    PropertyList record;
    InitRecord(record, kMixed);
    record[4] = std::wstring(L"a hook belongs here");
    for (bool reading : {true, false}) {
        try {
            // The stream is never reached: the wrong field is the first one looked at.
            constexpr FieldSpec kHookOnly[] = {{"hook", FieldKind::Hook}};
            // A record of one field, so that the wrong alternative is at the position looked at
            // first and the null stream does not matter.
            PropertyList one{record[4]};
            if (reading) {
                ReadFields(nullptr, kHookOnly, one);
            } else {
                WriteFields(nullptr, kHookOnly, one);
            }
            // Reached only when the call returned normally. A plain EXPECT_THROW could not look at
            // the exception's text as the handler below does.
            ADD_FAILURE() << "no exception";
        } catch (const std::bad_variant_access& error) {
            // The standard leaves this text to the implementation, so the check fixes the exact
            // wording and not just the exception type.
            EXPECT_STREQ(error.what(), "bad variant access");
        }
    }
    EXPECT_EQ(std::get<std::wstring>(record[4]), L"a hook belongs here");
    // As must follow the same rule for element values: the held alternative comes back, any other
    // request throws.
    const ElementValue element{true};
    EXPECT_THROW(As<BM::CGuid>(element), std::bad_variant_access);
    EXPECT_EQ(As<bool>(element), true);
}

TEST(RecordFieldsTest, CopyingARecordCopiesTheHookCallable) {
    auto calls = std::make_shared<int>(0);
    PropertyList record{PropertyValue{std::function<bool()>([calls] {
        ++*calls;
        return true;
    })}};
    const PropertyList copy = record;
    record.clear();  // the copy's callable must not depend on the original
    // One reference is the local variable, the other the capture inside the copy. Before the clear
    // there were three, so a count of 2 shows that the copy owns its own callable.
    EXPECT_EQ(calls.use_count(), 2);
    EXPECT_TRUE(std::get<std::function<bool()>>(copy[0])());
    EXPECT_EQ(*calls, 1);
}

TEST(RecordFieldsTest, EmptyDefaultsAreEmpty) {
    EXPECT_TRUE(kEmptyNarrowString.empty());
    EXPECT_TRUE(kEmptyWideString.empty());
    EXPECT_FALSE(kEmptyHook);
    EXPECT_TRUE(kEmptyGuid.IsNull());
    // A default-constructed GUID must be the null one, so that both ways of saying "no GUID"
    // compare equal.
    EXPECT_EQ(kEmptyGuid, BM::CGuid());
}

TEST(RecordFieldsTest, ShortRecordFailsAtTheMissingFieldInsteadOfReadingPastIt) {
    constexpr FieldSpec kTwoHooks[] = {{"a", FieldKind::Hook}, {"b", FieldKind::Hook}};
    int calls = 0;
    // One value for a table of two hooks. The hook itself returns true, so a false result below
    // can come only from the missing second field.
    PropertyList record{PropertyValue{std::function<bool()>([&calls] { return ++calls > 0; })}};
    EXPECT_FALSE(ReadFields(nullptr, kTwoHooks, record));
    EXPECT_FALSE(WriteFields(nullptr, kTwoHooks, record));
    // One call from the read and one from the write: each ran the field that exists before it
    // failed at the one that does not.
    EXPECT_EQ(calls, 2);
}

// Same alternatives and values, for records of the scalar kinds (PropertyValue has no ==).
template <typename T>
bool SameAs(const PropertyValue& a, const PropertyValue& b) {
    // std::get_if gives null for another alternative instead of throwing, so a mismatch is a plain
    // false and the caller can try the next type.
    const T* left = std::get_if<T>(&a);
    const T* right = std::get_if<T>(&b);
    return left != nullptr && right != nullptr && *left == *right;
}

// Two values are equal when one of four types matches on both sides, so true against 1u fails. A
// value of any other type, a hook for instance, makes the records unequal even when both sides
// hold the same.
bool SameScalars(const PropertyList& a, const PropertyList& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!SameAs<bool>(a[i], b[i]) && !SameAs<uint32_t>(a[i], b[i]) &&
            !SameAs<std::string>(a[i], b[i]) && !SameAs<std::wstring>(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

// No hooks here, so SameScalars can compare every field. The table is also a template argument of
// the compiled functions, which is why it must be constexpr with static storage.
constexpr FieldSpec kScalars[] = {
    {"flag", FieldKind::Bool},
    {"level", FieldKind::UInt32},
    {"narrow", FieldKind::NarrowString},
    {"wide", FieldKind::WideString},
};

// The binary vector's record at once (one growth of the vector), by the table loop and by the
// loop compiled for the table, must give the bytes of the field-by-field writes through the
// interface, and fall back to them exactly where it cannot: a text too long for its room,
// pairs, a wrong alternative, a caller's buffer.
TEST(RecordFieldsTest, BinaryVectorRecordAtOnceWritesTheFieldByFieldBytes) {
    // With a 32-bit wchar_t, U+1F680 is one character here but two UTF-16 units, 0xD83D and
    // 0xDE80. A 16-bit wchar_t could not hold it in one element, so there the text is simply
    // abcdefgh.
    std::wstring withPair = L"ab";
    if constexpr (sizeof(wchar_t) == 4) withPair += static_cast<wchar_t>(0x1F680);
    withPair += L"cdefgh";
    struct Case {
        const char* what;
        PropertyList record;
        bool throws;
    };
    // The last case holds a wide text at position 2, where the table wants a narrow one, so flag
    // and level are already written when the exception comes.
    const Case cases[] = {
        {"empty texts", {true, 7u, std::string(), std::wstring()}, false},
        {"short texts", {false, 0xA1B2C3D4u, std::string("n"), std::wstring(L"w\u00e9")}, false},
        {"block texts", {true, 1u, std::string(40, 'x'), std::wstring(37, L'\u5927')}, false},
        {"a pair", {true, 2u, std::string("p"), withPair}, false},
        {"a long narrow text", {true, 3u, std::string(20000, 'l'), std::wstring(L"w")}, false},
        {"a long wide text", {true, 4u, std::string("n"), std::wstring(5000, L'L')}, false},
        {"a wrong alternative", {true, 5u, std::wstring(L"not narrow"), std::wstring()}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> expected = {0xEE};  // bytes already there stay in front
        CBinaryVectorOutput reference;
        reference.SetTarget(&expected);
        // The static type picks the way: this interface pointer gives the field-by-field writes
        // that serve as the reference, while passing the output object itself below allows the
        // record to be written at once.
        CV::IOutputStream* byInterface = &reference;
        std::vector<uint8_t> atOnce = {0xEE};
        CBinaryVectorOutput direct;
        direct.SetTarget(&atOnce);
        std::vector<uint8_t> compiled = {0xEE};
        CBinaryVectorOutput compiledOut;
        compiledOut.SetTarget(&compiled);
        // Declared before the output that is given its address, so the buffer outlives the output
        // at the end of the loop body. The same holds for compiledCaller.
        COutputStreamBuffer caller;
        CBinaryVectorOutput throughCaller;
        throughCaller.SetBuffer(&caller);
        COutputStreamBuffer compiledCaller;
        CBinaryVectorOutput compiledThroughCaller;
        compiledThroughCaller.SetBuffer(&compiledCaller);
        if (c.throws) {
            EXPECT_THROW(WriteFields(byInterface, kScalars, c.record), std::bad_variant_access);
            EXPECT_THROW(WriteFields(direct, kScalars, c.record), std::bad_variant_access);
            EXPECT_THROW(WriteFields(throughCaller, kScalars, c.record), std::bad_variant_access);
            EXPECT_THROW(CompiledFields::Write<kScalars>(compiledOut, c.record, false),
                         std::bad_variant_access);
            EXPECT_THROW(CompiledFields::Write<kScalars>(compiledThroughCaller, c.record, false),
                         std::bad_variant_access);
        } else {
            EXPECT_TRUE(WriteFields(byInterface, kScalars, c.record));
            EXPECT_TRUE(WriteFields(direct, kScalars, c.record));
            EXPECT_TRUE(WriteFields(throughCaller, kScalars, c.record));
            EXPECT_TRUE(CompiledFields::Write<kScalars>(compiledOut, c.record, false));
            EXPECT_TRUE(CompiledFields::Write<kScalars>(compiledThroughCaller, c.record, false));
        }
        EXPECT_GT(expected.size(), 1u);  // the fields before a wrong one are written
        // Compared after a throw as well: what was written before the wrong field must be the same
        // bytes in each way.
        EXPECT_EQ(atOnce, expected);
        EXPECT_EQ(compiled, expected);
        // The callers' buffers started without the 0xEE marker, so it is taken off before they are
        // compared. The reads below need it gone too, as it is not part of the record.
        expected.erase(expected.begin());
        EXPECT_EQ(*caller.GetTarget(), expected);
        EXPECT_EQ(*compiledCaller.GetTarget(), expected);
        // After a throw the bytes hold only part of a record, so there is nothing to read back.
        if (c.throws) continue;

        CBinaryVectorInput in;
        in.SetData({expected.data(), expected.size()});
        PropertyList back;
        // Reading needs a record that already holds the table's alternatives: an empty one would
        // fail as too short, and a wrong alternative would throw.
        InitRecord(back, kScalars);
        EXPECT_TRUE(ReadFields(in, kScalars, back));
        // The read must end exactly behind the last byte, which shows that reader and writer agree
        // on the length of each field.
        EXPECT_EQ(in.GetBuffer()->GetCurrent(), expected.data() + expected.size());
        CBinaryVectorInput compiledIn;
        compiledIn.SetData({expected.data(), expected.size()});
        PropertyList compiledBack;
        InitRecord(compiledBack, kScalars);
        EXPECT_TRUE(CompiledFields::Read<kScalars>(compiledIn, compiledBack));
        EXPECT_EQ(compiledIn.GetBuffer()->GetCurrent(), expected.data() + expected.size());
        EXPECT_TRUE(SameScalars(compiledBack, back));
        EXPECT_EQ(std::get<bool>(back[0]), std::get<bool>(c.record[0]));
        EXPECT_EQ(std::get<uint32_t>(back[1]), std::get<uint32_t>(c.record[1]));
        EXPECT_EQ(std::get<std::string>(back[2]), std::get<std::string>(c.record[2]));
        const std::wstring& wide = std::get<std::wstring>(c.record[3]);
        // The read gives UTF-16 units and does not join them again: the 9 characters written with
        // a 32-bit wchar_t come back as 10, so only the size can be compared.
        if (sizeof(wchar_t) == 4 && wide == withPair) {
            EXPECT_EQ(std::get<std::wstring>(back[3]).size(), wide.size() + 1);  // the pair
        } else {
            EXPECT_EQ(std::get<std::wstring>(back[3]), wide);
        }
    }
}

// The compiled read stops where the table loop stops, at the same byte, with the fields before
// read: a truncated record, a field holding another alternative, a record shorter than the table.
TEST(RecordFieldsTest, BinaryVectorCompiledReadFailsWhereTheTableLoopFails) {
    std::vector<uint8_t> bytes;
    CBinaryVectorOutput out;
    out.SetTarget(&bytes);
    ASSERT_TRUE(WriteFields(out, kScalars,
                            PropertyList{true, 9u, std::string("abc"), std::wstring(L"xyz")}));
    struct Case {
        const char* what;
        size_t size;  // of the bytes given
        PropertyList record;
        bool throws;
    };
    // Each record starts with flag false while the bytes hold true. Three bytes are enough for the
    // flag but end inside the number. The last record has three fields for a table of four, so it
    // fails at wide although no byte is missing.
    const Case cases[] = {
        {"truncated in the wide text", bytes.size() - 1,
         PropertyList{false, 0u, std::string(), std::wstring()}, false},
        {"truncated in the number", 3, PropertyList{false, 0u, std::string(), std::wstring()},
         false},
        {"a wrong alternative", bytes.size(),
         PropertyList{false, 0u, std::wstring(L"not narrow"), std::wstring()}, true},
        {"a short record", bytes.size(), PropertyList{false, 0u, std::string()}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBinaryVectorInput byTable;
        byTable.SetData({bytes.data(), c.size});
        // Reading changes the record, so each way works on its own copy of the case's record.
        PropertyList expected = c.record;
        CBinaryVectorInput compiledIn;
        compiledIn.SetData({bytes.data(), c.size});
        PropertyList record = c.record;
        if (c.throws) {
            EXPECT_THROW(ReadFields(byTable, kScalars, expected), std::bad_variant_access);
            EXPECT_THROW(CompiledFields::Read<kScalars>(compiledIn, record),
                         std::bad_variant_access);
        } else {
            EXPECT_FALSE(ReadFields(byTable, kScalars, expected));
            EXPECT_FALSE(CompiledFields::Read<kScalars>(compiledIn, record));
        }
        EXPECT_TRUE(std::get<bool>(record[0]));  // read before the failure
        EXPECT_TRUE(SameScalars(record, expected));
        // Both inputs look at the same bytes vector, which no longer changes, so their positions
        // can be compared as pointers.
        EXPECT_EQ(compiledIn.GetBuffer()->GetCurrent(), byTable.GetBuffer()->GetCurrent());
    }
}

// The compiled InitRecord leaves what the table loop leaves, the kept texts' storage included,
// whatever the record held before.
TEST(RecordFieldsTest, CompiledInitGivesTheTableLoopsRecord) {
    const std::function<bool()> hook = [] { return true; };
    struct Case {
        const char* what;
        PropertyList record;
    };
    // The records are shorter than, equal to and longer than the table's five fields. The texts of
    // 30 and 300 characters are beyond the usual small-string buffers, so a cleared text that kept
    // its storage can be told from a newly built one.
    const Case cases[] = {
        {"empty", {}},
        {"the table's size, its own alternatives",
         {true, 5u, std::string(30, 'n'), std::wstring(300, L'w'), hook}},
        {"the table's size, other alternatives",
         {std::wstring(L"w"), 2.5, hook, std::string(20, 'n'), 7u}},
        {"shorter", {true, std::string("n")}},
        {"longer", {true, 5u, std::string("n"), std::wstring(L"w"), hook, 9u, BM::CGuid(true)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PropertyList expected = c.record;
        InitRecord(expected, kMixed);
        PropertyList record = c.record;
        CompiledFields::Init<kMixed>(record);
        EXPECT_EQ(test::ScalarsOf(record), test::ScalarsOf(expected));
        // An assertion that stops the test, because the lines below index up to position 4.
        ASSERT_EQ(record.size(), expected.size());
        // Both records are copies of the same vector, so they start alike, and a different
        // capacity would mean that one way grew or reallocated differently.
        EXPECT_EQ(record.capacity(), expected.capacity());
        EXPECT_EQ(record[4].index(), expected[4].index());
        // Two std::function objects cannot be compared with each other, so the hook is checked by
        // its index and by being empty.
        EXPECT_FALSE(std::get<std::function<bool()>>(record[4]));
        EXPECT_EQ(std::get<std::string>(record[2]).capacity(),
                  std::get<std::string>(expected[2]).capacity());
        EXPECT_EQ(std::get<std::wstring>(record[3]).capacity(),
                  std::get<std::wstring>(expected[3]).capacity());
    }
}

// One hook has fields on both sides and the other closes the table, so a recorded call of last
// shows that the loop came through every field before it.
constexpr FieldSpec kHooksBetween[] = {
    {"flag", FieldKind::Bool},       {"first", FieldKind::Hook},
    {"level", FieldKind::UInt32},    {"narrow", FieldKind::NarrowString},
    {"wide", FieldKind::WideString}, {"last", FieldKind::Hook},
};

// Through the stream interface the compiled read calls the same hooks and reads the same fields
// as the table loop, and fails or throws where it does: a failed or empty hook, one that
// shrinks the record under the loop, a member missing from the text, a field holding another
// alternative, no stream, a record shorter than the table.
TEST(RecordFieldsTest, CompiledStreamReadFailsWhereTheTableLoopFails) {
    // Shrinks reports success like Succeeds but cuts the record on the way. Empty is a
    // std::function without a target, which must count as a failure and not be called.
    enum class Hook { Succeeds, Fails, Empty, Shrinks };
    struct Case {
        const char* what;
        std::string text;
        Hook first;
        bool withStream = true;
        size_t fields = 6;
        bool narrowHoldsWide = false;
    };
    const std::string full = R"({"flag":true,"level":7,"narrow":"n","wide":"w"})";
    // A missing level fails at position 2, after the first hook ran. The short record keeps
    // positions 0 to 3, so it fails at wide.
    const Case cases[] = {
        {"every field", full, Hook::Succeeds},
        {"a failing hook", full, Hook::Fails},
        {"an empty hook", full, Hook::Empty},
        {"a hook that shrinks the record", full, Hook::Shrinks},
        {"a missing member", R"({"flag":true,"narrow":"n","wide":"w"})", Hook::Succeeds},
        {"another alternative", full, Hook::Succeeds, true, 6, true},
        {"no stream", full, Hook::Succeeds, false},
        {"a short record", full, Hook::Succeeds, true, 4},
    };
    test::ScopedDiagnostics diagnostics;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct Outcome {
            std::optional<bool> result;  // empty when it threw
            std::vector<std::string> calls;
            test::Scalars record;
        };
        // Everything is built anew for each way, since a read changes the record and the stream,
        // and the hooks refer to the outcome and record of their own run.
        const auto run = [&c](bool compiled) {
            Outcome outcome;
            PropertyList record;
            InitRecord(record, kHooksBetween);
            const auto hook = [&](const char* name, Hook kind) -> std::function<bool()> {
                if (kind == Hook::Empty) return nullptr;
                return [&outcome, &record, name, kind] {
                    outcome.calls.emplace_back(name);
                    const bool result = kind != Hook::Fails;
                    if (kind == Hook::Shrinks) {
                        // Into other storage, so that a read past it is seen; that copies this
                        // hook and frees it, captures included, so none is used after.
                        PropertyList& fields = record;
                        // Positions 0 and 1 stay, so the next field, level at position 2, is now
                        // past the end. The loop must look at the record's size again after each
                        // hook to return false here.
                        fields.resize(2);
                        fields.shrink_to_fit();
                    }
                    return result;
                };
            };
            // The hooks and the wrong alternative go in while the record still has all six fields.
            // After the resize to 4, position 5 would not exist.
            record[1] = hook("first", c.first);
            record[5] = hook("last", Hook::Succeeds);
            if (c.narrowHoldsWide) record[3] = std::wstring(L"not narrow");
            record.resize(c.fields);
            CJsonInputStream stream;
            stream.SetData(
                DataSpan{reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()});
            uint32_t version = 0;
            // The object must be entered before its members can be read by name. The fields
            // functions do not do it themselves.
            EXPECT_TRUE(stream.BeginObject(nullptr, version));
            CV::IInputStream* through = c.withStream ? &stream : nullptr;
            // Only this exception is expected, and it leaves result empty, which keeps a throw
            // apart from a returned false. Any other exception would fail the test.
            try {
                outcome.result = compiled ? CompiledFields::Read<kHooksBetween>(through, record)
                                          : ReadFields(through, kHooksBetween, record);
            } catch (const std::bad_variant_access&) {
            }
            outcome.record = test::ScalarsOf(record);
            return outcome;
        };
        const Outcome expected = run(false);
        const Outcome outcome = run(true);
        EXPECT_EQ(outcome.result, expected.result);
        EXPECT_EQ(outcome.calls, expected.calls);
        EXPECT_EQ(outcome.record, expected.record);
        // Ties the reference itself to a known result, so that two ways failing alike do not pass.
        // This case needs its own branch because the condition below would give true for it.
        if (c.narrowHoldsWide) {
            EXPECT_EQ(expected.result, std::nullopt);
        } else {
            // Only the first case meets all four conditions and must give true. An empty optional
            // is not equal to false, so an unexpected throw in one of the others fails here as
            // well.
            EXPECT_EQ(expected.result,
                      c.first == Hook::Succeeds && c.text == full && c.withStream && c.fields == 6);
        }
    }
}

}  // namespace
