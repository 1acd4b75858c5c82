// Every valid payload of every format, cut at every byte offset and with single bytes flipped.
// A broken payload gives a false result or a valid record, never a crash or a read outside its
// bytes (each variant lives in an allocation of exactly its size); what was read before the
// break is kept; and the same reader then reads the intact payload as if nothing had happened.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "HostReaders.h"

namespace {

using hostile::Fixture;
using hostile::Reading;

Reading ReadBytes(CV::IConverter& reader, const std::vector<uint8_t>& bytes) {
    reader.GetInputStream()->GetBuffer()->SetData(DataSpan{bytes.data(), bytes.size()});
    return hostile::ReadAll(reader);
}

// The fields before the first one that differs from the whole read hold the whole read's
// values, and every field after it still holds its default; nested parts read completely are a
// prefix of those of the whole read.
void ExpectPrefixOf(const Reading& cut, const Reading& whole, const hostile::Scalars& defaults) {
    ASSERT_EQ(cut.record.size(), whole.record.size());
    size_t first = 0;
    while (first < cut.record.size() && cut.record[first] == whole.record[first]) ++first;
    for (size_t i = first + 1; i < cut.record.size(); ++i) {
        EXPECT_EQ(cut.record[i], defaults[i]) << "field " << i << " after the break at " << first;
    }
    ASSERT_LE(cut.nested.size(), whole.nested.size());
    EXPECT_TRUE(std::equal(cut.nested.begin(), cut.nested.end(), whole.nested.begin()));
}

// The same alternatives as a fresh record: a read never leaves a field of another type.
void ExpectSameShape(const Reading& reading, const hostile::Scalars& defaults) {
    ASSERT_EQ(reading.record.size(), defaults.size());
    for (size_t i = 0; i < defaults.size(); ++i) {
        ASSERT_EQ(reading.record[i].has_value(), defaults[i].has_value());
        if (defaults[i]) {
            EXPECT_EQ(reading.record[i]->index(), defaults[i]->index());
        }
    }
}

class BrokenPayloadsTest : public ::testing::Test {
protected:
    hostile::QuietDiagnostics diagnostics_;
};

TEST_F(BrokenPayloadsTest, EveryFixtureReadsWholeWithEveryNestedPart) {
    for (const Fixture& fixture : hostile::AllFixtures()) {
        SCOPED_TRACE(fixture.name);
        std::unique_ptr<CV::IConverter> reader = fixture.makeReader();
        const Reading whole = ReadBytes(*reader, fixture.bytes);
        EXPECT_TRUE(whole.ok);
        // The same bytes again on the same reader read the same.
        EXPECT_EQ(ReadBytes(*reader, fixture.bytes), whole);
    }
}

TEST_F(BrokenPayloadsTest, CutAtEveryOffsetKeepsWhatWasReadBeforeTheCut) {
    for (const Fixture& fixture : hostile::AllFixtures()) {
        SCOPED_TRACE(fixture.name);
        std::unique_ptr<CV::IConverter> reader = fixture.makeReader();
        const hostile::Scalars defaults = hostile::ScalarsOf(reader->GetProperties());
        const Reading whole = ReadBytes(*reader, fixture.bytes);
        ASSERT_TRUE(whole.ok);
        for (size_t cut = 0; cut < fixture.bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            const std::vector<uint8_t> part(fixture.bytes.begin(), fixture.bytes.begin() + cut);
            std::unique_ptr<CV::IConverter> fresh = fixture.makeReader();
            const Reading reading = ReadBytes(*fresh, part);
            ExpectSameShape(reading, defaults);
            if (fixture.positional) {
                ExpectPrefixOf(reading, whole, defaults);
            } else {
                // A JSON text cut anywhere does not parse: nothing is read at all.
                EXPECT_FALSE(reading.ok);
                EXPECT_EQ(reading.record, defaults);
                EXPECT_TRUE(reading.nested.empty());
            }
            // Nothing of the broken payload sticks to the reader.
            EXPECT_EQ(ReadBytes(*fresh, fixture.bytes), whole);
            if (testing::Test::HasFailure()) return;
        }
    }
}

TEST_F(BrokenPayloadsTest, FlippedBytesGiveFalseOrAValidRecord) {
    for (const Fixture& fixture : hostile::AllFixtures()) {
        SCOPED_TRACE(fixture.name);
        std::unique_ptr<CV::IConverter> reader = fixture.makeReader();
        const hostile::Scalars defaults = hostile::ScalarsOf(reader->GetProperties());
        const Reading whole = ReadBytes(*reader, fixture.bytes);
        for (size_t offset = 0; offset < fixture.bytes.size(); ++offset) {
            for (const uint8_t mask : {0x01, 0x80, 0xFF}) {
                SCOPED_TRACE(testing::Message() << offset << " ^ " << int{mask});
                std::vector<uint8_t> flipped = fixture.bytes;
                flipped[offset] ^= mask;
                const Reading reading = ReadBytes(*reader, flipped);
                ExpectSameShape(reading, defaults);
                EXPECT_EQ(ReadBytes(*reader, fixture.bytes), whole);
                if (testing::Test::HasFailure()) return;
            }
        }
    }
}

}  // namespace
