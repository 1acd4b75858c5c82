// IGlobals: data hubs, user/store text mapping and request handlers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <portway/Handler.h>

class IGlobals {
public:
    virtual ~IGlobals() = default;  // slot 0; the static instance is never deleted
    virtual std::vector<std::wstring> GetDataHubs(bool flag) = 0;          // slot 1
    virtual std::wstring User2Store(const std::wstring& text) = 0;         // slot 2: empty: none
    virtual std::wstring Store2User(const std::wstring& text) = 0;         // slot 3: empty: none
    virtual std::unique_ptr<IHandler> CreateHandler(uintptr_t value) = 0;  // slot 4: empty: refused
};
