// The deepest documents the reader accepts, on a thread with the stack of a small host worker
// (128 KiB, musl's default): opened, read through a converter and destroyed there, and records
// of that depth written there as JSON and as a binary vector, then read back. The hosts below
// walk the levels in loops, as a careful host does: what is tested is the module's own need,
// which must not grow with the depth. A stack too small ends the test program.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <portway/Converter.h>
#include <portway/Stream.h>

#include "Fixtures.h"
#include "HostReaders.h"
#include "json/JsonScanner.h"
#include "support/Platform.h"

namespace {

// Also with AddressSanitizer: its red zones make the frames larger, but no frame comes per
// level, and the stack stays well within this.
constexpr size_t kSmallStack = size_t{128} * 1024;

constexpr uint32_t kInnermost = 7;

// The levels below the top-level object, outermost first: '[' an array, '{' an object. Each
// holds one thing, the next level or, in the last, the value kInnermost. A member is "d"
// ("Deep" in the top level, which the record does not know), a value in an array has no name.
struct Shape {
    const char* what;
    std::string levels;
};

std::ostream& operator<<(std::ostream& out, const Shape& shape) {
    return out << shape.what;
}

const char* NameIn(const std::string& levels, size_t level) {
    if (level == 0) return "Deep";
    return levels[level - 1] == '[' ? nullptr : "d";
}

std::string Text(const std::string& levels) {
    std::string text;
    for (size_t level = 0; level < levels.size(); ++level) {
        if (const char* name = NameIn(levels, level)) text += std::string("\"") + name + "\":";
        text += levels[level];
    }
    if (!levels.empty() && levels.back() == '{') text += "\"v\":";
    text += std::to_string(kInnermost);
    for (size_t level = levels.size(); level-- > 0;) text += levels[level] == '[' ? ']' : '}';
    return text;
}

// A kind-3 payload whose content holds its own fields and, after them, the levels.
std::string Payload(const std::string& levels) {
    return hostile::Envelope(
        R"({"Name":"Tief","RuntimeInstances":["3d9907c7-7653-4097-9732-843ba34b7f01"],)"
        R"("Rsa":"","VariablePermissions":[],"Archives":[],)" +
        Text(levels) + "}");
}

// Down the levels of the open object, read the innermost value, and up again; 0 when a step
// failed. Objects are entered by the converter, arrays through its stream, since the
// converter's collections call back per element, which a walk in a loop cannot use.
uint32_t ReadLevels(CV::IConverter& reader, const std::string& levels) {
    const std::shared_ptr<CV::IInputStream> input = reader.GetInputStream();
    bool walked = true;
    size_t entered = 0;
    for (; entered < levels.size() && walked; ++entered) {
        const char* name = NameIn(levels, entered);
        size_t count = 0;
        walked = levels[entered] == '{' ? reader.BeginObject(name, 0)
                                        : input->BeginCollection(name, count) && count == 1;
    }
    uint32_t value = 0;
    if (walked) walked = input->Read(levels.back() == '{' ? "v" : nullptr, value);
    while (entered-- > 0)
        walked = (levels[entered] == '{' ? reader.EndObject() : input->End(0)) && walked;
    return walked ? value : 0;
}

// Opens payload with the factory's reader of kind 3, reads its record and its levels, and
// destroys the reader: the innermost value, or 0 when anything failed.
uint32_t ReadPayload(const std::string& payload, const std::string& levels) {
    std::unique_ptr<CV::IConverter> reader = ConverterFactoryInstance().CreateConverter(3, true);
    std::vector<hostile::Event> events;
    hostile::detail::ReadNested(*reader, events);
    reader->GetInputStream()->GetBuffer()->SetData(
        DataSpan{reinterpret_cast<const uint8_t*>(payload.data()), payload.size()});
    if (!reader->BeginObject("Payload", 0)) return 0;
    // The record's hooks: a runtime instance, then two empty collections.
    const bool read = reader->ReadProperties(reader->GetProperties()) && events.size() == 4 &&
                      std::get<std::wstring>(reader->GetProperties()[0]) == L"Tief";
    const uint32_t value = ReadLevels(*reader, levels);
    const bool ended = reader->EndObject();
    reader.reset();
    return read && ended ? value : 0;
}

// Writes the top-level object and the levels with the factory's writer of kind (3, the
// envelope, or 8, a binary vector); empty when a step failed.
std::vector<uint8_t> WriteLevels(uint32_t kind, const std::string& levels) {
    std::vector<uint8_t> bytes;
    std::unique_ptr<CV::IConverter> writer =
        ConverterFactoryInstance().CreateConverter(kind, false);
    const std::shared_ptr<CV::IOutputStream> output = writer->GetOutputStream();
    output->SetTarget(&bytes);
    bool written = writer->BeginObject("Payload", 0);
    for (size_t level = 0; level < levels.size(); ++level) {
        const char* name = NameIn(levels, level);
        written = (levels[level] == '{' ? writer->BeginObject(name, 0)
                                        : output->BeginCollection(name, 1)) &&
                  written;
    }
    output->Write(levels.empty() || levels.back() == '{' ? "v" : nullptr, kInnermost);
    for (size_t level = levels.size(); level-- > 0;)
        written = (levels[level] == '{' ? writer->EndObject() : output->End(0)) && written;
    written = writer->EndObject() && written;
    writer.reset();
    return written ? bytes : std::vector<uint8_t>();
}

// Bytes written by WriteLevels, read back with the factory's reader of kind: the innermost
// value, or 0.
uint32_t ReadBack(uint32_t kind, const std::vector<uint8_t>& bytes, const std::string& levels) {
    std::unique_ptr<CV::IConverter> reader = ConverterFactoryInstance().CreateConverter(kind, true);
    reader->GetInputStream()->GetBuffer()->SetData(DataSpan{bytes.data(), bytes.size()});
    const bool begun = reader->BeginObject("Payload", 0);
    const uint32_t value = begun ? ReadLevels(*reader, levels) : 0;
    const bool ended = reader->EndObject();
    reader.reset();
    return begun && ended ? value : 0;
}

// Runs work on the small stack; false when no such thread could be made.
template <typename Work>
bool OnSmallStack(Work work) {
    return testplatform::RunOnStackOf(kSmallStack, work);
}

class SmallStackTest : public ::testing::Test {
protected:
    hostile::QuietDiagnostics diagnostics_;
};

// The envelope and its content are two levels: the content's own levels make up the rest.
constexpr size_t kContentLevels = CJsonScanner::kMaxNestingDepth - 2;

TEST_F(SmallStackTest, TheDeepestPayloadAcceptedIsReadThroughAConverter) {
    const Shape shapes[] = {
        {"arrays", std::string(kContentLevels, '[')},
        {"objects", std::string(kContentLevels, '{')},
        {"arrays of objects",
         [] {
             std::string levels;
             while (levels.size() < kContentLevels) levels += levels.size() % 2 == 0 ? '[' : '{';
             return levels;
         }()},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape);
        const std::string payload = Payload(shape.levels);
        // One level more than the limit: refused with a report, on the same stack.
        const std::string tooDeep = Payload(shape.levels + shape.levels.back());
        uint32_t value = 0;
        uint32_t deeper = 0;
        size_t reports = 0;
        ASSERT_TRUE(OnSmallStack([&] {
            value = ReadPayload(payload, shape.levels);
            const size_t before = diagnostics_.reports;
            deeper = ReadPayload(tooDeep, shape.levels + shape.levels.back());
            reports = diagnostics_.reports - before;
        }));
        EXPECT_EQ(value, kInnermost);
        EXPECT_EQ(deeper, 0u);
        EXPECT_GT(reports, 0u);
    }
}

