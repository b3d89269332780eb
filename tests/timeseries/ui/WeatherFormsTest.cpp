// The windows of a time series and of a time-series function in the started program:
// opened from their tree nodes, written back when left, graphs and carpets drawn from a
// private copy; the carpet's set-up dialog and investigator, its set-up saved with the
// project and its printed page.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "platform/report/ReportRenderers.h"
#include "platform/rtl/DateUtils.h"
#include "reports/engine/ReportSystem.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/SystemPython.h"
#include "tests/reports/ReportsFixture.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/ui/CarpetSetupFrm.h"
#include "timeseries/ui/CycleGeneratorFrm.h"
#include "timeseries/ui/EditTimeSeriesFrm.h"
#include "platform/rtl/FormatSettings.h"
#include "timeseries/ui/ExtCondWeatherFrm.h"
#include "timeseries/ui/TimeSeriesImportFrm.h"
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QLabel>
#include "results/ui/EnergyUnitsTimeSeriesForm.h"
#include "results/ui/TimeSeries.h"
#include "formula/ui/KxChartView.h"
#include "timeseries/ui/TimeSeriesInvestigatorFrm.h"
#include "timeseries/ui/TimeSeriesTableModel.h"
#include "foundation/QELVerRegDm.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <cmath>

namespace kx {
namespace {

// --- the carpet's rules and set-up dialog, without the program --------------------------------

TEST(CarpetRules, AxisStepsFormatsAndGrouping)
{
    // The pairs sit on both sides of each switch: a span of 31 still steps by days and 32 by
    // months, 799 still by months and 800 by years. Moving a limit by one breaks one of the four
    // lines.
    EXPECT_EQ(CarpetDateStep(31), cdsDay);
    EXPECT_EQ(CarpetDateStep(32), cdsMonth);
    EXPECT_EQ(CarpetDateStep(799), cdsMonth);
    EXPECT_EQ(CarpetDateStep(800), cdsYear);
    // Calculation steps of 60, 30 and 15 minutes are taken over as the axis step, while 5 and 20
    // both end at 10. The failing pair is named by its calculation step.
    const std::pair<int, int> steps[] = {{60, 60}, {30, 30}, {15, 15}, {5, 10}, {20, 10}};
    for (auto [calc, axis] : steps) EXPECT_EQ(CarpetTimeAxisMinutes(calc), axis) << calc;
    // The larger the value, the fewer the decimals: three at 0.5, two at 5, one at 50 and none
    // from the tested 100.
    EXPECT_EQ(CarpetValueFormat(0.5), QStringLiteral("#,##0.###"));
    EXPECT_EQ(CarpetValueFormat(5), QStringLiteral("#,##0.##"));
    EXPECT_EQ(CarpetValueFormat(50), QStringLiteral("#,##0.#"));
    EXPECT_EQ(CarpetValueFormat(100), QStringLiteral("#,##0"));

    // Two days of hourly values; one cell of 250 with grouping above 100.
    TTimeValue v;
    const TDateTime day = EncodeDate(2024, 1, 1);
    // Hour 5 of the first day is the single outlier; h = 29, the same hour of the second day, gets
    // 29 % 24 = 5. The loop runs to 48 inclusive, so the last point is the midnight that closes
    // the second day.
    for (int h = 0; h <= 48; ++h) v.InsertTimeValue(day + h / 24.0, h == 5 ? 250.0 : double(h % 24));
    TCarpetSetupParams s = CarpetDefaultSetup(v);
    EXPECT_EQ(s.NumOfLegends, 10) << "at most ten intervals";
    EXPECT_TRUE(s.DatesOnVertAxis);
    EXPECT_FALSE(s.VertAxisStartsFromTop);
    // With a step of 60 minutes a day has 24 cells. The closing midnight point must not open a
    // third day, hence two days from 49 points.
    TCarpetCells plain = BuildCarpetCells(v, 60, s);
    ASSERT_EQ(plain.Days, 2);
    ASSERT_EQ(plain.Steps, 24);
    EXPECT_EQ(plain.At(0, 5), 250.0);
    // Cells are addressed by day and then step, both from 0: day 1, step 23 is h = 47, and 47 % 24
    // = 23.
    EXPECT_EQ(plain.At(1, 23), 23.0);
    s.ExtremeValues = true;
    // The limit lies between the ordinary values (0 to 23) and the outlier, so 250 is the one
    // value it cuts.
    s.ExtremeAbove = 100;
    const TCarpetCells grouped = BuildCarpetCells(v, 60, s);
    EXPECT_EQ(grouped.At(0, 5), 100.0);
    // The maximum has to drop from 250 to 100 along with the cell. The colour scale runs from Min
    // to Max, so with the old maximum the grouped cell would get a colour from the middle of the
    // scale.
    EXPECT_EQ(grouped.Max, 100.0);
    EXPECT_EQ(CarpetCellColor(grouped.At(0, 5), grouped.Min, grouped.Max, s), CarpetColor(s.ColorHigh))
        << "the grouped cell takes the colour of the highest values";
}

// An empty fixture: it groups the dialog tests under one name and sets nothing up, as they need
// neither a project nor the main window.
class CarpetSetupDialog : public ::testing::Test {};

TEST_F(CarpetSetupDialog, LimitsRoundTripThroughTheDialog)
{
    // The starting record for all cases. The 4 legends are a marker: no case touches that field,
    // so it must come through Fill and Read unchanged.
    TCarpetSetupParams none;
    none.NumOfLegends = 4;
    none.ExtremeAbove = none.ExtremeBelow = CarpetNoLimit;
    // One row is what the user enters (tick and two texts) and what Read must make of it (the flag
    // and two limits).
    struct TCase {
        const char* Name;
        bool Tick;
        const char* Above;
        const char* Below;
        bool Extreme;
        double WantAbove, WantBelow;
    };
    // The tick and the texts decide together. Ticked with both edits empty counts as no limit at
    // all, a single filled edit is enough to switch the grouping on, and without the tick a typed
    // 80 is dropped. "1,250.5" shows that the thousands separator is accepted on input.
    const TCase cases[] = {
        {"ticked, both empty", true, "", "", false, CarpetNoLimit, CarpetNoLimit},
        {"only above", true, "1,250.5", "", true, 1250.5, CarpetNoLimit},
        {"both", true, "80", "-3", true, 80, -3},
        {"not ticked", false, "80", "", false, CarpetNoLimit, CarpetNoLimit},
    };
    for (const TCase& c : cases) {
        // A new dialog for each case, so that no text or tick is carried over from the case
        // before.
        TCarpetSetupfrm dlg;
        dlg.Fill(none);
        EXPECT_FALSE(dlg.cbExtreme->isChecked()) << "no limits: not ticked";
        EXPECT_TRUE(dlg.edExtremeAbove->text().isEmpty());
        dlg.cbExtreme->setChecked(c.Tick);
        dlg.edExtremeAbove->setText(QLatin1String(c.Above));
        dlg.edExtremebelow->setText(QLatin1String(c.Below));
        TCarpetSetupParams p = none;
        dlg.Read(p);
        EXPECT_EQ(p.ExtremeValues, c.Extreme) << c.Name;
        EXPECT_EQ(p.ExtremeAbove, c.WantAbove) << c.Name;
        EXPECT_EQ(p.ExtremeBelow, c.WantBelow) << c.Name;
        EXPECT_EQ(p.NumOfLegends, 4) << c.Name;
    }
    // A record with a limit opens ticked, showing it with one decimal.
    TCarpetSetupParams limited = none;
    // This record differs from the one without limits in this field alone, so the tick below must
    // follow from the limit itself. The edit rounds for display: 1234.56 becomes 1,234.6.
    limited.ExtremeAbove = 1234.56;
    TCarpetSetupfrm dlg;
    dlg.Fill(limited);
    EXPECT_TRUE(dlg.cbExtreme->isChecked());
    EXPECT_EQ(dlg.edExtremeAbove->text(), QStringLiteral("1,234.6"));
    // Clearing the tick empties both edits.
    dlg.cbExtreme->setChecked(false);
    // The text was filled a moment ago by Fill, so an empty edit here is the effect of clearing
    // the tick.
    EXPECT_TRUE(dlg.edExtremeAbove->text().isEmpty());
}

TEST_F(CarpetSetupDialog, CancelReturnsTheRecordUnchanged)
{
    // The fields that the dialog edits below get values different from what is entered there (7
    // legends against 2, vertical dates against horizontal), so a leaked edit would show in the
    // comparison.
    TCarpetSetupParams p;
    p.ColorHigh = 0x0000FF;
    p.NumOfLegends = 7;
    p.DatesOnVertAxis = true;
    p.ExtremeAbove = p.ExtremeBelow = CarpetNoLimit;
    const TCarpetSetupParams before = p;
    // The handler has to be set before the dialog is opened, because EditCarpetSetup does not
    // return until the modal dialog is closed. It changes two controls first, since a Cancel
    // without edits would prove nothing.
    test::DriveModal([](QWidget* W) {
        auto* d = qobject_cast<TCarpetSetupfrm*>(W);
        ASSERT_NE(d, nullptr);
        d->edNumberOfLegends->setValue(2);
        d->rbDatesHorizontal->setChecked(true);
        test::ClickButton(W, QStringLiteral("Cancel"));
    });
    EditCarpetSetup(p);
    EXPECT_EQ(p, before);
}

// --- the windows in the started program ----------------------------------------------------------

class StartedWeatherForms : public MainWindowFiles {
protected:
    // Order matters here: the base brings up the program and its project, then the calculation
    // period is set, then T is added before F, whose formula refers to T by its symbol. The
    // calculation's internal data is updated last, when both items and the formula exist.
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        TKVMain& alt = Alt();
        // Node 200 carries the TExtCond data, and the groups that Group() searches are its direct
        // children.
        TExtCond* cond = dynamic_cast<TExtCond*>(alt.SubDataById(200)->BaseData());
        ASSERT_NE(cond, nullptr);
        // The period is the whole of 2024, 366 days. The carpet test relies on this length: it
        // falls in the range where the date axis steps by months.
        cond->SetCalcStart(EncodeDate(2024, 1, 1));
        cond->SetCalcEnd(EncodeDate(2025, 1, 1));
        T = Add("TExtCondSubDataTimeSeries", 10, "TExtCondWeatherForm", "Outside", "T");
        // Several tests count on exactly these two points, 5 and 7, to tell untouched data from
        // edited or typed lines.
        T->WeatherData().InsertTimeValue(EncodeDate(2024, 1, 1), 5);
        T->WeatherData().InsertTimeValue(EncodeDate(2024, 1, 2), 7);
        F = Add("TExtCondSubDataTimeSeriesFunctions", 15, "TTSfunctionsfrm", "Doubled", "F");
        F->SetFuncFormular(QStringLiteral("T(_)*2"));
        GetExtCondCalc()->UpdateInternalData(1, 0);
    }
    // The hook is cleared because tests assign lambdas that capture their local variables by
    // reference, and those are gone once the test body has ended. The graph windows are closed
    // before the base tears down the rest.
    void TearDown() override
    {
        OnInvestigatorShown() = nullptr;
        CloseEnergyUnitsTimeSeriesForms();
        MainWindowFiles::TearDown();
    }
    // Looks the first entry up on each call instead of keeping it, so it also fits after a project
    // has been closed and another loaded. It needs an open project.
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    // Finds a group by the class name of its data among the direct children of node 200; deeper
    // levels are not searched. The result is null when the node or the group is absent, which
    // Click() reports as a failure.
    static TKVSubData* Group(const char* DataClass)
    {
        TKVSubData* ext = Alt().SubDataById(200);
        for (int32_t i = 0; ext && i < ext->SubData().Count(); ++i)
            if (ext->SubData().Items(i).DataClassName() == QLatin1String(DataClass)) return &ext->SubData().Items(i);
        return nullptr;
    }
    // Creates an item under the named group and gives it its symbol. The form class name passed
    // here is what later decides which window Open() finds. A result of another type is recorded
    // as a failure and returned as null.
    static TExtCondWeather* Add(const char* GroupClass, int32_t Type, const char* Form, const char* Name, const char* Symbol)
    {
        TKVBaseData* d = Alt().NewData(Group(GroupClass), Type, true, QStringLiteral("New"), QLatin1String(Name),
                                       QStringLiteral("TExtCondWeather"), QLatin1String(Form), nullptr, nullptr, true, true,
                                       false, false, 0, QLatin1String(Symbol), QLatin1String(Name));
        auto* w = dynamic_cast<TExtCondWeather*>(d);
        EXPECT_NE(w, nullptr);
        if (w) w->SetSymbol(QLatin1String(Symbol));
        return w;
    }
    // Stands in for a mouse click on a tree node. The tree and its model are brought up to date
    // first, so that a node added since the last click has an index. The click handler is then
    // called directly after the node is made current. A failed ASSERT leaves this helper only, and
    // the calling test goes on.
    void Click(TKVSubData* Node)
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        ASSERT_NE(dm, nullptr);
        ASSERT_NE(Node, nullptr);
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        ASSERT_TRUE(i.isValid());
        dm->DataTree()->setCurrentIndex(i);
        dm->TreeView1Click();
    }
    // Clicks the item's node and casts the form that is then active to the expected class. A
    // function with a return value cannot use ASSERT, so a wrong window gives a recorded failure
    // and null, and the callers assert on the pointer before using it.
    template <class W>
    W* Open(TExtCondWeather* Item)
    {
        Click(Alt().GetSubData(Item));
        auto* f = dynamic_cast<W*>(ActiveDataForm(Alt()));
        EXPECT_NE(f, nullptr) << "the node's form class picks the window";
        return f;
    }
    // Another node clicked: the window writes its item.
    void Leave() { Click(Group("TExtCondSubDataTimeSeries")); }

