#include "foundation/TextKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/TextEncoding.h"

namespace {

using BM::text::AvailableKernels;
using BM::text::Kernels;
using BM::text::Step;

// Seeded and portable: only the engine's raw output is used, never a distribution.
class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(engine_() % bound); }

private:
    std::mt19937 engine_;
};

// One element of a given class; the mixes below weight them like real text or like an attack.
wchar_t Element(Random& random, uint32_t kind) {
    switch (kind) {
    case 0: return static_cast<wchar_t>(0x20 + random.Below(0x5F));        // ASCII
    case 1: return static_cast<wchar_t>(0x80 + random.Below(0x780));       // two bytes
    case 2: return static_cast<wchar_t>(0x800 + random.Below(0xD000));     // CJK and around
    case 3: return static_cast<wchar_t>(0xE000 + random.Below(0x2000));    // above surrogates
    case 4: return static_cast<wchar_t>(0xD800 + random.Below(0x400));     // high surrogate
    case 5: return static_cast<wchar_t>(0xDC00 + random.Below(0x400));     // low surrogate
    case 6: return static_cast<wchar_t>(random.Below(0x80));               // controls, NUL
    default: {
        // Only a 32-bit wchar_t holds these: code points, values past U+10FFFF, and (where
        // wchar_t is signed) negative ones, which must become U+FFFD.
        if constexpr (sizeof(wchar_t) == 4) {
            const uint32_t pick = random.Below(3);
            const uint32_t value = pick == 0   ? 0x10000 + random.Below(0x100000)
                                   : pick == 1 ? 0x110000 + random.Below(0x1000)
                                               : 0xFFFFFF00u + random.Below(0x100);
            return static_cast<wchar_t>(value);
        }
        return static_cast<wchar_t>(0xFFFF);
    }
    }
}

// A text of length elements: runs of one class, or a valid pair, as the weights say.
std::wstring Wide(Random& random, size_t length, const std::vector<uint32_t>& weights) {
    uint32_t total = 0;
    for (const uint32_t w : weights) total += w;
    std::wstring text;
    while (text.size() < length) {
        uint32_t roll = random.Below(total);
        uint32_t kind = 0;
        while (roll >= weights[kind]) roll -= weights[kind++];
        const size_t run = 1 + random.Below(kind == 0 ? 24 : 6);
        for (size_t k = 0; k < run && text.size() < length; ++k) {
            if (kind == 8) {  // a well-formed pair
                text += Element(random, 4);
                text += Element(random, 5);
            } else {
                text += Element(random, kind);
            }
        }
    }
    text.resize(length);  // may cut a pair: an unpaired high surrogate at the end
    return text;
}

// Bytes of UTF-8 with damage: valid sequences of every length, cut sequences, stray
// continuation bytes, overlong forms, encoded surrogates, bytes that never occur.
std::string Narrow(Random& random, size_t length, bool broken) {
    static const std::vector<std::string> kPieces = {
        "a", "hello world ", "\xC3\xA9", "\xC3\xB1o", "\xE6\x97\xA5", "\xE6\x9C\xAC\xE8\xAA\x9E",
        "\xF0\x9F\x98\x80", "\xEF\xBF\xBD", "\xE0\xA0\x80", "\xF4\x8F\xBF\xBF", " "};
    static const std::vector<std::string> kDamage = {
        "\x80", "\xBF", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xED\xBF\xBF",
        "\xF0\x80\x80\xAF", "\xF4\x90\x80\x80", "\xF5\x80", "\xFF", "\xFE", "\xE6\x97",
        "\xF0\x9F\x98", "\xC3", "\xE6", "\xF0"};
    std::string text;
    while (text.size() < length) {
        if (broken && random.Below(6) == 0) {
            text += kDamage[random.Below(static_cast<uint32_t>(kDamage.size()))];
        } else {
            const std::string& piece = kPieces[random.Below(static_cast<uint32_t>(kPieces.size()))];
            const size_t repeat = 1 + random.Below(8);
            for (size_t k = 0; k < repeat; ++k) text += piece;
        }
    }
    text.resize(length);  // may cut the last sequence
    return text;
}

