// The report "Duration Curves" (report 400): for a carrier with demand, one site or
// all of them ("Combined") and the report's year, the demand as a duration curve with,
// by graph type, the productions, receipts, losses and imbalances (results/
// DurationCurves.h draws the content). Hints name the hours and each curve's value
// under the mouse and explain the graph types; the chart prints on one page.
#pragma once

#include "document/KVBaseReportForm.h"
#include "results/DurationCurves.h"

#include <QtWidgets/QWidget>

#include <cstdint>
#include <vector>

class QAction;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QToolBar;

namespace kx {

class TKxChart;

class TDurationCurveForm : public QWidget, public TKVBaseReportForm {
    Q_OBJECT
public:
    explicit TDurationCurveForm(QWidget* Parent = nullptr);
    ~TDurationCurveForm() override;

    QString ClassName() const override { return QStringLiteral("TDurationCurveForm"); }

    bool NeedCalculationUncond() override;
    void GetData(bool FromNode, bool DoPrintNow) override;
    void FreeData() override;
    void PrintReport() override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
    bool IsFullscreenReport() override { return true; }
    // Its print command prints while the window is shown.
    bool IsShownPage() const override { return isVisible() && !isMinimized(); }

    virtual void DrawDurationCurves(int32_t Ndx, TKxChart* Chart, uint32_t FuelId);
    virtual QString DurationCurveHeader() const;

    void CreateGraphs(QWidget* ChartParent, bool ToPrinter);
    TKxChart* GetChart(int32_t Ndx) const;
    int32_t SelectedSiteNdx() const;
    uint32_t SelectedSiteId() const;
    int32_t GraphType() const;
    void SetGraphType(int32_t Type);
    // The hint of the chart at a view position; false: none.
    bool ChartHint(TKxChart* Chart, const QPoint& Pos, QString& Hint) const;
    // The explanation of the graph type under x of the graph-type group.
    QString GraphTypeHint(int X) const;
    void StyleCharts();

    void cbEnergyTypePropertiesEditValueChanged();
    void obhSelectGraphContentClick();
    void SiteNdxComboClick();
    void EditGraphics1Click();
    void btnCloseClick();
    void btCopyImageClick();

    int32_t ChartCount = 0;
    std::vector<int32_t> GraphSortAr;
    bool FUpdatingSiteNdx = false;
    uint32_t FFuelId = 0;
    // What the chart shows, series by series (the own values of stacked areas).
    TDurationCurveChart FShown;

    QToolBar* reportToolbar = nullptr;
    QLabel *lbSite = nullptr, *lbEnergyType = nullptr;
    QComboBox *cbSelectedSite = nullptr, *cbEnergyType = nullptr;
    QAction *btClose = nullptr, *btCopyImage = nullptr;
    QGroupBox* rgSelectGraphRadioGroup = nullptr;
    QButtonGroup* FGraphButtons = nullptr;
    QGroupBox* graphGroupBox = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* EditGraphics1 = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Rebuild();
    std::vector<TKxChart*> FCharts;
};

// Adds what Chart shows of C: areas stacked (the top edges drawn from the highest
// down, so each lower area paints over the one above), lines as stairs.
void DrawDurationCurveChart(const TDurationCurveChart& C, TKxChart& Chart);

void RegisterDurationCurveForm();
void UnregisterDurationCurveForm();

}  // namespace kx
