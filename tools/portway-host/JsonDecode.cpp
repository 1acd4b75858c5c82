#include "JsonDecode.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "Decode.h"
#include "EnvelopeHeader.h"
#include "ExitCodes.h"
#include "JsonRecord.h"
#include "KindCommand.h"
#include "PayloadRead.h"
#include "RecordReader.h"
#include "Session.h"

namespace host {
namespace {

using Json = nlohmann::ordered_json;

// Joins the messages reported since the count was taken: with reportsBefore 2 and four texts, the
// third and fourth, separated by "; ". The clamp keeps the start index within the list.
std::string Reason(const ConsoleOutput& output, unsigned reportsBefore) {
    const std::vector<std::string>& texts = output.GetMessageTexts();
    std::string reason;
    for (size_t i = std::min<size_t>(reportsBefore, texts.size()); i < texts.size(); ++i) {
        reason += (reason.empty() ? "" : "; ") + texts[i];
    }
    return reason.empty() ? "its bytes end early or do not match the record's layout" : reason;
}

}  // namespace

int RunDecodeJson(const std::string& modulePath, const std::string& kindText,
                  const std::string& file, bool partial) {
    unsigned kind = 0;
    std::vector<uint8_t> bytes;
    if (const int read = ReadKindAndFile(kindText, file, kind, bytes); read != kExitOk) {
        return read;
    }
    // Standard output carries the document only.
    Session session(std::cerr);
    std::unique_ptr<CV::IConverter> reader;
    if (const int made = CreateKindConverter(session, modulePath, kind, true, reader);
        made != kExitOk) {
        return made;
    }
    reader->GetInputStream()->GetBuffer()->SetData(DataSpan{bytes.data(), bytes.size()});
    RecordNode record;
    const unsigned reportsBefore = session.Output().GetMessageCount();
    const PayloadRead read =
        ReadPayload(*reader, KindName(kind), IsBinaryKind(kind), bytes, record);

    Json document = Json::object();
    document["kind"] = kind;
    document["complete"] = read.Whole();
    if (!read.Whole()) {
        std::string reason =
            read.complete ? "the payload is not one record of the kind: " + LeftOverText(read)
                          : Reason(session.Output(), reportsBefore);
        for (const std::string& hint :
             DecodeHints(session.Base().GetConverterFactory(), kind, bytes)) {
            reason += "; hint: " + hint;
        }
        document["reason"] = reason;
    }
    // A read that fails or leaves bytes over may be of another kind, whose texts then stand
    // under this kind's names (Decode.cpp): its fields only when asked for.
    if (read.Whole() || partial) {
        EnvelopeFacts facts;
        if (IsEnvelopeKind(kind) && ReadEnvelopeFacts(bytes, facts)) {
            document["envelope"] = facts.header;
            if (facts.contentVersion != 0) document["version"] = facts.contentVersion;
        }
        HideTextsOfAccountData(session.Base().GetConverterFactory(), kind, bytes, read.Whole(),
                               record);
        const Json fields = RecordToJson(record);
        for (const auto& field : fields.items()) document[field.key()] = field.value();
    }
    // Texts that are not UTF-8 (narrow fields are bytes) show U+FFFD rather than stop the print.
    std::cout << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << "\n";
    std::cout.flush();
    if (read.Whole()) return kExitOk;
    return read.complete ? kExitLeftOver : kExitFailed;
}

}  // namespace host
