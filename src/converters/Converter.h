// CConverter: the payload-independent half of every converter (stream creation by format,
// object and collection operations, default element operations); CPayloadConverter: the base
// of the project converters, which travel in the payload envelope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>

#include <portway/Converter.h>
#include <portway/DataSpan.h>
#include <portway/Property.h>
#include <portway/Stream.h>

class CBinaryVectorInput;
class CBinaryVectorOutput;
class CConverterPool;
class CInputStreamBase;
class CJsonInputStream;

// Stream formats: 0 and 1 binary vector, 2 JSON, 3 URL-encoded, 4 payload envelope; any other
// number gives a converter without a stream.
class CConverter : public CV::IConverter {
public:
    // Creates the input (input true) or output stream of the format; the record stays empty.
    CConverter(uint32_t format, bool input);
    // Shares parent's streams and starts with an empty record: it is not a copy of the record.
    // Sub-converters and siblings are made this way, to work on the parent's stream position.
    CConverter(const CConverter& parent);
    CConverter& operator=(const CConverter&) = delete;
    // Members are declared so that the record goes first, then the input, then the output
    // stream, then the family's pool.
    ~CConverter() override;

    // Every converter is deleted through here (hosts delete through the virtual destructor):
    // one made by MakeOnSameStream goes back to its family's pool while the family lives on
    // and the pool has room; any other is destroyed and freed as usual.
    static void operator delete(CConverter* converter, std::destroying_delete_t);
    // Deletes a kept converter for its pool, freeing it rather than keeping it again.
    static void Dismiss(CConverter* converter) noexcept;

    // A T(*this) on the same stream, with InitProperties done when initialise is set: a
    // converter of the family's pool when T is pooled and one of class T is there, else a new
    // one.
    template <typename T>
    std::unique_ptr<T> MakeOnSameStream(bool initialise) const;

    // Whether the family's pool keeps converters of class T: only when T says so by naming
    // itself, `using PooledClass = T;`. A class derived from it names another class, so the
    // claim is not inherited. A pooled class adds no data member to CConverter (checked where
    // it is made): whatever it cached would reach the next converter handed out.
    template <typename T>
    static constexpr bool kPooled = requires {
        typename T::PooledClass;
        requires std::is_same_v<typename T::PooledClass, T>;
    };

    // For a converter kept between uses: the record back as InitProperties leaves it where that
    // cannot throw (true then), else only what the host handed in (hooks, long texts) released.
    bool ResetForReuse() noexcept;

    std::shared_ptr<CV::IInputStream> GetInputStream() override;
    std::shared_ptr<CV::IOutputStream> GetOutputStream() override;
    std::unique_ptr<CV::IConverter> CreateSubConverter(uint32_t index) override;  // empty
    std::unique_ptr<CV::IConverter> CreateSibling() override;                     // empty
    PropertyList& GetProperties() override;

    // The input stream if there is one, else the output stream; false without any stream. A
    // version found in the data goes no further than this call.
    bool BeginObject(const char* name, uint32_t version) override;
    bool EndObject() override;

    // A collection that opened is closed again on every path but an exception; one that failed
    // to open is not. Reading operations on a writer and writing ones on a reader return false.
    bool ReadCollection(const char* name, std::function<void(size_t)> onCount,
                        std::function<bool(size_t)> readItem) override;
    bool ReadPropertyCollection(uint32_t index, std::function<void(size_t)> onCount,
                                std::function<bool(size_t, ElementValue&)> storeItem) override;
    bool WriteCollection(const char* name, size_t count,
                         std::function<bool(size_t)> writeItem) override;
    // Only the first element passes through CanWriteElement.
    bool WritePropertyCollection(uint32_t index, size_t count,
                                 std::function<bool(size_t, ElementValue&)> fetchItem) override;

    bool CanWriteElement(uint32_t index, const ElementValue& element) override;  // false
    void WriteElement(uint32_t index, const ElementValue& element) override;     // nothing
    bool ReadElement(uint32_t index, ElementValue& element) override;            // false

    // The module's entry for a new payload: the reader's stream (shared with its sub-converters)
    // reads payload from its top level on. The same converter and record serve every payload.
    // An empty span detaches the stream from bytes about to be released, so that a read after
    // that fails instead of reaching them. False for a converter without a stream of its own.
    bool LoadPayload(const DataSpan& payload);

protected:
    // Made by the first MakeOnSameStream; kept converters share it too.
    mutable std::shared_ptr<CConverterPool> pool_;
    std::shared_ptr<CV::IOutputStream> output_;  // set for a writer
    std::shared_ptr<CV::IInputStream> input_;    // set for a reader
    PropertyList record_;