constexpr size_t kGuard = 64;
constexpr char kGuardByte = '\x5A';

// The whole text through one pair in chunks of chunk elements, as the conversions walk it, into
// a buffer with exactly the room the pair may use per chunk (the JSON writer gives no more for
// the last one); the guard behind must stay intact.
std::string EncodeWith(const Kernels& kernels, const std::wstring& text, size_t chunk) {
    std::string result;
    for (size_t i = 0; i < text.size();) {
        const size_t stop = text.size() - i > chunk ? i + chunk : text.size();
        const size_t room = (stop - i + (stop < text.size() ? 1 : 0)) * BM::kUtf8BytesPerElement;
        std::vector<char> out(room + kGuard, kGuardByte);
        const Step step = kernels.encode(text.data(), i, stop, text.size(), out.data());
        for (size_t k = out.size() - kGuard; k < out.size(); ++k) {
            EXPECT_EQ(out[k], kGuardByte) << kernels.name << " wrote past its room";
        }
        EXPECT_GE(step.next, stop);
        result.append(out.data(), step.written);
        i = step.next;
    }
    return result;
}

std::wstring DecodeWith(const Kernels& kernels, const std::string& text, size_t chunk) {
    // A copy of exactly the text's size, so that a read past its end is one the sanitizer sees.
    const std::vector<unsigned char> copy(text.begin(), text.end());
    const unsigned char* bytes = copy.data();
    std::wstring result;
    for (size_t i = 0; i < text.size();) {
        const size_t stop = text.size() - i > chunk ? i + chunk : text.size();
        std::vector<wchar_t> out(stop - i + 3 + kGuard, L'\x5A');
        const Step step = kernels.decode(bytes, i, stop, text.size(), out.data());
        for (size_t k = out.size() - kGuard; k < out.size(); ++k) {
            EXPECT_EQ(out[k], L'\x5A') << kernels.name << " wrote past its room";
        }
        EXPECT_GE(step.next, stop);
        result.append(out.data(), step.written);
        i = step.next;
    }
    return result;
}

