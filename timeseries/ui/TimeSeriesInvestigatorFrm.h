// The time-series investigator: one series shown as a carpet chart, a grid of coloured
// cells with one row per day and one column per calculation step of the day (or the
// transpose), drawn with QPainter. Its set-up comes from the series' stored set-up and
// goes back there when the user changes it; each visible carpet prints as a one-page
// report straight onto the report canvas.
#pragma once

#include "document/KVBaseReportForm.h"
#include "formula/KVCTimeValue.h"
#include "timeseries/TimeSeriesSetupPersistent.h"

#include <QtGui/QPicture>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

class QMenuBar;
class QPainter;

namespace kx {

class TKVBaseData;

enum TDataFrom : uint8_t { dfWeather, dfDemand, dfOther, dfFixedTariff };

// --- the carpet's rules, without a window ----------------------------------------------------
enum TCarpetDateStep : uint8_t { cdsDay, cdsMonth, cdsYear };
// The date axis' step for D days between the first and the last value.
TCarpetDateStep CarpetDateStep(double Days);
// The time-of-day axis' step for the calculation step (minutes).
int32_t CarpetTimeAxisMinutes(int32_t CalcStepMinutes);
// The cells' number format for the value range (maximum - minimum).
QString CarpetValueFormat(double Range);
// Red, yellow, green, no grouping, days vertical from the bottom, as many intervals as
// the series has distinct values (at most 10).
TCarpetSetupParams CarpetDefaultSetup(const TTimeValue& Values);
// A value as its cell shows it: grouped at the limits when extreme values are grouped.
double CarpetCellValue(double Value, const TCarpetSetupParams& Setup);

// The cells of a carpet: Days x Steps values, day FirstDay first.
struct TCarpetCells {
    int32_t FirstDay = 0;
    int32_t Days = 0;
    int32_t Steps = 0;
    int32_t StepMinutes = 60;
    std::vector<double> Values;
    double Min = 0, Max = 0;
    double At(int32_t Day, int32_t Step) const { return Values[size_t(Day) * size_t(Steps) + size_t(Step)]; }
};
TCarpetCells BuildCarpetCells(const TTimeValue& Values, int32_t CalcStepMinutes, const TCarpetSetupParams& Setup);
// The colour of a value: NumOfLegends steps from the low colour over the middle one to
// the high colour.
QColor CarpetCellColor(double Value, double Min, double Max, const TCarpetSetupParams& Setup);
// Draws title, cells, axes and legend into Rect.
void PaintCarpet(QPainter& P, const QRectF& Rect, const TCarpetCells& Cells, const TCarpetSetupParams& Setup,
                 bool DatesVertical, const QString& Title, const QString& Unit);
// The hint of a cell: "dddd dd/mm hh:mm " and "Value: %.4n" on the second line.
QString CarpetHintText(TDateTime Day, int32_t MinuteOfDay, double Value);

// One carpet chart on screen.
class TCarpetChart : public QWidget {
    Q_OBJECT
public:
    TCarpetChart(bool DatesVertical, QWidget* Parent);
    bool DatesVertical;
    const TCarpetCells* Cells = nullptr;
    const TCarpetSetupParams* Setup = nullptr;
    QString Title, Unit;
    // The chart as a picture of its current size (for printing).
    QPicture Picture() const;
    // The cell under a point of the widget: false outside the plotting area.
    bool CellAt(const QPointF& Pos, int32_t& Day, int32_t& Step) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;
};

class TTimeSeriesInvestigatorForm : public QDialog {
    Q_OBJECT
public:
    TTimeSeriesInvestigatorForm(TKVBaseData* aData, const TTimeValueAr& aValues, const QString& aUnit,
                                const QString& aTitle, const QString& aSubTitle, const QString& aYear,
                                QWidget* Parent = nullptr);

    // "Setup": the set-up dialog; stored into the series' set-up (weather series).
    void SetupClick();
    // "Print": each visible carpet as a report.
    void PrintClick();
    void ApplySetup();
    void FillCarpets();

    TTimeValue Values;
    TKVBaseData* lData = nullptr;
    TDataFrom lDataFrom = dfOther;
    TTimeSeriesSetupPersistent* lSetUPdata = nullptr;
    TCarpetSetupParams CSPParam;
    TCarpetCells Cells;
    QString lstrMain, lstrSub, lstrYear, Unit;
    int32_t StepMinutes = 60;
    TCarpetDateStep DateStep = cdsDay;
    int32_t TimeAxisMinutes = 60;
    QString ValueFormat;
    QMenuBar* Menu = nullptr;
    TCarpetChart* Chart1 = nullptr;
    TCarpetChart* Chart2 = nullptr;
};

// Shows the investigator modally; nothing when aValues is empty.
void ShowTimeSeriesInvestigator(TKVBaseData* aData, const TTimeValueAr& aValues, const QString& aUnit,
                                const QString& aTitle, const QString& aSubTitle, const QString& aYear);
// Called with every investigator before it is shown (tests drive it; empty otherwise).
std::function<void(TTimeSeriesInvestigatorForm&)>& OnInvestigatorShown();

// The print window of a carpet: one portrait page with the chart's picture.
class TTimeseriesInvestigatorPrintForm : public TKVBaseReportForm {
public:
    QString ClassName() const override { return QStringLiteral("TTimeseriesInvestigatorPrintForm"); }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
    QPicture Chart;
    QSizeF ChartSize;
    QString Main, Sub, Year;
};

void PrintInvestigatorChart(const TCarpetChart& Chart, const QString& aMain, const QString& aSub, const QString& aYear);

}  // namespace kx