    // The streams again when they are the binary vector's (formats 0 and 1), else null: the
    // field loops call them without a virtual call per field.
    CBinaryVectorInput* BinaryInput() const { return binaryInput_; }
    CBinaryVectorOutput* BinaryOutput() const { return binaryOutput_; }
    // The input stream again when it is the JSON one (formats 2 and 4), else null: the field
    // loops read it without a virtual call, with the names' lengths known beforehand.
    CJsonInputStream* JsonInput() const { return jsonInput_; }

    // What InitProperties does, done as the converter goes into the pool when that cannot throw
    // (true then), so that it comes out in that state; false when it was not done.
    virtual bool ResetKept() noexcept { return false; }

private:
    template <typename T>
    static constexpr char kPoolClass = 0;  // its address tells a class apart in the pool

    // Whether a converter of the family other than this one and the kept ones is alive.
    bool FamilyLivesOn() const noexcept;
    // Into the pool, reset for reuse: what the host handed in goes now, as it would with the
    // converter; the record's storage and short texts stay. False when the pool is full.
    bool Retire() noexcept;
    // What the host handed in goes (hooks, long texts); short texts keep their storage.
    void ReleaseHeld() noexcept;
    // Out of the pool, as the CConverter(parent) of T would be; the fields stay (to be reset by
    // InitProperties, keeping their storage) only when keepFields is set.
    void Rejoin(const CConverter& parent, bool keepFields) noexcept;
    void MarkPooled(const void* poolClass) noexcept { poolClass_ = poolClass; }

    // input_ as the module's own stream, while input_ is still the stream made for the format.
    CInputStreamBase* ownInput_ = nullptr;
    CBinaryVectorInput* binaryInput_ = nullptr;
    CJsonInputStream* jsonInput_ = nullptr;
    CBinaryVectorOutput* binaryOutput_ = nullptr;
    // Set when made by MakeOnSameStream for a pooled class. The last member, and pointer-sized
    // like every other: CConverter ends without tail padding (see kEndsWithoutTailPadding).
    const void* poolClass_ = nullptr;
};

namespace ConverterLayout {

// A derived class's first member may sit in its base's tail padding (GCC and Clang put one
// there), so that sizeof(T) == sizeof(CConverter) proves T adds no data only while CConverter
// has none: a member added to CConverter that leaves some fails this.
struct TailProbe : CConverter {
    char probe;
};
inline constexpr bool kEndsWithoutTailPadding = sizeof(TailProbe) > sizeof(CConverter);
static_assert(kEndsWithoutTailPadding, "CConverter must end without tail padding");

}  // namespace ConverterLayout

// Built with format 4 by the factory; only its derived classes are ever made.
class CPayloadConverter : public CConverter {
public:
    CPayloadConverter(uint32_t format, bool input);
    explicit CPayloadConverter(const CConverter& parent);
    ~CPayloadConverter() override;
};

#include "converters/ConverterPool.h"

// Only with a pool. Each member and each kept converter holds one share.
inline bool CConverter::FamilyLivesOn() const noexcept {
    return pool_.use_count() > 1 + static_cast<long>(pool_->KeptCount());
}

inline void CConverter::Rejoin(const CConverter& parent, bool keepFields) noexcept {
    if (pool_ != parent.pool_) pool_ = parent.pool_;  // the pool it was kept by, as a rule
    if (output_ != parent.output_) output_ = parent.output_;
    if (input_ != parent.input_) input_ = parent.input_;
    ownInput_ = parent.ownInput_;
    binaryInput_ = parent.binaryInput_;
    jsonInput_ = parent.jsonInput_;
    binaryOutput_ = parent.binaryOutput_;
    if (!keepFields) record_.clear();
}

// Inline in each CreateSubConverter and CreateSibling, Rejoin with it: handing a kept converter
// out again is a few loads and stores, less than the calls around them cost.
template <typename T>
[[gnu::always_inline]] inline std::unique_ptr<T> CConverter::MakeOnSameStream(
    bool initialise) const {
    if (!pool_) pool_ = std::make_shared<CConverterPool>();
    std::unique_ptr<T> made;
    bool initialised = false;
    if constexpr (kPooled<T>) {
        // Only then is a kept T in the state a new one is in once CConverter's part is.
        static_assert(sizeof(T) == sizeof(CConverter) && ConverterLayout::kEndsWithoutTailPadding,
                      "a pooled converter class adds data of its own");
        bool reset = false;
        if (CConverter* kept = pool_->Take(&kPoolClass<T>, reset)) {
            kept->Rejoin(*this, initialise);
            initialised = initialise && reset;
            made.reset(static_cast<T*>(kept));
        }
    }
    if (!made) {
        made = std::make_unique<T>(*this);
        if constexpr (kPooled<T>) made->MarkPooled(&kPoolClass<T>);
    }
    if (initialise && !initialised) made->InitProperties();
    return made;
}
