/*
 * Builds the About dialog in code and fills it with system facts. The constructor creates the
 * panels, labels, tree, context menu and save dialog in that order, then DockControls lays them
 * out and FormCreate fills the tree. SetProductInfo later sets the caption, version and notice,
 * fits the labels to their text and, when the logo is hidden, shrinks the form by the logo's
 * height. The global frmAbout refers to the dialog in use, and RunSaveDialog is a replaceable
 * function object that runs the save dialog.
 */
#include "about/AboutFrm.h"

#include "common/tbFormat.h"
#include "common/tbPrintStringsUnit01.h"
#include "common/tbUtils.h"
#include "platform/base/Errors.h"
#include "platform/widgets/fcLabel.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

// The destructor resets this to null only when it still refers to the dialog being destroyed, so
// another dialog stored here afterwards keeps its entry.
TfrmAbout* frmAbout = nullptr;
std::function<bool(TfrmAbout*)> AboutBeforeRunHook;
// By default this is the dialog's own modal exec, whose result puSaveInfotoFileClick compares with
// QDialog::Accepted.
std::function<int(QFileDialog*)> TfrmAbout::RunSaveDialog = [](QFileDialog* dlg) { return dlg->exec(); };

namespace {
// Heights in pixels used by DockControls; the logo height is also what SetProductInfo takes off
// the form when the logo is hidden.
constexpr int kTopHeight = 129;
constexpr int kBottomHeight = 41;
constexpr int kLogoHeight = 75;
constexpr int kCopyrightRight = 333; // the notice grows to the left from here

// Arial at a Windows point size, as Liberation Sans of the same pixel height.
QFont arial(int pixels, bool bold = false)
{
    // The size is set in pixels, not points, so the font's height does not depend on the screen's
    // DPI.
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// The label is owned by parent and deleted with it; the object name lets findChild locate it.
QLabel* makeLabel(QWidget* parent, const char* name, const QRect& r, const QFont& font, Qt::Alignment align)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(r);
    l->setFont(font);
    l->setAlignment(align);
    return l;
}

// Fits a label's width to its text: from its left edge, or towards the left
// from the given right edge.
void fitWidth(QLabel* label, int rightEdge = -1)
{
    // The width is the text's advance in the label's own font, never below 3 pixels, the width
    // LabelCopyright starts with. Example: a 60-pixel notice with rightEdge 333 gets left 273;
    // with the default -1 the left edge stays and only the width changes.
    const int w = std::max(3, label->fontMetrics().horizontalAdvance(label->text()));
    const int left = rightEdge < 0 ? label->x() : rightEdge - w;
    label->setGeometry(left, label->y(), w, label->height());
}
} // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("frmAbout"));
    // A title bar, system menu and close button only; the fixed-size hint and setFixedSize
    // together stop resizing.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    QFont form(QStringLiteral("Liberation Sans"));
    form.setPixelSize(11);
    setFont(form);
    // The form's background takes the palette's button colour, and setAutoFillBackground makes the
    // widget paint it.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(ClientWidth, ClientHeight);

    // The order matters: CreateMenu connects to TVSysInfo, DockControls needs every panel, and
    // FormCreate fills the tree under the first item that CreateControls adds.
    CreateControls();
    CreateMenu();
    CreateSaveDialog();
    DockControls();
    FormCreate();
}

TfrmAbout::~TfrmAbout()
{
    if (frmAbout == this)
        frmAbout = nullptr;
}

