#include "json/JsonMemberIndex.h"

#include <algorithm>
#include <cstring>
#include <new>

const CJsonMemberIndex::Member* CJsonMemberIndex::BuildIndexed(CJsonArena& arena,
                                                               std::vector<Member>& pending,
                                                               size_t mark, uint32_t& count) {
    const size_t taken = pending.size() - mark;
    const Member* from = pending.data() + mark;
    // Slots for twice the members, rounded up to a power of two: short probe runs.
    if (taken > (size_t{1} << 30)) throw std::bad_alloc();
    size_t capacity = 32;
    while (capacity < 2 * taken) capacity *= 2;
    auto* slots =
        static_cast<Slot*>(arena.Allocate((capacity + 1) * sizeof(Slot) + taken * sizeof(Member)));
    std::memset(slots, 0, capacity * sizeof(Slot));
    const size_t mask = capacity - 1;
    slots[capacity] = mask;
    auto* members = reinterpret_cast<Member*>(slots + capacity + 1);
    size_t distinct = 0;
    uint64_t probes = 0;
    for (size_t i = 0; i < taken; ++i) {
        const Member& member = from[i];
        const uint32_t hash = member.name->hash;
        size_t at = hash & mask;
        for (size_t probe = 0;; ++probe, at = (at + 1) & mask) {
            if (probe == CJsonNameStore::kMostProbes) {
                CJsonNameStore::CountProbes(probes);
                return BuildOrdered(slots, capacity, pending, mark, count);
            }
            ++probes;
            const Slot slot = slots[at];
            if (slot == 0) {
                members[distinct] = member;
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
    CJsonNameStore::CountProbes(probes);
    pending.resize(mark);
    count = static_cast<uint32_t>(distinct);
    return members;
}

const CJsonMemberIndex::Member* CJsonMemberIndex::BuildOrdered(Slot* slots, size_t capacity,
                                                               std::vector<Member>& pending,
                                                               size_t mark, uint32_t& count) {
    const size_t taken = pending.size() - mark;
    const Member* from = pending.data() + mark;
    uint64_t steps = 0;
    const CJsonNameStore::Order order{&steps};
    // The members by name, a repeated name's in the order they came: the first of each run
    // keeps its place, the last its value. A document's names are held once, so the same
    // bytes are the same name.
    std::vector<uint32_t> sorted(taken);
    for (size_t i = 0; i < taken; ++i) sorted[i] = static_cast<uint32_t>(i);
    std::sort(sorted.begin(), sorted.end(), [from, &order](uint32_t a, uint32_t b) {
        if (from[a].name == from[b].name) return a < b;
        return order(from[a].name, from[b].name);
    });
    constexpr uint32_t kRepeat = UINT32_MAX;
    // By position: for the first of a name, where its last stands; kRepeat for the others.
    std::vector<uint32_t> last(taken, kRepeat);
    for (size_t run = 0; run < taken;) {
        size_t end = run + 1;
        while (end < taken && from[sorted[end]].name == from[sorted[run]].name) ++end;
        last[sorted[run]] = sorted[end - 1];
        run = end;
    }
    auto* members = reinterpret_cast<Member*>(slots + capacity + 1);
    std::vector<uint32_t> placed(taken);  // by position: where a first one went
    size_t distinct = 0;
    for (size_t i = 0; i < taken; ++i) {
        if (last[i] == kRepeat) continue;
        placed[i] = static_cast<uint32_t>(distinct);
        members[distinct++] = Member{from[i].name, from[last[i]].value};
    }
    // The indexes, a slot each, end right before the mask word, which says 0; there are at
    // least two slots a member.
    slots[capacity] = 0;
    Slot* byName = slots + capacity - distinct;
    size_t next = 0;
    for (size_t run = 0; run < taken; ++run) {
        if (last[sorted[run]] != kRepeat) byName[next++] = placed[sorted[run]];
    }
    CJsonNameStore::CountProbes(steps);
    pending.resize(mark);
    count = static_cast<uint32_t>(distinct);
    return members;
}

CJsonValue* CJsonMemberIndex::FindIndexed(const char* name, size_t size) const {
    const size_t mask = reinterpret_cast<const Slot*>(members_)[-1];
    if (mask == 0) return FindOrdered(name, size);
    const auto* slots = reinterpret_cast<const Slot*>(members_) - 1 - (mask + 1);
    const uint32_t hash = CJsonNameStore::Hash(name, size);
    size_t at = hash & mask;
    CJsonValue* value = nullptr;
    size_t probe = 0;
    // Every member lies within kMostProbes of its home slot: past them, the name is not here.
    while (probe < CJsonNameStore::kMostProbes) {
        const Slot slot = slots[at];
        ++probe;
        if (slot == 0) break;
        if ((slot >> 32) == hash) {
            const Member& member = members_[(slot & 0xFFFFFFFFu) - 1];
            if (member.name->size == size &&
                CJsonNameStore::SameBytes(member.name->Bytes(), name, size)) {
                value = member.value;
                break;
            }
        }
        at = (at + 1) & mask;
    }
    CJsonNameStore::CountProbes(probe);
    return value;
}

CJsonValue* CJsonMemberIndex::FindOrdered(const char* name, size_t size) const {
    const Slot* byName = reinterpret_cast<const Slot*>(members_) - 1 - count_;
    uint64_t steps = 0;
    const CJsonNameStore::Order order{&steps};
    const std::string_view wanted(name, size);
    const Slot* found = std::lower_bound(
        byName, byName + count_, wanted,
        [this, &order](Slot at, auto key) { return order(members_[at].name, key); });
    CJsonValue* value = nullptr;
    if (found != byName + count_ && members_[*found].name->size == size &&
        CJsonNameStore::SameBytes(members_[*found].name->Bytes(), name, size))
        value = members_[*found].value;
    CJsonNameStore::CountProbes(steps + 1);
    return value;
}
