// CHandler: one platform request handler with its sessions, its browsers (at most one per kind)
// and the subscriptions it created.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <portway/Handler.h>

#include "host/Browser.h"

class CHandler final : public IHandler {
public:
    explicit CHandler(void* handler);  // takes ownership of the platform handler
    CHandler(const CHandler&) = delete;
    CHandler& operator=(const CHandler&) = delete;
    ~CHandler() override;

    bool CreateIDSSession(const IdsSessionArgs& args) override;
    bool DestroyIDSSession() override;
    bool CreateDSSession(const std::wstring& text) override;
    bool DestroyDSSession() override;
    bool CreateDHSession(const DhSessionArgs& args) override;
    bool DestroyDHSession() override;
    bool OpenBrowser(uint32_t kind) override;
    CV::DH::IBrowser* GetBrowser(uint32_t kind) override;
    CV::DH::ISubscription* CreateSubscription(const std::string& topic, uint32_t converterKind,
                                              uint32_t value) override;
    void DestroySubscription(CV::DH::ISubscription* subscription) override;
    bool IsDHSessionConnected() override;
    std::unique_ptr<CV::PW::IIdsUserAdmin> CreateUserAdmin(const IdsSessionArgs& args) override;

    // The platform name of a browser kind, or null for a kind that has none.
    static const wchar_t* BrowserKindName(uint32_t kind);

private:
    // Browsers first, then subscriptions in creation order: the order the platform expects.
    void ReleaseBrowsersAndSubscriptions();

    void* const handler_;
    std::unordered_map<uint32_t, std::unique_ptr<CBrowser>> browsers_;
    std::vector<std::unique_ptr<CV::DH::ISubscription>> subscriptions_;  // creation order
};