void TfrmAbout::CreateControls()
{
    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    BtnOK = new QPushButton(QStringLiteral("&OK"), PanelBottom);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setGeometry(134, 8, 75, 25);
    BtnOK->setFont(arial(11));
    // As the default button, Enter accepts the dialog through the clicked connection.
    BtnOK->setDefault(true);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);

    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    fcLabelSignature = new TfcLabel(PanelTop);
    fcLabelSignature->setObjectName(QStringLiteral("fcLabelSignature"));
    fcLabelSignature->move(0, 0);
    fcLabelSignature->SetFontColor(palette().color(QPalette::Button));
    fcLabelSignature->SetHighlightColor(palette().color(QPalette::HighlightedText)); // caption text
    fcLabelSignature->SetCaption(QStringLiteral("About"));

    // Positions are in PanelTop coordinates. Label1 is right-aligned so its text ends beside
    // LabelVersion, which fitWidth later widens from its left edge.
    Label1 = makeLabel(PanelTop, "Label1", QRect(46, 80, 47, 14), arial(11, true), Qt::AlignRight | Qt::AlignVCenter);
    Label1->setText(QStringLiteral("Version:"));
    LabelVersion =
        makeLabel(PanelTop, "LabelVersion", QRect(103, 80, 46, 14), arial(11), Qt::AlignLeft | Qt::AlignVCenter);
    LabelVersion->setText(QStringLiteral("Unknown"));
    // It starts 3 pixels wide and ends at 333 (330 + 3), the same as kCopyrightRight, and
    // SetProductInfo refits it leftwards to its notice.
    LabelCopyright =
        makeLabel(PanelTop, "LabelCopyright", QRect(330, 5, 3, 14), arial(11), Qt::AlignRight | Qt::AlignVCenter);

    GroupBox1 = new QGroupBox(QStringLiteral(" System Information "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFont(arial(11, true));
    // DockControls places the tree 16 pixels below the group box's top edge, under the title.
    TVSysInfo = new QTreeWidget(GroupBox1);
    TVSysInfo->setObjectName(QStringLiteral("TVSysInfo"));
    TVSysInfo->setAccessibleName(QStringLiteral("System Information"));
    TVSysInfo->setFrameShape(QFrame::NoFrame);
    TVSysInfo->setFont(arial(11));
    TVSysInfo->setIndentation(20);
    TVSysInfo->setHeaderHidden(true);
    TVSysInfo->setColumnCount(1);
    // Long lines scroll sideways instead of being cut short.
    TVSysInfo->setTextElideMode(Qt::ElideNone);
    // The column width follows the widest text instead of the viewport, so with ElideNone a
    // horizontal scroll bar appears for long lines.
    TVSysInfo->header()->setStretchLastSection(false);
    TVSysInfo->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    TVSysInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TVSysInfo->setAutoFillBackground(true);
    // Right-clicks then emit customContextMenuRequested, which CreateMenu connects to the popup.
    TVSysInfo->setContextMenuPolicy(Qt::CustomContextMenu);
    // It is called here because it needs both TVSysInfo and fcLabelSignature to exist already.
    SetSkinColor(palette().color(QPalette::Button));
    // FillSystemInfo takes this as topLevelItem(0) and hangs the OS, computer and user lines under
    // it, so it must exist before FormCreate runs.
    new QTreeWidgetItem(TVSysInfo, QStringList{QStringLiteral("Operating System")});

    PanelLogo = new QWidget(this);
    PanelLogo->setObjectName(QStringLiteral("PanelLogo"));
    ImageLogoLeft = new QLabel(PanelLogo);
    ImageLogoLeft->setObjectName(QStringLiteral("ImageLogoLeft"));
    ImageLogoLeft->setGeometry(0, 0, 200, kLogoHeight);
    ImageLogoRight = new QLabel(PanelLogo);
    ImageLogoRight->setObjectName(QStringLiteral("ImageLogoRight"));
    // Anchored to the right edge of the client width.
    ImageLogoRight->setGeometry(ClientWidth - 140, 0, 140, kLogoHeight);
    // While it is hidden, DockControls gives its height to the group box; SetProductInfo decides
    // whether it is shown.
    PanelLogo->hide();
}

void TfrmAbout::CreateMenu()
{
    PopupMnuTreeView = new QMenu(this);
    PopupMnuTreeView->setObjectName(QStringLiteral("PopupMnuTreeView"));
    PopupMnuTreeView->setFont(font()); // a popup window does not inherit the form's font
    // Wraps a member handler in a lambda that runs it inside Guarded, so every menu action and the
    // aboutToShow handler go through the same wrapper.
    const auto guarded = [this](void (TfrmAbout::*handler)()) {
        return [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
    };
    puExpandAllNodes =
        PopupMnuTreeView->addAction(QStringLiteral("Expand All"), this, guarded(&TfrmAbout::puExpandAllNodesClick));
    puCollapseAllNodes =
        PopupMnuTreeView->addAction(QStringLiteral("Collapse All"), this, guarded(&TfrmAbout::puCollapseAllNodesClick));
    Sep1 = PopupMnuTreeView->addSeparator();
    puSaveInfotoFile = PopupMnuTreeView->addAction(QStringLiteral("Save Info to File"), this,
                                                   guarded(&TfrmAbout::puSaveInfotoFileClick));
    puMnuPrintInfo = PopupMnuTreeView->addAction(QStringLiteral("Print Info (Default Printer)"), this,
                                                 guarded(&TfrmAbout::puMnuPrintInfoClick));
    // Printers come and go while the dialog is open: ask at every opening.
    connect(PopupMnuTreeView, &QMenu::aboutToShow, this, guarded(&TfrmAbout::PopupMnuTreeViewPopup));
    // The request's position is in viewport coordinates, so it is mapped from the viewport, not
    // from the tree, to global coordinates for popup.
    connect(TVSysInfo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMnuTreeView->popup(TVSysInfo->viewport()->mapToGlobal(at)); });
}

void TfrmAbout::CreateSaveDialog()
{
    // Created once and reused; puSaveInfotoFileClick sets its folder and file name again before
    // each run.
    AboutSaveDlg = new QFileDialog(this, QStringLiteral("Save Application Info"));
    AboutSaveDlg->setObjectName(QStringLiteral("AboutSaveDlg"));
    AboutSaveDlg->setOption(QFileDialog::DontUseNativeDialog);
    AboutSaveDlg->setAcceptMode(QFileDialog::AcceptSave);
    AboutSaveDlg->setFileMode(QFileDialog::AnyFile);
    // Passing false clears DontConfirmOverwrite, so choosing an existing file asks before it is
    // replaced.
    AboutSaveDlg->setOption(QFileDialog::DontConfirmOverwrite, false);
    AboutSaveDlg->setNameFilters({QStringLiteral("Text File (*.TXT)"), QStringLiteral("All Files (*.*)")});
    // A typed name with no suffix gets TXT appended.
    AboutSaveDlg->setDefaultSuffix(QStringLiteral("TXT"));
    AboutSaveDlg->setSizeGripEnabled(true);
}

void TfrmAbout::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    DockControls();
}

