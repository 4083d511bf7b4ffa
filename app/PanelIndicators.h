#pragma once
// The indicators painted over the radio's display (TFrontPanel). With a
// commands port they are painted as the picture has them; while RDS groups
// come in, the receiver lights them by the data (TRdsReceiver).

struct TPanelIndicators {
    bool St = false;  // stereo: the decoder-identification bit of PS segment 3
    bool Rds = false; // groups decode
    bool Af = false;  // 0A groups carry alternative frequencies
    bool Ta = false;  // traffic announcement
    bool Tp = false;  // traffic programme
    bool Eon = false; // 14A groups arrive: other networks

    friend bool operator==(const TPanelIndicators&, const TPanelIndicators&) = default;
};
