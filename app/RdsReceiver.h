#pragma once
// RdsReceiverMain: the radio behind the front panel while RDS groups come
// in, from whatever source. It reads group lines or groups into the decoder under the receiver's text rule
// and programme-type table, and runs the two clocks a radio runs by itself:
// the RDS lamp goes out kDecodingHold after the last group that decoded,
// and the clock shows the next minute when it comes. Each wakes one
// single-shot timer at its moment; nothing polls, and nothing runs while no
// groups come and no clock time was received.

#include "app/PanelIndicators.h"
#include "rds/ProgrammeType.h"
#include "rds/RdsDecoder.h"

#include <QByteArrayView>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>

class QTimer;

class TRdsReceiver : public QObject {
    Q_OBJECT
public:
    using Clock = TRdsDecoder::Clock;
    using TNow = std::function<Clock::time_point()>;

    explicit TRdsReceiver(QObject* parent = nullptr);

    // Reads one received line; a group in it is decoded, anything else
    // (a title line, a data-stream line, junk) is not. Returns the
    // RdsChange bits.
    unsigned FeedLine(QByteArrayView line);
    // Decodes one group from any source (a port's line, or groups made in
    // the program itself). Returns the RdsChange bits.
    unsigned FeedGroup(const TRdsGroup& group);
    // Forgets the station and stops both clocks, as at power-on.
    void Reset();

    const TRdsDecoder& Decoder() const { return decoder_; }
    TDisplayRule Rule() const { return decoder_.DisplayRule(); }
    // Returns the RdsChange bits of the texts that may look different now.
    unsigned SetRule(TDisplayRule rule);
    TPtyTable PtyTable() const { return ptyTable_; }
    // Returns RdsChange::Pty when the names shown change.
    unsigned SetPtyTable(TPtyTable table);

    // What the indicators show now.
    TPanelIndicators Indicators() const;
    // The receiver strip's rows now: PI, programme type and clock; the
    // decoded PS and RT in full; the RT+ artist and title.
    QStringList StripRows() const;

    // Tests step time: a clock of their own; TimeMoved() acts on it as the
    // timers would, and the waits the receiver asked for (-1: none).
    void SetClock(TNow now);
    void TimeMoved();
    int LampWaitMs() const;
    int ClockWaitMs() const;

signals:
    // Time changed what is shown: the RDS lamp went out (RdsChange::Decoding)
    // or the clock moved on to the next minute (RdsChange::ClockTime).
    void TimeChanged(unsigned changes);

private:
    void ArmLamp();
    void ArmClock();
    void LampDue();
    void ClockDue();

    TRdsDecoder decoder_;
    TPtyTable ptyTable_ = TPtyTable::Rds;
    TNow now_;
    QTimer* lamp_;
    QTimer* clock_;
};

// The strip's first row for a decoder: "PI D318   PTY Pop Music   14:07"
// and the programme type name when there is one. Pure, for the tests.
QString StripStationRow(const TRdsDecoder& decoder, TPtyTable table, TRdsDecoder::Clock::time_point now);