// Top panel, bottom panel and (when shown) the logo above it; the group
// box takes what is left between them.
void TfrmAbout::DockControls()
{
    // Every later line dereferences the panels, so nothing is laid out until CreateControls has
    // created them.
    if (!PanelTop)
        return;
    // Example at 342x361: PanelBottom is at y 320; with the logo shown, bottom becomes 245 and the
    // logo fills 245 to 320, so the group box starts at y 129 and is 116 high (191 without the
    // logo).
    const int w = width(), h = height();
    PanelTop->setGeometry(0, 0, w, kTopHeight);
    PanelBottom->setGeometry(0, h - kBottomHeight, w, kBottomHeight);
    int bottom = h - kBottomHeight;
    if (!PanelLogo->isHidden()) {
        bottom -= kLogoHeight;
        PanelLogo->setGeometry(0, bottom, w, kLogoHeight);
    }
    GroupBox1->setGeometry(0, kTopHeight, w, bottom - kTopHeight);
    // The tree is inset 2 pixels on each side and starts 16 pixels below the group box's top,
    // leaving 2 at the bottom: 16 + 2 = 18.
    TVSysInfo->setGeometry(2, 16, GroupBox1->width() - 4, GroupBox1->height() - 18);
}

void TfrmAbout::SetSkinColor(const QColor& buttonFace)
{
    // Base fills the item area and Window the widget behind it; both take the skin colour.
    QPalette pal = TVSysInfo->palette();
    pal.setColor(QPalette::Base, buttonFace);
    pal.setColor(QPalette::Window, buttonFace);
    TVSysInfo->setPalette(pal);
    fcLabelSignature->SetFontColor(buttonFace);
}

void TfrmAbout::FormCreate()
{
    // The title "About " with nothing after it stays until SetProductInfo appends the product.
    FillSystemInfo();
    setWindowTitle(QStringLiteral("About "));
}

