// The graphical bid editor: one day of a traded unit's day-ahead offer reshaped with the
// mouse. The upper chart shows the day's spot price prognosis, the lower one each bid's
// amount per hour as stacked areas. Hours are selected by pressing and dragging, the
// amount of the selected hours is dragged up or down (snapped to 0.1 and kept within the
// bid's limits), the start or end of an offered period is dragged an hour at a time, the
// right button zooms the value axis, and every changing drag can be undone.
#pragma once

#include "foundation/ui/AXBaseFrm.h"
#include "platform/rtl/DateUtils.h"

#include <QtCharts/QChartView>
#include <QtGui/QColor>

#include <array>
#include <memory>
#include <vector>

class QAreaSeries;
class QGraphicsRectItem;
class QLineSeries;
class QListWidget;
class QPushButton;
class QSplitter;
class QValueAxis;

namespace kx {

class TKmTradedUnit;
class TTimeValue;

// One bid shown in the editor.
struct TEnhedBud {
    float MaxMengde = 0;
    float MinMengde = 0;
    QString Navn;
    QColor Farve;
    bool Block = false;
    int32_t MinTimer = 0;
    std::array<float, 25> Mengde{};
    std::array<float, 25> Pris{};
};
using TBudArray = std::vector<TEnhedBud>;

struct TUndoItem {
    TBudArray MyBud;
};

class TRedigerTilbudGrafiskForm;

// A chart of the editor: hands its mouse events to the window.
class TBidChartView : public QChartView {
    Q_OBJECT
public:
    TBidChartView(TRedigerTilbudGrafiskForm* Form, int Tag, QWidget* Parent);
    int Tag;
    // Time in hours of the day and value under a point of the view.
    QPointF ValueAt(const QPoint& Pos) const;
    // The view point of a value (hours, value).
    QPoint PointOf(double Hours, double Value) const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TRedigerTilbudGrafiskForm* FForm;
};

class TRedigerTilbudGrafiskForm : public TAXBaseForm {
    Q_OBJECT
public:
    explicit TRedigerTilbudGrafiskForm(QWidget* Parent = nullptr);
    ~TRedigerTilbudGrafiskForm() override;

    TBudArray FBud;
    const TTimeValue* FSpotPrices = nullptr;
    TDateTime FLocalStartTime = 0, FLocalEndTime = 0;
    float FTotalMaxMengde = 0;

    // --- the steps of the window ------------------------------------------------------------
    void FormShow() override;
    void ShowBidsInCharts(const TBudArray& Bids);
    void ReadBidsFromCharts(TBudArray& Bids) const;
    bool CheckBlockLengths(const TBudArray& Bids);
    void OkButtonClick();
    void FortrydButtonClick();
    void ChartMouseDown(TBidChartView* Chart, Qt::MouseButton Button, const QPoint& Pos);
    void ChartMouseMove(TBidChartView* Chart, const QPoint& Pos);
    void ChartMouseUp(TBidChartView* Chart);
    // The hint of a chart at a time of the day (hours); empty outside the day.
    QString HintText(int ChartNdx, double Hours) const;

    // --- hit tests (amount chart): the bid, or -1 ------------------------------------------------
    int FindAmountAt(const QPoint& Pos) const;
    // The bid and the point index 2k of the boundary before hour k.
    int FindAmountEdgeAt(const QPoint& Pos, int& PointNdx) const;

    // --- what the charts hold (two points per hour) ---------------------------------------------------
    struct TSeriesPoints {
        std::array<double, 48> Value{};
        std::array<bool, 48> Null{};
    };
    std::vector<TSeriesPoints> FAreas;       // amount chart, one per bid
    std::vector<TSeriesPoints> FPriceLines;  // price chart, one per bid (inactive)
    std::vector<bool> FAreaActive;
    std::array<double, 24> FPrognosisHours{};
    // The hour selection of each chart, in hours of the day.
    std::array<double, 2> BandStart{}, BandEnd{};
    std::array<bool, 2> ChartZoomed{};
    int32_t FPressCount = 0;

    std::vector<TUndoItem> FUndoStack;
    bool FModifyingSelection = false;
    int FSelectionStartHour = 0;
    bool FMovingMengde = false;
    int FMovingMengdeSeriesIdx = -1;
    int FMovingMengdeValueIdx = -1;
    bool FMovingMengdeTidsRum = false;
    bool FGraphsChangedDuringMouseDown = false;
    bool FFirstShow = true;

    std::array<TBidChartView*, 2> Charts{};
    QWidget* chartPanel = nullptr;
    QSplitter* chartSplitter = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* AnnullerButton = nullptr;
    QPushButton* FortrydButton = nullptr;
    QListWidget* ErrorListBox = nullptr;

    // The stacked top and bottom of a bid at an hour (active series only).
    double StackTop(int Series, int Hour) const;
    double StackBottom(int Series, int Hour) const;
    // Redraws the series of the charts from the points.
    void RedrawCharts();
    void UpdateBands();

private:
    void CreateBidChart(const QString& Title, int Tag);
    double AmountAxisMax() const;
    void SetValueAxis(int ChartNdx, double Min, double Max);
    void PushSnapshot();
    QCursor MakeBidCursor(bool Vertical, const QColor& Color) const;

    std::array<QValueAxis*, 2> FValueAxis{};
    std::array<QValueAxis*, 2> FTimeAxis{};
    std::array<QGraphicsRectItem*, 2> FBandItems{};
    std::vector<QAreaSeries*> FAreaSeries;
    std::vector<QLineSeries*> FPrognosisRuns;
    double FPriceAutoMax = 1;
    std::vector<QCursor> FCursors;
};

// Opens the editor for the unit and the day of lDay; true when the user pressed OK, and
// the day's offer is then the unit's calculated hourly bids (its block bids of the day
// folded in and deleted).
bool EditDayAheadOffer(TDateTime lDay, TKmTradedUnit& lUnit, const TTimeValue* lSpotPrices, QWidget* Parent = nullptr);

}  // namespace kx
