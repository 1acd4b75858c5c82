#include "converters/Converter.h"

#include <utility>

#include "foundation/ReleaseOnReturn.h"
#include "serializer/BinaryVector.h"
#include "serializer/JsonInputStream.h"
#include "serializer/JsonOutputStream.h"
#include "serializer/PayloadStreams.h"
#include "serializer/URLEncoded.h"

namespace {

// Each stream and its embedded buffer come from one allocation.
std::shared_ptr<CInputStreamBase> MakeInputStream(uint32_t format) {
    switch (format) {
        case 0:
        case 1:
            return std::make_shared<CBinaryVectorInput>();
        case 2:
            return std::make_shared<CJsonInputStream>();
        case 3:
            return std::make_shared<CURLEncodedInput>();
        case 4:
            return std::make_shared<CPayloadInputStream>();
        default:
            return nullptr;
    }
}

std::shared_ptr<CV::IOutputStream> MakeOutputStream(uint32_t format) {
    switch (format) {
        case 0:
        case 1:
            return std::make_shared<CBinaryVectorOutput>();
        case 2:
            return std::make_shared<CJsonOutputStream>();
        case 3:
            return std::make_shared<CURLEncodedOutput>();
        case 4:
            return std::make_shared<CPayloadOutputStream>();
        default:
            return nullptr;
    }
}

}  // namespace

CConverter::CConverter(uint32_t format, bool input) {
    const bool binary = format == 0 || format == 1;
    if (input) {
        std::shared_ptr<CInputStreamBase> stream = MakeInputStream(format);
        ownInput_ = stream.get();
        if (binary) binaryInput_ = static_cast<CBinaryVectorInput*>(stream.get());
        // The envelope's stream reads its fields as the JSON one does (its reads are final).
        if (format == 2 || format == 4) jsonInput_ = static_cast<CJsonInputStream*>(stream.get());
        input_ = std::move(stream);
    } else {
        output_ = MakeOutputStream(format);
        if (binary) binaryOutput_ = static_cast<CBinaryVectorOutput*>(output_.get());
    }
}

CConverter::CConverter(const CConverter& parent)
    : CV::IConverter(),
      pool_(parent.pool_),
      output_(parent.output_),
      input_(parent.input_),
      ownInput_(parent.ownInput_),
      binaryInput_(parent.binaryInput_),
      jsonInput_(parent.jsonInput_),
      binaryOutput_(parent.binaryOutput_) {}

CConverter::~CConverter() {
    // The last of the family that the host holds: the kept ones go, and with them the pool.
    if (pool_ && !FamilyLivesOn()) pool_->ReleaseKept();
}

namespace {

// A kept text longer than this is freed, so that one large field does not stay held.
constexpr size_t kLongestKeptText = 256;
// A record a host grew beyond this many fields is freed as a whole, for the same reason.
constexpr size_t kMostKeptFields = 64;

template <typename Text>
void DropLong(Text& text) noexcept {
    if (text.capacity() > kLongestKeptText) text = Text();
}

}  // namespace

bool CConverter::ResetForReuse() noexcept {
    if (record_.capacity() > kMostKeptFields) PropertyList().swap(record_);
    // Resetting the fields releases hooks and long texts too.
    if (ResetKept()) return true;
    ReleaseHeld();
    return false;
}

[[gnu::always_inline]] inline bool CConverter::Retire() noexcept {
    if (!pool_->HasRoom()) return false;
    const bool reset = ResetForReuse();
    pool_->Keep(this, poolClass_, reset);  // which it still shares: no share to make on the way out
    return true;
}

void CConverter::operator delete(CConverter* converter, std::destroying_delete_t) {
    // The family is used by one thread at a time, so another member alive means that the pool
    // outlives this converter.
    if (converter->poolClass_ != nullptr && converter->FamilyLivesOn() && converter->Retire()) {
        return;
    }
    Dismiss(converter);
}

void CConverter::Dismiss(CConverter* converter) noexcept {
    void* block = dynamic_cast<void*>(converter);
    converter->~CConverter();
    ::operator delete(block);
}

void CConverter::ReleaseHeld() noexcept {
    for (PropertyValue& field : record_) {
        if (auto* wide = std::get_if<std::wstring>(&field)) {
            DropLong(*wide);
        } else if (auto* hook = std::get_if<std::function<bool()>>(&field)) {
            if (*hook) *hook = nullptr;  // what the hook holds of the host's is released now
        } else if (auto* narrow = std::get_if<std::string>(&field)) {
            DropLong(*narrow);
        }
    }
}

std::shared_ptr<CV::IInputStream> CConverter::GetInputStream() {
    return input_;
}

std::shared_ptr<CV::IOutputStream> CConverter::GetOutputStream() {
    return output_;
}

