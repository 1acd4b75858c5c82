/*
 * Builds and searches the hash index that goes in front of the members of larger objects.
 * BuildIndexed lays out slots, mask and members as one arena block, and FindIndexed walks back
 * from the member pointer to reach the first two, so both must agree on that layout.
 */
#include "json/JsonMemberIndex.h"

#include <cstring>
#include <new>


const CJsonMemberIndex::Member* CJsonMemberIndex::BuildIndexed(CJsonArena& arena,
                                                               std::vector<Member>& pending,
                                                               size_t mark, uint32_t& count) {
    const size_t taken = pending.size() - mark;
    const Member* from = pending.data() + mark;
    // Slots for twice the members, rounded up to a power of two: short probe runs.
    if (taken > (size_t{1} << 30)) throw std::bad_alloc();
    // 13 members need at least 26 slots and get 32; 20 need 40 and get 64. At most half are ever
    // used, so each probe run meets an empty slot and ends.
    size_t capacity = 32;
    while (capacity < 2 * taken) capacity *= 2;
    auto* slots = static_cast<Slot*>(
        arena.Allocate((capacity + 1) * sizeof(Slot) + taken * sizeof(Member)));
    std::memset(slots, 0, capacity * sizeof(Slot));
    const size_t mask = capacity - 1;
    slots[capacity] = mask;
    auto* members = reinterpret_cast<Member*>(slots + capacity + 1);
    size_t distinct = 0;
    for (size_t i = 0; i < taken; ++i) {
        const Member& member = from[i];
        const uint32_t hash = member.name->hash;
        size_t at = hash & mask;
        for (;; at = (at + 1) & mask) {
            const Slot slot = slots[at];
            if (slot == 0) {
                members[distinct] = member;
                // Index plus one keeps a used slot nonzero even for the first member with a hash
                // of 0.
                slots[at] = (Slot{hash} << 32) | (distinct + 1);
                ++distinct;
                break;
            }
            Member& other = members[(slot & 0xFFFFFFFFu) - 1];
            if (other.name == member.name) {
                other.value = member.value;  // the last of a repeated name wins
                break;
            }
        }
    }
    // Members below mark belong to objects still being read and stay pending.
    pending.resize(mark);
    count = static_cast<uint32_t>(distinct);
    return members;
}

CJsonValue* CJsonMemberIndex::FindIndexed(const char* name, size_t size) const {
    // The word just before the members is the mask; with a mask of 31 the slots begin 33 words
    // before the members.
    const size_t mask = reinterpret_cast<const Slot*>(members_)[-1];
    const auto* slots = reinterpret_cast<const Slot*>(members_) - 1 - (mask + 1);
    const uint32_t hash = CJsonNameStore::Hash(name, size);
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot slot = slots[at];
        if (slot == 0) return nullptr;
        if ((slot >> 32) != hash) continue;
        const Member& member = members_[(slot & 0xFFFFFFFFu) - 1];
        if (member.name->size == size &&
            CJsonNameStore::SameBytes(member.name->Bytes(), name, size))
            return member.value;
    }
}