    // The points of the first line of the item's graph window (empty without one).
    static std::vector<QPointF> Graph(const QString& Key)
    {
        std::vector<QPointF> out;
        // Windows are found by the item's data name, not by its pointer. No window, no chart and
        // no series all lead to the same empty result, so callers check for empty before taking
        // front().
        TEnergyUnitsTimeSeriesForm* w = EnergyUnitsTimeSeriesFormOf(Key);
        TKxChart* c = w ? w->GetChart(0) : nullptr;
        if (!c || c->SeriesCount() == 0) return out;
        const TChartSeriesData& d = c->Series(0)->Data();
        // X and Y are parallel arrays. Entries whose Y is NaN carry no value and are left out, so
        // the result can be shorter than the series.
        for (int32_t i = 0; i < d.Count(); ++i)
            if (!std::isnan(d.Y[size_t(i)])) out.emplace_back(d.X[size_t(i)], d.Y[size_t(i)]);
        return out;
    }

    // Both items belong to the project opened in SetUp and are not deleted here. After that
    // project is closed the pointers must not be used; the carpet test looks its item up again by
    // symbol.
    TExtCondWeather* T = nullptr;
    TExtCondWeather* F = nullptr;
};

TEST_F(StartedWeatherForms, TheSeriesWindowWritesOnlyWhatWasEditedAndRenamesTheSymbolEverywhere)
{
    TExtCondWeatherForm* form = Open<TExtCondWeatherForm>(T);
    ASSERT_NE(form, nullptr);
    TEditTimeSeriesForm* ed = form->fEditTimeSeriesForm;
    EXPECT_EQ(ed->parentWidget()->objectName(), QStringLiteral("paTS"));
    ASSERT_EQ(ed->Model->rowCount(), 2);
    EXPECT_EQ(ed->vSymbol->text(), QStringLiteral("T"));
    EXPECT_EQ(ed->vLatitude->text(), QStringLiteral("<Undefined>")) << "a series without location";
    // Both flags are cleared after the window has opened, so that a set flag afterwards can be put
    // down to leaving it and not to the setup.
    T->SetCalcChanged(false);
    T->SetUpdateTimeseries(false);
    Leave();
    EXPECT_FALSE(T->GetCalcChanged()) << "nothing edited";
    EXPECT_FALSE(T->LocationDefined()) << "the undefined location is stored back";
    EXPECT_EQ(T->WeatherData().Count(), 2);

    form = Open<TExtCondWeatherForm>(T);
    ASSERT_NE(form, nullptr);
    // The editor is fetched again from the newly opened form rather than reused from the first
    // visit.
    ed = form->fEditTimeSeriesForm;
    ed->vSymbol->setText(QStringLiteral("T2"));
    // Goes through the model's edit role, the way a table cell's editor stores its text. Row 1 is
    // the second point, which changes from 7 to 9.
    ASSERT_TRUE(ed->Model->setData(ed->Model->index(1, TTimeSeriesTableModel::colValue), QStringLiteral("9"), Qt::EditRole));
    Leave();
    EXPECT_EQ(T->Symbol(), QStringLiteral("T2"));
    // F was never opened in this test: its formula T(_)*2 is rewritten because T's window stored a
    // new symbol.
    EXPECT_TRUE(F->FuncFormular().contains(QStringLiteral("T2(_)"))) << F->FuncFormular().toStdString();
    EXPECT_TRUE(T->GetCalcChanged()) << "a value was edited";
    EXPECT_EQ(T->WeatherData().ValuesArray().back(), 9.0);
}

