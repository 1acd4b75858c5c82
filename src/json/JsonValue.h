// The JSON document tree: the abstract CJsonValue and its five kinds. Scalars keep what was
// scanned and convert only when a typed getter asks; objects index members by name, arrays hand
// out items through a read index. The slot order of CJsonValue is pinned by a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <portway/DataSpan.h>

class CJsonScanner;

// Getters clear their output and return false unless the kind converts; they never report.
class CJsonValue {
public:
    using SerializedDataConsumer = std::function<void(const DataSpan&)>;

    static constexpr uint32_t kString = 1;
    static constexpr uint32_t kNumber = 2;
    static constexpr uint32_t kConst = 3;
    static constexpr uint32_t kObject = 4;
    static constexpr uint32_t kArray = 5;

    CJsonValue(const CJsonValue&) = delete;
    CJsonValue& operator=(const CJsonValue&) = delete;

    virtual ~CJsonValue();                                                  // slot 0
    virtual uint32_t GetVersion() const;                                    // slot 1
    virtual CJsonValue* FindItem(const char* name);                         // slot 2
    virtual bool ReadFrom(CJsonScanner& scanner) = 0;                       // slot 3
    virtual bool GetSerializedData(SerializedDataConsumer consumer) const;  // slot 4
    virtual bool Get(std::wstring& value) const;                            // slot 5
    virtual bool Get(std::string& value) const;                             // slot 6
    virtual bool Get(const char*& value) const;                             // slot 7
    virtual bool Get(double& value) const;                                  // slot 8
    virtual bool Get(float& value) const;                                   // slot 9
    virtual bool Get(uint64_t& value) const;                                // slot 10
    virtual bool Get(int64_t& value) const;                                 // slot 11
    virtual bool Get(uint32_t& value) const;                                // slot 12
    virtual bool Get(int32_t& value) const;                                 // slot 13
    virtual bool Get(uint16_t& value) const;                                // slot 14
    virtual bool Get(int16_t& value) const;                                 // slot 15
    virtual bool Get(uint8_t& value) const;                                 // slot 16
    virtual bool Get(bool& value) const;                                    // slot 17
    virtual bool GetItemSerializedData(const char* name, SerializedDataConsumer consumer);  // 18
    virtual bool GetItem(const char* name, std::wstring& value);  // slot 19
    virtual bool GetItem(const char* name, std::string& value);   // slot 20
    virtual bool GetItem(const char* name, const char*& value);   // slot 21
    virtual bool GetItem(const char* name, double& value);        // slot 22
    virtual bool GetItem(const char* name, float& value);         // slot 23
    virtual bool GetItem(const char* name, uint64_t& value);      // slot 24
    virtual bool GetItem(const char* name, int64_t& value);       // slot 25
    virtual bool GetItem(const char* name, uint32_t& value);      // slot 26
    virtual bool GetItem(const char* name, int32_t& value);       // slot 27
    virtual bool GetItem(const char* name, uint16_t& value);      // slot 28
    virtual bool GetItem(const char* name, int16_t& value);       // slot 29
    virtual bool GetItem(const char* name, uint8_t& value);       // slot 30
    virtual bool GetItem(const char* name, bool& value);          // slot 31

    uint32_t GetKind() const { return kind_; }
    CJsonValue* GetParent() const { return parent_; }
    void SetParent(CJsonValue* parent) { parent_ = parent; }

protected:
    explicit CJsonValue(uint32_t kind) : kind_(kind) {}

private:
    CJsonValue* parent_ = nullptr;  // the container holding this value; never owning
    const uint32_t kind_;
};

class CJsonString final : public CJsonValue {
public:
    CJsonString() : CJsonValue(kString) {}

    using CJsonValue::Get;
    bool ReadFrom(CJsonScanner& scanner) override;
    bool Get(std::wstring& value) const override;
    bool Get(std::string& value) const override;
    bool Get(const char*& value) const override;  // valid while this value lives
    bool Get(bool& value) const override;         // "true" or "false" in any letter case
    virtual const std::string& GetText() const;   // slot 32

private:
    std::string text_;  // the unescaped bytes, UTF-8 by convention
};

// The token is stored as scanned; each getter converts the whole text or fails.
class CJsonNumber final : public CJsonValue {
public:
    CJsonNumber() : CJsonValue(kNumber) {}

    using CJsonValue::Get;
    bool ReadFrom(CJsonScanner& scanner) override;
    bool Get(double& value) const override;
    bool Get(float& value) const override;
    bool Get(uint64_t& value) const override;
    bool Get(int64_t& value) const override;
    bool Get(uint32_t& value) const override;
    bool Get(int32_t& value) const override;
    bool Get(uint16_t& value) const override;
    bool Get(int16_t& value) const override;
    bool Get(uint8_t& value) const override;
    bool Get(bool& value) const override;

    const std::string& GetText() const { return text_; }

