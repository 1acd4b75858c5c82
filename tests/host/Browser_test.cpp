/*
 * Checks that CBrowser wraps a browser of the platform library: it is created from a handler and a
 * kind name, passes the provider list to a callback and is destroyed with the object. Each test
 * sets the library's answer, uses the browser and then compares the logged calls and buffer
 * counts. A buffer handed out has to be given back once, even when the callback throws.
 */
#include "host/Browser.h"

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

class BrowserTest : public test::StandInTest {
protected:
    // The request for the handler is cleared from the log, so the tests see only what the browser
    // causes.
    void SetUp() override {
        test::StandInTest::SetUp();
        handler_ = ::RequestHandler(0);
        stratum::ClearCalls();
    }
    // The browsers are locals of the test bodies and already gone here, so the handler is released
    // after them.
    void TearDown() override {
        ::ReleaseHandler(handler_);
        test::StandInTest::TearDown();
    }

    void* handler_ = nullptr;
};

TEST_F(BrowserTest, ProvidersReachTheCallbackAndTheBufferIsReleasedAfterIt) {
    stratum::SetProviders(L"runtime", {stratum::DefaultProviders(2), {}});
    CBrowser browser(handler_, L"runtime");
    ASSERT_TRUE(browser.IsValid());
    EXPECT_EQ(browser.GetKindName(), L"runtime");

    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        stratum::ClearCalls();
        std::vector<std::wstring> names;
        size_t liveDuringCallback = 0;
        EXPECT_EQ(browser.GetProviders([&](CV::IConverter& list) {
            // Counted inside the callback: 1 shows that the library's buffer is still held while
            // the list is being read.
            liveDuringCallback = stratum::Buffers().live;
            EXPECT_TRUE(test::ReadProviderNames(list, names));
            return answer;  // passed on unchanged
        }),
                  answer);
        EXPECT_EQ(names, (std::vector<std::wstring>{L"Presswerk S\u00FCd",
                                                    L"K\u00FChlhaus \xD83C\xDFED Nord",
                                                    L"\u5927\u962A Linie 4"}));
        EXPECT_EQ(liveDuringCallback, 1u);
        // Asked afresh every time: nothing is cached.
        EXPECT_EQ(stratum::Operations(), (Strings{"GetProviders", "FreeBuffer"}));
    }
    ExpectBuffersBalanced();
}

TEST_F(BrowserTest, EmptyOrMissingAnswerSkipsTheCallback) {
    // Whether FreeBuffer is due depends on the buffer alone: one with count 0 is freed, while a
    // count of 12 without a buffer frees nothing.
    struct Case {
        const char* what;
        stratum::BufferAnswer answer;
        Strings operations;
    } const cases[] = {
        {"count 0 with a buffer", {stratum::Bytes{1, 2, 3}, 0}, {"GetProviders", "FreeBuffer"}},
        {"empty buffer", {stratum::Bytes{}, {}}, {"GetProviders", "FreeBuffer"}},
        {"count without buffer", {std::nullopt, 12}, {"GetProviders"}},
        {"no answer at all", {std::nullopt, std::nullopt}, {"GetProviders"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stratum::SetProviders(L"#", c.answer);
        CBrowser browser(handler_, L"#");
        stratum::ClearCalls();
        bool called = false;
        // The callback would return true, so a call made by mistake also shows in the result.
        EXPECT_FALSE(browser.GetProviders([&](CV::IConverter&) { return called = true; }));
        EXPECT_FALSE(called);
        EXPECT_EQ(stratum::Operations(), c.operations);
    }
    ExpectBuffersBalanced();
}

TEST_F(BrowserTest, WithoutNameOrHandlerThereIsNoLibraryBrowser) {
    struct Case {
        const char* what;
        void* handler;
        const wchar_t* name;
    } const cases[] = {
        {"null name", handler_, nullptr},
        {"empty name", handler_, L""},
        {"null handler", nullptr, L"#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBrowser browser(c.handler, c.name);
        EXPECT_FALSE(browser.IsValid());
        // The name is kept even when the browser is not valid; null becomes an empty text.
        EXPECT_EQ(browser.GetKindName(), c.name ? c.name : L"");
        EXPECT_FALSE(browser.GetProviders([](CV::IConverter&) { return true; }));
    }
    // Covers the destructors too, as each browser ended inside the loop: without a library browser
    // there is nothing to destroy.
    EXPECT_TRUE(stratum::Calls().empty());
}

TEST_F(BrowserTest, DestructionReleasesTheLibraryBrowser) {
    { CBrowser browser(handler_, L"report"); }
    EXPECT_EQ(stratum::Calls(), (std::vector<Call>{{"CreateBrowser", {"handler#1", "report"}},
                                                   {"DestroyBrowser", {"browser#1"}}}));
}

TEST_F(BrowserTest, ThrowingOrEmptyCallbackStillReleasesTheBufferOnce) {
    stratum::SetProviders(L"#", {stratum::DefaultProviders(0), {}});
    CBrowser browser(handler_, L"#");
    // The exception reaches the caller unchanged, and the buffer is freed on the way out.
    EXPECT_THROW(browser.GetProviders(
                     [](CV::IConverter&) -> bool { throw std::runtime_error("host failure"); }),
                 std::runtime_error);
    ExpectBuffersBalanced();

    // An empty std::function throws only when it is called, by which time the buffer has been
    // fetched.
    EXPECT_THROW(browser.GetProviders(nullptr), std::bad_function_call);
    ExpectBuffersBalanced();

    // Nothing is left half-done: the next request works.
    std::vector<std::wstring> names;
    EXPECT_TRUE(browser.GetProviders(
        [&](CV::IConverter& list) { return test::ReadProviderNames(list, names); }));
    // Two is the number of names in DefaultProviders(0).
    EXPECT_EQ(names.size(), 2u);
    ExpectBuffersBalanced();
}

// Pinned because compiled callers reach these methods by vtable position.
TEST(BrowserSlotsTest, SlotOrderIsPinned) {
    EXPECT_EQ(test::InterfaceSlot(&CV::DH::IBrowser::GetProviders), 1);
    EXPECT_EQ(test::InterfaceSlot(&CV::DH::IBrowser::IsValid), 2);
}

}  // namespace