// "Add new time series" of the group window, then Cancel in the new item's dialog: the
// item goes again; OK keeps it.
TEST_F(StartedWeatherForms, ANewSeriesCancelledInItsDialogIsRemovedAgain)
{
    TKVSubData* series = Group("TExtCondSubDataTimeSeries");
    ASSERT_NE(series, nullptr);
    // Counted once, before the loop, so the order of the buttons matters: Cancel must leave this
    // number, and OK then adds one to it.
    const int32_t before = series->SubData().Count();
    for (const char* button : {"Cancel", "OK"}) {
        SCOPED_TRACE(button);
        Click(series);
        // Fetched again in each round, after the click that brings the group's menu up.
        TKVBaseForm* group = DataTreeMenuForm();  // the group's item menu
        ASSERT_NE(group, nullptr);
        QString shown;
        // Set before the menu entry is triggered, since the new item's dialog blocks until a
        // button is pressed. The title stays empty if no dialog appears, which the check below
        // catches.
        test::DriveModal([&](QWidget* W) {
            shown = W->windowTitle();
            test::ClickButton(W, QLatin1String(button));
        });
        group->MenuItem(QStringLiteral("AddItem"))->trigger();
        EXPECT_FALSE(shown.isEmpty()) << "the new item's dialog was shown";
        EXPECT_EQ(series->SubData().Count(), before + (QLatin1String(button) == QLatin1String("OK") ? 1 : 0));
    }
}