struct Mix {
    const char* name;
    std::vector<uint32_t> weights;  // ASCII, 2-byte, 3-byte, E000+, high, low, control, >FFFF, pair
};
const Mix kMixes[] = {
    {"ascii", {1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"latin", {8, 2, 0, 0, 0, 0, 0, 0, 0}},
    {"cjk", {1, 0, 8, 1, 0, 0, 0, 0, 0}},
    {"emoji", {6, 1, 2, 1, 0, 0, 0, 0, 3}},
    {"surrogates", {2, 1, 2, 1, 3, 3, 1, 0, 2}},
    {"everything", {3, 2, 2, 2, 1, 1, 1, 2, 2}},
};

// Every vector pair this processor runs gives the scalar pair's bytes, for every mix of
// element classes, every length up to a few blocks and chunk sizes that cut blocks anywhere.
TEST(TextKernels, EncodingMatchesTheScalarPathOnRandomText) {
    const std::vector<Kernels> kernels = AvailableKernels();
    ASSERT_FALSE(kernels.empty());
    Random random(20261224);
    for (const Mix& mix : kMixes) {
        for (size_t length : {0, 1, 7, 8, 15, 16, 17, 31, 33, 64, 100, 257, 1500, 5000}) {
            const std::wstring text = Wide(random, length, mix.weights);
            for (size_t chunk : {1024, 1, 3, 16, 37}) {
                const std::string expected = EncodeWith(kernels.front(), text, chunk);
                for (const Kernels& pair : kernels) {
                    EXPECT_EQ(EncodeWith(pair, text, chunk), expected)
                        << pair.name << ", " << mix.name << ", length " << length << ", chunk "
                        << chunk;
                }
            }
        }
    }
}

// Surrogates put at every position of a few blocks of mixed basic-plane text: whole pairs (the
// vector block encodes them in place, one may straddle its halves or its end), pairs next to
// each other, unpaired and reversed halves, and where wchar_t holds them, code points and
// out-of-range values beside a pair. Chunk sizes cut a pair at every chunk end.
TEST(TextKernels, EncodingMatchesTheScalarPathWithSurrogatesAtEveryPosition) {
    const std::vector<Kernels> kernels = AvailableKernels();
    Random random(1224);
    std::wstring base;
    static const uint32_t kKinds[] = {0, 1, 2, 0, 3, 0, 2};
    while (base.size() < 56) base += Element(random, kKinds[base.size() % 7]);
    base[5] = static_cast<wchar_t>(0x800);
    base[11] = static_cast<wchar_t>(0xFFFF);
    const wchar_t high = static_cast<wchar_t>(0xD83D);
    const wchar_t low = static_cast<wchar_t>(0xDE00);
    const wchar_t wide = static_cast<wchar_t>(sizeof(wchar_t) == 4 ? 0x1F600 : 0xE000);
    const wchar_t beyond = static_cast<wchar_t>(sizeof(wchar_t) == 4 ? 0x110000 : 0xFFFD);
    const std::vector<std::wstring> kInserts = {
        {high, low},
        {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDC00)},
        {static_cast<wchar_t>(0xDBFF), static_cast<wchar_t>(0xDFFF)},
        {high, low, static_cast<wchar_t>(0xD83C), static_cast<wchar_t>(0xDF89)},
        {high, low, L'a', high, low},
        {high},
        {low},
        {low, high},
        {high, high, low},
        {high, low, low},
        {high, L'a', low},
        {wide, high, low},
        {high, low, beyond},
    };
    for (const std::wstring& insert : kInserts) {
        for (size_t at = 0; at + insert.size() <= base.size(); ++at) {
            std::wstring text = base;
            text.replace(at, insert.size(), insert);
            for (size_t chunk : {size_t{1024}, at + 1, at + 2, size_t{16}, size_t{17}}) {
                const std::string expected = EncodeWith(kernels.front(), text, chunk);
                for (const Kernels& pair : kernels) {
                    EXPECT_EQ(EncodeWith(pair, text, chunk), expected)
                        << pair.name << ", insert " << insert.size() << " at " << at
                        << ", chunk " << chunk;
                }
            }
        }
    }
    // Dense pairs, every element of a block in one, at every offset from the text's start.
    for (size_t lead = 0; lead < 9; ++lead) {
        std::wstring text(lead, L'x');
        for (int k = 0; k < 40; ++k) {
            text += static_cast<wchar_t>(0xD800 + random.Below(0x400));
            text += static_cast<wchar_t>(0xDC00 + random.Below(0x400));
        }
        for (size_t chunk : {size_t{1024}, size_t{17}, size_t{32}}) {
            const std::string expected = EncodeWith(kernels.front(), text, chunk);
            for (const Kernels& pair : kernels) {
                EXPECT_EQ(EncodeWith(pair, text, chunk), expected)
                    << pair.name << ", lead " << lead << ", chunk " << chunk;
            }
        }
    }
}

TEST(TextKernels, DecodingMatchesTheScalarPathOnRandomAndBrokenText) {
    const std::vector<Kernels> kernels = AvailableKernels();
    Random random(4097);
    for (const bool broken : {false, true}) {
        for (size_t length : {0, 1, 2, 3, 4, 15, 16, 17, 27, 28, 29, 33, 64, 100, 257, 3000}) {
            for (int round = 0; round < 4; ++round) {
                const std::string text = Narrow(random, length, broken);
                for (size_t chunk : {1024, 1, 5, 16, 24}) {
                    const std::wstring expected = DecodeWith(kernels.front(), text, chunk);
                    for (const Kernels& pair : kernels) {
                        EXPECT_EQ(DecodeWith(pair, text, chunk), expected)
                            << pair.name << ", broken " << broken << ", length " << length
                            << ", chunk " << chunk;
                    }
                }
            }
        }
    }
}

