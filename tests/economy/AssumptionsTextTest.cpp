// The assumptions text: the project description (or its remark), the blocks of payment
// groups, payments and emissions as the copy table receives them, and the tab sets.
#include "economy/EcoAssumptionsText.h"
#include "economy/EcoReportState.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/NumFormat.h"
#include "tests/economy/EconomyFixture.h"

namespace kx::test {
namespace {

// Each test hands the print functions a canvas, but reads the result from Clip, which the global
// report state points to. With the semicolon as delimiter, a line's cells can be compared as plain
// text: "Operation;" is one closed cell, and four leading semicolons mean four empty cells before
// the text.
class AssumptionsText : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        EcoBase->SetCurrency(QStringLiteral("EUR"));
        // The reset has to come before the clipboard is attached, because a fresh state would drop
        // the pointer to Clip.
        EcoReportState() = TEcoReportState{};
        Clip.delim = QLatin1Char(';');
        EcoReportState().ClipBoard = &Clip;
        TReportFontSpec body;
        body.Name = QStringLiteral("Arial");
        body.Size = 10;
        Canvas.SetFont(body);
        Canvas.SaveFont(3);
        Canvas.SaveFont(5);
        Canvas.ResetSection();
        Canvas.BeginDocument();
    }
    void TearDown() override
    {
        // The report state outlives the fixture while Clip is one of its members, so the pointer
        // must be gone before the next test starts.
        EcoReportState() = TEcoReportState{};
        EconomyFixture::TearDown();
    }
    TEconomyData& Payment(TKVSubData& Group, const QString& Name)
    {
        TEconomyData& p = AddPayment(Group, Name, {});
        // 12.5 has an exact float representation, so the printed amount matches the double 12.5
        // that the tests format for comparison.
        p.SetAmount(12.5f);
        return p;
    }
    TReportClipBoardData Clip;
    TReportCanvas Canvas;
};

TEST_F(AssumptionsText, ProjectDescriptionOrItsRemark)
{
    PrintProjectDescription(Canvas, 2, 0);
    EXPECT_EQ(Clip.Lines(), (QStringList{"", "2 Project Description;", "",
                                         "No assumption remarks attached to projectdescription", "", ""}));
    Clip.Clear();
    QString words;
    // Each word takes seven characters with its blank, so 40 words make 279 after trimming. That
    // cannot fit into one line of at most 150 and forces a break.
    for (int i = 0; i < 40; ++i) words += QStringLiteral("word%1 ").arg(i, 2, 10, QLatin1Char('0'));
    Pid->ProjMetaInfo().Data.LongDesc = words.trimmed() + QStringLiteral("\nSecond paragraph");
    PrintProjectDescription(Canvas, 2, 0);
    ASSERT_EQ(Clip.LinesCount(), 8);
    EXPECT_LE(Clip.Lines()[3].size(), 150);
    EXPECT_TRUE(Clip.Lines()[3].endsWith(' '));
    // The break keeps its blank at the end of the first line, so joining both parts gives back the
    // text without loss.
    EXPECT_EQ(Clip.Lines()[3] + Clip.Lines()[4], words.trimmed());
    EXPECT_EQ(Clip.Lines()[5], "Second paragraph");
}

