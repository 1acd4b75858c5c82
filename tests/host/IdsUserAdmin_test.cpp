#include "host/IdsUserAdmin.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostFixture.h"
#include "support/VtableSlot.h"

namespace {

using stratum::Call;
using test::Strings;

class IdsUserAdminTest : public test::StandInTest {
protected:
    void SetUp() override {
        test::StandInTest::SetUp();
        handler_ = ::RequestHandler(0);
        // Drops whatever obtaining the handler logged, so that tests can compare the whole log.
        stratum::ClearCalls();
    }
    void TearDown() override {
        ::ReleaseHandler(handler_);
        test::StandInTest::TearDown();
    }

    void* handler_ = nullptr;
};

TEST_F(IdsUserAdminTest, UserDataReachesTheCallbackWithItsGroups) {
    // The bytes follow the record's order: three strings, a group count, that many names and a
    // flag. Count(2) has to match the two names after it. The empty second member sets no explicit
    // count, unlike the 0 and 8 used for empty answers below.
    stratum::SetUserData({test::ByteWriter()
                              .Wide(L"jk")
                              .Wide(L"Windows")
                              .Wide(L"J\u00FCrgen")
                              .Count(2)
                              .Wide(L"Operators")
                              .Wide(L"\u7BA1\u7406\u8005")
                              .Bool(true)
                              .Take(),
                          {}});
    CV::PW::IdsUserAdmin admin(handler_);
    std::wstring account;
    std::vector<std::wstring> groups;
    size_t liveDuringCallback = 0;
    EXPECT_TRUE(admin.GetUserData({0x01, 0x02, 0xFF}, [&](CV::IConverter& user) {
        // Sampled inside the callback: the reader still works on the library's buffer, so it may
        // be freed only after the callback returns.
        liveDuringCallback = stratum::Buffers().live;
        return test::ReadUserInfo(user, account, groups);
    }));
    EXPECT_EQ(account, L"jk");
    EXPECT_EQ(groups, (std::vector<std::wstring>{L"Operators", L"\u7BA1\u7406\u8005"}));
    EXPECT_EQ(liveDuringCallback, 1u);
    EXPECT_EQ(stratum::Calls(), (std::vector<Call>{{"GetUserData", {"handler#1", "0102ff", "3"}},
                                                   {"FreeBuffer", {"buffer#1"}}}));
    ExpectBuffersBalanced();
}

TEST_F(IdsUserAdminTest, CallbackResultIsPassedOnAndAnEmptyRequestForwarded) {
    stratum::SetUserData({stratum::DefaultUserData(), {}});
    CV::PW::IdsUserAdmin admin(handler_);
    EXPECT_FALSE(admin.GetUserData({}, [](CV::IConverter&) { return false; }));
    const std::vector<Call> calls = stratum::CallsOf("GetUserData");
    ASSERT_EQ(calls.size(), 1u);
    // Argument 2 is the request length, so an empty request still reaches the library, with length
    // 0.
    EXPECT_EQ(calls[0].arguments.at(2), "0");
    ExpectBuffersBalanced();
}

TEST_F(IdsUserAdminTest, EmptyAnswerReleasesTheBufferWithoutCallingBack) {
    // The two halves of an answer fail separately. A buffer with count 0 must still be freed,
    // while a null buffer with count 8 must not, since a null release would be counted.
    struct Case {
        const char* what;
        stratum::BufferAnswer answer;
        Strings operations;
    } const cases[] = {
        {"count 0 with a buffer", {stratum::Bytes{9, 9}, 0}, {"GetUserData", "FreeBuffer"}},
        {"count without buffer", {std::nullopt, 8}, {"GetUserData"}},
    };
    CV::PW::IdsUserAdmin admin(handler_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stratum::SetUserData(c.answer);
        stratum::ClearCalls();
        bool called = false;
        // The callback would return true, so false here can't come from it.
        EXPECT_FALSE(admin.GetUserData({1}, [&](CV::IConverter&) { return called = true; }));
        EXPECT_FALSE(called);
        EXPECT_EQ(stratum::Operations(), c.operations);
    }
    ExpectBuffersBalanced();
}

TEST_F(IdsUserAdminTest, ThrowingOrEmptyCallbackStillReleasesTheBufferOnce) {
    stratum::SetUserData({stratum::DefaultUserData(), {}});
    CV::PW::IdsUserAdmin admin(handler_);
    // The exception reaches the caller unchanged, and the buffer is released while it passes
    // through.
    EXPECT_THROW(
        admin.GetUserData(
            {1}, [](CV::IConverter&) -> bool { throw std::runtime_error("host failure"); }),
        std::runtime_error);
    ExpectBuffersBalanced();
    // nullptr becomes an empty std::function, and calling that throws. A subscription treats an
    // empty callback differently: it returns false without polling.
    EXPECT_THROW(admin.GetUserData({1}, nullptr), std::bad_function_call);
    ExpectBuffersBalanced();
}

TEST_F(IdsUserAdminTest, PasswordRequestsPassBytesAndTheLibrarysAnswer) {
    CV::PW::IdsUserAdmin admin(handler_);
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        stratum::SetResult(stratum::Result::ValidateUserPassword, answer);
        stratum::SetResult(stratum::Result::ChangeUserPassword, answer);
        stratum::ClearCalls();
        EXPECT_EQ(admin.ValidateUserPassword({0xAB}), answer);
        EXPECT_EQ(admin.ChangeUserPassword({0x00, 0x10}), answer);
        // The length travels beside the bytes, so the leading zero in 00 10 is kept and logged as
        // "0010" with length 2.
        EXPECT_EQ(stratum::Calls(),
                  (std::vector<Call>{{"ValidateUserPassword", {"handler#1", "ab", "1"}},
                                     {"ChangeUserPassword", {"handler#1", "0010", "2"}}}));
    }
}

TEST_F(IdsUserAdminTest, WithoutHandlerEverythingFailsWithoutACall) {
    // A usable answer is waiting, so the failures below can only come from the null handler.
    stratum::SetUserData({stratum::DefaultUserData(), {}});
    {
        CV::PW::IdsUserAdmin admin(nullptr);
        EXPECT_FALSE(admin.GetUserData({1}, [](CV::IConverter&) { return true; }));
        EXPECT_FALSE(admin.ValidateUserPassword({1}));
        EXPECT_FALSE(admin.ChangeUserPassword({1}));
    }
    {
        // The handler stays the fixture's, and TearDown releases it.
        CV::PW::IdsUserAdmin admin(handler_);  // destroying it releases nothing
    }
    EXPECT_TRUE(stratum::Calls().empty());
}

// Callers reach these methods by vtable position, so reordering or inserting virtual methods would
// break hosts that are already built.
TEST(IdsUserAdminSlotsTest, SlotOrderIsPinned) {
    EXPECT_EQ(test::InterfaceSlot(&CV::PW::IIdsUserAdmin::GetUserData), 1);
    EXPECT_EQ(test::InterfaceSlot(&CV::PW::IIdsUserAdmin::ValidateUserPassword), 2);
    EXPECT_EQ(test::InterfaceSlot(&CV::PW::IIdsUserAdmin::ChangeUserPassword), 3);
}

}  // namespace
