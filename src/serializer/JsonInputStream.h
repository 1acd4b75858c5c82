// CJsonInputStream: reads converter streams from JSON text. Entering the top level parses the
// buffer's text into a tree; the stream then walks it by name (objects) or in order (arrays).
// The payload envelope reader derives from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <portway/Stream.h>

#include "json/JsonMemberIndex.h"
#include "json/JsonScanner.h"
#include "json/JsonValue.h"
#include "json/JsonWideText.h"
#include "serializer/InputStreamBase.h"

// Every failure is reported (codes 0 to 3, plus the parse codes of the JSON reader) and leaves
// the current level where it was; a failed read clears its output. Serialized data and the
// tree refer to the buffer's bytes, which must stay alive and unchanged while the document is
// read; new bytes in the buffer end the document (CInputStreamBase), so that a read then fails
// with code 2 rather than reach the old tree.
class CJsonInputStream : public CInputStreamBase {
public:
    CJsonInputStream();
    ~CJsonInputStream() override;

    CJsonInputStream(const CJsonInputStream&) = delete;
    CJsonInputStream& operator=(const CJsonInputStream&) = delete;

    // With nothing open, both parse the buffer's text anew; BeginObject then enters the root
    // whatever its name, and BeginCollection fails, since the root is an object.
    bool BeginObject(const char* name, uint32_t& version) override;
    bool BeginCollection(const char* name, size_t& count) override;
    // Climbs one level; count is ignored; always true. Inline for the envelope's End.
    bool End(size_t) override {
        if (Open() != nullptr) current_ = ParentOf(current_);
        return true;
    }

    bool Read(const char* name, std::function<void(const DataSpan&)> consumer) override;
    bool Read(const char* name, BM::CDateTime& value) override;  // true once the text is found
    bool Read(const char* name, BM::CGuid& value) override;      // true once the text is found
    bool Read(const char* name, std::wstring& value) final;
    bool Read(const char* name, std::string& value) final;
    bool Read(const char* name, double& value) final;
    bool Read(const char* name, float& value) final;
    bool Read(const char* name, uint64_t& value) final;
    bool Read(const char* name, int64_t& value) final;
    bool Read(const char* name, uint32_t& value) final;
    bool Read(const char* name, int32_t& value) final;
    bool Read(const char* name, uint16_t& value) final;
    bool Read(const char* name, int16_t& value) final;
    bool Read(const char* name, uint8_t& value) final;
    bool Read(const char* name, bool& value) final;

    // Read of a field whose name's length is known (a field table's): the same result, output
    // and reports, without measuring the name. Final reads keep the two the same in the
    // envelope's stream.
    bool ReadField(const char* name, size_t size, std::wstring& value);
    bool ReadField(const char* name, size_t size, std::string& value);
    bool ReadField(const char* name, size_t size, uint32_t& value);
    bool ReadField(const char* name, size_t size, bool& value);

    // ReadField for a name of Size bytes, a constant: a member that reads is found and read
    // here, inline in the field loop; anything else (a failure above all) takes ReadField,
    // which finds the same member again.
    template <size_t Size>
    [[gnu::always_inline]] bool ReadField(const char* name, uint32_t& value) {
        if constexpr (Size != 0) {
            if (const CJsonValue* member = FindConstant<Size>(name)) {
                if (member->GetKind() == CJsonValue::kNumber &&
                    static_cast<const CJsonNumber*>(member)->GetShortDigits(value))
                    return true;
                if (member->Get(value)) return true;
            }
        }
        return ReadField(name, Size, value);
    }
    template <size_t Size>
    [[gnu::always_inline]] bool ReadField(const char* name, std::wstring& value) {
        if constexpr (Size != 0) {
            const CJsonValue* member = FindConstant<Size>(name);
            if (member != nullptr && member->GetKind() == CJsonValue::kString) {
                AssignText(static_cast<const CJsonString*>(member)->Text(), value);
                return true;
            }
        }
        return ReadField(name, Size, value);
    }
    template <size_t Size, typename T>
    [[gnu::always_inline]] bool ReadField(const char* name, T& value) {
        return ReadField(name, Size, value);
    }

