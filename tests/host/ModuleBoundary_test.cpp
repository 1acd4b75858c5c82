// Goes through the binary boundary as a host does: loads the built module with dlopen and uses
// nothing but the public headers (and the stand-in's control interface to see what happened).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <portway/Portway.h>
#include <stratum/Stratum.h>
#include <stratum/StratumControl.h>

#include "support/Platform.h"

namespace {

// Collects what the module reports, keeping literal texts apart from reports by id. Traces are
// declared disabled and dropped.
class TextOutput final : public BM::Diag::IDiagXOutput {
public:
    std::vector<std::wstring> texts;     // literal texts
    std::vector<uint32_t> messageIds;    // reports by id
    std::vector<std::wstring> messages;  // their texts

    bool IsMessageEnabled(uint32_t) override { return true; }
    void OutputMessage(const DiagLocation&, uint32_t, uint32_t id,
                       const std::wstring& text) override {
        // Ids and texts are appended together, so equal positions in the two vectors belong to the
        // same report.
        messageIds.push_back(id);
        messages.push_back(text);
    }
    bool IsTraceEnabled(uint32_t) override { return false; }
    void OutputTrace(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
    bool IsTextEnabled(uint32_t) override { return true; }
    void OutputText(const DiagLocation&, uint32_t, uint32_t, const std::wstring& text) override {
        texts.push_back(text);
    }
};

// The caller vouches for the function type, because a lookup by name can't check it. A missing
// export is caught by the callers' null assertions.
template <typename Function>
Function Lookup(void* module, const char* name) {
    return testplatform::FindFunction<Function>(module, name);
}

// The module is loaded once for the suite, while the base object is created and destroyed around
// each test. Library state is reset on both sides, so tests share the loaded code but no scenario
// data.
class ModuleBoundaryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        module_ = testplatform::OpenLibrary(PORTWAY_MODULE_PATH);
        // A failure here leaves module_ null. SetUp asserts the pointer again, so that no lookup
        // runs on it.
        ASSERT_NE(module_, nullptr) << testplatform::LibraryError();
    }
    static void TearDownTestSuite() {
        // Unloading waits until the last test is over, because base_ points to an object whose
        // code lies in the module.
        if (module_ != nullptr) testplatform::CloseLibrary(module_);
        module_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(module_, nullptr);
        stratum::Reset();
        // Reset comes first, so the scenario is loaded into an empty library before the module
        // starts.
        stratum::LoadDefaultScenario();
        auto getBaseObject = Lookup<GetBaseObjectFunction>(module_, "GetBaseObject");
        ASSERT_NE(getBaseObject, nullptr);
        base_ = getBaseObject();
        ASSERT_NE(base_, nullptr);
        // The version is checked before Create, so the rest of the interface is used only once the
        // module has accepted the version this test was built with.
        ASSERT_TRUE(base_->IsCompatible(PORTWAY_INTERFACE_VERSION));
        ASSERT_TRUE(base_->Create(output_, 0, 0));
    }
    void TearDown() override {
        // base_ is null when SetUp stopped early or when a test has already destroyed the object;
        // the check prevents a second Destroy.
        if (base_ != nullptr) base_->Destroy(output_);
        stratum::Reset();
    }

    static void* module_;
    IBaseObject* base_ = nullptr;
    // The module goes on reporting here after Create, so this object must live until Destroy. As a
    // member it outlasts TearDown.
    TextOutput output_;
};

void* ModuleBoundaryTest::module_ = nullptr;

TEST_F(ModuleBoundaryTest, EntryPointHandsOutOneBaseObjectThatStartsAndStops) {
    auto getBaseObject = Lookup<GetBaseObjectFunction>(module_, "GetBaseObject");
    EXPECT_EQ(getBaseObject(), base_);
    EXPECT_EQ(getBaseObject(), getBaseObject());
    EXPECT_EQ(output_.texts,
              std::vector<std::wstring>{L"Initializing PWDLL of the CV Abstraction Layer"});
    EXPECT_EQ(std::wstring(base_->GetVersionString()), std::wstring(::GetVersionString()));

    base_->Destroy(output_);
    // Tells TearDown that the object has already been destroyed.
    base_ = nullptr;
    EXPECT_EQ(output_.texts.back(), L"Terminated PWDLL of the CV Abstraction Layer");
}

