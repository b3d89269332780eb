// The external conditions' grid in the started program: opened from the left-side menu
// on the district heating plant (its SPOT and OUTDOOR series) with a function of OUTDOOR
// and an index; what each row kind shows and may edit, the value at a picked time, a
// renamed symbol rewriting the formulas, duplicate symbols refused, a function typed
// with a comma as decimal mark, the index percentage, which edits update a series, the
// reference frames, the clipboard export at a 15-minute step, a file of the wrong kind
// loaded and removed, and the edits saved with the project and read back.
#include "app/ui/KXRibbon.h"
#include "foundation/GridClock.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVBaseForm.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "interchange/DataJson.h"
#include "formula/ui/KxChartView.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXDataOverviewTimeSeriesForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "results/ui/EnergyUnitsTimeSeriesForm.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/SystemPython.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/ui/TimeSeriesUi.h"

#include <QtCore/QProcess>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLayout>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kx {
namespace {

using namespace examples;

// Adds to the started program a plant whose external conditions have stored series, a function and
// an index. Tests get the grid from Open, find rows by their shown name and address cells by the
// grid's own column numbers. The helpers look a row up anew on each call, so they go on working
// after the grid has been rebuilt. Edits wait in ChangedCells until they are applied or reverted.
class TimeSeriesGrid : public MainWindowFiles {
protected:
    // The base class comes first, since it provides the main window and the project that are
    // filled here.
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        FForm->resize(1600, 900);
        TKVMain& alt = Alt();
        BuildDistrictHeatingPlant(alt, {});
        // Functions such as GetExtCondCalc work on the current alternative, so it has to be set
        // before the calls further down.
        SetCurrentKVMain(&alt);
        auto* ext = dynamic_cast<TExtCond*>(Node(alt, ridExtCondCalc).BaseData());
        auto& index = NewItem<TIndexData>(alt, ExtCondGroup(alt, "TExtCondSubDataIndexes"), 20, "TIndexData",
                                          QStringLiteral("Steel"));
        index.SetSymbol(QStringLiteral("STEEL"));
        index.SetIndexType(itConstAnnualIncrease);
        // Cleared first, so that 1.5 from the calculation start is the index's only value; the
        // grid shows it as "1.50".
        index.Indexvalues().Clear();
        index.Indexvalues().InsertTimeValue(ext->StoredCalcStart(), 1.5);
        auto& f = NewItem<TExtCondWeather>(alt, ExtCondGroup(alt, "TExtCondSubDataTimeSeriesFunctions"), 15,
                                           "TExtCondWeather", QStringLiteral("Warm"));
        f.SetWeatherDataType(wdtTSFunctions);
        f.SetSymbol(QStringLiteral("WARM"));
        // A stored formula has a tab for its decimal mark, whatever the user's settings: "2\t5" is
        // two and a half. The grid puts the current decimal separator in its place when showing
        // it.
        f.SetFuncFormular(QStringLiteral("OUTDOOR(_)+2\t5"));
        f.SetDescription(QStringLiteral("two and a half warmer"));
        // As the functions' own "New" command makes it.
        alt.GetSubData(&f)->FormClassName = QStringLiteral("TTSfunctionsfrm");
        // SPOT gets scaling and OUTDOOR does not, which gives the tests one row whose scale may be
        // edited and one whose scale may not.
        SeriesOfSymbol(alt, plant::Spot).SetScalingFlag(true);
        // The series collated for the planning period, as after loading or calculating.
        alt.FFullUpdateTimeseriesFlag = true;
        GetExtCondCalc()->TimeSeriesFullUpdate();
        // Done last, so that building the plant does not count as a change to the project.
        alt.ResetDataChanged();
    }
    // The format settings are shared by the whole program, so a test that sets a decimal comma
    // would otherwise change those after it. The overview forms are cleared while the main window
    // still exists, before the base class takes that down.
    void TearDown() override
    {
        SetFormatSettings(FSavedFormat);
        OverviewFormRegister().ClearOverviewForms();
        MainWindowFiles::TearDown();
    }
    // Looked up on each call instead of being kept, because closing and loading the project
    // replaces the alternatives.
    TKVMain& Alt() const { return *KVMainList().Items(0); }
    // Goes the user's way: the data tree is brought up to date, the entry of the left-side menu is
    // clicked and the grid now active is taken. The result is null if there is no data form or if
    // another kind of grid is active, so callers have to check it. A grid that is not yet expanded
    // is expanded.
    TKXDataOverviewTimeSeriesForm* Open()
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        if (!dm) return nullptr;
        dm->UpdateDataTree();
        for (const auto& item : dm->LeftSideMenu()->Items())
            if (item->SubId == 200) dm->LeftSideMenu()->tlMainClick(item->Node, false);
        // The event loop runs here so that work queued by the click is done before the grid is
        // asked for.
        QTest::qWait(200);
        auto* grid = dynamic_cast<TKXDataOverviewTimeSeriesForm*>(dm->OverviewHost()->ActiveGrid());
        if (grid && grid->imgExpand && !grid->Expanded()) grid->imgExpand->click();
        return grid;
    }
    // Compares the whole shown name and takes the first match. Group headings such as "Indexes"
    // are rows too and are found in the same way; an unknown name gives null.
    static TKXOverviewRow* Row(TKXDataOverviewBaseForm* G, const QString& Name)
    {
        for (TKXOverviewRow* r : G->Grid()->Model()->AllRows())
            if (r->Value(G->colName).toString() == Name) return r;
        return nullptr;
    }
    // The name must belong to a row of the grid, as the row is used without a check.
    static QString Text(TKXDataOverviewBaseForm* G, const QString& Name, int Col)
    {
        return Row(G, Name)->Value(Col).toString();
    }
    // A cell counts as editable only if two sources agree: the model's flags must allow typing or
    // ticking, and the cell's editor properties must exist and not be read-only.
    static bool Editable(TKXDataOverviewBaseForm* G, const QString& Name, int Col)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        const QModelIndex i = m->IndexOf(Row(G, Name), Col);
        const TKXEditorProps* p = m->EditProps(Row(G, Name), Col);
        return (m->flags(i) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) && p && !p->IsReadOnly();
    }
    // Sets the value through the model with the edit role and leaves it pending: the series itself
    // is not touched until ApplyChanges. A failed ASSERT ends this helper but not the test that
    // called it.
    static void Edit(TKXDataOverviewBaseForm* G, const QString& Name, int Col, const QVariant& V)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        ASSERT_NE(Row(G, Name), nullptr) << Name.toStdString();
        ASSERT_TRUE(Editable(G, Name, Col)) << Name.toStdString() << " " << Col;
        ASSERT_TRUE(m->setData(m->IndexOf(Row(G, Name), Col), V, Qt::EditRole));
    }
    // Apply with its error list answered; the list's text.
    QString ApplyRefused(TKXDataOverviewBaseForm* G)
    {
        // Filled by the handler while ApplyChanges waits for the dialog. If no dialog comes up it
        // stays empty, and the callers' searches for a message then fail.
        QString said;
        test::DriveModal([&](QWidget* w) {
            said = ModalText(w);
            test::ClickButton(w, "OK");
        });
        G->ApplyChanges();
        return said;
    }
    // Answers the question with Yes and checks that nothing is left pending. Tests call it after a
    // refused apply, because the refused values are still waiting in the grid.
    static void Revert(TKXDataOverviewBaseForm* G)
    {
        test::DriveModal([](QWidget* w) { test::ClickButton(w, "Yes"); });
        G->RevertChanges();
        ASSERT_EQ(G->ChangedCells().Count(), 0);
    }
    // Throws if the symbol is unknown, since a reference cannot be null; gtest reports the
    // exception as a failure of the test. The search covers the current alternative, and a renamed
    // series has to be asked for by its new symbol.
    static TExtCondWeather& Series(const char* Symbol)
    {
        TExtCondWeather* w = GetExtCondCalc()->GetWeatherBySymbol(QLatin1String(Symbol));
        if (!w) throw std::runtime_error(std::string("no series ") + Symbol);
        return *w;
    }
    // The first index of the group, which is the one made in SetUp, or null if the group is empty.
    TIndexData* Index()
    {
        TKVSubData& g = ExtCondGroup(Alt(), "TExtCondSubDataIndexes");
        return g.SubData().Count() ? dynamic_cast<TIndexData*>(g.SubData().Items(0).BaseData()) : nullptr;
    }
    // The caption has to match in full, which keeps "Time series", "Time series function" and
    // "Time series (JSON)" in the same group apart. An absent ribbon, group or button gives null.
    QToolButton* Button(TKXDataOverviewBaseForm* G, const QString& Group, const QString& Caption)
    {
        TKXRibbonGroup* g = G->Ribbon() ? G->Ribbon()->FindGroup(QStringLiteral("External conditions"), Group) : nullptr;
        if (!g) return nullptr;
        for (QToolButton* b : g->findChildren<QToolButton*>())
            if (b->text() == Caption) return b;
        return nullptr;
    }
    // Makes the row's name cell the current one, which is what the commands under "Selected" go
    // by.
    static void Focus(TKXDataOverviewBaseForm* G, const QString& Name)
    {
        ASSERT_NE(Row(G, Name), nullptr) << Name.toStdString();
        G->Grid()->setCurrentIndex(G->Grid()->Model()->IndexOf(Row(G, Name), G->colName));
    }
    // Python's json on a file (a BOM allowed); Expr sees it as d.
    static QString Python(const QString& File, const QString& Expr)
    {
        // Reads the file with a JSON parser other than the program's own. Expr is put between the
        // brackets of print, so several values separated by commas come back with a space between
        // them, and the final line break is trimmed.
        QProcess p;
        p.start(test::Python3(), {"-c", "import json,sys; d=json.load(open(sys.argv[1], encoding='utf-8-sig')); print(" +
                                            Expr + ")",
                                  File});
        p.waitForFinished(30000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // The project is closed and loaded from the file, so what tests read afterwards comes from
    // what was saved. Grids and series fetched before are gone by then; callers open the grid
    // again.
    void SaveCloseReopen()
    {
        FChoose = FDir + "/series.kxpx";
        ASSERT_TRUE(FForm->SaveProject(true));
        ASSERT_TRUE(FForm->CloseBtnClick());
        ASSERT_TRUE(FForm->LoadProject(FChoose, false));
        // The alternative loaded is a new object, so it has to be made the current one again.
        SetCurrentKVMain(&Alt());
    }

    // Initialised when the fixture is constructed, before SetUp and the test body, so it holds the
    // settings as they were before a test changes them.
    TFormatSettings FSavedFormat = FormatSettings();
};

TEST_F(TimeSeriesGrid, EachRowKindShowsItsCellsAndThePickedTimeMovesOnlyTheValueColumn)
{
    auto* g = Open();
    ASSERT_NE(g, nullptr);
    for (const char* group : {"Time series", "Time series functions", "Indexes"})
        EXPECT_NE(Row(g, QLatin1String(group)), nullptr) << group;
    // Rows are found by the data name, not the symbol, so the names are asked of the series
    // themselves.
    const QString spot = Series("SPOT").GetDataName(), outdoor = Series("OUTDOOR").GetDataName();
    EXPECT_EQ(Text(g, spot, g->colSymbol), "SPOT");
    EXPECT_EQ(Text(g, spot, g->colMoving), "By week");
    EXPECT_EQ(Text(g, spot, g->colModificationScale), "1");
    EXPECT_EQ(Text(g, "Warm", g->colFunction), "OUTDOOR(_)+2.5");
    EXPECT_EQ(Text(g, "Warm", g->colModified), "None");
    // The function has a description, so its info cell is set and the hint shows the text.
    EXPECT_EQ(Row(g, "Warm")->Value(g->colInfo).toInt(), 1);
    EXPECT_EQ(g->InfoHint(Row(g, "Warm")), "Comment: two and a half warmer\n");
    EXPECT_EQ(Text(g, "Steel", g->colSymbol), "STEEL");
    EXPECT_EQ(Text(g, "Steel", g->colApproach), "Constant annual increase");
    EXPECT_EQ(Text(g, "Steel", g->colPercentage), "1.50");

    // What each kind may edit; shown-only cells never take typing.
    EXPECT_TRUE(Editable(g, "Warm", g->colFunction));
    EXPECT_FALSE(Editable(g, spot, g->colFunction));
    EXPECT_FALSE(Editable(g, "Warm", g->colMoving));
    EXPECT_FALSE(Editable(g, "Warm", g->colInDaylightSavings));
    EXPECT_TRUE(Editable(g, spot, g->colModificationScale));
    EXPECT_FALSE(Editable(g, outdoor, g->colModificationScale)) << "no scaling: nothing to edit";
    EXPECT_TRUE(Editable(g, "Steel", g->colPercentage));
    for (int c : {g->colApproach, g->colModificationScale, g->colUnit, g->colColor})
        EXPECT_FALSE(Editable(g, "Steel", c)) << c;
    for (int c : {g->colModified, g->colLocation, g->colInfo, g->colValAtTime, g->colMin, g->colMax, g->colMean,
                  g->colDataProvider, g->colDataProviderData})
        EXPECT_FALSE(Editable(g, "Warm", c)) << c;
    // A group heading has the same columns as the rows below it, but nothing to edit in them.
    for (int c : {g->colSymbol, g->colUnit, g->colColor}) EXPECT_FALSE(Editable(g, "Indexes", c)) << c;

    // The statistics and the value at the start, from the plant's own hourly data.
    const TDistrictHeatingSeries& hours = DistrictHeatingSeries();
    const double first = hours.Outdoor.front();
    const double warmest = *std::max_element(hours.Outdoor.begin(), hours.Outdoor.end());
    EXPECT_EQ(Text(g, outdoor, g->colValAtTime), FormatFloat(",0.00;-,0.00", first));
    EXPECT_EQ(Text(g, outdoor, g->colMax), FormatFloat(",0.00;-,0.00", warmest));
    // Adding a constant does not move the warmest hour, so the function's maximum is the outdoor
    // maximum plus 2.5.
    EXPECT_EQ(Text(g, "Warm", g->colMax), FormatFloat(",0.00;-,0.00", warmest + 2.5));
    EXPECT_EQ(QDateTimeToDateTime(g->edDatePicker->dateTime()), GetExtCondCalc()->CalcStartTime());
    EXPECT_EQ(g->edDatePicker->toolTip(),
              QStringLiteral("Value at time (%1)").arg(GridClockName(GetExtCondCalc()->TimeZoneInfo())));
    const QString maxBefore = Text(g, outdoor, g->colMax);
    // Times count in days, so 5.0 / 24 is five hours on. The plant's data is hourly, which makes
    // that element 5 of the series.
    g->edDatePicker->setDateTime(DateTimeToQDateTime(GetExtCondCalc()->CalcStartTime() + 5.0 / 24));
    EXPECT_EQ(Text(g, outdoor, g->colValAtTime), FormatFloat(",0.00;-,0.00", hours.Outdoor[5]));
    EXPECT_EQ(Text(g, "Warm", g->colValAtTime), FormatFloat(",0.00;-,0.00", hours.Outdoor[5] + 2.5));
    // The statistics cover the whole period and must not follow the picked time.
    EXPECT_EQ(Text(g, outdoor, g->colMax), maxBefore);
    // Picking a time is not an edit, so there is nothing to apply or revert.
    EXPECT_EQ(g->ChangedCells().Count(), 0);
    // Showing the rows again starts the picker at the calculation start.
    g->RefreshData(nullptr);
    EXPECT_EQ(QDateTimeToDateTime(g->edDatePicker->dateTime()), GetExtCondCalc()->CalcStartTime());
    EXPECT_EQ(Text(g, outdoor, g->colValAtTime), FormatFloat(",0.00;-,0.00", first));
}

TEST_F(TimeSeriesGrid, SymbolsAreRenamedEverywhereAndDuplicatesRefused)
{
    auto* g = Open();
    ASSERT_NE(g, nullptr);
    const QString outdoor = Series("OUTDOOR").GetDataName(), spot = Series("SPOT").GetDataName();
    // The symbol of another stored series, in another letter case.
    Edit(g, outdoor, g->colSymbol, QStringLiteral("spot"));
    QString said = ApplyRefused(g);
    EXPECT_TRUE(said.contains(QStringLiteral("'%1' : Symbol 'spot' is already defined.").arg(outdoor)))
        << said.toStdString();
    // A refused apply leaves the stored symbol as it was; only the grid still holds the new text.
    EXPECT_EQ(Series("OUTDOOR").Symbol(), "OUTDOOR");
    Revert(g);
    // Two rows given the same new symbol: each is reported.
    Edit(g, outdoor, g->colSymbol, QStringLiteral("AIR"));
    Edit(g, spot, g->colSymbol, QStringLiteral("AIR"));
    said = ApplyRefused(g);
    EXPECT_TRUE(said.contains(QStringLiteral("'%1' : Symbol 'AIR' is already defined.").arg(outdoor)));
    // The clash is between two pending edits, neither of them stored yet, so comparing with the
    // stored symbols alone would not find it.
    EXPECT_TRUE(said.contains(QStringLiteral("'%1' : Symbol 'AIR' is already defined.").arg(spot)));
    Revert(g);

    // Its own symbol in another case is no clash.
    Edit(g, spot, g->colSymbol, QStringLiteral("Spot"));
    g->ApplyChanges();
    // An edit that was applied leaves ChangedCells, so a count of 0 means that all were accepted.
    // Otherwise the error list is printed with the failure.
    ASSERT_EQ(g->ChangedCells().Count(), 0) << g->CellErrorList().join('\n').toStdString();
    EXPECT_EQ(Series("Spot").Symbol(), "Spot");

    Edit(g, outdoor, g->colSymbol, QStringLiteral("AIR"));
    g->ApplyChanges();
    ASSERT_EQ(g->ChangedCells().Count(), 0) << g->CellErrorList().join('\n').toStdString();
    // Found by the new symbol, and still the series that had the old one.
    EXPECT_EQ(Series("AIR").GetDataName(), outdoor);
    EXPECT_EQ(Series("WARM").FuncFormular(), "AIR(_)+2\t5") << "the function follows the rename";
    EXPECT_EQ(Text(g, "Warm", g->colFunction), "AIR(_)+2.5");
}

TEST_F(TimeSeriesGrid, EditsAreWrittenBackAndOnlyCalculationEditsUpdateTheSeries)
{
    // A comma as the decimal mark: shown with commas, stored with tabs.
    TFormatSettings comma = FormatSettings();
    // Both separators are exchanged. With a comma for both, "2,5" could be read as 25 as well as
    // two and a half.
    comma.DecimalSeparator = QLatin1Char(',');
    comma.ThousandSeparator = QLatin1Char('.');
    SetFormatSettings(comma);
    auto* g = Open();
    ASSERT_NE(g, nullptr);
    const QString spot = Series("SPOT").GetDataName();
    EXPECT_EQ(Text(g, "Warm", g->colFunction), "OUTDOOR(_)+2,5");

    // A unit alone leaves the series as calculated (a mark in its calculated values stays).
    TExtCondCalc* ext = GetExtCondCalc();
    const TDateTime start = ext->CalcStartTime();
    // The calculated values are kept by year, so the year of the calculation start is looked up to
    // get those that contain it.
    TTimeValue* calc = Series("SPOT").GetACalcWeatherData(ext->YearNdx(start));
    ASSERT_NE(calc, nullptr);
    // 999 serves as a mark: calculating the series again would overwrite it, so finding it later
    // shows that no update took place.
    calc->InsertTimeValue(start, 999);
    Edit(g, spot, g->colUnit, QStringLiteral("EUR/MWh el"));
    g->ApplyChanges();
    ASSERT_EQ(g->ChangedCells().Count(), 0) << g->CellErrorList().join('\n').toStdString();
    EXPECT_EQ(Series("SPOT").WeatherUnit(), "EUR/MWh el");
    // Fetched again after the apply instead of relying on the earlier pointer, as an apply may
    // build the calculated series anew.
    calc = Series("SPOT").GetACalcWeatherData(ext->YearNdx(start));
    EXPECT_DOUBLE_EQ(calc->Value(start), 999);
    // The scale updates it.
    Edit(g, spot, g->colModificationScale, QStringLiteral("2"));
    // The remaining edits join the scale, so a single apply has to handle a series, a function and
    // an index together.
    Edit(g, spot, g->colMoving, QStringLiteral("By date"));
    Edit(g, "Warm", g->colFunction, QStringLiteral("OUTDOOR(_)*0,5"));
    Edit(g, "Steel", g->colPercentage, QStringLiteral("2,5"));
    g->ApplyChanges();
    ASSERT_EQ(g->ChangedCells().Count(), 0) << g->CellErrorList().join('\n').toStdString();
    calc = Series("SPOT").GetACalcWeatherData(ext->YearNdx(start));
    // The mark has gone and the first price stands there doubled, so the series was calculated
    // again from its stored values.
    EXPECT_DOUBLE_EQ(calc->Value(start), 2 * DistrictHeatingSeries().Spot.front());
    EXPECT_DOUBLE_EQ(Series("SPOT").ScalingGradient(), 2);
    // "By date" and "By week" are the shown texts of one flag, which is true for "By week".
    EXPECT_FALSE(Series("SPOT").UseWeekConservation());
    // The comma typed by the user is stored as a tab, so the formula does not depend on the
    // settings it was typed under.
    EXPECT_EQ(Series("WARM").FuncFormular(), "OUTDOOR(_)*0\t5");
    EXPECT_DOUBLE_EQ(Index()->Indexvalues().Value(GetExtCondCalc()->CalcStartTime()), 2.5);
    // The function's calculated series follows its new formula.
    const double first = DistrictHeatingSeries().Outdoor.front();
    EXPECT_EQ(Text(g, "Warm", g->colValAtTime), FormatFloat(",0.00;-,0.00", first * 0.5));

    // A Moving text that names no choice, and a scale that is no number, are refused.
    Edit(g, spot, g->colMoving, QStringLiteral("Sideways"));
    // Two faulty cells in one row: the list has to name both instead of ending at the first.
    Edit(g, spot, g->colModificationScale, QStringLiteral("lots"));
    const QString said = ApplyRefused(g);
    EXPECT_TRUE(said.contains("'Sideways' is not a valid choice")) << said.toStdString();
    EXPECT_TRUE(said.contains("'lots' is not a number")) << said.toStdString();
    // The scale accepted before is still in force after the refusal.
    EXPECT_DOUBLE_EQ(Series("SPOT").ScalingGradient(), 2);
    Revert(g);

    SaveCloseReopen();
    g = Open();
    ASSERT_NE(g, nullptr);
    // The formula was saved with its tab and is shown with a comma again, as the changed format
    // settings still hold after loading.
    EXPECT_EQ(Text(g, "Warm", g->colFunction), "OUTDOOR(_)*0,5");
    EXPECT_EQ(Text(g, spot, g->colMoving), "By date");
    EXPECT_EQ(Text(g, spot, g->colUnit), "EUR/MWh el");
    EXPECT_EQ(Text(g, "Steel", g->colPercentage), "2,50");
}

TEST_F(TimeSeriesGrid, TheFunctionCellFramesTheSeriesItUsesAndTheFunctionsUsingIt)
{
    // A second function built on the first puts WARM in the middle of a chain: it uses OUTDOOR and
    // is used by WARMER.
    auto& user = NewItem<TExtCondWeather>(Alt(), ExtCondGroup(Alt(), "TExtCondSubDataTimeSeriesFunctions"), 15,
                                          "TExtCondWeather", QStringLiteral("Warmer"));
    user.SetWeatherDataType(wdtTSFunctions);
    user.SetSymbol(QStringLiteral("WARMER"));
    user.SetFuncFormular(QStringLiteral("WARM(_)+1"));
    Alt().GetSubData(&user)->FormClassName = QStringLiteral("TTSfunctionsfrm");
    auto* g = Open();
    ASSERT_NE(g, nullptr);
    const QString outdoor = Series("OUTDOOR").GetDataName(), spot = Series("SPOT").GetDataName();
    TKXOverviewModel* m = g->Grid()->Model();
    g->Grid()->setCurrentIndex(m->IndexOf(Row(g, "Warm"), g->colFunction));
    // With the cursor on a function's formula, the series it uses is framed red and the function
    // that uses it blue.
    EXPECT_EQ(g->ReferenceFrameColor(Row(g, outdoor)), QColor(Qt::red));
    EXPECT_EQ(g->ReferenceFrameColor(Row(g, "Warmer")), QColor(Qt::blue));
    // An invalid colour stands for no frame: neither SPOT nor the index has anything to do with
    // this formula.
    EXPECT_FALSE(g->ReferenceFrameColor(Row(g, spot)).isValid());
    EXPECT_FALSE(g->ReferenceFrameColor(Row(g, "Steel")).isValid());
    g->Grid()->setCurrentIndex(m->IndexOf(Row(g, "Warm"), g->colSymbol));
    EXPECT_FALSE(g->ReferenceFrameColor(Row(g, outdoor)).isValid()) << "no frames outside the Function column";
    // The drawing itself runs with the frames.
    g->Grid()->setCurrentIndex(m->IndexOf(Row(g, "Warm"), g->colFunction));
    // grab() renders the grid into a pixmap, which makes the painting code run without waiting for
    // the screen.
    EXPECT_FALSE(g->Grid()->grab().isNull());
}

TEST_F(TimeSeriesGrid, TheExportHasOneLinePerQuarterHourFromStartToEnd)
{
    // Set before the grid is opened; the export below takes its step from this length.
    GetProjectIDCalc()->GetData()->SetCalcPeriodLengthMinutes(15);
    auto* g = Open();
    ASSERT_NE(g, nullptr);
    QToolButton* exportButton = Button(g, "Graphs", "Export to clipboard");
    ASSERT_NE(exportButton, nullptr);
    EXPECT_EQ(exportButton, g->ExportButton());
    QStringList graphs;
    // The buttons are read in the order in which the group holds them, so their sequence is
    // checked along with their captions.
    for (QWidget* w : g->Ribbon()->FindGroup(QStringLiteral("External conditions"), "Graphs")->Items())
        if (auto* b = qobject_cast<QToolButton*>(w)) graphs << b->text();
    EXPECT_EQ(graphs, (QStringList{"Export to clipboard", "Show in separate charts", "Show line charts"}));
    EXPECT_FALSE(exportButton->isEnabled());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Called directly, because a click on a disabled button does nothing and would not show how
    // the export itself handles an empty selection.
    g->ExportToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before") << "nothing checked, nothing copied";

    const QString outdoor = Series("OUTDOOR").GetDataName();
    TKXOverviewModel* m = g->Grid()->Model();
    // The ticks are set out of row order and include the index, so the heading below shows that
    // the order of ticking does not matter and that the index is left out.
    for (const QString& name : {QStringLiteral("Warm"), outdoor, QStringLiteral("Steel")})
        m->setData(m->IndexOf(Row(g, name), g->colShowAsChart), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(exportButton->isEnabled());
    // The grid built afresh (as after a data provider is added in the tree) keeps the
    // ticks on the rows still shown.
    g->RefreshData(nullptr);
    for (const QString& name : {QStringLiteral("Warm"), outdoor, QStringLiteral("Steel")})
        EXPECT_EQ(m->data(m->IndexOf(Row(g, name), g->colShowAsChart), Qt::CheckStateRole).toInt(), Qt::Checked)
            << name.toStdString();
    exportButton->click();
    // Splitting after the last CR LF leaves an empty final element. The list is thus the head, the
    // data lines and that element, which is why size() - 2 is both the number of data lines and
    // the position of the last one.
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 3);
    EXPECT_TRUE(lines.last().isEmpty()) << "each line ends with CR LF";
    // The index is no series; the series in row order.
    TExtCondCalc* ext = GetExtCondCalc();
    // The head names the grid's clock.
    EXPECT_EQ(lines.first(), QStringLiteral("Date-Time (%1)\t%2\tWarm").arg(GridClockName(ext->TimeZoneInfo()), outdoor));
    const QDateTime start = DateTimeToQDateTime(ext->CalcStartTime()), end = DateTimeToQDateTime(ext->CalcEndTime());
    // A quarter hour is 900 seconds. One is added because the start and the end both have a line:
    // one hour would give 3600 / 900 + 1 = 5 lines.
    const qint64 quarters = start.secsTo(end) / 900 + 1;
    EXPECT_EQ(lines.size() - 2, quarters);
    EXPECT_EQ(quarters, 365 * 96 + 1) << "1 January 2025 to 1 January 2026, both ends";
    // Two tabs make three cells, the time and the two series, on each data line.
    for (int i = 1; i < lines.size() - 1; ++i) ASSERT_EQ(lines[i].count('\t'), 2) << i;
    const double first = DistrictHeatingSeries().Outdoor.front();
    // The values go out unrounded, unlike the two decimals shown in the grid.
    EXPECT_EQ(lines[1], DateTimeToStr(ext->CalcStartTime()) + '\t' + FloatToStr(first) + '\t' + FloatToStr(first + 2.5));
    EXPECT_FALSE(lines[1].contains(':')) << "midnight is shown without its time";
    // There are 1440 minutes in a day, so 15.0 / 1440 is one step after the start.
    EXPECT_TRUE(lines[2].startsWith(DateTimeToStr(ext->CalcStartTime() + 15.0 / 1440)));
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(DateTimeToStr(QDateTimeToDateTime(start.addSecs((quarters - 1) * 900)))));
}

