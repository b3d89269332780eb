// Every provider kind that talks to a service, each against its stand-in on 127.0.0.1: with
// every item holding old points, a service that cannot be reached, a refused login, a
// server error after a good login and an answer cut in the middle each make the update
// false with a message, and every item keeps the points it had.
#include "providers/files/DataProviderDMIFile.h"
#include "providers/files/DataProviderEnforFile.h"
#include "providers/sql/MySqlProviders.h"
#include "providers/sql/SqlServerSeries.h"
#include "providers/web/DataProviderEnergiDk.h"
#include "providers/web/DataProviderMK.h"
#include "providers/web/DataProviderNEAS.h"
#include "providers/web/DataProviderQelDkPrices.h"
#include "providers/web/DataProviderQelPlantData.h"
#include "providers/web/DataProviderVolue.h"
#include "providers/web/DcWsProvider.h"

#include "platform/rtl/DateUtils.h"
#include "tests/online_ui/WebApiStandIn.h"
#include "tests/providers/DcWsStandIn.h"
#include "tests/providers/FtpServer.h"
#include "tests/providers/SoapStandIn.h"
#include "tests/providers/TdsStandIn.h"
#include "tests/providers/WsStandIn.h"
#include "tests/support/MariaDbServer.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>

#include <functional>
#include <memory>

