// The built-in scenario. Its bytes are written here by hand, never with the module's writers, so
// that the module's readers are always checked against bytes they did not produce.
#include "Scenario.h"
#include "Text.h"

namespace stratum {
namespace {

// The binary vector as the module reads it: little-endian, 8-byte counts, wide strings as a
// count of UTF-16 units followed by 2 bytes per unit.
class CByteWriter {
public:
    // Shifting makes the byte order independent of the host: 258 becomes 02 01 followed by six
    // zero bytes.
    CByteWriter& Count(uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
        return *this;
    }
    CByteWriter& Bool(bool value) {
        bytes_.push_back(value ? 1 : 0);
        return *this;
    }
    // The count is in UTF-16 units, not bytes or characters. "Süd" takes 8 + 3 * 2 = 14 bytes,
    // with ü as FC 00, while a character outside the basic plane counts as two units. Using
    // char16_t keeps this independent of the width of wchar_t.
    CByteWriter& Wide(std::u16string_view text) {
        Count(text.size());
        for (const char16_t unit : text) {
            bytes_.push_back(static_cast<uint8_t>(unit & 0xFF));
            bytes_.push_back(static_cast<uint8_t>(unit >> 8));
        }
        return *this;
    }
    // Moves the bytes out, so it has to be the last call on a writer.
    Bytes Take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

// The views do not own their text; here they point at string literals, which live as long as the
// program.
struct Provider {
    std::u16string_view type, instanceId;
    bool online;
    std::u16string_view name, version;
};

// The order of the chained calls is the wire format, and nothing in the bytes marks where a field
// begins, so a swapped or missing field shifts whatever follows. The single reporting server below
// comes to 8 + 38 + 22 + 1 + 32 + 20 = 121 bytes.
Bytes ProviderList(std::initializer_list<Provider> providers) {
    CByteWriter out;
    out.Count(providers.size());
    for (const Provider& p : providers) {
        out.Wide(p.type).Wide(p.instanceId).Bool(p.online).Wide(p.name).Wide(p.version);
    }
    return out.Take();
}

// The terminator is part of the size, so "runtime-info-1.json" gives 20 bytes. It is needed
// because GetPayloadFromSubscription returns a count for the payload but none for the accompanying
// buffer.
Bytes Terminated(std::string_view text) {
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Envelopes of runtime information (converter kind 3). Between them they hold non-ASCII text
// (raw UTF-8 and \u escapes, one a surrogate pair), an empty collection, an archive without
// variables, and header members out of their usual order.
constexpr std::string_view kPayload1 =
    R"json({"PackageVersion":1,"CreationTimestamp":"2024-02-29T12:34:56.1234567Z","ConversationId":"5f0c7a2e-9b1d-4c3e-8a47-2d6e1f0b9c31","ClientId":"c2a4e6f8-1b3d-4f5a-9c7e-0d2b4f6a8c1e","Flags":0,"Content":{"Version":1,"Name":"Projekt Presswerk Süd","RuntimeInstances":["3d9907c7-7653-4097-9732-843ba34b7f01","a91575a7-4768-4f8d-beee-d715b54150c2"],"Rsa":"<RSAKeyValue><Modulus>OoNJBxGQxBtmG9hKYhH1BNivADY17ekNeGD6tWVr<\/Modulus><Exponent>AQAB<\/Exponent><\/RSAKeyValue>","VariablePermissions":[{"VariableName":"Halle_10.Presse160.Position","PermissionLevel":1},{"VariableName":"Halle_10.Presse160.Kraft","PermissionLevel":3},{"VariableName":"大阪_16.Tank379.Drehzahl","PermissionLevel":2}],"Archives":[{"Name":"AlarmArchiv","Identifier":"7d4b852c-edb8-4a11-a03a-7a8fa7da9d9d","Variables":[{"VariableName":"Kühlhaus_02.Tank036.Energie⚡","AggregationType":2},{"VariableName":"Halle_10.Presse160.Temperatur","AggregationType":4}],"BaseArchiveIdentifier":"92f92117-5c23-4473-bb54-a8bbb08595f2"}]}})json";

constexpr std::string_view kPayload2 =
    R"json({"PackageVersion":1,"CreationTimestamp":"2024-03-01T06:00:00.0000000Z","ConversationId":"5f0c7a2e-9b1d-4c3e-8a47-2d6e1f0b9c31","ClientId":"c2a4e6f8-1b3d-4f5a-9c7e-0d2b4f6a8c1e","Flags":1,"Content":{"Version":1,"Name":"Linie 4 \u2013 Abf\u00fcllung","RuntimeInstances":["0be6efbc-bcb4-41cb-b6ea-575a15af79e6"],"Rsa":"","VariablePermissions":[{"VariableName":"Linie4.Füller.Status","PermissionLevel":1}],"Archives":[{"Name":"\u00c9quipeArchiv","Identifier":"ec0479e9-5bb3-4ff6-8805-99a2137b11bb","Variables":[{"VariableName":"Linie4.Füller.Menge","AggregationType":1}],"BaseArchiveIdentifier":""},{"Name":"Leeres Archiv","Identifier":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d","Variables":[],"BaseArchiveIdentifier":"ec0479e9-5bb3-4ff6-8805-99a2137b11bb"}]}})json";

