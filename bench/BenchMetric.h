#pragma once
// Machine-readable results beside the human report: one line per figure,
//   metric<TAB>name<TAB>value<TAB>unit
// which scripts/bench collects into its table. Everything else a benchmark
// prints is for people.

#include <sys/resource.h>

#include <cstdio>

inline void Metric(const char* name, double value, const char* unit)
{
    std::printf("metric\t%s\t%.6g\t%s\n", name, value, unit);
    std::fflush(stdout);
}

// Peak resident memory of this process so far, in KB.
inline long PeakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
