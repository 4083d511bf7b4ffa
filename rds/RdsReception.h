#pragma once
// What a radio receives of the groups a station sends: with a weak signal,
// blocks come in error. Each block is lost on its own, with the block error
// rate (0 to 50 %), and a lost block is handed on as received in error
// ("----" in a group line), as a receiver whose error check failed hands it
// on. Blocks are lost at random, but reproducibly: the stream of chances
// comes from a seeded generator, so that a test or a bug report gives the
// same losses on every machine and with every compiler.
//
// The generator is std::mt19937 (the 32-bit Mersenne Twister, whose output
// the C++ standard fixes to the bit) seeded with the seed. It draws one
// number per block, blocks A, B, C, D of each group in turn, whatever the
// rate; a block is lost when its number is below rate x 2^32. The losses at
// one rate are thus a part of those at any higher rate with the same seed,
// and changing the rate midway does not shift the stream.

#include "rds/RdsGroup.h"

#include <QtGlobal>

#include <random>

class TRdsReception {
public:
    static constexpr double kMaxErrorPercent = 50;
    static constexpr quint32 kDefaultSeed = 1;

    explicit TRdsReception(double errorPercent = 0, quint32 seed = kDefaultSeed);

    // The block error rate in percent, held to 0..50.
    void SetErrorRate(double percent);
    double ErrorRate() const { return percent_; }

    // Starts the stream of chances again from the seed.
    void Reseed(quint32 seed);
    quint32 Seed() const { return seed_; }

    // The group as received: each block lost with the error rate.
    TRdsGroup Receive(TRdsGroup sent);

private:
    std::mt19937 chances_;
    quint32 seed_;
    double percent_ = 0;
    quint64 threshold_ = 0; // a draw below it loses its block
};
