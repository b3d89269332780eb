// The solver's objective beside the result's payments of the operation strategy: the log's
// line with both and their difference, and the warning where they differ beyond the
// solver's gap over like terms (the objective without the periods' extra days).
#include "calcrun/CalcSummary.h"
#include "document/ProjectIDData.h"
#include "platform/rtl/FormatSettings.h"

#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <gtest/gtest.h>

#include <algorithm>

namespace kx {
namespace {

struct TObjectiveCase {
    const char* Name;
    double Objective, StrategyResult, GapPercent;
    double OfExtraDays;  // of the objective
    bool Warned;
    // Of the objective over the result's days: the stand-ins' penalty on energy not met,
    // which the bridge keeps apart from the money (0: the run gives no money figure).
    double Penalty = 0;
};

class ObjectiveAndResult : public ::testing::TestWithParam<TObjectiveCase> {
protected:
    void SetUp() override
    {
        FSavedFormat = FormatSettings();
        SetFormatSettings(TFormatSettings::EnUS());
    }
    void TearDown() override { SetFormatSettings(FSavedFormat); }

private:
    TFormatSettings FSavedFormat;
};

TEST_P(ObjectiveAndResult, TheLogSaysByHowMuchTheyDifferAndOnlyADifferenceBeyondTheGapWarns)
{
    const TObjectiveCase& c = GetParam();
    TProjectID pid;
    pid.SetUseMilpSolver(true);
    pid.SetSolverEngine(solvEngCbc);
    TCalcSummaryServices svc;
    svc.ProjectID = [&pid] { return &pid; };
    svc.AltName = [] { return QStringLiteral("Base"); };
    svc.Currency = [] { return QStringLiteral("EUR"); };
    svc.TotalResult = [&c] { return c.StrategyResult; };
    svc.StrategyResult = [&c] { return c.StrategyResult; };
    // Two monthly periods, the objective split between them.
    std::vector<TMilpCalcRes> list(2);
    for (int m = 0; m < 2; ++m) {
        list[size_t(m)].DT = EncodeDate(2025, m + 1, 1);
        list[size_t(m)].DTTo = EncodeDate(2025, m + 2, 1);
        list[size_t(m)].ResultObjective = c.Objective / 2;
        list[size_t(m)].ObjectiveOfExtraDays = c.OfExtraDays / 2;
        list[size_t(m)].ResultGap = c.GapPercent;
        if (c.Penalty != 0) {
            list[size_t(m)].ObjectiveOfStandIns = c.Penalty / 2;
            list[size_t(m)].ObjectiveAsMoney = (c.Objective - c.OfExtraDays - c.Penalty) / 2;
        }
    }
    TCalculationLog log;
    RunCalculationSummary(list, c.Objective, 1000, {}, true, log, svc);

    QString line;
    for (const QString& l : pid.CalcLogSLGeneral())
        if (l.startsWith(QLatin1String("Objective and result:"))) line = l;
    ASSERT_FALSE(line.isEmpty()) << pid.CalcLogSLGeneral().join(QLatin1Char('\n')).toStdString();
    QStringList warnings;
    for (const QString& w : pid.WarningList())
        if (w.contains(QLatin1String("objective"))) warnings << w;
    EXPECT_EQ(warnings.size(), c.Warned ? 1 : 0) << line.toStdString() << "\n"
                                                 << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(line.contains(QLatin1String("extra days")), c.OfExtraDays != 0) << line.toStdString();
    EXPECT_EQ(line.contains(QLatin1String("the penalty on energy not met, which is no money")), c.Penalty != 0)
        << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectiveAndResult,
    ::testing::Values(TObjectiveCase{"Equal", 478645, 478645, 0.01, 0, false},
                      // 40 EUR apart, the gap allows 47.9
                      TObjectiveCase{"WithinTheGap", 478685, 478645, 0.01, 0, false},
                      // The objective earned what the result never books.
                      TObjectiveCase{"BeyondTheGap", 10044042, 478645, 0.01, 0, true},
                      TObjectiveCase{"BeyondAGapOfZero", 478650, 478645, 0, 0, true},
                      // The objective counts a day of the next period in each month.
                      TObjectiveCase{"WithExtraDays", 520000, 478645, 0.01, 41355, false},
                      TObjectiveCase{"BeyondTheGapBesideExtraDays", 530000, 478645, 0.01, 20000, true},
                      // The stand-ins' penalty on the heat not met is no money: the rest is
                      // the payments' (it was warned as a difference of 4,434,295,790).
                      TObjectiveCase{"PenaltyKeptApart", 478645 - 4434295790.0, 478645, 0.01, 0, false, -4434295790.0},
                      TObjectiveCase{"BeyondTheGapBesideAPenalty", 488645 - 4434295790.0 + 2000, 478645, 0.01, 2000,
                                     true, -4434295790.0}),
    [](const ::testing::TestParamInfo<TObjectiveCase>& I) { return std::string(I.param.Name); });

TEST(ObjectiveAndResultLine, NamesBothFiguresAndTheDifference)
{
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(TFormatSettings::EnUS());
    TCalculationLog log;
    log.UsesMilpSolver = true;
    log.SetTotalObjective(479685);
    log.SetCurrency(QStringLiteral("EUR"));
    log.StrategyResult = 478645;
    log.ObjectiveOfExtraDays = 1000;
    log.GenerateExportLogAsStringlist();
    SetFormatSettings(saved);
    EXPECT_TRUE(log.ExportLogSLGeneral.contains(
        QStringLiteral("Objective and result:;478,645 EUR in the result for the payments of the operation strategy, "
                       "the objective over the same days 478,685 (1,000 of it on the periods' extra days) higher by 40 "
                       "(0.0084 %)")))
        << log.ExportLogSLGeneral.join(QLatin1Char('\n')).toStdString();
}

// The solver's objective is the engine model's costs, and the bridge writes them from the
// operation strategy's payments, the one place the result books its money from: their
// formulas as TeEngDataCalc hands them out (PayPriceList / PayAmountList), each kind of
// cost selecting its payments first (SetCalcTypePaymentFunctions: the import's, the
// export's, a unit's production, a start, a line ...). A census over the bridge's
// sources: every function that writes a cost into the engine model (SetCost,
// SetStaticCost, SetPeakCost, SetCapacityCost, SetStartCost, SetStopCost) reads the
// payments there, directly or through a function that only reads them (its body calls
// that place and writes no cost), or is one of the few below with its reason. A new
// market flow or payment kind priced around them fails by its file and function.
struct TBridgeFunction {
    QString File, Name, Body;
    qsizetype First = 0, Last = 0;  // the body's lines
};

// The functions of a source: a definition is a line whose next line is "{" at its own
// indentation (the project's format for functions, also of local classes; lambdas and
// blocks open on their line); its name is the word before the signature's first "(".
std::vector<TBridgeFunction> FunctionsOf(const QString& File, const QString& Text)
{
    static const QRegularExpression control(QStringLiteral("^\\s*(if|for|while|switch|else|do|catch|try|struct|class|"
                                                           "namespace|enum|union)\\b"));
    std::vector<TBridgeFunction> out;
    const QStringList lines = Text.split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& open = lines[i];
        const QString indent = open.left(open.indexOf(QLatin1Char('{')));
        if (open.trimmed() != QLatin1String("{") || !indent.trimmed().isEmpty()) continue;
        // The signature: the lines above up to one that ends a statement, a block or a comment.
        QString signature;
        for (qsizetype j = i - 1; j >= 0; --j) {
            const QString t = lines[j].trimmed();
            if (t.isEmpty() || t.endsWith(QLatin1Char(';')) || t.endsWith(QLatin1Char('}')) || t.startsWith(QLatin1String("//")) ||
                t.startsWith(QLatin1Char('#')) || t.endsWith(QLatin1Char('{')))
                break;
            signature = t + QLatin1Char(' ') + signature;
        }
        const qsizetype paren = signature.indexOf(QLatin1Char('('));
        if (paren <= 0 || control.match(signature).hasMatch()) continue;
        static const QRegularExpression word(QStringLiteral("(\\w+)\\s*$"));
        const QRegularExpressionMatch name = word.match(signature.left(paren));
        if (!name.hasMatch()) continue;
        QString body;
        qsizetype j = i + 1;
        for (; j < lines.size() && lines[j] != indent + QLatin1Char('}'); ++j) body += lines[j] + QLatin1Char('\n');
        out.push_back({File, name.captured(1), body, i + 1, j});
    }
    return out;
}

const QRegularExpression& CostWrite()
{
    static const QRegularExpression cost(
        QStringLiteral("(->|\\.)(SetCost|SetStaticCost|SetPeakCost|SetCapacityCost|SetStartCost|SetStopCost)\\("));
    return cost;
}

bool WritesCost(const QString& Body)
{
    return CostWrite().match(Body).hasMatch();
}

// The functions that write costs without reading the payments: "file: function".
QStringList UnpricedCostWriters(const std::vector<TBridgeFunction>& Functions)
{
    QSet<QString> selecting{QStringLiteral("SetCalcTypePaymentFunctions"), QStringLiteral("PayPriceList"),
                            QStringLiteral("PayAmountList")};
    for (bool grown = true; grown;) {
        grown = false;
        for (const TBridgeFunction& f : Functions) {
            if (selecting.contains(f.Name) || WritesCost(f.Body)) continue;
            for (const QString& s : std::as_const(selecting))
                if (f.Body.contains(s + QLatin1Char('('))) {
                    selecting.insert(f.Name);
                    grown = true;
                    break;
                }
        }
    }
    QStringList unpriced;
    for (const TBridgeFunction& f : Functions) {
        if (!WritesCost(f.Body)) continue;
        bool priced = false;
        for (const QString& s : std::as_const(selecting)) priced = priced || f.Body.contains(s + QLatin1Char('('));
        if (!priced) unpriced << f.File + QStringLiteral(": ") + f.Name;
    }
    unpriced.sort();
    return unpriced;
}

// The costs that are no payment of the strategy, each with its reason.
const std::pair<const char*, const char*> KCostsBesideThePayments[] = {
    {"EngDataCalcModel.cpp: AddDummyMissDemandUnits",
     "the stand-ins' penalty for energy that nothing makes or takes: booked as demand not met, never as money"},
    {"EngDataCalcModel.cpp: AddingGeneralEnergyStores", "the capacity optimiser's annuity of a store's investment"},
    {"EngDataStorages.cpp: AddStorage", "the capacity optimiser's annuity of a store's investment"},
    {"EngDataTransmissions.cpp: TransmissionFillDirection", "the capacity optimiser's annuity of a line's investment"},
    {"EngDataCalcTrading.cpp: ElecCost", "the market module's trading step: the bid's price, which it books itself"},
    {"EngDataCalcTrading.cpp: HeatCost", "the market module's trading step: the bid's price, which it books itself"},
};

// The bridge's functions; Outside gets every cost written on a line no function found holds.
std::vector<TBridgeFunction> BridgeFunctions(QStringList& Outside)
{
    std::vector<TBridgeFunction> all;
    const QDir dir(test::DataDir() + QStringLiteral("/../../bridge"));
    for (const QString& name : dir.entryList({QStringLiteral("*.cpp")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        std::vector<TBridgeFunction> found = FunctionsOf(name, text);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype l = 0; l < lines.size(); ++l) {
            if (!CostWrite().match(lines[l]).hasMatch()) continue;
            const bool held = std::any_of(found.begin(), found.end(),
                                          [l](const TBridgeFunction& F) { return F.First <= l && l < F.Last; });
            if (!held) Outside << name + QStringLiteral(":") + QString::number(l + 1);
        }
        for (TBridgeFunction& fn : found) all.push_back(std::move(fn));
    }
    return all;
}

TEST(ObjectiveCostCensus, EveryCostOfTheModelIsPricedByThePaymentsOrNamedWithItsReason)
{
    QStringList outside;
    const std::vector<TBridgeFunction> functions = BridgeFunctions(outside);
    ASSERT_GT(functions.size(), size_t(200)) << "the bridge's sources not found";
    // Every cost written lies in a function the census reads.
    EXPECT_TRUE(outside.isEmpty()) << outside.join(QLatin1String(", ")).toStdString();
    QStringList known;
    for (const auto& [where, why] : KCostsBesideThePayments) known << QString::fromLatin1(where);
    const QStringList unpriced = UnpricedCostWriters(functions);
    for (const QString& u : unpriced)
        EXPECT_TRUE(known.contains(u)) << u.toStdString()
                                       << " writes a cost of the model without reading the strategy's payments "
                                          "(SetCalcTypePaymentFunctions, PayPriceList): the objective would count "
                                          "what the result does not book";
    for (const QString& k : known) EXPECT_TRUE(unpriced.contains(k)) << k.toStdString() << ": named, but writes no cost there any more";
    // The priced ones are found too: the import's and export's costs, a unit's, a line's.
    QStringList writers;
    for (const TBridgeFunction& f : functions)
        if (WritesCost(f.Body)) writers << f.Name;
    for (const char* priced : {"AddingSolverCostOnRejection", "AddingSolverCostOnTransmission",
                               "AddingSolverCostOnProductionUnits"})
        EXPECT_TRUE(writers.contains(QString::fromLatin1(priced))) << priced;
}

// The census catches a new flow priced around the payments, and lets one through that
// selects them, also through a function that only selects.
TEST(ObjectiveCostCensus, CatchesAFlowPricedAroundThePayments)
{
    const QString scratch = QStringLiteral(
        "bool TeEngDataCalc::PickPayments(int32_t Kind)\n"
        "{\n"
        "    return SetCalcTypePaymentFunctions(Kind, 0);\n"
        "}\n"
        "\n"
        "void TeEngDataCalc::AddingNewFlow(TeEngBaseDataLoads& Loads)\n"
        "{\n"
        "    for (int32_t k = 1; k < n; ++k) Loads.SetCost(k, FSpot[k]);\n"
        "}\n"
        "\n"
        "void TeEngDataCalc::AddingPricedFlow(TeEngBaseDataLoads* Loads)\n"
        "{\n"
        "    PickPayments(ectImported);\n"
        "    Loads->SetCost(1, -data.CalcGPEPCUCosts(t, prices, amounts));\n"
        "}\n");
    EXPECT_EQ(UnpricedCostWriters(FunctionsOf(QStringLiteral("Scratch.cpp"), scratch)),
              QStringList{QStringLiteral("Scratch.cpp: AddingNewFlow")});
}

}  // namespace
}  // namespace kx
