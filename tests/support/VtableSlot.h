// Pins the virtual slot order of host-facing interfaces. On the Itanium C++ ABI a pointer to a
// virtual member function holds 1 + the byte offset of its entry in the vtable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace test {

// The raw vtable index of a virtual member function, or -1 for a non-virtual one.
template <typename F>
std::ptrdiff_t VtableIndex(F member) {
    static_assert(sizeof(F) == 2 * sizeof(void*), "Itanium member pointer expected");
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } representation;
    std::memcpy(&representation, &member, sizeof representation);
    if ((representation.pointer & 1) == 0) return -1;
    return static_cast<std::ptrdiff_t>((representation.pointer - 1) / sizeof(void*));
}

// The slot number of an interface whose slot 0 is its virtual destructor. The destructor takes
// two vtable entries on this ABI (complete and deleting), so slot k sits at index k + 1.
template <typename F>
std::ptrdiff_t InterfaceSlot(F member) {
    const std::ptrdiff_t index = VtableIndex(member);
    return index < 0 ? -1 : index - 1;
}

}  // namespace test
