/*
 * Two print targets share one call order: BeginDoc, drawing on Canvas() with NewPage between
 * pages, then EndDoc or Abort. The default-printer target checks that a default printer and a
 * temporary directory exist, then renders into a PDF in that directory using the printer's paper,
 * margins and resolution. At EndDoc it hands the PDF to CUPS. The fixed target is a paint device
 * of given geometry. Its engine records each text item and line, mapped through the painter's
 * transform, together with the page number current when it was drawn.
 */
#include "platform/print/PrintTarget.h"

#include "platform/base/Errors.h"

#include <QFile>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTextItem>

#include <cups/cups.h>

// ---------------------------------------------------------------- printer

namespace {
class TDefaultPrinterTarget : public TPrintTarget {
public:
    void BeginDoc() override
    {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            throw EPrinter(QStringLiteral("There is no default printer currently selected"));
        printerName_ = info.printerName();
        // dir_ is created with the object, so its failure only surfaces here, before anything is
        // drawn.
        if (!dir_.isValid())
            throw EPrinter(QStringLiteral("Unable to create a spool file: ") + dir_.errorString());
        file_ = dir_.filePath(QStringLiteral("job.pdf"));

        printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        UsePrintersOwnPaper(info);
        // Keep the printer's paper, printable area and resolution while the
        // pages go to our own file: the spooler gets exactly what we drew.
        const QPageLayout layout = printer_->pageLayout();
        // Setting an output file name switches QPrinter to PDF output, which can replace
        // resolution and layout, so both are read first and put back afterwards.
        const int resolution = printer_->resolution();
        printer_->setOutputFileName(file_);
        printer_->setResolution(resolution);
        printer_->setPageLayout(layout);

        const QRect paper = printer_->paperRect(QPrinter::DevicePixel).toRect();
        const QRect page = printer_->pageRect(QPrinter::DevicePixel).toRect();
        geometry_.dpiX = printer_->logicalDpiX();
        geometry_.dpiY = printer_->logicalDpiY();
        // The offsets are the printable area's distance from the paper's corner, e.g. a page rect
        // at (118,142) on a paper rect at (0,0) gives offX 118, offY 142.
        geometry_.offX = page.left() - paper.left();
        geometry_.offY = page.top() - paper.top();
        geometry_.physW = paper.width();
        geometry_.physH = paper.height();
        geometry_.pageW = page.width();
        geometry_.pageH = page.height();

        // Once the painter is active, the first page is open.
        if (!painter_.begin(printer_.get()))
            throw EPrinter(QStringLiteral("Unable to start the print job on ") + printerName_);
    }

    TPageGeometry Geometry() const override { return geometry_; }
    QPainter* Canvas() override { return &painter_; }

    void NewPage() override
    {
        if (!printer_->newPage())
            throw EPrinter(QStringLiteral("Unable to start a new page on ") + printerName_);
    }

    void EndDoc() override
    {
        // Ending the painter completes the PDF; only then may the spooler read it.
        if (!painter_.end())
            throw EPrinter(QStringLiteral("Unable to finish the print job on ") + printerName_);
        const QByteArray name = printerName_.toUtf8();
        const QByteArray path = QFile::encodeName(file_);
        // No job name of our own: the spooler names it.
        if (cupsPrintFile(name.constData(), path.constData(), "", 0, nullptr) == 0)
            throw EPrinter(QStringLiteral("Unable to print on %1: %2")
                               .arg(printerName_, QString::fromUtf8(cupsLastErrorString())));
        // Reached only after a successful hand-off; on failure the file stays until Abort or the
        // temporary directory goes.
        QFile::remove(file_);
    }

