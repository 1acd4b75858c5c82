#include "Demo.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>
#include <vector>

#include "Decode.h"
#include "ExitCodes.h"
#include "PayloadRead.h"
#include "RecordReader.h"
#include "Session.h"
#include "Text.h"

namespace host {
namespace {

// The start argument that makes the stand-in serve a scenario folder (its second argument is
// then the folder's path as a narrow text).
constexpr uint32_t kScenarioDirectoryArgument = 1;
constexpr uint32_t kRuntimeInformationKind = 3;
constexpr unsigned kUserInformationKind = 8;
constexpr uint32_t kSubscriptionValue = 0;
// Bounds the scan as well as the output: AccompanyingText gets a pointer without a length, so it
// reads at most this many bytes.
constexpr size_t kMaxAccompanyingShown = 120;
// Polls stop here even if the platform keeps delivering: a demo must end.
constexpr int kMaxPolls = 100;

// Indexed by browser kind, so the entries must stay in kind order and cover the loop in Providers,
// which runs over 0 to 2.
const char* const kBrowserKindLabels[] = {"data hub (#)", "reporting server", "runtime server"};
// Serves both as table headings and as the field names looked up in each provider record, so
// rewording a heading also changes the lookup.
const char* const kProviderColumns[] = {"Type", "InstanceID", "IsOnline", "ProviderName",
                                        "Version"};

// Empty when the path names a folder; otherwise why not.
std::string FolderProblem(const std::string& path) {
    std::error_code code;
    const auto status = std::filesystem::status(path, code);
    // In the tool's own words: every system spells this one differently.
    if (status.type() == std::filesystem::file_type::not_found) return "no such folder";
    if (code) return code.message();
    if (!std::filesystem::is_directory(status)) return "not a folder";
    return {};
}

// Strips one pair of surrounding quotes and leaves escapes inside untouched. The size test keeps a
// lone quote character as it is, since its front and back are the same character.
std::string Unquoted(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

// Columns padded by display width, so that wide characters and emoji keep them aligned.
void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
        }
    }
    for (const auto& row : rows) {
        std::string line = "  ";
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // Pads to the widest cell plus a gap of two: a cell 4 wide in a column 10 wide gets 8
            // spaces. The subtraction cannot go below zero, because the first pass took the
            // maximum over the same rows.
            if (c + 1 < row.size()) line += std::string(widths[c] - DisplayWidth(row[c]) + 2, ' ');
        }
        // An empty last cell leaves no padding behind.
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << "\n";
    }
}

// The stand-in's accompanying buffer is a NUL-terminated text naming the payload.
std::string AccompanyingText(const uint8_t* accompanying) {
    std::string text;
    // The cap is tested before the byte is read; a longer text is cut without a mark.
    for (size_t i = 0; i < kMaxAccompanyingShown && accompanying[i] != 0; ++i) {
        text += static_cast<char>(accompanying[i]);
    }
    return text;
}

// Why a payload's record is not shown: a read that fails or leaves bytes over may be of another
// kind, whose texts would stand under this kind's names.
std::string NotWhole(const PayloadRead& read, const char* what) {
    return std::string("the ") + what +
           (read.complete ? " is not one record of its kind: " + LeftOverText(read)
                          : std::string(" could not be read completely (see the diagnostics)")) +
           "; it is not shown";
}

// Keeps references into the Session and the output stream, so both must outlive it.
class Demo {
public:
    Demo(std::ostream& out, Session& session) : out_(out), base_(session.Base()) {}

    bool Run();

private:
    void DataHubs();
    bool Providers(IHandler& handler);
    bool Subscription(IHandler& handler);
    bool UserInformation(IHandler& handler);
    void TextMapping(const RecordNode& user);
    void Section(const char* title) { out_ << "\n== " << title << "\n"; }
    // Failures go to stderr, apart from the records, so that a script sees them as such.
    static void Failure(const std::string& what) { std::cerr << "portway-host: " << what << "\n"; }
    // Hands the result back so that the caller decides whether it counts. Run lets only
    // CreateDHSession affect the outcome; the other steps are just shown.
    bool Step(const char* what, bool result) {
        out_ << "  " << what << ": " << (result ? "true" : "false") << "\n";
        return result;
    }

    std::ostream& out_;
    IBaseObject& base_;
    // Filled by DataHubs and read by Run for the first session argument.
    std::vector<std::wstring> hubs_;
};

