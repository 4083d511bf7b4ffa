#include "rds/RdsReception.h"

#include <algorithm>
#include <cmath>

TRdsReception::TRdsReception(double errorPercent, quint32 seed) : chances_(seed), seed_(seed)
{
    SetErrorRate(errorPercent);
}

void TRdsReception::SetErrorRate(double percent)
{
    // NaN is no rate: none.
    percent_ = std::isnan(percent) ? 0 : std::clamp(percent, 0.0, kMaxErrorPercent);
    threshold_ = quint64(std::llround(percent_ / 100 * 4294967296.0));
}

void TRdsReception::Reseed(quint32 seed)
{
    seed_ = seed;
    chances_.seed(seed);
}

TRdsGroup TRdsReception::Receive(TRdsGroup sent)
{
    for (int block = TRdsGroup::A; block <= TRdsGroup::D; ++block) {
        if (quint64(chances_()) < threshold_) {
            sent.Blocks[size_t(block)] = 0;
            sent.Received &= quint8(~(1u << block));
        }
    }
    return sent;
}
