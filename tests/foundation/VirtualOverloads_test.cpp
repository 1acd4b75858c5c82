// A run of overloads keeps its written order on either ABI, from the shortest run to the longest.
#include <portway/VirtualOverloads.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

#include "support/VtableSlot.h"

namespace {

template <int N>
struct Tag {};

class SixteenOverloads {
public:
    virtual void Before() = 0;
    PORTWAY_VIRTUAL_OVERLOADS((virtual void F(Tag<1>) = 0;), (virtual void F(Tag<2>) = 0;),
                              (virtual void F(Tag<3>) = 0;), (virtual void F(Tag<4>) = 0;),
                              (virtual void F(Tag<5>) = 0;), (virtual void F(Tag<6>) = 0;),
                              (virtual void F(Tag<7>) = 0;), (virtual void F(Tag<8>) = 0;),
                              (virtual void F(Tag<9>) = 0;), (virtual void F(Tag<10>) = 0;),
                              (virtual void F(Tag<11>) = 0;), (virtual void F(Tag<12>) = 0;),
                              (virtual void F(Tag<13>) = 0;), (virtual void F(Tag<14>) = 0;),
                              (virtual void F(Tag<15>) = 0;), (virtual void F(Tag<16>) = 0;))
    PORTWAY_VIRTUAL_OVERLOADS((virtual void G(int) = 0;))
    virtual void After() = 0;

protected:
    ~SixteenOverloads() = default;
};

template <int... N>
void ExpectInOrder(std::integer_sequence<int, N...>) {
    using S = SixteenOverloads;
    const std::ptrdiff_t indices[] = {
        test::VtableIndex(static_cast<void (S::*)(Tag<N + 1>)>(&S::F))...};
    for (std::ptrdiff_t k = 0; k < static_cast<std::ptrdiff_t>(sizeof...(N)); ++k)
        EXPECT_EQ(indices[k], k + 1) << "overload " << k + 1;
}

TEST(VirtualOverloads, RunsKeepTheirWrittenOrder) {
    using S = SixteenOverloads;
    EXPECT_EQ(test::VtableIndex(&S::Before), 0);
    ExpectInOrder(std::make_integer_sequence<int, 16>());
    EXPECT_EQ(test::VtableIndex(&S::G), 17);
    EXPECT_EQ(test::VtableIndex(&S::After), 18);
}

}  // namespace
