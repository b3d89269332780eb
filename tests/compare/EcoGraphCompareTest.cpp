// The key figures of the alternatives against the reference, as the started program
// shows and prints them: a calculated six-year district-heating plant in the budget
// module with two alternatives: "Heat pump" invests 349,000 at the start and saves 10
// an hour, which pays back in its 55th month (the discounted difference last negative
// in month index 53); "Storage" invests 200,000 with a loan of 150,000 and an income
// tax, and never pays back. The graphs' bars and lines are checked against the comparison arrays, the
// printed report's present values and rates against LibreOffice Calc.
#include "app/ui/KXRibbon.h"
#include "compare/ui/EcoGraphCompare.h"
#include "compare/ui/InvestKeyFiguresCompare.h"
#include "document/KVBaseReportForm.h"
#include "document/Setting.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoAlternativeCompare.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoInvestData.h"
#include "economy/EcoKeyFigures.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyFinancingData.h"
#include "examples/PlantBuilding.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "reports/ui/AXPreviewForm.h"
#include "results/ui/GraphicResultFrm.h"
#include "tests/app/ReportSaving.h"
#include "tests/app/StartedPlant.h"
#include "tests/economy/CalcReference.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/UiTestSupport.h"

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtWidgets/QLabel>

#include <cmath>

