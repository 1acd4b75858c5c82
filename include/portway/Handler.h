// IHandler: one platform request handler with its sessions, browsers and subscriptions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <portway/Browser.h>
#include <portway/IdsUserAdmin.h>
#include <portway/Subscription.h>

// Three texts, handed to the platform in this order.
struct IdsSessionArgs {
    std::wstring first;
    std::wstring second;
    std::wstring third;
};

// A leading value the module does not read, then five texts handed to the platform in order.
struct DhSessionArgs {
    uint32_t reserved = 0;
    std::wstring first;
    std::wstring second;
    std::wstring third;
    std::wstring fourth;
    std::wstring fifth;
};

// Owned by the host (delete through the virtual destructor). The handler owns the browsers and
// subscriptions it hands out as raw pointers: they die with it, or with DestroyDHSession.
class IHandler {
public:
    virtual ~IHandler() = default;                                           // slot 0
    virtual bool CreateIDSSession(const IdsSessionArgs& args) = 0;           // slot 1
    virtual bool DestroyIDSSession() = 0;                                    // slot 2
    virtual bool CreateDSSession(const std::wstring& text) = 0;              // slot 3
    virtual bool DestroyDSSession() = 0;                                     // slot 4
    virtual bool CreateDHSession(const DhSessionArgs& args) = 0;             // slot 5
    virtual bool DestroyDHSession() = 0;  // slot 6: destroys browsers, then subscriptions, first
    virtual bool OpenBrowser(uint32_t kind) = 0;  // slot 7: kinds 0, 1, 2
    virtual CV::DH::IBrowser* GetBrowser(uint32_t kind) = 0;  // slot 8: null when none is open
    // slot 9: null when the platform refuses or the converter kind has no reader.
    virtual CV::DH::ISubscription* CreateSubscription(const std::string& topic,
                                                      uint32_t converterKind,
                                                      uint32_t value) = 0;
    virtual void DestroySubscription(CV::DH::ISubscription* subscription) = 0;  // slot 10
    virtual bool IsDHSessionConnected() = 0;                                    // slot 11
    // slot 12: opens an identity session; empty when that fails. The caller owns the result.
    virtual std::unique_ptr<CV::PW::IIdsUserAdmin> CreateUserAdmin(const IdsSessionArgs& args) = 0;
};
