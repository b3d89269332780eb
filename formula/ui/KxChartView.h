// A chart of time series on Qt Charts, as the program's chart windows use it: a left
// value axis (and an optional right one), a bottom axis of dates or of plain numbers,
// series that keep their full points and draw only a thinned copy of the visible
// window (so a year of 15-minute steps scrolls smoothly), a title line at the bottom
// left, an integer tag, a vertical cursor line, and mouse zoom: a drag to the right
// zooms to its span, a drag to the left un-zooms. Series can be switched on and off
// (the legend markers toggle them).
#pragma once

#include "formula/ui/KVCChartSeries.h"

#include <QtCharts/QChartView>
#include <QtGui/QColor>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAreaSeries;
class QCategoryAxis;
class QGraphicsLineItem;
class QLabel;
class QLineSeries;
class QRubberBand;
class QValueAxis;

namespace kx {

class TKxChart;

// One series of a TKxChart: its full points, and the Qt series that draws them.
class TKxSeries {
public:
    enum TKind { skLine, skBar };
    TKind Kind() const { return FKind; }
    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& Value);
    const TChartSeriesData& Data() const { return FData; }
    TChartSeriesData& MutableData() { return FData; }
    // Drawn and counted (a switched-off series stays listed in the legend).
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    bool ShowInLegend() const { return FShowInLegend; }
    void SetShowInLegend(bool Value);
    QColor Color() const;
    void SetColor(const QColor& Value);
    bool OnRightAxis() const { return FRight; }
    int32_t Tag = 0;
    QLineSeries* Line() const { return FLine; }
    QAreaSeries* Area() const { return FArea; }
    // Called when the series is switched on or off.
    std::function<void(bool Active)> OnActiveChanged;

private:
    friend class TKxChart;
    // The legend entry: shown or not, struck out when switched off, with a check box
    // when the chart's legend has them.
    void UpdateLegendMarker();
    TKxChart* FChart = nullptr;
    TKind FKind = skLine;
    QString FTitle;
    TChartSeriesData FData;
    bool FActive = true, FShowInLegend = true, FRight = false;
    QLineSeries* FLine = nullptr;
    QAreaSeries* FArea = nullptr;
};

class TKxChart : public QChartView {
    Q_OBJECT
public:
    explicit TKxChart(QWidget* Parent = nullptr);
    ~TKxChart() override;

    // --- series ------------------------------------------------------------------------
    // A line (drawn through its points) or a step-bar series (filled down to 0). The
    // chart picks the colour when Color is invalid.
    TKxSeries* AddSeries(const QString& Title, TChartSeriesData Data, TKxSeries::TKind Kind = TKxSeries::skLine,
                         const QColor& Color = QColor(), bool OnRightAxis = false);
    int32_t SeriesCount() const { return int32_t(FSeries.size()); }
    TKxSeries* Series(int32_t Ndx) const { return FSeries[size_t(Ndx)].get(); }
    // Moves every series of Other into this chart (Other is left empty).
    void TakeSeriesFrom(TKxChart& Other);
    void RemoveAllSeries();
    // The legend shows a check box before each entry (its click still switches the
    // series on and off).
    bool LegendCheckBoxes() const { return FLegendCheckBoxes; }
    void SetLegendCheckBoxes(bool Value);

