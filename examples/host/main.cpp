// A minimal Portway host: loads the module with dlopen (on Windows it links the import library),
// starts it with its own diagnostic output, prints the data hub's provider list and the
// runtime-information payloads of one subscription, and shuts down.
//   Usage: example-host [path/to/libPortway_10_0.so]   (on Windows: example-host)
#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <portway/Portway.h>

namespace {

// Wide text holds UTF-16 code units on every platform; print it as UTF-8.
std::string Utf8(const std::wstring& text) {
    static constexpr uint32_t kLead[] = {0x00, 0xC0, 0xE0, 0xF0};
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<uint32_t>(text[i]);
        const uint32_t next = i + 1 < text.size() ? static_cast<uint32_t>(text[i + 1]) : 0;
        if (c >= 0xD800 && c < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);  // a surrogate pair
            ++i;
        } else if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
            c = 0xFFFD;
        }
        const int tail = c < 0x80 ? 0 : c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
        out += static_cast<char>(kLead[tail] | (c >> (6 * tail)));
        for (int k = tail - 1; k >= 0; --k)
            out += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
    }
    return out;
}

std::string Utf8(const PropertyValue& field) {
    return Utf8(std::get<std::wstring>(field));
}

// Nested parts are read by hooks. Assign to the hook in place (std::get<Hook>): assigning a
// whole PropertyValue could destroy a GUID or date/time alternative, whose code lives in the
// module and is not linked into a host that uses dlopen.
using Hook = std::function<bool()>;

