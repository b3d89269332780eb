// The strategy, cash-flow, environment and graphical layout reports as the started
// program prints them: each opened through the report register, saved from its preview
// as PDF and read back with pdftotext (pdfinfo for the page sizes, pdftoppm for a look).
#include "diagram/GraphicalController.h"
#include "document/GraphicalComponent.h"
#include "document/KVBaseReportForm.h"
#include "document/KVConnection.h"
#include "document/KXSingletons.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "examples/PlantBuilding.h"
#include "platform/rtl/DateUtils.h"
#include "reports/economy/CashFlowReports.h"
#include "reports/economy/EcoNPCStrategyForm.h"
#include "reports/economy/EnvironmentReports.h"
#include "reports/economy/GraphicalReportForm.h"
#include "reports/ui/AXPreviewForm.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/StrategyData.h"
#include "tests/app/ReportSaving.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/app/StartedPlant.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondData.h"
#include "units/EnergyPlant.h"
#include "units/PriorityPeriodsCalc.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <map>

namespace kx {
namespace {

// Prints reports to PDF in the started program and checks the text and page sizes read back from
// the files, beside a few rules of visibility and layout that need no print. Print opens a report
// by its number, saves the preview and returns the text; LandscapePages reads the file saved under
// the same name, so it has to come after Print. UnitBlocks turns the strategy report's text into
// blocks whose numbers can be compared with each other. PdfNumber removes thousands commas before
// converting, and text that is no number becomes 0.
double PdfNumber(QString S) { return S.remove(QLatin1Char(',')).toDouble(); }

// Searches the project's list in order and returns the first item with exactly this name, or null
// when there is none. Null entries in the list are passed over.
TKVBaseData* ItemNamed(TKVMain& Alt, const QString& Name)
{
    QList<TKVBaseData*> items;
    Alt.GetBDList(items, false);
    for (TKVBaseData* d : items)
        if (d && d->GetDataName() == Name) return d;
    return nullptr;
}

class EconomyPrintedReports : public test::TStartedPlantTest {
protected:
    EconomyPrintedReports() : TStartedPlantTest(QStringLiteral("ecoprinted")) {}

