#pragma once
// ReceiverStrip: a compact strip beside the lamps that shows, while RDS
// groups come in, what the LED fields cannot: the PI, the programme type by
// name, the radio's clock, the PS and RT in full (every character, those
// the LED font lacks too), and the RT+ artist and title. Its rows are asked
// for when it paints, so a stream of groups costs one repaint a frame, not
// a text per group.

#include <QStringList>
#include <QWidget>

#include <functional>

class TReceiverStrip : public QWidget {
    Q_OBJECT
public:
    using TRows = std::function<QStringList()>;

    explicit TReceiverStrip(QWidget* parent = nullptr);

    void SetRows(TRows rows) { rows_ = std::move(rows); }
    // The rows as they are now (what a paint shows, before eliding).
    QStringList Rows() const { return rows_ ? rows_() : QStringList(); }
    // The rows may have changed: a repaint is due.
    void Refresh() { update(); }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    TRows rows_;
};