// A new series holds one line of 0 at the calculation start; the import wizard's lines
// take its place instead of giving the first hour twice.
TEST_F(StartedWeatherForms, TheImportWizardReplacesTheNewSeriesPlaceholderLine)
{
    TKVSubData* series = Group("TExtCondSubDataTimeSeries");
    ASSERT_NE(series, nullptr);
    Click(series);
    // The items present before the addition. The new one is then recognised as the pointer not in
    // this set, wherever the tree has placed it.
    std::set<TKVBaseData*> old;
    for (int32_t i = 0; i < series->SubData().Count(); ++i) old.insert(series->SubData().Items(i).BaseData());
    test::DriveModal([](QWidget* W) { test::ClickButton(W, QStringLiteral("OK")); });
    ASSERT_NE(DataTreeMenuForm(), nullptr);
    DataTreeMenuForm()->MenuItem(QStringLiteral("AddItem"))->trigger();
    TExtCondWeather* item = nullptr;
    for (int32_t i = 0; i < series->SubData().Count(); ++i)
        if (!old.count(series->SubData().Items(i).BaseData()))
            item = dynamic_cast<TExtCondWeather*>(series->SubData().Items(i).BaseData());
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->WeatherData().Count(), 1);
    EXPECT_EQ(item->WeatherData().Times().front(), EncodeDate(2024, 1, 1));
    EXPECT_EQ(item->WeatherData().ValuesArray().front(), 0.0);

    const QString csv = FDir + QStringLiteral("/hours.csv");
    {
        // The inner block closes the file at its end, so the lines are written out before the
        // wizard reads them.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first line has the same time as the placeholder, 1 January 2024 00:00, but the value
        // 5 instead of 0. This is the collision the test is about.
        f.write("Time;Value\n01-01-2024 00:00;5\n01-01-2024 01:00;6\n01-01-2024 02:00;7\n");
    }
    // Stores a default set-up first, so that the reading of the file does not depend on separators
    // left behind by an earlier import.
    WriteImportDataSetup(TTSImportDataSetup{});  // day first, ";", "-", ":", "."
    TExtCondWeatherForm* form = Open<TExtCondWeatherForm>(item);
    ASSERT_NE(form, nullptr);
    TEditTimeSeriesForm* ed = form->fEditTimeSeriesForm;
    ASSERT_EQ(ed->Model->rowCount(), 1);
    // Two dialogs follow one another, with one handler each: the first types the file name into
    // the wizard and starts the import, the second answers the question with Yes. Both have to be
    // in place before the wizard button is clicked.
    test::DriveModals({[&](QWidget* W) {
                           auto* wizard = qobject_cast<TTimeSeriesImportForm*>(W);
                           ASSERT_NE(wizard, nullptr);
                           QTest::keyClicks(wizard->teFilename, csv);
                           QTest::mouseClick(wizard->ImportBtn, Qt::LeftButton);
                       },
                       [](QWidget* W) { test::ClickButton(W, QStringLiteral("Yes")); }});
    QTest::mouseClick(ed->PasteWizBtn, Qt::LeftButton);
    // Three rows and not four: adding the file's lines to the placeholder would have kept the row
    // of 0.
    ASSERT_EQ(ed->Model->rowCount(), 3);
    EXPECT_EQ(ed->Model->Line(0).Time, EncodeDate(2024, 1, 1));
    EXPECT_EQ(ed->Model->Line(0).Value, 5.0);
    EXPECT_EQ(ed->Model->Line(2).Value, 7.0);
    Leave();
    // The rows were checked in the editor's model so far; leaving the window has to carry the same
    // three to the item.
    ASSERT_EQ(item->WeatherData().Count(), 3);
    EXPECT_EQ(item->WeatherData().ValuesArray().front(), 5.0);
}

TEST_F(StartedWeatherForms, NeutralScalingAndNoIndexAreStoredAndABadFieldKeepsTheItemWhole)
{
    // Scaling starts switched on with values that are all away from neutral, so the neutral values
    // expected later cannot be left over from the start.
    T->SetScalingFlag(true);
    T->SetScalingOffset(3);
    T->SetScalingGradient(2);
    T->SetScalingUnit(QStringLiteral("K"));
    TExtCondWeatherForm* form = Open<TExtCondWeatherForm>(T);
    ASSERT_NE(form, nullptr);
    TEditTimeSeriesForm* ed = form->fEditTimeSeriesForm;
    EXPECT_TRUE(ed->cbModifying->isChecked());
    ed->cbModifying->setChecked(false);
    // Ticked although the list of indexes is empty, the case in which there is nothing to refer
    // to.
    ed->cbDeveloping->setChecked(true);
    ASSERT_EQ(ed->vDevelopingIndex->count(), 0) << "the project has no index";
    Leave();
    EXPECT_FALSE(T->ScalingFlag());
    // Unticking does more than clear the flag: offset 3, gradient 2 and unit K are replaced by 0,
    // 1 and an empty text.
    EXPECT_EQ(T->ScalingOffset(), 0.0);
    EXPECT_EQ(T->ScalingGradient(), 1.0);
    EXPECT_TRUE(T->ScalingUnit().isEmpty());
    // A tick without a chosen index is stored as switched off with index 0, so the item never
    // refers to an index that does not exist.
    EXPECT_FALSE(T->DevelopingFlag());
    EXPECT_EQ(T->DevelopingIndexID(), 0u);

    // An offset that cannot be read: the error is shown and nothing is written.
    form = Open<TExtCondWeatherForm>(T);
    ASSERT_NE(form, nullptr);
    ed = form->fEditTimeSeriesForm;
    ed->cbModifying->setChecked(true);
    ed->vOffset->setText(QStringLiteral("abc"));
    // Symbol and unit are valid edits made next to the unreadable offset. They are there to show
    // that one bad field holds back the good ones too.
    ed->vSymbol->setText(QStringLiteral("TX"));
    ed->vUnit->setText(QStringLiteral("degC"));
    QString shown;
    test::DriveModal([&](QWidget* W) {
        shown = MainWindowFiles::ModalText(W);
        test::ClickButton(W, QStringLiteral("OK"));
    });
    Leave();
    EXPECT_TRUE(shown.contains(QStringLiteral("'abc' is not a valid floating point value"))) << shown.toStdString();
    EXPECT_EQ(T->Symbol(), QStringLiteral("T"));
    EXPECT_TRUE(T->WeatherUnit().isEmpty());
    EXPECT_FALSE(T->ScalingFlag());
    // Renaming reaches into other items, so it must wait until all fields have been read. Had it
    // come first, F would now refer to TX while T kept its old symbol.
    EXPECT_EQ(F->FuncFormular(), QStringLiteral("T(_)*2")) << "no rename before the item is written";
}

