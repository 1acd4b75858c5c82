// Fixture of the host suite: every test starts from an empty stand-in platform library (or its
// built-in scenario) and can read back the library's call log and buffer accounting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <portway/Converter.h>

#include <stratum/Stratum.h>
#include <stratum/StratumControl.h>

#include "support/BinaryVectorBytes.h"

namespace test {

class StandInTest : public ::testing::Test {
protected:
    void SetUp() override { stratum::Reset(); }
    void TearDown() override { stratum::Reset(); }

    // Every buffer the library handed out was released exactly once, none unknown or null.
    static void ExpectBuffersBalanced() {
        const stratum::BufferStats stats = stratum::Buffers();
        EXPECT_TRUE(stratum::AllBuffersReleasedOnce());
        EXPECT_EQ(stats.live, 0u);
        EXPECT_EQ(stats.doubleReleases, 0u);
        EXPECT_EQ(stats.unknownReleases, 0u);
        EXPECT_EQ(stats.nullReleases, 0u);
    }
};

using Strings = std::vector<std::string>;

using ByteWriter = BinaryVectorBytes;

inline std::vector<uint8_t> BytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A runtime-information envelope (converter kind 3) that carries all five header members.
inline std::string RuntimeEnvelope(const std::string& name) {
    return R"({"PackageVersion":1,"CreationTimestamp":"2024-01-02T03:04:05.0000000Z",)"
           R"("ConversationId":"","ClientId":"","Flags":0,"Content":{"Version":1,"Name":")" +
           name + R"(","RuntimeInstances":[],"Rsa":"","VariablePermissions":[],"Archives":[]}})";
}

// Host-side readers of the three payload shapes the host interface hands out, used the way a
// host uses a converter: hooks in the record, sub-converters for nested objects.

// The "ProviderName" of every provider in a provider list (kind 2). False when reading failed.
inline bool ReadProviderNames(CV::IConverter& list, std::vector<std::wstring>& names) {
    std::get<std::function<bool()>>(list.GetProperties().at(0)) = [&] {
        return list.ReadCollection(
            "Container", [](size_t) {},
            [&](size_t) {
                std::unique_ptr<CV::IConverter> provider = list.CreateSubConverter(0);
                if (!provider || !provider->BeginObject("Provider", 0)) return false;
                const bool read = provider->ReadProperties(provider->GetProperties());
                provider->EndObject();
                if (read) names.push_back(std::get<std::wstring>(provider->GetProperties().at(3)));
                return read;
            });
    };
    const bool read = list.BeginObject("Providers", 0) && list.ReadProperties(list.GetProperties());
    return list.EndObject() && read;
}

// "Account" and the groups of a user-information record (kind 8).
inline bool ReadUserInfo(CV::IConverter& user, std::wstring& account,
                         std::vector<std::wstring>& groups) {
    PropertyList& record = user.GetProperties();
    std::get<std::function<bool()>>(record.at(3)) = [&] {
        return user.ReadPropertyCollection(
            3, [](size_t) {},
            [&](size_t, ElementValue& group) {
                groups.push_back(std::get<std::wstring>(group));
                return true;
            });
    };
    const bool read = user.BeginObject("UserInfo", 0) && user.ReadProperties(record);
    account = std::get<std::wstring>(record.at(0));
    return user.EndObject() && read;
}

// "Name" of a runtime-information record (kind 3), nested parts passed over.
inline bool ReadRuntimeName(CV::IConverter& info, std::wstring& name) {
    PropertyList& record = info.GetProperties();
    for (const size_t hook : {1, 3, 4}) {
        std::get<std::function<bool()>>(record.at(hook)) = [] { return true; };
    }
    const bool read = info.BeginObject("RuntimeInformation", 0) && info.ReadProperties(record);
    name = std::get<std::wstring>(record.at(0));
    return info.EndObject() && read;
}

}  // namespace test
