// Pins the virtual slot order of host-facing interfaces on both C++ ABIs.
// Itanium (Linux, MinGW-w64): a pointer to a virtual member function holds 1 + the byte offset of
// its vtable entry. Microsoft: it points to a thunk that loads the vtable from the object and
// jumps through the entry, `mov rax,[rcx]` then `jmp [rax+offset]` (or `mov rax,[rax+offset]` and
// a jump through rax); the offset is read from the thunk's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <portway/VirtualOverloads.h>

namespace test {

#if PORTWAY_MICROSOFT_ABI

// The vtable byte offset a vcall thunk jumps through, or -1 for code that is no such thunk.
inline std::ptrdiff_t ThunkVtableOffset(const unsigned char* code) {
    // An incrementally linked image reaches the thunk through a relative jump.
    for (int hops = 0; hops < 4 && code[0] == 0xE9; ++hops) {
        int32_t relative = 0;
        std::memcpy(&relative, code + 1, sizeof relative);
        code += 5 + relative;
    }
    // An unoptimised thunk saves `this` first; the vtable load follows within a few bytes.
    int start = 0;
    while (start < 24 &&
           !(code[start] == 0x48 && code[start + 1] == 0x8B && code[start + 2] == 0x01))
        ++start;
    if (start == 24) return -1;  // no mov rax,[rcx]
    const unsigned char* entry = code + start + 3;
    auto displacement = [](const unsigned char* modrm, unsigned mod) -> std::ptrdiff_t {
        if (mod == 0) return 0;
        if (mod == 1) return static_cast<signed char>(modrm[1]);
        int32_t value = 0;
        std::memcpy(&value, modrm + 1, sizeof value);
        return value;
    };
    // jmp [rax+offset]
    if (entry[0] == 0xFF && (entry[1] & 0x3F) == 0x20 && (entry[1] >> 6) < 3)
        return displacement(entry + 1, entry[1] >> 6);
    // mov rax,[rax+offset], then a jump through rax or through the control-flow guard's check.
    if (entry[0] == 0x48 && entry[1] == 0x8B && (entry[2] & 0x3F) == 0x00 && (entry[2] >> 6) < 3)
        return displacement(entry + 2, entry[2] >> 6);
    return -1;
}

// The raw vtable index of a virtual member function, or -1 for a non-virtual one.
template <typename F>
std::ptrdiff_t VtableIndex(F member) {
    static_assert(sizeof(F) == sizeof(void*),
                  "single-inheritance Microsoft member pointer expected");
    const unsigned char* code = nullptr;
    std::memcpy(&code, &member, sizeof code);
    const std::ptrdiff_t offset = ThunkVtableOffset(code);
    if (offset < 0 || offset % sizeof(void*) != 0) return -1;
    return offset / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// The slot number of an interface whose slot 0 is its virtual destructor. The destructor takes
// one vtable entry on this ABI, so slot k sits at index k.
template <typename F>
std::ptrdiff_t InterfaceSlot(F member) {
    return VtableIndex(member);
}

#else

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

#endif

}  // namespace test