TEST_F(StartedWeatherForms, AGraphOfTypedLinesLeavesTheProjectItemAsItWas)
{
    TExtCondWeatherForm* form = Open<TExtCondWeatherForm>(T);
    ASSERT_NE(form, nullptr);
    TEditTimeSeriesForm* ed = form->fEditTimeSeriesForm;
    // The lines are put straight into the editor's array, and UpdateTSTable then shows them. The
    // values 42 and 43 do not occur in the item (5 and 7), so a drawn point tells which data it
    // came from.
    ed->TTVA = {{EncodeDate(2024, 1, 1), 42, 2, 0}, {EncodeDate(2024, 6, 1), 43, 2, 0}};
    ed->UpdateTSTable(tsfLocal);
    ed->vSymbol->setText(QStringLiteral("T3"));
    form->ShowAsGraphics();
    // The item's graph window, on the window's private copy.
    std::vector<QPointF> graph = Graph(T->GetDataName());
    ASSERT_FALSE(graph.empty());
    EXPECT_EQ(graph.front().y(), 42.0);
    EXPECT_TRUE(std::any_of(graph.begin(), graph.end(), [](const QPointF& p) { return p.y() == 43.0; }));
    // The window is found under the item's data name, yet its data is another object. Drawing from
    // T itself would need the typed lines to be written to the project first.
    EXPECT_NE(EnergyUnitsTimeSeriesFormOf(T->GetDataName())->MyData, T);
    EXPECT_EQ(T->WeatherData().Count(), 2);
    EXPECT_EQ(T->WeatherData().ValuesArray().front(), 5.0);
    EXPECT_EQ(T->Symbol(), QStringLiteral("T"));
    EXPECT_EQ(F->FuncFormular(), QStringLiteral("T(_)*2")) << "the graph renames nothing";
    // The editor's own graph button works on the whole planning period as well.
    CloseEnergyUnitsTimeSeriesForms();
    // The earlier graph window has been closed, so the one found below under the same name comes
    // from this button.
    ed->TSGraphicsBtn->click();
    graph = Graph(T->GetDataName());
    ASSERT_FALSE(graph.empty());
    EXPECT_EQ(graph.front().y(), 42.0);
    EXPECT_EQ(T->WeatherData().ValuesArray().front(), 5.0);
}

TEST_F(StartedWeatherForms, TheFunctionWindowArrangesItsModesAndStoresTheCycle)
{
    // An entered pair is planted before the window opens. The count of 0 below is checked before
    // leaving, so it is the opening that empties it.
    F->WeatherData().InsertTimeValue(EncodeDate(2024, 1, 1), 1);
    TTSfunctionsfrm* form = Open<TTSfunctionsfrm>(F);
    ASSERT_NE(form, nullptr);
    TEditTimeSeriesForm* ed = form->fEditTimeSeriesForm;
    EXPECT_EQ(ed->parentWidget()->objectName(), QStringLiteral("paTSFunc"));
    EXPECT_EQ(F->WeatherData().Count(), 0) << "a function's entered pairs are emptied";
    EXPECT_EQ(ed->edFunctionformula->text(), QStringLiteral("T(_)*2"));
    EXPECT_FALSE(form->meBackwardJSON->isVisible()) << "without the setting and a converter";
    // isVisibleTo asks whether the table would show if the editor did, which makes the check
    // independent of the window being on the screen.
    EXPECT_FALSE(ed->ConvTable->isVisibleTo(ed));
    // The carpet of the (empty) table of a function says so.
    QString shown;
    test::DriveModal([&](QWidget* W) {
        shown = MainWindowFiles::ModalText(W);
        test::ClickButton(W, QStringLiteral("OK"));
    });
    ed->buCarpetClick(0);
    EXPECT_TRUE(shown.contains(QStringLiteral("No data found in generated time series function"))) << shown.toStdString();

    ed->SetConversionIndex(1);
    // Index 1 is the conversion table mode, stored as tsfcConvTable. It starts with one parameter,
    // so the second formula field stays hidden until the box is ticked.
    EXPECT_TRUE(ed->ConvTable->isVisibleTo(ed));
    EXPECT_TRUE(ed->la1Parameter->isVisibleTo(ed));
    EXPECT_FALSE(ed->laFunction->isVisibleTo(ed));
    EXPECT_FALSE(ed->edFunctionformula2Parameter->isVisibleTo(ed));
    ed->cbx2Parameter->setChecked(true);
    EXPECT_TRUE(ed->edFunctionformula2Parameter->isVisibleTo(ed));
    // The tick also turns the stacked pages from the one-parameter table to the two-parameter
    // grid.
    EXPECT_EQ(ed->ConvTable->currentWidget(), ed->tsBilinear);
    ed->cbx2Parameter->setChecked(false);

    ed->SetConversionIndex(2);
    // Index 2 is the cycle mode, stored as tsfcCycle. The values then come from the cycle's
    // elements, so the typed formula gives way to a fixed 1 and its field is locked.
    EXPECT_EQ(ed->edFunctionformula->text(), QStringLiteral("1"));
    EXPECT_FALSE(ed->edFunctionformula->isEnabled());
    EXPECT_TRUE(ed->FixedTariffCyclefrm->isVisibleTo(ed));
    ASSERT_EQ(ed->FixedTariffCyclefrm->tvElements->rowCount(), 1);
    EXPECT_EQ(ed->FixedTariffCyclefrm->ElementNames(), QStringList{QStringLiteral("Name_1")});
    Leave();
    EXPECT_EQ(F->TSFConversionType(), tsfcCycle);
    EXPECT_EQ(F->FuncFormular(), QStringLiteral("1"));
    // The cycle is stored as names, values and periods side by side. The one element the editor
    // started with therefore has to appear once in each of the three.
    EXPECT_EQ(F->PeriodNames(), QStringList{QStringLiteral("Name_1")});
    EXPECT_EQ(F->PeriodValuesSL(), QStringList{QStringLiteral("0")});
    ASSERT_EQ(F->Periods().Count(), 1);
    EXPECT_EQ(F->Periods()[0].DayEnd(), 6);
    EXPECT_EQ(F->Periods()[0].HolyDaysStatus(), hdsHDIncl);
}