TEST_F(ModuleBoundaryTest, WholeSessionReadsWhatThePlatformServesAndReleasesEverything) {
    IGlobals& globals = base_->GetGlobals();
    EXPECT_EQ(globals.GetDataHubs(true).size(), 3u);
    EXPECT_EQ(globals.User2Store(L"Operators"), L"grp_operators");

    std::unique_ptr<IHandler> handler = globals.CreateHandler(1);
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(handler->CreateDHSession(DhSessionArgs{0, L"Hub Berlin", L"", L"", L"", L""}));
    EXPECT_TRUE(handler->IsDHSessionConnected());

    ASSERT_TRUE(handler->OpenBrowser(1));
    size_t providers = 0;
    EXPECT_TRUE(handler->GetBrowser(1)->GetProviders([&](CV::IConverter& list) {
        // The hook must be in place before ReadProperties runs, since that call invokes it for the
        // nested list. Capturing by reference is enough because the reading ends within this
        // callback.
        std::get<std::function<bool()>>(list.GetProperties().at(0)) = [&] {
            return list.ReadCollection(
                "Container", [&](size_t count) { providers = count; },
                [&](size_t) {
                    // Each list element is read through its own sub-converter, then closed before
                    // the next one.
                    auto one = list.CreateSubConverter(0);
                    return one->BeginObject(nullptr, 0) &&
                           one->ReadProperties(one->GetProperties()) && one->EndObject();
                });
        };
        return list.BeginObject(nullptr, 0) && list.ReadProperties(list.GetProperties()) &&
               list.EndObject();
    }));
    EXPECT_EQ(providers, 1u);

    // The returned pointer is not deleted here. It belongs to the handler, and the handle check at
    // the end covers its release.
    CV::DH::ISubscription* subscription =
        handler->CreateSubscription("Project/RuntimeInformation", 3, 0);
    ASSERT_NE(subscription, nullptr);
    std::vector<size_t> instances;
    EXPECT_TRUE(subscription->FetchPayloads([&](CV::IConverter& reader, const uint8_t*) {
        PropertyList& record = reader.GetProperties();
        size_t count = 0;
        std::get<std::function<bool()>>(record.at(1)) = [&] {
            return reader.ReadPropertyCollection(
                1, [](size_t) {},
                [&](size_t, ElementValue& e) {
                    // Only identifiers of exactly 16 bytes are counted, so a wrongly sized one
                    // would lower the totals compared below.
                    count += std::get<BM::CGuid>(e).GetBytes().size() == 16 ? 1 : 0;
                    return true;
                });
        };
        // The nested parts at 3 and 4 don't matter here, so their hooks report success without
        // reading.
        std::get<std::function<bool()>>(record.at(3)) = [] { return true; };
        std::get<std::function<bool()>>(record.at(4)) = [] { return true; };
        const bool read = reader.BeginObject(nullptr, 0) && reader.ReadProperties(record);
        reader.EndObject();
        // Recorded even when reading fails, which gives one entry per payload. The four payloads
        // yield 2, 1, 3 and 0 instances in order of arrival.
        instances.push_back(count);
        return read;
    }));
    EXPECT_EQ(instances, (std::vector<size_t>{2, 1, 3, 0}));
    // The first fetch drained the queue, so this one delivers nothing and returns false.
    EXPECT_FALSE(subscription->FetchPayloads([](CV::IConverter&, const uint8_t*) { return true; }));

    std::unique_ptr<CV::PW::IIdsUserAdmin> admin =
        handler->CreateUserAdmin(IdsSessionArgs{L"a", L"b", L"c"});
    ASSERT_NE(admin, nullptr);
    std::wstring account;
    EXPECT_TRUE(admin->GetUserData({1, 2}, [&](CV::IConverter& user) {
        PropertyList& record = user.GetProperties();
        std::get<std::function<bool()>>(record.at(3)) = [&] {
            return user.ReadPropertyCollection(
                3, [](size_t) {}, [](size_t, ElementValue&) { return true; });
        };
        const bool read = user.BeginObject(nullptr, 0) && user.ReadProperties(record);
        account = std::get<std::wstring>(record.at(0));
        // EndObject stands on the left so that it runs even after a failed read.
        return user.EndObject() && read;
    }));
    EXPECT_EQ(account, L"jkowalski");

    // The user administration goes before the handler it was created from. The base object is
    // still alive at the checks, so they show that nothing waits for Destroy to be released.
    admin.reset();
    handler.reset();
    EXPECT_TRUE(stratum::AllBuffersReleasedOnce());
    EXPECT_EQ(stratum::Buffers().live, 0u);
    EXPECT_EQ(stratum::Handles(), stratum::HandleStats{});
}

