// The energy-conversion comparison as the started program shows it: three calculated
// alternatives side by side, against a golden copy-as-data table and against each
// alternative's own annual report; the page frame by the number of alternatives; the
// current alternative kept; the preview's PDF read back.
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include "compare/MainResultCompareForm.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RootDataRegister.h"
#include "formula/KVCTimeValue.h"
#include "platform/rtl/NumFormat.h"
#include "reports/results/MainResultForm.h"
#include "reports/ui/AXPreviewForm.h"
#include "results/FuelImbalance.h"
#include "sites/SitesDataCalc.h"
#include "tests/app/ReportSaving.h"
#include "tests/compare/CompareFixture.h"
#include "tests/reports/ReportsFixture.h"

namespace kx {
namespace {

using test::TCompareProjectTest;
using namespace kx::examples;

// The table from the report's own first line on (the head lines carry the time of day).
QList<QStringList> ReportRows(const TReportClipBoardData& Table)
{
    QList<QStringList> rows;
    bool in = false;
    for (const QString& l : Table.Lines()) {
        in = in || l.startsWith(QStringLiteral("Calculated period"));
        if (in) rows << l.split(Table.delim);
    }
    return rows;
}

// The first row from From on whose cell Column is Text; -1 when none.
qsizetype RowAt(const QList<QStringList>& Rows, qsizetype Column, const QString& Text, qsizetype From = 0)
{
    for (qsizetype i = std::max<qsizetype>(From, 0); i < Rows.size(); ++i)
        if (Rows[i].value(Column) == Text) return i;
    return -1;
}

double Number(const QString& Cell)
{
    return QString(Cell).remove(QLatin1Char(',')).toDouble();
}

// The values of a comparison row: the cells after the three leading ones.
std::vector<double> Values(const QStringList& Row, int Count)
{
    std::vector<double> v;
    for (int a = 0; a < Count; ++a) v.push_back(Number(Row.value(3 + a)));
    return v;
}

class CompareEnergyReport : public TCompareProjectTest {
protected:
    CompareEnergyReport() : TCompareProjectTest(QStringLiteral("compare")) {}
};

// The rows of the annual report of the current alternative.
QList<QStringList> AnnualRows()
{
    TMainResultForm annual;
    annual.GetData(true, false);
    annual.FillTable();
    return ReportRows(*annual.ClipBoardData());
}

// The preview the last report opened.
TAXPreviewForm* LastPreview()
{
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    return previews.empty() ? nullptr : previews.back();
}

const TReportTextOp* RunOf(const TReportDocument& Doc, const QString& Text)
{
    for (int32_t p = 0; p < Doc.PageCount(); ++p)
        for (const TReportTextOp* t : Doc.TextRuns(p))
            if (t->Text == Text) return t;
    return nullptr;
}

TEST_F(CompareEnergyReport, ThreeAlternativesGiveTheGoldenTableAndEachColumnIsItsAlternativesAnnualReport)
{
    StartWithThreeAlternatives();
    TKVBaseReportForm* report = OpenComparison();
    ASSERT_NE(report, nullptr);
    ASSERT_NE(report->ClipBoardData(), nullptr);
    for (int32_t a = 0; a < 3; ++a) EXPECT_FALSE(KVMainList().Items(a)->CalcDataChanged()) << a;
    EXPECT_EQ(CurrentKVMain(), KVMainList().Items(0));

    QByteArray copied;
    bool in = false;
    for (const QString& l : report->ClipBoardData()->Lines()) {
        in = in || l.startsWith(QStringLiteral("Calculated period"));
        if (in) copied += l.toUtf8() + "\r\n";
    }
    QFile golden(test::DataFile(QStringLiteral("reports/compare_energy.txt")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied, golden.readAll()) << test::KeepReportTable(QStringLiteral("compare_energy.txt"), copied);

    const QList<QStringList> rows = ReportRows(*report->ClipBoardData());
    EXPECT_EQ(rows.value(2), (QStringList{"", "", "", "Reference", "Alternative - 1", "Alternative - 2", ""}));
    // Demands in order of first appearance; one only in the third alternative shows 0 in
    // the first two columns.
    const qsizetype town = RowAt(rows, 0, " Town"), hall = RowAt(rows, 0, " Hall"), east = RowAt(rows, 0, " East town");
    ASSERT_TRUE(town > 0 && hall == town + 1 && east == hall + 1) << town << " " << hall << " " << east;
    EXPECT_EQ(Values(rows[east], 2), (std::vector<double>{0, 0}));
    EXPECT_NEAR(Number(rows[east].value(5)), 12 * 1200, 0.05);
    // The heat pump of the second alternative after the units the reference has, with its
    // COP row; the boiler has none.
    const qsizetype boiler = RowAt(rows, 0, "Energy unit: Boiler"), chp = RowAt(rows, 0, "Energy unit: CHP");
    const qsizetype pump = RowAt(rows, 0, "Energy unit: Heat pump");
    ASSERT_TRUE(boiler > east && chp > boiler && pump > chp);
    EXPECT_EQ(RowAt(rows, 1, "  COP heating", boiler), RowAt(rows, 1, "  COP heating", pump));
    EXPECT_GT(RowAt(rows, 1, "  COP heating", pump), pump);
    // The battery counts cycles: six rows, the cycle rows without a unit.
    const qsizetype battery = RowAt(rows, 0, test::Battery);
    ASSERT_GT(battery, pump);
    QStringList labels;
    for (qsizetype i = battery + 1; i < rows.size() && rows[i].size() > 1; ++i)
        labels << rows[i].value(1) + "|" + rows[i].value(2);
    EXPECT_EQ(labels,
              (QStringList{"Charging|[MWh]", "Discharging|[MWh]", "Change in storage content|[MWh]", "Losses|[MWh]",
                           "Full discharge equivalent cycles|", "Full discharge equivalent cycle counter|"}));
    EXPECT_GE(RowAt(rows, 0, "Heat Transmission between Site 1 and East"), 0);

    // Each column is its alternative's own annual report.
    const QString units[] = {examples::dh::Boiler, examples::dh::Chp, test::HeatPump};
    for (int32_t a = 0; a < 3; ++a) {
        SCOPED_TRACE(a);
        SetCurrentKVMain(KVMainList().Items(a));
        const QList<QStringList> annual = AnnualRows();
        auto annualValue = [&](const QString& Name, qsizetype From, int Cell) {
            const qsizetype at = RowAt(annual, 0, Name, From);
            return at < 0 ? 0.0 : Number(annual[at].value(Cell));
        };
        auto compared = [&](qsizetype Row) { return Number(rows.value(Row).value(3 + a)); };
        const qsizetype keyFigures = RowAt(annual, 0, "Various key figures:");
        ASSERT_GT(keyFigures, 0);
        for (const QString& unit : units) {
            SCOPED_TRACE(unit.toStdString());
            const qsizetype head = RowAt(rows, 0, "Energy unit: " + unit);
            EXPECT_NEAR(compared(RowAt(rows, 1, "  Turn ons", head)), annualValue(unit, keyFigures, 1), 0.051);
            EXPECT_NEAR(compared(RowAt(rows, 1, "  Operating hours", head)), annualValue(unit, keyFigures, 2), 0.051);
            EXPECT_NEAR(compared(RowAt(rows, 1, "  Full load operating hours", head)), annualValue(unit, keyFigures, 3),
                        0.051);
        }
        for (const QString& demand : {QStringLiteral("Town"), test::Hall, test::EastTown})
            EXPECT_NEAR(compared(RowAt(rows, 0, " " + demand)), annualValue(demand, 0, 1), 0.051)
                << demand.toStdString();
        const qsizetype exchange = RowAt(annual, 0, "Market Exchange:");
        const qsizetype exported = RowAt(rows, 0, "Market: Spot market exported ");
        const qsizetype imported = RowAt(rows, 0, "Market: Spot market imported ");
        ASSERT_TRUE(exchange > 0 && exported > 0 && imported > exported);
        EXPECT_NEAR(compared(exported + 1), annualValue("Spot market [MWh]", exchange, 1), 0.051);
        EXPECT_NEAR(compared(imported + 1), annualValue("Spot market [MWh]", exchange, 2), 0.051);
        EXPECT_NEAR(compared(battery + 1), annualValue("Battery [MWh]", 0, 1), 0.051);
    }
    EXPECT_GT(Number(rows.value(RowAt(rows, 0, "Market: Spot market imported ") + 1).value(4)), 0);
}

// Two demands of one name are two rows with their own figures: the second alternative
// replaced the hall by a new one of the same name.
TEST_F(CompareEnergyReport, DemandsAreReadByUniqueIdNotByName)
{
    StartWith([](TKVMain& Alt) {
        BuildDistrictHeatingPlant(Alt, {});
        test::AddHall(Alt);
    });
    FForm->btCreateAlternativeClick();
    TKVMain& one = *KVMainList().Items(1);
    SetCurrentKVMain(&one);
    TKVSubData& demands = *one.SubDataById(ridDemandCalc);
    one.DelData(test::NodeNamed(demands, test::Hall), false);
    AddMonthlyHeatDemand(one, DistrictHeatingSeries().Start, FirstSiteId(one), test::Hall, std::vector<double>(12, 50));
    one.RootDataRegister().UpdateInternalData(0, 0);
    SetCurrentKVMain(KVMainList().Items(0));
    TKVBaseReportForm* report = OpenComparison();
    ASSERT_NE(report, nullptr);
    const QList<QStringList> rows = ReportRows(*report->ClipBoardData());
    const qsizetype town = RowAt(rows, 0, " Town");
    const qsizetype first = RowAt(rows, 0, " Hall"), second = RowAt(rows, 0, " Hall", first + 1);
    ASSERT_TRUE(town > 0 && first == town + 1 && second == first + 1) << town << " " << first << " " << second;
    EXPECT_EQ(Values(rows[town], 2), (std::vector<double>{40000, 40000}));
    EXPECT_EQ(Values(rows[first], 2), (std::vector<double>{1800, 0}));
    EXPECT_EQ(Values(rows[second], 2), (std::vector<double>{0, 600}));
}

// The page frame: the report tree offers the comparison only with alternatives to
// compare; portrait up to three alternatives, landscape from four, smaller type from
// seven; value columns never wider than 35 mm; the header of the operation module.
TEST_F(CompareEnergyReport, PageFrameFollowsTheNumberOfAlternatives)
{
    StartWithPlant();
    const TRepFormDataRegister& reg = RepFormDataRegister();
    const TRepFormDataRegisterData* entry = nullptr;
    for (int32_t i = 0; i < reg.Count(); ++i)
        if (reg.Entry(i).RootBaseID == 21000) entry = &reg.Entry(i);
    ASSERT_TRUE(entry && entry->IsVisibleCb);
    EXPECT_FALSE(entry->IsVisibleCb());

    FForm->btCreateAlternativeClick();
    EXPECT_TRUE(entry->IsVisibleCb());
    SetCurrentKVMain(KVMainList().Items(0));
    ASSERT_NE(OpenComparison(), nullptr);
    TAXPreviewForm* preview = LastPreview();
    ASSERT_TRUE(preview && preview->Document());
    const TReportDocument& two = *preview->Document();
    const TReportTextOp* reference = RunOf(two, "Reference");
    const TReportTextOp* other = RunOf(two, "Alternative - 1");
    ASSERT_TRUE(reference && other);
    EXPECT_NEAR(other->Anchor() - reference->Anchor(), 35, 1e-6);
    EXPECT_EQ(two.Pages.front().Orientation, TReportOrientation::Portrait);

    struct TCase {
        int Alternatives;
        TReportOrientation Orientation;
        double FontSize;  // 0: the renderer's
    };
    for (const TCase& c : {TCase{3, TReportOrientation::Portrait, 0}, TCase{4, TReportOrientation::Landscape, 0},
                           TCase{7, TReportOrientation::Landscape, 6.5}, TCase{9, TReportOrientation::Landscape, 6}}) {
        SCOPED_TRACE(c.Alternatives);
        while (KVMainList().Count() < c.Alternatives) FForm->btCreateAlternativeClick();
        SetCurrentKVMain(KVMainList().Items(0));
        ASSERT_NE(OpenComparison(), nullptr);
        preview = LastPreview();
        ASSERT_TRUE(preview && preview->Document());
        const TReportDocument& doc = *preview->Document();
        EXPECT_EQ(doc.Pages.front().Orientation, c.Orientation);
        const TReportTextOp* last = RunOf(doc, QStringLiteral("Alternative - %1").arg(c.Alternatives - 1));
        ASSERT_NE(last, nullptr);
        if (c.FontSize > 0)
            EXPECT_DOUBLE_EQ(doc.FontOf(*last).Size, c.FontSize);
        else
            EXPECT_GT(doc.FontOf(*last).Size, 6.5);
    }

    // The operation module's period: two blanks around "from" and "to".
    TProjectIDCalc* pid = GetProjectIDCalc();
    ASSERT_TRUE(pid && pid->GetData());
    pid->GetData()->SetDesignModuleSelected(false);
    pid->GetData()->SetInvestModuleSelected(false);
    pid->GetData()->SetBudgetModuleSelected(false);
    pid->GetData()->SetOperationModuleSelected(true);
    TKVBaseReportForm* report = CurrentKVMain()->ReportFormByID(21000);
    report->FreeData();
    report->GetData(true, true);
    const QList<QStringList> rows = ReportRows(*report->ClipBoardData());
    EXPECT_EQ(rows.value(0),
              (QStringList{"Calculated period: ", "  from  01-01-2025  00:00  to  01-01-2026  00:00", ""}));
}

// After printing the alternative that was current before is current again, also when
// reading an alternative fails on the way (one without calculation objects).
TEST_F(CompareEnergyReport, TheCurrentAlternativeStaysAlsoWhenAnAlternativeCannotBeRead)
{
    StartWithPlant();
    FForm->btCreateAlternativeClick();
    SetCurrentKVMain(KVMainList().Items(0));
    ASSERT_NE(OpenComparison(), nullptr);
    TKVMain* second = KVMainList().Items(1);
    SetCurrentKVMain(second);
    TMainResultCompareForm form;
    form.GetData(true, true);
    EXPECT_EQ(CurrentKVMain(), second);
    ASSERT_NE(form.ClipBoardData(), nullptr);
    EXPECT_GE(RowAt(ReportRows(*form.ClipBoardData()), 0, "Energy unit: CHP"), 0);

    // An alternative made while no unit offers its calculation objects (the program's
    // units give them to every new alternative again when they start next).
    ClearRootDataCBs();
    TKVMain& bare = KVMainList().Add();
    SetCurrentKVMain(second);
    EXPECT_THROW(form.GetData(true, true), Exception);
    EXPECT_EQ(CurrentKVMain(), second);
    KVMainList().Delete(KVMainList().IndexOf(&bare));
}

// Missing production and consumption of each carrier that has some in an alternative
// (the year's total of its all-sites series), 0 in the others, under their headings. A
// storage whose capacity is a volume counts no cycles: four rows.
TEST_F(CompareEnergyReport, MissingEnergyHasItsBlocksAndAStorageWithoutCyclesFourRows)
{
    StartWithPlant();
    FForm->btCreateAlternativeClick();
    TKVMain& one = *KVMainList().Items(1);
    SetCurrentKVMain(&one);
    test::AddBattery(one);
    dynamic_cast<TStStorageFuelData*>(test::NodeNamed(*one.SubDataById(ridStorageDataCalc), test::Battery)->BaseData())
        ->SetCapacityType(ctVolume);
    one.RootDataRegister().UpdateInternalData(0, 0);
    SetCurrentKVMain(KVMainList().Items(0));
    TKVBaseReportForm* report = OpenComparison();
    ASSERT_NE(report, nullptr);
    // What a calculation leaves when the heat of site 1 falls short in the second
    // alternative and the reference's power finds no taker.
    auto missing = [](int32_t Alt, bool Demand, uint32_t Fuel, std::initializer_list<double> Values) {
        SetCurrentKVMain(KVMainList().Items(Alt));
        auto series = std::make_unique<TTimeValue>();
        double t = DistrictHeatingSeries().Start;
        for (double v : Values) series->InsertTimeValue(t++, v);
        // The calculation found no imbalance: its (empty) totals start afresh.
        GetSitesDataCalc()->InitializeResultTimeSeries(12);
        TSitedata* site = GetSitesDataCalc()->GetSiteData(0);
        (Demand ? site->AInternalMissingProduction() : site->AInternalMissingConsumption())
            .Add(Fuel, 0, std::move(series));
    };
    missing(1, true, kHeatFuelID, {1, 2, 3.5});
    missing(0, false, kElectricityFuelID, {4.25});
    SetCurrentKVMain(KVMainList().Items(0));
    report->FreeData();
    report->GetData(true, true);
    const QList<QStringList> rows = ReportRows(*report->ClipBoardData());
    const qsizetype production = RowAt(rows, 0, "Missing production");
    ASSERT_GT(production, 0);
    auto total = [](int32_t Alt, bool Demand, uint32_t Fuel) {
        SetCurrentKVMain(KVMainList().Items(Alt));
        const TTimeValue* s = Demand ? GetMissingDemand(Fuel, 0, -1) : GetMissingProduction(Fuel, 0, -1);
        return s ? Format(QStringLiteral("%.1n"), {s->Total()}) : QStringLiteral("none");
    };
    EXPECT_EQ(rows.value(production + 1), (QStringList{"", "Heat", "[MWh]", "0.0", total(1, true, kHeatFuelID), ""}));
    EXPECT_EQ(rows.value(production + 2), (QStringList{"Missing consumption"}));
    EXPECT_EQ(rows.value(production + 3),
              (QStringList{"", "Electricity", "[MWh]", total(0, false, kElectricityFuelID), "0.0", ""}));
    EXPECT_EQ(rows.value(production + 4), QStringList{""});
    const qsizetype battery = RowAt(rows, 0, test::Battery);
    ASSERT_GT(battery, production);
    EXPECT_EQ(rows.value(battery + 4).value(1), QStringLiteral("Losses"));
    EXPECT_EQ(rows.value(battery + 5), QStringList{""});
}

// The preview saved as PDF: the alternatives' names head the value columns, each demand's
// figures under them.
TEST_F(CompareEnergyReport, ThePreviewsPdfShowsTheAlternativesSideBySide)
{
    StartWithThreeAlternatives();
    ASSERT_NE(OpenComparison(), nullptr);
    TAXPreviewForm* p = LastPreview();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->windowTitle().startsWith(QStringLiteral("Compare energy conversion")))
        << p->windowTitle().toStdString();
    const QString pdf = FDir + QStringLiteral("/compare.pdf");
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
    p->actnFile_Save->trigger();
    const QString text = QString::fromUtf8(
        test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    const QStringList lines = text.split(QLatin1Char('\n'));
    auto lineWith = [&](const QString& Pattern) {
        const QRegularExpression re(Pattern);
        for (const QString& l : lines)
            if (re.match(l).hasMatch()) return l;
        return QString();
    };
    EXPECT_FALSE(lineWith(QStringLiteral("Reference +Alternative - 1 +Alternative - 2")).isEmpty())
        << text.toStdString();
    EXPECT_FALSE(lineWith(QStringLiteral("^ *Hall +\\[MWh\\] +1,800\\.0 +0\\.0 +1,800\\.0 *$")).isEmpty())
        << text.toStdString();
    EXPECT_FALSE(lineWith(QStringLiteral("^ *East town +\\[MWh\\] +0\\.0 +0\\.0 +14,400\\.0 *$")).isEmpty());
    EXPECT_FALSE(lineWith(QStringLiteral("Calculated period: 01/2025 - 12/2025")).isEmpty());
}

}  // namespace
}  // namespace kx
