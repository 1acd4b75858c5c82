// Counts what the test program allocates through operator new (replaced in AllocationCounter.cpp),
// so that a test can show that reading a payload costs memory in proportion to its bytes and not
// to the sizes it declares; and makes large allocations fail, as memory running out would.
#pragma once

#include <cstddef>

namespace hostile {

// Live bytes at construction are the baseline; Peak() is the most held above it since then.
class AllocationScope {
public:
    AllocationScope();
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;
    ~AllocationScope();

    size_t Peak() const;
    // Allocations made since construction, on any thread.
    size_t Count() const;

private:
    size_t baseline_;
    size_t count_;
    size_t outerPeak_;
};

// While one exists, every allocation of at least limit bytes throws std::bad_alloc. Not for
// use from several threads at once.
class AllocationLimit {
public:
    explicit AllocationLimit(size_t limit);
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
    ~AllocationLimit();

private:
    size_t outer_;
};

// True under valgrind, or when PORTWAY_HOSTILE_SMALL is set: the big-input tests then shrink
// their inputs, which would take minutes there.
bool ShrinkBigInputs();

}  // namespace hostile
