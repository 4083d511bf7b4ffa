#pragma once
// Prints a list of text lines, one per entry, at a fixed line pitch inside
// margins given in inches, with a header and a footer band on every page.

#include <QString>
#include <QStringList>
#include <functional>

class QFont;
class QPainter;
class TPrintTarget;
struct TPageGeometry;

// A band or print area in printable-area pixels; Right and Bottom are the
// first pixels outside it.
struct TPrintRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const TPrintRect&, const TPrintRect&) = default;
};

// Draws a header or footer band. Clearing aContinue stops the job.
using TPrintBandProc = std::function<void(QPainter* aCanvas, int aPageNumber, const TPrintRect& aRect, bool& aContinue,
                                          const QString& aTitle)>;

// Where things go on each page.
struct TPrintLayout {
    TPrintRect Print;  // the text lines' area
    TPrintRect Header; // above the print area
    TPrintRect Footer; // below it, to the printable area's bottom
    int LineStep = 0;  // distance between line tops
};

// Rounds to the nearest integer, halves to the even neighbour.
int R(double x);

// The page layout for the margins on a device; raises EPrinter when the
// margins leave no area to print.
TPrintLayout ComputePrintLayout(const TPageGeometry& g, float aLeftMargin, float aRightMargin, float aTopMargin,
                                float aBottomMargin, float aLinesPerInch);

// Prints on the default printer; returns the page count, 0 when a band
// procedure stopped the job. With aCountOnly the job is discarded.
int tbPrintStrings(const QStringList& aStrings, const QFont* aFont, bool aCountOnly, float aLeftMargin,
                   float aRightMargin, float aTopMargin, float aBottomMargin, float aLinesPerInch,
                   const TPrintBandProc& aHeaderProc, const TPrintBandProc& aFooterProc, const QString& aTitle);

// The same on a given print target.
int tbPrintStrings(TPrintTarget& aTarget, const QStringList& aStrings, const QFont* aFont, bool aCountOnly,
                   float aLeftMargin, float aRightMargin, float aTopMargin, float aBottomMargin, float aLinesPerInch,
                   const TPrintBandProc& aHeaderProc, const TPrintBandProc& aFooterProc, const QString& aTitle);

// A gray rule above the print area with the title (or a stock title) on it.
void DefaultPrintHeader(QPainter* aCanvas, int aPageNumber, const TPrintRect& aRect, bool& aContinue,
                        const QString& aTitle);
// A gray rule below the print area, the date and time at the left and
// "Page n" at the right.
void DefaultPrintFooter(QPainter* aCanvas, int aPageNumber, const TPrintRect& aRect, bool& aContinue,
                        const QString& aTitle);

// True when at least one printer is installed.
bool IsPrinterInstalled();

// The font as the printer should get it: a font sized in screen pixels is
// turned into points of a 96-dpi screen, so it keeps its size on paper.
QFont PrinterFont(const QFont& font);
