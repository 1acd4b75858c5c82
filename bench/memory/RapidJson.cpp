// RapidJSON DOM with its default memory pool, whose chunks come from operator new here so that
// they are counted (its own default allocator calls malloc, which the count cannot see).
#include <rapidjson/document.h>

#include <cstring>
#include <new>

#include "memory/Measures.h"

namespace bench {
namespace {

class NewAllocator {
public:
    void* Malloc(size_t size) { return size != 0 ? ::operator new(size) : nullptr; }
    void* Realloc(void* original, size_t originalSize, size_t newSize) {
        if (newSize == 0) {
            Free(original);
            return nullptr;
        }
        void* block = ::operator new(newSize);
        if (original != nullptr) {
            std::memcpy(block, original, originalSize < newSize ? originalSize : newSize);
            Free(original);
        }
        return block;
    }
    static void Free(void* pointer) { ::operator delete(pointer); }
};

using Document =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<NewAllocator>,
                               NewAllocator>;

}  // namespace

bool HoldRapidJson(const PaddedPayload& text, const std::function<void()>& hold) {
    Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError()) return false;
    hold();
    return true;
}

}  // namespace bench
