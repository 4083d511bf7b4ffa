#pragma once
// How often one kind of notice reaches standard error. A port that is
// flooded (a burst of connections it turns away, a playout system that
// reconnects for every command without a CR) would otherwise write a line
// per event and bury everything else. The first is told at once; those that
// follow within the interval are counted, and the count is told when the
// interval ends, which starts the next one; an interval that ends with none
// counted lets the next be told at once again. Pure logic: the caller owns
// the clock and asks when the count is due.

#include <chrono>
#include <cstdint>
#include <optional>

class TNoticeRate {
public:
    using Clock = std::chrono::steady_clock;

    // What was counted while held back: how many, and an amount they
    // carried (bytes dropped, say).
    struct THeld {
        int64_t count = 0;
        int64_t amount = 0;
        explicit operator bool() const { return count > 0; }
    };

    explicit TNoticeRate(Clock::duration interval) : interval_(interval) { }

    // True when this one is to be told now; otherwise it is counted, also
    // when a count is due and not yet taken: the count then covers it.
    bool Admit(Clock::time_point now, int64_t amount = 0)
    {
        if (now < ends_ || held_) {
            ++held_.count;
            held_.amount += amount;
            return false;
        }
        ends_ = now + interval_;
        held_ = {};
        return true;
    }

    // When the count held back is to be told; nothing while none is held.
    std::optional<Clock::time_point> Due() const { return held_ ? ends_ : std::optional<Clock::time_point>(); }

    // The count held back, once its interval has ended at now (nothing
    // before); what comes next is counted towards the next interval.
    THeld TakeDue(Clock::time_point now)
    {
        if (!held_ || now < ends_)
            return {};
        ends_ = now + interval_;
        const THeld held = held_;
        held_ = {};
        return held;
    }

    // The count held back, due or not (the port closes).
    THeld TakeAll()
    {
        const THeld held = held_;
        held_ = {};
        ends_ = Clock::time_point::min();
        return held;
    }

private:
    Clock::duration interval_;
    Clock::time_point ends_ = Clock::time_point::min(); // of the interval that counts
    THeld held_;
};