TEST_F(SmallStackTest, ARecordOfThatDepthIsWrittenAndReadBack) {
    const auto alternating = [](size_t count, char first) {
        std::string levels;
        while (levels.size() < count)
            levels += (levels.size() % 2 == 0) == (first == '[') ? '[' : '{';
        return levels;
    };
    // The JSON writer names an array in an array too, so its arrays hold element objects.
    const Shape json[] = {
        {"objects", std::string(kContentLevels, '{')},
        {"arrays of objects", alternating(kContentLevels, '[')},
    };
    for (const Shape& shape : json) {
        SCOPED_TRACE(shape);
        std::string text;
        uint32_t value = 0;
        ASSERT_TRUE(OnSmallStack([&] {
            const std::vector<uint8_t> bytes = WriteLevels(3, shape.levels);
            text.assign(bytes.begin(), bytes.end());
            // The content under a header the reader takes: the writer's default header has no
            // creation time, which the reader requires.
            const size_t content = text.find("\"Content\":") + 10;
            if (content < 10 || text.size() < content + 1) return;
            value = ReadBack(3,
                             hostile::BytesOf(hostile::Envelope(
                                 text.substr(content, text.size() - content - 1))),
                             shape.levels);
        }));
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.find(Text(shape.levels)), std::string::npos);
        EXPECT_EQ(value, kInnermost);
    }
    // A binary vector names nothing; its objects are marks of the reader and writer only.
    const Shape binary[] = {
        {"collections", std::string(CJsonScanner::kMaxNestingDepth - 1, '[')},
        {"objects", std::string(CJsonScanner::kMaxNestingDepth - 1, '{')},
        {"collections of objects", alternating(CJsonScanner::kMaxNestingDepth - 1, '[')},
    };
    for (const Shape& shape : binary) {
        SCOPED_TRACE(shape);
        uint32_t value = 0;
        size_t size = 0;
        ASSERT_TRUE(OnSmallStack([&] {
            const std::vector<uint8_t> bytes = WriteLevels(8, shape.levels);
            size = bytes.size();
            value = ReadBack(8, bytes, shape.levels);
        }));
        EXPECT_EQ(value, kInnermost);
        // A count per collection and the value.
        EXPECT_EQ(size, 8 * std::count(shape.levels.begin(), shape.levels.end(), '[') + 4);
    }
}

}  // namespace