bool Demo::Run() {
    DataHubs();

    Section("request handler");
    std::unique_ptr<IHandler> handler = base_.GetGlobals().CreateHandler(1);
    if (!handler) {
        Failure("the platform refused a request handler");
        return false;
    }
    out_ << "  handler created\n";
    DhSessionArgs dh{};
    dh.first = hubs_.empty() ? L"" : hubs_.front();
    dh.second = L"portway-host";
    dh.third = L"demo";
    dh.fourth = L"";
    dh.fifth = L"";
    bool ok = Step("CreateDHSession", handler->CreateDHSession(dh));
    Step("IsDHSessionConnected", handler->IsDHSessionConnected());

    // The call stands left of && so that each section runs even after an earlier failure; with ok
    // first, one failure would skip the rest.
    ok = Providers(*handler) && ok;
    ok = Subscription(*handler) && ok;
    ok = UserInformation(*handler) && ok;

    Section("shutdown");
    // The session is ended through the handler, so this has to come before the handler is
    // released.
    Step("DestroyDHSession", handler->DestroyDHSession());
    handler.reset();
    out_ << "  handler released\n";
    return ok;
}

void Demo::DataHubs() {
    IGlobals& globals = base_.GetGlobals();
    Section("data hubs");
    hubs_ = globals.GetDataHubs(true);
    if (hubs_.empty()) out_ << "  (none)\n";
    for (const std::wstring& hub : hubs_) out_ << "  - " << ToUtf8(hub) << "\n";
}

bool Demo::Providers(IHandler& handler) {
    Section("providers");
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"Browser"});
    for (const char* column : kProviderColumns) rows.front().push_back(column);
    bool ok = true;
    for (uint32_t kind = 0; kind < 3; ++kind) {
        if (!handler.OpenBrowser(kind)) {
            Failure("browser kind " + std::to_string(kind) + ": the platform gave no browser");
            ok = false;
            continue;
        }
        PayloadRead read;
        RecordNode list;
        const bool delivered = handler.GetBrowser(kind)->GetProviders([&](CV::IConverter& reader) {
            read = ReadPayload(reader, "Providers", true, StreamBytes(reader), list);
            return read.complete;
        });
        if (!delivered && list.fields.empty()) {
            out_ << "  browser kind " << kind << ": no provider list from the platform: skipped\n";
            continue;
        }
        if (!read.Whole()) {
            Failure("browser kind " + std::to_string(kind) + ": " +
                    NotWhole(read, "provider list"));
            ok = false;
            continue;
        }
        for (const RecordField& container : list.fields) {
            for (const RecordNode& provider : container.objects) {
                std::vector<std::string> row{kBrowserKindLabels[kind]};
                for (const char* column : kProviderColumns) {
                    row.push_back(Unquoted(FieldValue(provider, column)));
                }
                rows.push_back(std::move(row));
            }
        }
    }
    if (rows.size() == 1) {
        out_ << "  (no providers)\n";
    } else {
        PrintTable(out_, rows);
    }
    return ok;
}

bool Demo::Subscription(IHandler& handler) {
    Section("subscription");
    out_ << "  topic " << Quoted(kDemoTopic) << ", converter kind " << kRuntimeInformationKind
         << " (runtime information)\n";
    CV::DH::ISubscription* subscription =
        handler.CreateSubscription(kDemoTopic, kRuntimeInformationKind, kSubscriptionValue);
    if (subscription == nullptr) {
        Failure("the platform refused the subscription");
        return false;
    }
    bool ok = true;
    int payloads = 0;
    int polls = 0;
    bool delivered = true;
    while (delivered && polls < kMaxPolls) {
        ++polls;
        delivered =
            subscription->FetchPayloads([&](CV::IConverter& reader, const uint8_t* accompanying) {
                ++payloads;
                out_ << "\n  payload " << payloads << " (" << AccompanyingText(accompanying)
                     << ")\n";
                RecordNode record;
                const PayloadRead read =
                    ReadPayload(reader, "RuntimeInformation", false, StreamBytes(reader), record);
                if (read.Whole()) {
                    PrintRecord(out_, record, 2);
                } else {
                    Failure("payload " + std::to_string(payloads) + ": " +
                            NotWhole(read, "runtime information"));
                    ok = false;
                }
                return read.complete;
            });
    }
    out_ << "\n  " << payloads << " payload(s) in " << polls << " poll(s); drained\n";
    handler.DestroySubscription(subscription);
    out_ << "  subscription destroyed\n";
    return ok;
}