// With the option on, the function's older JSON form is saved where the program's file
// dialog says (no test hook for the file name): a UTF-8 file with its byte-order mark
// that Python's JSON reader takes.
TEST_F(StartedWeatherForms, TheBackwardsCompatibleJsonGoesWhereTheFileDialogSays)
{
    // Switched on before the window is opened; without it the menu entry stays hidden, as the test
    // above checks.
    QELVerReg()->AXWriteBoolean(QStringLiteral("UI"), QStringLiteral("IncludeBackwardsJSON"), true);
    TTSfunctionsfrm* form = Open<TTSfunctionsfrm>(F);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->meBackwardJSON->isVisible()) << "the option and the program's converter";
    // The expected name has the suffix, whereas the dialog below is given just "doubled": saving
    // has to add .json itself.
    const QString file = FDir + QStringLiteral("/doubled.json");
    bool asked = false;
    test::DriveModal([&](QWidget* W) {
        auto* d = qobject_cast<QFileDialog*>(W);
        ASSERT_NE(d, nullptr) << W->metaObject()->className();
        asked = true;
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        d->setDirectory(FDir);
        // fileNameEdit is the object name Qt gives the name field inside its own file dialog.
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(QStringLiteral("doubled"));
        // QFileDialog declares accept() protected, while it is public in QDialog. The call through
        // the base class is virtual and still runs the file dialog's own version, which checks and
        // takes over the typed name.
        static_cast<QDialog*>(d)->accept();
    });
    form->meBackwardJSON->trigger();
    // The checks inside the handler say nothing if it never ran; this flag makes a missing dialog
    // a failure.
    EXPECT_TRUE(asked);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    const QByteArray bytes = f.readAll();
    // These three bytes are the UTF-8 byte-order mark. The Python call below reads with utf-8-sig,
    // which skips it.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Python's reader (Qt's refuses the coordinates' stored 1.79769313486232e+308).
    QProcess python;
    python.start(test::Python3(), {QStringLiteral("-c"),
                                   QStringLiteral("import json,sys; print(json.load(open(sys.argv[1], encoding='utf-8-sig'))['Function'])"),
                                   file});
    ASSERT_TRUE(python.waitForFinished(30000));
    // A file that is not valid JSON, or one without the key Function, makes the script end with an
    // error, and its message is then printed here.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The comparison is made after trimming, because print() ends its output with a line break.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QStringLiteral("T(_)*2"));
}

TEST_F(StartedWeatherForms, TheFunctionWindowTakesTheTableOfItsModeAndRenamesItsSymbol)
{
    F->SetColor(1234567);
    // A row for the one-parameter table, there to be displaced later. The reference points into
    // the table and must not be used after Leave(), which empties it.
    TConversionItem& old = F->Conversiontable().Add();
    old.SetConvInput(1);
    old.SetConvOutput(2);
    TTSfunctionsfrm* form = Open<TTSfunctionsfrm>(F);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(F->Color(), F->AGetColor()) << "the placeholder colour is replaced";
    TEditTimeSeriesForm* ed = form->fEditTimeSeriesForm;
    ASSERT_EQ(ed->ConversionRows().size(), 1u);
    ed->SetConversionIndex(1);
    ed->cbx2Parameter->setChecked(true);
    ed->edFunctionformula2Parameter->setText(QStringLiteral("T(_)"));
    ed->vSymbol->setText(QStringLiteral("F2"));
    Leave();
    EXPECT_EQ(F->TSFConversionType(), tsfcConvTable);
    EXPECT_TRUE(F->FuncFormular2ParamChecked());
    EXPECT_EQ(F->Conversiontable().Count(), 0) << "the two-parameter grid replaces the one-parameter table";
    // No cell of the grid was typed into, so this is how an unfilled cell is stored, as distinct
    // from an entered 0.
    EXPECT_EQ(F->BiInterPolMat().GetItem(0, 0), -2147483647.0);
    EXPECT_EQ(F->Symbol(), QStringLiteral("F2"));
}