// A namespace of its own: the folder's tests are compiled as one unit.
namespace kx::graphcompare {
namespace {

// Returns the child of economy node 800 whose FormClassName equals FormClass, or null when the
// node or the child is missing. The callers dereference the result at once, so Alt must already
// have its economy branch, which BuildPlant sees to before anything is added.
TKVSubData* EcoCategory(TKVMain& Alt, const char* FormClass)
{
    TKVSubData* eco = Alt.SubDataById(800);
    for (int32_t i = 0; eco && i < eco->SubData().Count(); ++i)
        if (eco->SubData().Items(i).FormClassName == QLatin1String(FormClass)) return &eco->SubData().Items(i);
    return nullptr;
}

// Leaves Alt with the budget module as the one selected of the four, one revenue, a discount rate
// and a currency, and calculates it. The alternatives are measured against this plant, so a change
// here moves their common base and the window titles and rate text that the tests expect.
void BuildPlant(TKVMain& Alt, int Years)
{
    examples::TDistrictHeatingOptions o;
    o.Years = Years;
    examples::BuildDistrictHeatingPlant(Alt, o);
    // GetProjectIDCalc() takes no alternative as argument, so Alt has to be made the current one
    // before the project data is fetched.
    TCurrentKVMainGuard guard;
    SetCurrentKVMain(&Alt);
    TProjectID* pid = GetProjectIDCalc()->GetData();
    pid->SetDesignModuleSelected(false);
    pid->SetOperationModuleSelected(false);
    pid->SetInvestModuleSelected(false);
    pid->SetBudgetModuleSelected(true);
    // The order matters: the module choice is made first, then the tree is initialised for it, and
    // only then are the payment and node 800 used.
    Alt.InitializeDataTree(true);
    examples::AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Heat sale"), QStringLiteral("1"), 300, QString());
    auto* base = dynamic_cast<TecoExtCondBaseData*>(Alt.SubDataById(800)->BaseData());
    // Percent a year. The Calc sheet in the report test turns the same 6 into a monthly rate,
    // 1.06^(1/12) - 1, about 0.487 %, so both places must change together.
    base->SetCalcRate(6);
    base->SetCurrency(QStringLiteral("EUR"));
    // Comes after the last input, so that the results include the payment, the rate and the
    // currency set above.
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

// Books one payment on 1 January of the plant's first year. Amount is given positive, while the
// difference arrays carry an investment as a negative flow, which is why the report test turns the
// sign of its present value. The ten years of depreciation outlast the six calculated years.
void AddInvestment(TKVMain& Alt, const char* Name, double Amount)
{
    auto& inv = examples::NewItem<TInvestmentData>(Alt, *EcoCategory(Alt, "TEcoInvestBaseForm"), 0, "TInvestmentData",
                                                   QLatin1String(Name));
    inv.Investment().InsertTimeValue(EncodeDate(examples::dh::Year, 1, 1), Amount);
    inv.SetDepreciationType(dtLinear);
    inv.SetDepreciationPeriodYears(10);
}

// Gives the alternative an income tax of 22 % of the result before tax: a result of 10,000 would
// give 2,200. Because of this entry the printed table has a "Tax payments" row for "Storage" and
// none for "Heat pump".
void AddTax(TKVMain& Alt)
{
    auto& tax = examples::NewItem<TTaxationData>(Alt, *EcoCategory(Alt, "TecoTaxationBaseForm"), 0, "TTaxationData",
                                                 QStringLiteral("Income tax"));
    tax.SetTaxPaymentMonth(6);
    tax.SetTaxFormular(QStringLiteral("ResultBeforeTax*22/100"));
}

// A loan paid out on the day of the investment and repaid in five yearly instalments. An annuity
// of 5 % on 150,000 over five payments is about 34,646 a year. The loan period is shorter than the
// six calculated years, and its flows set the total of all payments apart from the operational
// one.
void AddLoan(TKVMain& Alt)
{
    auto& loan = examples::NewItem<TFinancingData>(Alt, *EcoCategory(Alt, "TEcoFinanceBaseForm"), 0, "TFinancingData",
                                                   QStringLiteral("Bank loan"));
    loan.SetLoanType(ltNominalLoan);
    loan.SetAmortization(atAnnuity);
    loan.Disbursement().InsertTimeValue(EncodeDate(examples::dh::Year, 1, 1), 150000);
    loan.SetLoanPeriodYears(5);
    loan.SetPaymentsprYear(1);
    loan.SetAnnualInterest(5);
}

// Reads the name back from the program, so the expected texts follow what GetName() gives instead
// of repeating the literals handed to SetAltName. Index 0 is the reference.
QString Name(int32_t Alt) { return KVMainList().Items(Alt)->GetName(); }

// Each test builds its project with MakeProject, then shows reports through Open or Graph and
// compares what they hold with the comparison functions called directly. The reports depend on
// state outside the fixture, namely the current alternative and the value factor of
// EcoReportState().
class EcoGraphCompare : public test::TStartedPlantTest {
protected:
    EcoGraphCompare() : TStartedPlantTest(QStringLiteral("ecographs")) {}
    void TearDown() override
    {
        // A failed ASSERT leaves a test body early, so the factor is put back here and not at the
        // end of the tests that set 0.001. Otherwise the next test would start in thousands.
        EcoReportState().ValueFactor = 1;
        // The graph windows are closed while the started program still exists. A window that was
        // never opened gives a null pointer, which the cast passes on and the condition skips.
        for (int32_t id : {10222010, 10222020, 10222030})
            if (auto* w = dynamic_cast<QWidget*>(OpenedReportForm(id))) w->close();
        TStartedPlantTest::TearDown();
    }

    // The reference, and with Alternatives 3 "Heat pump" and "Storage".
    void MakeProject(int Alternatives)
    {
        // The started plant becomes index 0, the reference; the alternatives are added behind it.
        StartWith([](TKVMain& Alt) { BuildPlant(Alt, 6); });
        const char* names[] = {"Heat pump", "Storage"};
        // Runs from 1, so MakeProject(1) leaves the reference alone. The names array has two
        // entries, which makes 3 the largest permitted argument.
        for (int a = 1; a < Alternatives; ++a) {
            // The alternative is created by the ribbon's own action, as a user would do it, and
            // the events are run before index a of the list is read.
            FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"))->trigger();
            QCoreApplication::processEvents();
            TKVMain& alt = *KVMainList().Items(a);
            alt.SetAltName(QLatin1String(names[a - 1]));
            TCurrentKVMainGuard guard;
            SetCurrentKVMain(&alt);
            if (a == 1) {
                AddInvestment(alt, "Heat pump", 349000);
                // 10 an hour is about 7,300 a month. Undiscounted, 349,000 would be back after
                // some 48 months; at 0.487 % a month it takes about 54.5, so the sum turns
                // positive in the 55th month. The amount, the saving and the discount rate are
                // tuned to each other: changing one moves the expected 4.5 years.
                examples::AddPayment(alt, QStringLiteral("Revenues"), QStringLiteral("Savings"), QStringLiteral("1"), 10,
                                     QString());
            } else {
                AddInvestment(alt, "Store", 200000);
                AddLoan(alt);
                AddTax(alt);
            }
            // Each alternative is calculated after its own entries; the differences against the
            // reference are taken from these results.
            alt.RootDataRegister().UpdateInternalData(0, 0);
        }
        // Makes the reference current again. The tests that follow see it in the window title,
        // "Net Present Value, graphic, Reference".
        SetCurrentKVMain(KVMainList().Items(0));
    }

    // Closes the previews left from an earlier report first, so that a test may count the previews
    // afterwards and find its own alone. The outcome is checked with EXPECT, since gtest's ASSERT
    // cannot be used in a function that returns a value; the callers assert on the pointer.
    TKVBaseReportForm* Open(int32_t Id)
    {
        for (TAXPreviewForm* p : OpenReportPreviews()) p->close();
        test::ProcessEventsFor(20);
        EXPECT_EQ(OpenReportByID(Id, 0), TShowReportOutcome::ShowReport) << Id;
        return OpenedReportForm(Id);
    }
    // Opens the report and hands out the graph form inside its window. With a wrong or missing
    // window it records a failure and returns null, so callers check the pointer before reading
    // the series.
    TGraphicResultForm* Graph(int32_t Id)
    {
        auto* w = dynamic_cast<TKVBaseReportEcoGraphForm*>(Open(Id));
        EXPECT_NE(w, nullptr) << Id;
        // The window as the user sees it, kept to look at.
        if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); w && !keep.isEmpty()) {
            // Gives the window time to be laid out and painted before its picture is taken.
            test::ProcessEventsFor(200);
            w->grab().save(keep + QStringLiteral("/graph%1.png").arg(Id));
        }
        return w ? w->GraphicForm : nullptr;
    }
    // Looks among the vertical axes for a value axis on the left side; the cast leaves out axes of
    // another kind. Without a match the title is empty, so the comparison fails with a readable
    // message.
    static QString LeftAxisTitle(const TGraphicResultForm& G)
    {
        for (QAbstractAxis* a : G.Chart1->chart()->axes(Qt::Vertical))
            if (qobject_cast<QValueAxis*>(a) && a->alignment() == Qt::AlignLeft) return a->titleText();
        return {};
    }
};

TEST_F(EcoGraphCompare, BarsAndLinesAreTheDifferencesKeyFigures)
{
    // Two alternatives beside the reference, so each comparison array has two entries or rows:
    // index 0 is "Heat pump", index 1 "Storage".
    MakeProject(3);
    {
        SCOPED_TRACE("net present value");
        TGraphicResultForm* g = Graph(10222020);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->Chart1->isVisible());
        // The reference has no column of its own, because the values are differences against it.
        EXPECT_EQ(g->FCategories, (QStringList{Name(1), Name(2)}));
        EXPECT_EQ(g->FSeriesNames, QStringList{QStringLiteral("All payments in total")});
        ASSERT_EQ(g->FSeriesValues.size(), 1u);
        // All payments, the loan's too: not the operational present value.
        const std::vector<double> all = GetPresentValueAr(TPresentValueFlags{pvfAll});
        EXPECT_EQ(g->FSeriesValues[0], all);
        // Checked on "Storage", index 1, because its loan and tax make the two sums differ. "Heat
        // pump" has neither, so index 0 could not tell the two sets of flags apart.
        EXPECT_NE(all[1], GetPresentValueAr(TPresentValueFlags{pvfRev, pvfOperEx, pvfInvest})[1]);
        EXPECT_EQ(g->Chart1->chart()->title(), QStringLiteral("Net Present Value"));
        EXPECT_EQ(LeftAxisTitle(*g), QStringLiteral("EUR"));
        EXPECT_FALSE(g->Chart1->chart()->legend()->isVisible());
        EXPECT_EQ(OpenedReportForm(10222020)->ReportTitle(), QStringLiteral("Net Present Value, graphic, Reference"));
    }
    {
        SCOPED_TRACE("pay-back");
        TGraphicResultForm* g = Graph(10222010);
        ASSERT_NE(g, nullptr);
        const std::vector<std::vector<double>> rows = GetPayBackValueAr(false);
        ASSERT_EQ(rows.size(), 2u);
        // Six years of twelve months.
        ASSERT_EQ(rows[0].size(), 72u);
        // The fixture: the heat pump's difference is last negative in month index 53.
        ASSERT_LT(rows[0][53], 0);
        for (size_t m = 54; m < rows[0].size(); ++m) ASSERT_GE(rows[0][m], 0) << m;
        // "Storage" is still negative in the last month, which is what its "Not found" in the
        // legend rests on.
        ASSERT_LT(rows[1].back(), 0);
        EXPECT_EQ(g->FSeriesValues, rows);
        // The last negative month index is 53, so 54 months have gone by: 54 / 12 = 4.5 years. The
        // separator comes from the program's format settings, since the series name is written
        // with it.
        const QString years = QStringLiteral("4") + FormatSettings().DecimalSeparator + QStringLiteral("5");
        EXPECT_EQ(g->FSeriesNames,
                  (QStringList{Name(1) + QStringLiteral(" (") + years + QStringLiteral(" years)"),
                               Name(2) + QStringLiteral(" (Not found)")}));
        // The months lie on a time axis, so there are no column names; the alternatives are told
        // apart by the legend instead.
        EXPECT_TRUE(g->FCategories.isEmpty());
        EXPECT_TRUE(g->Chart1->chart()->legend()->isVisible());
        EXPECT_EQ(g->MyGraphtype, gtLineSeriesXTime);
    }
    {
        SCOPED_TRACE("rate of return");
        TGraphicResultForm* g = Graph(10222030);
        ASSERT_NE(g, nullptr);
        const std::vector<double> rates = GetIRRValueAr(false);
        ASSERT_EQ(rates.size(), 2u);
        EXPECT_GT(rates[0], 0);
        // kIRRBelowMinus100 is a marker and not a rate. The graph must not draw it: the column
        // gets the height 0 and its name says that no rate was found.
        EXPECT_EQ(rates[1], kIRRBelowMinus100);
        EXPECT_EQ(g->FCategories, (QStringList{Name(1), Name(2) + QStringLiteral(" IRR not found")}));
        ASSERT_EQ(g->FSeriesValues.size(), 1u);
        EXPECT_EQ(g->FSeriesValues[0], (std::vector<double>{rates[0], 0}));
        EXPECT_EQ(LeftAxisTitle(*g), QStringLiteral("%"));
    }
    // In thousands: the amounts scaled once, the axis says so; the rates stay.
    EcoReportState().ValueFactor = 0.001;
    // Fetches the unscaled values for the comparison below. The factor is set back to 0.001 before
    // the lambda returns, because the windows opened after it must be built in thousands.
    const std::vector<double> units = [] {
        EcoReportState().ValueFactor = 1;
        std::vector<double> v = GetPresentValueAr(TPresentValueFlags{pvfAll});
        EcoReportState().ValueFactor = 0.001;
        return v;
    }();
    for (int32_t id : {10222020, 10222010}) {
        TGraphicResultForm* g = Graph(id);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(LeftAxisTitle(*g), QStringLiteral("(1000 EUR)")) << id;
    }
    TGraphicResultForm* npv = Graph(10222020);
    ASSERT_NE(npv, nullptr);
    ASSERT_EQ(npv->FSeriesValues.size(), 1u);
    // Guards against scaling twice: an amount of 250,000 must be shown as 250, and a second use of
    // the factor would make it 0.25.
    for (size_t i = 0; i < units.size(); ++i) EXPECT_NEAR(npv->FSeriesValues[0][i], units[i] / 1000, 1e-9);
    EXPECT_EQ(Graph(10222030)->FSeriesValues[0][0], GetIRRValueAr(false)[0]);
}

