// The time-series overview in the started program, opened from the ribbon: the grid's
// kinds, statistics and icons, edits applied with Update (or dropped, or reverted), the
// precedent and dependent frames, the copied text; and the base dialog's toolbar.
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/ChartType.h"
#include "document/ui/KVBaseForm.h"
#include "formula/KVCPersistent.h"
#include "platform/rtl/DateUtils.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/ui/OverviewBaseFormDlg.h"
#include "timeseries/ui/TimeSeriesInvestigatorFrm.h"
#include "timeseries/ui/TimeSeriesOverviewFrm.h"
#include "document/ui/KVMainDataForms.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "results/ui/EnergyUnitsTimeSeriesForm.h"
#include <QtTest/QTest>
#include <QtWidgets/QTreeView>

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <gtest/gtest.h>

#include <map>

namespace kx {
namespace {

using TForm = TTimeSeriesOverviewform;

// Drives the overview of a started program against five known series and checks both the grid and
// the model behind it. SetUp builds T with two values, E without any, F as twice T, K with a
// conversion table and C as a cycle, then calculates them and clears their change flags. A test
// passes its steps to Overview, which opens the dialog through the ribbon, runs them while it is
// modal and closes it. Row turns a series into its grid row. Renames reported to the economy are
// collected in FEconomyTold, through an observer that TearDown puts back.
class TimeSeriesOverview : public MainWindowFiles {
protected:
    // The order matters: period, series and formulas come first, then the calculation, then the
    // clearing of the change flags, so that a test sees only what the dialog itself did.
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        TExtCond* cond = dynamic_cast<TExtCond*>(Alt().SubDataById(200)->BaseData());
        ASSERT_NE(cond, nullptr);
        cond->SetCalcStart(EncodeDate(2024, 1, 1));
        cond->SetCalcEnd(EncodeDate(2025, 1, 1));
        T = Add("TExtCondSubDataTimeSeries", 10, "TExtCondWeatherForm", "Outside", "T");
        // Two values are enough: 5 on the first day and 7 from the second on. Later dates keep the
        // last value, so 1 June reads 7 in the tests.
        T->WeatherData().InsertTimeValue(EncodeDate(2024, 1, 1), 5);
        T->WeatherData().InsertTimeValue(EncodeDate(2024, 1, 2), 7);
        T->SetWeatherUnit(QStringLiteral("°C"));
        E = Add("TExtCondSubDataTimeSeries", 10, "TExtCondWeatherForm", "Empty", "E");
        F = Add("TExtCondSubDataTimeSeriesFunctions", 15, "TTSfunctionsfrm", "Doubled", "F");
        F->SetFuncFormular(QStringLiteral("T(_)*2"));
        F->SetDescription(QStringLiteral("twice the outside"));
        K = Add("TExtCondSubDataTimeSeriesFunctions", 15, "TTSfunctionsfrm", "Table", "K");
        K->SetFuncFormular(QStringLiteral("T(_)"));
        K->SetTSFConversionType(tsfcConvTable);
        C = Add("TExtCondSubDataTimeSeriesFunctions", 15, "TTSfunctionsfrm", "Cycle", "C");
        C->SetFuncFormular(QStringLiteral("1"));
        C->SetTSFConversionType(tsfcCycle);
        // Calculated only after all five series exist, since the formulas of F and K find T
        // through its symbol.
        GetExtCondCalc()->UpdateInternalData(1, 0);
        Alt().FFullUpdateTimeseriesFlag = true;
        GetExtCondCalc()->TimeSeriesFullUpdate();
        // A series whose first year was not calculated.
        E->SetACalcWeatherData(0, nullptr);
        // Creating and filling the series may have marked them as changed; cleared here,
        // GetChanged tells whether an edit in the dialog reached the series.
        for (TExtCondWeather* w : {T, E, F, K, C}) w->SetChanged(false);
        // The observer is shared by the whole program, so the previous one is kept both to be
        // called from the replacement and to be restored afterwards.
        FSavedRename = DataTreeObservers().DataNameChange;
        DataTreeObservers().DataNameChange = [this](TDataNameChangeHook Hook, const QString& Old, const QString& New) {
            // Only the economy's notification is recorded, as "Outside->Inside" for example; each
            // notification is still forwarded, so the other listeners keep working.
            if (Hook == TDataNameChangeHook::EconomyWeather) FEconomyTold << Old + QStringLiteral("->") + New;
            if (FSavedRename) FSavedRename(Hook, Old, New);
        };
    }
    // The replaced observer captures this fixture, so it is taken out before the base class tears
    // down and before the fixture is destroyed.
    void TearDown() override
    {
        DataTreeObservers().DataNameChange = FSavedRename;
        MainWindowFiles::TearDown();
    }
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    // Returns the first child of node 200 with this data class, or null when the node or a
    // matching child does not exist.
    static TKVSubData* Group(const char* DataClass)
    {
        TKVSubData* ext = Alt().SubDataById(200);
        for (int32_t i = 0; ext && i < ext->SubData().Count(); ++i)
            if (ext->SubData().Items(i).DataClassName() == QLatin1String(DataClass)) return &ext->SubData().Items(i);
        return nullptr;
    }
    static TExtCondWeather* Add(const char* GroupClass, int32_t Type, const char* Form, const char* Name, const char* Symbol)
    {
        TKVBaseData* d = Alt().NewData(Group(GroupClass), Type, true, QStringLiteral("New"), QLatin1String(Name),
                                       QStringLiteral("TExtCondWeather"), QLatin1String(Form), nullptr, nullptr, true, true,
                                       false, false, 0, QLatin1String(Symbol), QLatin1String(Name));
        auto* w = dynamic_cast<TExtCondWeather*>(d);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a method that returns one.
        EXPECT_NE(w, nullptr);
        if (w) {
            w->SetSymbol(QLatin1String(Symbol));
            Alt().GetSubData(w)->SetName(QLatin1String(Name));
        }
        return w;
    }
    // The position in the calculator's weather list, which the tests use as the grid's row number;
    // -1 when the series is not listed. It asks the calculator on each call, so the result follows
    // the list as it is at that moment.
    static int32_t Row(const TExtCondWeather* W)
    {
        TExtCondCalc* calc = GetExtCondCalc();
        for (int32_t i = 0; i < calc->GetWeatherCount(); ++i)
            if (calc->GetWeather(i) == W) return i;
        return -1;
    }
    // Opens the overview from the ribbon, runs Body on it and closes it with OK when
    // Body left it open.
    void Overview(const std::function<void(TForm&)>& Body)
    {
        // An ASSERT inside the lambda leaves only the lambda, so this flag is what tells the outer
        // method that the dialog really came up and Body was started.
        bool ran = false;
        // Set up before the action is triggered, because trigger does not return until the modal
        // dialog is closed.
        test::DriveModal([&](QWidget* W) {
            auto* f = dynamic_cast<TForm*>(W);
            ASSERT_NE(f, nullptr) << "the ribbon's button opens the overview";
            ran = true;
            Body(*f);
            // Also reached when an ASSERT in Body fails, since that returns from Body alone; the
            // dialog is then still closed and the test can go on. A Body that cancelled or closed
            // the dialog is left alone.
            if (f->isVisible()) f->OKBtnClick();
        });
        QAction* a = FForm->Ribbon()->Action(QStringLiteral("buTimeSeriesOverview"));
        ASSERT_NE(a, nullptr);
        a->trigger();
        EXPECT_TRUE(ran);
    }