    // The report opened through the register, its only preview saved as PDF; gives the
    // text by pdftotext (pages split by form feeds).
    QString Print(TKVMain& Alt, int32_t Id, const QString& Name, int32_t Year = 0)
    {
        // Previews of an earlier print are closed and the events worked off first, so that the
        // last preview found below belongs to this report.
        for (TAXPreviewForm* p : OpenReportPreviews()) p->close();
        test::ProcessEventsFor(20);
        OpenReportByID(Id, Year);
        FReport = Alt.ReportFormByID(Id);
        EXPECT_NE(FReport, nullptr) << Id;
        const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
        EXPECT_FALSE(previews.empty()) << Id;
        // EXPECT above does not stop the function, and ASSERT cannot be used in one that returns a
        // value. Without this return, back() would be called on an empty vector; the caller gets
        // an empty text instead.
        if (previews.empty()) return {};
        const QString pdf = FDir + "/" + Name + ".pdf";
        // Both answers are queued before the save action starts, because the action waits in its
        // dialogs: first the file dialog, then a box closed with "Ok".
        test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
        previews.back()->actnFile_Save->trigger();
        // A file that was not written fails here as well, since its size is reported as 0.
        EXPECT_GT(QFileInfo(pdf).size(), 500) << Name.toStdString();
        if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty()) {
            // QFile::copy does not overwrite, so a picture or PDF kept from an earlier run has to
            // be removed first.
            QFile::remove(keep + "/" + Name + ".pdf");
            QFile::copy(pdf, keep + "/" + Name + ".pdf");
        }
        // The -layout option keeps table columns apart by runs of blanks, which the parsing below
        // relies on; "-" sends the text to standard output.
        return QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    }
    // "Page N size" lines of pdfinfo: true for a landscape page.
    std::vector<bool> LandscapePages(const QString& Name)
    {
        // With a page range pdfinfo prints one numbered size line for each page, the form the
        // expression below looks for. Without it there would be a single line with no number.
        const QString info = QString::fromUtf8(
            test::RunTool(QStringLiteral("pdfinfo"), {"-f", "1", "-l", "99", FDir + "/" + Name + ".pdf"}));
        std::vector<bool> pages;
        const QRegularExpression size(QStringLiteral("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+)"));
        for (auto it = size.globalMatch(info); it.hasNext();) {
            const auto m = it.next();
            // Width above height counts as landscape: 842 x 595 gives true, 595 x 842 false.
            // Output without size lines gives an empty vector.
            pages.push_back(m.captured(1).toDouble() > m.captured(2).toDouble());
        }
        return pages;
    }
    // Investment and operation are switched as opposites, so exactly one of the two is selected
    // afterwards; the other two modules are off in both cases.
    void SetModules(bool Invest)
    {
        TProjectID* pid = GetProjectIDCalc()->GetData();
        pid->SetInvestModuleSelected(Invest);
        pid->SetOperationModuleSelected(!Invest);
        pid->SetBudgetModuleSelected(false);
        pid->SetDesignModuleSelected(false);
    }
    TKVBaseReportForm* FReport = nullptr;
};

// --- the strategy report --------------------------------------------------------------------

// The plant with an electric boiler, an electricity demand and an automatic spot market.
void BuildStrategyPlant(TKVMain& Alt, int32_t Periods = 0)
{
    // The plant comes first, because the site asked for in the next line is the one it creates.
    examples::BuildDistrictHeatingPlant(Alt, examples::TDistrictHeatingOptions{});
    const uint32_t site = examples::FirstSiteId(Alt);
    examples::AddUnit(Alt, site, puElecboiler, QStringLiteral("Electric boiler"), QStringLiteral("Electricity"),
                      kElectricityFuelID, 3, 2.9, nullptr);
    // The formula names the unit and its energy carrier by text, so "Electric boiler" and
    // "Electricity" must match the names given to AddUnit above.
    examples::AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Power purchase"),
                         QStringLiteral("Input(Electric boiler;Electricity)"), 1, examples::dh::Spot + QStringLiteral("(_)"));
    auto& d = examples::NewItem<TDemandData>(Alt, examples::Node(Alt, ridDemandCalc), int32_t(kElectricityFuelID),
                                             "TDemandData", QStringLiteral("Own use"));
    d.SetSiteID(site);
    d.SetWeatherDependend(false);
    d.SetShowAsTimeSeries(true);
    d.SetDemandInputType(ditTimeSeries);
    d.SetPowerUnitAsStr(QStringLiteral("MW"));
    TTimeValue use;
    // The same 0.5 MW at the start of the year and of the next one gives a constant demand over
    // the whole year.
    use.InsertTimeValue(EncodeDate(examples::dh::Year, 1, 1), 0.5);
    use.InsertTimeValue(EncodeDate(examples::dh::Year + 1, 1, 1), 0.5);
    d.SetDemands(use);
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    TPriorityPeriods* spot = markets->GetData(mmtWholesale, 0);
    spot->SetMarketType(mtSpotMarketAuto);
    // With 0 the market stays automatic. A number above 0 replaces that type by user-defined
    // periods; 6 gives the names "P1/day" to "P6/day".
    if (Periods > 0) {
        QStringList names;
        for (int32_t i = 1; i <= Periods; ++i) names << QStringLiteral("P%1/day").arg(i);
        spot->SetMarketType(mtSpotMarketUserDef);
        spot->SetPeriodNames(names);
    }
    // The update comes last so that it takes in all items and settings made above.
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

// One unit in one variant of the strategy report. The two vectors run in parallel: HeatCosts[k] is
// the unit's cost at the price of Pairs[k]. A unit without pairs still has one cost.
struct TUnitBlock {
    QString Unit;
    bool OwnDemand = false;
    std::vector<std::pair<QString, double>> Pairs;  // "other = this", price
    std::vector<double> HeatCosts;
};

// The unit blocks of the report's text: balance-price lines, the unit's name after the
// amounts line, the variant caption and the first "Heat Production Costs" row.
std::vector<TUnitBlock> UnitBlocks(const QString& Text)
{
    std::vector<TUnitBlock> blocks;
    // At least two blanks end the pair's names, so names with single blanks such as "Electric
    // boiler" stay whole. The price may be negative and may hold thousands commas.
    const QRegularExpression price(QStringLiteral("^\\s*\\d+\\. Balance price: (.+?)\\s{2,}\\(Elec\\. spot price:\\s+(-?[0-9,.]+)"));
    TUnitBlock cur;
    // The parser's state within a block: afterAmounts waits for the unit's name, and costsRead
    // keeps later cost rows of the same block from being added to the first.
    bool afterAmounts = false, costsRead = false;
    for (const QString& raw : Text.split(QLatin1Char('\n'))) {
        // pdftotext puts a form feed in front of a new page's first line; it is taken out so that
        // this line is treated like the others.
        const QString line = QString(raw).remove(QLatin1Char('\f'));
        if (const auto m = price.match(line); m.hasMatch()) {
            cur.Pairs.emplace_back(m.captured(1).trimmed(), PdfNumber(m.captured(2)));
            continue;
        }
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("[All amounts in"))) {
            afterAmounts = true;
            cur.OwnDemand = false;  // the balance-price table's captions come before
            continue;
        }
        // The first line with text after the amounts line is taken as the unit's name, whatever it
        // says. Clearing the flag keeps the following lines from replacing it.
        if (afterAmounts && !t.isEmpty()) {
            cur.Unit = t;
            afterAmounts = false;
            continue;
        }
        if (t == QLatin1String("when covering own electricity demand")) cur.OwnDemand = true;
        if (t.startsWith(QLatin1String("Heat Production Costs")) && !costsRead) {
            // The caption is 21 characters long, so the rest of the line holds only the columns:
            // "Heat Production Costs  41.20  38.90" gives 41.2 and 38.9.
            for (const QString& c : t.mid(21).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                cur.HeatCosts.push_back(PdfNumber(c));
            costsRead = true;
        }
        // This footnote ends a block. Only here is the block stored and the state reset, so a
        // block whose footnote is missing does not appear in the result.
        if (t == QLatin1String("* Average price")) {
            blocks.push_back(cur);
            cur = {};
            costsRead = false;
        }
    }
    return blocks;
}