// Shown again without new data, the chart comes back; the current alternative stays.
TEST_F(EcoGraphCompare, ASecondShowingShowsTheChartAgain)
{
    MakeProject(3);
    // "Storage" is made current instead of the reference, so that a showing which left another
    // alternative current would be noticed, here and after the second GetData.
    SetCurrentKVMain(KVMainList().Items(2));
    auto* w = dynamic_cast<TKVBaseReportEcoGraphForm*>(Open(10222030));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(CurrentKVMain(), KVMainList().Items(2));
    EXPECT_EQ(w->ReportTitle(), QStringLiteral("Internal Rate of Return, graphic, Storage"));
    ASSERT_TRUE(w->GotData());
    // A copy, taken before GetData runs again, so the comparison below is against the first
    // showing.
    const QStringList categories = w->GraphicForm->FCategories;
    // Called while GotData() is already true, which is the case under test: the chart has to be
    // visible again with the same columns.
    w->GetData(true, false);
    EXPECT_TRUE(w->GraphicForm->Chart1->isVisible());
    EXPECT_EQ(w->GraphicForm->FCategories, categories);
    EXPECT_EQ(CurrentKVMain(), KVMainList().Items(2));
}

TEST_F(EcoGraphCompare, OneAlternativeGivesEmptyCharts)
{
    // With the reference alone there is nothing to compare, and the three windows must still open.
    MakeProject(1);
    for (int32_t id : {10222020, 10222010, 10222030}) {
        TGraphicResultForm* g = Graph(id);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->FCategories.isEmpty()) << id;
        // A series may exist as long as it holds no values; a graph without a series passes as
        // well.
        for (const std::vector<double>& s : g->FSeriesValues) EXPECT_TRUE(s.empty()) << id;
        // One alternative: the node text alone.
        EXPECT_TRUE(OpenedReportForm(id)->ReportTitle().endsWith(QLatin1String(", graphic"))) << id;
    }
}