// The module reports through this output. It must stay alive from Create to Destroy.
class PrintingOutput final : public BM::Diag::IDiagXOutput {
public:
    bool IsMessageEnabled(uint32_t) override { return true; }
    void OutputMessage(const DiagLocation& where, uint32_t level, uint32_t id,
                       const std::wstring& text) override {
        std::printf("[diag level %u id %u] %s (%s:%u): %s\n", level, id, std::get<1>(where),
                    std::get<0>(where), std::get<2>(where), Utf8(text).c_str());
    }
    bool IsTraceEnabled(uint32_t) override { return false; }  // never asked by the module
    void OutputTrace(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
    bool IsTextEnabled(uint32_t) override { return true; }
    void OutputText(const DiagLocation& where, uint32_t level, uint32_t id,
                    const std::wstring& text) override {
        OutputMessage(where, level, id, text);  // literal texts, such as the start line: id 0
    }
};

// One object (nameless, as every top-level and nested object); its hooks must be set first.
// Ended even after a failed read, so that the stream's nesting stays balanced.
bool ReadObject(CV::IConverter& converter) {
    if (!converter.BeginObject(nullptr, 0)) return false;
    const bool read = converter.ReadProperties(converter.GetProperties());
    return converter.EndObject() && read;
}

// The collection of field `index` as objects, each read by `each` through a sub-converter that
// shares the parent's stream; `count` grows by the number of objects announced.
bool ReadObjects(CV::IConverter& parent, uint32_t index, size_t& count,
                 const std::function<bool(CV::IConverter&)>& each) {
    return parent.ReadCollection(
        parent.GetPropertyName(index), [&count](size_t announced) { count += announced; },
        [&](size_t) {
            std::unique_ptr<CV::IConverter> item = parent.CreateSubConverter(index);
            return item != nullptr && each(*item);
        });
}

// Provider list reader (kind 2): one "Container" hook; each provider has the fields Type,
// InstanceID, IsOnline, ProviderName, Version. The reader and its bytes die after this call.
bool PrintProviders(CV::IConverter& list) {
    size_t providers = 0;
    std::get<Hook>(list.GetProperties()[0]) = [&] {
        return ReadObjects(list, 0, providers, [](CV::IConverter& provider) {
            if (!ReadObject(provider)) return false;
            const PropertyList& p = provider.GetProperties();
            std::printf("provider %s  %s  %s  %s\n", Utf8(p[0]).c_str(), Utf8(p[3]).c_str(),
                        std::get<bool>(p[2]) ? "online" : "offline", Utf8(p[4]).c_str());
            return true;
        });
    };
    const bool read = ReadObject(list);
    std::printf("%zu provider(s)%s\n", providers, read ? "" : ", list incomplete");
    return read;
}

// Runtime information reader (kind 3): Name, RuntimeInstances (GUID elements), Rsa,
// VariablePermissions (objects: VariableName, PermissionLevel) and Archives (objects: Name,
// Identifier, Variables, BaseArchiveIdentifier). The same reader serves every payload.
bool PrintRuntimeInformation(CV::IConverter& reader, const uint8_t* /*accompanying*/) {
    PropertyList& record = reader.GetProperties();
    size_t instances = 0, permissions = 0, archives = 0, variables = 0;
    std::get<Hook>(record[1]) = [&] {
        // Each element holds a BM::CGuid, valid during the call: copy what the host needs.
        return reader.ReadPropertyCollection(
            1, [&](size_t count) { instances = count; },
            [](size_t, ElementValue&) { return true; });
    };
    std::get<Hook>(record[3]) = [&] { return ReadObjects(reader, 3, permissions, ReadObject); };
    std::get<Hook>(record[4]) = [&] {
        return ReadObjects(reader, 4, archives, [&](CV::IConverter& archive) {
            std::get<Hook>(archive.GetProperties()[2]) = [&] {  // the archive's "Variables"
                return ReadObjects(archive, 2, variables, ReadObject);
            };
            return ReadObject(archive);
        });
    };
    const bool read = ReadObject(reader);
    std::printf("payload \"%s\": instances %zu, permissions %zu, archives %zu, variables %zu%s\n",
                Utf8(record[0]).c_str(), instances, permissions, archives, variables,
                read ? "" : " (incomplete: see the diagnostics above)");
    return read;
}

bool RunSession(IBaseObject& base) {
    IGlobals& globals = base.GetGlobals();
    const std::vector<std::wstring> hubs = globals.GetDataHubs(true);
    std::unique_ptr<IHandler> handler = globals.CreateHandler(1);  // the host owns the handler
    if (!handler) return false;
    DhSessionArgs session;
    session.first = hubs.empty() ? L"" : hubs.front();
    session.second = L"example-host";
    if (!handler->CreateDHSession(session)) return false;
    // Browsers belong to the handler; kind 0 lists the data hubs themselves.
    bool ok = handler->OpenBrowser(0) && handler->GetBrowser(0)->GetProviders(PrintProviders);
    // Subscriptions belong to the handler too. Each poll drains what the platform holds; a real
    // host polls periodically.
    CV::DH::ISubscription* subscription =
        handler->CreateSubscription("Project/RuntimeInformation", 3, 0);
    ok = subscription != nullptr && subscription->FetchPayloads(PrintRuntimeInformation) && ok;
    if (subscription != nullptr) handler->DestroySubscription(subscription);
    handler->DestroyDHSession();
    return ok;
}  // the handler releases the platform's handler here, before the module is stopped

// The module's entry points. On Linux the example loads the module at run time, as the hosts it
// is made for do; on Windows the system loader has already found Portway_10_0.dll (and the
// Stratum_10_0.dll it imports) beside the program or on PATH, through the import library.
struct Module {
    const char* path = nullptr;
    void* handle = nullptr;  // dlopen's; closed last, after everything of the module is gone
    GetBaseObjectFunction getBaseObject = nullptr;
    BM::Diag::AddMessageSourceFunction add = nullptr;
    BM::Diag::RemoveMessageSourceFunction remove = nullptr;
    BM::Diag::SerializerMessageSourceFunction source = nullptr;
};

#if defined(_WIN32)
bool Open(Module& module, int /*argc*/, char** /*argv*/) {
    module = {"Portway_10_0.dll",
              nullptr,
              &GetBaseObject,
              &BM::Diag::PortwayAddMessageSource,
              &BM::Diag::PortwayRemoveMessageSource,
              &BM::Diag::PortwaySerializerMessageSource};
    return true;
}

void Close(Module& /*module*/) {}
#else
template <typename Function>
Function Symbol(void* handle, const char* name) {
    return reinterpret_cast<Function>(dlsym(handle, name));
}

bool Open(Module& module, int argc, char** argv) {
    module.path = argc > 1 ? argv[1] : PORTWAY_MODULE_PATH;
    module.handle = dlopen(module.path, RTLD_NOW | RTLD_LOCAL);
    if (module.handle == nullptr) {
        std::fprintf(stderr, "example-host: %s\n", dlerror());
        return false;
    }
    module.getBaseObject = Symbol<GetBaseObjectFunction>(module.handle, "GetBaseObject");
    module.add =
        Symbol<BM::Diag::AddMessageSourceFunction>(module.handle, "PortwayAddMessageSource");
    module.remove =
        Symbol<BM::Diag::RemoveMessageSourceFunction>(module.handle, "PortwayRemoveMessageSource");
    module.source = Symbol<BM::Diag::SerializerMessageSourceFunction>(
        module.handle, "PortwaySerializerMessageSource");
    return true;
}

void Close(Module& module) {
    dlclose(module.handle);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    Module module;
    if (!Open(module, argc, argv)) return 3;
    IBaseObject* base = module.getBaseObject != nullptr ? module.getBaseObject() : nullptr;
    if (base == nullptr || !base->IsCompatible(PORTWAY_INTERFACE_VERSION)) {
        std::fprintf(stderr, "example-host: %s is not a compatible Portway module\n", module.path);
        Close(module);
        return 4;
    }

    // Without a message source, the module's parse errors reach no output at all. Its own texts
    // for them come without an output of their own: they are delivered to the one Create installs.
    const BM::Diag::DiagMessageSource* texts =
        module.add && module.remove && module.source && module.add(module.source())
            ? module.source()
            : nullptr;

    PrintingOutput output;
    base->Create(output, 0, 0);  // the two start arguments go to the platform unchanged
    const bool ok = RunSession(*base);
    base->Destroy(output);
    if (texts != nullptr) module.remove(texts);  // only after the last report can have used it
    Close(module);
    return ok ? 0 : 1;
}
