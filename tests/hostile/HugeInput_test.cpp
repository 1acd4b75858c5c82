// Inputs far bigger or deeper than any real payload: 1,000,000 nested brackets or braces, a
// 100 MB string, a 10-million-element array. No crash, no exhausted stack, and memory in
// proportion to the input. Under valgrind (or with PORTWAY_HOSTILE_SMALL set) the inputs are a
// thousand times smaller, which keeps the properties and drops the minutes.
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "Fixtures.h"
#include "HostReaders.h"
#include "converters/IdentityConverters.h"
#include "converters/ProjectConverters.h"
#include "serializer/JsonInputStream.h"

namespace {

size_t Scaled(size_t size) {
    return hostile::ShrinkBigInputs() ? size / 1000 : size;
}

void HandOver(CV::IConverter& reader, const std::string& text) {
    reader.GetInputStream()->GetBuffer()->SetData(
        DataSpan{reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

struct Nesting {
    const char* what;
    std::function<std::string(size_t)> text;
};

std::ostream& operator<<(std::ostream& out, const Nesting& nesting) {
    return out << nesting.what;
}

class HugeInputTest : public ::testing::Test {
protected:
    hostile::QuietDiagnostics diagnostics_;
};

TEST_F(HugeInputTest, DeepNestingFailsWithAReportInsteadOfExhaustingTheStack) {
    const Nesting cases[] = {
        {"brackets, closed",
         [](size_t n) {
             return R"({"Name":"a","RuntimeInstances":)" + std::string(n, '[') +
                    std::string(n, ']') + "}";
         }},
        {"brackets, never closed", [](size_t n) { return R"({"Name":)" + std::string(n, '['); }},
        {"braces, closed",
         [](size_t n) {
             std::string text;
             for (size_t i = 0; i < n; ++i) text += R"({"a":)";
             return text + "1" + std::string(n, '}');
         }},
        {"braces, never closed",
         [](size_t n) {
             std::string text = "{";
             for (size_t i = 0; i < n; ++i) text += R"("a":{)";
             return text;
         }},
        {"arrays of objects",
         [](size_t n) {
             std::string text = R"({"Archives":)";
             for (size_t i = 0; i < n; ++i) text += R"([{"a":)";
             return text;
         }},
    };
    const size_t depth = Scaled(1000000);
    for (const Nesting& nesting : cases) {
        SCOPED_TRACE(nesting);
        const std::string text = nesting.text(depth);
        for (const uint32_t format : {2u, 4u}) {
            SCOPED_TRACE(format);
            DH::Project::CRuntimeInfoPayloadConverter reader(format, true);
            reader.InitProperties();
            HandOver(reader, text);
            const size_t reports = diagnostics_.reports;
            hostile::AllocationScope allocations;
            EXPECT_FALSE(hostile::ReadAll(reader).ok);
            EXPECT_GT(diagnostics_.reports, reports);
            // The tree stops at the nesting limit, long before the end of the text.
            EXPECT_LT(allocations.Peak(), text.size() + (1 << 20));
        }
    }
}

// What one huge text costs: the text's own bytes in the tree or record, a few times over at
// most, never more. Only the reading is measured, not what the test keeps of it.
TEST_F(HugeInputTest, AHundredMegabyteStringCostsItsOwnSizeAFewTimes) {
    const size_t length = Scaled(100u << 20);
    const std::string big(length, 'x');
    struct Case {
        const char* what;
        std::string text;
        // Reads the text, returns the length of the string it got.
        std::function<size_t(const std::string&)> read;
        // Copies of the text the reader may hold at once: the tree's and the record's.
        size_t copies;
    };
    const Case cases[] = {
        {"narrow string in JSON", R"({"Typename":")" + big + R"("})",
         [](const std::string& text) -> size_t {
             CJsonInputStream input;
             input.SetData(DataSpan{reinterpret_cast<const uint8_t*>(text.data()), text.size()});
             uint32_t version = 0;
             std::string value;
             const bool read = input.BeginObject(nullptr, version) && input.Read("Typename", value);
             input.End(0);
             return read ? value.size() : 0;
         },
         3},
        {"narrow string in a binary vector",
         [&] {
             const std::vector<uint8_t> bytes =
                 hostile::BinaryVector().Narrow(big).Narrow("").Wide(u"").Wide(u"").Take();
             return std::string(bytes.begin(), bytes.end());
         }(),
         [](const std::string& text) -> size_t {
             std::unique_ptr<CV::IConverter> reader =
                 ConverterFactoryInstance().CreateConverter(0, true);
             HandOver(*reader, text);
             const bool read = reader->BeginObject("Payload", 0) &&
                               reader->ReadProperties(reader->GetProperties()) &&
                               reader->EndObject();
             return read ? std::get<std::string>(reader->GetProperties()[0]).size() : 0;
         },
         2},
        // Wide text takes sizeof(wchar_t) bytes per character, and the conversion sizes its
        // result for the worst case before it shrinks; a tenth of the length keeps it modest.
        {"wide string in an envelope",
         hostile::Envelope(R"({"Name":")" + big.substr(0, length / 10) +
                           R"(","RuntimeInstances":[],"Rsa":"","VariablePermissions":[],)"
                           R"("Archives":[]})"),
         [](const std::string& text) -> size_t {
             std::unique_ptr<CV::IConverter> reader =
                 ConverterFactoryInstance().CreateConverter(3, true);
             PropertyList& record = reader->GetProperties();
             for (const uint32_t index : {1u, 3u, 4u}) {
                 std::get<std::function<bool()>>(record[index]) = [] { return true; };
             }
             HandOver(*reader, text);
             const bool read = reader->BeginObject("Payload", 0) &&
                               reader->ReadProperties(record) && reader->EndObject();
             return read ? std::get<std::wstring>(record[0]).size() : 0;
         },
         2 + 2 * sizeof(wchar_t)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostile::AllocationScope allocations;
        EXPECT_GE(c.read(c.text), length / 10);
        EXPECT_LT(allocations.Peak(), c.copies * c.text.size() + (1 << 20));
    }
}

TEST_F(HugeInputTest, TenMillionElementsCostMemoryInProportionToTheInput) {
    const size_t count = Scaled(10000000);
    // Elements are stored nowhere by the host: what is measured is the reader's own cost.
    auto countElements = [](CV::IConverter& reader, uint32_t index, size_t& seen) {
        std::get<std::function<bool()>>(reader.GetProperties()[index]) = [&reader, index, &seen] {
            return reader.ReadPropertyCollection(
                index, [](size_t) {},
                [&seen](size_t, ElementValue&) {
                    ++seen;
                    return true;
                });
        };
    };

    // JSON: the array is a tree of one value per element, a bounded number of bytes each.
    {
        std::string text = R"({"Name":"a","RuntimeInstances":[)";
        text.reserve(text.size() + 3 * count + 64);
        for (size_t i = 0; i < count; ++i) text += i == 0 ? R"("")" : R"(,"")";
        text += R"(],"Rsa":"","VariablePermissions":[],"Archives":[]})";
        DH::Project::CRuntimeInfoPayloadConverter reader(2, true);
        reader.InitProperties();
        PropertyList& record = reader.GetProperties();
        for (const uint32_t index : {3u, 4u}) {
            std::get<std::function<bool()>>(record[index]) = [] { return true; };
        }
        size_t seen = 0;
        countElements(reader, 1, seen);
        HandOver(reader, text);
        hostile::AllocationScope allocations;
        EXPECT_TRUE(reader.BeginObject("Payload", 0));
        EXPECT_TRUE(reader.ReadProperties(record));
        EXPECT_TRUE(reader.EndObject());
        EXPECT_EQ(seen, count);
        EXPECT_LT(allocations.Peak(), 160 * count + (1 << 20));
    }

    // Binary vector: elements are read one at a time, so the cost does not grow with them.
    {
        hostile::BinaryVector builder;
        builder.Wide(u"a").Wide(u"b").Wide(u"c").Count(count);
        for (size_t i = 0; i < count; ++i) builder.Count(0);
        const std::vector<uint8_t> bytes = builder.Bool(true).Take();
        IDS::CConvUserInfoData reader(0, true);
        reader.InitProperties();
        size_t seen = 0;
        countElements(reader, 3, seen);
        reader.GetInputStream()->GetBuffer()->SetData(DataSpan{bytes.data(), bytes.size()});
        hostile::AllocationScope allocations;
        EXPECT_TRUE(reader.BeginObject("Payload", 0));
        EXPECT_TRUE(reader.ReadProperties(reader.GetProperties()));
        EXPECT_TRUE(reader.EndObject());
        EXPECT_EQ(seen, count);
        EXPECT_LT(allocations.Peak(), size_t{64} * 1024);
    }
}

}  // namespace