// The printed report's table: the present values of every payment kind and the rates of
// return equal LibreOffice Calc's NPV and IRR of the difference cash flows.
TEST_F(EcoGraphCompare, ReportAgreesWithLibreOfficeCalc)
{
    MakeProject(3);
    TKVBaseReportForm* f = Open(22200);
    ASSERT_NE(f, nullptr);
    // The clipboard form of the report is read here because its cells are parted by tabs, which
    // makes the table's columns easy to take apart.
    ASSERT_NE(f->ClipBoardData(), nullptr);
    const QStringList lines = f->ClipBoardData()->Lines();
    const QString text = lines.join(QLatin1Char('\n'));

    // The table's rows: per alternative its heading, then label -> amount.
    std::map<QString, std::map<QString, double>> table;
    std::map<QString, QString> rates;
    QString current;
    bool inRates = false;
    // One pass with two states: current is the alternative whose table is being read, and inRates
    // tells that the section with the rates of return has begun. From there on no more table rows
    // are taken.
    for (const QString& l : lines) {
        const QStringList c = l.split(QLatin1Char('\t'));
        if (l.startsWith(QLatin1String("Increased net present values of "))) {
            // Keeps what stands between the first "of " and " relative": from "Increased net
            // present values of Heat pump relative ..." it takes "Heat pump".
            current = l.section(QLatin1String("of "), 1).section(QLatin1String(" relative"), 0, 0);
            continue;
        }
        // Stands before the test of the rates, so that a name on the same line as this caption
        // would be read too.
        if (c.size() >= 3 && c[2] == QLatin1String("Including operational payments and investments")) inRates = true;
        if (inRates && c.size() >= 2 && (c[0] == Name(1) || c[0] == Name(2))) rates[c[0]] = c[1];
        if (!current.isEmpty() && !inRates && c.size() >= 6 && c[0].isEmpty() && c[1].isEmpty())
            table[current][c[2]] = QString(c[4]).remove(FormatSettings().ThousandSeparator).toDouble();
    }
    ASSERT_EQ(table.size(), 2u) << text.toStdString();
    // The fixture has no taxation: every other row is printed.
    // Tax payments only for the alternative with a taxation.
    EXPECT_EQ(table[Name(1)].size(), 7u) << text.toStdString();
    // count() looks without inserting, whereas reading the entry with [] would add the missing row
    // to the map.
    EXPECT_EQ(table[Name(1)].count(QStringLiteral("Tax payments")), 0u);
    EXPECT_EQ(table[Name(2)].size(), 8u) << text.toStdString();
    ASSERT_EQ(rates.size(), 2u) << text.toStdString();
    EXPECT_EQ(rates[Name(2)], QStringLiteral("< -100 %"));
    // In the clipboard lines the unit is a cell of its own, so a tab stands before "years";
    // PayBackLine itself joins the two with a space.
    EXPECT_TRUE(text.contains(Name(1) + QStringLiteral(":  4") + FormatSettings().DecimalSeparator + QStringLiteral("5\tyears")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nNot found\t"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Nominal discount rate: 6") + FormatSettings().DecimalSeparator + QLatin1Char('0')))
        << text.toStdString();

    // The difference arrays of each alternative as Calc's rows: the NPV of each of the six
    // arrays, and the IRR of the operational flows and investments on one time line.
    const bool startOfMonth[] = {false, false, true, true, false, true};
    QStringList rows;
    std::vector<TCashFlowArrays> diffs;
    // Adds seven sheet rows per alternative, six present values and one rate of return. The
    // results are found again by a * 7 + k, so a row added here shifts that calculation.
    for (int32_t a = 1; a < 3; ++a) {
        TCurrentKVMainGuard guard;
        // InitializeMyArraysWithReference is not told which alternative to take, so it is made
        // current before the difference arrays are filled.
        SetCurrentKVMain(KVMainList().Items(a));
        TCashFlowArrays d;
        InitializeMyArraysWithReference(d, -1);
        diffs.push_back(d);
        const TCashFlowArray* arrays[] = {&d.Revenues, &d.OperationExpenditures, &d.Investments,
                                          &d.Taxes,    &d.DebtService,           &d.Disbursements};
        // Writes one sheet row: the monthly rate in column A, the formula in B, the flows from C
        // on. SheetColumn counts from 0, so 72 values end in column 2 + 72 - 1 = 73 and RANGE
        // becomes C1:BV1 in the first row.
        auto row = [&rows](const QString& Formula, const TCashFlowArray& V) {
            const QString r = QString::number(rows.size() + 1);
            QStringList cells{QStringLiteral("=((1+6/100)^(1/12)-1)"),
                              QString(Formula).replace(QLatin1String("RANGE"),
                                                       "C" + r + ":" + test::SheetColumn(2 + int(std::max<size_t>(V.size(), 1)) - 1) + r)};
            // 17 significant digits bring a double through the text unchanged, so the sheet
            // calculates with the same flows as the program.
            for (double v : V) cells << QString::number(v, 'g', 17);
            // An empty array still needs one cell for its range; a single 0 makes its present
            // value 0.
            if (V.empty()) cells << QStringLiteral("0");
            // The cells are joined by commas, which is why the formulas part their arguments with
            // semicolons.
            rows << cells.join(QLatin1Char(','));
        };
        // The row number is taken before the row is appended, hence size() + 1; it must point at
        // the rate in the formula's own row.
        for (const TCashFlowArray* v : arrays) row(QStringLiteral("=NPV(A%1;RANGE)").arg(rows.size() + 1), *v);
        // One slot more than there are months, because a payment at the end of month t is put in
        // slot t + 1: month index 71 ends in slot 72.
        TCashFlowArray line(d.Revenues.size() + 1, 0.0);
        // Takes the first three arrays alone, the operational flows and the investments, as the
        // report's rate of return does. An investment of the first month goes to slot 0 and that
        // month's revenue to slot 1.
        for (int k = 0; k < 3; ++k)
            for (size_t t = 0; t < arrays[k]->size(); ++t) line[startOfMonth[k] ? t : t + 1] += (*arrays[k])[t];
        row(QStringLiteral("=IRR(RANGE;0)"), line);
    }
    QString problem;
    const auto sheet = test::EvaluateWithCalc(rows, problem);
    // Without LibreOffice the remaining comparison is skipped; the checks of the printed text
    // above have been made by then.
    if (!sheet) GTEST_SKIP() << "LibreOffice (soffice) not installed";
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_EQ(sheet->size(), rows.size());
    for (int a = 0; a < 2; ++a) {
        SCOPED_TRACE(Name(a + 1).toStdString());
        double pv[6];
        for (int k = 0; k < 6; ++k) {
            const QStringList& cells = (*sheet)[a * 7 + k];
            const double monthly = cells[0].toDouble();
            // Calc's NPV discounts its first value by one whole period already. That fits payments
            // at the end of a month; those at the start are multiplied by 1 + monthly to take it
            // back. An investment of 349,000 in month index 0 thus counts with its full amount.
            pv[k] = cells[1].toDouble() * (startOfMonth[k] ? 1 + monthly : 1);
        }
        const std::map<QString, double>& t = table[Name(a + 1)];
        // The arrays carry signs, so totals are plain sums. The report prints operating
        // expenditures and investments as positive amounts, hence the minus signs on these two
        // rows.
        const std::pair<const char*, double> expected[] = {
            {"Revenues", pv[0]},
            {"Operating Expenditures", -pv[1]},
            {"Operational payments in total", pv[0] + pv[1]},
            {"Investments", -pv[2]},
            {"Operational payments and investments in total", pv[0] + pv[1] + pv[2]},
            {"Financing", pv[4] + pv[5]},
            {"Tax payments", pv[3]},
            {"All payments in total", pv[0] + pv[1] + pv[2] + pv[3] + pv[4] + pv[5]},
        };
        for (const auto& [label, value] : expected) {
            // One side is a std::string, so the texts are compared and not the addresses of two
            // literals.
            if (a == 0 && label == std::string("Tax payments")) continue;
            // Asserted first because at() throws on a label that is not in the table.
            ASSERT_EQ(t.count(QLatin1String(label)), 1u) << label;
            // The table shows whole currency units.
            EXPECT_NEAR(t.at(QLatin1String(label)), value, 0.5 + 1e-6) << label;
        }
        if (a == 0) {
            // The flows are monthly, so Calc's rate is one for a month and is compounded to a
            // year: 1 % a month would give 1.01^12 - 1, or 12.68 %.
            const double r = (*sheet)[a * 7 + 6][1].toDouble();
            const double annual = (std::pow(1 + r, 12) - 1) * 100;
            const double ours = QString(rates[Name(1)]).remove(QLatin1Char('%')).trimmed().replace(FormatSettings().DecimalSeparator, QLatin1Char('.')).toDouble();
            // The search's result is the last 0.01 % step before the sign changes.
            EXPECT_LE(ours, annual + 1e-9);
            EXPECT_LT(annual - ours, 0.01 + 0.005) << rates[Name(1)].toStdString();
            EXPECT_GT(annual, 0);
        }
    }
    // Ties the printed row to the program's own function as well: diffs starts with the first
    // alternative, so index 1 is "Storage". Debt service and disbursements together make up
    // "Financing".
    EXPECT_NEAR(table[Name(2)][QStringLiteral("Financing")], 
                CalcPresentValue(diffs[1], TPresentValueFlags{pvfFinDept, pvfFinDisb}), 0.5 + 1e-6);
}

