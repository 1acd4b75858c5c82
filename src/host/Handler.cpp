/*
 * Manages one platform handler together with the sessions, browsers and subscriptions opened on
 * it. The host gets plain pointers to browsers and subscriptions, while ownership stays in the two
 * containers here. Closing the data hub session or destroying the object empties both containers
 * first, so those pointers are then no longer valid.
 */
#include "host/Handler.h"

#include <algorithm>
#include <utility>

#include <stratum/Stratum.h>

#include "converters/ConverterFactory.h"
#include "host/IdsUserAdmin.h"
#include "host/Subscription.h"

namespace {

constexpr size_t kInitialBrowserBuckets = 8;

}  // namespace

CHandler::CHandler(void* handler) : handler_(handler), browsers_(kInitialBrowserBuckets) {
    browsers_.max_load_factor(1.0f);
}

CHandler::~CHandler() {
    // Members are destroyed only after this body, so without this call the browsers and
    // subscriptions would outlive the handler they were created from.
    ReleaseBrowsersAndSubscriptions();
    if (handler_ != nullptr) ::ReleaseHandler(handler_);
}

void CHandler::ReleaseBrowsersAndSubscriptions() {
    browsers_.clear();
    // One by one from the front: vector::clear leaves the destruction order unspecified.
    for (auto& subscription : subscriptions_) subscription.reset();
    subscriptions_.clear();
}

const wchar_t* CHandler::BrowserKindName(uint32_t kind) {
    switch (kind) {
        case 0:
            return L"#";
        case 1:
            return L"report";  // the reporting server
        case 2:
            return L"runtime";  // the process runtime server
        // A kind without a name, such as 3, leads to an invalid CBrowser, and OpenBrowser then
        // returns false.
        default:
            return nullptr;
    }
}

bool CHandler::CreateIDSSession(const IdsSessionArgs& args) {
    return ::CreateIDSSession(handler_, args.first.c_str(), args.second.c_str(),
                              args.third.c_str());
}

bool CHandler::DestroyIDSSession() {
    return ::DestroyIDSSession(handler_);
}

bool CHandler::CreateDSSession(const std::wstring& text) {
    return ::CreateDSSession(handler_, text.c_str(), true);
}

bool CHandler::DestroyDSSession() {
    return ::DestroyDSSession(handler_);
}

bool CHandler::CreateDHSession(const DhSessionArgs& args) {
    return ::CreateDHSession(handler_, args.first.c_str(), args.second.c_str(), args.third.c_str(),
                             args.fourth.c_str(), args.fifth.c_str());
}

bool CHandler::DestroyDHSession() {
    // Done even if the platform then reports failure, so the host must open its browsers and
    // subscriptions again in either case.
    ReleaseBrowsersAndSubscriptions();
    return ::DestroyDHSession(handler_);
}

bool CHandler::OpenBrowser(uint32_t kind) {
    // An open browser is kept as it is, without asking whether it is still valid.
    if (browsers_.find(kind) != browsers_.end()) return true;
    auto browser = std::make_unique<CBrowser>(handler_, BrowserKindName(kind));
    // An invalid browser is not stored, so a later call for the same kind asks the platform again.
    if (!browser->IsValid()) return false;
    browsers_.emplace(kind, std::move(browser));
    return true;
}

CV::DH::IBrowser* CHandler::GetBrowser(uint32_t kind) {
    const auto found = browsers_.find(kind);
    // The pointer stays good while other kinds are opened, since a rehash moves the map's entries
    // but not the browsers they own.
    return found == browsers_.end() ? nullptr : found->second.get();
}

CV::DH::ISubscription* CHandler::CreateSubscription(const std::string& topic,
                                                    uint32_t converterKind, uint32_t value) {
    // The subscription owns each part as soon as it exists, so an exception releases them.
    auto subscription = std::make_unique<CV::DH::CSubscription>();
    if (handler_ != nullptr) {
        subscription->SetLibrarySubscription(::CreateSubscription(handler_, topic.c_str(), value));
    }
    subscription->SetConverter(ConverterFactoryInstance().Create(converterKind, true));
    // Returning here destroys the subscription along with the parts it was already given, and the
    // list is left unchanged.
    if (!subscription->IsValid()) return nullptr;
    // Taken before the move, which leaves the local pointer null.
    CV::DH::ISubscription* const created = subscription.get();
    subscriptions_.push_back(std::move(subscription));
    return created;
}

// The argument is only compared by address, never dereferenced, so null or a pointer that is not
// in the list is ignored.
void CHandler::DestroySubscription(CV::DH::ISubscription* subscription) {
    const auto found =
        std::find_if(subscriptions_.begin(), subscriptions_.end(),
                     [subscription](const auto& owned) { return owned.get() == subscription; });
    if (found == subscriptions_.end()) return;
    // Out of the list first, then destroyed (at the end of this scope).
    std::unique_ptr<CV::DH::ISubscription> removed = std::move(*found);
    // Later entries move down by one, which keeps the creation order that the release relies on.
    subscriptions_.erase(found);
}

bool CHandler::IsDHSessionConnected() {
    return handler_ != nullptr && ::IsDHSessionConnected(handler_);
}

std::unique_ptr<CV::PW::IIdsUserAdmin> CHandler::CreateUserAdmin(const IdsSessionArgs& args) {
    // Created before the session is opened, so a failed allocation here leaves no new session
    // behind. The admin borrows handler_ and must not be used after this CHandler is gone.
    auto admin = std::make_unique<CV::PW::IdsUserAdmin>(handler_);
    if (!::CreateIDSSession(handler_, args.first.c_str(), args.second.c_str(),
                            args.third.c_str())) {
        // Clearing the handler makes the check below return an empty pointer, the same result as
        // for a null handler_.
        admin->ForgetHandler();
    }
    if (!admin->HasHandler()) return {};
    return admin;
}
