// An invisible window that holds one chart for a printed report: callers fill Chart1,
// then PrintGraph draws it into a rectangle of the report page as a vector picture, or
// puts it on the clipboard (SVG and PNG) and aborts the report run instead.
//
// The chart gets a plain print look (white background, black grids, legend at the
// bottom). FScale makes up for display scaling: fonts and the rectangle grow by it,
// always from the sizes the chart had when the window was made, so printing twice
// gives the same picture.
#pragma once

#include <QtCore/QByteArray>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <vector>

class QPicture;

namespace kx {

class TKxChart;
class TReportCanvas;

class TGenGraphForm : public QWidget {
    Q_OBJECT
public:
    explicit TGenGraphForm(QWidget* Parent = nullptr);
    ~TGenGraphForm() override;

    QWidget* ChartPanel = nullptr;
    TKxChart* Chart1 = nullptr;
    // The display's scaling (device pixel ratio of the screen), measured at creation.
    double FScale = 1.0;

    // Draws Chart1 into (X1, Y1)-(X2, Y2), millimetres of the report, or with
    // DumpToClipboard copies it and aborts ReportPrinter's run.
    void PrintGraph(TReportCanvas& ReportPrinter, double X1, double Y1, double X2, double Y2, bool DumpToClipboard);

    // What PrintGraph drew last: the rectangle (mm) and the picture's pixel size.
    QRectF LastRect;
    QSize LastPixelSize;
    // The chart as SVG of W x H pixels (what the clipboard gets).
    QByteArray ChartSvg(int W, int H);

private:
    void ApplyPrintLook();
    void ApplyScaledFonts();
    void LayOutChart(int W, int H);
    QPicture ChartPicture(int W, int H);
    // The chart's fonts at creation, in the order ApplyScaledFonts sets them.
    std::vector<QFont> FBaseFonts;
};

}  // namespace kx