// The preview saved as PDF shows the title and the charts' legends; one page kept as a
// picture to look at.
TEST_F(EcoGraphCompare, PdfShowsTitleAndLegends)
{
    MakeProject(3);
    ASSERT_NE(Open(22200), nullptr);
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_EQ(previews.size(), 1u);
    const QString pdf = FDir + QStringLiteral("/keyfigures.pdf");
    // The handlers are set up before the action is triggered, because its dialogs are modal and
    // trigger() does not come back until they are answered. The first handler gives the file name,
    // the second confirms the dialog that follows.
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
    previews.front()->actnFile_Save->trigger();
    const QString text =
        QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    // Words that occur in the PDF's text layer; pdftotext is run with -layout so that what is
    // printed side by side stays on one line.
    for (const char* s : {"Compare key financial figures", "Net present values of the alternatives relative to the reference scenario",
                          "All payments in total", "Discounted Payback Period", "Internal Rate of Return (IRR)",
                          "Including operational payments and investments", "Not found"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
    // The two small bar graphs read whole: no tick, column or legend cut to "...", and the
    // alternative without a rate of return says so below its column.
    EXPECT_FALSE(text.contains(QLatin1String("...")) || text.contains(QChar(0x2026))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("IRR not found"))) << text.toStdString();
    // The accumulated chart's legend (and the bar graph's columns): the alternatives.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Heat pump\\s+Storage\\s*\\n")))) << text.toStdString();
    if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty()) {
        // QFile::copy does not replace an existing file, so the one of an earlier run is removed
        // first.
        QFile::remove(keep + QStringLiteral("/keyfigures.pdf"));
        QFile::copy(pdf, keep + QStringLiteral("/keyfigures.pdf"));
        test::RunTool(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, keep + QStringLiteral("/keyfigures")});
    }
}