TEST_F(AssumptionsText, PaymentBlocksShowPriceDevelopmentPeriodAndDelay)
{
    TKVSubData& fuels = *AddPaymentGroup(*Operation, "Fuels");
    TEconomyData& gas = Payment(fuels, "Gas");
    gas.SetPriceAsTS(true);
    // With the price taken from a time series, the second cell shows this name; Rent, which has
    // none, shows its amount there.
    gas.SetPriceAsTSString(QStringLiteral("Gas price"));
    gas.SetIndexDevelopment(idIncreaseWithInflation);
    gas.SetIndexUpdateFrequency(iufMonthly);
    gas.SetRestrictions(1);
    gas.SetStartDate(EncodeDate(2024, 1, 1));
    gas.SetEndDate(EncodeDate(2025, 12, 1));
    gas.SetPaymentDelayed(2);
    TEconomyData& rent = Payment(fuels, "Rent");
    rent.SetRestrictions(1);
    // Rent gets no start date, so its period reads "until" instead of "from ... to".
    rent.SetEndDate(EncodeDate(2026, 6, 1));
    // 999 is printed as not paid at all, while the 2 of Gas is printed as a number of months.
    rent.SetPaymentDelayed(999);
    rent.SetMissingPayment(1500);
    Eco();
    EcoReportState().Depth = 0;
    PrintPaymentAssumptions(*static_cast<TEconomyData*>(fuels.BaseData()), Canvas, "Operation", 0);
    EXPECT_EQ(EcoReportState().Depth, 0);
    const QStringList& l = Clip.Lines();
    // One heading, four lines for Gas and five for Rent, whose missing payment adds the last one.
    ASSERT_EQ(l.size(), 10) << l.join("\n").toStdString();
    EXPECT_EQ(l[0], "Operation;");
    EXPECT_TRUE(l[1].startsWith("  Gas;Gas price;")) << l[1].toStdString();
    EXPECT_TRUE(l[1].endsWith(";Increasing with inflation;Adjusted each month;")) << l[1].toStdString();
    EXPECT_EQ(l[2], ";;;;The payments are restricted to ");
    EXPECT_EQ(l[3], ";;;;the period from " + FormatDateTime("mm/yyyy", EncodeDate(2024, 1, 1)) + " to " +
                        FormatDateTime("mm/yyyy", EncodeDate(2025, 12, 1)));
    EXPECT_EQ(l[4], ";;;;The payment is delayed 2 month");
    EXPECT_TRUE(l[5].startsWith("  Rent;" + Format("%.4n", {12.5}) + ";")) << l[5].toStdString();
    EXPECT_EQ(l[7], ";;;;the period until " + FormatDateTime("mm/yyyy", EncodeDate(2026, 6, 1)));
    EXPECT_EQ(l[8], ";;;;The Payment is not paid");
    EXPECT_EQ(l[9], ";;;;Missing payment at opening: " + Format("%n", {1500.0}) + " EUR");

    // Mode 1: the formula with blanks around its operators.
    Clip.Clear();
    gas.SetPaymentSelectFormular(QStringLiteral("Input(B;Gas)*2-1"));
    // Gas is printed directly here, without its group. Depth 1 gives it the two leading blanks it
    // had below the group, which started from depth 0.
    EcoReportState().Depth = 1;
    PrintPaymentAssumptions(gas, Canvas, QString(), 1);
    ASSERT_EQ(Clip.LinesCount(), 1);
    // Only the operators gain blanks. The semicolon inside the brackets belongs to the formula,
    // and the last one closes the cell.
    EXPECT_EQ(Clip.Lines()[0], "  Gas;Input(B;Gas) * 2 - 1;");
}

TEST_F(AssumptionsText, AnEmissionShowsItsAmountWithFourDecimals)
{
    TEnvironmentdata& co2 = *static_cast<TEnvironmentdata*>(AddChild(*MethodsNode, "TEnvironmentdata", "CO2").BaseData());
    co2.SetPaymentType(ptEnvironment);
    co2.SetAmount(0.2015f);
    Eco();
    PrintPaymentAssumptions(co2, Canvas, QString(), 0);
    ASSERT_EQ(Clip.LinesCount(), 1);
    const QStringList cells = Clip.Lines()[0].split(';');
    ASSERT_GE(cells.size(), 4);
    EXPECT_EQ(cells[0], "CO2");
    // The expected text goes through the same float, since 0.2015f widened to double is not
    // exactly 0.2015.
    EXPECT_EQ(cells[1], Format("%.4n", {double(0.2015f)}));
    EXPECT_EQ(cells[2], "");
    EXPECT_TRUE(cells[3].startsWith(' '));
}

TEST_F(AssumptionsText, TabSetsStartFiveRightOfTheSection)
{
    struct TSetCase {
        int32_t Set;
        size_t Tabs;
        double FirstWidth;
    } sets[] = {{0, 1, 150}, {2, 11, 40}, {4, 3, 2}, {7, 5, 65}, {13, 4, 50}, {14, 0, 0}};
    // All sets go onto the same canvas in turn, so the counts also show that a set replaces the
    // one before: 11 tabs are followed by 3, not 14.
    for (const TSetCase& c : sets) {
        SetTabsForTabsType(Canvas, c.Set);
        ASSERT_EQ(Canvas.Tabs().size(), c.Tabs) << c.Set;
        // Set 14 leaves no tabs, so there is no first one to look at.
        if (c.Tabs == 0) continue;
        EXPECT_DOUBLE_EQ(Canvas.Tabs()[0].Pos, Canvas.SectionLeft() + 5) << c.Set;
        EXPECT_DOUBLE_EQ(Canvas.Tabs()[0].Width, c.FirstWidth) << c.Set;
    }
    // The loop ended with the empty set, so set 2 must be chosen again before its fourth tab can
    // be read.
    SetTabsForTabsType(Canvas, 2);
    EXPECT_EQ(Canvas.Tabs()[3].BoxLines, BOXLINEALL);
    EXPECT_DOUBLE_EQ(Canvas.Tabs()[3].Margin, 5);
}

}  // namespace
}  // namespace kx::test
