// The trading program sending its day-ahead bids to the trading party DC: the
// district-heating plant's CHP unit traded on DC's SQL Server procedures (the TDS
// stand-in), the trading clock a Monday morning. In the bids panel the person clicks
// "Send day-ahead bids", keeps "Selected day" in the period dialog and confirms.
#include "examples/DistrictHeatingPlant.h"
#include "examples/Examples.h"
#include "examples/PlantBuilding.h"
#include "providers/sql/DCSQLHandler.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/PlantComparison.h"
#include "tests/journeys/Steps.h"
#include "tests/providers/TdsStandIn.h"
#include "tests/trading_ui/TradingProjectFixture.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/ui/BidProdTableForm.h"
#include "trading/ui/KmarktMainForm.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>
#include <memory>

using namespace kx::journey;

namespace {

const kx::TDateTime DcMondayT = kx::EncodeDate(kx::examples::dh::Year, 1, 6);

// The plant with its CHP unit traded on DC at Server (block bids). The login has no
// password: a password is sealed for the user who saved it, and the saving child is
// another user than the journey's program.
int SaveDcTradingPlant(const QString& File, const QString& Server)
{
    // Resolved before the main window runs, against the directory the child was started in.
    const QString file = QFileInfo(File).absoluteFilePath();
    QString error;
    const int rc = kx::examples::RunWithMainWindow(
        [&](kx::TKXMainForm& Form) {
            using namespace kx;
            TKVMain& alt = *KVMainList().Items(0);
            examples::TDistrictHeatingOptions o;
            o.WithStore = true;
            examples::BuildDistrictHeatingPlant(alt, o);
            // GetEnergyPlantCalc and GetMarketsCalc below are called without an alternative, so
            // the one just built is made current first.
            SetCurrentKVMain(&alt);
            examples::DefaultStrategy(alt).SetOptiDaysAhead(2);
            TKVSubData& providers = examples::ExtCondGroup(alt, "TDataProviderBaseBaseData");
            auto& dc = examples::NewItem<TDataProviderDC>(alt, providers, 0, "TDataProviderDC", QStringLiteral("DC"));
            dc.SetURL(Server);
            dc.SetDatabase(QStringLiteral("dc"));
            dc.SetUser(QStringLiteral("kx"));
            dc.SetPlantName(QStringLiteral("Town CHP"));
            dc.SetUnitName(QStringLiteral("CHP1"));
            // The first of two updates: it follows the plant and the provider and precedes the
            // reading of the production units and of the provider's day-ahead items. The second
            // takes in the finished traded unit.
            alt.RootDataRegister().UpdateInternalData(0, 0);
            TKVSubData* folder = kx::test::TradingNodeOf(alt, "TKmTradedUnitSubData");
            // The steps' results stay apart: 3 for a missing trading node, 1 for a failed save, 0
            // for a saved project, and 2 from the child itself when arguments are missing.
            if (!folder) return 3;
            auto& unit = examples::NewItem<TKmTradedUnit>(alt, *folder, 0, "TKmTradedUnit", QStringLiteral("CHP unit"));
            TEnergyPlantCalc& pc = *GetEnergyPlantCalc();
            for (int32_t i = 0; i < pc.ProductionUnitCount(); ++i)
                if (pc.GetProdUnit(i)->GetDataName() == examples::dh::Chp)
                    unit.IncludeKaloUnit(true, pc.GetProdUnit(i)->UniqueID());
            unit.SetDayAheadProvider(dc.UniqueID());
            // The provider is stored by its unique ID and the market item by its own UID, so both
            // have to be taken from the same dc object.
            unit.FData.DayAheadProviderItem = dc.DayAheadItems().GetItems(0).UID();
            unit.SetDayAheadBidType(kmDABBlockBids);
            alt.RootDataRegister().UpdateInternalData(0, 0);
            // Hourly intervals: a day of 1440 minutes gives 24 of them, the number of "CHP1;"
            // entries that the journey expects in the spot call.
            GetMarketsCalc()->GetData(mmtWholesale, 0)->SetTimeIntervalOfMarketMinutes(60);
            // SaveProject is given no name, so the file has to be set before it.
            Form.SetCurrentFile(file);
            return Form.SaveProject(false) ? 0 : 1;
        },
        error);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return rc;
}

// The arguments are the project file and the server address, in the order in which the journey's
// arguments pass them.
KX_TEST_CHILD(SaveDcTradingPlant) { return args.size() < 2 ? 2 : SaveDcTradingPlant(args[0], args[1]); }

// Each entry of Columns is a pair of name and SQL type; the reply describes its columns but
// carries no rows.
QJsonObject DcRows(const char* Match, QJsonArray Columns)
{
    return QJsonObject{{"match", Match}, {"columns", Columns}, {"rows", QJsonArray{}}};
}

// DC holds nothing to read and answers every insert with its "SUCCES"; it lives from the
// program's start to the journey's end (the journey's end stops it, also on a failure:
// a failed journey's child leaves without running the static destructors).
std::unique_ptr<kx::test::TdsStandIn>& DcServerSlot()
{
    static std::unique_ptr<kx::test::TdsStandIn> server;
    return server;
}

kx::test::TdsStandIn& DcServer()
{
    auto& server = DcServerSlot();
    if (!server)
        server = std::make_unique<kx::test::TdsStandIn>(
            QStringLiteral("kx"), QString(),
            QJsonArray{
                QJsonObject{{"match", "[spInsertSpotProductions]"}, {"output", "SUCCES"}},
                QJsonObject{{"match", "[spInsertBlockBids]"}, {"output", "SUCCES"}},
                DcRows("[spGetSpotForecasts]",
                       {QJsonArray{"DeliveryDateTimeUTC", "datetime"}, QJsonArray{"Price", "float"}}),
                DcRows("[spGetProductionSchedule]",
                       {QJsonArray{"PeriodBeginUtc", "datetime"}, QJsonArray{"Value", "float"}}),
                DcRows("[spGetSpotProductions]",
                       {QJsonArray{"PeriodBeginUTC", "datetime"}, QJsonArray{"Volume", "float"}}),
                DcRows("[spGetBlockBids]",
                       {QJsonArray{"DeliveryBeginUTC", "datetime"}, QJsonArray{"DeliveryEndUTC", "datetime"},
                        QJsonArray{"Volume", "float"}, QJsonArray{"Price", "float"}}),
            });
    return *server;
}

// The calls of one procedure, each as its parameters' values in order.
QList<QJsonArray> DcCalls(const QString& Procedure)
{
    QList<QJsonArray> out;
    for (const auto& r : DcServer().Records(QStringLiteral("rpc"))) {
        // The recorded name is compared without the square brackets that the match patterns above
        // carry.
        if (r.toObject()[QStringLiteral("name")].toString() != Procedure) continue;
        QJsonArray v;
        // Parameter names are dropped, so the checks below depend on the position of each value.
        for (const auto& p : r.toObject()[QStringLiteral("params")].toArray())
            v.append(p.toObject()[QStringLiteral("value")]);
        out << v;
    }
    return out;
}

}  // namespace

