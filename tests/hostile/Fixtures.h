// The valid payloads of every format that the hostile-input tables break: the stand-in's
// built-in scenario (bytes the module did not write), a few records written by hand in the
// binary vector, envelopes of every project kind, plain JSON and URL-encoded text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <portway/Converter.h>

#include <stratum/StratumControl.h>

#include "converters/ConverterFactory.h"
#include "converters/DHConfigurationConverter.h"
#include "converters/ProjectConverters.h"
#include "converters/ProviderConverters.h"
#include "foundation/Diagnostics.h"
#include "foundation/SerializerMessages.h"

#include "support/BinaryVectorBytes.h"

namespace hostile {

// Enables every report, so that the reports of broken payloads are formatted too, and drops
// them: the tables break payloads by the thousand. Installed for the life of the object.
class QuietDiagnostics final : public BM::Diag::IDiagXOutput {
public:
    // The sources are cleared before the serializer's own is added, so texts registered by an
    // earlier test do not carry over into this one.
    QuietDiagnostics() {
        BM::Diag::ClearMessageSourcesForTest();
        BM::Diag::InstallDiagnosticOutput(*this);
        BM::Diag::AddTextSource(BM::Diag::SerializerMessageSource());
    }
    // The constructor hands out a reference to this very object. A copy would never have been
    // installed, yet its destructor would still ask for removal and clear the message sources
    // under the original.
    QuietDiagnostics(const QuietDiagnostics&) = delete;
    QuietDiagnostics& operator=(const QuietDiagnostics&) = delete;
    // Removal has to come before the object's life ends, or a later report would be sent to a
    // destroyed output.
    ~QuietDiagnostics() {
        BM::Diag::RemoveDiagnosticOutput(*this);
        BM::Diag::ClearMessageSourcesForTest();
    }

