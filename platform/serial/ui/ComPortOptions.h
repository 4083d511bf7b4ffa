#pragma once
// The port options dialog: edits a port object of its own, which the caller
// fills before the run and reads after an "OK". The dialog never opens it.

#include <QDialog>
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TApdComPort;

// A captioned group of exclusive choices laid out column by column.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);

    int Count() const;
    // The chosen entry, or -1 when none is.
    int ItemIndex() const;
    // An index outside the entries clears the choice.
    void SetItemIndex(int index);
    QString Item(int index) const;

private:
    QButtonGroup* buttons_;
};

class TComPortOptions : public QDialog {
    Q_OBJECT
public:
    // The speeds offered, in bits per second, in the order shown.
    static const QList<int> BaudRates;
    static constexpr int DefaultBaud = 19200;

    explicit TComPortOptions(QWidget* owner = nullptr);
    ~TComPortOptions() override;

    // The port object the dialog edits; it belongs to the dialog.
    TApdComPort* ComPort() const { return comPort_; }

    // Places the dialog centred over the frame of w.
    void CenterOver(const QWidget* w);

    // Lists the present ports and loads every control from the port. Runs
    // the pending events after each port probed.
    void LoadControls();
    // Puts the controls' values into the port. An entry left unchosen and
    // an Xon/Xoff text that is not an integer leave that value unchanged.
    void ApplyControls();

    // Loads the controls, runs the dialog, and applies them after "OK".
    int exec() override;

    QGroupBox* Comports = nullptr;
    QComboBox* PortComboBox = nullptr;
    TRadioGroup* Bauds = nullptr;
    TRadioGroup* Paritys = nullptr;
    TRadioGroup* Databits = nullptr;
    TRadioGroup* Stopbits = nullptr;
    QGroupBox* FlowControlBox = nullptr;
    QCheckBox* DTRRTS = nullptr;
    QCheckBox* RTSCTS = nullptr;
    QCheckBox* SoftwareXmit = nullptr;
    QCheckBox* SoftwareRcv = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

private:
    void CreateControls();
    void FillPortList();
    void PortComboBoxChange(int index);
    void ShowWhatTheEntryUses();

    TApdComPort* comPort_;
};