// Dense one- to three-byte text as accented, CJK and other basic-plane scripts mix it, with the
// forms at the edges of their ranges (E0 A0, ED 9F, EF BF) and, when damaged, one fault every
// few dozen bytes inside otherwise well-formed blocks: a byte overwritten, dropped or doubled,
// or a four-byte form put in.
std::string MixedForms(Random& random, size_t length, bool damaged) {
    std::string text;
    while (text.size() < length) {
        const uint32_t kind = random.Below(10);
        uint32_t cp;
        if (kind < 4) {
            cp = 0x20 + random.Below(0x60);
        } else if (kind < 6) {
            cp = 0x80 + random.Below(0x780);
        } else if (kind < 9) {
            cp = 0x800 + random.Below(0xF800);
            if (cp >= 0xD800 && cp <= 0xDFFF) cp = random.Below(2) == 0 ? 0xD7FF : 0x800;
        } else {
            static const uint32_t kEdges[] = {0x7F, 0x80, 0x7FF, 0x800, 0xFFF, 0x1000,
                                              0xD7FF, 0xE000, 0xFFFD, 0xFFFF};
            cp = kEdges[random.Below(10)];
        }
        std::wstring one(1, static_cast<wchar_t>(cp));
        text += BM::text::EncodeUtf8With(AvailableKernels().front(), one);
        if (damaged && random.Below(24) == 0 && !text.empty()) {
            const size_t at = random.Below(static_cast<uint32_t>(text.size()));
            switch (random.Below(4)) {
            case 0: text[at] = static_cast<char>(random.Below(256)); break;
            case 1: text.erase(at, 1); break;
            case 2: text.insert(at, 1, text[at]); break;
            default: text.insert(at, "\xF0\x9F\x98\x80"); break;
            }
        }
    }
    text.resize(length);
    return text;
}

TEST(TextKernels, DecodingMatchesTheScalarPathOnMixedFormsCutAnywhere) {
    const std::vector<Kernels> kernels = AvailableKernels();
    Random random(1603);
    for (const bool damaged : {false, true}) {
        for (size_t length = 0; length < 300; ++length) {
            const std::string text = MixedForms(random, length, damaged);
            for (size_t chunk : {1024, 64, 67, 80, 97}) {
                const std::wstring expected = DecodeWith(kernels.front(), text, chunk);
                for (const Kernels& pair : kernels) {
                    ASSERT_EQ(DecodeWith(pair, text, chunk), expected)
                        << pair.name << ", damaged " << damaged << ", length " << length
                        << ", chunk " << chunk;
                }
            }
        }
        for (size_t length : {1000, 4000, 20000}) {
            const std::string text = MixedForms(random, length, damaged);
            const std::wstring expected = DecodeWith(kernels.front(), text, 1024);
            for (const Kernels& pair : kernels) {
                EXPECT_EQ(DecodeWith(pair, text, 1024), expected) << pair.name;
            }
        }
    }
}