namespace kx::test::failing {
namespace {

enum class TFailure { Unreachable, RefusedLogin, ServerError, CutAnswer };

const char* FailureName(TFailure F)
{
    switch (F) {
    case TFailure::Unreachable: return "Unreachable";
    case TFailure::RefusedLogin: return "RefusedLogin";
    case TFailure::ServerError: return "ServerError";
    case TFailure::CutAnswer: return "CutAnswer";
    }
    return "";
}

const QString DcUser = QStringLiteral("trader"), DcPass = QStringLiteral("Dc-Pa55");
const QString EdkUser = QStringLiteral("producer"), EdkPass = QStringLiteral("Edk-Pa55");
const QString Nowhere = QStringLiteral("http://127.0.0.1:1");  // nothing listens there

// tests/providers/spoiling_proxy.py in front of a stand-in.
class SpoilingProxy {
public:
    SpoilingProxy(int Upstream, TFailure Failure, const QString& Spare)
        : SpoilingProxy("spoiling_proxy.py", {QString::number(Upstream), Failure == TFailure::ServerError ? "500" : "cut", Spare})
    {
    }
    // Another proxy script of tests/providers with its arguments.
    SpoilingProxy(const QString& Script, const QStringList& Args)
    {
        FProcess.start(Python3(), QStringList{QDir(DataDir()).filePath("../providers/" + Script)} + Args);
        QString out;
        while (!out.contains(u'\n') && FProcess.waitForReadyRead(WaitLimitMs)) out += FProcess.readAllStandardOutput();
        if (out.startsWith("PORT ")) FPort = out.mid(5).trimmed().toInt();
        if (FPort == 0) ADD_FAILURE() << "the proxy did not start: " << FProcess.readAllStandardError().toStdString();
    }
    ~SpoilingProxy()
    {
        FProcess.kill();
        FProcess.waitForFinished();
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }
    int Port() const { return FPort; }

private:
    QProcess FProcess;
    int FPort = 0;
};

// The stand-ins of the web services, started once for the table.
struct TStandIns {
    WsStandIn Volue{"volue_standin.py"};
    WsStandIn Neas{"neas_standin.py"};
    DcWsStandIn Dc;
    SoapStandIn Soap;
    WebApiStandIn WebApi;
    TStandIns()
    {
        Dc.Configure(QJsonObject{{"users", QJsonObject{{DcUser, DcPass}}}});
        Soap.SetConfig(QJsonObject{{"pba", QJsonObject{{"user", EdkUser}, {"password", EdkPass}}}});
        const QString table = QStringLiteral("Time;Spot\n2024-03-05-01.00;50\n2024-03-05-02.00;51\n");
        WebApi.Configure({{"answers", QJsonObject{{"/prices/v1/electricity/DK1/", table}, {"/plantdata/site7", table}}}});
        Volue.Configure({{"prices", QJsonObject{{"20240305", QJsonArray{QJsonObject{{"hour", 1}, {"priceAmount", 50}}}}}}});
    }
};

TStandIns* StandIns = nullptr;

// What a kind needs: its provider at a base address (the service's or a proxy's), with the
// right or a wrong login; the stand-in's port and the requests a proxy lets through (the login).
struct TWebKind {
    const char* Name;
    std::function<int()> Port;
    QString Spare;
    std::function<std::unique_ptr<TDataProviderBaseData>(const QString& Base, bool RightLogin)> Make;
};

// Settings of the test's own, the web API's host and token among them.
struct TOwnSettings {
    QString Folder;
    std::unique_ptr<TRegistryStore> Store;
    std::unique_ptr<TQELVerReg> Reg;
    TQELVerReg* Previous = QELVerRegOrNil();
    TOwnSettings() { MakeOwnWsSettings(Folder, Store, Reg); }
    ~TOwnSettings() { SetQELVerReg(Previous); }
};

std::vector<TWebKind> WebKinds()
{
    auto webApi = [](const QString& Base, bool RightLogin) {
        TQELVerReg* reg = QELVerRegOrNil();
        reg->AXWriteString("OnlineData", "WebApiHost", Base);
        reg->AXWriteString("OnlineData", "OnlineDataAuthToken", RightLogin ? WebApiToken : QStringLiteral("wrong"));
        reg->AXWriteString("kmarkt", "QELPricesDK1BaseUrl", Base + "/prices/v1/electricity/DK1/");
    };
    return {
        {"Volue", [] { return StandIns->Volue.Port(); }, "login",
         [](const QString& Base, bool RightLogin) -> std::unique_ptr<TDataProviderBaseData> {
             auto p = std::make_unique<TDataProviderVolue>();
             p->SetWSURL(Base + "/");
             p->SetWSUser(WsUser);
             p->SetWSPass(RightLogin ? WsPass : "wrong");
             p->SetPriceArea("DK1");
             TVolueTradeUnitItem& u = p->TradedUnits().Add();
             u.Name = "CHP";
             u.PlantIdStr = "P1";
             p->EnsureProviders();
             return p;
         }},
        {"NEAS", [] { return StandIns->Neas.Port(); }, "auth/token",
         [](const QString& Base, bool RightLogin) -> std::unique_ptr<TDataProviderBaseData> {
             auto p = std::make_unique<TDataProviderNEAS>();
             p->SetWSURL(Base + "/");
             p->SetWSUser(WsUser);
             p->SetWSPass(RightLogin ? WsPass : "wrong");
             p->SetSiteId("S1");
             TNEASTradeUnitItem& u = p->TradedUnits().Add();
             u.Name = "Boiler 7";
             u.UnitIdStr = "U7";
             p->EnsureProviders();
             return p;
         }},
        {"DcWeb", [] { return StandIns->Dc.Port(); }, "authentication/login",
         [](const QString& Base, bool RightLogin) -> std::unique_ptr<TDataProviderBaseData> {
             auto p = std::make_unique<TDataProviderDcWeb>();
             p->FData.WSURL = Base;
             p->FData.WSUser = DcUser;
             p->FData.WSPass.SetClear(RightLogin ? DcPass : "wrong");
             p->FData.PlantId = "P9";
             TDcTradeUnitItem& u = p->TradedUnits().Add();
             u.FData.Name = "CHP";
             u.FData.UnitIdStr = "id-CHP";
             p->EnsureProviders();
             return p;
         }},
        // The security header rides on every request: none passes the proxy unspoiled.
        {"EnergiDanmark", [] { return StandIns->Soap.Port(); }, "(?!)",
         [](const QString& Base, bool RightLogin) -> std::unique_ptr<TDataProviderBaseData> {
             auto p = std::make_unique<TDataProviderEnergiDkWeb>();
             p->FData.WSURL = Base + "/pba";
             p->FData.WSUser = EdkUser;
             p->FData.WSPass.SetClear(RightLogin ? EdkPass : "wrong");
             return p;
         }},
        {"PriceService", [] { return StandIns->WebApi.Port(); }, "(?!)",
         [webApi](const QString& Base, bool RightLogin) -> std::unique_ptr<TDataProviderBaseData> {
             webApi(Base, RightLogin);
             auto p = std::make_unique<TDataProviderQelDkPrices>();
             p->SetDataType(eodElPrices);
             p->ProviderItems().Add("Spot", 0);
             return p;
         }},
        {"PlantDataService", [] { return StandIns->WebApi.Port(); }, "(?!)",
         [webApi](const QString& Base, bool RightLogin) -> std::unique_ptr<TDataProviderBaseData> {
             webApi(Base, RightLogin);
             auto p = std::make_unique<TDataProviderQelPlantData>();
             p->SetBaseURL(Base + "/plantdata/site7");
             p->ProviderItems().Add("Spot", 0);
             return p;
         }},
    };
}

// Old points in every item.
void FillWithOldPoints(TDataProviderBaseData& P)
{
    for (int32_t i = 0; i < P.ProviderItems().Count(); ++i) {
        TTimeValue& ts = P.ProviderItems().GetItems(i).TS();
        ts.Clear();
        ts.InsertTimeValue(EncodeDateTime(2024, 3, 5, 1, 0, 0, 0), 700 + i);
        ts.InsertTimeValue(EncodeDateTime(2024, 3, 5, 2, 0, 0, 0), 800 + i);
    }
}

void ExpectFailedAndKept(TDataProviderBaseData& P, const std::string& What)
{
    SCOPED_TRACE(What);
    const int32_t items = P.ProviderItems().Count();
    ASSERT_GT(items, 0);
    FillWithOldPoints(P);
    QString emsg;
    try {
        EXPECT_FALSE(P.UpdateProviderData(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 6), emsg));
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the update raised instead of answering false: " << e.what();
        emsg = QStringLiteral("raised");
    }
    EXPECT_FALSE(emsg.isEmpty()) << "a failure without a word";
    ASSERT_EQ(P.ProviderItems().Count(), items);
    for (int32_t i = 0; i < items; ++i) {
        const TDataProviderItem& item = P.ProviderItems().GetItems(i);
        EXPECT_EQ(item.TS().Times(), (std::vector<double>{EncodeDateTime(2024, 3, 5, 1, 0, 0, 0),
                                                           EncodeDateTime(2024, 3, 5, 2, 0, 0, 0)}))
            << item.Name().toStdString() << " lost its points (" << emsg.toStdString() << ")";
        EXPECT_EQ(item.TS().ValuesArray(), (std::vector<double>{700.0 + i, 800.0 + i})) << item.Name().toStdString();
    }
}

class FailingServices : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StandIns = new TStandIns; }
    static void TearDownTestSuite()
    {
        delete StandIns;
        StandIns = nullptr;
    }
    TOwnSettings Settings;
};