    void Abort() override
    {
        // Abort may follow a BeginDoc that threw early, so the painter is ended only if active and
        // the file is removed only once named.
        if (painter_.isActive())
            painter_.end();
        if (!file_.isEmpty())
            QFile::remove(file_);
    }

private:
    // Qt starts a printer on the paper of the locale, with margins of its
    // own; the page is laid out on the printer's default paper, and drawing
    // may start where its printable area starts.
    void UsePrintersOwnPaper(const QPrinterInfo& info)
    {
        const QPageSize paper = info.defaultPageSize();
        // A printer that reports no valid default paper keeps Qt's own.
        if (paper.isValid())
            printer_->setPageSize(paper); // also takes that paper's printable area as the least margins
        const QPageLayout layout = printer_->pageLayout();
        // Margins set to the minimum make pageRect the printable area itself.
        printer_->setPageMargins(layout.minimumMargins(), layout.units());
    }

    QTemporaryDir dir_;
    QString file_;
    QString printerName_;
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    TPageGeometry geometry_;
};
} // namespace

std::unique_ptr<TPrintTarget> CreateDefaultPrinterTarget() { return std::make_unique<TDefaultPrinterTarget>(); }

bool PrintersInstalled() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

// ---------------------------------------------------------------- fixed

class TRecordingEngine : public QPaintEngine {
public:
    // Claiming every feature lets QPainter hand its primitives to this engine instead of emulating
    // them.
    explicit TRecordingEngine(TFixedPrintTarget* target) : QPaintEngine(QPaintEngine::AllFeatures), target_(target) { }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override { }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // The painter's transform is applied here, so the recorded baseline is the device position
        // after any translate or scale.
        const QPointF at = painter()->transform().map(p);
        target_->texts_.append({target_->page_, at, item.text(), item.font()});
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QLineF l = painter()->transform().map(lines[i]);
            target_->lines_.append({target_->page_, l.p1(), l.p2()});
        }
    }
    // Integer lines go through the floating overload so both kinds are recorded alike.
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QLineF l(lines[i]);
            drawLines(&l, 1);
        }
    }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
    Type type() const override { return QPaintEngine::User; }

private:
    TFixedPrintTarget* target_;
};

TFixedPrintTarget::TFixedPrintTarget(const TPageGeometry& geometry)
    : geometry_(geometry), engine_(std::make_unique<TRecordingEngine>(this))
{
}

TFixedPrintTarget::~TFixedPrintTarget()
{
    // The painter refers to this device, so it is ended before the device is torn down.
    if (painter_ && painter_->isActive())
        painter_->end();
}

void TFixedPrintTarget::BeginDoc()
{
    log_ << QStringLiteral("begin");
    page_ = 1;
    // Constructing the painter on this device begins painting at once; the engine's begin always
    // succeeds.
    painter_ = std::make_unique<QPainter>(this);
}

QPainter* TFixedPrintTarget::Canvas() { return painter_.get(); }

void TFixedPrintTarget::NewPage()
{
    log_ << QStringLiteral("newpage");
    // Only the counter moves; draws after this are recorded with the new page number.
    ++page_;
}

void TFixedPrintTarget::EndDoc()
{
    log_ << QStringLiteral("end");
    painter_->end();
}

void TFixedPrintTarget::Abort()
{
    log_ << QStringLiteral("abort");
    if (painter_)
        painter_->end();
}

QPaintEngine* TFixedPrintTarget::paintEngine() const { return engine_.get(); }

int TFixedPrintTarget::metric(PaintDeviceMetric m) const
{
    switch (m) {
    case PdmWidth: return geometry_.pageW;
    case PdmHeight: return geometry_.pageH;
    // Millimetres from pixels and dpi, truncated: pageW 4800 at 600 dpi gives 4800*25.4/600 =
    // 203.2, so 203.
    case PdmWidthMM: return int(geometry_.pageW * 25.4 / geometry_.dpiX);
    case PdmHeightMM: return int(geometry_.pageH * 25.4 / geometry_.dpiY);
    case PdmNumColors: return 0x7fffffff;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmPhysicalDpiX: return geometry_.dpiX;
    case PdmDpiY:
    case PdmPhysicalDpiY: return geometry_.dpiY;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}