constexpr std::string_view kPayload3 =
    R"json({"PackageVersion":1,"CreationTimestamp":"2024-03-01T06:00:01.5000000Z","ConversationId":"8e3b1c5d-7f9a-4b2c-9d1e-3f5a7b9c1d2e","ClientId":"c2a4e6f8-1b3d-4f5a-9c7e-0d2b4f6a8c1e","Flags":0,"Content":{"Version":1,"Name":"K\u00fchlhaus \ud83c\udfed Nord","RuntimeInstances":["11111111-2222-4333-8444-555555555555","66666666-7777-4888-9999-aaaaaaaaaaaa","bbbbbbbb-cccc-4ddd-aeee-ffffffffffff"],"Rsa":"<RSAKeyValue\/>","VariablePermissions":[],"Archives":[{"Name":"Temperaturen","Identifier":"2c4e6a8b-0d1f-4a3c-9e5b-7d9f1b3d5f7a","Variables":[{"VariableName":"Kühlhaus.Zone1.Temp","AggregationType":3},{"VariableName":"Kühlhaus.Zone2.Temp","AggregationType":3},{"VariableName":"Kühlhaus.Zone3.Temp","AggregationType":3}],"BaseArchiveIdentifier":""}]}})json";

// Content stands before the header members, so a reader cannot rely on having seen PackageVersion
// first. The level 4294967295 is the largest 32-bit unsigned value and would not fit a signed
// 32-bit integer.
constexpr std::string_view kPayload4 =
    R"json({"Content":{"Version":2,"Name":"Energiezentrale","RuntimeInstances":[],"Rsa":"-","VariablePermissions":[{"VariableName":"Trafo_1.Leistung","PermissionLevel":0},{"VariableName":"Trafo_2.Leistung","PermissionLevel":4294967295}],"Archives":[]},"Flags":2,"ClientId":"","ConversationId":"","CreationTimestamp":"2024-12-31T23:59:59.9999999Z","PackageVersion":1})json";

}  // namespace

Bytes BuildDefaultProviders(uint32_t browserKind) {
    switch (browserKind) {
        case 0:
            return ProviderList({
                {u"DataHub", u"dh-berlin-01", true, u"Hub Berlin", u"10.0.4"},
                {u"DataHub", u"dh-muenchen-02", false, u"Hub München", u"10.0.3"},
            });
        case 1:
            return ProviderList({
                {u"ReportingServer", u"rs-7f3a", true, u"Berichte Süd", u"10.0.1"},
            });
        // The factory sign makes the second name 16 units for 15 characters. The empty version in
        // the third entry is written as a zero count with no units behind it.
        case 2:
            return ProviderList({
                {u"ProcessRuntime", u"rt-0001", true, u"Presswerk Süd", u"10.0.4"},
                {u"ProcessRuntime", u"rt-0002", true, u"Kühlhaus \U0001F3ED Nord", u"10.0.4"},
                {u"ProcessRuntime", u"rt-0003", false, u"大阪 Linie 4", u""},
            });
        // An unknown kind gives no bytes at all, which differs from an empty list: that would
        // still hold its 8-byte count.
        default:
            return {};
    }
}

Bytes BuildDefaultUserData() {
    CByteWriter out;
    out.Wide(u"jkowalski").Wide(u"Windows").Wide(u"Jürgen Kowalski-Møller");
    // The 3 must match the number of strings chained after it, as the writer does not check. With
    // a fourth string and the count left at 3, a reader would take the first byte of that string's
    // count for the Bool.
    out.Count(3).Wide(u"Operators").Wide(u"Ingenieure Süd").Wide(u"管理者");
    out.Bool(true);
    return out.Take();
}

std::vector<std::pair<std::string, std::string>> DefaultPayloads() {
    return {
        {"runtime-info-1.json", std::string(kPayload1)},
        {"runtime-info-2.json", std::string(kPayload2)},
        {"runtime-info-3.json", std::string(kPayload3)},
        {"runtime-info-4.json", std::string(kPayload4)},
    };
}

Scenario BuildDefaultScenario() {
    Scenario scenario;
    scenario.dataHubs = {FromUtf16(u"Hub Berlin"), FromUtf16(u"Hub München"),
                         FromUtf16(u"Hub 大阪")};
    scenario.mappings = {
        {FromUtf16(u"Jürgen Kowalski"), FromUtf16(u"jkowalski")},
        {FromUtf16(u"Operators"), FromUtf16(u"grp_operators")},
    };
    // The key has to equal the kind name given to CreateBrowser, since GetProviders looks it up by
    // that text. The empty second member sets no count of its own, so the real size of the bytes
    // is reported.
    for (uint32_t kind = 0; kind < 3; ++kind) {
        scenario.providers[kBrowserKindNames[kind]] = {BuildDefaultProviders(kind), {}};
    }
    // The name goes out as the accompanying buffer with a terminator, the JSON text as the payload
    // without one, its length being given by the returned count. No topic has a queue of its own
    // here, so each new subscription starts with all four.
    for (const auto& [name, text] : DefaultPayloads()) {
        scenario.anyTopicPayloads.push_back(
            {Terminated(name), Bytes(text.begin(), text.end()), {}});
    }
    scenario.userData = BufferAnswer{BuildDefaultUserData(), {}};
    return scenario;
}

}  // namespace stratum
