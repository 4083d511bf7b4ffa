#pragma once
// The generation of a component's state, for the code that runs after one
// of its signals. A handler runs on the UI thread, inside the emit, and may
// do anything meanwhile: close or reopen the port, disable or re-arm the
// framer, run an event loop (an error box) in which more bytes arrive. Each
// such change starts a new generation; after an emit the component goes on
// only in the generation it emitted in.

#include <cstdint>
#include <utility>

class TGeneration {
public:
    // A change that the code after an emit must notice.
    void Advance() { ++count_; }
    uint64_t Current() const { return count_; }

    // Emits (calls emitSignal) and tells whether the generation is still the
    // one it was: false when a handler changed the component's state.
    template <typename Fn> bool Emit(Fn&& emitSignal) const
    {
        const uint64_t before = count_;
        std::forward<Fn>(emitSignal)();
        return count_ == before;
    }

private:
    uint64_t count_ = 0;
};
