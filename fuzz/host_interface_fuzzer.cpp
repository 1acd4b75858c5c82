// Fuzzes the host interface as a whole: the bytes are a script of host calls (handlers, sessions,
// browsers, subscriptions, user administration) against the stand-in platform library, whose
// answers, refusals and payloads the script chooses too. Callbacks read, return early, throw,
// destroy what they were called from, poll again or keep a converter for later. After each
// script everything is destroyed and the stand-in's accounting must balance: every buffer
// released exactly once, no handle left alive, none used after its release. A payload text may
// be grown past 64 KiB, so that polls read large documents too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <portway/Portway.h>

#include <stratum/StratumControl.h>

#include "FuzzSupport.h"
#include "host/BaseObject.h"
#include "hostile/HostReaders.h"

namespace {

// The script picks a slot with one byte modulo this count, so later steps often meet a handler
// that earlier ones left in some state.
constexpr size_t kHandlers = 3;
// Bounds the top-level steps only; steps run from inside callbacks are not counted here but
// limited by kMaxNesting.
constexpr size_t kMaxSteps = 48;
// Compared with nesting_ before a nested step starts. A top-level poll delivers at 1, its nested
// step runs at 2, a poll in that step delivers at 3 and may nest no further.
constexpr int kMaxNesting = 3;

// Turns the input into decisions, one byte at a time, so that the same input always makes the same
// choices. Past the end every byte reads as 0, which lets a step that has begun finish without a
// check at each choice.
class Script {
public:
    Script(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Done() const { return position_ >= size_; }
    uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    // The limit must not be 0, so callers check a container for being empty first. A byte of 23
    // with limit 20 gives 3; as one byte is drawn, no result exceeds 255.
    size_t Below(size_t limit) { return Byte() % limit; }
    bool Flag() { return (Byte() & 1) != 0; }
    // Gives at most limit - 1 bytes, and fewer when the script ends first: the loop stops there
    // instead of padding with zeros.
    stratum::Bytes Bytes(size_t limit) {
        const size_t count = Below(limit);
        stratum::Bytes bytes;
        for (size_t i = 0; i < count && !Done(); ++i) bytes.push_back(Byte());
        return bytes;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// A null handler means an empty slot, and then both lists are empty too: every path that resets
// the handler clears them.
struct HandlerSlot {
    std::unique_ptr<IHandler> handler;
    std::vector<CV::DH::ISubscription*> subscriptions;  // alive, owned by the handler
    std::vector<std::unique_ptr<CV::PW::IIdsUserAdmin>> admins;
};

// Thrown by a callback; the script carries on after it.
struct HostFault : std::runtime_error {
    HostFault() : std::runtime_error("host callback fault") {}
};

class Host {
public:
    explicit Host(Script& script) : script_(script) {}
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    // Runs before the entry point looks at the accounting, so whatever the script left open is
    // released by then.
    ~Host() {
        ReadKept();
        for (HandlerSlot& slot : slots_) DestroyHandler(slot);
    }

    // A HostFault thrown outside a poll ends the step here. It also skips the rest of that step,
    // such as its ReadKept call; the converters kept then wait for the next one.
    void Step() {
        try {
            StepUnguarded();
        } catch (const HostFault&) {
        }
    }

private:
    // A nested step draws its own slot, which may be the one whose callback is still running; that
    // is how a callback comes to lose its own handler.
    HandlerSlot& Slot() { return slots_[script_.Below(kHandlers)]; }

    void DestroyHandler(HandlerSlot& slot) {
        // The user administration objects use the handler's platform handle: they go first.
        slot.admins.clear();
        // The handler takes its subscriptions with it, so the raw pointers to them have to leave
        // the slot as well. On an empty slot all three steps do nothing.
        ForgetSubscriptions(slot);
        slot.handler.reset();
    }

    // The user administration objects stay, as they hang on the handler and not on this session;
    // the subscriptions are counted as gone with it.
    void DestroyDHSession(HandlerSlot& slot) {
        if (!slot.handler) return;
        ForgetSubscriptions(slot);
        slot.handler->DestroyDHSession();
    }

    // Acts only on a pointer the slot still lists, so asking again for a subscription already
    // destroyed does nothing. A listed one implies a live handler, which is why that is not
    // checked.
    void DestroySubscription(HandlerSlot& slot, CV::DH::ISubscription* subscription) {
        for (auto it = slot.subscriptions.begin(); it != slot.subscriptions.end(); ++it) {
            if (*it != subscription) continue;
            slot.subscriptions.erase(it);
            if (subscription == lastSubscription_) lastReader_ = nullptr;
            slot.handler->DestroySubscription(subscription);
            return;
        }
    }

    // A new subscription may take the address of one destroyed: the reader kept is then gone.
    void ForgetSubscriptions(HandlerSlot& slot) {
        for (const CV::DH::ISubscription* subscription : slot.subscriptions) {
            if (subscription == lastSubscription_) lastReader_ = nullptr;
        }
        slot.subscriptions.clear();
    }

    // Compares addresses and never follows the pointer, so it can be asked about a subscription
    // that is gone.
    static bool Alive(const HandlerSlot& slot, const CV::DH::ISubscription* subscription) {
        for (const CV::DH::ISubscription* alive : slot.subscriptions) {
            if (alive == subscription) return true;
        }
        return false;
    }

    // A payload text grown past 64 KiB, where a document shares its short numbers: a member
    // the reader does not know, holding from 1,400 to 5,480 small records, before the text's
    // last closing brace.
    static void Grow(stratum::Bytes& bytes, uint8_t size) {
        const auto brace = std::find(bytes.rbegin(), bytes.rend(), '}');
        if (brace == bytes.rend()) return;
        std::string padding = ",\"Padding\":[";
        const size_t count = 1400 + size_t{size} * 16;
        for (size_t i = 0; i < count; ++i) {
            padding += i == 0 ? "{\"Code\":" : ",{\"Code\":";
            padding += std::to_string(i % 7) + ",\"Text\":\"Halle_10.Presse160.Position_" +
                       std::to_string(i) + "\"}";
        }
        padding += ']';
        bytes.insert(brace.base() - 1, padding.begin(), padding.end());
    }

    // A payload: one of the built-in scenario's (runtime information, a provider list, user
    // information, perhaps grown) or raw script bytes, then perhaps cut short or with one byte
    // changed.
    stratum::Bytes Payload() {
        stratum::Bytes bytes;
        bool text = false;
        switch (script_.Below(4)) {
            case 0: {
                const std::vector<std::string> texts = stratum::DefaultPayloadTexts();
                const std::string& chosen = texts[script_.Below(texts.size())];
                bytes.assign(chosen.begin(), chosen.end());
                text = true;
                break;
            }
            case 1:
                bytes = stratum::DefaultProviders(static_cast<uint32_t>(script_.Below(3)));
                break;
            case 2:
                bytes = stratum::DefaultUserData();
                break;
            default:
                return script_.Bytes(64);
        }
        const uint8_t change = script_.Byte();
        if (text && (change & 0x40) != 0) Grow(bytes, script_.Byte());
        if (!bytes.empty() && (change & 1) != 0) bytes.resize(script_.Below(bytes.size()));
        if (!bytes.empty() && (change & 2) != 0) {
            bytes[script_.Below(bytes.size())] = script_.Byte();
        }
        return bytes;
    }

    // A shape of 0 gives the ordinary answer with both parts; each bit set departs from it. With
    // bit 2 the count is 0 to 7 whatever the length of the payload, so the two can disagree.
    stratum::PayloadAnswer PayloadAnswer() {
        stratum::PayloadAnswer answer;
        const uint8_t shape = script_.Byte();
        if ((shape & 1) == 0) answer.accompanying = stratum::Bytes{'n', 'a', 'm', 'e', 0};
        if ((shape & 2) == 0) answer.payload = Payload();
        if ((shape & 4) != 0) answer.count = script_.Below(8);
        answer.sameBuffer = (shape & 8) != 0;
        return answer;
    }

    // The argument is built before the call, so here the script gives the payload first and the
    // shape after it.
    stratum::BufferAnswer BufferAnswer(stratum::Bytes bytes) {
        stratum::BufferAnswer answer;
        const uint8_t shape = script_.Byte();
        if ((shape & 1) == 0) answer.bytes = std::move(bytes);
        if ((shape & 2) != 0) answer.count = script_.Below(8);
        return answer;
    }

    // A read through a converter that outlived its callback must fail: its bytes are gone.
    // Inside a callback an outer payload may still be loaded, so only at the top of the script.
    void ReadKept() {
        if (nesting_ != 0) return;
        for (std::unique_ptr<CV::IConverter>& converter : kept_) {
            fuzz::Require(!hostile::ReadAll(*converter).ok);
        }
        kept_.clear();
    }

    // What every callback may do with the converter it was handed, before its own action.
    bool UseReader(CV::IConverter& reader, uint8_t action) {
        // The high four bits of the action are used here and the low four are left to the caller.
        // B3 reads, keeps a converter, returns true and leaves action 3; 72 reads, keeps and then
        // throws, so its action 2 never runs.
        if ((action & 0x10) != 0) hostile::ReadAll(reader);
        if ((action & 0x20) != 0) {
            std::unique_ptr<CV::IConverter> sub = reader.CreateSubConverter(script_.Below(8));
            if (sub) kept_.push_back(std::move(sub));
        }
        if ((action & 0x40) != 0) throw HostFault();
        return (action & 0x80) != 0;
    }

    // Another step of the script from inside a callback.
    void Nested() {
        ++nesting_;
        const Leave leave{nesting_};
        StepUnguarded();
    }

    // Lowers the count on every way out, a HostFault included. Otherwise nesting_ would stay above
    // 0 and ReadKept would check nothing for the rest of the script.
    struct Leave {
        int& nesting;
        ~Leave() { --nesting; }
    };

    void Poll(HandlerSlot& slot, CV::DH::ISubscription* subscription) {
        ++nesting_;
        const Leave leave{nesting_};
        subscription->FetchPayloads([&, subscription](CV::IConverter& reader,
                                                      const uint8_t* accompanying) {
            fuzz::Require(accompanying != nullptr);
            const uint8_t action = script_.Byte();
            if (nesting_ == 1) {
                lastReader_ = &reader;
                lastSubscription_ = subscription;
            }
            const bool result = UseReader(reader, action);
            switch (action & 0x0F) {
                case 1:
                    DestroySubscription(slot, subscription);
                    break;
                case 2:
                    DestroyDHSession(slot);
                    break;
                case 3:
                    DestroyHandler(slot);
                    break;
                case 4: {
                    // Polling the subscription that is delivering must fail at once.
                    if (!Alive(slot, subscription)) break;
                    const size_t before = stratum::CallsOf("GetPayloadFromSubscription").size();
                    fuzz::Require(!subscription->FetchPayloads(
                        [](CV::IConverter&, const uint8_t*) { return true; }));
                    fuzz::Require(stratum::CallsOf("GetPayloadFromSubscription").size() == before);
                    break;
                }
                case 5:
                    if (nesting_ < kMaxNesting) Nested();
                    break;
                case 6:
                    if (Alive(slot, subscription)) {
                        DestroySubscription(slot, subscription);
                        hostile::ReadAll(reader);  // the reader lives until the callback returns
                    }
                    break;
                default:
                    break;
            }
            return result;
        });
    }

    void StepUnguarded() {
        HandlerSlot& slot = Slot();
        switch (script_.Below(20)) {
            case 0:
                if (!slot.handler) {
                    slot.handler = BaseObjectInstance().GetGlobals().CreateHandler(script_.Byte());
                }
                break;
            case 1:
                DestroyHandler(slot);
                break;
            case 2:
                if (slot.handler)
                    slot.handler->CreateDHSession(DhSessionArgs{0, L"a", L"b", L"c", L"d", L"e"});
                break;
            case 3:
                DestroyDHSession(slot);
                break;
            case 4:
                if (slot.handler) {
                    slot.handler->CreateIDSSession({L"user", L"password", L"domain"});
                    slot.handler->DestroyIDSSession();
                    slot.handler->CreateDSSession(L"store");
                    slot.handler->DestroyDSSession();
                    slot.handler->IsDHSessionConnected();
                }
                break;
            case 5:
                if (slot.handler)
                    slot.handler->OpenBrowser(static_cast<uint32_t>(script_.Below(4)));
                break;
            case 6:
            case 7:
                if (slot.handler) {
                    CV::DH::IBrowser* browser =
                        slot.handler->GetBrowser(static_cast<uint32_t>(script_.Below(3)));
                    if (browser == nullptr) break;
                    browser->GetProviders([&](CV::IConverter& reader) {
                        const uint8_t action = script_.Byte();
                        const bool result = UseReader(reader, action);
                        if ((action & 0x0F) == 1) DestroyDHSession(slot);
                        if ((action & 0x0F) == 2) DestroyHandler(slot);
                        if ((action & 0x0F) == 3 && nesting_ < kMaxNesting) Nested();
                        return result;
                    });
                    ReadKept();
                }
                break;
            case 8:
                if (slot.handler) {
                    CV::DH::ISubscription* created = slot.handler->CreateSubscription(
                        "topic", static_cast<uint32_t>(script_.Below(10)), script_.Byte());
                    if (created) slot.subscriptions.push_back(created);
                }
                break;
            case 9:
                if (!slot.subscriptions.empty()) {
                    DestroySubscription(
                        slot, slot.subscriptions[script_.Below(slot.subscriptions.size())]);
                }
                break;
            case 10:
            case 11:
            case 12:
                if (!slot.subscriptions.empty()) {
                    CV::DH::ISubscription* subscription =
                        slot.subscriptions[script_.Below(slot.subscriptions.size())];
                    try {
                        Poll(slot, subscription);
                    } catch (const HostFault&) {
                    }
                    // The subscription's reader is detached between polls too.
                    if (lastReader_ != nullptr && nesting_ == 0) {
                        fuzz::Require(!hostile::ReadAll(*lastReader_).ok);
                    }
                    lastReader_ = nullptr;
                    ReadKept();
                }
                break;
            case 13:
                if (slot.handler) {
                    std::unique_ptr<CV::PW::IIdsUserAdmin> admin =
                        slot.handler->CreateUserAdmin({L"user", L"password", L"domain"});
                    if (admin) slot.admins.push_back(std::move(admin));
                }
                break;
            case 14:
                if (!slot.admins.empty()) {
                    const size_t index = script_.Below(slot.admins.size());
                    CV::PW::IIdsUserAdmin* admin = slot.admins[index].get();
                    const std::vector<uint8_t> request = script_.Bytes(8);
                    admin->ValidateUserPassword(request);
                    admin->ChangeUserPassword(request);
                    admin->GetUserData(request, [&](CV::IConverter& reader) {
                        const uint8_t action = script_.Byte();
                        const bool result = UseReader(reader, action);
                        // The host may drop the object it was called through.
                        if ((action & 0x0F) == 1) slot.admins.erase(slot.admins.begin() + index);
                        if ((action & 0x0F) == 2) DestroyHandler(slot);
                        return result;
                    });
                    ReadKept();
                }
                break;
            case 15:
                stratum::SetPayloadsForAnyTopic(
                    {PayloadAnswer(), PayloadAnswer(), PayloadAnswer()});
                break;
            case 16:
                stratum::AppendPayload("subscription#" + std::to_string(1 + script_.Below(6)),
                                       PayloadAnswer());
                break;
            case 17:
                stratum::SetProviders(stratum::kBrowserKindNames[script_.Below(3)],
                                      BufferAnswer(Payload()));
                stratum::SetUserData(BufferAnswer(Payload()));
                break;
            case 18: {
                const uint8_t which = script_.Byte();
                stratum::SetResult(static_cast<stratum::Result>(which % 10), (which & 0x80) != 0);
                break;
            }
            default: {
                const uint8_t which = script_.Byte();
                stratum::SetHandlerRefused((which & 1) != 0);
                stratum::SetBrowserRefused((which & 2) != 0);
                stratum::SetSubscriptionRefused((which & 4) != 0);
                if ((which & 8) != 0) stratum::LoadDefaultScenario();
                break;
            }
        }
    }

    Script& script_;
    HandlerSlot slots_[kHandlers];
    // Converters that callbacks took with them, owned here until ReadKept has checked and dropped
    // them.
    std::vector<std::unique_ptr<CV::IConverter>> kept_;
    // The reader of the outermost subscription callback, while that subscription lives.
    CV::IConverter* lastReader_ = nullptr;
    // Only compared, never followed; it means something only while lastReader_ is set.
    const CV::DH::ISubscription* lastSubscription_ = nullptr;
    // 0 at the top of the script; each poll and each nested step adds one, while a provider or
    // user data callback adds none.
    int nesting_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallDiagnosticsOnce();
    stratum::Reset();
    stratum::LoadDefaultScenario();
    {
        // Declared before the host, so it is destroyed after it. The block ends before the counts
        // are read, because the host's destructor does the last releases.
        Script script(data, size);
        Host host(script);
        for (size_t step = 0; step < kMaxSteps && !script.Done(); ++step) host.Step();
    }
    const stratum::BufferStats buffers = stratum::Buffers();
    // The separate counters matter because a leak and a double release could cancel out in the
    // totals.
    fuzz::Require(buffers.live == 0 && buffers.doubleReleases == 0 &&
                  buffers.unknownReleases == 0 && buffers.nullReleases == 0 &&
                  buffers.released == buffers.handedOut);
    const stratum::HandleStats handles = stratum::Handles();
    fuzz::Require(handles.handlers == 0 && handles.browsers == 0 && handles.subscriptions == 0 &&
                  handles.unknownUses == 0);
    return 0;
}
