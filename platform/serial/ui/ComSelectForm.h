#pragma once
// The port selection prompt: asked when a port is opened with no port
// number chosen. Lists the present ports and returns the one picked.

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

class TComSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit TComSelectForm(QWidget* parent = nullptr);

    // Lists "COMn (device)" for every present port 1..50, the first selected.
    void FillPorts();
    // The number of the selected entry ("COM7 (...)" gives 7); 0 for none.
    int SelectedPort() const;

    // Runs the prompt modally, centred on the screen. Returns the chosen
    // port number, or 0 when the user declined or no port is present.
    static int Prompt();

    // Answers the prompt in place of a user: receives the filled prompt and
    // returns QDialog::Accepted or QDialog::Rejected. Empty: ask the user.
    using Responder = std::function<int(TComSelectForm& form)>;
    static Responder SetResponder(Responder responder); // returns the one before

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* PortsComboBox = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};
