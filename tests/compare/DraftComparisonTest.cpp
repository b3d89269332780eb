// The draft comparison of key financial figures as the main window's command opens it
// on a calculated district-heating plant with alternatives: alternative 1 invests and
// sells more heat, alternative 2 is the reference's copy. The sheet's figures, its live
// formulas, what it lets the user type in, and the calculation flags afterwards; the
// scaling of the amounts on figures of their own.
#include "app/ui/KXRibbon.h"
#include "compare/ui/KeyFiguresDraftTool.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoInvestData.h"
#include "economy/EcoKeyFigures.h"
#include "examples/PlantBuilding.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "tests/app/StartedPlant.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"

#include <QtGui/QAction>
#include <QtWidgets/QLabel>

#include <cmath>

namespace kx {
namespace {

TKVSubData* DraftEcoCategory(TKVMain& Alt, const char* FormClass)
{
    TKVSubData* eco = Alt.SubDataById(800);
    for (int32_t i = 0; eco && i < eco->SubData().Count(); ++i)
        if (eco->SubData().Items(i).FormClassName == QLatin1String(FormClass)) return &eco->SubData().Items(i);
    return nullptr;
}

void AddDraftInvestment(TKVMain& Alt, const QString& Name, const std::vector<double>& Values)
{
    auto& inv = examples::NewItem<TInvestmentData>(Alt, *DraftEcoCategory(Alt, "TEcoInvestBaseForm"), 0, "TInvestmentData", Name);
    for (size_t i = 0; i < Values.size(); ++i)
        inv.Investment().InsertTimeValue(EncodeDate(examples::dh::Year, int(i) + 1, 1), Values[i]);
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

struct TDraftSeen {
    QStringList Inputs, Texts;  // per row, tab-separated
    std::vector<std::vector<bool>> Editable;
    std::vector<double> Income;  // the first year's operation income per alternative
    bool OneYear = true;
};

class DraftComparison : public test::TStartedPlantTest {
protected:
    DraftComparison() : TStartedPlantTest(QStringLiteral("draftcompare")) {}

    // The plant in the budget module with a heat sale and an investment of 300,000; then
    // Alternatives - 1 copies, the first of them with a second investment of 150,000 and
    // a heat bonus.
    void MakeProject(int Alternatives)
    {
        StartWith([](TKVMain& Alt) {
            examples::TDistrictHeatingOptions o;
            o.Years = 2;
            examples::BuildDistrictHeatingPlant(Alt, o);
            TProjectID* pid = GetProjectIDCalc()->GetData();
            pid->SetDesignModuleSelected(false);
            pid->SetOperationModuleSelected(false);
            pid->SetInvestModuleSelected(false);
            pid->SetBudgetModuleSelected(true);
            Alt.InitializeDataTree(true);
            examples::AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Heat sale"), QStringLiteral("1"), 300,
                                 QString());
            auto* base = dynamic_cast<TecoExtCondBaseData*>(Alt.SubDataById(800)->BaseData());
            base->SetCalcRate(6);
            base->SetCurrency(QStringLiteral("EUR"));
            AddDraftInvestment(Alt, QStringLiteral("Plant"), {200000, 100000});
        });
        for (int i = 1; i < Alternatives; ++i) {
            FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"))->trigger();
            QCoreApplication::processEvents();
        }
        if (Alternatives > 1) {
            TKVMain& first = *KVMainList().Items(1);
            TCurrentKVMainGuard guard;
            SetCurrentKVMain(&first);
            AddDraftInvestment(first, QStringLiteral("Heat pump"), {150000});
            examples::AddPayment(first, QStringLiteral("Revenues"), QStringLiteral("Heat bonus"), QStringLiteral("1"), 20,
                                 QString());
        }
        SetCurrentKVMain(KVMainList().Items(0));
        ASSERT_TRUE(KVMainList().Items(0)->CalculateQorn());
    }

    static std::vector<bool> Flags(bool TProjectID::*Flag)
    {
        std::vector<bool> r;
        TCurrentKVMainGuard guard;
        for (int32_t i = 0; i < KVMainList().Count(); ++i) {
            SetCurrentKVMain(KVMainList().Items(i));
            r.push_back(GetProjectIDCalc()->GetData()->*Flag);
        }
        return r;
    }
    static std::vector<bool> CalcDone()
    {
        std::vector<bool> r;
        TCurrentKVMainGuard guard;
        for (int32_t i = 0; i < KVMainList().Count(); ++i) {
            SetCurrentKVMain(KVMainList().Items(i));
            r.push_back(GetProjectIDCalc()->GetData()->CalcDone());
        }
        return r;
    }

    // The main window's command (Direct: the window's own entry, which the command calls);
    // Drive works the window, which is closed afterwards.
    TDraftSeen RunCommand(const std::function<void(TQuickAndDirtyKeyfiguresToolForm&, TDraftSheet&)>& Drive = {},
                          bool Direct = false)
    {
        TDraftSeen seen;
        test::DriveModal([&](QWidget* Modal) {
            auto* form = dynamic_cast<TQuickAndDirtyKeyfiguresToolForm*>(Modal);
            ASSERT_NE(form, nullptr) << Modal->metaObject()->className();
            TDraftSheet& s = *form->Sheet();
            for (int32_t i = 0; i < KVMainList().Count(); ++i) {
                TCurrentKVMainGuard guard;
                SetCurrentKVMain(KVMainList().Items(i));
                seen.Income.push_back(CalcOperationIncome(0));
                seen.OneYear = seen.OneYear && GetProjectIDCalc()->GetData()->DoCalcOneYear;
            }
            if (Drive) Drive(*form, s);
            for (int r = 0; r < s.rowCount(); ++r) {
                QStringList in, shown;
                seen.Editable.emplace_back();
                for (int c = 0; c < s.columnCount(); ++c) {
                    in << s.Cell(r, c).Input;
                    shown << s.DisplayText(r, c);
                    seen.Editable.back().push_back(bool(s.flags(s.index(r, c)) & Qt::ItemIsEditable));
                }
                seen.Inputs << in.join(QLatin1Char('\t'));
                seen.Texts << shown.join(QLatin1Char('\t'));
            }
            form->reject();
        });
        if (Direct) ShowKeyFiguresDraftTool();
        else FForm->Ribbon()->Action(QStringLiteral("barbtnQuickandDirty"))->trigger();
        return seen;
    }
};

double DraftCell(const QStringList& Rows, int Row, int Column)
{
    return Rows[Row - 1].split(QLatin1Char('\t'))[Column].toDouble();
}
QString DraftText(const QStringList& Rows, int Row, int Column) { return Rows[Row - 1].split(QLatin1Char('\t'))[Column]; }

TEST_F(DraftComparison, ComparesEveryAlternativeWithTheReference)
{
    MakeProject(3);
    const std::vector<bool> done = CalcDone();
    TKVMain* current = CurrentKVMain();
    std::vector<QStringList> afterRate, afterYears;
    const TDraftSeen seen = RunCommand([&](TQuickAndDirtyKeyfiguresToolForm&, TDraftSheet& s) {
        auto texts = [&s] {
            QStringList t;
            for (int r = 0; r < s.rowCount(); ++r) {
                QStringList row;
                for (int c = 0; c < s.columnCount(); ++c) row << s.DisplayText(r, c);
                t << row.join(QLatin1Char('\t'));
            }
            return t;
        };
        afterRate.push_back(texts());
        EXPECT_TRUE(s.setData(s.index(4, 3), QStringLiteral("10"), Qt::EditRole));
        afterRate.push_back(texts());
        EXPECT_TRUE(s.setData(s.index(3, 3), QStringLiteral("1"), Qt::EditRole));
        afterYears.push_back(texts());
        // Back to the project's own values for the checks below.
        s.setData(s.index(4, 3), QStringLiteral("6"), Qt::EditRole);
        s.setData(s.index(3, 3), QStringLiteral("2"), Qt::EditRole);
    });
    ASSERT_EQ(seen.Texts.size(), 16);
    EXPECT_TRUE(seen.OneYear) << "the window's calculation covers one year";
    const QStringList& in = seen.Inputs;
    const QStringList& t = seen.Texts;

    EXPECT_EQ(DraftText(in, 1, 0), QStringLiteral("DRAFT comparison of key financial figures"));
    EXPECT_EQ(DraftText(in, 4, 0), QStringLiteral("Planning period"));
    EXPECT_EQ(DraftText(t, 4, 3), QStringLiteral("2"));
    EXPECT_EQ(DraftText(in, 4, 4), QStringLiteral("years"));
    EXPECT_EQ(DraftText(t, 5, 3), QStringLiteral("6.00"));
    EXPECT_EQ(DraftText(in, 5, 4), QStringLiteral("%"));
    EXPECT_EQ(t[5], QStringLiteral("\t\tReference\tAlternative - 1\tAlternative - 2")) << "row 6: the names";
    // The largest amount (the first year's income) decides the unit of every amount.
    const double y0 = seen.Income[0], y1 = seen.Income[1];
    ASSERT_GT(y1, y0);
    const bool millions = std::max({y0, y1, 450000.0}) >= 1000000;
    const double f = millions ? 1e-6 : 1e-3;
    const QString unit = millions ? QStringLiteral("[million EUR]") : QStringLiteral("[1000 EUR]");
    for (int r : {7, 8, 9, 10, 11}) EXPECT_EQ(DraftText(in, r, 1), unit) << r;
    EXPECT_EQ(DraftText(in, 12, 1), QStringLiteral("years"));
    EXPECT_EQ(DraftText(in, 13, 1), QStringLiteral("%"));
    EXPECT_EQ(DraftText(in, 7, 2), FloatToStrF(300000 * f, ffNumber, 12, 2));
    EXPECT_EQ(DraftText(in, 7, 3), FloatToStrF(450000 * f, ffNumber, 12, 2));
    EXPECT_EQ(DraftText(in, 7, 4), DraftText(in, 7, 2));
    EXPECT_NEAR(DraftCell(t, 9, 2), y0 * f, 0.006);
    EXPECT_NEAR(DraftCell(t, 9, 3), y1 * f, 0.006);
    // The reference shows no extra values and no formulas.
    for (int r : {8, 10, 11, 12, 13}) EXPECT_TRUE(DraftText(in, r, 2).isEmpty()) << r;
    EXPECT_NEAR(DraftCell(t, 8, 3), 150000 * f, 1e-9);
    EXPECT_NEAR(DraftCell(t, 10, 3), (y1 - y0) * f, 0.006);
    EXPECT_EQ(DraftText(in, 11, 3), QStringLiteral("=PV(D5/100;D4;-D10)-D8"));
    EXPECT_EQ(DraftText(in, 12, 3), QStringLiteral("=D8/D10"));
    EXPECT_EQ(DraftText(in, 13, 3), QStringLiteral("=IRR(D8;D10;D4)"));
    EXPECT_EQ(DraftText(in, 11, 4), QStringLiteral("=PV(D5/100;D4;-E10)-E8"));
    EXPECT_EQ(DraftText(in, 13, 4), QStringLiteral("=IRR(E8;E10;D4)"));
    // Alternative 1's figures from its own extra investment and improvement.
    const double e = DraftCell(in, 8, 3), d = DraftCell(t, 10, 3);
    EXPECT_NEAR(DraftCell(t, 11, 3), d / 1.06 + d / 1.06 / 1.06 - e, 0.006);
    EXPECT_NEAR(DraftCell(t, 12, 3), e / d, 0.006);
    // The copy of the reference improves nothing: no pay-back time.
    EXPECT_EQ(DraftText(t, 12, 4), QStringLiteral("#DIV/0!"));
    EXPECT_EQ(DraftText(t, 11, 4), QStringLiteral("0.00"));
    EXPECT_EQ(DraftText(in, 16, 0), QStringLiteral("Editable values"));

    // A new rate or period changes every present value and rate of return, not the
    // pay-back times.
    ASSERT_EQ(afterRate.size(), 2u);
    ASSERT_EQ(afterYears.size(), 1u);
    EXPECT_NE(DraftText(afterRate[1], 11, 3), DraftText(afterRate[0], 11, 3));
    EXPECT_NEAR(DraftCell(afterRate[1], 11, 3), d / 1.1 + d / 1.1 / 1.1 - e, 0.006);
    EXPECT_EQ(DraftText(afterRate[1], 12, 3), DraftText(afterRate[0], 12, 3));
    EXPECT_NEAR(DraftCell(afterYears[0], 11, 3), d / 1.1 - e, 0.006);
    EXPECT_NE(DraftText(afterYears[0], 13, 3), DraftText(afterRate[0], 13, 3));
    EXPECT_EQ(DraftText(afterYears[0], 12, 3), DraftText(afterRate[0], 12, 3));

    // Rows 1 to 6 take input, rows 7 to 16 none.
    for (int r = 0; r < 16; ++r)
        for (size_t c = 0; c < seen.Editable[size_t(r)].size(); ++c)
            EXPECT_EQ(seen.Editable[size_t(r)][c], r < 6) << "row " << r + 1 << " column " << c;

    // The project as before the command.
    EXPECT_EQ(CalcDone(), done);
    EXPECT_EQ(Flags(&TProjectID::DoCalcOneYear), std::vector<bool>(3, false));
    EXPECT_EQ(Flags(&TProjectID::CalcDoneOneYear), std::vector<bool>(3, false));
    EXPECT_EQ(CurrentKVMain(), current);
}

// The main window offers the command from two alternatives on; the window itself copes
// with one.
TEST_F(DraftComparison, OneAlternativeShowsTheReferenceWithoutFormulas)
{
    MakeProject(1);
    EXPECT_FALSE(FForm->Ribbon()->Action(QStringLiteral("barbtnQuickandDirty"))->isEnabled());
    const TDraftSeen seen = RunCommand({}, true);
    ASSERT_EQ(seen.Texts.size(), 16);
    EXPECT_EQ(seen.Texts[5], QStringLiteral("\t\tReference\t\t")) << "A to E";
    for (int r = 7; r <= 13; ++r)
        EXPECT_TRUE(DraftText(seen.Inputs, r, 3).isEmpty()) << r;
    EXPECT_FALSE(DraftText(seen.Inputs, 7, 2).isEmpty());
    EXPECT_TRUE(DraftText(seen.Inputs, 11, 2).isEmpty());
}

// An alternative without results of the whole period is calculated for the window
// (its first year), and keeps its flags afterwards.
TEST_F(DraftComparison, AnAlternativeWithoutResultsIsCalculatedForTheWindow)
{
    MakeProject(2);
    {
        TCurrentKVMainGuard guard;
        for (int32_t i = 0; i < 2; ++i) {
            SetCurrentKVMain(KVMainList().Items(i));
            GetProjectIDCalc()->GetData()->SetCalcDone(false);
            GetEconomyDataCalc()->InitializeResultArrays(0);
        }
    }
    ASSERT_EQ(CalcOperationIncome(0), 0) << "the results are gone";
    const TDraftSeen seen = RunCommand();
    ASSERT_EQ(seen.Income.size(), 2u);
    EXPECT_GT(seen.Income[0], 0);
    EXPECT_GT(DraftCell(seen.Texts, 9, 2), 0);
    EXPECT_EQ(CalcDone(), std::vector<bool>(2, false));
    EXPECT_EQ(Flags(&TProjectID::CalcDoneOneYear), std::vector<bool>(2, false));
}

// A project the calculation refuses (the market module) gets its message and no window,
// and keeps its flags.
TEST_F(DraftComparison, ARefusedCalculationShowsNoWindow)
{
    MakeProject(2);
    GetProjectIDCalc()->GetData()->SetMarketModuleSelected(true);
    const std::vector<bool> done = CalcDone();
    QString message;
    test::DriveModal([&](QWidget* Modal) {
        EXPECT_EQ(dynamic_cast<TQuickAndDirtyKeyfiguresToolForm*>(Modal), nullptr);
        for (QLabel* l : Modal->findChildren<QLabel*>()) message += l->text();
        test::ClickButton(Modal, QStringLiteral("OK"));
    });
    ShowKeyFiguresDraftTool();
    EXPECT_TRUE(message.contains(QStringLiteral("Marketssimulation calculation is not implemented"))) << message.toStdString();
    EXPECT_EQ(CalcDone(), done);
    EXPECT_EQ(Flags(&TProjectID::CalcDoneOneYear), std::vector<bool>(2, false));
    EXPECT_EQ(CurrentKVMain(), KVMainList().Items(0));
}

// The unit of the amounts by the largest amount of all, extras included; negative
// amounts leave it at the currency.
TEST(DraftComparisonScaling, ChoosesTheUnitByTheLargestAmount)
{
    struct TCase {
        double I0, I1, Y0, Y1;
        const char* Unit;
        const char* Investment1;
    };
    const TCase cases[] = {
        {0, 999, 0, 0, "[EUR]", "999.00"},
        {0, 1000, 0, 0, "[1000 EUR]", "1.00"},
        {400, 1500, 0, 0, "[1000 EUR]", "1.50"},
        {0, 0, 0, 999999, "[1000 EUR]", "0.00"},
        {0, 1000000, 0, 0, "[million EUR]", "1.00"},
        {0, 5e12, 0, 0, "[million EUR]", "5,000,000.00"},
        {-5e9, -2e9, -7e8, -1e6, "[million EUR]", "-2,000.00"},  // the extra of 3e9 counts
        {-2e9, -5e9, -7e8, -1e9, "[EUR]", "-5,000,000,000.00"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Unit);
        TQuickAndDirtyKeyfiguresToolForm form;
        TDraftFigures f;
        f.Alternatives = {{QStringLiteral("Reference"), c.I0, c.Y0}, {QStringLiteral("B"), c.I1, c.Y1}};
        f.Years = 10;
        f.Rate = 6;
        f.Currency = QStringLiteral("EUR");
        form.FillKeyFiguresSheet(f);
        EXPECT_EQ(form.Sheet()->Cell(6, 1).Input.toStdString(), c.Unit) << c.I1;
        EXPECT_EQ(form.Sheet()->Cell(6, 3).Input.toStdString(), c.Investment1) << c.I1;
    }
}

}  // namespace
}  // namespace kx
