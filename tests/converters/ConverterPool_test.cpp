#include "converters/ConverterPool.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "converters/ConverterFactory.h"
#include "converters/FieldConverter.h"
#include "converters/IdentityConverters.h"
#include "converters/ProjectConverters.h"
#include "converters/ProviderConverters.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define POOL_TEST_ASAN 1
#endif
#if defined(POOL_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

using Hook = std::function<bool()>;

// GCC, seeing make_unique and the deletion of one of these in one function, takes CConverter's
// destroying operator delete (which frees with the global one) for a mismatched deallocation.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

constexpr FieldSpec kProbeFields[] = {{"Value", FieldKind::WideString}};

// Classes made as the typed converters are, and a look at the family's pool.
template <typename Self>
class Probe : public CFieldConverter<Self> {
public:
    using CFieldConverter<Self>::CFieldConverter;
    static FieldTable Fields() { return kProbeFields; }
    size_t KeptByFamily() const { return this->pool_ ? this->pool_->KeptCount() : 0; }
};

class AsksToBeKept : public Probe<AsksToBeKept> {
public:
    using Probe::Probe;
    using PooledClass = AsksToBeKept;
};

class SaysNothing : public Probe<SaysNothing> {
public:
    using Probe::Probe;
};

// A bool is what fitted into CConverter's tail while it had one.
class Caches : public Probe<Caches> {
public:
    using Probe::Probe;
    bool cached = false;
};

class CachingHeir : public AsksToBeKept {
public:
    using AsksToBeKept::AsksToBeKept;
    bool cached = false;
};

static_assert(CConverter::kPooled<AsksToBeKept>);
static_assert(!CConverter::kPooled<SaysNothing> && !CConverter::kPooled<Caches>);
static_assert(!CConverter::kPooled<CachingHeir>, "the claim is not inherited");
// Any member makes a class larger than CConverter, so the size check on a pooled class sees it.
static_assert(sizeof(Caches) > sizeof(CConverter) && sizeof(CachingHeir) > sizeof(CConverter));
// The module's own pooled classes: the elements and siblings that a payload makes by the many.
static_assert(CConverter::kPooled<DH::CConvProvider> &&
              CConverter::kPooled<DH::Project::CRuntimeInfoPayloadConverter> &&
              CConverter::kPooled<DH::Project::CVariablePermissionConverter> &&
              CConverter::kPooled<DH::Project::CArchiveConverter> &&
              CConverter::kPooled<DH::CommonArchive::CArchiveVariableConverter>);
static_assert(!CConverter::kPooled<DH::CConvProviders> &&
              !CConverter::kPooled<IDS::CConvUserInfoData>);

// Only a class that asks for it goes into the pool; any other is freed when the host deletes
// it, so that nothing it cached can reach the next one the family makes.
TEST(ConverterPoolTest, OnlyAClassThatAsksForItIsKept) {
    const AsksToBeKept parent(2, true);
    const auto keptByDeleting = [&parent](auto made) {
        const size_t before = parent.KeptByFamily();
        made.reset();
        return parent.KeptByFamily() - before;
    };
    EXPECT_EQ(keptByDeleting(parent.MakeOnSameStream<AsksToBeKept>(true)), 1u);
    EXPECT_EQ(keptByDeleting(parent.MakeOnSameStream<SaysNothing>(true)), 0u);
    EXPECT_EQ(keptByDeleting(parent.MakeOnSameStream<Caches>(true)), 0u);
    EXPECT_EQ(keptByDeleting(parent.MakeOnSameStream<CachingHeir>(true)), 0u);

    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<Caches> made = parent.MakeOnSameStream<Caches>(true);
        EXPECT_FALSE(made->cached) << round;
        made->cached = true;
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// What a host left in a converter it deleted must not show in the next one the family hands
// out, whether that one is a fresh converter or a kept one.
TEST(ConverterPoolTest, ConvertersHandedOutAgainStartAsNewOnes) {
    std::unique_ptr<CV::IConverter> list = ConverterFactoryInstance().CreateConverter(2, false);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<CV::IConverter> provider = list->CreateSubConverter(0);
        PropertyList& record = provider->GetProperties();
        ASSERT_EQ(record.size(), 5u);
        EXPECT_EQ(std::get<std::wstring>(record[0]), L"");
        EXPECT_EQ(std::get<std::wstring>(record[1]), L"");
        EXPECT_EQ(std::get<bool>(record[2]), false);
        EXPECT_EQ(std::get<std::wstring>(record[4]), L"");
        EXPECT_EQ(provider->GetOutputStream(), list->GetOutputStream());
        record[0] = std::wstring(400, L'x');
        record[1] = L"kept";
        record[2] = true;
        record[4] = 7u;  // a host may store another alternative
        // A record of the table's size is reset as it goes back to the pool, any other as it
        // comes out again.
        if (round < 2) record.emplace_back(std::wstring(L"extra"));
        if (round == 1) record.resize(100);  // a record grown far beyond its table
    }

    // Siblings start with an empty record, also after a deleted one of the same class.
    std::unique_ptr<CV::IConverter> permissions =
        ConverterFactoryInstance().CreateConverter(4, true);
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<CV::IConverter> sibling = permissions->CreateSibling();
        EXPECT_TRUE(sibling->GetProperties().empty()) << round;
        EXPECT_EQ(sibling->GetInputStream(), permissions->GetInputStream());
        sibling->InitProperties();
        sibling->GetProperties()[0] = std::wstring(L"was here");
    }
}

