// The solver's objective beside the result's payments of the operation strategy: the log's
// line with both and their difference, and the warning where they differ beyond the
// solver's gap over like terms (the objective without the periods' extra days).
#include "calcrun/CalcSummary.h"
#include "document/ProjectIDData.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

struct TObjectiveCase {
    const char* Name;
    double Objective, StrategyResult, GapPercent;
    double OfExtraDays;  // of the objective
    bool Warned;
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
                      TObjectiveCase{"BeyondTheGapBesideExtraDays", 530000, 478645, 0.01, 20000, true}),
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

}  // namespace
}  // namespace kx
