#pragma once
// Waits whole 55-ms ticks while the UI thread keeps handling its events.

constexpr int kTickMs = 55;
void TickWait(int ticks);
