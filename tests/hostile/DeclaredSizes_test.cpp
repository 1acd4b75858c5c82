// Counts and lengths that promise far more than the bytes behind them: 2^32, 2^62 and 2^64 - 1
// with a few bytes following. Every reader says false at once, and what it allocates on the way
// does not depend on the size declared.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <stratum/StratumControl.h>

#include "AllocationCounter.h"
#include "Fixtures.h"
#include "HostReaders.h"
#include "host/Globals.h"
#include "serializer/BinaryVector.h"

namespace {

using hostile::BinaryVector;

constexpr uint64_t kDeclared[] = {uint64_t{1} << 32, uint64_t{1} << 62,
                                  std::numeric_limits<uint64_t>::max()};
// Far below any declared size: the few bytes behind it and the reader's own bookkeeping.
constexpr size_t kAllowance = 64 * 1024;

// Where the size sits, as the payload of the kind that carries it.
struct Case {
    const char* what;
    uint32_t kind;
    std::function<std::vector<uint8_t>(uint64_t)> bytes;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.what;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"provider count", 2,
         [](uint64_t n) { return BinaryVector().Count(n).Wide(u"DataHub").Wide(u"dh-1").Take(); }},
        {"provider name length", 2,
         [](uint64_t n) { return BinaryVector().Count(1).Count(n).Raw("D\0a\0").Take(); }},
        {"group count", 8,
         [](uint64_t n) {
             return BinaryVector().Wide(u"a").Wide(u"b").Wide(u"c").Count(n).Wide(u"g").Take();
         }},
        {"group name length", 8,
         [](uint64_t n) {
             return BinaryVector()
                 .Wide(u"a")
                 .Wide(u"b")
                 .Wide(u"c")
                 .Count(2)
                 .Count(n)
                 .Raw("g")
                 .Take();
         }},
        {"account length", 8, [](uint64_t n) { return BinaryVector().Count(n).Raw("abc").Take(); }},
        {"narrow type name length", 0,
         [](uint64_t n) { return BinaryVector().Count(n).Raw("DataHub").Take(); }},
        {"narrow client id length", 0,
         [](uint64_t n) { return BinaryVector().Narrow("T").Count(n).Raw("c2a4").Take(); }},
        {"password length", 7,
         [](uint64_t n) { return BinaryVector().Wide(u"u").Wide(u"p").Count(n).Raw("xy").Take(); }},
        {"provider version length", 1,
         [](uint64_t n) {
             return BinaryVector()
                 .Wide(u"t")
                 .Wide(u"i")
                 .Bool(true)
                 .Wide(u"n")
                 .Count(n)
                 .Raw("1\0")
                 .Take();
         }},
    };
    return cases;
}

class DeclaredSizesTest : public ::testing::Test {
protected:
    void SetUp() override { stratum::Reset(); }
    void TearDown() override { stratum::Reset(); }

    hostile::QuietDiagnostics diagnostics_;
};

TEST_F(DeclaredSizesTest, EveryReaderFailsPromptlyWithoutAllocatingTheDeclaredSize) {
    for (const Case& c : Cases()) {
        for (const uint64_t declared : kDeclared) {
            SCOPED_TRACE(testing::Message() << c << " " << declared);
            const std::vector<uint8_t> bytes = c.bytes(declared);
            std::unique_ptr<CV::IConverter> reader =
                ConverterFactoryInstance().CreateConverter(c.kind, true);
            hostile::AllocationScope allocations;
            reader->GetInputStream()->GetBuffer()->SetData(DataSpan{bytes.data(), bytes.size()});
            EXPECT_FALSE(hostile::ReadAll(*reader).ok);
            EXPECT_LT(allocations.Peak(), kAllowance);
        }
    }
}

// The same payloads as the platform hands them over, through the browser and the user
// administration: the buffers are released once and the next request works.
TEST_F(DeclaredSizesTest, HostPathsFailAndReleaseEveryBuffer) {
    std::unique_ptr<IHandler> handler = GlobalsInstance().CreateHandler(0);
    ASSERT_TRUE(handler->CreateDHSession(DhSessionArgs{}));
    std::unique_ptr<CV::PW::IIdsUserAdmin> admin = handler->CreateUserAdmin(IdsSessionArgs{});
    ASSERT_NE(admin, nullptr);
    for (const Case& c : Cases()) {
        if (c.kind != 2 && c.kind != 8) continue;
        for (const uint64_t declared : kDeclared) {
            SCOPED_TRACE(testing::Message() << c << " " << declared);
            hostile::AllocationScope allocations;
            bool read = true;
            if (c.kind == 2) {
                stratum::SetProviders(L"#", {c.bytes(declared), {}});
                ASSERT_TRUE(handler->OpenBrowser(0));
                EXPECT_FALSE(handler->GetBrowser(0)->GetProviders(
                    [&read](CV::IConverter& list) { return read = hostile::ReadAll(list).ok; }));
            } else {
                stratum::SetUserData({c.bytes(declared), {}});
                EXPECT_FALSE(admin->GetUserData({}, [&read](CV::IConverter& user) {
                    return read = hostile::ReadAll(user).ok;
                }));
            }
            EXPECT_FALSE(read);
            EXPECT_LT(allocations.Peak(), kAllowance);
        }
    }
    stratum::SetProviders(L"#", {stratum::DefaultProviders(0), {}});
    EXPECT_TRUE(handler->GetBrowser(0)->GetProviders(
        [](CV::IConverter& list) { return hostile::ReadAll(list).ok; }));
    stratum::SetUserData({stratum::DefaultUserData(), {}});
    EXPECT_TRUE(
        admin->GetUserData({}, [](CV::IConverter& user) { return hostile::ReadAll(user).ok; }));
    admin.reset();
    handler.reset();
    EXPECT_TRUE(stratum::AllBuffersReleasedOnce());
    EXPECT_EQ(stratum::Buffers().live, 0u);
}

// Serialized data is the one length that hands out a span: it must fail before pointing past
// the bytes.
TEST_F(DeclaredSizesTest, SerializedDataLongerThanTheBytesIsRefused) {
    for (const uint64_t declared : kDeclared) {
        SCOPED_TRACE(declared);
        const std::vector<uint8_t> bytes = BinaryVector().Count(declared).Raw("abcd").Take();
        CBinaryVectorInput input;
        input.SetData(DataSpan{bytes.data(), bytes.size()});
        bool called = false;
        EXPECT_FALSE(input.Read(nullptr, [&called](const DataSpan&) { called = true; }));
        EXPECT_FALSE(called);
        EXPECT_EQ(input.GetBuffer()->GetSize(), bytes.size());
    }
}

}  // namespace
