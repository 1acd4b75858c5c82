/*
 * Pins what the converter factory hands out for each kind number: the concrete class, the stream
 * type for reading or writing, and the default record. Most tests walk a table of kinds, create a
 * converter through the one factory instance and compare dynamic types and stream pointers. Others
 * cover converters derived from an existing one, which must use its stream: siblings start with an
 * empty record, sub-converters with a filled one. A change to a kind's fields or class has to be
 * repeated in these tables.
 */
#include "converters/ConverterFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

#include "converters/DHConfigurationConverter.h"
#include "converters/IdentityConverters.h"
#include "converters/ProjectConverters.h"
#include "converters/ProviderConverters.h"
#include "serializer/BinaryVector.h"
#include "serializer/PayloadStreams.h"
#include "support/VtableSlot.h"

namespace {

// Through a plain reference, so that typeid sees no expression with side effects.
const std::type_info& TypeOf(const CV::IConverter& converter) {
    return typeid(converter);
}

using Alternatives = std::vector<size_t>;
// Positions of the alternatives in the PropertyValue variant, compared with index() below.
// Inserting or moving an alternative there shifts these numbers.
constexpr size_t kBool = 0, kUInt32 = 6, kNarrow = 10, kWide = 11, kHook = 14;

// A virtual function added ahead of CreateConverter, or a reordering of the interface, changes the
// slot and fails here, although callers built against the new header would still compile.
TEST(ConverterFactoryTest, SlotOrderIsPinned) {
    EXPECT_EQ(test::InterfaceSlot(&IConverterFactory::CreateConverter), 1);
}

TEST(ConverterFactoryTest, OneInstanceForTheWholeModule) {
    IConverterFactory& first = ConverterFactoryInstance();
    EXPECT_EQ(&first, &ConverterFactoryInstance());
}

TEST(ConverterFactoryTest, EachKindGetsItsClassFormatAndDefaultRecord) {
    struct Case {
        uint32_t kind;
        const std::type_info& type;
        bool envelope;  // format 4 and a CPayloadConverter; else format 0
        // Expected alternative of each field in record order; the length also serves as the field
        // count.
        Alternatives fields;
    };
    const Case cases[] = {
        {0, typeid(CDHConfigurationConverter), false, {kNarrow, kNarrow, kWide, kWide}},
        {1, typeid(DH::CConvProvider), false, {kWide, kWide, kBool, kWide, kWide}},
        {2, typeid(DH::CConvProviders), false, {kHook}},
        {3,
         typeid(DH::Project::CRuntimeInfoPayloadConverter),
         true,
         {kWide, kHook, kWide, kHook, kHook}},
        {4, typeid(DH::Project::CVariablePermissionConverter), true, {kWide, kUInt32}},
        {5, typeid(DH::Project::CArchiveConverter), true, {kWide, kWide, kHook, kWide}},
        {6, typeid(DH::CommonArchive::CArchiveVariableConverter), true, {kWide, kUInt32}},
        {7, typeid(IDS::CConvUserAccountData), false, {kWide, kWide, kWide, kWide}},
        {8, typeid(IDS::CConvUserInfoData), false, {kWide, kWide, kWide, kHook, kBool}},
    };
    for (const Case& c : cases) {
        // Each kind is made once as a reader and once as a writer, and the record must be the same
        // for both.
        for (bool input : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "kind " << c.kind << (input ? " reader" : " writer"));
            std::unique_ptr<CV::IConverter> converter =
                ConverterFactoryInstance().CreateConverter(c.kind, input);
            // An assertion that ends the test, because the checks below dereference the pointer.
            ASSERT_NE(converter, nullptr);
            EXPECT_EQ(TypeOf(*converter), c.type);
            // The cast yields null for classes not derived from CPayloadConverter, so this checks
            // both that envelope kinds have that base and that the others do not.
            EXPECT_EQ(dynamic_cast<CPayloadConverter*>(converter.get()) != nullptr, c.envelope);

            // Direction and envelope together select one of four stream classes. The reference
            // binds to the type_info object, which cannot be copied.
            const std::type_info& expectedStream =
                input ? (c.envelope ? typeid(CPayloadInputStream) : typeid(CBinaryVectorInput))
                      : (c.envelope ? typeid(CPayloadOutputStream) : typeid(CBinaryVectorOutput));
            // A converter has a stream for its own direction only; the getter for the other one
            // must return null.
            if (input) {
                ASSERT_NE(converter->GetInputStream(), nullptr);
                EXPECT_EQ(converter->GetOutputStream(), nullptr);
                const CV::IInputStream& stream = *converter->GetInputStream();
                EXPECT_EQ(typeid(stream), expectedStream);
            } else {
                ASSERT_NE(converter->GetOutputStream(), nullptr);
                EXPECT_EQ(converter->GetInputStream(), nullptr);
                const CV::IOutputStream& stream = *converter->GetOutputStream();
                EXPECT_EQ(typeid(stream), expectedStream);
            }

            const PropertyList& record = converter->GetProperties();
            Alternatives held;
            for (const PropertyValue& field : record) held.push_back(field.index());
            EXPECT_EQ(held, c.fields);
            for (const PropertyValue& field : record) {
                // The index check above fixes only the type of a field; this one checks that its
                // value is the default. A hook must be empty, text must have no characters, and a
                // bool or number must equal zero. An alternative outside these groups passes
                // unchecked.
                std::visit(
                    [](const auto& value) {
                        using T = std::decay_t<decltype(value)>;
                        if constexpr (std::is_same_v<T, std::function<bool()>>) {
                            EXPECT_FALSE(value);
                        } else if constexpr (std::is_same_v<T, std::string> ||
                                             std::is_same_v<T, std::wstring>) {
                            EXPECT_TRUE(value.empty());
                        } else if constexpr (std::is_arithmetic_v<T>) {
                            EXPECT_EQ(value, T{});
                        }
                    },
                    field);
            }
            // The field count is the first index past the end: kind 0 has four fields, so index 4
            // must have no name.
            EXPECT_EQ(converter->GetPropertyName(static_cast<uint32_t>(c.fields.size())), nullptr);
        }
    }
}

