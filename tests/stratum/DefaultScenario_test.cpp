// The built-in scenario's bytes, decoded here by hand: the stand-in must serve what the module's
// readers expect, and that must not be checked with the module's own code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include <stratum/Stratum.h>
#include <stratum/StratumControl.h>

namespace {

using ::testing::ElementsAre;

// Binary vector pieces: 8-byte LE counts, wide strings as units of 2 bytes LE, bools as a byte.
class ByteReader {
public:
    // Holds a reference, not a copy: the bytes must outlive the reader.
    explicit ByteReader(const stratum::Bytes& bytes) : bytes_(bytes) {}

    // Byte i lands at bit 8 * i, so 02 01 followed by six zero bytes gives 2 + 256 = 258. Each
    // byte is widened before the shift, since an int cannot be shifted by up to 56 bits.
    uint64_t Count() {
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i) {
            value |= uint64_t{Byte()} << (8 * i);
        }
        return value;
    }
    // A byte over 1 fails the test but decoding goes on, with false as the result. The reported
    // position steps back by one because Byte() has already moved past the byte.
    bool Bool() {
        const uint8_t value = Byte();
        EXPECT_LE(value, 1) << "bool byte at " << position_ - 1;
        return value == 1;
    }
    // The length counts 2-byte units, not bytes or characters. Checking ok_ ends the loop at the
    // first read past the data, so a corrupt huge length cannot keep it running.
    std::u16string Wide() {
        const uint64_t length = Count();
        std::u16string text;
        for (uint64_t i = 0; i < length && ok_; ++i) {
            // Read in a statement of its own: the two operands of | may be evaluated in either
            // order, which could swap the bytes. FC 00 must become U+00FC.
            const uint8_t low = Byte();
            text += static_cast<char16_t>(low | (Byte() << 8));
        }
        return text;
    }
    // Needs both conditions: an overrun stops with position_ equal to the size, so the position
    // alone would make truncated data look complete.
    bool AtEnd() const { return ok_ && position_ == bytes_.size(); }

private:
    // A read past the end returns 0 and clears ok_ for good. Callers carry on with zeros, and the
    // failure shows up in AtEnd().
    uint8_t Byte() {
        if (position_ >= bytes_.size()) {
            ok_ = false;
            return 0;
        }
        return bytes_[position_++];
    }

    const stratum::Bytes& bytes_;
    size_t position_ = 0;
    bool ok_ = true;
};

struct Provider {
    std::u16string type, instance;
    bool online;
    std::u16string name, version;
    bool operator==(const Provider&) const = default;
};

// The order of the reads is the format: a count, then per provider two texts, the bool and two
// more texts. Swapping two reads would shift everything after them.
std::vector<Provider> DecodeProviders(const stratum::Bytes& bytes) {
    ByteReader in(bytes);
    std::vector<Provider> providers(in.Count());
    for (Provider& p : providers) {
        p.type = in.Wide();
        p.instance = in.Wide();
        p.online = in.Bool();
        p.name = in.Wide();
        p.version = in.Wide();
    }
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(in.AtEnd());
    return providers;
}

// A strict JSON checker that keeps the member names of the top object and of "Content", so that
// a typo in the literal payload texts cannot reach the demo.
class JsonShape {
public:
    // Keeps only a view of the text, and Parse() does not rewind, so use one object per text while
    // that text is alive.
    explicit JsonShape(std::string_view text) : text_(text) {}