    // Set in SetUp and not deleted here; they point to the objects that NewData created in the
    // first alternative, so a test can compare the model with what the grid shows.
    TExtCondWeather* T = nullptr;
    TExtCondWeather* E = nullptr;
    TExtCondWeather* F = nullptr;
    TExtCondWeather* K = nullptr;
    TExtCondWeather* C = nullptr;
    // One "old->new" entry for each rename the economy was told of, in the order of the calls;
    // still empty if the dialog applied no rename.
    QStringList FEconomyTold;
    std::function<void(TDataNameChangeHook, const QString&, const QString&)> FSavedRename;
};

TEST_F(TimeSeriesOverview, TheGridShowsKindsStatisticsAndInformation)
{
    Overview([&](TForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Time series overview"));
        // One grid row per weather series of the calculator; this is what makes Row valid as a row
        // index.
        ASSERT_EQ(f.tvTimeSeriesOverview->rowCount(), GetExtCondCalc()->GetWeatherCount());
        struct TCase {
            TExtCondWeather* W;
            int32_t Kind;
            bool Editable;
            const char* HintPart;
        };
        // One row for each kind. The empty HintPart of T matches any hint, so for T only the kind
        // and the read-only formula cell are really checked here.
        const TCase cases[] = {
            {T, TForm::kindSeries, false, ""},
            {F, TForm::kindFunction, true, "Comment: twice the outside"},
            {K, TForm::kindFunction, true, "Notice: Conversiontable is present"},
            {C, TForm::kindCycle, false, "Notice: Cycle function is used"},
        };
        for (const TCase& c : cases) {
            const int32_t r = Row(c.W);
            SCOPED_TRACE(c.W->GetDataName().toStdString());
            EXPECT_EQ(f.Kind(r), c.Kind);
            const QTableWidgetItem* fx = f.tvTimeSeriesOverview->item(r, TForm::colFunctionTxt);
            EXPECT_EQ(bool(fx->flags() & Qt::ItemIsEditable), c.Editable);
            // The background is compared only for the cycle, whose cell does show a formula that
            // cannot be edited; T is read-only too but has no formula.
            if (!c.Editable && c.Kind == TForm::kindCycle) {
                EXPECT_EQ(fx->background().color(), f.palette().color(QPalette::Button)) << "read-only on button face";
            }
            EXPECT_TRUE(f.HintList.value(r).contains(QLatin1String(c.HintPart))) << f.HintList.value(r).toStdString();
        }
        EXPECT_EQ(f.CellText(Row(C), TForm::colFunctionTxt), QStringLiteral("1"));
        EXPECT_EQ(f.CellText(Row(T), TForm::colTSUnit), QStringLiteral("°C"));
        // -1 stands for no icon, 0 for a comment alone and 2 for the warning that E gets below.
        EXPECT_EQ(f.IconCode(Row(T)), -1);
        EXPECT_EQ(f.IconCode(Row(F)), 0) << "comment only";

        // No values: empty statistics, the warning icon, and the Value cell left alone.
        const int32_t e = Row(E);
        EXPECT_EQ(f.IconCode(e), 2);
        EXPECT_EQ(f.HintList.value(e), QStringLiteral("Warning: Error in data"));
        for (int col : {TForm::colMin, TForm::colMax, TForm::colMean}) EXPECT_EQ(f.CellText(e, col), QString()) << col;
        // A marker text: when the date changes further down, the grid must skip this cell, as E
        // has no value to put in it.
        f.tvTimeSeriesOverview->item(e, TForm::colCalcTimeValue)->setText(QStringLiteral("kept"));

        // Statistics over the planning period: the function is twice the series.
        const int32_t t = Row(T);
        const int32_t d = Row(F);
        EXPECT_EQ(f.CellText(t, TForm::colMin), QStringLiteral("5.00"));
        EXPECT_EQ(f.CellText(t, TForm::colMax), QStringLiteral("7.00"));
        EXPECT_EQ(f.CellText(d, TForm::colMax), QStringLiteral("14.00"));
        // Compares the unrounded means, because the cell texts carry only two decimals and could
        // hide or create a small difference.
        EXPECT_NEAR(f.SeriesPlanningMean(d), 2 * f.SeriesPlanningMean(t), 1e-9);
        // Only bounds are checked: the mean of a series that goes from 5 to 7 must lie between
        // them, however the first day is weighted.
        EXPECT_GE(f.SeriesPlanningMean(t), 5.0);
        EXPECT_LE(f.SeriesPlanningMean(t), 7.0);
        EXPECT_EQ(f.CellText(t, TForm::colCalcTimeValue), QStringLiteral("5.00")) << "the value at the start";
        // Moving the date refreshes the Value column at once. 1 June lies after the last input, so
        // T shows 7, F shows 2 * 7 = 14, and E keeps its marker text.
        f.edDateTime->setDateTime(DateTimeToQDateTime(EncodeDate(2024, 6, 1)));
        EXPECT_EQ(f.CellText(t, TForm::colCalcTimeValue), QStringLiteral("7.00"));
        EXPECT_EQ(f.CellText(d, TForm::colCalcTimeValue), QStringLiteral("14.00"));
        EXPECT_EQ(f.CellText(e, TForm::colCalcTimeValue), QStringLiteral("kept"));
    });
}

TEST_F(TimeSeriesOverview, RenamesAreAppliedByUpdateOnlyAndACaseChangeIsNoChange)
{
    // OK without Update drops the edit.
    Overview([&](TForm& f) {
        // An edit lives in the grid alone until Update: it enables the button and marks the cell,
        // while the series keeps its name. Closing with OK does not apply it, as the checks after
        // the dialog show.
        f.EditCell(Row(T), TForm::colTsName, QStringLiteral("Inside"));
        EXPECT_TRUE(f.buUpdate->isEnabled());
        EXPECT_TRUE(f.CellChanged(Row(T), TForm::colTsName)) << "the change marker";
    });
    EXPECT_EQ(T->GetDataName(), QStringLiteral("Outside"));
    EXPECT_TRUE(FEconomyTold.isEmpty());

    // Only the case of a symbol: nothing changes.
    Overview([&](TForm& f) {
        // "t" against "T" counts as equal, so Update has nothing to apply: the symbol, the formula
        // using it and the change flag all stay as they were.
        f.EditCell(Row(T), TForm::colTsSymbol, QStringLiteral("t"));
        f.buUpdateClick();
        EXPECT_FALSE(f.buUpdate->isEnabled());
    });
    EXPECT_EQ(T->Symbol(), QStringLiteral("T"));
    EXPECT_EQ(F->FuncFormular(), QStringLiteral("T(_)*2"));
    EXPECT_FALSE(T->GetChanged());

    // Rename, a new symbol and unit with Update: the node, the economy and the formulas follow.
    Overview([&](TForm& f) {
        // Three edits in one row are applied by a single Update. The new symbol must also reach
        // formulas that use the old one, so F turns from T(_)*2 into TI(_)*2, in its grid cell as
        // well as in the model.
        const int32_t r = Row(T);
        f.EditCell(r, TForm::colTsName, QStringLiteral("Inside"));
        f.EditCell(r, TForm::colTsSymbol, QStringLiteral("TI"));
        f.EditCell(r, TForm::colTSUnit, QStringLiteral("K"));
        f.buUpdateClick();
        EXPECT_EQ(f.CellText(r, TForm::colTsName), QStringLiteral("Inside"));
        EXPECT_EQ(f.CellText(Row(F), TForm::colFunctionTxt), QStringLiteral("TI(_)*2"));
    });
    EXPECT_EQ(T->GetDataName(), QStringLiteral("Inside"));
    EXPECT_EQ(Alt().GetSubData(T)->GetName(), QStringLiteral("Inside"));
    // Exactly one entry: neither the dropped edit nor the case change of the earlier openings
    // reported a rename, and this one reported it only once.
    EXPECT_EQ(FEconomyTold, QStringList{QStringLiteral("Outside->Inside")});
    EXPECT_EQ(T->Symbol(), QStringLiteral("TI"));
    EXPECT_EQ(T->WeatherUnit(), QStringLiteral("K"));
    EXPECT_EQ(F->FuncFormular(), QStringLiteral("TI(_)*2"));
    EXPECT_TRUE(T->GetChanged());
}

TEST_F(TimeSeriesOverview, CancelAndTheCloseQuestionRevertToTheOpeningValues)
{
    // Cancel after Update: the opening names come back.
    Overview([&](TForm& f) {
        f.EditCell(Row(T), TForm::colTsName, QStringLiteral("Inside"));
        f.buUpdateClick();
        // Checked before cancelling, to prove that the new name had reached the series and that
        // Cancel really takes back an applied change instead of dropping a pending one.
        EXPECT_EQ(T->GetDataName(), QStringLiteral("Inside"));
        f.CancelBtnClick();
    });
    EXPECT_EQ(T->GetDataName(), QStringLiteral("Outside"));
    // The tree node holds a name of its own, so it has to be reverted together with the series.
    EXPECT_EQ(Alt().GetSubData(T)->GetName(), QStringLiteral("Outside"));

    // Closed through the frame after an edit: "Update changes"; Cancel reverts, Yes applies.
    struct TCase {
        const char* Answer;
        const char* Expected;
    };
    // Cancel comes first because it leaves the name at "Outside", so the second round starts from
    // the same state. Yes then renames the series for good.
    for (const TCase& c : {TCase{"Cancel", "Outside"}, TCase{"Yes", "Inner"}}) {
        QString asked;
        Overview([&](TForm& f) {
            f.EditCell(Row(T), TForm::colTsName, QStringLiteral("Inner"));
            // A second driver inside the first: the question appears while close() is running, so
            // its answer has to be prepared before that call.
            test::DriveModal([&](QWidget* W) {
                asked = MainWindowFiles::ModalText(W);
                test::ClickButton(W, QLatin1String(c.Answer));
            });
            f.close();
            // Both answers close the dialog. Being hidden, it does not get the additional OK click
            // from Overview.
            EXPECT_FALSE(f.isVisible());
        });
        EXPECT_TRUE(asked.contains(QStringLiteral("Update changes"))) << asked.toStdString();
        EXPECT_EQ(T->GetDataName(), QLatin1String(c.Expected)) << c.Answer;
    }
}

TEST_F(TimeSeriesOverview, AFormulaChangedInTheReferenceRecalculatesTheOtherAlternative)
{
    // The new alternative gets its own set of series, so F exists twice from here on, once in each
    // alternative.
    FForm->btCreateAlternativeClick();
    ASSERT_EQ(KVMainList().Count(), 2);
    // Makes the first alternative, the one all fixture pointers belong to, current again;
    // GetExtCondCalc and therefore Row depend on the current one.
    SetCurrentKVMain(KVMainList().Items(0));
    Overview([&](TForm& f) {
        f.EditCell(Row(F), TForm::colFunctionTxt, QStringLiteral("T(_)*3"));
        // The formula applies once the cell's editor has let go.
        QApplication::processEvents();
        // The largest input is 7, so the new formula gives 7 * 3 = 21. No Update is clicked: a
        // formula takes effect when its edit is finished.
        EXPECT_EQ(f.CellText(Row(F), TForm::colMax), QStringLiteral("21.00"));
    });
    EXPECT_EQ(F->FuncFormular(), QStringLiteral("T(_)*3"));
    // Passing the formula on to the other alternative must not leave that one selected.
    EXPECT_EQ(CurrentKVMain(), KVMainList().Items(0));
    TCurrentKVMainGuard keep;
    // From here GetExtCondCalc returns the second alternative's calculator, so the series is
    // looked up by symbol and not through the fixture's pointers.
    SetCurrentKVMain(KVMainList().Items(1));
    TExtCondCalc* other = GetExtCondCalc();
    ASSERT_NE(other, nullptr);
    TExtCondWeather* f2 = other->GetWeatherBySymbol(QStringLiteral("F"));
    ASSERT_NE(f2, nullptr);
    // Proves that this is the copy and not the edited object itself; otherwise the comparison
    // below would say nothing about the other alternative.
    ASSERT_NE(f2, F);
    EXPECT_EQ(f2->FuncFormular(), QStringLiteral("T(_)*3"));
    ASSERT_NE(f2->GetACalcWeatherData(0), nullptr);
    // The calculated values are checked besides the formula, because a copied formula without a
    // recalculation would still hold the old 14.
    EXPECT_DOUBLE_EQ(f2->GetACalcWeatherData(0)->Value(EncodeDate(2024, 6, 1)), 21.0);
}

TEST_F(TimeSeriesOverview, FocusFramesPrecedentsRedAndDependentsGreen)
{
    Overview([&](TForm& f) {
        f.show();
        f.tvTimeSeriesOverview->setCurrentCell(Row(F), TForm::colTsName);
        // Dependents describes a row relative to the focused one: -1 when the focused series uses
        // it, 1 when it uses the focused series, 0 when neither holds.
        EXPECT_EQ(f.Dependents(Row(T)), -1) << "the function uses the series";
        EXPECT_EQ(f.Dependents(Row(K)), 0) << "K uses T, not F";
        // The cell's rectangle is in viewport coordinates, so the viewport is what gets grabbed,
        // and a pixel halfway down the left edge is where the frame must show. The picture is
        // taken after the focus has moved, since the frames depend on it.
        const QRect cell = f.tvTimeSeriesOverview->visualItemRect(f.tvTimeSeriesOverview->item(Row(T), TForm::colTsSymbol));
        QImage shot = f.tvTimeSeriesOverview->viewport()->grab().toImage();
        EXPECT_EQ(QColor(shot.pixel(cell.left(), cell.center().y())), QColor(Qt::red));

        // The same relation seen from the other end: F and K both use T, so both rows turn to 1
        // and are framed green, while the focused row itself gives 0.
        f.tvTimeSeriesOverview->setCurrentCell(Row(T), TForm::colTsName);
        EXPECT_EQ(f.Dependents(Row(F)), 1);
        EXPECT_EQ(f.Dependents(Row(K)), 1);
        EXPECT_EQ(f.Dependents(Row(T)), 0);
        const QRect fcell = f.tvTimeSeriesOverview->visualItemRect(f.tvTimeSeriesOverview->item(Row(F), TForm::colTsSymbol));
        shot = f.tvTimeSeriesOverview->viewport()->grab().toImage();
        EXPECT_EQ(QColor(shot.pixel(fcell.left(), fcell.center().y())), QColor(Qt::green));
    });
}

TEST_F(TimeSeriesOverview, CopiedTextUsesTabsForMarkedRowsAndSemicolonsForTheFocusedOne)
{
    Overview([&](TForm& f) {
        const TDateTime start = EncodeDate(2024, 1, 1);
        // A click in this column toggles the row's mark, so a second click on the same row takes
        // it away again.
        f.CellClick(Row(T), TForm::colShowGraph);
        f.CellClick(Row(F), TForm::colShowGraph);
        f.buExportTSToClipbordClick();
        const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
        // One header line, 366 * 24 = 8784 hours and one more line for the end of the period make
        // 8786. The text has no trailing line break, which would add an empty entry.
        ASSERT_EQ(lines.size(), 1 + 366 * 24 + 1) << "every hour up to and with the end";
        EXPECT_EQ(lines[0], QStringLiteral("Date-Time\tOutside\tDoubled"));
        // The copied values are not formatted like the grid: 5 here, where the cell shows 5.00.
        EXPECT_EQ(lines[1], DateTimeToStr(start) + QStringLiteral("\t5\t10"));
        EXPECT_EQ(lines[2].section(QLatin1Char('\t'), 0, 0), DateTimeToStr(start + 1.0 / 24));

        // A marked series without values gives empty fields.
        f.CellClick(Row(E), TForm::colShowGraph);
        // The map sorts by row number, so the expected fields come out in grid order without the
        // test assuming which row each series has.
        std::map<int32_t, QString> fields = {{Row(T), "5"}, {Row(E), ""}, {Row(F), "10"}};
        QString expected = DateTimeToStr(start);
        for (const auto& [row, text] : fields) expected += QLatin1Char('\t') + text;
        // Section 0 is the header, so section 1 is the first hour.
        EXPECT_EQ(f.ClipboardText().section(QLatin1Char('\n'), 1, 1), expected);

        // No mark: the focused series after ";".
        for (int32_t r : {Row(T), Row(F), Row(E)}) f.CellClick(r, TForm::colShowGraph);
        f.tvTimeSeriesOverview->setCurrentCell(Row(F), TForm::colTsName);
        const QStringList one = f.ClipboardText().split(QLatin1Char('\n'));
        EXPECT_EQ(one[0], QStringLiteral("Date-Time\tDoubled"));
        // Only the data lines switch to the semicolon; the header above keeps its tab.
        EXPECT_EQ(one[1], DateTimeToStr(start) + QStringLiteral(";10"));
    });
}

TEST_F(TimeSeriesOverview, ChartsCarpetAndFormulaButtonsWorkOnTheChosenSeries)
{
    // What one call of the graph hook received, so the tests can compare calls without a real
    // graph window.
    struct TShown {
        std::vector<TPersistent*> Items;
        TChartType Type = ctLines;
        bool Separate = false;
    };
    std::vector<TShown> graphs;
    const auto savedGraph = BaseFormHooks().ShowTimeSeriesGraph;
    // The replacement owns the list it is handed and frees it on return, so only the pointers to
    // the series are copied out. A missing list is recorded as an empty one.
    BaseFormHooks().ShowTimeSeriesGraph = [&](TPersistent*, std::unique_ptr<TNamedList> List, TDateTime, TDateTime,
                                              TChartType Type, bool Separate) {
        graphs.push_back(
            {List ? std::vector<TPersistent*>(List->begin(), List->end()) : std::vector<TPersistent*>{}, Type, Separate});
    };
    const auto savedList = BaseFormHooks().ShowFunctionList;
    // Stands in for the user's choice in the function list: it writes a complete formula into the
    // edit field and returns at once.
    BaseFormHooks().ShowFunctionList = [](QLineEdit* Edit, int32_t, TKVBaseData*) { Edit->setText(QStringLiteral("T(_)+1")); };
    size_t carpetValues = 0;
    // Notes the number of values while the carpet window exists, then closes it through a zero
    // timer, so that reject runs from the event loop and not in the middle of showing the window.
    OnInvestigatorShown() = [&](TTimeSeriesInvestigatorForm& Inv) {
        carpetValues = size_t(Inv.Values.Count());
        QTimer::singleShot(0, &Inv, [&Inv] { Inv.reject(); });
    };
    QStringList messages;
    Overview([&](TForm& f) {
        // Without a focused or marked row each button says why it does nothing.
        f.tvTimeSeriesOverview->setCurrentCell(-1, -1);
        using TClick = void (TForm::*)();
        // Pairs each button's handler with the text it must refuse with. The first three work on a
        // focused row only; the others also accept marked rows, which is why their message names
        // both.
        const std::pair<TClick, const char*> refusals[] = {
            {&TForm::bthOpenClick, "No Focussed row"},           {&TForm::buCarpetClick, "No Focussed row"},
            {&TForm::buTestFormulaClick, "No Focussed row"},     {&TForm::buFxClick, "No checked/Focussed Line"},
            {&TForm::buSingleGraphClick, "No checked/Focussed Line"},
            {&TForm::buExportTSToClipbordClick, "No checked/Focussed Line"},
            {&TForm::buDurationCurveClick, "No checked/Focussed Line"},
        };
        for (const auto& [click, text] : refusals) {
            QString shown;
            // Each refusal is a modal message box, so the click on its OK has to be prepared
            // before the handler is called.
            test::DriveModal([&](QWidget* W) {
                shown = MainWindowFiles::ModalText(W);
                test::ClickButton(W, QStringLiteral("OK"));
            });
            (f.*click)();
            EXPECT_TRUE(shown.contains(QLatin1String(text))) << text << " / " << shown.toStdString();
        }
        // Seven refusals but one graph call: the duration curve goes on to the hook with an empty
        // list after its message, while the single graph stops there.
        ASSERT_EQ(graphs.size(), 1u) << "the duration curve still asks for its window";
        EXPECT_TRUE(graphs[0].Items.empty());
        EXPECT_EQ(graphs[0].Type, ctDurationCurve);

        // Marked rows go to one graph window as a list.
        f.CellClick(Row(F), TForm::colShowGraph);
        f.CellClick(Row(T), TForm::colShowGraph);
        f.buMultipleGraphsClick();
        ASSERT_EQ(graphs.size(), 2u);
        EXPECT_EQ(graphs[1].Items, (std::vector<TPersistent*>{T, F})) << "in row order";
        EXPECT_EQ(graphs[1].Type, ctLines);
        EXPECT_TRUE(graphs[1].Separate) << "separate charts";
        f.buSingleGraphClick();
        ASSERT_EQ(graphs.size(), 3u);
        EXPECT_EQ(graphs[2].Items, graphs[1].Items);
        EXPECT_FALSE(graphs[2].Separate) << "one chart";

        // The carpet of the focused series: its calculated planning year.
        f.tvTimeSeriesOverview->setCurrentCell(Row(T), TForm::colTsName);
        f.buCarpetClick();
        // Must hold before the count is read, because the calculated series may be null, as it is
        // for E in SetUp.
        ASSERT_NE(T->GetACalcWeatherData(0), nullptr);
        EXPECT_GT(carpetValues, 0u);
        EXPECT_EQ(carpetValues, size_t(T->GetACalcWeatherData(0)->Count()));

        // The formula buttons show on a function's formula cell only; the list applies at once.
        f.CellClick(Row(F), TForm::colFunctionTxt);
        EXPECT_TRUE(f.bbtFx->isVisible());
        f.CellClick(Row(C), TForm::colFunctionTxt);
        EXPECT_FALSE(f.bbtFx->isVisible()) << "a cycle's formula is not edited here";
        // The function list works on the focused row, and the cycle's row was clicked last.
        f.tvTimeSeriesOverview->setCurrentCell(Row(F), TForm::colFunctionTxt);
        f.buFxClick();
        EXPECT_EQ(F->FuncFormular(), QStringLiteral("T(_)+1"));
        // The formula from the list takes effect without Update: the largest value of T plus one,
        // 7 + 1 = 8.
        EXPECT_EQ(f.CellText(Row(F), TForm::colMax), QStringLiteral("8.00"));

        // Open: the focused series in the modal data dialog, pending edits applied first.
        f.tvTimeSeriesOverview->setCurrentCell(Row(T), TForm::colTsName);
        // Left pending on purpose. The unit is checked while the data dialog is open, which shows
        // that Open applies edits before it shows the series and not after.
        f.EditCell(Row(T), TForm::colTSUnit, QStringLiteral("K"));
        QString dialog;
        test::DriveModal([&](QWidget* W) {
            dialog = W->metaObject()->className();
            EXPECT_EQ(T->WeatherUnit(), QStringLiteral("K"));
            if (auto* d = qobject_cast<QDialog*>(W)) d->reject();
        });
        f.bthOpenClick();
        EXPECT_FALSE(dialog.isEmpty());

        // Help: the overview's topic through the program's help hook.
        ASSERT_TRUE(bool(OverviewDialogHooks().ShowHelpContext)) << "the program start fills it";
        std::vector<int32_t> topics;
        // Replaced only around the one click and put back at once, so the rest of the program
        // keeps its own help call.
        const auto savedHelp = OverviewDialogHooks().ShowHelpContext;
        OverviewDialogHooks().ShowHelpContext = [&](int32_t Context) { topics.push_back(Context); };
        f.bbtHelp->trigger();
        OverviewDialogHooks().ShowHelpContext = savedHelp;
        EXPECT_EQ(topics, std::vector<int32_t>{10250});
    });
    // Reached even when an ASSERT in the body fails, since that leaves only the lambda. The hooks
    // hold references to this test's local variables and must not outlive it.
    OnInvestigatorShown() = nullptr;
    BaseFormHooks().ShowTimeSeriesGraph = savedGraph;
    BaseFormHooks().ShowFunctionList = savedList;
}

// The graph buttons in the real graph window, the caret the function list inserts at,
// the button columns, Open's return to the category, and the base window's call.
TEST_F(TimeSeriesOverview, ChartButtonsDifferCaretIsKeptAndOpenSelectsTheCategory)
{
    const auto savedList = BaseFormHooks().ShowFunctionList;
    int caret = -1;
    // Records the caret position and leaves the text alone, so the formula of F does not change in
    // this test.
    BaseFormHooks().ShowFunctionList = [&](QLineEdit* Edit, int32_t, TKVBaseData*) { caret = Edit->cursorPosition(); };
    int carpets = 0;
    OnInvestigatorShown() = [&](TTimeSeriesInvestigatorForm& Inv) {
        ++carpets;
        QTimer::singleShot(0, &Inv, [&Inv] { Inv.reject(); });
    };
    std::vector<TKVSubData*> started;
    const auto savedStart = DataTreeObservers().StartEdit;
    // Notes each node the data tree starts to edit and still passes the call on, so Open behaves
    // as usual.
    DataTreeObservers().StartEdit = [&](TKVSubData* N) {
        started.push_back(N);
        if (savedStart) savedStart(N);
    };
    Overview([&](TForm& f) {
        // Two marked series: one chart with both, or one chart each.
        f.CellClick(Row(T), TForm::colShowGraph);
        f.CellClick(Row(F), TForm::colShowGraph);
        f.buSingleGraphClick();
        // The graph window is found by the overview's own title. It is looked up again after the
        // second button instead of reusing the first pointer, which need not be valid any more.
        TEnergyUnitsTimeSeriesForm* one = EnergyUnitsTimeSeriesFormOf(f.windowTitle());
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->ChartCount, 1);
        f.buMultipleGraphsClick();
        TEnergyUnitsTimeSeriesForm* many = EnergyUnitsTimeSeriesFormOf(f.windowTitle());
        ASSERT_NE(many, nullptr);
        EXPECT_EQ(many->ChartCount, 2);
        // These windows are not modal and would otherwise stay open beside the overview for the
        // steps that follow.
        CloseEnergyUnitsTimeSeriesForms();

        // The caret of the in-place editor, kept when the editor closes on the button's click.
        QTableWidget* tv = f.tvTimeSeriesOverview;
        tv->setCurrentCell(Row(F), TForm::colFunctionTxt);
        tv->editItem(tv->item(Row(F), TForm::colFunctionTxt));
        auto* ed = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(ed, nullptr) << "the cell's in-place editor";
        ASSERT_EQ(ed->text(), QStringLiteral("T(_)*2"));
        // Home and two steps to the right put the caret at 2, between "T(" and "_)*2", which
        // differs from both ends of the text and so cannot come out by chance.
        QTest::keyClick(ed, Qt::Key_Home);
        QTest::keyClick(ed, Qt::Key_Right);
        QTest::keyClick(ed, Qt::Key_Right);
        tv->setFocus();  // the editor closes
        QApplication::processEvents();
        // By now the editor that held the caret is gone, so the position can only come from what
        // the overview remembered when it closed.
        f.buFxClick();
        EXPECT_EQ(caret, 2);

        // The carpet and edit button columns act on their row.
        f.CellClick(Row(T), TForm::colShowCarpet);
        EXPECT_EQ(carpets, 1);
        QString dialog;
        test::DriveModal([&](QWidget* W) {
            dialog = W->windowTitle();
            if (auto* d = qobject_cast<QDialog*>(W)) d->reject();
        });
        f.CellClick(Row(T), TForm::colOpenEdit);
        EXPECT_TRUE(dialog.contains(T->GetDataName())) << dialog.toStdString();

        // Open: afterwards the data tree shows the external conditions, opened for nothing.
        started.clear();
        tv->setCurrentCell(Row(T), TForm::colTsName);
        test::DriveModal([](QWidget* W) {
            if (auto* d = qobject_cast<QDialog*>(W)) d->reject();
        });
        f.bthOpenClick();
        TKVSubData* ext = Alt().SubDataById(200);
        // Selecting the category must be a mere selection: starting it for editing would open a
        // form the user did not ask for.
        for (TKVSubData* n : started) EXPECT_NE(n, ext) << "the category is not started for editing";
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        ASSERT_NE(dm, nullptr);
        // The tree model is brought up to date first, so that the index looked up for the node
        // belongs to the rows now shown.
        dm->DataTreeModel()->Sync();
        EXPECT_EQ(dm->DataTree()->currentIndex(), dm->DataTreeModel()->IndexOf(ext));
    });
    DataTreeObservers().StartEdit = savedStart;
    OnInvestigatorShown() = nullptr;
    BaseFormHooks().ShowFunctionList = savedList;