TEST_F(FailingServices, EveryWebProviderKeepsItsPointsAndSaysWhy)
{
    for (const TWebKind& k : WebKinds())
        for (TFailure f : {TFailure::Unreachable, TFailure::RefusedLogin, TFailure::ServerError, TFailure::CutAnswer}) {
            const std::string what = std::string(k.Name) + " " + FailureName(f);
            std::unique_ptr<SpoilingProxy> proxy;
            QString base = QStringLiteral("http://127.0.0.1:%1").arg(k.Port());
            if (f == TFailure::Unreachable) base = Nowhere;
            if (f == TFailure::ServerError || f == TFailure::CutAnswer) {
                proxy = std::make_unique<SpoilingProxy>(k.Port(), f, k.Spare);
                base = proxy->Url();
            }
            std::unique_ptr<TDataProviderBaseData> p = k.Make(base, f != TFailure::RefusedLogin);
            ExpectFailedAndKept(*p, what);
        }
}

// The FTP kinds: the forecast vendor's files, the weather file and MK's plans and prognosis.
TEST_F(FailingServices, EveryFtpProviderKeepsItsPointsAndSaysWhy)
{
    struct TFtpKind {
        const char* Name;
        std::function<void(FtpServer&)> Files;
        std::function<std::unique_ptr<TDataProviderBaseData>(const QString& Host, const QString& Pass)> Make;
    };
    const std::vector<TFtpKind> kinds{
        {"ForecastVendor", [](FtpServer& s) { s.Put("x.csv", "Timestamp,v\n202403050100,1\n"); },
         [](const QString& Host, const QString& Pass) -> std::unique_ptr<TDataProviderBaseData> {
             auto p = std::make_unique<TDataProviderEnforFile>();
             p->SetURL(Host);
             p->SetUserName(FtpServer::User);
             p->SetPassword(Pass);
             p->ProviderItems().Add("x_v", 0);
             return p;
         }},
        {"WeatherFile",
         [](FtpServer& s) { s.Put("dmi_aarhus_2024030500", "Odense   20240305xx\n06h  0   1\nTEMP   c   1.5  2\n"); },
         [](const QString& Host, const QString& Pass) -> std::unique_ptr<TDataProviderBaseData> {
             auto p = std::make_unique<TDataProviderDMIFile>();
             p->SetURL(Host);
             p->SetUserName(FtpServer::User);
             p->SetPassword(Pass);
             p->ProviderItems().Add("TEMP", 0);
             return p;
         }},
        {"MK",
         [](FtpServer& s) {
             s.Put("Prisprognoser/ElspotPrisProgVest20240305.txt", "h\nh\n05-03-2024;1;410\n");
             s.Put("mkplant/plans/ABC/prodplan_ABC_20240305.xml", "<x/>");
         },
         [](const QString& Host, const QString& Pass) -> std::unique_ptr<TDataProviderBaseData> {
             auto p = std::make_unique<TDataProviderMK>();
             p->FTPURL = Host;
             p->FTPUser = FtpServer::User;
             p->FTPPass.SetClear(Pass);
             p->TradedUnits().Add().Data.UnitIdStr = "ABC";
             p->EnsureProviders();
             return p;
         }},
    };
    for (const TFtpKind& k : kinds)
        for (TFailure f : {TFailure::Unreachable, TFailure::RefusedLogin, TFailure::ServerError, TFailure::CutAnswer}) {
            const std::string what = std::string(k.Name) + " " + FailureName(f);
            QStringList spoil;
            if (f == TFailure::ServerError) spoil << "RETR=550";
            if (f == TFailure::CutAnswer) spoil << "RETR=cut";
            FtpServer server(false, spoil);
            ASSERT_TRUE(server.Started());
            k.Files(server);
            const QString host = f == TFailure::Unreachable ? QStringLiteral("127.0.0.1:1") : server.Host();
            std::unique_ptr<TDataProviderBaseData> p =
                k.Make(host, f == TFailure::RefusedLogin ? QStringLiteral("wrong") : FtpServer::Pass);
            ExpectFailedAndKept(*p, what);
        }
    // MK's session cut while it asks for a file's time.
    FtpServer server(false, {"MDTM=cut"});
    ASSERT_TRUE(server.Started());
    kinds[2].Files(server);
    std::unique_ptr<TDataProviderBaseData> p = kinds[2].Make(server.Host(), FtpServer::Pass);
    ExpectFailedAndKept(*p, "MK cut on MDTM");
}