    // --- axes ---------------------------------------------------------------------------
    QValueAxis* LeftAxis() const { return FLeft; }
    QValueAxis* RightAxis();
    bool HasRightAxis() const { return FRightAxis != nullptr; }
    QString LeftTitle() const;
    void SetLeftTitle(const QString& Value);
    // The smallest and largest x and y of the series (switched-off ones count too).
    bool XRange(double& Min, double& Max) const;
    bool YRange(double& Min, double& Max, bool RightAxis = false) const;
    // Left axis from the series' values (Automatic) or fixed.
    void SetLeftRange(double Min, double Max);
    double LeftMin() const;
    double LeftMax() const;
    bool LeftAutomatic() const { return FLeftAuto; }
    void SetLeftAutomatic(bool Value);
    // Room in pixels below the minimum and above the maximum of the left axis; LeftMin
    // and LeftMax stay the range without it.
    void SetLeftOffsets(int32_t MinOffset, int32_t MaxOffset);
    int32_t LeftMinOffset() const { return FLeftMinOffset; }
    int32_t LeftMaxOffset() const { return FLeftMaxOffset; }
    // Bottom axis: date labels ("ddd dd/mm/yy" or "hh" and so on) or plain numbers.
    void SetBottomDateTime(bool Value) { FDateTimeX = Value; RelabelBottom(); }
    bool BottomDateTime() const { return FDateTimeX; }
    void SetBottomLabelFormat(const QString& Format, double IncrementDays);
    const QString& BottomLabelFormat() const { return FLabelFormat; }
    double BottomIncrement() const { return FIncrement; }
    // A date-time axis's title names the clock its times are on, as the program's
    // provider (DateTimeClockName) gives it: "Time (standard time, UTC+01:00)".
    void SetBottomTitle(const QString& Value);
    static std::function<QString()>& DateTimeClockName();
    void SetBottomRange(double Min, double Max);
    double BottomMin() const { return FBottomMin; }
    double BottomMax() const { return FBottomMax; }
    // The labels the bottom axis shows now (for tests and the pictures).
    QStringList BottomLabels() const;

    // --- title line, tag, cursor, zoom ---------------------------------------------------
    QString TitleText() const;
    void SetTitleText(const QString& Value);
    void SetTitleColor(const QColor& Value);
    int32_t Tag = 0;
    bool HasCursor() const { return FCursor != nullptr; }
    double CursorX() const { return FCursorX; }
    void SetCursorLine(double X, const QColor& Color);
    void ClearCursorLine();
    bool ZoomEnabled = true;
    // Where the mouse was last pressed, moved or released (view coordinates).
    QPoint LastMousePos;

    // The value at a position of the view (x of the bottom axis, y of the left one).
    QPointF ValueAt(const QPoint& ViewPos) const;
    QPoint PositionOf(double X, double Y) const;
    // The plot rectangle in view coordinates.
    QRect PlotRect() const;
    // Redraws the thinned points of every series for the visible window.
    void RefreshPoints();

signals:
    void Clicked(TKxChart* Chart);
    void DoubleClicked(TKxChart* Chart);
    void MouseReleased(TKxChart* Chart);
    // A drag to the right over [X0, X1]; a drag to the left.
    void Zoomed(TKxChart* Chart, double X0, double X1);
    void UnZoomed(TKxChart* Chart);
    void CursorMoved(TKxChart* Chart, double X);
    void HintRequested(TKxChart* Chart, const QPoint& ViewPos);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool viewportEvent(QEvent* e) override;

signals:
    void Entered(TKxChart* Chart);

private:
    bool FLegendCheckBoxes = false;
    friend class TKxSeries;
    void AttachToAxes(TKxSeries& S);
    void RelabelBottom();
    void UpdateLeftAuto();
    void PlaceTitle();
    void PlaceCursor();
    // Value axes sized to the plot's height: as many ticks as have room for their labels,
    // and the titles and legend entries kept whole (FitChartTexts).
    void FitValueAxes();
    bool FFitting = false;

    std::vector<std::unique_ptr<TKxSeries>> FSeries;
    QValueAxis* FLeft = nullptr;
    QValueAxis* FRightAxis = nullptr;
    QCategoryAxis* FBottom = nullptr;
    bool FLeftAuto = true;
    int32_t FLeftMinOffset = 0, FLeftMaxOffset = 0;
    double FLeftLo = 0, FLeftHi = 1;  // the range without the offsets
    void ApplyLeftRange(double Lo, double Hi);
    bool FDateTimeX = true;
    QString FLabelFormat = QStringLiteral("ddd dd/mm/yy");
    double FIncrement = 1.0;
    double FBottomMin = 0, FBottomMax = 1;
    QLabel* FTitle = nullptr;
    QGraphicsLineItem* FCursor = nullptr;
    double FCursorX = 0;
    QPoint FPressPos;
    bool FPressed = false;
    QRubberBand* FBand = nullptr;
};

}  // namespace kx