KX_JOURNEY_STARTED(TheTradingProgramSendsItsDayAheadBidsToDC)
{
    struct TStopDc {
        ~TStopDc() { DcServerSlot().reset(); }
    } stopDc;
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("KaloriMARKT Started"));
    P.Choose(QStringLiteral("Table type"), QStringLiteral("Calculated day-ahead Bid"));
    P.Settle();
    QString day;
    double bids = 0;
    P.OnMain([&] {
        auto* t = kx::kmarktMainForm && kx::kmarktMainForm->gbBids
                      ? kx::kmarktMainForm->gbBids->findChild<kx::TkMarktBidProdTableForm*>()
                      : nullptr;
        kx::TKaloriMarktDataCalc* calc = kx::GetKaloriMarktDataCalc();
        // Leaving early keeps day empty, which is reported after the call as a missing bid table.
        if (!t || !calc || calc->TradedUnitCount() == 0) return;
        // The whole part of the value is the day, so floor cuts off the time. The ISO text, in the
        // form 2025-01-06, is what the first parameter of both procedures is compared with.
        const kx::TDateTime d = std::floor(t->TableDate());
        day = kx::DateTimeToQDateTime(d).date().toString(Qt::ISODate);
        bids = calc->GetTradedUnit(0)->CalcDayAheadData.BlockBids().Count();
    });
    if (day.isEmpty()) P.Fail(QStringLiteral("no bid table"));
    if (!(bids > 0)) P.Fail(QStringLiteral("the run made no block bids"));
    // Counted before the click, so that calls made earlier do not matter: with 2 recorded here,
    // exactly 3 must be there after sending.
    const qsizetype before = DcCalls(QStringLiteral("spInsertSpotProductions")).size();

    P.Click(QStringLiteral("Send day-ahead bids"));
    P.WaitForWindow(QStringLiteral("Select period to send"));
    P.Click(QStringLiteral("Selected day"));
    P.Screenshot(QStringLiteral("dc-select-send-period"));
    P.Click(QStringLiteral("Ok"));
    // The records are read after the program has reported success, when the calls have been
    // answered.
    P.WaitToSee(QStringLiteral("Bids sent correctly"));
    P.Screenshot(QStringLiteral("dc-bids-sent"));

    const auto spot = DcCalls(QStringLiteral("spInsertSpotProductions"));
    if (spot.size() != before + 1) P.Fail(QStringLiteral("%1 spot production calls").arg(spot.size() - before));
    const QJsonArray s = spot.last();
    // The size is tested first, so the indexes after it are within the array. Value 5 is one text
    // holding the entries of the whole day, counted by their unit name.
    if (s.size() != 7 || s[0].toString() != day || s[1].toString() != QLatin1String("Town CHP") ||
        s[2].toString() != QLatin1String("DC") || s[3].toString() != QLatin1String("MW") ||
        s[4].toString() != QLatin1String("DKK") || s[5].toString().count(QStringLiteral("CHP1;")) != 24)
        P.Fail(QStringLiteral("spInsertSpotProductions got ") +
               QString::fromUtf8(QJsonDocument(s).toJson(QJsonDocument::Compact)));
    const auto blocks = DcCalls(QStringLiteral("spInsertBlockBids"));
    // The test for an empty list has to come first, as last() needs an element. The latest call
    // alone is examined, not how many there were.
    if (blocks.isEmpty() || blocks.last()[0].toString() != day ||
        !blocks.last()[5].toString().startsWith(QLatin1String("CHP1;")) ||
        blocks.last()[5].toString() == QLatin1String("CHP1;1;0;0"))
        P.Fail(QStringLiteral("spInsertBlockBids got ") +
               (blocks.isEmpty() ? QStringLiteral("no call")
                                 : QString::fromUtf8(QJsonDocument(blocks.last()).toJson(QJsonDocument::Compact))));
    std::fprintf(stderr, "DC blocks: %s\n", qPrintable(blocks.isEmpty() ? QString() : blocks.last()[5].toString()));
    P.Click(QStringLiteral("OK"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    EndProgram(P);
}

KX_JOURNEY_ARGS(TheTradingProgramSendsItsDayAheadBidsToDC)
{
    const QString file = Out + QStringLiteral("/plant.kmpx");
    // With an old file gone, a failed save cannot leave the project of an earlier run to be
    // opened.
    QFile::remove(file);
    if (!DcServer().Started()) std::fprintf(stderr, "the TDS stand-in did not start\n");
    const QString error = SaveByDataItems("SaveDcTradingPlant", file, {DcServer().Server()});
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    // The last option is the trading clock as year, month, day, hour and minute: Monday 6 January
    // 2025, 09:30.
    return {QStringLiteral("-kmarkt"), QStringLiteral("-kmarkttestmode"), QStringLiteral("2025,1,6,9,30"), file};
}
