// The message catalogue: the two fixed text tables (ids 4096..4127 and 5120..5150) and the
// translators that serve them to the diagnostic channels.
#pragma once

#include <cstdint>
#include <string>

namespace BM {

// Turns a message id into its wide printf format text; the empty text means "no message".
// Implementations are static objects only, so no virtual destructor.
class ITranslator {
public:
    virtual std::wstring Translate(uint32_t id) const = 0;  // slot 0

protected:
    ~ITranslator() = default;
};

namespace Catalogue {

inline constexpr uint32_t kTableAFirst = 4096;
inline constexpr uint32_t kTableALast = 4127;
inline constexpr uint32_t kTableBFirst = 5120;
inline constexpr uint32_t kTableBLast = 5150;

// The stored text of a catalogue id of either table, or null outside both. The pointer stays
// valid for the life of the module.
const wchar_t* Text(uint32_t id);

}  // namespace Catalogue
}  // namespace BM

// Serves table A.
class CBmMdgTranslator final : public BM::ITranslator {
public:
    std::wstring Translate(uint32_t id) const override;
    static CBmMdgTranslator& Instance();
};

namespace NativeBasics {

// Serves table B.
class CBmMdgTranslator final : public BM::ITranslator {
public:
    std::wstring Translate(uint32_t id) const override;
    static CBmMdgTranslator& Instance();
};

}  // namespace NativeBasics

// Serves no text at all.
class CDefaultTranslator final : public BM::ITranslator {
public:
    std::wstring Translate(uint32_t id) const override;
    static CDefaultTranslator& Instance();
};