TEST_F(StartedWeatherForms, TheFunctionWindowPreviewsItsFormulaFollowsItsUnitAndAsksForRoom)
{
    TTSfunctionsfrm* form = Open<TTSfunctionsfrm>(F);
    ASSERT_NE(form, nullptr);
    TEditTimeSeriesForm* ed = form->fEditTimeSeriesForm;
    // The captions follow the editor's unit and symbol while the window shows the item.
    EXPECT_TRUE(form->UnitTimer->isActive());
    ed->vUnit->setText(QStringLiteral("kW"));
    ed->vSymbol->setText(QStringLiteral("F2"));
    // The timer's handler is called directly, so the test does not have to wait for a tick.
    form->UnitTimerTimer();
    EXPECT_EQ(ed->tsLinear->horizontalHeaderItem(1)->text(), QStringLiteral("Converted to [kW]"));
    EXPECT_EQ(form->lDataName->text(), F->GetDataName() + QStringLiteral("   [F2]"));
    // The symbol is put back, because the window is written at the end of the test and would
    // otherwise rename the item.
    ed->vSymbol->setText(QStringLiteral("F"));

    // Leaving the formula field: the table shows the generated values of the new formula
    // (the generation's window of no grid point: the calculation start and end).
    ed->edFunctionformula->setText(QStringLiteral("2") + FormatSettings().DecimalSeparator + QStringLiteral("5"));
    // Emptied first, so that the two lines found afterwards must have been generated by leaving
    // the field.
    ed->TTVA.clear();
    form->edFunctionformulaExit();
    ASSERT_EQ(ed->TTVA.size(), 2u);
    // The formula is the constant 2.5, entered with the decimal separator in force, so the value
    // does not depend on T's points.
    EXPECT_DOUBLE_EQ(ed->TTVA.front().Value, 2.5);
    EXPECT_EQ(ed->TTVA.front().Time, GetExtCondCalc()->CalcStartTime());
    EXPECT_EQ(ed->TTVA.back().Time, GetExtCondCalc()->CalcEndTime());
    EXPECT_EQ(F->FuncFormular(), QStringLiteral("T(_)*2")) << "the project's item waits for the window to write it";
    // A formula that does not compile is reported, and the table keeps its lines.
    ed->edFunctionformula->setText(QStringLiteral("T(_)*+"));
    QString said;
    test::DriveModal([&](QWidget* W) {
        said = MainWindowFiles::ModalText(W);
        test::ClickButton(W, QStringLiteral("OK"));
    });
    form->edFunctionformulaExit();
    EXPECT_FALSE(said.isEmpty());
    // Still the lines of the previous formula: a failed compilation must not clear or replace
    // them.
    EXPECT_DOUBLE_EQ(ed->TTVA.front().Value, 2.5);
    // A formula that compiles again, different from the stored one, so that the last check can see
    // the window being written.
    ed->edFunctionformula->setText(QStringLiteral("T(_)*3"));

    // Squeezed below what the editor needs, the window asks for more room; given it, not.
    // The data window's page holds the form in a scroll area, which would size it to its
    // view: the form is taken out for the squeeze and given back after.
    QWidget holder;
    QScrollArea* scroll = nullptr;
    // Climbs the parents to the nearest scroll area; the pointer stays null if there is none, and
    // the form is then simply moved by setParent.
    for (QWidget* w = form->parentWidget(); w && !scroll; w = w->parentWidget()) scroll = qobject_cast<QScrollArea*>(w);
    // Read before the form is taken out, since taking it out changes its parent. It is needed for
    // the way back when no scroll area was found.
    QWidget* oldParent = form->parentWidget();
    // takeWidget hands the form over to the caller, so the scroll area neither resizes nor deletes
    // it from here on.
    if (scroll) scroll->takeWidget();
    form->setParent(&holder);
    // Larger than the 1900 by 1300 the form is given later, so the holder does not limit either
    // size.
    holder.resize(2000, 1400);
    form->setGeometry(0, 0, 120, 90);
    holder.show();
    // Changing the parent hides a widget in Qt, so the form has to be shown again explicitly.
    form->show();
    // Lets the pending resize and layout events run, so that the answers below refer to the new
    // size.
    QApplication::processEvents();
    EXPECT_TRUE(form->WantsToBeWidder());
    EXPECT_TRUE(form->WantsToBeHigher());
    form->setGeometry(0, 0, 1900, 1300);
    QApplication::processEvents();
    EXPECT_FALSE(form->WantsToBeWidder());
    EXPECT_FALSE(form->WantsToBeHigher());
    // The form has to go back before the test ends: as a child of the local holder it would be
    // deleted together with it.
    if (scroll)
        scroll->setWidget(form);
    else
        form->setParent(oldParent);

    // Writing the item stops the timer.
    Leave();
    // The form is still asked after it was left, so leaving has to stop the timer itself; it
    // cannot count on the form being destroyed.
    EXPECT_FALSE(form->UnitTimer->isActive());
    EXPECT_EQ(F->FuncFormular(), QStringLiteral("T(_)*3"));
}

TEST_F(StartedWeatherForms, TheConversionGraphFollowsItsTableOpensTheChartEditorAndHintsAfterAPause)
{
    TTSfunctionsfrm* form = Open<TTSfunctionsfrm>(F);
    ASSERT_NE(form, nullptr);
    TEditTimeSeriesForm* ed = form->fEditTimeSeriesForm;
    ed->SetConversionIndex(1);
    // Given in falling input order on purpose: the graph must start with 0 and not with the first
    // row of the table.
    ed->SetConversionRows({{10, 200}, {0, 100}});
    ASSERT_NE(ed->chConversion, nullptr);
    // value(0) gives null for an empty list where at(0) would not be allowed, so a chart without a
    // series ends in the assertion below.
    auto* line = qobject_cast<QLineSeries*>(ed->chConversion->chart()->series().value(0));
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->count(), 2);
    EXPECT_EQ(line->at(0), QPointF(0, 100)) << "drawn in input order";
    // A row typed into the table joins the graph.
    ed->tsLinear->insertRow(2);
    ed->tsLinear->setItem(2, 0, new QTableWidgetItem(QStringLiteral("5")));
    // The cell that completes the row; the table takes ownership of both new cells.
    ed->tsLinear->setItem(2, 1, new QTableWidgetItem(QStringLiteral("120")));
    // Asked of the same series object as before: the update has to change its points in place, and
    // the pointer would no longer hold if the series were replaced.
    ASSERT_EQ(line->count(), 3);
    // Input 5 lies between 0 and 10, so the row typed last becomes the middle point.
    EXPECT_EQ(line->at(1), QPointF(5, 120));

    // A double click opens the program's chart editor on this chart.
    QString editor;
    // Notes which dialog came up and closes it at once, as the double click does not return while
    // the editor is open.
    test::DriveModal([&](QWidget* W) {
        editor = W->objectName();
        if (auto* d = qobject_cast<QDialog*>(W)) d->reject();
    });
    form->show();
    ed->chConversion->show();
    // A chart view is a scroll area that takes its mouse events on the viewport, so the click is
    // sent there and not to the view.
    QTest::mouseDClick(ed->chConversion->viewport(), Qt::LeftButton);
    EXPECT_EQ(editor, QStringLiteral("ChartEditor"));

    // A point's hint waits 500 ms for the mouse to rest.
    emit line->hovered(QPointF(5, 120), true);
    // The signal is emitted by hand, which avoids placing the mouse on a point. The text is ready
    // at once and just its display waits for the timer, so the test needs no pause.
    EXPECT_TRUE(ed->FHintTimer->isActive());
    EXPECT_EQ(ed->FHintTimer->interval(), 500);
    EXPECT_EQ(ed->FPendingHint, QStringLiteral("Input: 5\nOutput: 120"));
    emit line->hovered(QPointF(5, 120), false);
    EXPECT_FALSE(ed->FHintTimer->isActive()) << "leaving the point drops the hint";
}