TEST_F(TimeSeriesGrid, TheRibbonAddsLoadsAndRefusesAFileOfAnotherKind)
{
    bool imported = false;
    // The hook has to be there while the grid is opened, as this decides whether the import button
    // is shown. It is taken away right after, and the button stays.
    ExtCondFormHooks().AddOnlineClimateTimeSeries = [&](TKVSubData*) { imported = true; };
    auto* g = Open();
    ExtCondFormHooks().AddOnlineClimateTimeSeries = nullptr;
    ASSERT_NE(g, nullptr);
    // "Load online" stands second, its import shown while the online client is there.
    QList<TKXRibbonGroup*> groups = g->Ribbon()->Groups(QStringLiteral("External conditions"));
    ASSERT_GT(groups.size(), 2);
    QLayout* row = groups[0]->parentWidget()->layout();
    // The order in which the ribbon returns its groups need not be the one on screen, so they are
    // sorted by their position in the layout.
    std::sort(groups.begin(), groups.end(),
              [row](QWidget* a, QWidget* b) { return row->indexOf(a) < row->indexOf(b); });
    EXPECT_EQ(groups[0]->title(), "Add new");
    EXPECT_EQ(groups[1]->title(), "Load online");
    EXPECT_NE(g->Ribbon()->FindGroup(QStringLiteral("External conditions"), "Load local"), nullptr);
    QToolButton* meteo = Button(g, "Load online", "Meteorological time series");
    ASSERT_NE(meteo, nullptr);
    // isHidden tells whether the button itself was hidden. isVisible would also be false whenever
    // something around it is not on show.
    EXPECT_FALSE(meteo->isHidden());
    EXPECT_FALSE(Button(g, "Load online", "Online time series")->isHidden());

    // A function file loaded as a time series is refused and removed.
    const QString kxw = FDir + "/warm.kxw";
    // The function made in SetUp serves as the file: of the right format, but of the wrong kind
    // for the time series group.
    Alt().SaveData(Alt().GetSubData(&Series("WARM")), kxw);
    TKVSubData& series = ExtCondGroup(Alt(), "TExtCondSubDataTimeSeries");
    const int32_t before = series.SubData().Count();
    QString offered;
    // The hook stands in for the file dialog and is shared by the program, so the one in place is
    // kept and put back further down.
    const auto saved = BaseFormHooks().OpenFileName;
    BaseFormHooks().OpenFileName = [&](const QString& Filter, const QString&, const QString&, QString& File) {
        // Records the filter the dialog would have offered, which shows that the button asks for
        // its own kind of file.
        offered = Filter;
        File = kxw;
        return true;
    };
    QString said;
    test::DriveModal([&](QWidget* w) {
        said = ModalText(w);
        test::ClickButton(w, "OK");
    });
    Button(g, "Load local", "Time series")->click();
    EXPECT_EQ(said, QString::fromLatin1(LoadMismatchText));
    EXPECT_EQ(offered, "Time series|*.kxw|");
    // The count is back where it was, so the refusal leaves no half-loaded item in the group.
    EXPECT_EQ(series.SubData().Count(), before);

    // Loaded as a function it is taken.
    TKVSubData& functions = ExtCondGroup(Alt(), "TExtCondSubDataTimeSeriesFunctions");
    const int32_t functionsBefore = functions.SubData().Count();
    {
        test::TNoModalGuard quiet;
        // The same file goes in here without a message, so the refusal above was about its kind
        // and not its contents.
        Button(g, "Load local", "Time series function")->click();
    }
    EXPECT_EQ(functions.SubData().Count(), functionsBefore + 1);
    // A loaded index reaches the economy tab's index list (the program's own refresh runs).
    const QString ein = FDir + "/steel.ein";
    Alt().SaveData(Alt().GetSubData(Index()), ein);
    TKVSubData& indexes = ExtCondGroup(Alt(), "TExtCondSubDataIndexes");
    const int32_t indexesBefore = indexes.SubData().Count();
    int refreshed = 0;
    // The program's own refresh is kept and called from the counting one, so the economy tab's
    // list is really updated while the calls are counted.
    const auto refresh = NeighbourServices().UpdateInflationIndexItems;
    ASSERT_TRUE(refresh) << "filled at start-up";
    NeighbourServices().UpdateInflationIndexItems = [&] {
        ++refreshed;
        refresh();
    };
    BaseFormHooks().OpenFileName = [&](const QString& Filter, const QString&, const QString&, QString& File) {
        offered = Filter;
        File = ein;
        return true;
    };
    {
        test::TNoModalGuard quiet;
        Button(g, "Load local", "Index")->click();
    }
    // Both hooks get their former functions back. The replacements refer to local variables of
    // this test and must not be called after it ends.
    NeighbourServices().UpdateInflationIndexItems = refresh;
    BaseFormHooks().OpenFileName = saved;
    EXPECT_EQ(offered, "Index|*.ein|");
    EXPECT_EQ(indexes.SubData().Count(), indexesBefore + 1);
    EXPECT_EQ(refreshed, 1);

    // Pending edits block the online import.
    ExtCondFormHooks().AddOnlineClimateTimeSeries = [&](TKVSubData*) { imported = true; };
    // One pending edit is enough to block the import; it is not applied at any point in this test.
    Edit(g, "Steel", g->colSymbol, QStringLiteral("IRON"));
    said.clear();
    test::DriveModal([&](QWidget* w) {
        said = ModalText(w);
        test::ClickButton(w, "OK");
    });
    meteo->click();
    EXPECT_FALSE(imported);
    EXPECT_TRUE(said.contains("Items can not be added while changes are made")) << said.toStdString();
    Revert(g);
    // The same button works once the edit is gone, so it was the edit that stopped the import and
    // not a button without effect.
    meteo->click();
    EXPECT_TRUE(imported);
    ExtCondFormHooks().AddOnlineClimateTimeSeries = nullptr;
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// "Time series (JSON)" loads a series file, from our writer or from an outside one, into
// every alternative (a row in the grid, an entry in each data tree, its calculation series
// built); a damaged file says so once and changes nothing. "Save as JSON" in "Selected"
// saves the selected series (not an index), also while edits wait.
TEST_F(TimeSeriesGrid, SeriesJsonFilesLoadIntoEveryAlternativeAndTheSelectedSeriesSaves)
{
    // A second alternative is needed to see that a load reaches all of them. Afterwards the first
    // page and the first alternative are chosen again, because Open and Series have to work on the
    // same one.
    FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"))->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(KVMainList().Count(), 2);
    FForm->DataFormsPages()->setCurrentIndex(0);
    SetCurrentKVMain(&Alt());
    auto* g = Open();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(CurrentKVMain(), &Alt());
    // The grid's own load button stands for the base's "Load ... from JSON".
    QStringList jsonButtons;
    for (QToolButton* b : g->OwnRibbonButtons() + g->SelectedButtons())
        if (b->text().contains("JSON")) jsonButtons << b->text();
    EXPECT_EQ(jsonButtons, (QStringList{"Time series (JSON)", "Save as JSON"}));

    // "Save as JSON": first in "Selected", for series rows only.
    QToolButton* save = g->SaveJsonButton();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(g->SelectedButtons().value(0), save);
    Focus(g, "Steel");
    EXPECT_FALSE(save->isEnabled()) << "an index has no JSON form";
    const QString spot = Series("SPOT").GetDataName();
    Focus(g, spot);
    EXPECT_TRUE(save->isEnabled());
    // The two dialog hooks below hold this variable by reference, so giving it another name later
    // redirects the next save or load without setting the hooks again.
    QString file = FDir + "/spot.kxwj";
    const auto savedSave = BaseFormHooks().SaveFileName, savedOpen = BaseFormHooks().OpenFileName;
    BaseFormHooks().SaveFileName = [&](const QString&, const QString&, const QString&, QString& File) {
        File = file;
        return true;
    };
    BaseFormHooks().OpenFileName = [&](const QString&, const QString&, const QString&, QString& File) {
        File = file;
        return true;
    };
    {
        test::TNoModalGuard quiet;
        save->click();
    }
    ASSERT_TRUE(QFile::exists(file));
    // Name, type, symbol and number of points come back on one line. Type 0 is a stored series,
    // and each stored value must have its entry in the file.
    EXPECT_EQ(Python(file, "d['Name'], d['Type'], d['Symbol'], len(d['Time series'])"),
              QStringLiteral("%1 0 SPOT %2").arg(spot).arg(Series("SPOT").WeatherData().Count()));
    // While edits wait the command still saves (it changes nothing); the function's formula
    // keeps its stored tab.
    Focus(g, "Warm");
    Edit(g, "Steel", g->colSymbol, QStringLiteral("IRON"));
    EXPECT_FALSE(save->isEnabled());
    file = FDir + "/warm.kxwj";
    // Called directly, since the button is disabled while an edit waits and a click would do
    // nothing.
    g->SaveJsonClick();
    // Type 1 is a function. repr writes the tab as \t, so the stored decimal mark can be seen in
    // the comparison.
    EXPECT_EQ(Python(file, "d['Type'], repr(d['Function'])"), "1 'OUTDOOR(_)+2\\t5'");
    // A load waits for the edits like every add.
    QString said;
    test::DriveModal([&](QWidget* w) {
        said = ModalText(w);
        test::ClickButton(w, "OK");
    });
    Button(g, "Load local", "Time series (JSON)")->click();
    EXPECT_TRUE(said.contains("Items can not be added while changes are made")) << said.toStdString();
    Revert(g);

    TKVSubData& refSeries = ExtCondGroup(Alt(), "TExtCondSubDataTimeSeries");
    // The calculation object belongs to the current alternative, so the lambda switches to the one
    // asked for. The guard puts the former one back on return, and the grid goes on with its own.
    auto count = [](int Alternative) {
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(KVMainList().Items(Alternative));
        return GetExtCondCalc()->GetTimeSeriesSubData()->SubData().Count();
    };
    // A file an outside writer made: python's json, NaN included, no BOM, a unit in UTF-8.
    const QString hand = FDir + "/hand.kxwj";
    {
        // python's json writes a float nan as the bare word NaN, which strict JSON does not have,
        // so the loader has to accept it to read this file.
        QProcess p;
        p.start(test::Python3(),
                {"-c",
                 "import json,sys\n"
                 "d = {'SaveVersion': '5.1.0', 'Name': 'Roof sensor', 'Hex color': '00FF00', 'Comment': 'by hand',\n"
                 "     'Type': 0, 'Symbol': 'ROOF', 'Unit': '\\u00b0C',\n"
                 "     'Location': {'Latitude': 52.5, 'Longitude': 13.25},\n"
                 "     'Daylight savings': 0, 'Different time zone': 0, 'Move by week': 0,\n"
                 "     'Modifying': {'Scale': 1, 'Offset': 0, 'Unit': ''},\n"
                 "     'Time series': [{'Timestamp': '2025-01-01T00:00:00.000Z', 'Value': 4},\n"
                 "                     {'Timestamp': '2025-06-01T00:00:00.000Z', 'Value': 10.5},\n"
                 "                     {'Timestamp': '2025-09-01T00:00:00.000Z', 'Value': float('nan')},\n"
                 "                     {'Timestamp': '2025-12-31T23:00:00.000Z', 'Value': -3}]}\n"
                 "open(sys.argv[1], 'w', encoding='utf-8').write(json.dumps(d, indent=2))\n",
                 hand});
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    // The saved SPOT meets its own original and needs a new name and symbol, "_1" added to each.
    // ROOF is not taken and keeps both as written.
    struct Case {
        QString File, Symbol, Name;
    } cases[] = {{FDir + "/spot.kxwj", "SPOT_1", spot + "_1"}, {hand, "ROOF", "Roof sensor"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        file = c.File;
        const int32_t before0 = count(0), before1 = count(1);
        {
            test::TNoModalGuard quiet;
            Button(g, "Load local", "Time series (JSON)")->click();
        }
        // An ASSERT, because the lines below take the last item of the group to be the one just
        // loaded.
        ASSERT_EQ(count(0), before0 + 1);
        EXPECT_EQ(count(1), before1 + 1) << "loaded into the reference: in every alternative";
        TKVSubData& node = refSeries.SubData().Items(refSeries.SubData().Count() - 1);
        auto* made = dynamic_cast<TExtCondWeather*>(node.BaseData());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetDataName(), c.Name) << "a name of its own";
        EXPECT_EQ(made->Symbol(), c.Symbol) << "a symbol of its own";
        EXPECT_GT(made->CalcWeatherData().Count(), 0) << "its calculation series built";
        // The grid shows it, focused; each alternative's data tree has it.
        TKXOverviewRow* row = Row(g, c.Name);
        ASSERT_NE(row, nullptr);
        // The new row is not only there but has the focus, so "Selected" applies to it at once.
        EXPECT_EQ(g->Grid()->FocusedRow(), row);
        EXPECT_EQ(Text(g, c.Name, g->colSymbol), c.Symbol);
        for (int a = 0; a < 2; ++a) {
            auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(KVMainList().Items(a)));
            ASSERT_NE(dm, nullptr);
            // The copies in the different alternatives share one unique ID, by which each is
            // found.
            TKVSubData* there = KVMainList().Items(a)->GetSubDataById(made->UniqueID());
            ASSERT_NE(there, nullptr) << a;
            EXPECT_TRUE(dm->DataTreeModel()->Shows(there)) << a;
        }
    }
    // The outside file's values as written (NaN kept), and its statistics over the year.
    TExtCondWeather& roof = Series("ROOF");
    EXPECT_EQ(roof.WeatherUnit(), QString::fromUtf8("°C"));
    EXPECT_EQ(roof.Description(), "by hand");
    EXPECT_EQ(roof.Latitude(), 52.5);
    EXPECT_EQ(roof.Longitude(), 13.25);
    EXPECT_EQ(Text(g, "Roof sensor", g->colLocation), "Lat 52.500 Lon 13.250");
    ASSERT_EQ(roof.WeatherData().Count(), 4);
    EXPECT_EQ(roof.WeatherData().ValuesArray()[1], 10.5);
    // NaN is not equal to anything, itself included, so it takes isnan instead of a comparison.
    EXPECT_TRUE(std::isnan(roof.WeatherData().ValuesArray()[2]));
    // 23:00 in the file is 23 / 24 of the day here, so the time is taken over without a shift. The
    // tolerance of 1e-9 days is less than a tenth of a millisecond.
    EXPECT_NEAR(roof.WeatherData().Times()[3], EncodeDate(2025, 12, 31) + 23.0 / 24, 1e-9);

    // A damaged file: one message naming it, nothing added anywhere, the grid as it was.
    const QString broken = FDir + "/broken.kxwj";
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The text breaks off after the name's colon, so the version and the type can be read
        // before the error is met.
        f.write("{\"SaveVersion\": \"5.1.0\", \"Type\": 0, \"Name\": ");
    }
    file = broken;
    const int32_t before0 = count(0), before1 = count(1);
    const size_t rows = g->Grid()->Model()->AllRows().size();
    int shown = 0;
    said.clear();
    test::DriveModal([&](QWidget* w) {
        // Counts the windows, as a message for each of the two alternatives would be one too many.
        ++shown;
        said = ModalText(w);
        test::ClickButton(w, "OK");
    });
    Button(g, "Load local", "Time series (JSON)")->click();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(said.contains(broken) && said.contains("Invalid JSON")) << said.toStdString();
    EXPECT_EQ(count(0), before0);
    EXPECT_EQ(count(1), before1);
    // The row count of the whole grid would also give away a row added without its series.
    EXPECT_EQ(g->Grid()->Model()->AllRows().size(), rows);
    // Both hooks refer to a local variable of this test, so the former ones are put back before it
    // goes out of scope.
    BaseFormHooks().SaveFileName = savedSave;
    BaseFormHooks().OpenFileName = savedOpen;
}