void TfrmAbout::SetProductInfo(const QString& Product, const QString& Version, const QString& Notice, bool ShowLogo)
{
    setWindowTitle(QStringLiteral("About ") + Product);
    fcLabelSignature->SetCaption(Product);
    LabelCopyright->setText(Notice);
    fitWidth(LabelCopyright, kCopyrightRight);
    LabelVersion->setText(Version);
    fitWidth(LabelVersion);
    PanelLogo->setVisible(ShowLogo);
    if (!ShowLogo) // the group box keeps its size
        setFixedSize(width(), height() - kLogoHeight);
    // This is needed when the logo is shown: the form's size does not change then, so no
    // resizeEvent lays it out.
    DockControls();
}

void TfrmAbout::AddInfoSection(const QString& Title, const QStringList& Lines)
{
    // Each call appends a new top-level item, even when a section with the same title already
    // exists; its lines become children one level down.
    auto* section = new QTreeWidgetItem(TVSysInfo, QStringList{Title});
    for (const QString& line : Lines)
        new QTreeWidgetItem(section, QStringList{line});
}

void TfrmAbout::FillSystemInfo()
{
    QTreeWidgetItem* first = TVSysInfo->topLevelItem(0);
    const auto addLine = [first](const QString& text) { new QTreeWidgetItem(first, QStringList{text}); };
    QStringList list;

    QString os;
    // A failed OS query shows "Unknown" instead of leaving the line out.
    addLine(GetOSDescription(os) ? os : QStringLiteral("Unknown"));
    addLine(QStringLiteral("Computer Name: ") + GetComputerNameStr());
    addLine(QStringLiteral("User Name: ") + GetUserNameStr());
    if (GetRegisteredOwnerInfo(list))
        for (const QString& line : std::as_const(list))
            addLine(line);
    // A section whose query returns false is left out completely.
    if (GetMemoryInfo(list))
        AddInfoSection(QStringLiteral("Memory Information"), list);
    if (GetDisplayInfo(list)) {
        // The colour depth is added after a divider, so it appears only when the display query
        // succeeds.
        list << QStringLiteral("--- Color Information ---") << QStringLiteral("Depth: ") + GetColorDepthStr();
        AddInfoSection(QStringLiteral("Display Information"), list);
    }
    if (GetProcessorInfo(list))
        AddInfoSection(QStringLiteral("Processor Information"), list);
}

// It runs through aboutToShow, so the print action is enabled only while IsPrinterInstalled
// reports a printer.
void TfrmAbout::PopupMnuTreeViewPopup() { puMnuPrintInfo->setEnabled(IsPrinterInstalled()); }

void TfrmAbout::puExpandAllNodesClick() { TVSysInfo->expandAll(); }

void TfrmAbout::puCollapseAllNodesClick() { TVSysInfo->collapseAll(); }

// Example: a period of 80 ms gives 1000 / 80 = 12.5, formatted by FormatUpToTwoDecimals; a period
// of 0 returns before any division takes place.
QString ScrollSpeedText(int period)
{
    // A period of 0 means the text does not step at all.
    return period == 0 ? QStringLiteral("0") : FormatUpToTwoDecimals(1000.0 / period);
}

QStringList ApplicationInfoLines(int comNumber, int baud, bool autoOpen, int scrollPeriod, bool scrollingPS,
                                 bool skinned)
{
    // Example: comNumber 2 and baud 9600 give "COM Port: 2" and "Baud Rate: 9600"; each flag picks
    // one of two fixed texts, and the Scrolling PS texts have two spaces after the colon.
    return {QStringLiteral("--- Communications Parameters ---"),
            QStringLiteral("COM Port: %1").arg(comNumber),
            QStringLiteral("Baud Rate: %1").arg(baud),
            autoOpen ? QStringLiteral("Auto-Open COM Port: Yes") : QStringLiteral("Auto-Open COM Port: No"),
            QStringLiteral("--- General Settings ---"),
            QStringLiteral("Text Scroll Speed: ") + ScrollSpeedText(scrollPeriod) + QStringLiteral(" cps"),
            scrollingPS ? QStringLiteral("Scrolling PS:  Enabled") : QStringLiteral("Scrolling PS:  No"),
            skinned ? QStringLiteral("Skinned: Yes") : QStringLiteral("Skinned: No")};
}
