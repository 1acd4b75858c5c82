// CGlobals: the globals service (data hubs, user/store text mapping, request handlers), a thin
// copying wrapper over the platform library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <portway/Globals.h>

class CGlobals final : public IGlobals {
public:
    std::vector<std::wstring> GetDataHubs(bool flag) override;
    std::wstring User2Store(const std::wstring& text) override;
    std::wstring Store2User(const std::wstring& text) override;
    std::unique_ptr<IHandler> CreateHandler(uintptr_t value) override;
};

// The static instance, built at load and never deleted.
CGlobals& GlobalsInstance();