// A hook holds what the host captured: deleting the converter releases it, as it did before
// converters were kept for reuse.
TEST(ConverterPoolTest, DeletingAConverterReleasesTheHostsHook) {
    std::unique_ptr<CV::IConverter> list = ConverterFactoryInstance().CreateConverter(2, true);
    std::unique_ptr<CV::IConverter> first = list->CreateSubConverter(0);
    auto captured = std::make_shared<int>(1);
    std::weak_ptr<int> watch = captured;
    first->GetProperties()[0] = Hook([held = std::move(captured)] { return *held == 1; });
    first.reset();
    EXPECT_TRUE(watch.expired());
}

// Converters of a family may be deleted in any order, the parent first included; each kept
// one is freed with the family (the leak checker of the sanitizer build sees the rest).
TEST(ConverterPoolTest, TheFamilyMayEndInAnyOrder) {
    std::unique_ptr<CV::IConverter> list = ConverterFactoryInstance().CreateConverter(2, true);
    std::vector<std::unique_ptr<CV::IConverter>> alive;
    for (int i = 0; i < 40; ++i) alive.push_back(list->CreateSubConverter(0));
    for (size_t i = 0; i < alive.size(); i += 2) alive[i].reset();  // more than the pool keeps
    std::shared_ptr<CV::IInputStream> stream = list->GetInputStream();
    list.reset();
    std::unique_ptr<CV::IConverter> later = alive[1]->CreateSibling();  // providers have none
    EXPECT_EQ(later, nullptr);
    EXPECT_EQ(alive[1]->GetInputStream(), stream);
    alive.clear();
    EXPECT_EQ(stream.use_count(), 1);  // the kept ones, which hold it, are gone

    // The parent last, after every other converter went into the pool or was freed.
    list = ConverterFactoryInstance().CreateConverter(2, true);
    stream = list->GetInputStream();
    for (int i = 0; i < 20; ++i) alive.push_back(list->CreateSubConverter(0));
    alive.clear();
    list.reset();
    EXPECT_EQ(stream.use_count(), 1);
}

// A kept converter must not hide a host's use after delete from AddressSanitizer: its object is
// poisoned while the pool holds it, and readable again once handed out.
TEST(ConverterPoolTest, AKeptConverterStaysOutOfReachUnderAddressSanitizer) {
#if defined(POOL_TEST_ASAN)
    std::unique_ptr<CV::IConverter> list = ConverterFactoryInstance().CreateConverter(2, true);
    std::unique_ptr<CV::IConverter> provider = list->CreateSubConverter(0);
    const void* address = provider.get();
    provider.reset();
    EXPECT_TRUE(__asan_address_is_poisoned(address));
    std::unique_ptr<CV::IConverter> again = list->CreateSubConverter(0);
    ASSERT_EQ(static_cast<const void*>(again.get()), address);  // the kept one, handed out
    EXPECT_FALSE(__asan_region_is_poisoned(again.get(), sizeof(*again)));
#else
    GTEST_SKIP() << "needs AddressSanitizer (the sanitize job runs it)";
#endif
}

}  // namespace