bool Demo::UserInformation(IHandler& handler) {
    Section("identity user information");
    const IdsSessionArgs ids{L"portway-host", L"operator", L"demo"};
    std::unique_ptr<CV::PW::IIdsUserAdmin> admin = handler.CreateUserAdmin(ids);
    if (!admin) {
        Failure("the platform refused the identity session");
        return false;
    }
    const std::string account = "operator";
    const std::vector<uint8_t> request(account.begin(), account.end());
    RecordNode user;
    PayloadRead read;
    std::vector<uint8_t> bytes;
    const bool delivered = admin->GetUserData(request, [&](CV::IConverter& reader) {
        bytes = StreamBytes(reader);
        read = ReadPayload(reader, "UserInfo", true, bytes, user);
        return read.complete;
    });
    bool ok = true;
    bool mapped = false;
    if (!delivered && user.fields.empty()) {
        // Optional in a scenario folder: nothing to read is not a failed read.
        out_ << "  no user data from the platform: skipped\n";
    } else if (read.Whole()) {
        // Texts that may be account data are neither shown nor mapped.
        mapped = !HideTextsOfAccountData(base_.GetConverterFactory(), kUserInformationKind, bytes,
                                         true, user);
        PrintRecord(out_, user, 1);
    } else {
        Failure(NotWhole(read, "user information"));
        ok = false;
    }
    Step("ValidateUserPassword", admin->ValidateUserPassword(request));
    Step("DestroyIDSSession", handler.DestroyIDSSession());
    TextMapping(mapped ? user : RecordNode{});
    return ok;
}

// The user's account is a store form, its groups are user forms: map each the other way.
void Demo::TextMapping(const RecordNode& user) {
    IGlobals& globals = base_.GetGlobals();
    Section("user/store text mapping");
    // An empty mapped text is shown as no mapping and does not fail the demo.
    auto show = [&](const char* operation, const std::wstring& text, const std::wstring& mapped) {
        out_ << "  " << operation << "(" << Quoted(ToUtf8(text))
             << ") = " << (mapped.empty() ? std::string("(no mapping)") : Quoted(ToUtf8(mapped)))
             << "\n";
    };
    bool any = false;
    for (const RecordField& field : user.fields) {
        if (field.name == "Account" && !field.wide.empty()) {
            show("Store2User", field.wide, globals.Store2User(field.wide));
            any = true;
        }
        if (field.name == "GROUPS") {
            for (const std::wstring& group : field.wideElements) {
                show("User2Store", group, globals.User2Store(group));
                any = true;
            }
        }
    }
    if (!any) out_ << "  (no user texts to map)\n";
}

}  // namespace

int RunDemo(std::ostream& out, const std::string& modulePath, const std::string& scenarioDir) {
    // Checked before the Session exists, so an unusable folder is reported without opening the
    // platform library.
    if (!scenarioDir.empty()) {
        if (const std::string problem = FolderProblem(scenarioDir); !problem.empty()) {
            std::cerr << "portway-host: cannot read the scenario folder " << scenarioDir << ": "
                      << problem << "\n";
            return kExitUnreadable;
        }
    }
    Session session(out);
    const uint32_t first = scenarioDir.empty() ? 0 : kScenarioDirectoryArgument;
    // Passes the address of the caller's characters as an integer. The text must stay alive and
    // unchanged while the platform may read it; scenarioDir belongs to the caller and so outlives
    // the local session.
    const auto second =
        scenarioDir.empty() ? uintptr_t{0} : reinterpret_cast<uintptr_t>(scenarioDir.c_str());
    if (const int opened = session.Open(modulePath, first, second); opened != kExitOk) {
        return opened;
    }
    if (!scenarioDir.empty()) {
        // The stand-in keeps its built-in data when the folder fails: replaying that instead
        // would pass the wrong data off as the folder's.
        if (const std::string& refusal = session.Output().GetInitializeRefusal();
            !refusal.empty()) {
            std::cerr << "portway-host: the scenario folder " << scenarioDir
                      << " was not loaded: " << refusal << "\n";
            return kExitUnreadable;
        }
        out << "scenario: " << scenarioDir << "\n";
    }
    // Declared after session and therefore destroyed before it, as its references require.
    Demo demo(out, session);
    const bool ok = demo.Run();
    out << "\n";
    return ok ? kExitOk : kExitFailed;
}

}  // namespace host