    // The type name code 3 shows for a failed date/time read.
    static constexpr const wchar_t* kDateTimeTypeName = L"BM::CDateTime";

protected:
    // Leaves whatever object or array is open; the next top-level entry parses the buffer's
    // text anew, into the storage of the document kept from the last one.
    void LeaveAll() override { current_ = nullptr; }

    // The object or array names are resolved in; null while nothing is open.
    const CJsonValue* GetCurrent() { return Open(); }

    // BeginObject when the open array's next item is an object: entered, inline in a derived
    // stream's BeginObject. False, with nothing taken or changed, in any other case, which
    // BeginObject then handles (and reports) as ever.
    [[gnu::always_inline]] bool EnterItemObject(uint32_t& version) {
        if (Open() == nullptr || current_->GetKind() != CJsonValue::kArray) return false;
        auto* array = static_cast<CJsonArray*>(current_);
        const CJsonValue* item = array->PeekItem();
        if (item == nullptr || item->GetKind() != CJsonValue::kObject) return false;
        current_ = array->TakeItem();
        version = static_cast<const CJsonObject*>(item)->Version();
        return true;
    }

private:
    // current_, after ending the document if the buffer got new bytes since it was entered:
    // every use of the tree goes through here. Two loads and a compare on the way of each read.
    [[gnu::always_inline]] CJsonValue* Open() {
        if (current_ != nullptr && BytesMoved()) [[unlikely]]
            LeaveAll();
        return current_;
    }
    CJsonValue* FindValue(const char* name);
    // FindValue for BeginObject: an array's items are entered in order, object after object,
    // without the virtual call (the tree's containers are the module's own).
    CJsonValue* FindObjectValue(const char* name) {
        if (Open() == nullptr) return FindValue(name);
        if (current_->GetKind() == CJsonValue::kArray)
            return static_cast<CJsonArray*>(current_)->TakeItem();
        return current_->FindItem(name);
    }
    // The member of that name in the current object; null when none, or no object is open.
    template <size_t Size>
    [[gnu::always_inline]] const CJsonValue* FindConstant(const char* name) {
        if (Open() == nullptr || current_->GetKind() != CJsonValue::kObject) return nullptr;
        return static_cast<const CJsonObject*>(current_)->FindConstant<Size>(name);
    }
    // What CJsonObject's wide read does with a string member's text.
    static void AssignText(std::string_view text, std::wstring& value);
    // With Sized, size is the length of name; without, size is unused and the lookup measures
    // the name.
    template <bool Sized, typename T>
    bool ReadPlain(const char* name, size_t size, T& value, const wchar_t* typeName);
    template <bool Sized, typename T>
    bool GetCurrentItem(const char* name, size_t size, T& value) {
        if constexpr (Sized) {
            // Objects are the module's own CJsonObject, whose sized lookups are not virtual.
            if (current_->GetKind() == CJsonValue::kObject)
                return static_cast<CJsonObject*>(current_)->GetItem(name, size, value);
        }
        return current_->GetItem(name, value);
    }
    template <typename T>
    bool ReadText(const char* name, T& value, const wchar_t* typeName);
    // A GUID in its plain form, read from the UTF-8 bytes of the text; false, with nothing
    // changed or used up, for anything that is to go the long way.
    bool ReadPlainGuid(const char* name, BM::CGuid& value);

    std::unique_ptr<CJsonObject> root_;  // the document of the last top-level entry, if it parsed
    CJsonValue* current_ = nullptr;      // null, an object or an array of root_'s tree
    // Kept between payloads, so that a poll reuses its work space and the document's storage.
    CJsonScanner scanner_;
    std::wstring textScratch_;          // the text of a date/time or GUID being read
    std::vector<uint8_t> guidScratch_;  // the bytes of a GUID read in its plain form
};
