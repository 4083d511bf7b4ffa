#pragma once
// One RDS group as a receiver hands it on: four 16-bit blocks A, B, C, D,
// each either received or in error. Block A is the programme
// identification (PI); block B says the group type (four bits), its version
// (A or B), the traffic programme flag, the programme type and five bits
// that belong to the group type; blocks C and D carry the group's data (in
// a version B group block C repeats the PI).

#include <QtGlobal>

#include <array>

struct TRdsGroup {
    enum TBlock { A, B, C, D };

    std::array<quint16, 4> Blocks{};
    // Bit n set: block n was received without error. A block in error holds 0.
    quint8 Received = 0;

    bool Has(TBlock block) const { return Received & (1u << block); }
    quint16 Block(TBlock block) const { return Blocks[block]; }

    // Meaningful only when block B was received.
    int Type() const { return Blocks[B] >> 12; }            // 0..15
    bool VersionB() const { return (Blocks[B] >> 11) & 1; } // 0A vs 0B
    bool TrafficProgramme() const { return (Blocks[B] >> 10) & 1; }
    int ProgrammeType() const { return (Blocks[B] >> 5) & 0x1F; }
    int TypeCode() const { return Blocks[B] >> 11; } // type and version: 0A = 0, 0B = 1, 2A = 4 ...

    friend bool operator==(const TRdsGroup&, const TRdsGroup&) = default;
};

// A group from its four blocks, all received.
inline TRdsGroup MakeGroup(quint16 a, quint16 b, quint16 c, quint16 d) { return TRdsGroup{{a, b, c, d}, 0xF}; }
