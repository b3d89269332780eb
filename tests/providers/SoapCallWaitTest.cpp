// A call of the trading parties' clients (the SOAP transport of Energi Danmark and MK, the
// web clients of Volue, NEAS and DC) to a service that falls silent: it runs beside the window, whose timers keep ticking, the status
// shows the wait, and Abort ends it at once with the update's message; the items keep their
// points.
#include "providers/web/DataProviderEnergiDk.h"
#include "providers/web/DataProviderVolue.h"

#include "platform/rtl/DateUtils.h"
#include "tests/providers/SoapStandIn.h"
#include "tests/providers/StalledServer.h"
#include "tests/providers/WsStandIn.h"
#include "tests/support/SpoilingProxy.h"

#include <gtest/gtest.h>

namespace kx::test::soapwait {
namespace {

TEST(SoapCalls, ASilentServiceKeepsTheWindowRunningAndAbortEndsTheWait)
{
    SoapStandIn standIn;
    ASSERT_TRUE(standIn.Started());
    standIn.SetConfig(QJsonObject{{"pba", QJsonObject{{"user", "producer"}, {"password", "Edk-Pa55"}}}});
    TDataProviderEnergiDkWeb p;
    p.FData.WSURL = standIn.Url("/pba");
    p.FData.WSUser = "producer";
    p.FData.WSPass.SetClear("Edk-Pa55");
    TTimeValue& spot = p.ProviderItems().GetItems(0).TS();
    spot.InsertTimeValue(EncodeDate(2024, 3, 5), 42);
    const TStalledCall call = CallWhileServerStalls(standIn.Pid(), "Waiting for 127.0.0.1", [&] {
        QString emsg;
        EXPECT_FALSE(p.UpdateProviderData(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 6), emsg));
        return emsg;
    });
    EXPECT_EQ(call.Error, "The call to the web service at 127.0.0.1 was aborted");
    EXPECT_TRUE(call.AtOnce(1000)) << "the call went on for " << call.AfterAbort
        << " ms after Abort (the main thread lagged up to " << call.Lag << " ms)";
    ASSERT_EQ(p.ProviderItems().GetItems(0).TS().Count(), 1);
    EXPECT_EQ(p.ProviderItems().GetItems(0).TS().At(0).Value, 42);
}

// A connection closed inside the answer's head is a cut answer of its own, named as such, not a
// whole head with an empty body ("a document of type application/json ... It sent nothing").
TEST(SoapCalls, AHeadCutOffIsNamedAsSuch)
{
    SoapStandIn standIn;
    ASSERT_TRUE(standIn.Started());
    standIn.SetConfig(QJsonObject{{"pba", QJsonObject{{"user", "producer"}, {"password", "Edk-Pa55"}}}});
    const SpoilingProxy cutting(standIn.Port(), QStringLiteral("cuthead"), QStringLiteral("(?!)"));
    TDataProviderEnergiDkWeb p;
    p.FData.WSURL = cutting.Url() + "/pba";
    p.FData.WSUser = "producer";
    p.FData.WSPass.SetClear("Edk-Pa55");
    p.ProviderItems().GetItems(0).TS().InsertTimeValue(EncodeDate(2024, 3, 5), 42);
    QString emsg;
    EXPECT_FALSE(p.UpdateProviderData(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 6), emsg));
    EXPECT_TRUE(emsg.contains("The answer of the web service at " + cutting.Url() + "/pba broke off:")) << emsg.toStdString();
    EXPECT_TRUE(emsg.contains("The answer's head was cut off after \"HTTP/1.1 200 OK\"")) << emsg.toStdString();
    EXPECT_FALSE(emsg.contains("It sent nothing")) << emsg.toStdString();
    ASSERT_EQ(p.ProviderItems().GetItems(0).TS().Count(), 1);
    EXPECT_EQ(p.ProviderItems().GetItems(0).TS().At(0).Value, 42);
}

TEST(PartyWebCalls, ASilentServiceKeepsTheWindowRunningAndAbortEndsTheWait)
{
    QString folder;
    std::unique_ptr<TRegistryStore> store;
    std::unique_ptr<TQELVerReg> reg;
    TQELVerReg* previous = QELVerRegOrNil();
    MakeOwnWsSettings(folder, store, reg);
    {
        WsStandIn volue("volue_standin.py");
        TDataProviderVolue p;
        p.SetWSURL(volue.Url("/"));
        p.SetWSUser(WsUser);
        p.SetWSPass(WsPass);
        p.SetPriceArea("DK1");
        TTimeValue& spot = p.ProviderItems().GetItems(0).TS();
        spot.InsertTimeValue(EncodeDate(2024, 3, 5), 42);
        const TStalledCall call = CallWhileServerStalls(volue.Pid(), "Waiting for 127.0.0.1", [&] {
            QString emsg;
            EXPECT_FALSE(p.UpdateProviderData(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 6), emsg));
            return emsg;
        });
        EXPECT_EQ(call.Error, "The call to 127.0.0.1 was aborted");
        EXPECT_TRUE(call.AtOnce(1000)) << "the call went on for " << call.AfterAbort
        << " ms after Abort (the main thread lagged up to " << call.Lag << " ms)";
        ASSERT_EQ(p.ProviderItems().GetItems(0).TS().Count(), 1);
        EXPECT_EQ(p.ProviderItems().GetItems(0).TS().At(0).Value, 42);
    }
    SetQELVerReg(previous);
}

}  // namespace
}  // namespace kx::test::soapwait
