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
    // so the same name is the same pointer.
    static void Add(std::vector<Member>& pending, size_t mark, const Name* name,
                    CJsonValue* value) {
        if (pending.size() - mark < kLinearMembers) {
            for (size_t i = mark; i < pending.size(); ++i) {
                if (pending[i].name == name) {
                    pending[i].value = value;
                    return;
                }
            }
        }
        pending.push_back(Member{name, value});
    }

    // The pending members from mark on, distinct (the last of a repeated name wins), copied
    // into arena; pending drops them. count receives how many there are.
    static const Member* Build(CJsonArena& arena, std::vector<Member>& pending, size_t mark,
                               uint32_t& count);

    // The members as Build returned them.
    CJsonMemberIndex(const Member* members, uint32_t count) : members_(members), count_(count) {}

    // The value of the member whose name has these bytes, or null. Inline: every named read
    // of the busiest path comes through here.
    CJsonValue* Find(const char* name, size_t size) const {
        if (count_ <= kLinearMembers) {
            for (uint32_t i = 0; i < count_; ++i) {
                const Member& member = members_[i];
                if (member.name->size == size &&
                    CJsonNameStore::SameBytes(member.name->Bytes(), name, size))
                    return member.value;
            }
            return nullptr;
        }
        return FindIndexed(name, size);
    }

private:
    // With more than kLinearMembers, the members have in front of them: open addressing slots,
    // each the member's index + 1 (0 for empty) in the low half and its name hash in the high
    // half, then the slot mask. Repeats may leave no more than kLinearMembers distinct ones:
    // those are searched in order, index or not, which finds the same.
    using Slot = uint64_t;

    CJsonValue* FindIndexed(const char* name, size_t size) const;

    const Member* members_;
    uint32_t count_;
};
