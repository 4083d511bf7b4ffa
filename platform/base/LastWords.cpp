#include "platform/base/LastWords.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <sched.h>

namespace {
// A slot goes Free -> Filling -> Armed -> (Saying -> Said | Free) -> Free.
enum : int { Free, Filling, Armed, Saying, Said };

struct TSlot {
    std::atomic<int> state{Free};
    LastWords::TWord word = nullptr;
    void* context = nullptr;
};

// Few duties exist at once: a capture file and a virtual port's link.
constexpr int kSlots = 16;
TSlot slots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may touch only lock-free atomics");

void sayAtExit() { LastWords::Say(); }
} // namespace

int LastWords::Add(TWord word, void* context)
{
    // exit() from anywhere says the words; a normal end has withdrawn them all.
    static const bool atExit = std::atexit(sayAtExit) == 0;
    (void)atExit;
    for (int i = 0; i < kSlots; ++i) {
        int expected = Free;
        if (slots[i].state.compare_exchange_strong(expected, Filling, std::memory_order_acquire)) {
            slots[i].word = word;
            slots[i].context = context;
            slots[i].state.store(Armed, std::memory_order_release);
            return i + 1;
        }
    }
    return 0;
}

void LastWords::Withdraw(int handle)
{
    if (handle < 1 || handle > kSlots)
        return;
    TSlot& slot = slots[handle - 1];
    int expected = Armed;
    if (slot.state.compare_exchange_strong(expected, Free, std::memory_order_acq_rel))
        return;
    // Being said elsewhere: its context must outlive the saying. The process
    // ends right after, so this waits for moments at most.
    while (slot.state.load(std::memory_order_acquire) == Saying)
        sched_yield();
    expected = Said;
    slot.state.compare_exchange_strong(expected, Free, std::memory_order_acq_rel);
}

void LastWords::Say() noexcept
{
    const int savedErrno = errno;
    for (TSlot& slot : slots) {
        int expected = Armed;
        if (!slot.state.compare_exchange_strong(expected, Saying, std::memory_order_acq_rel))
            continue;
        slot.word(slot.context);
        slot.state.store(Said, std::memory_order_release);
    }
    errno = savedErrno;
}
