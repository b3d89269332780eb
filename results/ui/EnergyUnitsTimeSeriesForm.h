// The graph window of one data item of the current alternative (or of a named list of
// items): the series a data-entry window edits or refers to and the series the
// calculation-side objects derive from it over a period, one chart per quantity,
// stacked, drawn as lines over time or as (reversed) duration curves.
//
// Data windows, the data dialog's graph buttons and the overview grids open it through
// ShowEnergyUnitsTimeSeriesForm (reached from below through BaseFormHooks()
// .ShowTimeSeriesGraph, filled by RegisterResultsUi). One window per key (an item's
// name, a list's name, else the class name); a newer window for the same key hides
// the older one and queues it for release. The main window's new project closes them
// all (CloseEnergyUnitsTimeSeriesForms), and a window whose item is deleted closes
// with the item's node (CloseEnergyUnitsTimeSeriesFormsOf).
#pragma once

#include "formula/KVCPersistent.h"
#include "formula/ui/KVCChartSeries.h"
#include "results/ui/TimeSeries.h"

#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtGui/QAction>

#include <memory>
#include <vector>

class QGroupBox;
class QHBoxLayout;
class QMenu;
class QSplitter;
class QToolButton;

namespace kx {

class TKVBaseData;
class TKxChart;
class TKxSeries;
class TTimeValue;

// A check item of the "Timeseries Means" menu: switches its series on and off.
class TTimeseriesCheckbox : public QAction {
    Q_OBJECT
public:
    TTimeseriesCheckbox(QObject* AnOwner, TKxSeries* TS);
    TKxSeries* Timeseries = nullptr;
};

class TEnergyUnitsTimeSeriesForm : public TTimeSeriesForm {
    Q_OBJECT
public:
    explicit TEnergyUnitsTimeSeriesForm(QWidget* Parent = nullptr);
    ~TEnergyUnitsTimeSeriesForm() override;

    QString ClassName() const override { return QStringLiteral("TEnergyUnitsTimeSeriesForm"); }

    // --- state ------------------------------------------------------------------------------
    TChartType FMyChartTypeOwn = ctLines;
    TDateTime FMyStartTime = 0, FMyEndTime = 0;
    bool FIsInputTS = true;
    int32_t GraphIndexUnderMouse = 0;
    TPersistent* MyData = nullptr;             // the item shown (not owned)
    std::unique_ptr<TNamedList> MyDataList;    // the list handed over (owned)
    std::unique_ptr<TPersistent> MyOwnedData;  // the item handed over (owned), when MyData is a copy
    // The item or list shown now (a list while MyDataList is set and shown).
    bool ShowsList() const { return FShowsList; }
    const QString& Key() const { return FKey; }

    // --- building -------------------------------------------------------------------------------
    void BuildGraphs();
    void GetGraphData(TDateTime StartTime, TDateTime EndTime, bool IsInputTS);
    void MergeListGraphs(TNamedList& List);

    // --- the primitives the builders use ---------------------------------------------------------
    void SetupChartContainter();
    void SetChartSizes();
    TKxChart* AddChart(const QString& Title, int32_t Index);
    TKxSeries* AddLineSeries(TKxChart* Chart, const QString& Title, const TTimeValue& Series, TDateTime StartTime,
                             TDateTime EndTime, bool Visible);
    void FillDurationCurve(const TTimeValue& Series, TChartSeriesData& Line, TDateTime StartTime, TDateTime EndTime,
                           bool Reversed) const;
    void AddStatisticSeries(TTimeValue& Work, const TTimeValue& Source, TDateTime StartTime, TDateTime EndTime,
                            const QString& Name);
    // The calculation step of the project in minutes (60 without a project).
    static int32_t CalcStepMinutes();

    // --- commands ----------------------------------------------------------------------------------
    void bbuGraphsAsLinesClick();
    void bbuDurationCurvesClick();
    void bbuDurationCurveReverseClick();
    void Header1SectionClick(int32_t Section);
    void Editgraphics1Click() override;
    void ChartClick(TKxChart* Chart) override;
    void DoShowHint(TKxChart* Chart, const QPoint& Pos, QString& HintStr, bool& CanShow) override;
    void FormResize() override;
    // Frees the charts and the list handed over; the window is hidden and stays
    // registered.
    void FormClose();

    // Controls.
    QWidget* chartDockSite = nullptr;
    QSplitter* chartVertContainerDockSite = nullptr;
    QWidget* Header1 = nullptr;
    QToolButton* sbTimeseriesMeans = nullptr;
    QMenu* sbTimeseriesMeansMenu = nullptr;
    // The header's sections (one per chart, in chart order): image 0 shown, 1 hidden.
    std::vector<QToolButton*> HeaderSections;
    int32_t SectionImage(int32_t Section) const;
    std::vector<QWidget*> Panels() const;
    std::vector<TTimeseriesCheckbox*> CheckItems() const;
    void SetChartTypeButtons(TChartType Type);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    friend void ShowEnergyUnitsTimeSeriesFormImpl(TPersistent*, std::unique_ptr<TNamedList>, TDateTime, TDateTime,
                                                  TChartType, bool);
    void ClearHeader();
    void RunBuilder(TDateTime StartTime, TDateTime EndTime, bool IsInputTS);
    QHBoxLayout* FHeaderLayout = nullptr;
    bool FShowsList = false;
    QString FKey;
};

// Opens the window for an item (the caller keeps it alive while the window can rebuild
// from it) with the period StartTime .. EndTime (both 0: the calculation period of the
// external conditions).
void ShowEnergyUnitsTimeSeriesForm(TPersistent* Data, TDateTime StartTime, TDateTime EndTime, TChartType ChartType,
                                   bool IsInputTS);
// The same for an item the window owns from now on (a preview's copy, which must not
// depend on the editor that made it).
void ShowEnergyUnitsTimeSeriesForm(std::unique_ptr<TPersistent> Owned, TDateTime StartTime, TDateTime EndTime,
                                   TChartType ChartType, bool IsInputTS);
// The same for a named list of items, which the window owns from now on.
void ShowEnergyUnitsTimeSeriesForm(std::unique_ptr<TNamedList> List, TDateTime StartTime, TDateTime EndTime,
                                   TChartType ChartType, bool IsInputTS);
// Closes and frees every graph window of an item and every replaced one.
void CloseEnergyUnitsTimeSeriesForms();
// Closes the windows that show Item (alone or in their list): it is being deleted.
void CloseEnergyUnitsTimeSeriesFormsOf(const TPersistent* Item);

// The registry (main thread only).
TEnergyUnitsTimeSeriesForm* EnergyUnitsTimeSeriesFormOf(const QString& Key);
int32_t EnergyUnitsTimeSeriesFormCount();
int32_t ReplacedEnergyUnitsTimeSeriesFormCount();
// The key of what is shown: an item's name, a list's name, else the class name.
QString EnergyUnitsTimeSeriesKey(const TPersistent* Data);

// The builders by class (EnergyUnitsGraphBuilders.cpp).
void BuildItemGraphs(TEnergyUnitsTimeSeriesForm& Form, TDateTime StartTime, TDateTime EndTime, bool IsInputTS);

}  // namespace kx
