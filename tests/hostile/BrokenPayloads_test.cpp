// Every valid payload of every format, cut at every byte offset and with single bytes flipped.
// A broken payload gives a false result or a valid record, never a crash or a read outside its
// bytes (each variant lives in an allocation of exactly its size); what was read before the
// break is kept; and the same reader then reads the intact payload as if nothing had happened.
#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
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

std::string Rendered(const Reading& reading) {
    std::ostringstream out;
    out << reading;
    return out.str();
}

// What each fixture holds, written out from its bytes (the stand-in's scenario for the first
// ones): the record (hooks show as "hook"), then every nested part in reading order, a
// collection's count in brackets, then its elements, a nested object after its own parts.
const std::map<std::string, std::string>& ExpectedReadings() {
    static const std::map<std::string, std::string> expected = {
        {"providers-0",
         "ok {hook} [2] {L\"DataHub\", L\"dh-berlin-01\", 1, L\"Hub Berlin\", L\"10.0.4\"} "
         "{L\"DataHub\", L\"dh-muenchen-02\", 0, L\"Hub M\u00fcnchen\", L\"10.0.3\"}"},
        {"providers-1",
         "ok {hook} [1] {L\"ReportingServer\", L\"rs-7f3a\", 1, L\"Berichte S\u00fcd\", "
         "L\"10.0.1\"}"},
        {"providers-2",
         "ok {hook} [3] {L\"ProcessRuntime\", L\"rt-0001\", 1, L\"Presswerk S\u00fcd\", "
         "L\"10.0.4\"} {L\"ProcessRuntime\", L\"rt-0002\", 1, L\"K\u00fchlhaus \U0001F3ED Nord\", "
         "L\"10.0.4\"} {L\"ProcessRuntime\", L\"rt-0003\", 0, L\"\u5927\u962a Linie 4\", L\"\"}"},
        {"user-info",
         "ok {L\"jkowalski\", L\"Windows\", L\"J\u00fcrgen Kowalski-M\u00f8ller\", hook, 1} [3] "
         "L\"Operators\" L\"Ingenieure S\u00fcd\" L\"\u7ba1\u7406\u8005\""},
        {"configuration",
         "ok {\"DataHubClient\", \"c2a4e6f8\", L\"Portway H\u00f6st\", L\"10.0.4\"}"},
        {"provider", "ok {L\"DataHub\", L\"dh-berlin-01\", 1, L\"Hub M\u00fcnchen\", L\"10.0.4\"}"},
        {"account", "ok {L\"jkowalski\", L\"Windows\", L\"alt\", L\"neu \u00fc \U0001F3ED\"}"},
        {"runtime-info-1",
         "ok {L\"Projekt Presswerk S\u00fcd\", hook, L\"<RSAKeyValue><Modulus>"
         "OoNJBxGQxBtmG9hKYhH1BNivADY17ekNeGD6tWVr</Modulus><Exponent>AQAB</Exponent>"
         "</RSAKeyValue>\", hook, hook} "
         "[2] 3d9907c7-7653-4097-9732-843ba34b7f01 a91575a7-4768-4f8d-beee-d715b54150c2 "
         "[3] {L\"Halle_10.Presse160.Position\", 1} {L\"Halle_10.Presse160.Kraft\", 3} "
         "{L\"\u5927\u962a_16.Tank379.Drehzahl\", 2} "
         "[1] [2] {L\"K\u00fchlhaus_02.Tank036.Energie\u26a1\", 2} "
         "{L\"Halle_10.Presse160.Temperatur\", 4} "
         "{L\"AlarmArchiv\", L\"7d4b852c-edb8-4a11-a03a-7a8fa7da9d9d\", hook, "
         "L\"92f92117-5c23-4473-bb54-a8bbb08595f2\"}"},
        {"runtime-info-2",
         "ok {L\"Linie 4 \u2013 Abf\u00fcllung\", hook, L\"\", hook, hook} "
         "[1] 0be6efbc-bcb4-41cb-b6ea-575a15af79e6 "
         "[1] {L\"Linie4.F\u00fcller.Status\", 1} "
         "[2] [1] {L\"Linie4.F\u00fcller.Menge\", 1} "
         "{L\"\u00c9quipeArchiv\", L\"ec0479e9-5bb3-4ff6-8805-99a2137b11bb\", hook, L\"\"} "
         "[0] {L\"Leeres Archiv\", L\"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d\", hook, "
         "L\"ec0479e9-5bb3-4ff6-8805-99a2137b11bb\"}"},
        {"runtime-info-3",
         "ok {L\"K\u00fchlhaus \U0001F3ED Nord\", hook, L\"<RSAKeyValue/>\", hook, hook} "
         "[3] 11111111-2222-4333-8444-555555555555 66666666-7777-4888-9999-aaaaaaaaaaaa "
         "bbbbbbbb-cccc-4ddd-aeee-ffffffffffff "
         "[0] "
         "[1] [3] {L\"K\u00fchlhaus.Zone1.Temp\", 3} {L\"K\u00fchlhaus.Zone2.Temp\", 3} "
         "{L\"K\u00fchlhaus.Zone3.Temp\", 3} "
         "{L\"Temperaturen\", L\"2c4e6a8b-0d1f-4a3c-9e5b-7d9f1b3d5f7a\", hook, L\"\"}"},
        {"runtime-info-4",
         "ok {L\"Energiezentrale\", hook, L\"-\", hook, hook} [0] "
         "[2] {L\"Trafo_1.Leistung\", 0} {L\"Trafo_2.Leistung\", 4294967295} [0]"},
        {"permission-envelope", "ok {L\"Halle_10.Position\", 3}"},
        {"archive-envelope",
         "ok {L\"AlarmArchiv\", L\"7d4b852c-edb8-4a11-a03a-7a8fa7da9d9d\", hook, L\"92f9\"} "
         "[2] {L\"K\u00fchlhaus_02.Tank036\", 2} {L\"Halle_10.Presse160\", 4}"},
        {"archive-variable-envelope", "ok {L\"Linie4\", 1}"},
        {"runtime-info-plain-json",
         "ok {L\"Linie 4 \u2013 Abf\u00fcllung\", hook, L\"\", hook, hook} "
         "[1] 0be6efbc-bcb4-41cb-b6ea-575a15af79e6 [1] {L\"F\u00fcller\", 1} "
         "[1] [2] {L\"K\u00fchlhaus_02.Tank036\", 2} {L\"Halle_10.Presse160\", 4} "
         "{L\"AlarmArchiv\", L\"7d4b852c-edb8-4a11-a03a-7a8fa7da9d9d\", hook, L\"92f9\"}"},
        {"provider-url-encoded",
         "ok {L\"DataHub\", L\"dh-berlin-01\", 1, L\"Hub M\u00fcnchen\", L\"10.0.4\"}"},
        {"configuration-url-encoded",
         "ok {\"DataHubClient\", \"c2a4&e6f8\", L\"Portway H\u00f6st\", L\"10.0.4\"}"},
    };
    return expected;
}

TEST_F(BrokenPayloadsTest, EveryFixtureReadsWholeWithEveryNestedPart) {
    const std::vector<Fixture> fixtures = hostile::AllFixtures();
    EXPECT_EQ(fixtures.size(), ExpectedReadings().size()) << "every fixture has its expectation";
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const auto expected = ExpectedReadings().find(fixture.name);
        ASSERT_NE(expected, ExpectedReadings().end());
        std::unique_ptr<CV::IConverter> reader = fixture.makeReader();
        const hostile::Scalars defaults = hostile::ScalarsOf(reader->GetProperties());
        const Reading whole = ReadBytes(*reader, fixture.bytes);
        ExpectSameShape(whole, defaults);
        EXPECT_EQ(Rendered(whole), expected->second);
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
