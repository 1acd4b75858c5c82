// Included before the Microsoft library's filesystem.cpp (and only there): the Windows 10 SDK
// declarations it uses that Wine's headers lack. The functions themselves exist in Wine's
// kernel32, except CopyFile2 (WineGaps.cpp).
#pragma once
#include <windows.h>

#include <memory>
#include <stdlib.h>

extern "C" {
typedef struct _FILE_ID_128 {
    BYTE Identifier[16];
} FILE_ID_128;

typedef struct _FILE_ID_INFO {
    ULONGLONG VolumeSerialNumber;
    FILE_ID_128 FileId;
} FILE_ID_INFO;

typedef struct _FILE_DISPOSITION_INFO_EX {
    DWORD Flags;
} FILE_DISPOSITION_INFO_EX;

#define FILE_DISPOSITION_FLAG_DELETE 0x00000001
#define FILE_DISPOSITION_FLAG_POSIX_SEMANTICS 0x00000002
#define FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE 0x00000010
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2

typedef struct _CREATEFILE2_EXTENDED_PARAMETERS {
    DWORD dwSize;
    DWORD dwFileAttributes;
    DWORD dwFileFlags;
    DWORD dwSecurityQosFlags;
    LPSECURITY_ATTRIBUTES lpSecurityAttributes;
    HANDLE hTemplateFile;
} CREATEFILE2_EXTENDED_PARAMETERS;

WINBASEAPI HANDLE WINAPI CreateFile2(LPCWSTR, DWORD, DWORD, DWORD,
                                     CREATEFILE2_EXTENDED_PARAMETERS*);
WINBASEAPI DWORD WINAPI GetTempPath2W(DWORD, LPWSTR);
_ACRTIMP unsigned int __cdecl ___lc_codepage_func(void);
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
#define _malloc_crt_t(T, count) __crt_unique_heap_ptr<T>(static_cast<T*>(malloc(sizeof(T) * (count))))
