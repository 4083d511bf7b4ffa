/*
 * Prints a list of strings page by page on a print target. ComputePrintLayout turns margins in
 * inches and the device geometry into print, header and footer rectangles in printable-area
 * pixels. tbPrintStrings begins the document and, on each page, draws the header band, as many
 * lines as fit at the fixed step, then the footer band. It then ends or aborts the document,
 * depending on the continue flag the bands share and on the count-only option. Bands draw on the
 * same canvas, so the text font and pen are put back after each band.
 */
#include "common/tbPrintStringsUnit01.h"

#include "common/tbFormat.h"
#include "platform/base/Errors.h"
#include "platform/print/PrintTarget.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>

namespace {
const QColor kBandGray(128, 128, 128);

QString moduleWhere(int line)
{
    // Gives " (tbPrintStringsUnit01.cpp, line N)" for the assertion messages, using this source
    // file's name.
    return QStringLiteral(" (%1, line %2)").arg(QFileInfo(QStringLiteral(__FILE__)).fileName()).arg(line);
}

// The height of a text cell in the canvas's font (the font's full height,
// whatever the letters).
int textHeight(QPainter* canvas, const QString&) { return QFontMetrics(canvas->font(), canvas->device()).height(); }

int textWidth(QPainter* canvas, const QString& text)
{
    return QFontMetrics(canvas->font(), canvas->device()).horizontalAdvance(text);
}

// Writes text with its cell's top-left corner at (x, y).
void textOut(QPainter* canvas, int x, int y, const QString& text)
{
    // drawText puts the baseline at the point, so adding the ascent makes y the top of the text
    // cell, the way the layout counts line positions.
    canvas->drawText(QPointF(x, y + QFontMetrics(canvas->font(), canvas->device()).ascent()), text);
}

void applyFont(QPainter* canvas, const QFont& font)
{
    // Black is set again because the band tools leave a gray pen on the canvas.
    canvas->setFont(PrinterFont(font));
    canvas->setPen(QPen(Qt::black));
}

// The gray pen and 8-point font both default bands draw with.
void setBandTools(QPainter* canvas, int dpiY)
{
    // The pen is one point wide in device pixels: at 600 dpi, 600 / 72 = 8.33, which R rounds to
    // 8.
    canvas->setPen(QPen(kBandGray, R(dpiY / 72.0), Qt::SolidLine));
    QFont font = canvas->font();
    font.setFamily(QStringLiteral("Liberation Sans"));
    font.setPointSize(8);
    canvas->setFont(font);
}

void drawRule(QPainter* canvas, int left, int right, int y) { canvas->drawLine(QPoint(left, y), QPoint(right, y)); }
} // namespace

// Under the default rounding mode R(2.5) is 2 and R(3.5) is 4.
int R(double x) { return int(std::nearbyint(x)); }

QFont PrinterFont(const QFont& font)
{
    QFont f = font;
    // Only a pixel-sized font has pixelSize above 0. A 12-pixel font becomes 12 * 72 / 96 = 9
    // points, and setPointSize replaces the pixel size.
    if (font.pixelSize() > 0)
        f.setPointSize(int(std::lround(font.pixelSize() * 72.0 / 96.0)));
    return f;
}

TPrintLayout ComputePrintLayout(const TPageGeometry& g, float aLeftMargin, float aRightMargin, float aTopMargin,
                                float aBottomMargin, float aLinesPerInch)
{
    // Margins are measured from the paper's physical edge, and each side is clamped to the
    // printable area at (offX, offY) of size pageW x pageH. At 600 dpi with 0.5-inch margins, offX
    // 100, physW 5100 and pageW 4800, left is max(300, 100) = 300 and right is min(4800, 4900) =
    // 4800.
    int left = std::max(R(double(g.dpiX) * aLeftMargin), g.offX);
    int top = std::max(R(double(g.dpiY) * aTopMargin), g.offY);
    int right = std::min(g.physW - R(double(g.dpiX) * aRightMargin), g.pageW + g.offX);
    int bottom = std::min(g.physH - R(double(g.dpiY) * aBottomMargin), g.pageH + g.offY);
    if (left >= right || top >= bottom)
        throw EPrinter(QStringLiteral(
            "tbPrintStrings: the supplied margins are too large, there is no area to print left on the page."));

    TPrintLayout layout;
    // Subtracting the offsets moves the rectangles to printable-area coordinates, where the canvas
    // origin lies. The header runs from the printable top down to the print area, and the footer
    // from the print area down to pageH.
    layout.Print = {left - g.offX, top - g.offY, right - g.offX, bottom - g.offY};
    layout.Header = {layout.Print.Left, 0, layout.Print.Right, layout.Print.Top};
    layout.Footer = {layout.Print.Left, layout.Print.Bottom, layout.Print.Right, g.pageH};
    // At 600 dpi and 6 lines per inch, line tops are 100 pixels apart.
    layout.LineStep = R(double(g.dpiY) / aLinesPerInch);
    return layout;
}

int tbPrintStrings(const QStringList& aStrings, const QFont* aFont, bool aCountOnly, float aLeftMargin,
                   float aRightMargin, float aTopMargin, float aBottomMargin, float aLinesPerInch,
                   const TPrintBandProc& aHeaderProc, const TPrintBandProc& aFooterProc, const QString& aTitle)
{
    if (!aFont) // checked before the printer is touched at all
        throw EAssertionFailed(QStringLiteral("tbPrintStrings: requires a valid aFont parameter!") +
                               moduleWhere(__LINE__));
    // This overload only supplies the default printer's target and delegates.
    auto target = CreateDefaultPrinterTarget();
    return tbPrintStrings(*target, aStrings, aFont, aCountOnly, aLeftMargin, aRightMargin, aTopMargin, aBottomMargin,
                          aLinesPerInch, aHeaderProc, aFooterProc, aTitle);
}