TEST_F(EconomyPrintedReports, StrategyReportPairsCostTheSameAtTheirBalancePrice)
{
    TKVMain& alt = StartWith([](TKVMain& Alt) { BuildStrategyPlant(Alt); });
    const QString text = Print(alt, 20000, QStringLiteral("strategy"));
    for (const char* expected :
         {"Operation strategy calculation (January 2025)", "Partial load allowed", "Balance prices",
          "Electricity balance prices for equal net heat production cost", "when exporting electricity",
          "when covering own electricity demand", "Start Cost excluded", "Start Cost included", "Energy units",
          "Heat Production Costs", "Revenues", "Operating Expenditures"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();

    const std::vector<TUnitBlock> blocks = UnitBlocks(text);
    // The map holds pointers into blocks, which therefore must not change while the map is in use.
    // Only the exporting variant goes in, so each unit has one entry to compare with.
    std::map<QString, const TUnitBlock*> exporting;
    for (const TUnitBlock& b : blocks)
        if (!b.OwnDemand) exporting[b.Unit] = &b;
    for (const QString& u : {examples::dh::Boiler, examples::dh::Chp, QStringLiteral("Electric boiler")})
        ASSERT_TRUE(exporting.count(u)) << u.toStdString() << "\n" << text.toStdString();
    // Only the CHP unit produces electricity: it alone has the second variant.
    EXPECT_EQ(blocks.size(), 4u);
    int32_t compared = 0;
    for (const auto& [unit, block] : exporting) {
        // One cost column for each pair, or a single one for a unit without pairs. This also makes
        // the access by index below valid.
        ASSERT_EQ(block->HeatCosts.size(), std::max<size_t>(1, block->Pairs.size())) << unit.toStdString();
        for (size_t k = 0; k < block->Pairs.size(); ++k) {
            // A pair reads "other = this", so the part before the sign names the unit whose block
            // is looked up for the comparison.
            const QString other = block->Pairs[k].first.section(QStringLiteral(" = "), 0, 0);
            ASSERT_TRUE(exporting.count(other)) << other.toStdString();
            const TUnitBlock& o = *exporting[other];
            // The other unit at the same price: its column of this pair, or its one column
            // when its cost does not depend on the electricity price (no pairs of its own).
            double otherCost = o.Pairs.empty() ? o.HeatCosts.front() : 0.0;
            bool found = o.Pairs.empty();
            // The other block lists the same pair the other way round: "CHP = Boiler" in the
            // boiler's block is "Boiler = CHP" in the CHP unit's block. Both must give the same
            // price.
            for (size_t j = 0; j < o.Pairs.size(); ++j)
                if (o.Pairs[j].first == unit + QStringLiteral(" = ") + other) {
                    found = true;
                    EXPECT_NEAR(o.Pairs[j].second, block->Pairs[k].second, 0.01);
                    otherCost = o.HeatCosts[j];
                }
            ASSERT_TRUE(found) << unit.toStdString() << " / " << other.toStdString();
            // The balance price is the electricity price at which both units make heat at the same
            // net cost, so the two printed costs may differ by rounding only.
            EXPECT_NEAR(otherCost, block->HeatCosts[k], 0.01)
                << unit.toStdString() << " and " << other.toStdString() << " at " << block->Pairs[k].second;
            ++compared;
        }
    }
    // Keeps the test from passing with nothing compared. A pair listed in the blocks of both units
    // counts twice.
    EXPECT_GE(compared, 4);
    EXPECT_EQ(LandscapePages(QStringLiteral("strategy")).front(), false);
}

TEST_F(EconomyPrintedReports, SixTariffPeriodsStartPortraitAndTurnLandscape)
{
    TKVMain& alt = StartWith([](TKVMain& Alt) { BuildStrategyPlant(Alt, 6); });
    const QString text = Print(alt, 20000, QStringLiteral("periods"));
    EXPECT_FALSE(text.contains(QLatin1String("Start Cost excluded")));
    EXPECT_TRUE(text.contains(QLatin1String("P6/"))) << text.toStdString();
    const std::vector<bool> pages = LandscapePages(QStringLiteral("periods"));
    // With a single page, front and back would be the same page and the two checks below would
    // contradict each other.
    ASSERT_GE(pages.size(), 2u);
    EXPECT_FALSE(pages.front());
    EXPECT_TRUE(pages.back());
}

TEST_F(EconomyPrintedReports, MilpProjectWithAFuelProducerPrintsTheHeadingOnly)
{
    TKVMain& alt = StartWith([](TKVMain& Alt) {
        BuildStrategyPlant(Alt);
        examples::AddUnit(Alt, examples::FirstSiteId(Alt), puUserDefined, QStringLiteral("Gas maker"),
                          QStringLiteral("Electricity"), kElectricityFuelID, 2, 0,
                          [](TEnergyPlant&, TPowerCurve& Pc) { examples::AddCurveEntry(Pc, examples::dh::Gas, 0, 1); });
        GetProjectIDCalc()->GetData()->SetUseMilpSolver(true);
        // BuildStrategyPlant has already run its update, but the extra unit and the solver choice
        // came later, so a second update is needed.
        Alt.RootDataRegister().UpdateInternalData(0, 0);
    });
    const QString text = Print(alt, 20000, QStringLiteral("milp"));
    EXPECT_TRUE(text.contains(QLatin1String("When using the MILP solver calculation method this report is not available")))
        << text.toStdString();
    // The first strategy test expects these same phrases in a normal report, so their absence here
    // is not just a matter of different wording.
    for (const char* absent : {"Partial load allowed", "Balance prices", "Heat Production Costs"})
        EXPECT_FALSE(text.contains(QLatin1String(absent))) << absent;
}

TEST_F(EconomyPrintedReports, ReportsAreOfferedByStrategyAndModules)
{
    StartWithPlant();
    const TRepFormDataRegister& reg = RepFormDataRegister();
    // Finds the register entry by its class name and asks its own visibility rule. A name that is
    // not registered is reported as a failure instead of passing as a hidden report.
    auto shown = [&](const char* Class) {
        for (int32_t i = 0; i < reg.Count(); ++i)
            if (reg.Entry(i).FormClassName == QLatin1String(Class)) return reg.Entry(i).IsVisibleCb();
        ADD_FAILURE() << Class;
        return false;
    };
    // The cash-flow and environment summaries depend on the investment module, the other four
    // reports are offered with either module.
    for (bool invest : {true, false}) {
        SetModules(invest);
        for (const char* c : {"TCashFlowSummary", "TecoCashFlowAnnualform", "TEnvironmentsummaryReport"})
            EXPECT_EQ(shown(c), invest) << c;
        for (const char* c : {"TenvMonthlyRepForm", "TEnvironmentAnnualReport", "TGraphicalReportForm", "TEcoNPCStrategyForm"})
            EXPECT_TRUE(shown(c)) << c;
    }
    // A user-defined strategy withdraws the strategy report although the modules have not changed.
    // The mode is switched last because the loop above expects the report to be shown.
    GetStrategyDataCalc()->GetData()->SetStrategyMode(smUserDefined);
    EXPECT_FALSE(shown("TEcoNPCStrategyForm"));
}

TEST_F(EconomyPrintedReports, StrategyReportLeavesTheMonthlyReportAsItWas)
{
    TKVMain& alt = StartWith([](TKVMain& Alt) { BuildStrategyPlant(Alt); });
    OpenReportByID(300, 0);
    ASSERT_NE(alt.ReportFormByID(300), nullptr);
    // The table without its print time.
    auto table = [&] {
        QStringList l = alt.ReportFormByID(300)->ClipBoardData()->Lines();
        // Lines with a time such as 12:34:56 are dropped, since two openings of the same report
        // differ there.
        l.erase(std::remove_if(l.begin(), l.end(), [](const QString& s) { return s.contains(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"))); }), l.end());
        return l;
    };
    const QStringList before = table();
    // Two empty tables would also be equal, so the comparison counts only if there is a table to
    // begin with.
    ASSERT_GT(before.size(), 5);
    Print(alt, 20000, QStringLiteral("strategy"));
    for (TAXPreviewForm* p : OpenReportPreviews()) p->close();
    test::ProcessEventsFor(20);
    OpenReportByID(300, 0);
    EXPECT_EQ(table(), before);
}

// --- cash flow and environment ---------------------------------------------------------------

TEST_F(EconomyPrintedReports, CashFlowRowsAreTheEconomysAnnualRows)
{
    examples::TDistrictHeatingOptions options;
    // Two years are needed to compare two summary columns and to print the annual report of the
    // second year.
    options.Years = 2;
    TKVMain& alt = StartWith([&](TKVMain& Alt) { examples::BuildDistrictHeatingPlant(Alt, options); });
    SetModules(true);
    const QString summary = Print(alt, 10010, QStringLiteral("cashsummary"));
    const TRepAnnual rows = GetEconomyDataCalc()->RepAnnual();
    // Column y of the print belongs to rows[y + 1], so two years need the entries 0 to 2.
    ASSERT_GE(rows.size(), 3u);
    auto numbers = [](const QString& Text, const QString& Caption) {
        std::vector<double> v;
        // The two blanks after the caption keep longer captions with the same beginning out, and
        // the match at the line's start keeps "Total Cash Account" from being taken for "Cash
        // Account". Only the first matching line is read.
        for (const QString& l : Text.split(QLatin1Char('\n')))
            if (l.trimmed().startsWith(Caption + QStringLiteral("  "))) {
                for (const QString& c :
                     l.trimmed().mid(Caption.size()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                    v.push_back(PdfNumber(c));
                break;
            }
        return v;
    };
    const std::vector<double> net = numbers(summary, QStringLiteral("Net Cash from Operation"));
    const std::vector<double> cash = numbers(summary, QStringLiteral("Cash Account"));
    ASSERT_GE(net.size(), 2u) << summary.toStdString();
    ASSERT_GE(cash.size(), 2u) << summary.toStdString();
    for (size_t y = 0; y < 2; ++y) {
        // The report prints whole amounts, so the row's value is rounded as well and a difference
        // of up to 1 is accepted.
        EXPECT_NEAR(net[y], std::round(rows[y + 1].Revenues - rows[y + 1].OperationExpeditures), 1.0) << y;
        EXPECT_NEAR(cash[y], std::round(rows[y + 1].CashAccount), 1.0) << y;
    }
    // A report full of zeros could agree with empty rows; this rules that out for the first year.
    EXPECT_NE(net[0], 0);
    EXPECT_TRUE(LandscapePages(QStringLiteral("cashsummary")).front());

    // The year is counted from 0, so 1 is the second year, 2026. Its total must agree with
    // rows[2], the same row as the summary's second column.
    const QString annual = Print(alt, 10005, QStringLiteral("cashannual"), 1);
    EXPECT_TRUE(annual.contains(QLatin1String("Cash flow, annual from January 1, 2026 to December 31, 2026")))
        << annual.toStdString();
    const std::vector<double> account = numbers(annual, QStringLiteral("Total Cash Account"));
    ASSERT_EQ(account.size(), 1u) << annual.toStdString();
    EXPECT_NEAR(account[0], std::round(rows[2].CashAccount), 1.0);
    EXPECT_FALSE(LandscapePages(QStringLiteral("cashannual")).front());
}

TEST_F(EconomyPrintedReports, ANewProjectUnderALocaleWithoutCurrencyPrintsItsAmountsInEuro)
{
    // The C locale of a server names no currency.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    // The default locale holds for the whole process. The destructor puts it back however the test
    // ends, also after a failed assertion.
    struct TRestore {
        QLocale Locale;
        ~TRestore() { QLocale::setDefault(Locale); }
    } restore{before};
    // The project is created only after the locale has been switched, so that its currency is
    // chosen without any hint from the locale.
    TKVMain& alt = StartWith([](TKVMain& Alt) { examples::BuildDistrictHeatingPlant(Alt, {}); });
    EXPECT_EQ(GetEconomyDataCalc()->GetCurrency(), QStringLiteral("EUR"));
    SetModules(true);
    const QString summary = Print(alt, 10010, QStringLiteral("cashcurrency"));
    EXPECT_TRUE(summary.contains(QRegularExpression(QStringLiteral("\\(All amounts in\\s+EUR\\)"))))
        << summary.toStdString();
}

TEST(EconomyPrintedReportRules, FontSlotAndMonthColumns)
{
    // A pair's label keeps whole unit names, also one holding "/"; an entry without the
    // names (older callers) is cut at its first "/".
    EXPECT_EQ(TEcoNPCStrategyForm::PairLabel(QStringLiteral("CHP 1/2/Boiler"), QStringLiteral("CHP 1/2"),
                                             QStringLiteral("Boiler")),
              QStringLiteral("CHP 1/2 = Boiler"));
    // In this order a cut at the first "/" would also be right. In the case before it the same cut
    // would give "CHP 1 = 2/Boiler", so there the unit names have to decide.
    EXPECT_EQ(TEcoNPCStrategyForm::PairLabel(QStringLiteral("Boiler/CHP 1/2"), QStringLiteral("Boiler"),
                                             QStringLiteral("CHP 1/2")),
              QStringLiteral("Boiler = CHP 1/2"));
    EXPECT_EQ(TEcoNPCStrategyForm::PairLabel(QStringLiteral("Boiler/CHP"), QString(), QString()),
              QStringLiteral("Boiler = CHP"));
    // The limit lies between 13 and 14 years: up to 13 the report uses slot 3, from 14 on slot 2.
    for (const auto& [years, slot] : std::vector<std::pair<int32_t, int32_t>>{{1, 3}, {13, 3}, {14, 2}, {30, 2}})
        EXPECT_EQ(TCashFlowSummary::BodyFontSlot(years), slot) << years;
    const std::array<QString, 12> fromJuly = ReportYearMonthNames(7);
    EXPECT_EQ(fromJuly.front(), QStringLiteral("Jul"));
    // From July six months remain in the calendar year, so December is at index 5 and the names
    // wrap to January at index 6.
    EXPECT_EQ(fromJuly[5], QStringLiteral("Dec"));
    EXPECT_EQ(fromJuly[6], QStringLiteral("Jan"));
    EXPECT_EQ(fromJuly.back(), QStringLiteral("Jun"));
    EXPECT_EQ(ReportYearMonthNames(1).back(), QStringLiteral("Dec"));
    // Wider than the page: to the width first, then to the height left.
    const QSizeF a = TGraphicalReportForm::FitPicture(QSize(1920, 960), 96, QSizeF(254, 50));
    // 1920 x 960 pixels at 96 per inch are 508 x 254 mm. Fitting the width of 254 gives 254 x 127,
    // and fitting the height of 50 then gives 100 x 50, with the proportions kept.
    EXPECT_NEAR(a.width(), 100, 1e-9);
    EXPECT_NEAR(a.height(), 50, 1e-9);
    // 96 x 48 pixels at 96 per inch are 25.4 x 12.7 mm, which already fits, so the size stays as
    // it is.
    const QSizeF b = TGraphicalReportForm::FitPicture(QSize(96, 48), 96, QSizeF(254, 200));
    EXPECT_NEAR(b.width(), 25.4, 1e-9);  // never enlarged
    EXPECT_NEAR(b.height(), 12.7, 1e-9);
}

TEST_F(EconomyPrintedReports, EnvironmentReportsOfAYearFromJuly)
{
    TKVMain& alt = StartWith([](TKVMain& Alt) {
        examples::BuildDistrictHeatingPlant(Alt, examples::TDistrictHeatingOptions{});
        auto* ext = dynamic_cast<TExtCond*>(examples::Node(Alt, ridExtCondCalc).BaseData());
        // Only three months are calculated, from July to the end of September. The reports still
        // have to cover the twelve months that begin with the start month.
        ext->SetCalcStart(EncodeDate(2025, 7, 1));
        ext->SetCalcEnd(EncodeDate(2025, 10, 1));
        // The dates were changed after the plant had been built, so the internal data has to be
        // updated to them.
        Alt.RootDataRegister().UpdateInternalData(0, 0);
    });
    SetModules(true);
    const QString monthly = Print(alt, 890, QStringLiteral("envmonthly"));
    EXPECT_TRUE(monthly.contains(QLatin1String("Environment, monthly"))) << monthly.toStdString();
    EXPECT_TRUE(monthly.contains(QLatin1String("Emissions")));
    EXPECT_TRUE(monthly.contains(QRegularExpression(QStringLiteral("Jul\\s+Aug\\s+Sep\\s+Oct\\s+Nov\\s+Dec\\s+Jan\\s+Feb\\s+Mar\\s+Apr\\s+May\\s+Jun"))))
        << monthly.toStdString();
    EXPECT_TRUE(LandscapePages(QStringLiteral("envmonthly")).front());
    const QString annual = Print(alt, 892, QStringLiteral("envannual"));
    EXPECT_TRUE(annual.contains(QLatin1String("Environment, annual from July 1, 2025 to June 30, 2026"))) << annual.toStdString();
    EXPECT_TRUE(annual.contains(QLatin1String("Emissions")));
    // Without a year argument Print asks for year 0, the first one, which here runs from July 2025
    // to June 2026.
    const QString cash = Print(alt, 10005, QStringLiteral("cashjuly"));
    EXPECT_TRUE(cash.contains(QLatin1String("Cash flow, annual from July 1, 2025 to June 30, 2026"))) << cash.toStdString();
    const QString summary = Print(alt, 900, QStringLiteral("envsummary"));
    EXPECT_TRUE(summary.contains(QLatin1String("Environment, summary")));
    EXPECT_FALSE(LandscapePages(QStringLiteral("envsummary")).front());
}

// --- graphical layout -------------------------------------------------------------------------

TEST_F(EconomyPrintedReports, GraphicalLayoutOfTwoSitesWithAnEmptyOne)
{
    TKVMain& alt = StartWith([](TKVMain& Alt) {
        examples::BuildDistrictHeatingPlant(Alt, examples::TDistrictHeatingOptions{});
        auto& second = examples::NewItem<TSitedata>(Alt, examples::Node(Alt, ridSitesDataCalc), 0, "TSitedata",
                                                    QStringLiteral("Harbour"));
        (void)second;
        // The two units drawn on the first site, as their windows leave them.
        for (const QString& name : {examples::dh::Boiler, examples::dh::Chp})
            KVMainHooks().ValidateNodeGraphicalComponents(Alt.GetSubData(ItemNamed(Alt, name)));
        // The drawings are arranged only after the units' graphical components exist. Without a
        // controller the step is left out.
        if (TGraphicalController* gc = GetGraphicalController(&Alt)) gc->AutoArrangeAllForms();
    });
    const QString text = Print(alt, 20090, QStringLiteral("layout"));
    // Pages are split at the form feeds; skipping empty parts drops the remainder after the last
    // one.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 3) << text.toStdString();
    EXPECT_TRUE(pages[0].contains(QLatin1String("Site Overview")));
    EXPECT_TRUE(pages[1].contains(QLatin1String("Site 1")));
    EXPECT_FALSE(pages[1].contains(QLatin1String("No components on site"))) << pages[1].toStdString();
    EXPECT_TRUE(pages[2].contains(QLatin1String("Harbour")));
    // The second site was added without any unit, so its page is still printed but carries the
    // notice instead of a diagram.
    EXPECT_TRUE(pages[2].contains(QLatin1String("No components on site")));
    EXPECT_TRUE(LandscapePages(QStringLiteral("layout")).front());
    // The first site's page as a picture, for a look (KX_TEST_ACTUAL_DIR keeps it).
    test::RunTool(QStringLiteral("pdftoppm"), {"-png", "-r", "60", "-f", "2", "-l", "2", FDir + "/layout.pdf", FDir + "/layout"});
    // pdftoppm adds the page number to the name it is given, so page 2 of "layout" becomes
    // "layout-2.png". With ten or more pages the number would be padded to "02".
    const QString png = FDir + "/layout-2.png";
    EXPECT_GT(QFileInfo(png).size(), 1000);
    if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty()) {
        QFile::remove(keep + "/layout-2.png");
        QFile::copy(png, keep + "/layout-2.png");
    }
    // The page holds the diagram window's picture of the site: the units' symbols.
    const QImage picture = GraphicalReportHooks().SitePicture(examples::FirstSiteId(alt));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 100);
    // For the site without units the hook gives a null image, not a blank one.
    EXPECT_TRUE(GraphicalReportHooks().SitePicture(ItemNamed(alt, QStringLiteral("Harbour"))->UniqueID()).isNull());
}

}  // namespace
}  // namespace kx
