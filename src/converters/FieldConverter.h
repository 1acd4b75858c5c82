// CFieldConverter: the part of every typed converter that its field table decides (names,
// initial record, reading and writing the fields), written once. Derived names its table with
// a static Fields(), defined next to the table; it may set kStopAtFailedHook for writing.
// Derived may add static InitFields, ResetFields, ReadBinary, ReadStream and WriteBinary
// (CompiledFields.h), the field loops compiled for its table. CPayloadFieldConverter adds the
// siblings of the converters that travel in the envelope.
#pragma once

#include <cstdint>
#include <memory>

#include "converters/Converter.h"
#include "converters/RecordFields.h"

template <typename Derived, typename Base = CConverter>
class CFieldConverter : public Base {
public:
    CFieldConverter(uint32_t format, bool input) : Base(format, input) {}
    explicit CFieldConverter(const CConverter& parent) : Base(parent) {}

    const char* GetPropertyName(uint32_t index) override {
        return FieldName(Derived::Fields(), index);
    }
    // Final, so that a converter reset when it went back to the pool needs no call out of it.
    void InitProperties() final {
        if constexpr (requires { Derived::InitFields(this->record_); }) {
            Derived::InitFields(this->record_);
        } else {
            InitRecord(this->record_, Derived::Fields());
        }
    }
    // False at the first failed read or hook.
    bool ReadProperties(PropertyList& record) override {
        if (CBinaryVectorInput* binary = this->BinaryInput()) {
            if constexpr (requires { Derived::ReadBinary(*binary, record); }) {
                return Derived::ReadBinary(*binary, record);  // the table's own loop
            } else {
                return ReadFields(*binary, Derived::Fields(), record);
            }
        }
        if constexpr (requires { Derived::ReadStream(*this->JsonInput(), record); }) {
            if (CJsonInputStream* json = this->JsonInput())
                return Derived::ReadStream(*json, record);
        }
        if constexpr (requires { Derived::ReadStream(this->input_.get(), record); }) {
            return Derived::ReadStream(this->input_.get(), record);
        } else {
            return ReadFields(this->input_.get(), Derived::Fields(), record);
        }
    }
    // Only hooks decide the result.
    bool WriteProperties(const PropertyList& record) override {
        if (CBinaryVectorOutput* binary = this->BinaryOutput()) {
            if constexpr (requires { Derived::WriteBinary(*binary, record, true); }) {
                return Derived::WriteBinary(*binary, record, StopsAtFailedHook());
            } else {
                return WriteFields(*binary, Derived::Fields(), record, StopsAtFailedHook());
            }
        }
        return WriteFields(this->output_.get(), Derived::Fields(), record, StopsAtFailedHook());
    }

protected:
    // NOLINTNEXTLINE(bugprone-exception-escape): as ResetRecord
    bool ResetKept() noexcept final {
        if constexpr (requires { Derived::ResetFields(this->record_); }) {
            return Derived::ResetFields(this->record_);
        } else {
            return ResetRecord(this->record_, Derived::Fields());
        }
    }

private:
    static constexpr bool StopsAtFailedHook() {
        if constexpr (requires { Derived::kStopAtFailedHook; }) {
            return Derived::kStopAtFailedHook;
        } else {
            return false;
        }
    }
};

template <typename Derived>
class CPayloadFieldConverter : public CFieldConverter<Derived, CPayloadConverter> {
public:
    using CFieldConverter<Derived, CPayloadConverter>::CFieldConverter;

    // A converter of the same class on the same stream, its record left empty.
    std::unique_ptr<CV::IConverter> CreateSibling() override {
        return this->template MakeOnSameStream<Derived>(false);
    }
};
