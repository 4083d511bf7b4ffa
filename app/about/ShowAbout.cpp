// Help > About: builds and runs the About dialog.
#include "app/rdsMain.h"

#include "about/AboutFrm.h"
#include "common/tbUtils.h"
#include "display/MMLedLabel.h"
#include "platform/base/Centring.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/widgets/SkinData.h"
#include "platform/widgets/fcLabel.h"

#include <QAction>
#include <QLabel>
#include <QScreen>
#include <memory>

namespace {
const QString kNotice = QStringLiteral("\u00A9 Tobrinel. RDS receiver for the test bench.");

// Clears the reference to the open dialog on every way out.
struct OpenDialogReference {
    explicit OpenDialogReference(TfrmAbout* dialog) { frmAbout = dialog; }
    ~OpenDialogReference() { frmAbout = nullptr; }
    OpenDialogReference(const OpenDialogReference&) = delete;
    OpenDialogReference& operator=(const OpenDialogReference&) = delete;
};
} // namespace

void TfrmMain::ShowAbout()
{
    // Owned by the application, not by a window: no parent.
    auto dialog = std::make_unique<TfrmAbout>();
    OpenDialogReference reference(dialog.get());

    const bool skinned = SkinDataMain->Active();
    if (skinned)
        dialog->SetSkinColor(SkinDataMain->ButtonFaceColor());

    TfcLabel* title = dialog->fcLabelSignature;
    title->SetFontSize(title->FontSize() - 9);
    dialog->LabelCopyright->move(dialog->LabelCopyright->x(), title->y() + title->height() + 5);

    QString version, ignored;
    GetFileVersionStr(version, ignored, QString(), false);
    version += QStringLiteral(" (") + GetCompilerName(true, false) + u')';
    dialog->SetProductInfo(QStringLiteral("Dialmira"), version, kNotice, false);

    dialog->AddInfoSection(QStringLiteral("Application Info"),
                           ApplicationInfoLines(ApdComPortMain->ComNumber(), ApdComPortMain->Baud(),
                                                mnuAutoOpenCOMPort->isChecked(), mmLabelRT->ScrollSpeed(),
                                                mnuScrollingPS->isChecked(), skinned));

    dialog->move(CentredOver(frameGeometry(), dialog->size()));
    if (!AboutBeforeRunHook || AboutBeforeRunHook(dialog.get()))
        dialog->exec();
}
