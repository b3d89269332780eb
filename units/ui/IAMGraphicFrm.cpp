/*
 * Shows a solar collector's incidence angle modifier as curves in a modal chart window, and hands
 * printing to separate drawing functions. Each show function creates a new form, fills it with one
 * of the two fill methods and then runs it. Registration puts the show functions into the solar
 * graph hooks, through which the windows can be opened.
 */
#include "units/ui/IAMGraphicFrm.h"

#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QVBoxLayout>

#include "formula/ui/ChartUtils.h"
#include "formula/ui/KxChartView.h"
#include "units/SolarIAMChart.h"
#include "units/SolarUnitData.h"

namespace kx {

// Builds the chart with four empty series and the legend hidden; the fill methods rely on these
// series being there.
TIAMGraphicForm::TIAMGraphicForm(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Incidence angle modifier"));
    resize(520, 360);
    auto* root = new QVBoxLayout(this);
    gbPanel = new QGroupBox(this);
    gbPanel->setObjectName(QStringLiteral("gbPanel"));
    auto* l = new QVBoxLayout(gbPanel);
    l->setContentsMargins(0, 0, 0, 0);
    root->addWidget(gbPanel);
    Chart1 = new TKxChart(gbPanel);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    l->addWidget(Chart1);
    Chart1->ZoomEnabled = false;
    Chart1->SetBottomDateTime(false);
    Chart1->SetBottomTitle(QStringLiteral("Angle"));
    Chart1->SetLeftTitle(QStringLiteral("IAM"));
    Chart1->chart()->legend()->setVisible(false);
    Series1 = Chart1->AddSeries(QStringLiteral("IndexSerie"), {});
    Series2 = Chart1->AddSeries(QStringLiteral("IndexSerie"), {});
    Series3 = Chart1->AddSeries(QStringLiteral("IndexSerie"), {});
    Series4 = Chart1->AddSeries(QStringLiteral("IndexSerie"), {});
}

TIAMGraphicForm::~TIAMGraphicForm() = default;

void TIAMGraphicForm::FillIAM(const std::vector<double>& Values)
{
    TChartSeriesData& d = Series1->MutableData();
    d.Clear();
    // Values[0] belongs to 1 degree and Values[89] to 90. A shorter vector is filled up with
    // zeros, and entries past the 90th are ignored.
    for (size_t i = 1; i <= 90; ++i) d.Add(double(i), i - 1 < Values.size() ? Values[i - 1] : 0.0);
    double lo = 0, hi = 0;
    // The axis is set to the range of the points just added, so this must follow the filling.
    if (Chart1->XRange(lo, hi)) Chart1->SetBottomRange(lo, hi);
    Chart1->RefreshPoints();
}

// Points are added without clearing the series first, so this expects a newly built form.
void TIAMGraphicForm::FillIncMod(TSolarUnitData& Solar)
{
    Chart1->chart()->legend()->setVisible(true);
    Series1->SetTitle(QStringLiteral("K\u03B8(\u03B8T)"));
    Series2->SetTitle(QStringLiteral("K\u03B8(\u03B8L)"));
    Series3->SetActive(false);
    Series4->SetActive(false);
    Chart1->SetLeftTitle(QStringLiteral("K\u03B8"));
    const TDoubleAr& deg = Solar.IncModDegrees();
    const TDoubleAr& kt = Solar.IncModKThetaT();
    const TDoubleAr& kl = Solar.IncModKThetaL();
    // The degree table sets the number of points; both modifier tables need an entry for each of
    // its angles.
    for (int32_t n = 0; n < deg.Count(); ++n) {
        Series1->MutableData().Add(deg.GetItem(n), kt.GetItem(n));
        Series2->MutableData().Add(deg.GetItem(n), kl.GetItem(n));
    }
    double lo = 0, hi = 0;
    if (Chart1->XRange(lo, hi)) Chart1->SetBottomRange(lo, hi);
    Chart1->RefreshPoints();
}

std::function<void(TIAMGraphicForm& Form)>& IAMGraphicShownHook()
{
    // Starts empty and lives until the program ends; callers set it through the returned
    // reference.
    static std::function<void(TIAMGraphicForm&)> hook;
    return hook;
}

namespace {

void RunModal(TIAMGraphicForm& Form)
{
    MakeChartBackTransparent(Form.Chart1);
    // The hook has to run before exec, which returns only when the window is closed.
    if (IAMGraphicShownHook()) IAMGraphicShownHook()(Form);
    Form.exec();
}

}  // namespace

void ShowIAMGraphic(std::vector<double> Values)
{
    // The form lives on the stack, which works because RunModal blocks; its child widgets are
    // destroyed with it.
    TIAMGraphicForm form;
    form.FillIAM(Values);
    RunModal(form);
}

void ShowIncModGraphic(TSolarUnitData& Solar)
{
    TIAMGraphicForm form;
    form.FillIncMod(Solar);
    RunModal(form);
}

// The printed charts are drawn as vector pictures straight into the report (no
// temporary metafile to write and remove).
void PrintIAMGraphic(const std::vector<double>& Values, TReportCanvas& Report)
{
    DrawCollectorIAMChart(Values, Report);
}

void PrintIncModGraphic(TSolarUnitData& Solar, TReportCanvas& Report)
{
    DrawTubeIAMChart(Solar, Report);
}

void RegisterUnitsUi()
{
    SolarGraphHooks().ShowIAMCurve = [](const std::vector<double>& Values) { ShowIAMGraphic(Values); };
    SolarGraphHooks().ShowIAMTable = [](TSolarUnitData& Solar) { ShowIncModGraphic(Solar); };
}

void UnregisterUnitsUi()
{
    // Replaces the whole hook set with an empty one, not just the two entries set at registration.
    SolarGraphHooks() = {};
}

}  // namespace kx
