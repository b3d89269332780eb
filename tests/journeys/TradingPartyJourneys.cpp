// Sending the day-ahead bids from the trading window through Markedskraft: the CHP unit
// of the district-heating plant traded on the MK provider, the trading clock a Monday
// morning. "Send day-ahead bids" asks the period, the day's plan goes to the MK planning
// service (the SOAP stand-in, read with xmllint) and the day's block bids are shown once
// for entry in the party's planning tool.
#include "examples/DistrictHeatingPlant.h"
#include "examples/Examples.h"
#include "examples/PlantBuilding.h"
#include "providers/web/DataProviderMK.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/PlantComparison.h"
#include "tests/journeys/Steps.h"
#include "tests/providers/SoapStandIn.h"
#include "tests/trading_ui/TradingProjectFixture.h"
#include "trading/KaloriMarktDataCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QFileInfo>
#include <QtCore/QJsonObject>

#include <memory>

using namespace kx::journey;

namespace {

// The plant with the CHP unit traded on the MK provider at Url (block bids).
int SaveTradingMKPlant(const QString& File, const QString& Url)
{
    const QString file = QFileInfo(File).absoluteFilePath();
    QString error;
    const int rc = kx::examples::RunWithMainWindow(
        [&](kx::TKXMainForm& Form) {
            using namespace kx;
            TKVMain& alt = *KVMainList().Items(0);
            examples::TDistrictHeatingOptions o;
            o.WithStore = true;
            examples::BuildDistrictHeatingPlant(alt, o);
            SetCurrentKVMain(&alt);
            examples::DefaultStrategy(alt).SetOptiDaysAhead(2);
            TKVSubData& providers = examples::ExtCondGroup(alt, "TDataProviderBaseBaseData");
            auto& mk = examples::NewItem<TDataProviderMK>(alt, providers, 0, "TDataProviderMK", QStringLiteral("MK"));
            mk.WSURL = Url;
            mk.WSUser = QStringLiteral("planner");
            // No password: a sealed one opens only for the user who saved it, and the
            // journey's program runs as another new user (the login is tested by the
            // provider's own tests).
            mk.SqlitePath = QFileInfo(file).absolutePath() + QStringLiteral("/mk.sqlite");
            TMKTradeUnitData& d = mk.TradedUnits().Add().Data;
            d.Name = QStringLiteral("CHP");
            d.UnitCodeStr = QStringLiteral("U1");
            d.BusinessType = QStringLiteral("Z05");
            mk.EnsureProviders();
            alt.RootDataRegister().UpdateInternalData(0, 0);
            TKVSubData* folder = kx::test::TradingNodeOf(alt, "TKmTradedUnitSubData");
            if (!folder) return 3;
            auto& unit = examples::NewItem<TKmTradedUnit>(alt, *folder, 0, "TKmTradedUnit", QStringLiteral("CHP unit"));
            TEnergyPlantCalc& pc = *GetEnergyPlantCalc();
            for (int32_t i = 0; i < pc.ProductionUnitCount(); ++i)
                if (pc.GetProdUnit(i)->GetDataName() == examples::dh::Chp)
                    unit.IncludeKaloUnit(true, pc.GetProdUnit(i)->UniqueID());
            unit.SetDayAheadProvider(mk.UniqueID());
            unit.FData.DayAheadProviderItem = mk.TradedUnits().GetItems(0).Data.DayAheadUID;
            unit.SetDayAheadBidType(kmDABBlockBids);
            alt.RootDataRegister().UpdateInternalData(0, 0);
            GetMarketsCalc()->GetData(mmtWholesale, 0)->SetTimeIntervalOfMarketMinutes(60);
            Form.SetCurrentFile(file);
            return Form.SaveProject(false) ? 0 : 1;
        },
        error);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return rc;
}

KX_TEST_CHILD(SaveTradingMKPlant) { return args.size() < 2 ? 2 : SaveTradingMKPlant(args[0], args[1]); }

// The planning service's stand-in, alive as long as the journey's program.
std::unique_ptr<kx::test::SoapStandIn>& StandIn()
{
    static std::unique_ptr<kx::test::SoapStandIn> s;
    return s;
}

}  // namespace

KX_JOURNEY_STARTED(TheTradingWindowSendsTheDaysPlanToMarkedskraft)
{
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("KaloriMARKT Started"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    P.Choose(QStringLiteral("Table type"), QStringLiteral("Calculated day-ahead Bid"));
    P.Settle();
    P.Click(QStringLiteral("Send day-ahead bids"));
    P.WaitForWindow(QStringLiteral("Select period to send"));
    P.Click(QStringLiteral("Selected day"));
    P.Screenshot(QStringLiteral("send-period-dialog-mk"));
    P.Click(QStringLiteral("Ok"));
    P.WaitForWindow(QStringLiteral("Block Bids - CHP unit - "));
    const QString title = P.FrontWindowTitle();
    P.Screenshot(QStringLiteral("mk-block-bid-dialog"));
    if (!P.Sees(QStringLiteral("Insert the above block bids in MKPlanner")))
        P.Fail(QStringLiteral("the block-bid dialog has no planner note"));
    P.Click(QStringLiteral("OK"));
    P.WaitToSee(QStringLiteral("Bids sent correctly"));
    P.Click(QStringLiteral("OK"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    const std::vector<QJsonObject> r = StandIn() ? StandIn()->Records() : std::vector<QJsonObject>{};
    if (r.size() != 1) P.Fail(QStringLiteral("%1 documents reached the planning service").arg(r.size()));
    const QString plan = StandIn()->BodyFile(r[0], QStringLiteral("plan"));
    const QString series = kx::test::XmlLint(plan, "string(//*[local-name()='TimeSeriesIdentification']/@v)");
    const QString count = kx::test::XmlLint(plan, "count(//*[local-name()='Period']/*[local-name()='Interval'])");
    if (series != QStringLiteral("U1_Z05") || count != QStringLiteral("289"))
        P.Fail(QStringLiteral("the plan posted: series %1, %2 positions").arg(series, count));
    std::fprintf(stderr, "block-bid dialog: %s\n", qPrintable(title));
    EndProgram(P);
}

KX_JOURNEY_ARGS(TheTradingWindowSendsTheDaysPlanToMarkedskraft)
{
    StandIn() = std::make_unique<kx::test::SoapStandIn>();
    StandIn()->SetConfig(QJsonObject{{"mk", QJsonObject{{"user", "planner"}, {"password", ""}}}});
    const QString file = Out + QStringLiteral("/plant.kmpx");
    QFile::remove(file);
    const QString error = SaveByDataItems("SaveTradingMKPlant", file, {StandIn()->Url("/mk")});
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return {QStringLiteral("-kmarkt"), QStringLiteral("-kmarkttestmode"), QStringLiteral("2025,1,6,9,30"), file};
}