    // The number token at the scanner's position (its first byte always taken), up to the first
    // whitespace, ",", "}" or "]". Reports code 21 when the text ends first.
    static bool ReadToken(CJsonScanner& scanner, std::string_view& token);
    // Whole-text conversions; false (value 0) on a range error or unconsumed bytes.
    static bool ToDouble(std::string_view text, double& value);
    static bool ToUInt64(std::string_view text, uint64_t& value);
    static bool ToInt64(std::string_view text, int64_t& value);

private:
    std::string text_;
};

class CJsonConst final : public CJsonValue {
public:
    static constexpr uint32_t kTrue = 1;
    static constexpr uint32_t kFalse = 2;
    static constexpr uint32_t kNull = 3;

    CJsonConst() : CJsonValue(kConst) {}

    using CJsonValue::Get;
    bool ReadFrom(CJsonScanner& scanner) override;
    bool Get(std::wstring& value) const override;
    bool Get(std::string& value) const override;
    bool Get(double& value) const override;
    bool Get(float& value) const override;
    bool Get(uint64_t& value) const override;
    bool Get(int64_t& value) const override;
    bool Get(uint32_t& value) const override;
    bool Get(int32_t& value) const override;
    bool Get(uint16_t& value) const override;
    bool Get(int16_t& value) const override;
    bool Get(uint8_t& value) const override;
    bool Get(bool& value) const override;

    uint32_t GetValue() const { return value_; }

private:
    template <typename T>
    bool GetNumber(T& value) const;

    uint32_t value_ = 0;  // kTrue, kFalse or kNull once read
};

// Members are found by the exact bytes of their name; a "Version" member is taken out as the
// object's version. The source span covers the object's own text, braces included.
class CJsonObject final : public CJsonValue {
public:
    CJsonObject() : CJsonValue(kObject) {}

    uint32_t GetVersion() const override;
    CJsonValue* FindItem(const char* name) override;
    bool ReadFrom(CJsonScanner& scanner) override;
    bool GetSerializedData(SerializedDataConsumer consumer) const override;
    bool GetItemSerializedData(const char* name, SerializedDataConsumer consumer) override;
    bool GetItem(const char* name, std::wstring& value) override;
    bool GetItem(const char* name, std::string& value) override;
    bool GetItem(const char* name, const char*& value) override;
    bool GetItem(const char* name, double& value) override;
    bool GetItem(const char* name, float& value) override;
    bool GetItem(const char* name, uint64_t& value) override;
    bool GetItem(const char* name, int64_t& value) override;
    bool GetItem(const char* name, uint32_t& value) override;
    bool GetItem(const char* name, int32_t& value) override;
    bool GetItem(const char* name, uint16_t& value) override;
    bool GetItem(const char* name, int16_t& value) override;
    bool GetItem(const char* name, uint8_t& value) override;
    bool GetItem(const char* name, bool& value) override;

    size_t GetMemberCount() const { return members_.size(); }

private:
    // Hashes and compares names as byte strings, so lookups need no std::string.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    using Members =
        std::unordered_map<std::string, std::unique_ptr<CJsonValue>, NameHash, std::equal_to<>>;

    bool ReadVersion(CJsonScanner& scanner);
    const CJsonValue* FindNamed(const char* name) const;  // null or empty name finds nothing
    template <typename T>
    bool GetNamed(const char* name, T& value);

    Members members_;
    uint32_t version_ = 0;               // 1 once reading starts, unless "Version" says otherwise
    const char* sourceStart_ = nullptr;  // into the scanned text; valid while it lives
    size_t sourceLength_ = 0;
};

// Items come out in document order through the read index, which only moves forward until
// whoever opens the array for reading resets it.
class CJsonArray final : public CJsonValue {
public:
    CJsonArray() : CJsonValue(kArray) {}

    CJsonValue* FindItem(const char* name) override;
    bool ReadFrom(CJsonScanner& scanner) override;
    bool GetItem(const char* name, std::wstring& value) override;
    bool GetItem(const char* name, std::string& value) override;
    bool GetItem(const char* name, const char*& value) override;
    bool GetItem(const char* name, double& value) override;
    bool GetItem(const char* name, float& value) override;
    bool GetItem(const char* name, uint64_t& value) override;
    bool GetItem(const char* name, int64_t& value) override;
    bool GetItem(const char* name, uint32_t& value) override;
    bool GetItem(const char* name, int32_t& value) override;
    bool GetItem(const char* name, uint16_t& value) override;
    bool GetItem(const char* name, int16_t& value) override;
    bool GetItem(const char* name, uint8_t& value) override;
    bool GetItem(const char* name, bool& value) override;

    size_t GetItemCount() const { return items_.size(); }
    void ResetReadIndex() { readIndex_ = 0; }

private:
    template <typename T>
    bool GetNext(T& value);

    std::vector<std::unique_ptr<CJsonValue>> items_;  // document order
    size_t readIndex_ = 0;                            // next item handed out; <= items_.size()
};
