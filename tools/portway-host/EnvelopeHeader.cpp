/*
 * Reads a few facts out of an envelope's JSON text and adds one header member to it, both without
 * building a tree. For reading, the parser sends its events to a collector that tracks the nesting
 * depth and the latest key, and stores matching values straight into the caller's facts. Insertion
 * does not parse at all: it compares the first bytes with the writer's fixed start and splices
 * text in after the first member.
 */
#include "EnvelopeHeader.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

using Json = nlohmann::ordered_json;

// Keeps the scalar members of the top-level object and the "Version" of its "Content" object;
// everything deeper is skipped as it streams past.
class FactsCollector final : public nlohmann::json_sax<Json> {
public:
    explicit FactsCollector(EnvelopeFacts& facts) : facts_(facts) {}

    bool null() override { return Scalar(nullptr); }
    bool boolean(bool value) override { return Scalar(value); }
    bool number_integer(number_integer_t value) override { return Scalar(value); }
    bool number_unsigned(number_unsigned_t value) override {
        // Depth 2 inside "Content" means a direct member:
        // {"Content":{"Version":7,"X":{"Version":9}}} gives 7, since the 9 arrives at depth 3. The
        // parser reports a negative number through number_integer, so it cannot land here, and a
        // value above UINT32_MAX is passed over rather than cut down.
        if (depth_ == 2 && inContent_ && key_ == "Version" && value <= UINT32_MAX) {
            facts_.contentVersion = static_cast<uint32_t>(value);
        }
        return Scalar(value);
    }
    bool number_float(number_float_t value, const string_t&) override { return Scalar(value); }
    bool string(string_t& value) override { return Scalar(value); }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Open(); }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(); }
    bool end_array() override { return Close(); }
    bool key(string_t& name) override {
        key_ = name;
        return true;
    }
    // Returning false ends the parse, and ReadEnvelopeFacts then returns false too.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    template <typename Value>
    bool Scalar(Value&& value) {
        // Depth 1 is directly inside the top-level object, where key_ names the member this value
        // belongs to. Assigning by key lets a repeated member replace the earlier value.
        if (depth_ == 1 && IsHeaderMember(key_)) facts_.header[key_] = Json(value);
        return true;
    }
    bool Open() {
        // Only the top-level object's "Content" is entered for its version.
        if (depth_ == 1) {
            // No key event has come since this member's name, so key_ still names the member whose
            // value opens here.
            inContent_ = key_ == "Content";
            // A header member that is an object or an array is not one the reader accepts.
            if (IsHeaderMember(key_)) facts_.header.erase(key_);
        }
        ++depth_;
        return true;
    }
    bool Close() {
        --depth_;
        if (depth_ == 1) inContent_ = false;
        return true;
    }
    static bool IsHeaderMember(const std::string& name) {
        return std::any_of(std::begin(kEnvelopeHeaderMembers), std::end(kEnvelopeHeaderMembers),
                           [&name](const char* member) { return name == member; });
    }

    EnvelopeFacts& facts_;
    // Count of objects and arrays now open; 0 before the top-level object starts.
    size_t depth_ = 0;
    bool inContent_ = false;
    std::string key_;
};

}  // namespace

const char* const kEnvelopeHeaderMembers[5] = {"PackageVersion", "CreationTimestamp",
                                               "ConversationId", "ClientId", "Flags"};

bool IsEnvelopeKind(unsigned kind) {
    return kind >= 3 && kind <= 6;
}

// The facts are reset first and then filled while the text streams, so after a false return they
// can hold the members met before the error.
bool ReadEnvelopeFacts(const std::vector<uint8_t>& bytes, EnvelopeFacts& facts) {
    facts = EnvelopeFacts{};
    FactsCollector collector(facts);
    // Not strict: like the module's reader, ignore what follows the top-level object.
    return Json::sax_parse(bytes.begin(), bytes.end(), &collector,
                           nlohmann::detail::input_format_t::json, false);
}

// For example, {"PackageVersion":1,"Flags":0} becomes
// {"PackageVersion":1,"CreationTimestamp":"<text>","Flags":0}. The text goes in as given, with no
// JSON escaping, and bytes stays unchanged when the result is false.
bool InsertCreationTimestamp(std::vector<uint8_t>& bytes, const std::string& text) {
    static const char kStart[] = "{\"PackageVersion\":";
    const size_t startLength = std::strlen(kStart);
    if (bytes.size() < startLength || !std::equal(kStart, kStart + startLength, bytes.begin())) {
        return false;
    }
    // The first comma after the fixed start is taken as the end of the version's value, which
    // holds for a plain number. Without a comma there is no following member for the inserted one
    // to precede.
    const auto comma = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(startLength),
                                 bytes.end(), static_cast<uint8_t>(','));
    if (comma == bytes.end()) return false;
    const std::string member = "\"CreationTimestamp\":\"" + text + "\",";
    bytes.insert(comma + 1, member.begin(), member.end());
    return true;
}

}  // namespace host