    // The base data-entry window's "Overview" opens the dialog too.
    TKVBaseForm* form = GetOrCreateDataForm(Alt(), QStringLiteral("TExternalC"));
    ASSERT_NE(form, nullptr);
    bool opened = false;
    // This path does not go through the ribbon, so the fixture's Overview is not used: the driver
    // notes the type of the dialog and rejects it, which lets trigger return.
    test::DriveModal([&](QWidget* W) {
        opened = dynamic_cast<TForm*>(W) != nullptr;
        if (auto* d = qobject_cast<QDialog*>(W)) d->reject();
    });
    form->MenuItem(QStringLiteral("meOverview"))->trigger();
    EXPECT_TRUE(opened);
}

// A dialog that, like a descendant, hides and keeps classic buttons before it is shown.
class TTestOverviewDialog : public TKVOverviewBaseFormDialog {
public:
    TTestOverviewDialog()
    {
        // All set before the dialog is shown, the way a descendant's constructor would do it; the
        // toolbar has to take these settings over when it appears.
        buSingleGraph->setVisible(false);
        helpButton->setVisible(false);
        // Visible but without a handler, to show that a toolbar button follows the visibility of
        // its classic button, and that clicking it then must be harmless.
        btnPrint->setVisible(true);  // no handler
        SetClickHandler(buCarpet, [this] { ++Carpets; });
    }
    // Counts the calls of the carpet handler; the test expects exactly one for one click on the
    // toolbar.
    int Carpets = 0;
};

