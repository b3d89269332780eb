// The trading set-up as a person makes it in the district-heating example: the data tree's
// "KaloriMARKT" root opens the configuration, a traded unit is added from the "Traded
// units" node's menu, the CHP unit is ticked into it and the unit stored. In a project of
// the market module the "Prognoses" node lists the used series, and a row's graph button
// shows the series with its prognosis.
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/Examples.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/PlantComparison.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTreeView>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

using namespace kx::journey;

namespace {

// The "Use" tick of the row Unit in the front window's unit grid: -1 when not shown.
int UseTick(TPerson& P, const QString& Unit)
{
    int state = -1;
    P.OnMain([&] {
        QWidget* front = QApplication::activeWindow();
        auto* grid = front ? front->findChild<QTableView*>(QStringLiteral("grECU")) : nullptr;
        QAbstractItemModel* m = grid ? grid->model() : nullptr;
        for (int r = 0; m && r < m->rowCount(); ++r)
            if (m->index(r, 1).data().toString() == Unit) state = m->index(r, 2).data(Qt::CheckStateRole).toInt();
    });
    return state;
}

// The global centre of the graph button in the row of Series of the prognoses grid.
QPoint GraphButtonOf(TPerson& P, const QString& Series)
{
    QPoint at;
    P.OnMain([&] {
        QWidget* front = QApplication::activeWindow();
        auto* grid = front ? front->findChild<QTableView*>(QStringLiteral("tvPrognoses")) : nullptr;
        QAbstractItemModel* m = grid ? grid->model() : nullptr;
        for (int r = 0; m && r < m->rowCount(); ++r)
            if (m->index(r, 1).data().toString() == Series)
                if (QWidget* b = grid->indexWidget(m->index(r, 6)); b && b->isVisible())
                    at = b->mapToGlobal(b->rect().center());
    });
    return at;
}

// Where the open list lies against the combo box Name of the front window: the gap from
// the box's bottom to the list's top (negative when the list covers the box), or
// nullopt when no list is open.
std::optional<int> ListBelowBox(TPerson& P, const QString& Name)
{
    std::optional<int> gap;
    P.OnMain([&] {
        QWidget* popup = QApplication::activePopupWidget();
        QWidget* box = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!box && top->isVisible()) box = top->findChild<QComboBox*>(Name);
        if (popup && box && popup->isVisible())
            gap = popup->mapToGlobal(QPoint(0, 0)).y() - box->mapToGlobal(QPoint(0, box->height())).y();
    });
    return gap;
}

// Waits up to TimeoutMs until Done holds; whether it does.
bool WaitUntil(TPerson& P, const std::function<bool()>& Done, int TimeoutMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        P.Settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

// The district-heating plant with the market module selected (the prognoses node comes
// with it), saved as args[0].
KX_TEST_CHILD(SavePrognosesPlant)
{
    if (args.isEmpty()) return 2;
    QString error;
    const int rc = kx::examples::RunWithMainWindow(
        [&](kx::TKXMainForm& Form) {
            using namespace kx;
            TKVMain& alt = *KVMainList().Items(0);
            examples::BuildDistrictHeatingPlant(alt, {});
            SetCurrentKVMain(&alt);
            GetProjectIDCalc()->GetData()->SetMarketModuleSelected(true);
            alt.InitializeDataTree(true);
            // The market module asks for the trading interval of the spot market.
            GetMarketsCalc()->GetData(mmtWholesale, 0)->SetTimeIntervalOfMarketMinutes(60);
            Form.SetCurrentFile(QFileInfo(args[0]).absoluteFilePath());
            return Form.SaveProject(false) ? 0 : 1;
        },
        error);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return rc;
}

KX_JOURNEY_STARTED(ThePrognosesListTheUsedSeriesAndShowOneWithItsPrognosis)
{
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("Prognoses"));
    P.ClickRow(QStringLiteral("Prognoses"));
    P.WaitToSee(QStringLiteral("Spot price"));
    P.Screenshot(QStringLiteral("prognoses"));
    const QPoint button = GraphButtonOf(P, QStringLiteral("Spot price"));
    if (button.isNull()) P.Fail(QStringLiteral("no graph button in the row of the spot price"));
    P.ClickAt(button);
    P.WaitForWindow(QStringLiteral("Prognosis for time series used in Power sale; Spot market"));
    P.Screenshot(QStringLiteral("prognoses-graph"));
    CloseWindows(P, QStringLiteral("Prognosis for time series used in"));
    EndProgram(P);
}
KX_JOURNEY_ARGS(ThePrognosesListTheUsedSeriesAndShowOneWithItsPrognosis)
{
    const QString file = Out + QStringLiteral("/prognoses.kxpx");
    QFile::remove(file);
    const QString error = SaveByDataItems("SavePrognosesPlant", file);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return {QStringLiteral("-OldUI"), file};
}

