// CConverterPool: the converters that one family (a converter, its sub-converters and their
// siblings, all on one stream) keeps when the host deletes them, to be handed out again as the
// next sub-converter or sibling of the same class, so that a converter per collection element
// does not cost its object's, its record's and its text fields' allocations every time. A host
// sees no difference: it still owns each converter it gets and deletes it through the virtual
// destructor, and what it gets is in the state a new one would be in.
#pragma once

#include <cstddef>
#include <vector>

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

    bool HasRoom() const noexcept { return kept_.size() < kept_.capacity(); }
    size_t KeptCount() const noexcept { return kept_.size(); }
    // Only when HasRoom(); type tells the converter's class.
    void Keep(CConverter* converter, const void* type) noexcept;
    // A converter of class type kept before, or null; the caller owns it again.
    CConverter* Take(const void* type) noexcept;
    // Deletes every kept converter (each then frees itself rather than coming back).
    void ReleaseKept() noexcept;

private:
    struct Kept {
        const void* type;
        CConverter* converter;
    };
    std::vector<Kept> kept_;
};
