// The recorded printed report: pages with their own size and orientation, each a
// list of drawing operations in millimetres from the page's top-left corner. The
// report canvas records it once; the preview, printing, PDF, page images, HTML, RTF
// and the snapshot file all render or store this one record, so every output shows
// the same page breaks.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <cstdint>
#include <variant>
#include <vector>

namespace kx {

enum class TReportOrientation : uint8_t { Portrait = 0, Landscape = 1 };

// Horizontal placement of a text run or a tab cell's text.
enum TPrintJustify : uint8_t { pjLeft = 0, pjCenter = 1, pjRight = 2 };

// A font as the reports choose it: family, size in points (fractional sizes
// allowed), styles and the text colour.
struct TReportFontSpec {
    QString Name = QStringLiteral("Arial");
    double Size = 10.0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikeout = false;
    QRgb Color = 0xFF000000;
    bool operator==(const TReportFontSpec&) const = default;
};

// A pen in millimetres (width 0 draws nothing).
struct TReportPen {
    QRgb Color = 0xFF000000;
    double Width = 0.25;
    uint8_t Style = 1;  // Qt::PenStyle: 1 solid, 2 dash, 3 dot, ...
    bool operator==(const TReportPen&) const = default;
};

// One text run on one baseline. X is the left end, Width the measured advance at the
// reference resolution; Justify and the anchor it implies (left end, centre or right
// end) let the flowing outputs (RTF) rebuild the tab stop the run was printed at.
struct TReportTextOp {
    double X = 0, Y = 0, Width = 0;
    QString Text;
    int32_t Font = 0;  // index into the document's font table
    TPrintJustify Justify = pjLeft;
    bool operator==(const TReportTextOp&) const = default;
    double Anchor() const { return Justify == pjLeft ? X : Justify == pjRight ? X + Width : X + Width / 2; }
};

struct TReportLineOp {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    TReportPen Pen;
    bool operator==(const TReportLineOp&) const = default;
};

// A rectangle, outlined with the pen (when its width is above 0) and filled when
// Filled is set.
struct TReportRectOp {
    QRectF Rect;
    TReportPen Pen;
    bool Filled = false;
    QRgb Fill = 0xFFFFFFFF;
    bool operator==(const TReportRectOp&) const = default;
};

// A raster picture stretched into a rectangle (kept as ARGB32).
struct TReportImageOp {
    QRectF Rect;
    QImage Image;
    bool operator==(const TReportImageOp&) const = default;
};

// A vector picture (a chart) in QPicture's byte form, scaled from its bounding
// rectangle into Rect.
struct TReportPictureOp {
    QRectF Rect;
    QByteArray Data;
    bool operator==(const TReportPictureOp&) const = default;
};

using TReportOp = std::variant<TReportTextOp, TReportLineOp, TReportRectOp, TReportImageOp, TReportPictureOp>;

struct TReportPage {
    double Width = 210, Height = 297;  // millimetres, as the page stands (landscape: wider than high)
    TReportOrientation Orientation = TReportOrientation::Portrait;
    std::vector<TReportOp> Ops;
    bool operator==(const TReportPage&) const = default;
};

// One printed line of a page: the text runs that share a baseline, left to right.
struct TReportLine {
    double Y = 0;
    std::vector<const TReportTextOp*> Runs;
};

class TReportDocument {
public:
    QString Title;
    std::vector<TReportFontSpec> Fonts;
    std::vector<TReportPage> Pages;
    // The run was cancelled: the pages are those printed until then.
    bool Aborted = false;

    bool operator==(const TReportDocument&) const = default;

    int32_t PageCount() const { return int32_t(Pages.size()); }
    // The index of the font in the table, added when new.
    int32_t FontIndex(const TReportFontSpec& Font);
    const TReportFontSpec& FontOf(const TReportTextOp& Op) const;

    // The printed lines of a page, top to bottom.
    std::vector<TReportLine> Lines(int32_t PageIndex) const;
    // The text of every line of a page: its runs left to right, joined by Separator.
    QStringList LineTexts(int32_t PageIndex, const QString& Separator = QStringLiteral("\t")) const;
    // The text runs of a page (in recorded order).
    std::vector<const TReportTextOp*> TextRuns(int32_t PageIndex) const;
};

}  // namespace kx