// Every byte value, and every lead with the second bytes at the edges of its ranges, at each
// position of a well-formed mixed text of a few blocks: overlong forms, surrogates, bytes that
// never occur, stray and missing continuations wherever a block may meet them.
TEST(TextKernels, DecodingMatchesTheScalarPathForEveryByteAtEveryPosition) {
    const std::vector<Kernels> kernels = AvailableKernels();
    const std::string piece =
        "a\xC3\xA9\xE6\x97\xA5" "b c\xE2\x82\xAC\xC3\xB1\xE6\x9C\xAC x\xD7\xA9\xED\x9F\xBF"
        "yz\xE0\xA0\x80\xEF\xBF\xBD\xC2\x80q\xDF\xBF";
    const std::string base = piece + "  " + piece + " ...";
    ASSERT_EQ(base.size(), 80u);
    // Whole, and in chunks that end the walk elsewhere.
    const auto same = [&](const std::string& text) {
        for (const size_t chunk : {1024, 72}) {
            const std::wstring expected = DecodeWith(kernels.front(), text, chunk);
            for (const Kernels& pair : kernels) {
                if (DecodeWith(pair, text, chunk) != expected) return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(same(base));
    for (size_t at = 0; at < base.size(); ++at) {
        for (unsigned value = 0; value < 256; ++value) {
            std::string text = base;
            text[at] = static_cast<char>(value);
            ASSERT_TRUE(same(text)) << "byte " << value << " at " << at;
        }
    }
    for (size_t at = 0; at + 1 < base.size(); ++at) {
        for (const unsigned lead : {0xC0u, 0xC1u, 0xC2u, 0xDFu, 0xE0u, 0xE1u, 0xECu, 0xEDu,
                                    0xEEu, 0xEFu, 0xF0u, 0xF4u, 0xF5u, 0xFFu}) {
            for (const unsigned second : {0x00u, 0x41u, 0x7Fu, 0x80u, 0x8Fu, 0x90u, 0x9Fu, 0xA0u,
                                          0xBFu, 0xC0u, 0xC2u, 0xE0u, 0xEDu, 0xF0u, 0xFFu}) {
                std::string text = base;
                text[at] = static_cast<char>(lead);
                text[at + 1] = static_cast<char>(second);
                ASSERT_TRUE(same(text)) << lead << " " << second << " at " << at;
            }
        }
    }
}

// Long texts that are ASCII throughout, or up to a point past or before their middle, are
// widened rather than decoded in part or whole; each pair's whole walk must still give the
// chunked scalar walk's units wherever the first other byte falls and whatever follows it.
TEST(TextKernels, WholeDecodingMatchesTheScalarPathOnLongAsciiText) {
    const std::vector<Kernels> kernels = AvailableKernels();
    Random random(1025);
    for (const size_t length : {1025, 1087, 1088, 2049, 5000}) {
        std::string ascii(length, '\0');
        for (char& c : ascii) c = static_cast<char>(random.Below(0x80));  // NUL and DEL too
        std::vector<std::string> texts = {ascii};
        for (const size_t at : {size_t{0}, length / 2 - 1, length / 2, length / 2 + 1,
                                length - 65, length - 1}) {
            for (const char* other : {"\x80", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98"}) {
                for (const bool broken : {false, true}) {
                    std::string text = ascii.substr(0, at) + other;
                    text += Narrow(random, length, broken);
                    text.resize(length);
                    texts.push_back(text);
                }
            }
        }
        for (const std::string& text : texts) {
            const std::wstring expected = DecodeWith(kernels.front(), text, 1024);
            for (const Kernels& pair : kernels) {
                ASSERT_EQ(BM::text::DecodeUtf8With(pair, text), expected)
                    << pair.name << ", length " << length << ", ASCII up to "
                    << std::find_if(text.begin(), text.end(),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) -
                           text.begin();
            }
        }
    }
}

// Pure random bytes and elements, the adversary's inputs, at one length each.
TEST(TextKernels, NoiseGivesTheSameResultOnEveryPath) {
    const std::vector<Kernels> kernels = AvailableKernels();
    Random random(7);
    for (int round = 0; round < 50; ++round) {
        std::string bytes(200 + random.Below(200), '\0');
        for (char& b : bytes) b = static_cast<char>(random.Below(256));
        std::wstring units(200 + random.Below(200), L'\0');
        for (wchar_t& u : units) {
            u = static_cast<wchar_t>(sizeof(wchar_t) == 4 ? random.Below(0xFFFFFFFFu)
                                                          : random.Below(0x10000));
        }
        for (const Kernels& pair : kernels) {
            EXPECT_EQ(DecodeWith(pair, bytes, 1024), DecodeWith(kernels.front(), bytes, 1024))
                << pair.name;
            EXPECT_EQ(EncodeWith(pair, units, 1024), EncodeWith(kernels.front(), units, 1024))
                << pair.name;
        }
    }
}

}  // namespace
