#pragma once
// Waits whole 55-ms ticks while the UI thread keeps handling its events.
// The serial layer counts all its delays (lamp off-times, the framer's line
// timeout, the open and close waits) in these ticks.

#include <functional>

constexpr int kTickMs = 55;
// Longest wait accepted, in ticks (about 24.8 days, the millisecond clock's
// signed range); longer requests are cut to it.
constexpr int kMaxTickWait = 39045157;

// The waits after opening and after closing a port, in ticks.
constexpr int kOpenWaitTicks = 18;
constexpr int kCloseWaitTicks = 9;

// Current tick length in milliseconds (55 unless a test shortened it).
int TickMs();
// Lets tests run tick-based timing fast; 0 or less restores 55 ms. Returns
// the length before.
int SetTickMs(int ms);

// Returns after more than ticks x tick and at most (ticks + 1) x tick,
// counted from the tick the call started in. Events are dispatched meanwhile;
// a request to quit the application ends the wait at once and still ends
// the application afterwards.
void TickWait(int ticks);

// Runs action once, inside the next TickWait, as an event handled during
// that wait runs: what arrives while the port opens or closes (a line, a
// lost device, a stop signal, a menu command), for the tests that try each
// such interleaving. Guarded: an escaped error goes to the error handler.
// Returns the action set before; an empty one cancels it.
using TWaitAction = std::function<void()>;
TWaitAction SetNextWaitAction(TWaitAction action);
