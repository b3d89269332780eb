// Fonts of the printed reports and their measurement. Text is measured once, at
// one fixed reference size with unhinted outlines, so the preview, the PDF,
// the page images and the printout all break lines and pages at the same places.
// "Arial" is served by a metric-compatible face (Liberation Sans) where the real
// one is not installed.
#pragma once

#include "platform/report/ReportDocument.h"

#include <QtGui/QFont>
#include <QtGui/QTextLayout>

#include <memory>

class QFontMetricsF;
class QPainter;

namespace kx {

class TReportTextMetrics {
public:
    // Every text is measured, and drawn, at this pixel size and scaled to its point
    // size: advances then scale exactly with the size (a device's own rounding of
    // small pixel sizes would make 10 pt and 20 pt text differ by up to a few
    // per cent).
    static constexpr int ReferencePixelSize = 2048;

    // The process-wide measurer (main thread only). Raises when the program has no
    // graphical application object, without which there are no fonts.
    static TReportTextMetrics& Instance();

    // In millimetres.
    double Width(const TReportFontSpec& Font, const QString& Text);
    double Ascent(const TReportFontSpec& Font);
    double Descent(const TReportFontSpec& Font);
    // Distance between two baselines (ascent, descent and leading).
    double LineHeight(const TReportFontSpec& Font);

    // The Qt font of a report font at the reference pixel size, unhinted.
    static QFont QtFont(const TReportFontSpec& Font);
    // Millimetres per reference pixel for the font's point size.
    static double MmPerReferencePixel(const TReportFontSpec& Font);

    TReportTextMetrics(const TReportTextMetrics&) = delete;
    TReportTextMetrics& operator=(const TReportTextMetrics&) = delete;
    ~TReportTextMetrics();

private:
    TReportTextMetrics();
    const QFontMetricsF& Metrics(const TReportFontSpec& Font);

    struct TCache;
    std::unique_ptr<TCache> FCache;
};

// Lays the text out as one line with unhinted design metrics.
QTextLine LayOutDesignLine(QTextLayout& Layout);

// Draws a text run with its baseline starting at (X, Y) in device units, DotsPerMM
// device units per millimetre, scaled from the reference size as it was measured.
void DrawReportText(QPainter& Painter, const TReportFontSpec& Font, const QString& Text, double X, double Y,
                    double DotsPerMM);

// Makes sure report fonts can be drawn: a graphical application object exists and
// "Arial" resolves to Arial or its metric-compatible substitute. Raises otherwise.
void EnsureReportFonts();

}  // namespace kx