KX_JOURNEY_STARTED(ATradedUnitIsAddedInTheTradingSetupAndKeepsItsUnit)
{
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("KaloriMARKT"));
    P.ClickRow(QStringLiteral("KaloriMARKT"));
    P.WaitToSee(QStringLiteral("Number of days in optimization:"));
    P.Screenshot(QStringLiteral("trading-configuration"));
    // A look-ahead out of range is refused with the range, not cut to the digits that fit.
    const QString days = QStringLiteral("Number of days in optimization:");
    const QString daysBefore = P.FieldText(days);
    P.TypeInto(days, QStringLiteral("60"));
    P.Press(QStringLiteral("Tab"));
    P.WaitToSee(QStringLiteral("Number of days in optimization: 60 is out of range; allowed are 1 to 14."));
    P.Screenshot(QStringLiteral("look-ahead-refused"));
    P.Click(QStringLiteral("OK"));
    P.Settle();
    if (P.FieldText(days) != daysBefore)
        P.Fail(QStringLiteral("the refused look-ahead reads ") + P.FieldText(days) + QStringLiteral(", before ") + daysBefore);
    P.TypeInto(days, QStringLiteral("3"));
    P.Press(QStringLiteral("Tab"));
    P.Settle();
    if (P.FieldText(days) != QStringLiteral("3")) P.Fail(QStringLiteral("a look-ahead of 3 reads ") + P.FieldText(days));

    P.Click(QStringLiteral("Recalculation setup"));
    P.WaitToSee(QStringLiteral("Automatic day ahead recalculation"));
    P.Screenshot(QStringLiteral("trading-configuration-recalculation"));
    const QString warning = QStringLiteral("Receive message that data is about to be updated");
    const bool warned = P.IsTicked(warning);
    P.Click(warning);

    // The schedule's time of day changes as its other cells do: by a double click, by F2
    // and by typing over it.
    const QString automatic = QStringLiteral("Automatic day ahead recalculation");
    if (!P.IsTicked(automatic)) P.Click(automatic);
    const QString timeOfDay = QStringLiteral("Time of day");
    P.DoubleClickCell(QStringLiteral("08:00"), timeOfDay);
    P.Press(QStringLiteral("Ctrl+A"));
    P.Type(QStringLiteral("9:30"));
    P.Press(QStringLiteral("Enter"));
    P.Settle();
    if (P.CellText(QStringLiteral("09:30"), timeOfDay) != QStringLiteral("09:30"))
        P.Fail(QStringLiteral("the double-clicked time of day did not take 9:30"));
    // The cell stays the grid's current one: F2 and typing act on it (a click on it
    // would start an editor of its own a moment later).
    P.Press(QStringLiteral("F2"));
    P.Press(QStringLiteral("Ctrl+A"));
    P.Type(QStringLiteral("10:15"));
    P.Press(QStringLiteral("Enter"));
    P.Settle();
    if (P.CellText(QStringLiteral("10:15"), timeOfDay) != QStringLiteral("10:15"))
        P.Fail(QStringLiteral("F2 on the time of day did not take 10:15"));
    P.Type(QStringLiteral("1145"));
    P.Press(QStringLiteral("Enter"));
    P.Settle();
    if (P.CellText(QStringLiteral("11:45"), timeOfDay) != QStringLiteral("11:45"))
        P.Fail(QStringLiteral("typing over the time of day did not take 1145"));
    // What is no time is not taken: the row keeps its time.
    P.Press(QStringLiteral("F2"));
    P.Press(QStringLiteral("Ctrl+A"));
    P.Type(QStringLiteral("25:00"));
    P.Press(QStringLiteral("Enter"));
    P.Settle();
    if (P.CellText(QStringLiteral("11:45"), timeOfDay) != QStringLiteral("11:45"))
        P.Fail(QStringLiteral("a time of 25:00 was taken"));
    P.Screenshot(QStringLiteral("schedule-time-of-day"));

    // The branch opened with the arrow key, as the tree takes it.
    P.ClickRow(QStringLiteral("KaloriMARKT"));
    P.Press(QStringLiteral("Right"));
    P.WaitToSee(QStringLiteral("Traded units"));
    P.RightClickRow(QStringLiteral("Traded units"));
    P.ClickPopupRow(QStringLiteral("Add new traded unit"));
    P.WaitToSee(QStringLiteral("Energy conversion units"));
    if (!P.Sees(QStringLiteral("Name:"))) P.Fail(QStringLiteral("the traded unit's name field is not shown"));
    // No series is the new unit's plan until one is chosen.
    const QString plan = QStringLiteral("Time series for planned el-production: ");
    if (!P.FieldText(plan).isEmpty()) P.Fail(QStringLiteral("a new unit's plan reads ") + P.FieldText(plan));
    P.Screenshot(QStringLiteral("traded-unit"));
    // The plan's list opens below its box, so a second click on the box closes it.
    P.ClickField(plan);
    WaitUntil(P, [&] { return ListBelowBox(P, QStringLiteral("cbTsPlannedEl")).has_value(); });
    const std::optional<int> gap = ListBelowBox(P, QStringLiteral("cbTsPlannedEl"));
    if (!gap) P.Fail(QStringLiteral("the plan's list did not open"));
    P.Screenshot(QStringLiteral("traded-unit-list-below"));
    if (*gap < -2) P.Fail(QStringLiteral("the plan's list covers its box by %1 px").arg(-*gap));
    QPoint boxCentre;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = top->isVisible() ? top->findChild<QComboBox*>(QStringLiteral("cbTsPlannedEl")) : nullptr)
                boxCentre = box->mapToGlobal(box->rect().center());
    });
    P.ClickAt(boxCentre);
    WaitUntil(P, [&] { return !ListBelowBox(P, QStringLiteral("cbTsPlannedEl")).has_value(); });
    if (ListBelowBox(P, QStringLiteral("cbTsPlannedEl"))) P.Fail(QStringLiteral("a second click left the list open"));
    if (!P.FieldText(plan).isEmpty()) P.Fail(QStringLiteral("the two clicks chose the plan ") + P.FieldText(plan));
    P.ClickCell(QStringLiteral("CHP"), QStringLiteral("Use"));
    if (UseTick(P, QStringLiteral("CHP")) != Qt::Checked) P.Press(QStringLiteral("space"));
    if (UseTick(P, QStringLiteral("CHP")) != Qt::Checked) P.Fail(QStringLiteral("\"Use\" of CHP is not ticked"));
    P.Click(QStringLiteral("OK"));

    // Opened again, the traded unit holds the CHP unit.
    P.DoubleClickRow(QStringLiteral("Traded unit"));
    P.WaitToSee(QStringLiteral("Energy conversion units"));
    if (UseTick(P, QStringLiteral("CHP")) != Qt::Checked) P.Fail(QStringLiteral("the CHP unit was not kept"));
    if (!P.FieldText(plan).isEmpty()) P.Fail(QStringLiteral("OK gave the unit the plan ") + P.FieldText(plan));
    P.Click(QStringLiteral("Cancel"));
    P.ClickRow(QStringLiteral("KaloriMARKT"));
    P.Settle();
    if (!P.Sees(warning)) P.Click(QStringLiteral("Recalculation setup"));
    P.WaitToSee(warning);
    if (P.IsTicked(warning) == warned) P.Fail(QStringLiteral("the set-up's warning flag was not kept"));
    EndProgram(P);
}
KX_JOURNEY_ARGS(ATradedUnitIsAddedInTheTradingSetupAndKeepsItsUnit)
{
    // The classic data tree lists the trading set-up's branch.
    return {QStringLiteral("-OldUI"), ExampleCopyIn(Out, QStringLiteral("DistrictHeating.kxpx"))};
}


