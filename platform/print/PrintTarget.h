#pragma once
// Where tbPrintStrings draws: a document of pages on a device of known
// geometry. Two faces: the system's default printer, and a device of fixed
// geometry that records what was drawn (page-layout checks, previews).

#include <QFont>
#include <QList>
#include <QPaintDevice>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <memory>

class QPainter;
class TRecordingEngine;

// Device capabilities of the printer, all in device pixels.
struct TPageGeometry {
    int dpiX = 0, dpiY = 0;   // logical pixels per inch
    int offX = 0, offY = 0;   // printable area's offset from the paper's corner
    int physW = 0, physH = 0; // paper size
    int pageW = 0, pageH = 0; // printable area size
};

class TPrintTarget {
public:
    virtual ~TPrintTarget() = default;
    // Starts the document; Canvas() draws on its first page afterwards.
    virtual void BeginDoc() = 0;
    virtual TPageGeometry Geometry() const = 0;
    // Origin at the printable area's corner.
    virtual QPainter* Canvas() = 0;
    virtual void NewPage() = 0;
    // Hands the document to the printer.
    virtual void EndDoc() = 0;
    // Discards the document: nothing reaches the printer.
    virtual void Abort() = 0;
};

// The system's default printer. The pages are rendered into a private PDF
// file with the printer's own paper, printable area and resolution, and the
// file is handed to the print spooler at EndDoc; Abort just drops it.
std::unique_ptr<TPrintTarget> CreateDefaultPrinterTarget();

// True when at least one printer is installed.
bool PrintersInstalled();

// A page device of fixed geometry that records texts and lines.
class TFixedPrintTarget : public TPrintTarget, public QPaintDevice {
public:
    struct Text {
        int page;
        QPointF baseline;
        QString text;
        QFont font;
    };
    struct Line {
        int page;
        QPointF from, to;
    };

    explicit TFixedPrintTarget(const TPageGeometry& geometry);
    ~TFixedPrintTarget() override;

    void BeginDoc() override;
    TPageGeometry Geometry() const override { return geometry_; }
    QPainter* Canvas() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;

    // "begin", "newpage", "end", "abort" in call order.
    const QStringList& Log() const { return log_; }
    int Page() const { return page_; }
    const QList<Text>& Texts() const { return texts_; }
    const QList<Line>& Lines() const { return lines_; }

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class TRecordingEngine;
    TPageGeometry geometry_;
    std::unique_ptr<TRecordingEngine> engine_;
    std::unique_ptr<QPainter> painter_;
    QStringList log_;
    int page_ = 0;
    QList<Text> texts_;
    QList<Line> lines_;
};