TEST_F(ModuleBoundaryTest, RegisteredSerializerTextsExplainABrokenPayload) {
    auto add = Lookup<BM::Diag::AddMessageSourceFunction>(module_, "PortwayAddMessageSource");
    auto remove =
        Lookup<BM::Diag::RemoveMessageSourceFunction>(module_, "PortwayRemoveMessageSource");
    auto serializer = Lookup<BM::Diag::SerializerMessageSourceFunction>(
        module_, "PortwaySerializerMessageSource");
    ASSERT_TRUE(add && remove && serializer);
    const BM::Diag::DiagMessageSource* texts = serializer();
    ASSERT_NE(texts, nullptr);
    // The source comes without an output of its own and has no effect until it is registered.
    EXPECT_EQ(texts->firstId, 0u);
    EXPECT_EQ(texts->output, nullptr);

    // Well-formed JSON without CreationTimestamp, ConversationId and ClientId. BeginObject already
    // fails on it, before any property is read.
    const std::string broken = R"({"PackageVersion":1,"Flags":0,"Content":{"Name":"x"}})";
    auto readBroken = [&] {
        // A new reader for each attempt keeps the three runs independent, so only the registration
        // of the texts differs between them.
        auto reader = base_->GetConverterFactory().CreateConverter(3, true);
        reader->GetInputStream()->GetBuffer()->SetData(
            DataSpan{reinterpret_cast<const uint8_t*>(broken.data()), broken.size()});
        return reader->BeginObject(nullptr, 0);
    };

    EXPECT_FALSE(readBroken());
    EXPECT_TRUE(output_.messages.empty());  // no source: a report by id reaches nobody

    ASSERT_TRUE(add(texts));
    EXPECT_FALSE(readBroken());
    // Removed before the assertions: a fatal one would leave the test early with the source still
    // registered in the module that later tests share.
    remove(texts);
    ASSERT_FALSE(output_.messageIds.empty());
    EXPECT_EQ(output_.messageIds.front(), 3u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(output_.messages.front().rfind(L"Can't get [", 0), 0u);

    // Cleared so that the last attempt shows whether removal took effect.
    output_.messages.clear();
    EXPECT_FALSE(readBroken());
    EXPECT_TRUE(output_.messages.empty());
}

TEST_F(ModuleBoundaryTest, RejectsMalformedMessageSources) {
    auto add = Lookup<BM::Diag::AddMessageSourceFunction>(module_, "PortwayAddMessageSource");
    ASSERT_NE(add, nullptr);
    static const wchar_t* const texts[] = {L"a"};
    // Each source has a single defect: this one has texts but its first id 5 lies above its last
    // id 4, and the next has a valid range 1 to 1 but no texts.
    const BM::Diag::DiagMessageSource reversed{5, 4, texts, nullptr};
    const BM::Diag::DiagMessageSource noTexts{1, 1, nullptr, nullptr};
    EXPECT_FALSE(add(nullptr));
    EXPECT_FALSE(add(&reversed));
    EXPECT_FALSE(add(&noTexts));
}

}  // namespace