// The graph buttons open the program's graph window of the ticked series, named after the
// category: "Show in separate charts" a chart for each, "Show line charts" one for all.
TEST_F(TimeSeriesGrid, TheTickedSeriesShowInChartsOfTheirOwnOrInOne)
{
    auto* g = Open();
    ASSERT_NE(g, nullptr);
    QToolButton* separate = g->SeparateChartsButton();
    ASSERT_NE(separate, nullptr);
    // The form's own accessor and the search through the ribbon lead to the same button, so
    // clicking the one tests the other.
    EXPECT_EQ(separate, Button(g, "Graphs", "Show in separate charts"));
    QToolButton* one = Button(g, "Graphs", "Show line charts");
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(separate->isEnabled());
    EXPECT_FALSE(one->isEnabled());
    const QString spot = Series("SPOT").GetDataName(), outdoor = Series("OUTDOOR").GetDataName();
    TKXOverviewModel* m = g->Grid()->Model();
    for (const QString& name : {spot, outdoor})
        m->setData(m->IndexOf(Row(g, name), g->colShowAsChart), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(separate->isEnabled());
    EXPECT_TRUE(one->isEnabled());
    // The series titles of each chart, by chart.
    auto titles = [] {
        QList<QStringList> out;
        TEnergyUnitsTimeSeriesForm* w = EnergyUnitsTimeSeriesFormOf(QStringLiteral("External conditions"));
        // A window that is closed or hidden counts as no charts, so the size checks further down
        // fail instead of reading old ones.
        if (!w || !w->isVisible()) return out;
        for (int32_t i = 0; i < w->ChartCount; ++i) {
            QStringList t;
            if (TKxChart* c = w->GetChart(i))
                for (int32_t j = 0; j < c->SeriesCount(); ++j) t << c->Series(j)->Title();
            // Added even if the chart is missing, so that position i in the result always means
            // chart i.
            out << t;
        }
        return out;
    };
    // all_of is true for an empty range, so an empty list is ruled out first; a chart without
    // series must not pass.
    auto only = [](const QStringList& Titles, const QString& Name) {
        return !Titles.isEmpty() && std::all_of(Titles.begin(), Titles.end(), [&](const QString& t) { return t.startsWith(Name); });
    };
    // The grid lists the outdoor temperature first.
    const auto rows = m->AllRows();
    // The charts follow the order of the rows, so the expectations on shown[0] and shown[1] hold
    // only while this does.
    ASSERT_LT(std::find(rows.begin(), rows.end(), Row(g, outdoor)), std::find(rows.begin(), rows.end(), Row(g, spot)));
    separate->click();
    QList<QStringList> shown = titles();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(only(shown[0], outdoor)) << shown[0].join(", ").toStdString();
    EXPECT_TRUE(only(shown[1], spot)) << shown[1].join(", ").toStdString();
    // The second button shows its result in the window of the same category, so the titles are
    // read again and not added to the first two charts.
    one->click();
    shown = titles();
    ASSERT_EQ(shown.size(), 1);
    // Both series in row order (each a line per calculation year), with their units as
    // the two differ.
    const QStringList& all = shown[0];
    // Cuts the list at the first SPOT title: before it all must be outdoor, from it on all must be
    // SPOT. Mixed lines fail, and so does a missing series, as one part is then empty.
    const auto firstSpot = std::find_if(all.begin(), all.end(), [&](const QString& t) { return t.startsWith(spot); });
    EXPECT_TRUE(only(QStringList(all.begin(), firstSpot), outdoor + " [")) << all.join(", ").toStdString();
    EXPECT_TRUE(only(QStringList(firstSpot, all.end()), spot + " [")) << all.join(", ").toStdString();
    // The graph window is separate from the grid, so it is closed here and does not stay open for
    // the next test.
    CloseEnergyUnitsTimeSeriesForms();
}

}  // namespace
}  // namespace kx
