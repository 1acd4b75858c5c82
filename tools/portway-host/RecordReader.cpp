#include "RecordReader.h"

#include <functional>
#include <memory>
#include <variant>

#include "Passwords.h"
#include "Text.h"

namespace host {
namespace {

// Payload counts come from untrusted bytes: collect at most this many elements, so that a huge
// announced count cannot make the tool allocate without bound (the stream fails long before).
constexpr size_t kMaxCollected = 100000;

bool ReadNested(CV::IConverter& converter, uint32_t index, RecordField& field) {
    field.reached = true;
    const char* name = converter.GetPropertyName(index);
    // The announced count is kept for display and reserves no memory.
    auto onCount = [&field](size_t count) { field.announced = count; };
    // A field whose index yields a sub-converter holds objects; any other holds plain elements.
    field.ofObjects = converter.CreateSubConverter(index) != nullptr;
    if (field.ofObjects) {
        return converter.ReadCollection(name, onCount, [&](size_t) {
            std::unique_ptr<CV::IConverter> item = converter.CreateSubConverter(index);
            if (!item || field.objects.size() >= kMaxCollected) return false;
            // The node is added before it is read, so an object that fails halfway still shows
            // what it had. The reference from back() holds for this one call, as the next
            // emplace_back may move the nodes.
            field.objects.emplace_back();
            return ReadRecord(*item, name, field.objects.back());
        });
    }
    return converter.ReadPropertyCollection(
        index, onCount, [&field](size_t, ElementValue& element) {
            if (field.elements.size() >= kMaxCollected) {
                return false;
            }
            field.elements.push_back(ValueText(element));
            field.alternative = element.index();
            if (auto* text = std::get_if<std::wstring>(&element)) {
                field.wideElements.push_back(*text);
            }
            return true;
        });
}

// The PropertyValue alternatives of texts (include/portway/Property.h).
constexpr size_t kNarrow = 10;
constexpr size_t kWide = 11;

// A text field's length instead of its value; other fields are no secret to hide.
std::string HiddenText(const RecordField& field) {
    if (field.alternative == kNarrow) {
        // Appended rather than "(" + ..., which GCC 12 at -O3 warns about falsely (-Wrestrict).
        std::string text = "(";
        text += std::to_string(field.narrow.size());
        text += " bytes)";
        return text;
    }
    if (field.alternative == kWide) return PasswordLengthText(field.wide);
    return field.value;
}

void Indent(std::ostream& out, int indent) {
    for (int i = 0; i < indent; ++i) out << "  ";
}

}  // namespace

bool ReadRecord(CV::IConverter& converter, const char* name, RecordNode& node) {
    PropertyList& record = converter.GetProperties();
    node.fields.assign(record.size(), RecordField{});
    for (size_t i = 0; i < record.size(); ++i) {
        RecordField& field = node.fields[i];
        const char* fieldName = converter.GetPropertyName(static_cast<uint32_t>(i));
        field.name = fieldName != nullptr ? fieldName : "?";
        field.secret = IsPasswordField(field.name);
        if (auto* hook = std::get_if<std::function<bool()>>(&record[i])) {
            field.nested = true;
            const auto index = static_cast<uint32_t>(i);
            *hook = [&converter, index, &field] {
                field.complete = ReadNested(converter, index, field);
                return field.complete;
            };
        }
    }
    node.entered = converter.BeginObject(name, 0);
    bool ok = node.entered && converter.ReadProperties(record);
    // Closed also after a failed read, so that the stream's nesting stays balanced.
    if (node.entered) ok = converter.EndObject() && ok;
    for (size_t i = 0; i < record.size(); ++i) {
        if (!node.fields[i].nested) node.fields[i].value = ValueText(record[i]);
        if (auto* text = std::get_if<std::wstring>(&record[i])) node.fields[i].wide = *text;
        if (auto* text = std::get_if<std::string>(&record[i])) node.fields[i].narrow = *text;
        if (!node.fields[i].nested) node.fields[i].alternative = record[i].index();
        // The hooks refer to this node; they must not outlive the call.
        if (auto* hook = std::get_if<std::function<bool()>>(&record[i])) *hook = nullptr;
    }
    node.complete = ok;
    return ok;
}

void HideTexts(RecordNode& node) {
    for (RecordField& field : node.fields) {
        field.secret = true;
        for (RecordNode& object : field.objects) HideTexts(object);
    }
}

void PrintRecord(std::ostream& out, const RecordNode& node, int indent) {
    if (!node.entered) {
        Indent(out, indent);
        out << "(the object could not be entered)\n";
        return;
    }
    for (const RecordField& field : node.fields) {
        Indent(out, indent);
        out << field.name << ":";
        if (!field.nested) {
            out << " " << (field.secret ? HiddenText(field) : field.value) << "\n";
            continue;
        }
        if (!field.reached) {
            out << " (not read)\n";
            continue;
        }
        const size_t count = field.ofObjects ? field.objects.size() : field.elements.size();
        out << " " << field.announced << (field.ofObjects ? " object(s)" : " element(s)");
        if (!field.complete) out << ", read " << count << ", incomplete";
        out << "\n";
        for (size_t i = 0; i < field.elements.size(); ++i) {
            Indent(out, indent + 1);
            out << "- "
                << (field.secret && i < field.wideElements.size()
                        ? PasswordLengthText(field.wideElements[i])
                        : field.elements[i])
                << "\n";
        }
        for (size_t i = 0; i < field.objects.size(); ++i) {
            Indent(out, indent + 1);
            out << "[" << i + 1 << "]" << (field.objects[i].complete ? "" : " (incomplete)")
                << "\n";
            PrintRecord(out, field.objects[i], indent + 2);
        }
    }
}

// Does not descend into nested parts, and the first match wins. A nested field gives an empty
// text, since value is set for scalars alone.
std::string FieldValue(const RecordNode& node, const std::string& name) {
    for (const RecordField& field : node.fields) {
        if (field.name == name) return field.value;
    }
    return {};
}

}  // namespace host