// The data tree's providers shown: a person opens "External conditions" where its rows are
// not to be seen, and clicks it again where a click that came while the window before was
// still closing (on a busy machine) left it shut.
static void ShowDataProviders(TPerson& P)
{
    P.WaitForWindow(QStringLiteral("Kalorimax"));
    for (int click = 0; click < 4 && !P.Sees(QStringLiteral("New Weather file")); ++click) {
        P.ClickRow(QStringLiteral("External conditions"));
        P.Settle();
    }
}

// In the new interface: a weather-file provider's password and a traded unit's setting
// typed in their windows mark the project changed, survive saving, closing and opening
// again, and a close after a further edit asks about saving.
KX_JOURNEY(AProvidersPasswordAndATradedUnitsSettingSurviveSaveAndReopen)
{
    const QString file = ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx"));
    OpenProject(P, file);
    P.ClickRow(QStringLiteral("External conditions"));
    P.RightClickRow(QStringLiteral("Data providers"));
    P.ClickPopupRow(QStringLiteral("Add"));
    P.ClickPopupRow(QStringLiteral("Weather file"));
    P.DoubleClickRow(QStringLiteral("New Weather file"));
    P.WaitToSee(QStringLiteral("FTP server"));
    P.TypeInto(QStringLiteral("Host:"), QStringLiteral("127.0.0.1"));
    P.TypeInto(QStringLiteral("User:"), QStringLiteral("planner"));
    P.TypeInto(QStringLiteral("Password:"), QStringLiteral("s3cret pass"));
    P.Screenshot(QStringLiteral("weather-file-provider"));
    P.Click(QStringLiteral("OK"));

    P.ClickRow(QStringLiteral("Traded units"));
    P.ClickAt(FolderItemList(P), 1, 3);
    P.ClickPopupRow(QStringLiteral("Add new traded unit"));
    P.WaitToSee(QStringLiteral("Energy conversion units"));
    P.TypeInto(QStringLiteral("Name:"), QStringLiteral("CHP unit"));
    P.Click(QStringLiteral("No warning on production plan change"));
    P.Screenshot(QStringLiteral("new-traded-unit"));
    P.Click(QStringLiteral("OK"));
    P.Settle();
    if (!P.FrontWindowTitle().contains(QStringLiteral("(Modified)")))
        P.Fail(QStringLiteral("the title after the edits: ") + P.FrontWindowTitle());

    SaveProjectAs(P, file);
    ReopenProject(P, file);
    ShowDataProviders(P);
    P.DoubleClickRow(QStringLiteral("New Weather file"));
    P.WaitToSee(QStringLiteral("FTP server"));
    if (P.FieldText(QStringLiteral("Password:")) != QStringLiteral("s3cret pass"))
        P.Fail(QStringLiteral("the password was not kept"));
    if (P.FieldText(QStringLiteral("User:")) != QStringLiteral("planner")) P.Fail(QStringLiteral("the user was not kept"));
    P.Click(QStringLiteral("Cancel"));
    P.ClickRow(QStringLiteral("Traded units"));
    P.DoubleClickRow(QStringLiteral("CHP unit"));
    P.WaitToSee(QStringLiteral("No warning on production plan change"));
    if (!P.IsTicked(QStringLiteral("No warning on production plan change")))
        P.Fail(QStringLiteral("the traded unit's production-plan warning setting was not kept"));
    P.Click(QStringLiteral("Cancel"));
    if (P.FrontWindowTitle().contains(QStringLiteral("(Modified)")))
        P.Fail(QStringLiteral("reopened and only looked at, the title reads ") + P.FrontWindowTitle());

    // Another password, not saved: the close asks.
    ShowDataProviders(P);
    P.DoubleClickRow(QStringLiteral("New Weather file"));
    P.WaitToSee(QStringLiteral("FTP server"));
    P.TypeInto(QStringLiteral("Password:"), QStringLiteral("another"));
    P.Click(QStringLiteral("OK"));
    bool asked = false;
    try {
        P.Press(QStringLiteral("Alt+F4"));
        for (int i = 0; i < 300; ++i) {
            if (P.Sees(QStringLiteral("Close Kalorimax?"))) {
                P.Click(QStringLiteral("Yes"));
            } else if (P.FrontWindowText().contains(QStringLiteral("save"), Qt::CaseInsensitive)) {
                asked = true;
                P.Screenshot(QStringLiteral("close-asks-to-save"));
                P.Click(QStringLiteral("No"));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    } catch (const TProgramEnded&) {
        if (!asked) throw TJourneyFailure("the program closed without asking about the unsaved password");
        return;
    }
    P.Fail(QStringLiteral("the program did not end when its window was closed"));
}

// In the ribbon's interface the data tree is not shown: "Trading configuration" of
// "Project Setup" opens the trading set-up, and what is changed there is kept.
KX_JOURNEY_STARTED(TheTradingConfigurationOpensFromTheRibbon)
{
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("Project Setup"));
    ClickTab(P, QStringLiteral("Project Setup"));
    P.Click(QStringLiteral("Trading configuration"));
    P.WaitToSee(QStringLiteral("Number of days in optimization:"));
    P.Screenshot(QStringLiteral("ribbon-trading-configuration"));
    P.Click(QStringLiteral("Recalculation setup"));
    const QString warning = QStringLiteral("Receive message that data is about to be updated");
    P.WaitToSee(warning);
    const bool warned = P.IsTicked(warning);
    P.Click(warning);
    P.Click(QStringLiteral("OK"));
    P.Settle();
    ClickTab(P, QStringLiteral("Project Setup"));
    P.Click(QStringLiteral("Trading configuration"));
    P.WaitToSee(QStringLiteral("Number of days in optimization:"));
    if (!P.Sees(warning)) P.Click(QStringLiteral("Recalculation setup"));
    P.WaitToSee(warning);
    if (P.IsTicked(warning) == warned) P.Fail(QStringLiteral("the set-up's warning flag was not kept"));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}
KX_JOURNEY_ARGS(TheTradingConfigurationOpensFromTheRibbon)
{
    return {ExampleCopyIn(Out, QStringLiteral("DistrictHeating.kxpx"))};
}

// The spot price deleted from the time-series grid: the question names the market that
// prices by it; "No" keeps the series.
KX_JOURNEY_STARTED(DeletingTheMarketsPriceSeriesNamesTheMarketFirst)
{
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("External conditions"));
    P.ClickRow(QStringLiteral("External conditions"));
    P.WaitToSee(QStringLiteral("Spot price"));
    P.ClickRow(QStringLiteral("Spot price"));
    P.Click(QStringLiteral("Delete"));
    P.WaitToSee(QStringLiteral("Spot price is used by Spot market, Power sale.\nAre you sure you want to delete Spot price?"));
    P.Screenshot(QStringLiteral("delete-spot-price"));
    P.Click(QStringLiteral("No"));
    P.Settle();
    if (!P.Sees(QStringLiteral("Spot price"))) P.Fail(QStringLiteral("\"No\" deleted the series"));
    EndProgram(P);
}
KX_JOURNEY_ARGS(DeletingTheMarketsPriceSeriesNamesTheMarketFirst)
{
    return {ExampleCopyIn(Out, QStringLiteral("DistrictHeating.kxpx"))};
}