// With long alternative names the printed key figures' graphs still read whole: the
// accumulated chart's legend, the columns and the rate of return's names, nothing cut
// to "...".
TEST_F(EcoGraphCompare, LongAlternativeNamesPrintWhole)
{
    MakeProject(3);
    // The names are changed after the calculation and before the report is opened, so the figures
    // are the same as in the other tests and the text alone grows longer.
    KVMainList().Items(1)->SetAltName(QStringLiteral("Heat pump beside the boilers of the town"));
    KVMainList().Items(2)->SetAltName(QStringLiteral("Seasonal heat storage with its loan"));
    ASSERT_NE(Open(22200), nullptr);
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_EQ(previews.size(), 1u);
    const QString pdf = FDir + QStringLiteral("/longnames.pdf");
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
    previews.front()->actnFile_Save->trigger();
    const QString text =
        QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    EXPECT_TRUE(text.contains(QLatin1String("Internal Rate of Return (IRR)"))) << text.toStdString();
    // Looks for three full stops and for the single ellipsis character, as a shortened text may
    // end in either.
    EXPECT_FALSE(text.contains(QLatin1String("...")) || text.contains(QChar(0x2026))) << text.toStdString();
    // The rate of return follows its long name on the line, not printed over it; the
    // columns are named below them, on lines of their own.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Heat pump beside the boilers of the town:\\s+[0-9.]+ ?%"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("IRR\\s+not\\s+found")))) << text.toStdString();
    if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty()) {
        QFile::remove(keep + QStringLiteral("/longnames.pdf"));
        QFile::copy(pdf, keep + QStringLiteral("/longnames.pdf"));
        test::RunTool(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, keep + QStringLiteral("/longnames")});
    }
}