TEST(ConverterFactoryTest, KindAboveEightGivesNothing) {
    // 9 is the first number past the last kind. The largest value would slip through an
    // upper-bound check done on a signed type, where it turns into -1.
    for (uint32_t kind : {9u, 10u, 0xFFFFFFFFu}) {
        EXPECT_EQ(ConverterFactoryInstance().CreateConverter(kind, true), nullptr);
        EXPECT_EQ(ConverterFactoryInstance().CreateConverter(kind, false), nullptr);
    }
}

TEST(ConverterFactoryTest, SiblingsOnlyForProjectKindsOnTheSameStreamWithEmptyRecord) {
    for (uint32_t kind = 0; kind <= 8; ++kind) {
        SCOPED_TRACE(kind);
        for (bool input : {true, false}) {
            std::unique_ptr<CV::IConverter> converter =
                ConverterFactoryInstance().CreateConverter(kind, input);
            std::unique_ptr<CV::IConverter> sibling = converter->CreateSibling();
            // Kinds 3 to 6 are the ones with siblings; the others must return null rather than a
            // converter without a stream.
            if (kind < 3 || kind > 6) {
                EXPECT_EQ(sibling, nullptr);
                continue;
            }
            ASSERT_NE(sibling, nullptr);
            EXPECT_EQ(TypeOf(*sibling), TypeOf(*converter));
            // Both getters are compared in either direction: the one in use must give the same
            // stream object, and the unused one must be null on both sides.
            EXPECT_EQ(sibling->GetInputStream(), converter->GetInputStream());
            EXPECT_EQ(sibling->GetOutputStream(), converter->GetOutputStream());
            // The record stays empty until InitProperties is called on the sibling, unlike that of
            // a converter made by the factory.
            EXPECT_TRUE(sibling->GetProperties().empty());
        }
    }
}

TEST(ConverterFactoryTest, SubConvertersShareTheStreamAndComeInitialised) {
    struct Case {
        uint32_t kind;
        uint32_t index;
        // A pointer rather than the reference used in the earlier table, since a row must be able
        // to say that nothing is expected.
        const std::type_info* type;  // null: no sub-converter
        size_t fields;
    };
    // A hook field alone does not imply a sub-converter: index 1 of kind 3 and index 3 of kind 8
    // are hooks and still give null. Indexes of plain fields give null as well.
    const Case cases[] = {
        {2, 0, &typeid(DH::CConvProvider), 5},
        {2, 1, nullptr, 0},
        {3, 1, nullptr, 0},  // runtime instances are elements, not objects
        {3, 3, &typeid(DH::Project::CVariablePermissionConverter), 2},
        {3, 4, &typeid(DH::Project::CArchiveConverter), 4},
        {3, 0, nullptr, 0},
        {5, 2, &typeid(DH::CommonArchive::CArchiveVariableConverter), 2},
        {5, 3, nullptr, 0},
        {0, 0, nullptr, 0},
        {1, 0, nullptr, 0},
        {4, 0, nullptr, 0},
        {6, 0, nullptr, 0},
        {7, 0, nullptr, 0},
        {8, 3, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " index " << c.index);
        // Only readers are made here, so comparing the input streams is enough to prove sharing.
        std::unique_ptr<CV::IConverter> parent =
            ConverterFactoryInstance().CreateConverter(c.kind, true);
        std::unique_ptr<CV::IConverter> sub = parent->CreateSubConverter(c.index);
        if (c.type == nullptr) {
            EXPECT_EQ(sub, nullptr);
            continue;
        }
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(TypeOf(*sub), *c.type);
        EXPECT_EQ(sub->GetInputStream(), parent->GetInputStream());
        // A filled record shows that the sub-converter was initialised; one that skipped this step
        // would report size 0.
        EXPECT_EQ(sub->GetProperties().size(), c.fields);
    }
}

TEST(ConverterFactoryTest, UntouchedRecordsBehaveAsTheirDefaults) {
    // An empty hook fails the list reader; four empty strings are a valid account payload.
    std::unique_ptr<CV::IConverter> providers = ConverterFactoryInstance().CreateConverter(2, true);
    // The record goes in exactly as the factory made it, so its single hook is still empty.
    EXPECT_FALSE(providers->ReadProperties(providers->GetProperties()));

    std::unique_ptr<CV::IConverter> account = ConverterFactoryInstance().CreateConverter(7, false);
    EXPECT_TRUE(account->BeginObject(nullptr, 0));
    EXPECT_TRUE(account->WriteProperties(account->GetProperties()));
    EXPECT_TRUE(account->EndObject());
    // Checks the total length once the object is closed, not the bytes themselves.
    EXPECT_EQ(account->GetOutputStream()->GetBuffer()->GetTarget()->size(), 32u);
}

}  // namespace