    bool Parse() {
        const bool value = Value(0);
        Space();
        return value && position_ == text_.size();
    }
    std::vector<std::string> top, content;

private:
    void Space() {
        while (position_ < text_.size() &&
               std::string_view(" \t\r\n").find(text_[position_]) != std::string_view::npos) {
            ++position_;
        }
    }
    // Skips whitespace first, then consumes c only on a match. After a mismatch the next character
    // is still there for another attempt.
    bool Take(char c) {
        Space();
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }
    bool String(std::string* out) {
        if (!Take('"')) return false;
        std::string raw;
        while (position_ < text_.size() && text_[position_] != '"') {
            const char c = text_[position_++];
            // Without the cast, bytes of UTF-8 sequences would be negative where char is signed
            // and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c == '\\') {
                if (position_ >= text_.size()) return false;
                const char e = text_[position_++];
                if (e == 'u') {
                    if (position_ + 4 > text_.size()) return false;
                    for (int i = 0; i < 4; ++i) {
                        if (!std::isxdigit(static_cast<unsigned char>(text_[position_++])))
                            return false;
                    }
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
            }
            // An escape adds only its backslash; what follows it is checked and dropped. Names
            // without escapes are collected unchanged.
            raw += c;
        }
        if (out) *out = raw;
        return Take('"');
    }
    // The depth is 0 for the outermost value and grows by one per object or array. The limit of 32
    // bounds the recursion.
    bool Value(int depth) {
        Space();
        if (position_ >= text_.size() || depth > 32) return false;
        const char c = text_[position_];
        if (c == '{') {
            ++position_;
            // The empty object is handled before the loop, which demands a name on each turn; a
            // comma directly before the closing brace therefore fails.
            if (Take('}')) return true;
            do {
                std::string name;
                if (!String(&name) || !Take(':')) return false;
                if (depth == 0) top.push_back(name);
                if (depth == 1 && inContent_) content.push_back(name);
                const bool enter = depth == 0 && name == "Content";
                // Set while the value of the top-level "Content" is parsed and carried unchanged
                // through deeper levels. Its direct members are seen at depth 1 and kept; an
                // object nested inside them is at depth 2 and adds nothing.
                inContent_ = enter || (depth != 0 && inContent_);
                if (!Value(depth + 1)) return false;
                if (enter) inContent_ = false;
            } while (Take(','));
            return Take('}');
        }
        if (c == '[') {
            ++position_;
            if (Take(']')) return true;
            do {
                if (!Value(depth + 1)) return false;
            } while (Take(','));
            return Take(']');
        }
        if (c == '"') return String(nullptr);
        const size_t start = position_;
        while (position_ < text_.size() &&
               std::string_view("0123456789+-.eEtruefalsn").find(text_[position_]) !=
                   std::string_view::npos) {
            ++position_;
        }
        // An empty run means that no value was there, as in {"a":}, where the closing brace
        // follows the colon.
        return position_ > start;
    }

    std::string_view text_;
    size_t position_ = 0;
    bool inContent_ = false;
};

TEST(StratumDefaultScenario, ProviderListsDecodeForEachBrowserKind) {
    const auto kind0 = DecodeProviders(stratum::DefaultProviders(0));
    const auto kind1 = DecodeProviders(stratum::DefaultProviders(1));
    const auto kind2 = DecodeProviders(stratum::DefaultProviders(2));
    EXPECT_EQ(kind0.size(), 2u);
    EXPECT_THAT(kind1, ElementsAre(Provider{u"ReportingServer", u"rs-7f3a", true,
                                            u"Berichte S\u00fcd", u"10.0.1"}));
    // Fatal on a mismatch, since the lines below index into the list.
    ASSERT_EQ(kind2.size(), 3u);
    // A character outside the basic plane travels as a surrogate pair, counted as two units.
    EXPECT_EQ(kind2[1].name, u"K\u00fchlhaus \xD83C\xDFED Nord");
    // 9 units up to and including the first space, 2 for the surrogate pair and 5 for " Nord" make
    // 16.
    EXPECT_EQ(kind2[1].name.size(), 16u);
    EXPECT_FALSE(kind2[2].online);
    EXPECT_EQ(kind2[2].version, u"");
    // A kind past the last one gives no bytes at all, not even a count of zero, so it cannot go
    // through DecodeProviders.
    EXPECT_TRUE(stratum::DefaultProviders(3).empty());
}

TEST(StratumDefaultScenario, UserDataDecodesWithItsGroups) {
    // Kept in a named variable because the reader refers to it until the last check.
    const stratum::Bytes bytes = stratum::DefaultUserData();
    ByteReader in(bytes);
    EXPECT_EQ(in.Wide(), u"jkowalski");
    EXPECT_EQ(in.Wide(), u"Windows");
    EXPECT_EQ(in.Wide(), u"J\u00fcrgen Kowalski-M\u00f8ller");
    std::vector<std::u16string> groups(in.Count());
    for (auto& group : groups) {
        group = in.Wide();
    }
    EXPECT_THAT(groups, ElementsAre(u"Operators", u"Ingenieure S\u00fcd", u"\u7ba1\u7406\u8005"));
    EXPECT_TRUE(in.Bool());
    EXPECT_TRUE(in.AtEnd());
}

