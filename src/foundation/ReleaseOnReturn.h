// Release-on-return for the callables a stream or converter operation receives: whatever the
// caller captured in them is released when the operation returns, on every path, the exception
// of an empty callable and whatever the callable throws included.
#pragma once

#include <tuple>
#include <utility>

namespace BM {

// The callable moved out of its parameter, which is left empty: the returned holder, a local
// of the operation, releases it.
template <typename F>
F TakeCallable(F& callable) {
    F held(std::move(callable));
    callable = nullptr;
    return held;
}

// Empties each callable given, on the way out of the scope that holds this.
template <typename... Callbacks>
class ReleaseOnReturn {
public:
    explicit ReleaseOnReturn(Callbacks&... callbacks) : callbacks_(callbacks...) {}
    ReleaseOnReturn(const ReleaseOnReturn&) = delete;
    ReleaseOnReturn& operator=(const ReleaseOnReturn&) = delete;
    ~ReleaseOnReturn() {
        std::apply([](auto&... callback) { ((callback = nullptr), ...); }, callbacks_);
    }

private:
    std::tuple<Callbacks&...> callbacks_;
};

}  // namespace BM
