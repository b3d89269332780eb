// The "Catalogue of economic assumptions" as the started program prints it: a budget
// project of 25 years with two indexes, a payment, an investment, a loan with fees, a
// grant, an extraordinary income and a taxation item, and the same project in the
// investment and design modules and with a July start. The report is opened as its tree
// node opens it, saved from its preview as PDF and read back with pdftotext; the loan's
// schedule is checked against hand arithmetic of the annuity.
#include "app/ui/KXRibbon.h"
#include "document/KVBaseReportForm.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoInvestData.h"
#include "economy/EconomyFinancingData.h"
#include "ecoforms/EcoAssumptions.h"
#include "examples/PlantBuilding.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "reports/ui/AXPreviewForm.h"
#include "tests/app/ReportSaving.h"
#include "tests/app/StartedPlant.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <cmath>

namespace kx {
namespace ecoassumptionstest {

TKVSubData* Category(TKVMain& Alt, const char* FormClass)
{
    TKVSubData* eco = Alt.SubDataById(800);
    for (int32_t i = 0; eco && i < eco->SubData().Count(); ++i)
        if (eco->SubData().Items(i).FormClassName == QLatin1String(FormClass)) return &eco->SubData().Items(i);
    return nullptr;
}

// 5 budget, 2 investment, 1 design.
void Module(TKVMain& Alt, int Code)
{
    TCurrentKVMainGuard guard;
    SetCurrentKVMain(&Alt);
    TProjectID* pid = GetProjectIDCalc()->GetData();
    pid->SetDesignModuleSelected(Code == 1);
    pid->SetOperationModuleSelected(false);
    pid->SetInvestModuleSelected(Code == 2);
    pid->SetBudgetModuleSelected(Code == 5);
    Alt.InitializeDataTree(true);
}

TIndexData& AddIndex(TKVMain& Alt, const QString& Name, TIndexType Type)
{
    TExtCondCalc* ext = GetExtCondCalc();
    auto* index = dynamic_cast<TIndexData*>(Alt.NewData(ext->GetIndexSubData(), 20, true, QStringLiteral("New"),
                                                        QStringLiteral("Index"), QStringLiteral("TIndexData"),
                                                        QStringLiteral("TEconomyIndexForm"), nullptr));
    EXPECT_NE(index, nullptr);
    Alt.SetName(Alt.GetSubData(index), Name, false, false, true);
    index->SetIndexType(Type);
    return *index;
}

// A long key-figure formula: 20 terms of 24 characters, eight lines of 70.
QString LongFormula()
{
    QStringList terms;
    for (int i = 0; i < 20; ++i) terms << QStringLiteral("Revenues*%1").arg(1000000 + i) + QStringLiteral("/1000000000");
    return terms.join(QLatin1Char('+'));
}

constexpr double kLoan = 1500000, kRate = 5;

// The economy of every fixture below; Start is the first of the calculation's first
// month, Years its length.
void BuildEconomy(TKVMain& Alt, int ModuleCode, TDateTime Start, int Years)
{
    Module(Alt, ModuleCode);
    TExtCondCalc* ext = GetExtCondCalc();
    ext->GetData()->SetCalcStart(Start);
    ext->GetData()->SetCalcEnd(IncMonth(Start, 12 * Years));
    TIndexData& inflation = AddIndex(Alt, QStringLiteral("Inflation"), itConstAnnualIncrease);
    inflation.SetSymbol(QStringLiteral("INFL"));
    inflation.Indexvalues().InsertTimeValue(EncodeDate(2025, 1, 1), 3);
    TIndexData& gas = AddIndex(Alt, QStringLiteral("Gas price"), itAnnualIncrease);
    gas.SetSymbol(QStringLiteral("GASIDX"));
    gas.Indexvalues().InsertTimeValue(EncodeDate(2025, 1, 1), 4);
    gas.Indexvalues().InsertTimeValue(EncodeDate(2027, 1, 1), 10);
    examples::AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Heat sale"), QStringLiteral("1"), 300, QString());
    auto* base = dynamic_cast<TecoExtCondBaseData*>(Alt.SubDataById(800)->BaseData());
    base->SetCurrency(QStringLiteral("EUR"));
    base->SetCalcRate(6);
    base->SetIndexID(inflation.UniqueID());
    base->SetRatiochecked(true);
    for (const auto& [name, formula] : {std::pair{"Share", QStringLiteral("0\t125")}, std::pair{"Long", LongFormula()}}) {
        TRatioType& r = base->Ratios().Add();
        r.SetName(QString::fromLatin1(name));
        r.SetShownAs(TShowtype::Number);
        r.SetFormula(formula);
    }
    if (ModuleCode == 1) {
        Alt.RootDataRegister().UpdateInternalData(0, 0);
        return;
    }
    auto& inv = examples::NewItem<TInvestmentData>(Alt, *Category(Alt, "TEcoInvestBaseForm"), 0, "TInvestmentData",
                                                   QStringLiteral("Plant"));
    inv.Investment().InsertTimeValue(Start, 2000000);
    inv.SetDepreciationType(dtLinear);
    inv.SetDepreciationPeriodYears(10);
    TKVSubData* financing = Category(Alt, "TEcoFinanceBaseForm");
    auto& loan = examples::NewItem<TFinancingData>(Alt, *financing, 0, "TFinancingData", QStringLiteral("Bank loan"));
    loan.SetLoanType(ltNominalLoan);
    loan.SetAmortization(atAnnuity);
    loan.Disbursement().InsertTimeValue(Start, kLoan);
    loan.SetLoanPeriodYears(10);
    loan.SetPaymentsprYear(1);
    loan.SetAnnualInterest(kRate);
    TFeeItem& fee = loan.Fee().Add();
    fee.SetName(QStringLiteral("Arrangement"));
    fee.SetAmount(2500);
    TFeeItem& none = loan.Fee().Add();
    none.SetName(QStringLiteral("Waived"));
    TFeeItem& share = loan.Fee().Add();
    share.SetName(QStringLiteral("Guarantee"));
    share.SetPercentageOf(3);
    share.SetPercentage(1);
    auto& grant = examples::NewItem<TFinancingData>(Alt, *financing, 0, "TFinancingData", QStringLiteral("Subsidy"));
    grant.SetLoanType(ltGrant);
    grant.Disbursement().InsertTimeValue(Start, 300000);
    grant.SetDepreciationType(dtLinear);
    grant.SetDepreciationPeriodYears(10);
    auto& windfall = examples::NewItem<TFinancingData>(Alt, *financing, 0, "TFinancingData", QStringLiteral("Windfall"));
    windfall.SetLoanType(ltExtraordinaryIncome);
    windfall.Disbursement().InsertTimeValue(IncMonth(Start, 6), 50000);
    // Waived fees only: neither the fee header nor a fee row.
    windfall.Fee().Add().SetName(QStringLiteral("Nothing"));
    auto* cash = dynamic_cast<TEcoFinanceBaseData*>(financing->BaseData());
    cash->SetOpeningCashAccount(125000);
    cash->SetCashAccountPositive(1);
    cash->SetCashAccountNegative(8);
    if (ModuleCode == 5) {
        auto& tax = examples::NewItem<TTaxationData>(Alt, *Category(Alt, "TecoTaxationBaseForm"), 0, "TTaxationData",
                                                     QStringLiteral("Income tax"));
        tax.SetTaxPaymentMonth(6);
        tax.SetTaxRate(22);
        tax.SetLossCarriedForward(5);
        tax.SetTaxFormular(QStringLiteral("ResultBeforeTax*0\t22"));
    }
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

// The text with each line's blanks run together (the page's columns as single blanks).
QString Flat(const QString& Text)
{
    QStringList lines;
    for (const QString& l : Text.split(QLatin1Char('\n'))) lines << QString(l).remove(QLatin1Char('\f')).simplified();
    return lines.join(QLatin1Char('\n'));
}

// The lines of Text from the one that starts with From (trimmed) up to, not including,
// the next that starts with To.
QStringList Block(const QString& Text, const QString& From, const QString& To)
{
    QStringList out;
    bool in = false;
    for (const QString& raw : Text.split(QLatin1Char('\n'))) {
        const QString l = QString(raw).remove(QLatin1Char('\f')).trimmed();
        if (!in && l.startsWith(From)) in = true;
        else if (in && !To.isEmpty() && l.startsWith(To)) break;
        if (in && !l.isEmpty()) out << l;
    }
    return out;
}

// The positions of the texts in Text, in order; -1 for one not found after the last.
std::vector<qsizetype> InOrder(const QString& Text, const QStringList& Texts)
{
    std::vector<qsizetype> at;
    qsizetype from = 0;
    for (const QString& t : Texts) {
        const qsizetype p = Text.indexOf(t, from);
        at.push_back(p);
        if (p >= 0) from = p + t.size();
    }
    return at;
}

class EconomyAssumptionsReport : public test::TStartedPlantTest {
protected:
    EconomyAssumptionsReport() : TStartedPlantTest(QStringLiteral("ecoassumptions")) {}

    // The report opened as its node opens it; its preview saved as PDF, read back.
    QString Catalogue(const QString& Name)
    {
        for (TAXPreviewForm* p : OpenReportPreviews()) p->close();
        test::ProcessEventsFor(20);
        EXPECT_EQ(OpenReportByID(12100), TShowReportOutcome::ShowReport);
        const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
        EXPECT_FALSE(previews.empty());
        if (previews.empty()) return {};
        const QString pdf = FDir + "/" + Name + ".pdf";
        test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
        previews.back()->actnFile_Save->trigger();
        if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty()) {
            QFile::remove(keep + "/" + Name + ".pdf");
            QFile::copy(pdf, keep + "/" + Name + ".pdf");
        }
        return QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    }
    QStringList CopiedRows()
    {
        const std::vector<TAXPreviewForm*> p = OpenReportPreviews();
        if (p.empty()) return {};
        p.back()->EditCopyAsData->trigger();
        return QGuiApplication::clipboard()->text().split(QRegularExpression(QStringLiteral("\r?\n")));
    }
};

TEST_F(EconomyAssumptionsReport, BudgetModulePrintsAllSixChaptersWithEveryItem)
{
    TKVMain& alt = StartWith([](TKVMain& Alt) { BuildEconomy(Alt, 5, EncodeDate(2025, 1, 1), 25); });
    const QString text = Flat(Catalogue(QStringLiteral("catalogue")));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(alt.ReportFormByID(12100)->ReportTitle(), QStringLiteral("Catalogue of economic assumptions"));
    // The chapters and the key values of each item, in order.
    const QStringList order = {
        "Catalogue of economic assumptions", "1 Project Description", "No assumption remarks attached to projectdescription",
        "2 External Conditions", "Currency: EUR", "Nominal discount rate for Present value calculation: 6.0",
        "2.1 Inflation and other indexes", "Inflation", "Annual increase", "3.00%", "Gas price", "Year", "2025", "4.00",
        "2027", "10.00", "Annual changes", "3 Payments", "3.1 Revenues", "Heat sale", "3.2 Operating Expenditures",
        "No OPERATION EXPENDITURES is attached to the project", "4 Investments", "Plant", "Investments", "Amount",
        "Jan 2025", "2,000,000", "Depreciation type: Linear in 10 years", "Depreciation scheme", "at opening", "2025",
        "200,000", "1,800,000", "5 Financing", "Cash Account", "Cash account at opening: 125,000 EUR",
        "Annual interest: 1.00 %", "at positive amount", "Annual interest: 8.00 %", "at negative amount", "Bank loan",
        "Loan type: Nominal loan", "Amortization: Annuity", "Loanperiod is 10 years and 0 months",
        "Number of Payments pr year: 1", "Annual interest: 5.00", "Disbursements", "Jan 2025", "1,500,000", "Fees",
        "Arrangement", "2,500.00", "EUR", "at each disbursement", "Guarantee", "1.00", "% of disbursement",
        "Payments", "Total payment", "Interest", "Interest and fee's", "Remaining debt", "at opening",
        "Old debt at Opening: 0.00", "Subsidy", "Loan type: Grant", "Deferred income method:", "Linear in 10 years",
        "Deferred income scheme", "Windfall", "Loan type:", "6 Taxation", "Income tax",
        "Tax payment is reduced by Loss Carried Forward", "Month for tax payment: June", "Tax rate: 22.00%",
        "Loss is carried Forwards 5 years", "Tax formula: ResultBeforeTax*0.22", "APPENDIX: Formulas", "Payment formulas",
        "Heat sale", "Formulas for annual key figures", "Share", "0.125", "Long", "Revenues"};
    const std::vector<qsizetype> at = InOrder(text, order);
    for (size_t i = 0; i < at.size(); ++i) EXPECT_GE(at[i], 0) << "missing or out of order: " << order[int(i)].toStdString();
    // The change table: three blocks of 10, 10 and 5 years; inflation 3 % a year.
    static const QRegularExpression yearsRow(QStringLiteral("^\\s*((?:\\d{4}\\s+)*\\d{4})\\s*$"));
    std::vector<int> blocks;
    for (const QString& l : text.split(QLatin1Char('\n')))
        if (const QRegularExpressionMatch m = yearsRow.match(l); m.hasMatch())
            blocks.push_back(int(m.captured(1).split(QRegularExpression(QStringLiteral("\\s+"))).size()));
    EXPECT_EQ(blocks, (std::vector<int>{10, 10, 5})) << text.toStdString();
    const QStringList inflationRows = text.split(QLatin1Char('\n')).filter(QStringLiteral("Inflation *)"));
    ASSERT_EQ(inflationRows.size(), 3);
    EXPECT_EQ(inflationRows[0].count(QStringLiteral("3.0%")), 10) << inflationRows[0].toStdString();
    EXPECT_EQ(inflationRows[2].count(QStringLiteral("3.0%")), 5) << inflationRows[2].toStdString();
    // Gas: 4 % a year in 2025 and 2026, 10 % from 2027.
    const QStringList gasRows = text.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^\\s*Gas price\\s+-?\\d")));
    ASSERT_EQ(gasRows.size(), 3);
    EXPECT_TRUE(gasRows[0].contains(QRegularExpression(QStringLiteral("Gas price\\s+4\\.0%\\s+4\\.0%\\s+10\\.0%")))) << gasRows[0].toStdString();

    // The loan's schedule from the second entry on: the annuity by hand.
    const QStringList loan = Block(text, QStringLiteral("Bank loan"), QStringLiteral("Subsidy"));
    const double annuity = kLoan * (kRate / 100) / (1 - std::pow(1 + kRate / 100, -10));
    double debt = kLoan;
    int rows = 0;
    for (const QString& l : loan) {
        static const QRegularExpression row(
            QStringLiteral("^(\\w{3} \\d{4})\\s+([0-9,]+)\\s+([0-9.]+)\\s+([0-9,]+)\\s+([0-9,]+)$"));
        const QRegularExpressionMatch m = row.match(l);
        if (!m.hasMatch()) continue;
        const double interest = debt * kRate / 100;
        debt = debt + interest - annuity;
        const auto num = [&m](int k) { return QString(m.captured(k)).remove(QLatin1Char(',')).toDouble(); };
        if (rows == 0) {
            EXPECT_EQ(m.captured(1), QStringLiteral("Dec 2025")) << "a year after the disbursement";
        }
        EXPECT_NEAR(num(2), std::round(annuity), 1) << l.toStdString();
        EXPECT_NEAR(num(3), kRate, 0.05);
        EXPECT_NEAR(num(5), std::round(std::max(debt, 0.0)), 2) << l.toStdString();
        ++rows;
    }
    EXPECT_EQ(rows, 10) << loan.join('\n').toStdString();
    // The waived fee and the loan's own "Old debt" line (it has a schedule) are not there.
    EXPECT_FALSE(text.contains(QLatin1String("Waived")));
    // The grant: no amortization, period or interest lines; the extraordinary income the
    // bare label, no fee header, the "Old debt" line without a schedule.
    const QStringList grant = Block(text, QStringLiteral("Subsidy"), QStringLiteral("Windfall"));
    for (const char* absent : {"Amortization:", "Loanperiod", "Annual interest", "Fees", "Total payment"})
        EXPECT_TRUE(grant.filter(QLatin1String(absent)).isEmpty()) << absent;
    EXPECT_FALSE(grant.filter(QRegularExpression(QStringLiteral("^2025\\s+30,000\\s+270,000$"))).isEmpty()) << grant.join('\n').toStdString();
    const QStringList windfall = Block(text, QStringLiteral("Windfall"), QStringLiteral("6 Taxation"));
    EXPECT_TRUE(windfall.contains(QStringLiteral("Loan type:"))) << windfall.join('\n').toStdString();
    EXPECT_FALSE(windfall.filter(QStringLiteral("Old debt at Opening: 0.00")).isEmpty());
    EXPECT_TRUE(windfall.filter(QStringLiteral("Fees")).isEmpty());
    EXPECT_TRUE(windfall.filter(QStringLiteral("Total payment")).isEmpty());
    EXPECT_FALSE(windfall.filter(QRegularExpression(QStringLiteral("^Jul 2025\\s+50,000$"))).isEmpty());

    // The long key figure: six lines on paper, the whole formula in the copy table.
    const QString formula = LongFormula().replace(QLatin1Char('\t'), QLatin1Char('.'));
    const QStringList wrapped = WrapAtBreakChars(formula, 70, QStringLiteral("\t*+-/"));
    ASSERT_GT(wrapped.size(), 6);
    const QString compact = QString(text).remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(compact.contains(QString(wrapped[5]).remove(QLatin1Char(' ')))) << wrapped[5].toStdString();
    EXPECT_FALSE(compact.contains(QString(wrapped[6]).remove(QLatin1Char(' ')))) << wrapped[6].toStdString();
    const QStringList copied = CopiedRows();
    EXPECT_TRUE(copied.contains(QStringLiteral("Long\t\tLong\t") + formula + QLatin1Char('\t'))) << copied.join('\n').toStdString();
    // Every printed item line is in the copy table, with its cells.
    for (const QString& row : {QStringLiteral("\tLoan type:\tNominal loan\t"), QStringLiteral("\tJan 2025\t2000000\t"),
                               QStringLiteral("\tat opening\t\t\t\tOld debt at Opening: 0.00\t"),
                               QStringLiteral("\tMonth for tax payment: June\t"), QStringLiteral("Currency: EUR\t"),
                               QStringLiteral("4 Investments\t"), QStringLiteral("\tLoan type:\t\t")})
        EXPECT_TRUE(copied.contains(row)) << row.toStdString() << "\n" << copied.join('\n').toStdString();
    // The reports ribbon's "Economic" opens it too.
    for (TAXPreviewForm* p : OpenReportPreviews()) p->close();
    test::ProcessEventsFor(20);
    FForm->UpdateRibbonReports();
    QAction* button = FForm->Ribbon()->Action(QStringLiteral("bbtReportEconomic"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    button->trigger();
    test::ProcessEventsFor(20);
    EXPECT_FALSE(OpenReportPreviews().empty());
}

// The module decides the chapters: investment 1 to 5 without depreciation and deferred
// income; design 1 to 3 and the appendix, no discount rate, no indexes.
TEST_F(EconomyAssumptionsReport, ChaptersFollowTheModule)
{
    StartWith([](TKVMain& Alt) { BuildEconomy(Alt, 2, EncodeDate(2025, 1, 1), 3); });
    const QString invest = Flat(Catalogue(QStringLiteral("catalogue-invest")));
    EXPECT_TRUE(invest.contains(QLatin1String("2.1 Inflation and other indexes")));
    EXPECT_TRUE(invest.contains(QLatin1String("4 Investments")));
    EXPECT_TRUE(invest.contains(QLatin1String("5 Financing")));
    for (const char* absent : {"6 Taxation", "Depreciation type:", "Depreciation scheme", "Deferred income"})
        EXPECT_FALSE(invest.contains(QLatin1String(absent))) << absent;
    // The investment block ends after its amounts.
    const QStringList plant = Block(invest, QStringLiteral("Plant"), QStringLiteral("5 Financing"));
    EXPECT_EQ(plant.size(), 3) << plant.join('\n').toStdString();

    Module(*KVMainList().Items(0), 1);
    KVMainList().Items(0)->RootDataRegister().UpdateInternalData(0, 0);
    const QString design = Flat(Catalogue(QStringLiteral("catalogue-design")));
    const std::vector<qsizetype> at = InOrder(design, {"1 Project Description", "2 External Conditions", "Currency: EUR",
                                                      "3 Payments", "3.1 Revenues", "3.2 Operating Expenditures",
                                                      "APPENDIX: Formulas"});
    for (qsizetype p : at) EXPECT_GE(p, 0) << design.toStdString();
    for (const char* absent : {"Nominal discount rate", "2.1 Inflation", "4 Investments", "5 Financing", "6 Taxation"})
        EXPECT_FALSE(design.contains(QLatin1String(absent))) << absent;
}

// A period from July: each year's change runs to the first of January after it, and the
// schemes name fiscal years "2025/2026".
TEST_F(EconomyAssumptionsReport, JulyStartCountsChangesToTheNextJanuary)
{
    TKVMain& alt = StartWith([](TKVMain& Alt) { BuildEconomy(Alt, 5, EncodeDate(2025, 7, 1), 3); });
    // A foreign loan indexed with the gas price, paid back as the user entered it.
    auto& credit = examples::NewItem<TFinancingData>(alt, *Category(alt, "TEcoFinanceBaseForm"), 0, "TFinancingData",
                                                     QStringLiteral("Foreign credit"));
    credit.SetLoanType(ltForeignLoan);
    credit.SetIndexID(GetExtCondCalc()->GetIndexData(1)->UniqueID());
    credit.SetAmortization(atUserDefined);
    credit.Disbursement().InsertTimeValue(EncodeDate(2025, 7, 1), 100000);
    const struct {
        TDateTime Date;
        double Total, Rate;
    } entries[] = {{EncodeDate(2025, 7, 1), 0, 0}, {EncodeDate(2026, 7, 1), 60000, 4}, {EncodeDate(2027, 7, 1), 50000, 4.5}};
    for (const auto& e : entries) {
        TPaymentItem& p = credit.Payment().Add();
        p.SetDate(e.Date);
        p.SetTotalPayment(e.Total);
        p.SetInterestrate(e.Rate);
    }
    alt.RootDataRegister().UpdateInternalData(0, 0);
    const QString text = Flat(Catalogue(QStringLiteral("catalogue-july")));
    const QStringList block = Block(text, QStringLiteral("Foreign credit"), QStringLiteral("6 Taxation"));
    for (const char* line : {"Loan type: Foreign loan", "Amortization: User defined", "Loan Indexed with Index: Gas price"})
        EXPECT_TRUE(block.contains(QLatin1String(line))) << line << "\n" << block.join('\n').toStdString();
    EXPECT_TRUE(block.filter(QStringLiteral("Annual interest")).isEmpty());
    // The entries from the second on, with the economy's interest and debt at their dates.
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    for (size_t i = 1; i < std::size(entries); ++i) {
        const QString row = FormatDateTime(QStringLiteral("mmm yyyy"), entries[i].Date) + QLatin1Char(' ') +
                            Format(QStringLiteral("%.0n %.1n %.0n %.0n"),
                                   {entries[i].Total, entries[i].Rate, eco->Interest(credit.UniqueID(), entries[i].Date),
                                    eco->RemainDebt(credit.UniqueID(), entries[i].Date)});
        EXPECT_TRUE(block.contains(row)) << row.toStdString() << "\n" << block.join('\n').toStdString();
    }
    EXPECT_TRUE(block.filter(QStringLiteral("Jul 2025")).size() == 1) << "the disbursement only, not the opening entry";
    TExtCondCalc* ext = GetExtCondCalc();
    TIndexData* gas = ext->GetIndexData(1);
    ASSERT_NE(gas, nullptr);
    ASSERT_EQ(gas->GetDataName(), QStringLiteral("Gas price"));
    // 4 % a year in 2025 and 2026, 10 % from 2027: the column 2026 is the change from
    // January 2026 to January 2027, which is still 4 %, 2027 is not a column (the
    // period ends in July 2028, its last year column is 2027).
    const QStringList years = text.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^\\s*2025\\s+2026\\s+2027\\s*$")));
    EXPECT_EQ(years.size(), 1) << text.toStdString();
    const QStringList gasRow = text.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^\\s*Gas price\\s+(-?\\d|Undef)")));
    ASSERT_EQ(gasRow.size(), 1) << text.toStdString();
    const double jan26 = gas->CalcIndexvalues().Value(EncodeDate(2026, 1, 1)), jan27 = gas->CalcIndexvalues().Value(EncodeDate(2027, 1, 1)),
                 jan28 = gas->CalcIndexvalues().Value(EncodeDate(2028, 1, 1));
    EXPECT_NEAR(jan27 / jan26, 1.04, 1e-9);
    EXPECT_NEAR(jan28 / jan27, 1.10, 1e-9);
    EXPECT_TRUE(gasRow[0].contains(QRegularExpression(QStringLiteral("\\s4\\.0%\\s+10\\.0%\\s*$")))) << gasRow[0].toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\n\\s*2025/2026\\s+200,000\\s+1,800,000")))) << text.toStdString();
}

// A tax payment month outside 1 to 12 ends the printing with a message naming the item.
TEST_F(EconomyAssumptionsReport, TaxMonthOutOfRangeIsRefusedByName)
{
    TKVMain& alt = StartWith([](TKVMain& Alt) { BuildEconomy(Alt, 5, EncodeDate(2025, 1, 1), 2); });
    GetEconomyDataCalc()->GetTaxation(0)->SetTaxPaymentMonth(13);
    QString message;
    try {
        OpenReportByID(12100);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(message.contains(QLatin1String("\"Income tax\" must lie between 1 and 12 (it is 13)"))) << message.toStdString();
    EXPECT_EQ(alt.ReportFormByID(12100)->ClassName(), QStringLiteral("TecoAssumptionsfrm"));
}

}  // namespace ecoassumptionstest
}  // namespace kx
