// Fuzzes the JSON reader: Scan over arbitrary bytes, then every getter of what it built. Two
// properties are checked beyond "no crash": every object's source span lies inside the input,
// and scanning that span on its own gives an object again with the same span length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/Diagnostics.h"
#include "foundation/SerializerMessages.h"
#include "json/JsonScanner.h"
#include "json/JsonValue.h"

namespace {

// Says yes to every report, so that formatting of every message runs too, and drops it.
class DiscardingOutput final : public BM::Diag::IDiagXOutput {
public:
    bool IsMessageEnabled(uint32_t) override { return true; }
    void OutputMessage(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
    bool IsTraceEnabled(uint32_t) override { return false; }
    void OutputTrace(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
    bool IsTextEnabled(uint32_t) override { return false; }
    void OutputText(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
};

// Names are only reachable by lookup; these cover short names a mutator finds quickly.
constexpr const char* kNames[] = {"", "a", "b", "c", "x", "Version", "Content", "Flags", "0", "A"};

const uint8_t* gBegin = nullptr;
const uint8_t* gEnd = nullptr;

void CheckSpan(const CJsonValue& value) {
    value.GetSerializedData([](const DataSpan& span) {
        if (span.data < gBegin || span.size > static_cast<size_t>(gEnd - span.data)) std::abort();
        CJsonScanner scanner;
        auto again = scanner.Scan(reinterpret_cast<const char*>(span.data), span.size);
        if (again == nullptr) std::abort();
        size_t length = 0;
        again->GetSerializedData([&length](const DataSpan& inner) { length = inner.size; });
        if (length != span.size) std::abort();
    });
}

template <typename Reader>
void AllTypes(Reader&& read) {
    std::wstring wide;
    std::string narrow;
    const char* pointer = nullptr;
    double d = 0;
    float f = 0;
    uint64_t u64 = 0;
    int64_t i64 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint8_t u8 = 0;
    bool b = false;
    read(wide), read(narrow), read(pointer), read(d), read(f), read(u64), read(i64);
    read(u32), read(i32), read(u16), read(i16), read(u8), read(b);
}

// Objects and arrays know the container that holds them (the input stream climbs by it).
void CheckParent(CJsonValue& child, CJsonValue& container) {
    const uint32_t kind = child.GetKind();
    if ((kind == CJsonValue::kObject || kind == CJsonValue::kArray) &&
        ParentOf(&child) != &container)
        std::abort();
}

void Walk(CJsonValue& value) {
    value.GetVersion();
    AllTypes([&value](auto& out) { value.Get(out); });
    CheckSpan(value);
    if (value.GetKind() == CJsonValue::kString) {
        // The document's copy, found through the arena: the same bytes, kept once.
        const auto& string = static_cast<const CJsonString&>(value);
        if (string.GetText() != string.Text() || &string.GetText() != &string.GetText())
            std::abort();
    }
    if (value.GetKind() == CJsonValue::kObject) {
        for (const char* name : kNames) {
            AllTypes([&value, name](auto& out) { value.GetItem(name, out); });
            value.GetItemSerializedData(name, [](const DataSpan&) {});
            if (CJsonValue* member = value.FindItem(name)) {
                CheckParent(*member, value);
                Walk(*member);
            }
        }
    } else if (value.GetKind() == CJsonValue::kArray) {
        auto& array = static_cast<CJsonArray&>(value);
        while (CJsonValue* item = array.FindItem(nullptr)) {
            CheckParent(*item, array);
            Walk(*item);
        }
        // Every item as every type, and one request past the end.
        AllTypes([&array](auto& out) {
            array.ResetReadIndex();
            for (size_t i = 0; i <= array.GetItemCount(); ++i) array.GetItem(nullptr, out);
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DiscardingOutput output;
    static const bool ready = [] {
        BM::Diag::InstallDiagnosticOutput(output);
        BM::Diag::AddTextSource(BM::Diag::SerializerMessageSource());
        return true;
    }();
    (void)ready;
    gBegin = data;
    gEnd = data + size;
    CJsonScanner scanner;
    auto root = scanner.Scan(reinterpret_cast<const char*>(data), size);
    if (root != nullptr) Walk(*root);
    return 0;
}