TEST_F(StartedWeatherForms, TheCarpetsSetupIsSavedWithTheProjectAndItsPageCarriesTheTitle)
{
    // Holds shared pointers, so the documents outlive the preview request that brings them.
    std::vector<std::shared_ptr<const TReportDocument>> printed;
    // The preview hook is global. The old one is kept and put back right after the carpet call,
    // before the next assertion could leave the test with a lambda that refers to its locals.
    const auto savedPreview = ReportWindowHooks().ShowPreview;
    ReportWindowHooks().ShowPreview = [&](TReportPreviewRequest& r) { printed.push_back(r.Document); };
    int shown = 0;
    // Runs while the investigator is open. The order inside is fixed: a handler for the set-up
    // dialog, the set-up, the printing, and at the end a handler that closes the investigator
    // itself. Setting the last one earlier would put it in the way of the set-up dialog.
    OnInvestigatorShown() = [&](TTimeSeriesInvestigatorForm& inv) {
        ++shown;
        EXPECT_EQ(inv.lDataFrom, dfWeather);
        EXPECT_FALSE(inv.CSPParam.VertAxisStartsFromTop) << "the default set-up";
        test::DriveModal([](QWidget* W) {
            auto* d = qobject_cast<TCarpetSetupfrm*>(W);
            ASSERT_NE(d, nullptr);
            // Two settings that differ from the defaults, one checked on the item and the other
            // after reloading.
            d->rbTop->setChecked(true);
            d->edNumberOfLegends->setValue(3);
            test::ClickButton(W, QStringLiteral("OK"));
        });
        inv.SetupClick();
        inv.PrintClick();
        test::DriveModal([](QWidget* W) { static_cast<QDialog*>(W)->reject(); });
    };
    TExtCondWeatherForm* form = Open<TExtCondWeatherForm>(T);
    ASSERT_NE(form, nullptr);
    // Returns once the investigator has been closed, so the count and the printed document are
    // complete afterwards.
    form->ShowAsCarpet();
    ReportWindowHooks().ShowPreview = savedPreview;
    ASSERT_EQ(shown, 1);
    // The investigator was closed with reject, yet the set-up is kept: it was confirmed in its own
    // dialog and is on the project's item before the window is left.
    EXPECT_TRUE(T->TSInvestigateSetUPUsed());
    EXPECT_TRUE(T->TSInvestigateSetUP().TimeSeriesCarpetSetup.VertAxisStartsFromTop);

    // The printed page, read back by poppler.
    ASSERT_EQ(printed.size(), 1u);
    // The report document is rendered to a file and its text extracted, so the checks see what is
    // on the page and not the document's structure.
    const QString pdf = FDir + "/carpet.pdf";
    TReportPdfRenderer().Render(*printed[0], pdf);
    const QString text = QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
    EXPECT_TRUE(text.contains(QStringLiteral("CarpetView: ") + T->GetDataName() + QStringLiteral(","))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("01/02/24"))) << "a year of values: the date axis steps by months";

    // Saved and reopened, the next investigator opens with it.
    Leave();
    FChoose = FDir + "/carpet.kxpx";
    // From here the fixture's T and F must not be used: the project they belong to is closed, and
    // the loaded one has items of its own.
    ASSERT_TRUE(FForm->SaveProject(true));
    ASSERT_TRUE(FForm->CloseBtnClick());
    ASSERT_TRUE(FForm->LoadProject(FChoose, false));
    TExtCondCalc* calc = GetExtCondCalc();
    ASSERT_NE(calc, nullptr);
    calc->UpdateInternalData(1, 0);
    // Looked up by symbol, after the calculation data has been updated for the loaded project.
    TExtCondWeather* again = calc->GetWeatherBySymbol(QStringLiteral("T"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->TSInvestigateSetUPUsed());
    EXPECT_EQ(again->TSInvestigateSetUP().TimeSeriesCarpetSetup.NumOfLegends, 3);
    // Replaces the first hook, which would open the set-up dialog again; this one looks at the
    // loaded set-up and closes the window.
    OnInvestigatorShown() = [&](TTimeSeriesInvestigatorForm& inv) {
        ++shown;
        EXPECT_TRUE(inv.CSPParam.VertAxisStartsFromTop);
        test::DriveModal([](QWidget* W) { static_cast<QDialog*>(W)->reject(); });
    };
    // Two points are enough to open a window. The values are passed in separately from the item,
    // which supplies the set-up.
    TTimeValueAr lines = {{EncodeDate(2024, 1, 1), 1, 0, 0}, {EncodeDate(2024, 1, 3), 2, 0, 0}};
    ShowTimeSeriesInvestigator(again, lines, QStringLiteral("K"), QString(), QString(), QString());
    EXPECT_EQ(shown, 2);
    // An empty series opens no window; one without an item keeps the default set-up.
    ShowTimeSeriesInvestigator(again, {}, QString(), QString(), QString(), QString());
    EXPECT_EQ(shown, 2);
    OnInvestigatorShown() = [&](TTimeSeriesInvestigatorForm& inv) {
        EXPECT_EQ(inv.lDataFrom, dfOther);
        EXPECT_FALSE(inv.CSPParam.VertAxisStartsFromTop);
        test::DriveModal([](QWidget* W) { static_cast<QDialog*>(W)->reject(); });
    };
    // With no item the source is dfOther. The default set-up shows that the saved one belongs to
    // its item and is not simply the last one used.
    ShowTimeSeriesInvestigator(nullptr, lines, QStringLiteral("K"), QStringLiteral("Computed"), QString(), QString());
}

}  // namespace
}  // namespace kx
