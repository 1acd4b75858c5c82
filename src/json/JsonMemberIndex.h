// CJsonMemberIndex: the layout of an object's members in the arena, built once the closing
// brace is read and searched by every named read. Small objects are a plain array searched in
// order; larger ones carry a hash index in front of the array. Nobody else computes an offset
// into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "json/JsonArena.h"
#include "json/JsonNames.h"
#include "json/JsonValue.h"

class CJsonMemberIndex {
public:
    using Member = CJsonObject::Member;
    using Name = CJsonObject::Name;

    // Objects with more members than this get a hash index; smaller ones are searched in order.
    static constexpr size_t kLinearMembers = 12;

    // Appends a member to the pending ones of the object that starts at mark. While the object
    // is small enough to be searched in order, a repeated name replaces its value at once; a
    // larger object sorts out repeats when it is built. Names of one document are held once,
    // so the same name is the same pointer. seen (zero for a new object) has a bit per name id
    // modulo 64 of the members added: only a name whose bit is set can be a repeat.
    static void Add(std::vector<Member>& pending, size_t mark, const Name* name, CJsonValue* value,
                    uint64_t& seen) {
        const uint64_t bit = uint64_t{1} << (name->id & 63);
        if ((seen & bit) != 0 && pending.size() - mark < kLinearMembers) {
            for (size_t i = mark; i < pending.size(); ++i) {
                if (pending[i].name == name) {
                    pending[i].value = value;
                    return;
                }
            }
        }
        seen |= bit;
        pending.push_back(Member{name, value});
    }

    // The pending members from mark on, distinct (the last of a repeated name wins), copied
    // into arena; pending drops them. count receives how many there are.
    // Inline for the small objects that most are.
    static const Member* Build(CJsonArena& arena, std::vector<Member>& pending, size_t mark,
                               uint32_t& count) {
        const size_t taken = pending.size() - mark;
        if (taken > kLinearMembers) return BuildIndexed(arena, pending, mark, count);
        count = static_cast<uint32_t>(taken);
        if (taken == 0) return nullptr;
        auto* members = static_cast<Member*>(arena.Allocate(taken * sizeof(Member)));
        // Element by element: a few members, where a block copy costs more to start than to do.
        const Member* from = pending.data() + mark;
        for (size_t i = 0; i < taken; ++i) members[i] = from[i];
        pending.resize(mark);
        return members;
    }

    // The members as Build returned them.
    CJsonMemberIndex(const Member* members, uint32_t count) : members_(members), count_(count) {}

    // The value of the member whose name has these bytes, or null. Inline: every named read
    // of the busiest path comes through here. Readers ask for the members in about the order
    // they stand, so a small object is searched from next on, which names the member after the
    // one found last (any value finds the same: the names are distinct); it is updated.
    CJsonValue* Find(const char* name, size_t size, uint8_t& next) const {
        if (count_ <= kLinearMembers) {
            uint32_t i = next < count_ ? next : 0;
            for (uint32_t left = count_; left != 0; --left) {
                const Member& member = members_[i];
                ++i;
                if (member.name->size == size &&
                    CJsonNameStore::SameBytes(member.name->Bytes(), name, size)) {
                    next = static_cast<uint8_t>(i);
                    return member.value;
                }
                if (i == count_) i = 0;
            }
            return nullptr;
        }
        return FindIndexed(name, size);
    }

private:
    // With more than kLinearMembers, the members have in front of them: open addressing slots,
    // each the member's index + 1 (0 for empty) in the low half and its name hash in the high
    // half, then the slot mask. Each member lies within CJsonNameStore::kMostProbes slots of its
    // home. Where the hash could not place them so, the mask word is 0 and right before it stand
    // the member indexes, a slot each, in the order of their names (CJsonNameStore::Order),
    // searched by halves. Repeats may leave no more than kLinearMembers distinct ones: those are
    // searched in order, index or not, which finds the same.
    using Slot = uint64_t;

    CJsonValue* FindIndexed(const char* name, size_t size) const;
    CJsonValue* FindOrdered(const char* name, size_t size) const;
    // Build for more than kLinearMembers.
    static const Member* BuildIndexed(CJsonArena& arena, std::vector<Member>& pending, size_t mark,
                                      uint32_t& count);
    // The ordered form, into the room that BuildIndexed took: slots, of capacity Slots, and
    // the members after them.
    static const Member* BuildOrdered(Slot* slots, size_t capacity, std::vector<Member>& pending,
                                      size_t mark, uint32_t& count);

    const Member* members_;
    uint32_t count_;
};

template <size_t Size>
const CJsonValue* CJsonObject::FindConstant(const char* name) const {
    return CJsonMemberIndex(members_, count_).Find(name, Size, nextLookup_);
}