// Printed, a graph is built again from the values of now (here in thousands) on a
// landscape page.
TEST_F(EcoGraphCompare, PrintingBuildsTheGraphAgain)
{
    MakeProject(3);
    auto* w = dynamic_cast<TKVBaseReportEcoGraphForm*>(Open(10222020));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(LeftAxisTitle(*w->GraphicForm), QStringLiteral("EUR"));
    // Changed while the window stays open: the print must take the new factor, and the window
    // keeps the axis title it was built with.
    EcoReportState().ValueFactor = 0.001;
    w->PrintReport();
    test::ProcessEventsFor(200);
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_EQ(previews.size(), 1u);
    const QString pdf = FDir + QStringLiteral("/npv.pdf");
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* d) { test::ClickButton(d, QStringLiteral("Ok")); }});
    previews.front()->actnFile_Save->trigger();
    const QString text =
        QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    for (const char* s : {"Net Present Value, graphic, Reference", "(1000 EUR)", "Heat pump", "Storage"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
    // The window still shows what it built.
    EXPECT_EQ(LeftAxisTitle(*w->GraphicForm), QStringLiteral("EUR"));
    const QString info = QString::fromUtf8(test::RunTool(QStringLiteral("pdfinfo"), {pdf}));
    // A4 on its side is 841.89 x 595.28 points, so both 841 and 842 are accepted before the
    // decimals.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.[0-9]+)? x 595")))) << info.toStdString();
}

// The window's print command prints while the window is shown; the trading program
// prints also a hidden one; an unknown main application prints nothing and says so.
TEST_F(EcoGraphCompare, PrintsWhileShownOrForTheTradingProgram)
{
    MakeProject(3);
    auto* w = dynamic_cast<TKVBaseReportEcoGraphForm*>(Open(10222020));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    TSettings* settings = Settings();
    ASSERT_NE(settings, nullptr);
    // The setting belongs to the running program and is put back on the last line. The checks in
    // between are EXPECTs, which do not leave the test, so that line is reached after a failure
    // too.
    const TMainApplication before = settings->MainApplication;
    // Counts the open previews and closes them, so each call tells what the one PrintReport before
    // it produced.
    auto previews = [] {
        test::ProcessEventsFor(100);
        const size_t n = OpenReportPreviews().size();
        for (TAXPreviewForm* p : OpenReportPreviews()) p->close();
        test::ProcessEventsFor(20);
        return n;
    };
    // While the window is visible both programs print one preview; the difference between them
    // shows after hide().
    for (const TMainApplication app : {maKaloriMax, maKaloriMARKT}) {
        settings->MainApplication = app;
        w->PrintReport();
        EXPECT_EQ(previews(), 1u) << int(app);
    }
    w->hide();
    settings->MainApplication = maKaloriMax;
    w->PrintReport();
    EXPECT_EQ(previews(), 0u);
    settings->MainApplication = maKaloriMARKT;
    w->PrintReport();
    EXPECT_EQ(previews(), 1u);
    settings->MainApplication = TMainApplication(7);
    QString said;
    // Set up before PrintReport, which waits in the message box. The handler collects the label
    // texts and presses the first button so that the call can return.
    test::DriveModal([&](QWidget* m) {
        for (const QLabel* l : m->findChildren<QLabel*>()) said += l->text();
        test::ClickButton(m, test::ButtonCaptions(m).value(0));
    });
    w->PrintReport();
    EXPECT_EQ(previews(), 0u);
    EXPECT_TRUE(said.contains(QLatin1String("Main Calculation type not found"))) << said.toStdString();
    settings->MainApplication = before;
}

TEST(EcoGraphCompareNames, PayBackTimesFromTheDiscountedDifference)
{
    const QString d = FormatSettings().DecimalSeparator;
    struct TCase {
        std::vector<double> Row;
        QString Suffix;  // of the graph's series name
        double Years;    // of the printed report
    };
    // The same course as the fixture's heat pump, without a plant: negative through index 53,
    // positive from 54 on.
    std::vector<double> month54(72, 1.0);
    for (size_t m = 0; m <= 53; ++m) month54[m] = -1;
    // The years are the last negative index plus one, divided by 12. {-1, 0, 0} gives 1/12,
    // printed as 0.1, as a zero no longer counts as negative. A row that ends negative gives -1,
    // one that is never negative gives 0 without a suffix, and rows of one value or none give -1
    // without a suffix.
    const TCase cases[] = {
        {month54, QStringLiteral(" (4") + d + QStringLiteral("5 years)"), 54.0 / 12},
        {{-5, -1, -0.5}, QStringLiteral(" (Not found)"), -1},
        {{1, 2, 3}, QString(), 0},
        {{-1, 0, 0}, QStringLiteral(" (0") + d + QStringLiteral("1 years)"), 1.0 / 12},
        // Negative again after a positive stretch: the last negative month counts.
        {{-1, 1, -1, 2}, QStringLiteral(" (0") + d + QStringLiteral("3 years)"), 3.0 / 12},
        {{-1}, QString(), -1},
        {{}, QString(), -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Row.size());
        EXPECT_EQ(PayBackSeriesName(QStringLiteral("A"), c.Row), QStringLiteral("A") + c.Suffix);
        EXPECT_DOUBLE_EQ(DiscountedPayBackYears(c.Row), c.Years);
    }
    EXPECT_EQ(PayBackLine(QStringLiteral("A"), 4.5), QStringLiteral("A:  4") + d + QStringLiteral("5 years"));
    // 0 and -1 print alike, and the alternative's name is left out, as in the report's "Not found"
    // line.
    for (double none : {0.0, -1.0}) EXPECT_EQ(PayBackLine(QStringLiteral("A"), none), QStringLiteral("Not found"));

    std::vector<double> rates{12.5, kIRRAbove100, kIRRBelowMinus100, 999.99, -999.99, 1000};
    QStringList columns;
    // Changes rates in place and fills columns. The two markers and the value 1000 become 0 with
    // the note in the name, while 999.99 and -999.99 are kept, which fixes the limit on both
    // sides.
    IRRColumns({"a", "b", "c", "d", "e", "f"}, rates, columns);
    EXPECT_EQ(columns, (QStringList{"a", "b IRR not found", "c IRR not found", "d", "e", "f IRR not found"}));
    EXPECT_EQ(rates, (std::vector<double>{12.5, 0, 0, 999.99, -999.99, 0}));
}

}  // namespace
}  // namespace kx::graphcompare