std::unique_ptr<CV::IConverter> CConverter::CreateSubConverter(uint32_t) {
    return nullptr;
}

std::unique_ptr<CV::IConverter> CConverter::CreateSibling() {
    return nullptr;
}

PropertyList& CConverter::GetProperties() {
    return record_;
}

namespace {

// The binary vector's object marks, inline in these and not in the converter's own functions,
// which then reach the other streams with no saved registers.
[[gnu::noinline]] bool BeginBinary(CBinaryVectorInput& input, const char* name, uint32_t version) {
    return input.BeginObject(name, version);
}

[[gnu::noinline]] bool BeginBinary(CBinaryVectorOutput& output, const char* name,
                                   uint32_t version) {
    return output.BeginObject(name, version);
}

template <typename Stream>
[[gnu::noinline]] bool EndBinary(Stream& stream) {
    return stream.End(0);
}

}  // namespace

// The members rather than GetInputStream and GetOutputStream, which copy the pointer: these
// run once per element. The binary vector's are called without the virtual call.
bool CConverter::BeginObject(const char* name, uint32_t version) {
    if (binaryInput_ != nullptr) return BeginBinary(*binaryInput_, name, version);
    if (input_) {
        uint32_t found = version;
        return input_->BeginObject(name, found);
    }
    if (binaryOutput_ != nullptr) return BeginBinary(*binaryOutput_, name, version);
    if (output_) return output_->BeginObject(name, version);
    return false;
}

bool CConverter::EndObject() {
    if (binaryInput_ != nullptr) return EndBinary(*binaryInput_);
    if (input_) return input_->End(0);
    if (binaryOutput_ != nullptr) return EndBinary(*binaryOutput_);
    if (output_) return output_->End(0);
    return false;
}

bool CConverter::ReadCollection(const char* name, std::function<void(size_t)> onCount,
                                std::function<bool(size_t)> readItem) {
    BM::ReleaseOnReturn release(onCount, readItem);
    if (!input_) return false;
    size_t count = 0;
    if (!input_->BeginCollection(name, count)) return false;
    onCount(count);
    for (size_t i = 0; i < count; ++i) {
        if (!readItem(i)) {
            input_->End(0);
            return false;
        }
    }
    return input_->End(count);
}

bool CConverter::ReadPropertyCollection(uint32_t index, std::function<void(size_t)> onCount,
                                        std::function<bool(size_t, ElementValue&)> storeItem) {
    BM::ReleaseOnReturn release(onCount, storeItem);
    if (!input_) return false;
    size_t count = 0;
    if (!input_->BeginCollection(GetPropertyName(index), count)) return false;
    onCount(count);
    for (size_t i = 0; i < count; ++i) {
        ElementValue element{false};
        if (!ReadElement(index, element) || !storeItem(i, element)) {
            input_->End(0);
            return false;
        }
    }
    return input_->End(0);
}

bool CConverter::WriteCollection(const char* name, size_t count,
                                 std::function<bool(size_t)> writeItem) {
    BM::ReleaseOnReturn release(writeItem);
    if (!output_) return false;
    if (!output_->BeginCollection(name, count)) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!writeItem(i)) {
            output_->End(0);
            return false;
        }
    }
    return output_->End(0);
}

bool CConverter::WritePropertyCollection(uint32_t index, size_t count,
                                         std::function<bool(size_t, ElementValue&)> fetchItem) {
    BM::ReleaseOnReturn release(fetchItem);
    if (!output_) return false;
    if (!output_->BeginCollection(GetPropertyName(index), count)) return false;
    if (count != 0) {
        // One element object for the whole collection: each fetch sees the previous element.
        ElementValue element{false};
        if (!fetchItem(0, element) || !CanWriteElement(index, element)) {
            output_->End(0);
            return false;
        }
        WriteElement(index, element);
        for (size_t i = 1; i < count; ++i) {
            if (!fetchItem(i, element)) {
                output_->End(0);
                return false;
            }
            WriteElement(index, element);
        }
    }
    return output_->End(0);
}

bool CConverter::CanWriteElement(uint32_t, const ElementValue&) {
    return false;
}

void CConverter::WriteElement(uint32_t, const ElementValue&) {}

bool CConverter::ReadElement(uint32_t, ElementValue&) {
    return false;
}

bool CConverter::LoadPayload(const DataSpan& payload) {
    if (ownInput_ == nullptr || ownInput_ != input_.get()) return false;
    ownInput_->BeginPayload(payload);
    return true;
}

CPayloadConverter::CPayloadConverter(uint32_t format, bool input) : CConverter(format, input) {}

CPayloadConverter::CPayloadConverter(const CConverter& parent) : CConverter(parent) {}

CPayloadConverter::~CPayloadConverter() = default;
