// CConverterPool: the converters that one family (a converter, its sub-converters and their
// siblings, all on one stream) keeps when the host deletes them, to be handed out again as the
// next sub-converter or sibling of the same class (one that asks for it, CConverter::kPooled),
// so that a converter per collection element does not cost its object's, its record's and its
// text fields' allocations every time. A host sees no difference: it still owns each converter
// it gets and deletes it through the virtual destructor, and what it gets is in the state a new
// one would be in.
#pragma once

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PORTWAY_POISON_KEPT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PORTWAY_POISON_KEPT 1
#endif

class CConverter;

// Used by one thread at a time, as the family is; shared by the family's converters, the kept
// ones included (so that one handed out again needs no new share): the last of the family
// that the host holds deletes the kept ones as it goes (ReleaseKept), which frees the pool. It
// keeps a bounded number.
class CConverterPool {
public:
    CConverterPool();
    ~CConverterPool();
    CConverterPool(const CConverterPool&) = delete;
    CConverterPool& operator=(const CConverterPool&) = delete;

    bool HasRoom() const noexcept { return count_ < kMostKept; }
    size_t KeptCount() const noexcept { return count_; }
    // Only when HasRoom(); type tells the converter's class, reset whether its record was reset
    // to what InitProperties makes.
    void Keep(CConverter* converter, const void* type, bool reset) noexcept {
        kept_[count_++] = {type, converter, reset};
        Hide(converter);
    }
    // A converter of class type kept before, with reset as it was kept, or null; the caller
    // owns it again.
    CConverter* Take(const void* type, bool& reset) noexcept {
        for (size_t i = count_; i-- > 0;) {
            if (kept_[i].type == type) {
                CConverter* converter = kept_[i].converter;
                reset = kept_[i].reset;
                kept_[i] = kept_[--count_];
                Show(converter);
                return converter;
            }
        }
        return nullptr;
    }
    // Deletes every kept converter (each then frees itself rather than coming back).
    void ReleaseKept() noexcept;

private:
    // More than a family has alive at once in the deepest nesting that the typed converters read.
    static constexpr size_t kMostKept = 16;

    // What is known of a kept converter lives here, not in the converter: a member of its own
    // would take CConverter's tail, which pooled classes must leave empty.
    struct Kept {
        const void* type;
        CConverter* converter;
        bool reset;
    };
    Kept kept_[kMostKept];  // the first count_ are kept; in place, so Keep never allocates
    size_t count_ = 0;

    // A kept converter is a deleted one as far as the host knows: under AddressSanitizer its
    // object is poisoned while kept, so that a host's use after delete is still reported.
#if defined(PORTWAY_POISON_KEPT)
    static void Hide(CConverter* converter) noexcept;
    static void Show(CConverter* converter) noexcept;
#else
    static void Hide(CConverter*) noexcept {}
    static void Show(CConverter*) noexcept {}
#endif
};