    bool IsMessageEnabled(uint32_t) override { return true; }
    void OutputMessage(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {
        ++reports;
    }
    // Traces are the exception and stay off; OutputTrace counts nothing, so reports holds messages
    // and texts only.
    bool IsTraceEnabled(uint32_t) override { return false; }
    void OutputTrace(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
    bool IsTextEnabled(uint32_t) override { return true; }
    void OutputText(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {
        ++reports;
    }

    size_t reports = 0;
};

struct Fixture {
    std::string name;
    // Gives a new reader on each call. The cut test relies on that: it takes one per offset, so no
    // cut can influence the next.
    std::function<std::unique_ptr<CV::IConverter>()> makeReader;
    std::vector<uint8_t> bytes;
    // Names are never written: a cut payload reads as the whole one up to the cut.
    bool positional;
};

inline std::ostream& operator<<(std::ostream& out, const Fixture& fixture) {
    return out << fixture.name;
}

using BinaryVector = test::BinaryVectorBytes;

// Takes the text's full size, embedded zeros included, one byte per char. A char of -61 becomes
// 195 (0xC3), so UTF-8 passes through unchanged.
inline std::vector<uint8_t> BytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A user-data payload (kind 8) for the account, with two groups or none.
inline std::vector<uint8_t> UserDataBytes(const std::u16string& account, bool groups = true) {
    BinaryVector bytes;
    bytes.Wide(account).Wide(u"Windows").Wide(u"J\u00fcrgen");
    if (groups) {
        bytes.Count(2).Wide(u"Operators").Wide(u"\u7ba1\u7406\u8005");
    } else {
        // The zero must be written even without groups: fields are found by position, and the
        // flag's byte would otherwise be taken for the start of the count.
        bytes.Count(0);
    }
    return bytes.Bool(true).Take();
}

// The kind settles the format as well as the record: in the fixtures below, 0, 1, 2, 7 and 8 read
// the binary vector, 3 to 6 a JSON envelope.
inline std::function<std::unique_ptr<CV::IConverter>()> FactoryReader(uint32_t kind) {
    return [kind] { return ConverterFactoryInstance().CreateConverter(kind, true); };
}

// Goes round the factory to choose the format itself: below, 2 is used with plain JSON and 3 with
// URL-encoded text.
template <typename Converter>
std::function<std::unique_ptr<CV::IConverter>()> DirectReader(uint32_t format) {
    return [format]() -> std::unique_ptr<CV::IConverter> {
        auto reader = std::make_unique<Converter>(format, true);
        reader->InitProperties();
        return reader;
    };
}

// The content is pasted in unescaped, so it must be a complete JSON value itself.
inline std::string Envelope(const std::string& content) {
    return R"({"PackageVersion":1,"CreationTimestamp":"2024-03-01T06:00:00.0000000Z",)"
           R"("ConversationId":"5f0c7a2e","ClientId":"","Flags":0,"Content":)" +
           content + "}";
}

inline const std::string kArchiveContent =
    R"({"Version":1,"Name":"AlarmArchiv","Identifier":"7d4b852c-edb8-4a11-a03a-7a8fa7da9d9d",)"
    R"("Variables":[{"VariableName":"K\u00fchlhaus_02.Tank036","AggregationType":2},)"
    R"({"VariableName":"Halle_10.Presse160","AggregationType":4}],"BaseArchiveIdentifier":"92f9"})";

// Each name needs its entry in ExpectedReadings, which the whole-read test looks up and whose size
// it compares with this list.
inline std::vector<Fixture> AllFixtures() {
    std::vector<Fixture> fixtures;
    // This kind only selects one of the provider lists; the converter kind is 2 for all three.
    for (uint32_t kind = 0; kind < 3; ++kind) {
        fixtures.push_back({"providers-" + std::to_string(kind), FactoryReader(2),
                            stratum::DefaultProviders(kind), true});
    }
    fixtures.push_back({"user-info", FactoryReader(8), stratum::DefaultUserData(), true});
    fixtures.push_back({"configuration", FactoryReader(0),
                        BinaryVector()
                            .Narrow("DataHubClient")
                            .Narrow("c2a4e6f8")
                            .Wide(u"Portway H\u00f6st")
                            .Wide(u"10.0.4")
                            .Take(),
                        true});
    fixtures.push_back({"provider", FactoryReader(1),
                        BinaryVector()
                            .Wide(u"DataHub")
                            .Wide(u"dh-berlin-01")
                            .Bool(true)
                            .Wide(u"Hub M\u00fcnchen")
                            .Wide(u"10.0.4")
                            .Take(),
                        true});
    fixtures.push_back({"account", FactoryReader(7),
                        BinaryVector()
                            .Wide(u"jkowalski")
                            .Wide(u"Windows")
                            .Wide(u"alt")
                            .Wide(u"neu \u00fc \xD83C\xDFED")
                            .Take(),
                        true});
    const std::vector<std::string> payloads = stratum::DefaultPayloadTexts();
    // Names count from 1, so payloads[0] is "runtime-info-1".
    for (size_t i = 0; i < payloads.size(); ++i) {
        fixtures.push_back({"runtime-info-" + std::to_string(i + 1), FactoryReader(3),
                            BytesOf(payloads[i]), false});
    }
    fixtures.push_back(
        {"permission-envelope", FactoryReader(4),
         BytesOf(Envelope(R"({"VariableName":"Halle_10.Position","PermissionLevel":3})")), false});
    fixtures.push_back(
        {"archive-envelope", FactoryReader(5), BytesOf(Envelope(kArchiveContent)), false});
    fixtures.push_back(
        {"archive-variable-envelope", FactoryReader(6),
         BytesOf(Envelope(R"({"Version":2,"VariableName":"Linie4","AggregationType":1})")), false});
    // No envelope surrounds this text, hence the direct reader.
    fixtures.push_back(
        {"runtime-info-plain-json", DirectReader<DH::Project::CRuntimeInfoPayloadConverter>(2),
         BytesOf(R"({"Version":1,"Name":"Linie 4 \u2013 Abf\u00fcllung",)"
                 R"("RuntimeInstances":["0be6efbc-bcb4-41cb-b6ea-575a15af79e6"],"Rsa":"",)"
                 R"("VariablePermissions":[{"VariableName":"F\u00fcller","PermissionLevel":1}],)"
                 R"("Archives":[)" +
                 kArchiveContent + "]}"),
         false});
    // Values are separated by & and carry no names, so this text is positional like the binary
    // vector. %C3%BC is the two UTF-8 bytes of one letter, and a cut may fall between them or
    // inside an escape.
    fixtures.push_back({"provider-url-encoded", DirectReader<DH::CConvProvider>(3),
                        BytesOf("DataHub&dh%2Dberlin%2D01&true&Hub%20M%C3%BCnchen&10%2E0%2E4"),
                        true});
    // %26 is an ampersand within a value: c2a4%26e6f8 reads as the single field c2a4&e6f8, where a
    // bare & would start the next field.
    fixtures.push_back({"configuration-url-encoded", DirectReader<CDHConfigurationConverter>(3),
                        BytesOf("DataHubClient&c2a4%26e6f8&Portway%20H%C3%B6st&10%2E0%2E4"), true});
    return fixtures;
}

}  // namespace hostile