// Uses no fixture: the base dialog is built without a started program or main window. It is
// checked first as constructed and then after show, because that is when the toolbar takes over
// the state of the classic buttons.
TEST(OverviewBaseDialog, ToolbarFollowsTheClassicButtons)
{
    TTestOverviewDialog d;
    std::vector<QString> names;
    for (QAction* a : d.ToolButtons()) names.push_back(a->objectName());
    const std::vector<QString> order = {"bbtHelp",   "bbtOpen",   "bbtPrint",  "bbtClipboard", "bbtCopy",      "bbtFx",
                                        "bbtFxTest", "bbtCarpet", "bbtCurve",  "bbtGraph",     "bbtMultiGraph"};
    // The order is compared as a whole, so a button that is added, removed or moved fails here.
    EXPECT_EQ(names, order);
    for (QAction* a : d.ToolButtons())
        if (a != d.bbtHelp) {
            EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString() << " before showing";
        }
    d.show();
    EXPECT_TRUE(d.bbtHelp->isVisible()) << "help is shown in any case";
    EXPECT_FALSE(d.bbtGraph->isVisible()) << "hidden classic button";
    EXPECT_FALSE(d.bbtCurve->isVisible()) << "hidden by default";
    EXPECT_FALSE(d.bbtFxTest->isVisible());
    EXPECT_TRUE(d.bbtPrint->isVisible());
    EXPECT_TRUE(d.bbtCarpet->isVisible());
    EXPECT_TRUE(d.bbtOpen->isVisible());
    // The classic buttons only carry the setting; once the toolbar stands in for them they are
    // hidden themselves, even the print button that was explicitly made visible.
    for (QPushButton* b : {d.buCarpet, d.btnPrint, d.helpButton, d.copyWindowButton}) EXPECT_FALSE(b->isVisible());
    d.bbtPrint->trigger();  // does nothing
    d.bbtCarpet->trigger();
    EXPECT_EQ(d.Carpets, 1);
    // Emptied first, so that an image left from before cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    d.bbtCopy->trigger();
    // The image has the size of Panel1, so what is copied is the panel's area and not the whole
    // window with its toolbar.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), d.Panel1->size()) << "copy as image";
    d.close();
}

}  // namespace
}  // namespace kx