TEST(StratumDefaultScenario, PayloadsAreRuntimeInformationEnvelopes) {
    const auto texts = stratum::DefaultPayloadTexts();
    ASSERT_GE(texts.size(), 3u);
    ASSERT_LE(texts.size(), 5u);
    const std::set<std::string> header = {
        "PackageVersion", "CreationTimestamp", "ConversationId", "ClientId", "Flags", "Content"};
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE("payload " + std::to_string(i + 1));
        JsonShape shape(texts[i]);
        ASSERT_TRUE(shape.Parse());
        // As a set, the top names may come in any order but none may be missing or extra. The
        // names within "Content" are compared as a sequence, so there the order counts too.
        EXPECT_EQ(std::set<std::string>(shape.top.begin(), shape.top.end()), header);
        EXPECT_THAT(shape.content, ElementsAre("Version", "Name", "RuntimeInstances", "Rsa",
                                               "VariablePermissions", "Archives"));
    }
}

// The number of hubs collected so far is the next index, so three hubs take four calls, the last
// answering null. Each text is copied before its buffer is released.
std::vector<std::wstring> DataHubsNow() {
    std::vector<std::wstring> hubs;
    while (const wchar_t* hub = GetDataHub(static_cast<uint32_t>(hubs.size()), true)) {
        hubs.emplace_back(hub);
        FreeBuffer(hub);
    }
    return hubs;
}

// Taken before any test runs (and resets the state): the scenario is there from load.
const std::vector<std::wstring> kDataHubsAtLoad = DataHubsNow();

TEST(StratumDefaultScenario, IsServedFromLoadThroughTheOperations) {
    EXPECT_EQ(kDataHubsAtLoad.size(), 3u);
    stratum::Reset();
    stratum::LoadDefaultScenario();
    const std::vector<std::wstring> hubs = DataHubsNow();
    EXPECT_EQ(hubs, kDataHubsAtLoad);
    const wchar_t* store = User2Store(L"J\u00fcrgen Kowalski");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(std::wstring(store), L"jkowalski");
    FreeBuffer(store);

    void* handler = RequestHandler(0);
    for (uint32_t kind = 0; kind < 3; ++kind) {
        void* browser = CreateBrowser(handler, stratum::kBrowserKindNames[kind]);
        uint8_t* buffer = nullptr;
        const size_t count = GetProviders(browser, &buffer);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(stratum::Bytes(buffer, buffer + count), stratum::DefaultProviders(kind));
        FreeBuffer(buffer);
        DestroyBrowser(browser);
    }
    void* subscription = CreateSubscription(handler, stratum::kDefaultTopic, 3);
    std::vector<std::string> names, payloads;
    for (;;) {
        uint8_t* accompanying = nullptr;
        uint8_t* payload = nullptr;
        const size_t count = GetPayloadFromSubscription(subscription, &accompanying, &payload);
        // A count of 0 ends the drain; the scenario's own payloads are not empty.
        if (count == 0) break;
        names.emplace_back(reinterpret_cast<const char*>(accompanying));
        // The accompanying text is read up to its terminating nul, while the payload is taken by
        // its count.
        payloads.emplace_back(reinterpret_cast<const char*>(payload), count);
        FreeBuffer(accompanying);
        FreeBuffer(payload);
    }
    EXPECT_THAT(names, ElementsAre("runtime-info-1.json", "runtime-info-2.json",
                                   "runtime-info-3.json", "runtime-info-4.json"));
    EXPECT_EQ(payloads, stratum::DefaultPayloadTexts());
    uint8_t* user = nullptr;
    const size_t count = GetUserData(handler, nullptr, 0, &user);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(stratum::Bytes(user, user + count), stratum::DefaultUserData());
    FreeBuffer(user);
    DestroySubscription(subscription);
    ReleaseHandler(handler);
    // Has to come before the Reset below, which starts the buffer accounting anew.
    EXPECT_TRUE(stratum::AllBuffersReleasedOnce());

    // Reset empties everything; LoadDefaultScenario brings it back.
    stratum::Reset();
    EXPECT_EQ(GetDataHub(0, true), nullptr);
    stratum::LoadDefaultScenario();
    const wchar_t* hub = GetDataHub(0, true);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(std::wstring(hub), hubs[0]);
    FreeBuffer(hub);
}

}  // namespace
