// internal_shared.h: what the Microsoft library's sources take from the compiler runtime's internal
// header: the C runtime's heap and an owning pointer into it, the locale queries.
#pragma once
#include <crtdbg.h>
#include <stdlib.h>

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP unsigned int __cdecl ___lc_codepage_func(void);
_ACRTIMP unsigned int __cdecl ___lc_collate_cp_func(void);
_ACRTIMP wchar_t** __cdecl ___lc_locale_name_func(void);
#ifdef __cplusplus
}

// The compiler runtime's owning pointer to a block of its heap.
template <class T>
class __crt_unique_heap_ptr {
public:
    __crt_unique_heap_ptr() noexcept = default;
    explicit __crt_unique_heap_ptr(T* block) noexcept : block_(block) {}
    __crt_unique_heap_ptr(__crt_unique_heap_ptr&& other) noexcept : block_(other.block_) {
        other.block_ = nullptr;
    }
    __crt_unique_heap_ptr& operator=(__crt_unique_heap_ptr&& other) noexcept {
        if (this != &other) {
            free(block_);
            block_ = other.block_;
            other.block_ = nullptr;
        }
        return *this;
    }
    ~__crt_unique_heap_ptr() { free(block_); }
    explicit operator bool() const noexcept { return block_ != nullptr; }
    T* get() const noexcept { return block_; }
    T* detach() noexcept {
        T* block = block_;
        block_ = nullptr;
        return block;
    }

private:
    T* block_ = nullptr;
};
#define _malloc_crt_t(T, count) \
    __crt_unique_heap_ptr<T>(static_cast<T*>(malloc(sizeof(T) * (count))))
#endif
