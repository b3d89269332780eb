// Where the started program's parts put what they note while they calculate: a note of
// a run stands, once, among the notes of that run's calculation log (saved with the
// project, shown by the calculation-log report); the same note met outside a run is a
// warning of the event log. Never a window: the calculation threads may not open one.
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EconomyData.h"
#include "economy/EconomyServices.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondServices.h"
#include "foundation/KXEventMessagelog.h"
#include "sites/PriorityPeriods.h"
#include "tests/app/StartedPlant.h"
#include "tests/support/UiTestSupport.h"

namespace kx {
namespace {

class CalculationNotes : public test::TStartedPlantTest {
protected:
    CalculationNotes() : TStartedPlantTest(QStringLiteral("calcnotes")) {}
};

// The spot market named as a unit is (the rename refuses that, a project file of an older
// version may hold it): the payment formulas cannot know the market's name, which every
// period's set-up of the payment formulas meets again.
TEST_F(CalculationNotes, ANoteOfARunIsInItsCalculationLogOnceAndOutsideARunInTheEventLog)
{
    TKVMain& alt = StartWithPlant();
    auto* market = static_cast<TPriorityPeriods*>(test::Node(alt, ridPriorityPeriodsCalc).SubData().Items(0).BaseData());
    market->SetDataName(test::dh::Boiler);
    // (The event log doubles the quotes of the formula's message.)
    const QString note = test::dh::Boiler + QStringLiteral(": Constant ");

    test::TNoModalGuard noWindow;
    ASSERT_TRUE(alt.Calculate());
    const QStringList log = GetProjectIDCalc()->GetData()->CalcLogSLWarnings();
    const qsizetype notes = log.indexOf(QStringLiteral("Notes of the calculation:"));
    ASSERT_GE(notes, 0) << log.join("\n").toStdString();
    const QStringList runNotes = log.mid(notes + 1).filter(note);
    EXPECT_EQ(runNotes.size(), 1) << log.join("\n").toStdString();

    // The error check after the run sets the formulas up again, outside any run.
    const int32_t eventsBefore = KXEventMessagelog().LinesCount();
    alt.UpdateErrorInAlternatives();
    QStringList warnings;
    for (int32_t i = eventsBefore; i < KXEventMessagelog().LinesCount(); ++i)
        if (KXEventMessagelog().Lines()[i].contains(note)) warnings << KXEventMessagelog().Lines()[i];
    ASSERT_FALSE(warnings.isEmpty());
    EXPECT_TRUE(warnings.first().contains(QStringLiteral(";Warning;"))) << warnings.first().toStdString();
    // The run's log is as the run left it.
    EXPECT_EQ(GetProjectIDCalc()->GetData()->CalcLogSLWarnings(), log);
}

// The payment window's default for a purchase is the market's import; on the priority
// path it prices the units that take from that market. Put on the power market, the gas
// price reaches no unit: the log names each unit whose energy is then priced nowhere, the
// payment and what to do; a unit that some payment prices is not named, and a plant
// priced on the units' inputs gets no such note.
TEST_F(CalculationNotes, AUnitWhoseEnergyIsPricedOnlyOnAMarketsImportIsNamedInTheLog)
{
    const QString leftOut = QStringLiteral("its energy prices are left out of its priority");
    TKVMain& alt = StartWithPlant();
    test::TNoModalGuard noWindow;
    ASSERT_TRUE(alt.Calculate());
    QStringList log = GetProjectIDCalc()->GetData()->CalcLogSLWarnings();
    EXPECT_TRUE(log.filter(leftOut).isEmpty()) << log.join("\n").toStdString();

    auto* market = static_cast<TPriorityPeriods*>(test::Node(alt, ridPriorityPeriodsCalc).SubData().Items(0).BaseData());
    TEconomyData* gas = nullptr;
    const std::function<void(TKVSubData&)> find = [&](TKVSubData& N) {
        if (auto* p = dynamic_cast<TEconomyData*>(N.BaseData()); p && p->GetDataName() == "Gas purchase") gas = p;
        for (int32_t i = 0; i < N.SubData().Count(); ++i) find(N.SubData().Items(i));
    };
    find(test::Node(alt, ridEconomyDataCalc));
    ASSERT_NE(gas, nullptr);
    gas->SetPaymentSelectFormular(QStringLiteral("Import(%1)").arg(market->GetDataName()));
    alt.RootDataRegister().UpdateInternalData(0, 0);
    ASSERT_TRUE(alt.Calculate());
    log = GetProjectIDCalc()->GetData()->CalcLogSLWarnings();
    // The boiler buys only gas; the CHP unit's power sale still prices it.
    const QStringList named = log.filter(leftOut);
    ASSERT_EQ(named.size(), 1) << log.join("\n").toStdString();
    EXPECT_EQ(named.first(), test::dh::Boiler + QStringLiteral(": ") + leftOut);
    // Then why, with the payments, and what to do.
    const QString why = log.mid(log.indexOf(named.first()) + 1).join(' ');
    EXPECT_TRUE(why.contains(QStringLiteral("(\"Gas purchase\"): none reached the units above"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("\"Energy conversion unit\""))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("\"User Defined Operation Strategy\""))) << why.toStdString();
}

// The series, the payments and the sites say what they meet the same way: outside a run
// it is a warning of the event log.
TEST_F(CalculationNotes, EveryPartsNoteOutsideARunIsAWarningOfTheEventLog)
{
    StartWithPlant();
    test::TNoModalGuard noWindow;
    const std::pair<const char*, std::function<void(const QString&)>> notes[] = {
        {"series", [](const QString& T) { ExtCondServices().CalculationWarning(T); }},
        {"payments", [](const QString& T) { EcoCalculationMessage(T); }},
        {"sites", [](const QString& T) { SitesCalcLogWarning(T); }},
    };
    for (const auto& [part, note] : notes) {
        const QString text = QStringLiteral("a note of the %1").arg(QLatin1String(part));
        note(text);
        ASSERT_GT(KXEventMessagelog().LinesCount(), 0) << part;
        EXPECT_TRUE(KXEventMessagelog().Lines().last().endsWith(QStringLiteral(";Warning;") + text))
            << KXEventMessagelog().Lines().last().toStdString();
    }
    EXPECT_TRUE(GetProjectIDCalc()->GetData()->CalcLogSLWarnings().isEmpty());
}

}  // namespace
}  // namespace kx