// The database kinds: SQL Server (the TDS stand-in) and MySQL (a MariaDB of the test's own).
TEST_F(FailingServices, EverySqlProviderKeepsItsPointsAndSaysWhy)
{
    const QJsonArray tv{QJsonArray{"TimeStamp", "datetime"}, QJsonArray{"Value", "float"}};
    const QJsonObject exists{{"match", "WHERE TABLE_NAME = @P1"}, {"columns", QJsonArray{QJsonArray{"TABLE_NAME", "nvarchar"}}},
                             {"rows", QJsonArray{QJsonArray{"Heat"}}}};
    QJsonObject rows{{"match", "FROM [Heat]"}, {"columns", tv},
                     {"rows", QJsonArray{QJsonArray{"2024-03-05 01:00:00", 4.5}, QJsonArray{"2024-03-05 02:00:00", 5}}}};
    for (TFailure f : {TFailure::Unreachable, TFailure::RefusedLogin, TFailure::ServerError, TFailure::CutAnswer}) {
        QJsonObject read = rows;
        if (f == TFailure::ServerError) read = QJsonObject{{"match", "FROM [Heat]"}, {"error", "Invalid object name 'Heat'."}};
        if (f == TFailure::CutAnswer) read["cut"] = true;
        TdsStandIn server("kx", "pw", QJsonArray{exists, read});
        ASSERT_TRUE(server.Started());
        TDataProviderQelStoreMsSql p;
        p.SetURL(f == TFailure::Unreachable ? QStringLiteral("127.0.0.1,1") : server.Server());
        p.SetDatabase("store");
        p.SetUser("kx");
        p.SetPass(f == TFailure::RefusedLogin ? "wrong" : "pw");
        p.ProviderItems().Add("Heat", 0);
        ExpectFailedAndKept(p, std::string("SqlServer ") + FailureName(f));
    }

    MariaDbServer maria;
    ASSERT_TRUE(maria.Started()) << maria.Error().toStdString();
    ASSERT_TRUE(maria.Sql("CREATE DATABASE Ovnik_Ostevad; CREATE TABLE Ovnik_Ostevad.Historik (ID INT AUTO_INCREMENT "
                          "PRIMARY KEY, `TimeStamp` DATETIME NOT NULL, T1 DOUBLE); INSERT INTO Ovnik_Ostevad.Historik "
                          "(`TimeStamp`, T1) VALUES ('2024-03-05 01:00:00', 1); CREATE USER 'kx'@'127.0.0.1' "
                          "IDENTIFIED BY 'Maria-Pw-1'; GRANT SELECT ON *.* TO 'kx'@'127.0.0.1';"));
    for (TFailure f : {TFailure::Unreachable, TFailure::RefusedLogin, TFailure::ServerError, TFailure::CutAnswer}) {
        // The cut: a proxy lets the login and the preparation through and cuts the answer to
        // the reading of the series in its middle.
        std::unique_ptr<SpoilingProxy> cut;
        if (f == TFailure::CutAnswer)
            cut = std::make_unique<SpoilingProxy>("cutting_mysql_proxy.py",
                                                  QStringList{QString::number(maria.Port()), "SELECT `TimeStamp`"});
        TDataProviderSroOvnik p;
        p.SetURL("127.0.0.1");
        p.SetPORT(f == TFailure::Unreachable ? QStringLiteral("1")
                                             : QString::number(cut ? cut->Port() : maria.Port()));
        p.SetDatabase("Ovnik_Ostevad");
        p.SetUser("kx");
        p.SetPass(f == TFailure::RefusedLogin ? "wrong" : "Maria-Pw-1");
        p.ProviderItems().Add("T1", 0);
        // A signal the table has no column of: the query fails after the first item was read.
        if (f == TFailure::ServerError) p.ProviderItems().Add("NoSuchSignal", 0);
        ExpectFailedAndKept(p, std::string("MySql ") + FailureName(f));
    }
}

}  // namespace
}  // namespace kx::test::failing