int tbPrintStrings(TPrintTarget& aTarget, const QStringList& aStrings, const QFont* aFont, bool aCountOnly,
                   float aLeftMargin, float aRightMargin, float aTopMargin, float aBottomMargin, float aLinesPerInch,
                   const TPrintBandProc& aHeaderProc, const TPrintBandProc& aFooterProc, const QString& aTitle)
{
    // Checked again because this overload can also be called directly.
    if (!aFont)
        throw EAssertionFailed(QStringLiteral("tbPrintStrings: requires a valid aFont parameter!") +
                               moduleWhere(__LINE__));

    // The band procedures can clear cont through its reference; page counts the pages begun, and
    // index is the next string to print.
    bool cont = true;
    int page = 1;
    qsizetype index = 0;
    // Commits the document only for a real job that no band stopped; a count-only or stopped job
    // is aborted so nothing comes out.
    const auto finish = [&] {
        if (cont && !aCountOnly)
            aTarget.EndDoc();
        else
            aTarget.Abort();
    };

    aTarget.BeginDoc();
    try {
        const TPrintLayout layout =
            ComputePrintLayout(aTarget.Geometry(), aLeftMargin, aRightMargin, aTopMargin, aBottomMargin, aLinesPerInch);
        QPainter* canvas = aTarget.Canvas();
        applyFont(canvas, *aFont);
        // The line height is the font's full height; textHeight ignores the sample text.
        const int lineHeight = textHeight(canvas, QStringLiteral("\u00C4y"));

        const auto band = [&](const TPrintBandProc& proc, const TPrintRect& rect) {
            if (!proc)
                return;
            const TPrintRect copy = rect;
            proc(canvas, page, copy, cont, aTitle);
            // Reapplied because a band may have changed the font and the pen.
            applyFont(canvas, *aFont);
        };

        // Without room for one line the pages would never use up the list.
        if (!aStrings.isEmpty() && layout.Print.Bottom - lineHeight < layout.Print.Top)
            throw EPrinter(QStringLiteral("tbPrintStrings: the lines are too high for the page, not even one line "
                                          "fits between the margins."));

        while (index < aStrings.size() && cont) {
            band(aHeaderProc, layout.Header);
            // A header that clears cont stops the job before any line or footer is drawn on that
            // page.
            if (!cont)
                break;
            // A line is printed only when its whole cell ends by Print.Bottom. With top 300,
            // bottom 6300, height 100 and step 100, y runs from 300 to 6200, giving 60 lines; a
            // step smaller than the height makes the lines overlap.
            for (int y = layout.Print.Top; index < aStrings.size() && y <= layout.Print.Bottom - lineHeight;
                 y += layout.LineStep)
                textOut(canvas, layout.Print.Left, y, aStrings.at(index++));
            band(aFooterProc, layout.Footer);
            // A new page is started only when strings remain and the footer did not stop the job,
            // so page ends as the number of pages drawn.
            if (index < aStrings.size() && cont) {
                ++page;
                aTarget.NewPage();
            }
        }
    } catch (...) {
        // An error from finish itself is swallowed so that the rethrow passes on the exception
        // that began the unwinding.
        try {
            finish();
        } catch (...) {
            // The first error is the one worth reporting.
        }
        throw;
    }
    finish();
    // The result is 0 whenever a band cleared cont, including count-only runs.
    return cont ? page : 0;
}

void DefaultPrintHeader(QPainter* aCanvas, int, const TPrintRect& aRect, bool&, const QString& aTitle)
{
    const int d = aCanvas->device()->logicalDpiY();
    setBandTools(aCanvas, d);
    // The rule lies 1/18 inch above the band's bottom (33 px at 600 dpi), and the title's cell
    // ends 1/10 inch (60 px) above that bottom, so the title stands above the rule.
    drawRule(aCanvas, aRect.Left, aRect.Right, aRect.Bottom - d / 18);
    const QString title = aTitle.isEmpty() ? QStringLiteral("Tobrinel Print Results") : aTitle;
    textOut(aCanvas, aRect.Left, aRect.Bottom - d / 10 - textHeight(aCanvas, QStringLiteral("W")), title);
}

void DefaultPrintFooter(QPainter* aCanvas, int aPageNumber, const TPrintRect& aRect, bool&, const QString&)
{
    const int d = aCanvas->device()->logicalDpiY();
    setBandTools(aCanvas, d);
    drawRule(aCanvas, aRect.Left, aRect.Right, aRect.Top);
    const QString pageText = QStringLiteral("Page %1").arg(aPageNumber);
    // The page text is right-aligned by subtracting its width; both texts start 1/18 inch below
    // the rule at the footer's top.
    textOut(aCanvas, aRect.Right - textWidth(aCanvas, pageText), aRect.Top + d / 18, pageText);
    textOut(aCanvas, aRect.Left, aRect.Top + d / 18, DateTimeToStr(QDateTime::currentDateTime()));
}

bool IsPrinterInstalled() { return PrintersInstalled(); }
