/*
 * Decodes one payload file through the module's reader and prints the result as a single JSON
 * document. The kind and bytes are fetched first, then a session and reader are made; a failure up
 * to there returns its exit code with no document. After that a document is printed even when the
 * read stops early, and the exit code reflects whether it was complete.
 */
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
                  const std::string& file) {
    unsigned kind = 0;
    std::vector<uint8_t> bytes;
    if (const int read = ReadKindAndFile(kindText, file, kind, bytes); read != kExitOk) {
        return read;
    }
    // Standard output carries the document only.
    Session session(std::cerr);
    // Declared after session and bytes, so the reader is destroyed before the session whose
    // factory made it and before the bytes it was given.
    std::unique_ptr<CV::IConverter> reader;
    if (const int made = CreateKindConverter(session, modulePath, kind, true, reader);
        made != kExitOk) {
        return made;
    }
    reader->GetInputStream()->GetBuffer()->SetData(DataSpan{bytes.data(), bytes.size()});
    RecordNode record;
    // Taken just before the read, so that messages from opening the session are not given as the
    // reason.
    const unsigned reportsBefore = session.Output().GetMessageCount();
    const bool complete = ReadRecord(*reader, KindName(kind), record);

    Json document = Json::object();
    document["kind"] = kind;
    document["complete"] = complete;
    if (!complete) document["reason"] = Reason(session.Output(), reportsBefore);
    EnvelopeFacts facts;
    // A second, separate pass over the same bytes. If it fails, only "envelope" and "version" are
    // missing; "complete" still depends on the module's reader alone.
    if (IsEnvelopeKind(kind) && ReadEnvelopeFacts(bytes, facts)) {
        document["envelope"] = facts.header;
        if (facts.contentVersion != 0) document["version"] = facts.contentVersion;
    }
    const Json fields = RecordToJson(record);
    // The record's fields become top-level members, after the ones set above.
    for (const auto& field : fields.items()) document[field.key()] = field.value();
    // Texts that are not UTF-8 (narrow fields are bytes) show U+FFFD rather than stop the print.
    std::cout << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << "\n";
    std::cout.flush();
    return complete ? kExitOk : kExitFailed;
}

}  // namespace host
