// Every provider kind of the program's register, each against its stand-in on 127.0.0.1:
// with every item holding old points, a service that cannot be reached, a refused login, a
// server error after a good login, an answer cut in the middle (with or without its length
// announced), a page that is no data after a good login, a list of elements without the fields
// of the kind's form and a read that fails after it removed an item each make the update false
// with a message, and every item is back as it was; so do a download that trickles, one without end and one aborted in its wait (the
// text-file provider's web source and the FTP kinds). Every kind, the local ones on a
// damaged or missing source, also fails a read after the read renamed, removed and added
// items, and gets them back. A web kind that sends bids to its service fails the sending when
// the service's answer to it is cut, a page or a bare value, and the bids are not taken for
// sent. Every web kind and sending meets the shared limits of time and size against a server
// that trickles, falls silent or never ends (LimitedServices, LimitedSendings). A kind the
// register gains fails the table until it has its row.
#include "providers/files/DataProviderDMIFile.h"
#include "providers/files/DataProviderEnforFile.h"
#include "providers/files/DataProviderQelStoreFile.h"
#include "providers/files/DataProviderQelStoreSqlite.h"
#include "providers/files/DataProviderQorn.h"
#include "providers/files/DataProviderTermisFile.h"
#include "providers/sql/MySqlProviders.h"
#include "providers/sql/SqlServerSeries.h"
#include "providers/web/DataProviderEnergiDk.h"
#include "providers/web/DataProviderMK.h"
#include "providers/web/DataProviderNEAS.h"
#include "providers/web/DataProviderQelDkPrices.h"
#include "providers/web/DataProviderQelPlantData.h"
#include "providers/web/DataProviderVolue.h"
#include "providers/web/DcWsProvider.h"

#include "foundation/ShowStatus.h"
#include "platform/rtl/DateUtils.h"
#include "providers/ProvidersRegister.h"
#include "providers/sql/DCSQLHandler.h"
#include "providers/sql/DataProviderBaseMsSql.h"
#include "providers/sql/MssqlStoredProcedure.h"
#include "trading/providers/DataProviderCalc.h"
#include "trading/providers/DataProviderFileLineReader.h"
#include "tests/online_ui/WebApiStandIn.h"
#include "tests/providers/DcWsStandIn.h"
#include "tests/providers/FtpServer.h"
#include "tests/providers/SoapStandIn.h"
#include "tests/providers/TdsStandIn.h"
#include "tests/providers/WsStandIn.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/SpoilingProxy.h"
#include "tests/foundation/FakeClock.h"
#include "tests/trading/TradingFixture.h"
#include "trading/BidSending.h"
#include "trading/KmarktClock.h"
#include "trading/KmarktNotifications.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace kx::test::failing {
namespace {

enum class TFailure {
    Unreachable, RefusedLogin, ServerError, CutAnswer, CutWithoutLength, PageNotData, WrongElements, Trickling, Endless,
    Aborted
};

const char* FailureName(TFailure F)
{
    switch (F) {
    case TFailure::Unreachable: return "Unreachable";
    case TFailure::RefusedLogin: return "RefusedLogin";
    case TFailure::ServerError: return "ServerError";
    case TFailure::CutAnswer: return "CutAnswer";
    case TFailure::CutWithoutLength: return "CutWithoutLength";
    case TFailure::PageNotData: return "PageNotData";
    case TFailure::WrongElements: return "WrongElements";
    case TFailure::Trickling: return "Trickling";
    case TFailure::Endless: return "Endless";
    case TFailure::Aborted: return "Aborted";
    }
    return "";
}

const char* ProxyMode(TFailure F)
{
    switch (F) {
    case TFailure::ServerError: return "500";
    case TFailure::CutWithoutLength: return "cutnolength";
    case TFailure::PageNotData: return "page";
    case TFailure::WrongElements: return "wronglist";
    default: return "cut";
    }
}

const QString DcUser = QStringLiteral("trader"), DcPass = QStringLiteral("Dc-Pa55");
const QString EdkUser = QStringLiteral("producer"), EdkPass = QStringLiteral("Edk-Pa55");
const QString Nowhere = QStringLiteral("http://127.0.0.1:1");  // nothing listens there

// tests/providers/spoiling_proxy.py in front of a stand-in, spoiling as Failure asks.
class SpoilingProxy : public test::SpoilingProxy {
public:
    SpoilingProxy(int Upstream, TFailure Failure, const QString& Spare)
        : test::SpoilingProxy(Upstream, QLatin1String(ProxyMode(Failure)), Spare)
    {
    }
    using test::SpoilingProxy::SpoilingProxy;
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
        const QString plant = QStringLiteral("Time,Spot\n2024-03-05 01:00:00,50\n2024-03-05 02:00:00,51\n");
        // A header the read takes (plant data removes the items it does not name, prices
        // make the ones it names and clear the others) before a value fails.
        const QString failsLate = QStringLiteral("Time,Spot\n2024-03-05 01:00,fifty\n");
        const QString pricesFailLate = QStringLiteral("Time;Spot;New\n2024-03-05-01.00;50;fifty\n");
        WebApi.Configure({{"answers", QJsonObject{{"/prices/v1/electricity/DK1/", table},
                                                  {"/plantdata/site7", plant},
                                                  {"/plantdata/fails-late", failsLate},
                                                  {"/prices/v1/electricity/DK2/", pricesFailLate},
                                                  {"/textfile.csv", QString(table).replace("-01.", " 01:").replace("-02.", " 02:")}}}});
        Volue.Configure({{"prices", QJsonObject{{"20240305", QJsonArray{QJsonObject{{"hour", 1}, {"priceAmount", 50}}}}}}});
    }
};

TStandIns* StandIns = nullptr;

// Settings of the test's own, the web API's host and token among them.
struct TOwnSettings {
    QString Folder;
    std::unique_ptr<TRegistryStore> Store;
    std::unique_ptr<TQELVerReg> Reg;
    TQELVerReg* Previous = QELVerRegOrNil();
    TOwnSettings() { MakeOwnWsSettings(Folder, Store, Reg); }
    ~TOwnSettings() { SetQELVerReg(Previous); }
};

using TProviderPtr = std::unique_ptr<TDataProviderBaseData>;

// What the base lets a read do to the items before it fails: in each list of items the first
// is renamed and given another prognosis time and points, the last is removed, and a new
// one is added.
void ChangeItemsAsAReadMay(TDataProviderBaseData& P)
{
    for (TDataProviderItems* items : {&P.ProviderItems(), &P.DayAheadItems(), &P.PriceAmountItems()}) {
        if (items->Count() == 0) continue;
        TDataProviderItem& first = items->GetItems(0);
        first.SetName(first.Name() + " (renamed by the read)");
        first.SetPrognosisTime(EncodeDateTime(2030, 1, 1, 0, 0, 0, 0));
        first.TS().Clear();
        first.TS().InsertTimeValue(EncodeDateTime(2030, 1, 1, 0, 0, 0, 0), -1);
        if (items->Count() > 1) items->Delete(items->Count() - 1);
        items->Add(QStringLiteral("Added by the read"), 0);
    }
}

// The kind T whose every read first changes its items as ChangeItemsAsAReadMay does and then
// runs the kind's own read.
template <class T>
class TChangingRead : public T {
public:
    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override
    {
        ChangeItemsAsAReadMay(*this);
        return T::ReadProviderData(lStartTime, lEndTime, Emsg);
    }
};

// Whether the rows' providers are made with TChangingRead (while a ChangingReads lives).
bool MakeChangingReads = false;
struct ChangingReads {
    ChangingReads() { MakeChangingReads = true; }
    ~ChangingReads() { MakeChangingReads = false; }
};

template <class T>
std::unique_ptr<T> New()
{
    if (MakeChangingReads) return std::make_unique<TChangingRead<T>>();
    return std::make_unique<T>();
}

// How a kind meets the table.
enum class TService { Web, Ftp, Sql, Local };

// The items of a traded unit's bids in a sending kind: day-ahead and regulating reserve.
struct TSendingItems {
    uint32_t DayAhead = 0;
    uint32_t Regulating = 0;
};

struct TKindRow {
    TService Service = TService::Local;
    // Local: what the kind reads instead of a service (it meets no service's failures), and
    // the provider reading a damaged or missing source in Folder (none for the base, which
    // reads nothing).
    const char* Note = "";
    std::function<TProviderPtr(const QString& Folder)> MakeFailingLocal;
    // Web: the stand-in's port, the requests a proxy lets through (the login), and the
    // provider at a base address (the service's or a proxy's) with the right or a wrong login.
    std::function<int()> Port;
    QString Spare;
    std::function<TProviderPtr(const QString& Base, bool RightLogin)> MakeWeb;
    // Web kinds whose read itself changes the items (they follow a reply's header): the
    // provider, with an item the answer does not name, at an address whose answer fails after
    // the header.
    std::function<TProviderPtr(const QString& Base)> MakeFailingLate;
    // False for a kind whose answer's form cannot show a cut where no length was announced.
    bool TellsUnannouncedCut = true;
    // A kind whose data come as JSON lists of elements of its form.
    bool ReadsJsonLists = false;
    // Web kinds whose file is a download (the downloads' limits and the wait's Abort): the
    // provider at a file's address.
    std::function<TProviderPtr(const QString& FileUrl)> MakeDownload;
    // Web kinds that send bids to their service: the provider, made in a project, set up at
    // a base address (its items for the traded unit come back); the requests a proxy lets
    // through when it spoils only the sending (the login, the reads of the bids); the
    // stand-in made to answer a sending with a JSON value of its choice (null: as it does),
    // where the service's answer has a form beside its status. A web kind without them says
    // why it has no row here.
    std::function<TSendingItems(TDataProviderBaseData&, const QString& Base)> SetUpSending;
    QString SendingSpare;
    std::function<void(const QJsonValue&)> AnswerSendingWith;
    const char* NoSendingRow = "";
    // Ftp: the server's files and the provider at a host with a password.
    std::function<void(FtpServer&)> Files;
    std::function<TProviderPtr(const QString& Host, const QString& Pass)> MakeFtp;
    // Sql: the provider on a server ("host,port" or "host" and a port) with a password.
    bool MySql = false;
    std::function<TProviderPtr(const QString& Server, const QString& Port, const QString& Pass)> MakeSql;
};

void WebApiSettings(const QString& Base, bool RightLogin)
{
    TQELVerReg* reg = QELVerRegOrNil();
    reg->AXWriteString("OnlineData", "WebApiHost", Base);
    reg->AXWriteString("OnlineData", "OnlineDataAuthToken", RightLogin ? WebApiToken : QStringLiteral("wrong"));
    reg->AXWriteString("kmarkt", "QELPricesDK1BaseUrl", Base + "/prices/v1/electricity/DK1/");
}

// A SQL Server kind with its own items, or one item to read when it makes none.
template <class T>
std::function<TProviderPtr(const QString&, const QString&, const QString&)> SqlServerKind()
{
    return [](const QString& Server, const QString&, const QString& Pass) -> TProviderPtr {
        auto p = New<T>();
        p->SetURL(Server);
        p->SetDatabase("store");
        p->SetUser("kx");
        p->SetPass(Pass);
        if (p->ProviderItems().Count() == 0) p->ProviderItems().Add("Heat", 0);
        return p;
    };
}

// The table's row of each provider class, by class name.
std::map<QString, TKindRow> KindRows()
{
    std::map<QString, TKindRow> rows;
    auto local = [&rows](const char* Class, const char* Note) {
        TKindRow r;
        r.Note = Note;
        rows[QString::fromLatin1(Class)] = r;
    };
    local("TDataProviderBaseData", "the base every kind builds on; it reads nothing itself");
    local("TDataProviderQelStoreSqlite", "a SQLite file on this computer");
    local("TDataProviderQelStoreFile", "a folder on this computer");
    local("TDataProviderQorn", "an exchange folder");
    local("TDataProviderTermisFile", "a result file on this computer");
    const auto write = [](const QString& File, const QByteArray& Text) {
        QFile f(File);
        if (!f.open(QIODevice::WriteOnly) || f.write(Text) != Text.size()) ADD_FAILURE() << File.toStdString();
    };
    rows["TDataProviderQelStoreSqlite"].MakeFailingLocal = [write](const QString& Folder) -> TProviderPtr {
        write(Folder + "/store.db", "this is not a database, only some text that is long enough to be looked at\n");
        auto p = New<TDataProviderQelStoreSqlite>();
        p->SetFilename(Folder + "/store.db");
        p->ProviderItems().Add("Spot", 0);
        return p;
    };
    // A day file of the series the read added whose line has no value.
    rows["TDataProviderQelStoreFile"].MakeFailingLocal = [write](const QString& Folder) -> TProviderPtr {
        for (const char* name : {"Spot", "Added by the read"})
            write(Folder + "/" + name + "_05-03-2024.txt", "05-03-2024\n01:00\n");
        auto p = New<TDataProviderQelStoreFile>();
        p->SetFolder(Folder);
        p->ProviderItems().Add("Spot", 0);
        return p;
    };
    rows["TDataProviderQorn"].MakeFailingLocal = [write](const QString& Folder) -> TProviderPtr {
        QDir(Folder).mkpath("fra_qorn");
        write(Folder + "/fra_qorn/QORN_ZKW_HEAT_PREL_2024-03-04-a.csv", "TIME;ZKW_HEAT_PROD\nunit;MWh\n;1,5\n");
        auto p = New<TDataProviderQorn>();
        p->SetQornPath(Folder);
        if (p->ProviderItems().Count() == 0) p->ProviderItems().Add("ZKW_HEAT_PROD", 0);
        return p;
    };
    rows["TDataProviderTermisFile"].MakeFailingLocal = [](const QString& Folder) -> TProviderPtr {
        auto p = New<TDataProviderTermisFile>();
        p->SetFilename(Folder + "/no such result file.txt");
        p->ProviderItems().Add("Spot", 0);
        return p;
    };

    // The text-file provider's web source; its file on the web API's host without a token,
    // and where one is needed for the wrong login. A text file's layout is the user's own
    // set-up (lines it does not read are passed over), so a cut at a line's end or in a
    // line's middle cannot be told from a shorter file when no length was announced.
    TKindRow text;
    text.Service = TService::Web;
    text.Port = [] { return StandIns->WebApi.Port(); };
    text.Spare = "(?!)";
    text.TellsUnannouncedCut = false;
    text.MakeWeb = [](const QString& Base, bool RightLogin) -> TProviderPtr {
        auto p = New<TDataProviderFileLineReader>();
        TGenericTextReader& r = p->GenTextReader();
        r.Source = gtrsHttp;
        r.Filename = Base + (RightLogin ? "/other/textfile.csv" : "/plantdata/textfile.csv");
        r.DateSeparator = "-";
        r.TimeSeparator = ":";
        p->ProviderItems().Add("Spot", 0);
        return p;
    };
    text.MakeDownload = [](const QString& FileUrl) -> TProviderPtr {
        auto p = New<TDataProviderFileLineReader>();
        TGenericTextReader& r = p->GenTextReader();
        r.Source = gtrsHttp;
        r.Filename = FileUrl;
        p->ProviderItems().Add("Spot", 0);
        return p;
    };
    text.NoSendingRow = "reads a text file; it sends nothing";
    rows["TDataProviderFileLineReader"] = text;

    TKindRow volue;
    volue.Service = TService::Web;
    volue.ReadsJsonLists = true;
    volue.Port = [] { return StandIns->Volue.Port(); };
    volue.Spare = "login";
    volue.MakeWeb = [](const QString& Base, bool RightLogin) -> TProviderPtr {
        auto p = New<TDataProviderVolue>();
        p->SetWSURL(Base + "/");
        p->SetWSUser(WsUser);
        p->SetWSPass(RightLogin ? WsPass : "wrong");
        p->SetPriceArea("DK1");
        TVolueTradeUnitItem& u = p->TradedUnits().Add();
        u.Name = "CHP";
        u.PlantIdStr = "P1";
        p->EnsureProviders();
        return p;
    };
    volue.SetUpSending = [](TDataProviderBaseData& P, const QString& Base) {
        auto& p = static_cast<TDataProviderVolue&>(P);
        p.SetWSURL(Base + "/");
        p.SetWSUser(WsUser);
        p.SetWSPass(WsPass);
        p.SetPriceArea("DK1");
        TVolueTradeUnitItem& u = p.TradedUnits().Add();
        u.Name = "CHP";
        u.PlantIdStr = "P1";
        p.EnsureProviders();
        return TSendingItems{u.DayAheadUID, u.RegUID};
    };
    volue.SendingSpare = "login|^GET ";
    rows["TDataProviderVolue"] = volue;

    TKindRow neas;
    neas.Service = TService::Web;
    neas.ReadsJsonLists = true;
    neas.Port = [] { return StandIns->Neas.Port(); };
    neas.Spare = "auth/token";
    neas.MakeWeb = [](const QString& Base, bool RightLogin) -> TProviderPtr {
        auto p = New<TDataProviderNEAS>();
        p->SetWSURL(Base + "/");
        p->SetWSUser(WsUser);
        p->SetWSPass(RightLogin ? WsPass : "wrong");
        p->SetSiteId("S1");
        TNEASTradeUnitItem& u = p->TradedUnits().Add();
        u.Name = "Boiler 7";
        u.UnitIdStr = "U7";
        p->EnsureProviders();
        return p;
    };
    neas.SetUpSending = [](TDataProviderBaseData& P, const QString& Base) {
        auto& p = static_cast<TDataProviderNEAS&>(P);
        p.SetWSURL(Base + "/");
        p.SetWSUser(WsUser);
        p.SetWSPass(WsPass);
        TNEASTradeUnitItem& u = p.TradedUnits().Add();
        u.Name = "Boiler 7";
        u.UnitIdStr = "U7";
        p.EnsureProviders();
        return TSendingItems{u.DayAheadUID, u.RegUID};
    };
    neas.SendingSpare = "auth/token|^GET ";
    neas.AnswerSendingWith = [](const QJsonValue& Answer) {
        StandIns->Neas.Configure(Answer.isNull() ? QJsonObject{} : QJsonObject{{"reject", Answer}});
    };
    rows["TDataProviderNEAS"] = neas;

    TKindRow dc;
    dc.Service = TService::Web;
    dc.ReadsJsonLists = true;
    dc.Port = [] { return StandIns->Dc.Port(); };
    dc.Spare = "authentication/login";
    dc.MakeWeb = [](const QString& Base, bool RightLogin) -> TProviderPtr {
        auto p = New<TDataProviderDcWeb>();
        p->FData.WSURL = Base;
        p->FData.WSUser = DcUser;
        p->FData.WSPass.SetClear(RightLogin ? DcPass : "wrong");
        p->FData.PlantId = "P9";
        TDcTradeUnitItem& u = p->TradedUnits().Add();
        u.FData.Name = "CHP";
        u.FData.UnitIdStr = "id-CHP";
        p->EnsureProviders();
        return p;
    };
    dc.SetUpSending = [](TDataProviderBaseData& P, const QString& Base) {
        auto& p = static_cast<TDataProviderDcWeb&>(P);
        p.FData.WSURL = Base;
        p.FData.WSUser = DcUser;
        p.FData.WSPass.SetClear(DcPass);
        p.FData.PlantId = "P9";
        TDcTradeUnitItem& u = p.TradedUnits().Add();
        u.FData.Name = "CHP";
        u.FData.UnitIdStr = "id-CHP";
        p.EnsureProviders();
        return TSendingItems{u.FData.DayAheadUID, u.FData.RegUID};
    };
    dc.SendingSpare = "authentication/login|^GET |^DELETE ";
    rows["TDataProviderDcWeb"] = dc;

    // The security header rides on every request: none passes the proxy unspoiled.
    TKindRow edk;
    edk.Service = TService::Web;
    edk.Port = [] { return StandIns->Soap.Port(); };
    edk.Spare = "(?!)";
    edk.MakeWeb = [](const QString& Base, bool RightLogin) -> TProviderPtr {
        auto p = New<TDataProviderEnergiDkWeb>();
        p->FData.WSURL = Base + "/pba";
        p->FData.WSUser = EdkUser;
        p->FData.WSPass.SetClear(RightLogin ? EdkPass : "wrong");
        return p;
    };
    edk.NoSendingRow = "its deliveries answer that they are not available; nothing is sent";
    rows["TDataProviderEnergiDkWeb"] = edk;

    TKindRow prices;
    prices.Service = TService::Web;
    prices.Port = [] { return StandIns->WebApi.Port(); };
    prices.Spare = "(?!)";
    prices.MakeWeb = [](const QString& Base, bool RightLogin) -> TProviderPtr {
        WebApiSettings(Base, RightLogin);
        auto p = New<TDataProviderQelDkPrices>();
        p->SetDataType(eodElPrices);
        p->ProviderItems().Add("Spot", 0);
        return p;
    };
    prices.MakeFailingLate = [](const QString& Base) -> TProviderPtr {
        WebApiSettings(Base, true);
        QELVerRegOrNil()->AXWriteString("kmarkt", "QELPricesDK2BaseUrl", Base + "/prices/v1/electricity/DK2/");
        auto p = New<TDataProviderQelDkPrices>();
        p->SetDataType(eodElPrices);
        p->SetDk2Prices(true);
        p->ProviderItems().Add("Spot", 0);
        p->ProviderItems().Add("Other", 0);
        return p;
    };
    prices.NoSendingRow = "a price service to read from; it sends nothing";
    rows["TDataProviderQelDkPrices"] = prices;

    TKindRow plant;
    plant.Service = TService::Web;
    plant.Port = [] { return StandIns->WebApi.Port(); };
    plant.Spare = "(?!)";
    plant.MakeWeb = [](const QString& Base, bool RightLogin) -> TProviderPtr {
        WebApiSettings(Base, RightLogin);
        auto p = New<TDataProviderQelPlantData>();
        p->SetBaseURL(Base + "/plantdata/site7");
        p->ProviderItems().Add("Spot", 0);
        return p;
    };
    plant.MakeFailingLate = [](const QString& Base) -> TProviderPtr {
        WebApiSettings(Base, true);
        auto p = New<TDataProviderQelPlantData>();
        p->SetBaseURL(Base + "/plantdata/fails-late");
        p->ProviderItems().Add("Spot", 0);
        p->ProviderItems().Add("Other", 0);
        return p;
    };
    plant.NoSendingRow = "a plant-data service to read from; it sends nothing";
    rows["TDataProviderQelPlantData"] = plant;

    TKindRow enfor;
    enfor.Service = TService::Ftp;
    enfor.Files = [](FtpServer& s) { s.Put("x.csv", "Timestamp,v\n202403050100,1\n"); };
    enfor.MakeFtp = [](const QString& Host, const QString& Pass) -> TProviderPtr {
        auto p = New<TDataProviderEnforFile>();
        p->SetURL(Host);
        p->SetUserName(FtpServer::User);
        p->SetPassword(Pass);
        p->ProviderItems().Add("x_v", 0);
        return p;
    };
    rows["TDataProviderEnforFile"] = enfor;

    TKindRow dmi;
    dmi.Service = TService::Ftp;
    dmi.Files = [](FtpServer& s) { s.Put("dmi_aarhus_2024030500", "Odense   20240305xx\n06h  0   1\nTEMP   c   1.5  2\n"); };
    dmi.MakeFtp = [](const QString& Host, const QString& Pass) -> TProviderPtr {
        auto p = New<TDataProviderDMIFile>();
        p->SetURL(Host);
        p->SetUserName(FtpServer::User);
        p->SetPassword(Pass);
        p->ProviderItems().Add("TEMP", 0);
        return p;
    };
    rows["TDataProviderDMIFile"] = dmi;

    TKindRow mk;
    mk.Service = TService::Ftp;
    mk.Files = [](FtpServer& s) {
        s.Put("Prisprognoser/ElspotPrisProgVest20240305.txt", "h\nh\n05-03-2024;1;410\n");
        s.Put("mkplant/plans/ABC/prodplan_ABC_20240305.xml", "<x/>");
    };
    mk.MakeFtp = [](const QString& Host, const QString& Pass) -> TProviderPtr {
        auto p = New<TDataProviderMK>();
        p->FTPURL = Host;
        p->FTPUser = FtpServer::User;
        p->FTPPass.SetClear(Pass);
        p->TradedUnits().Add().Data.UnitIdStr = "ABC";
        p->EnsureProviders();
        return p;
    };
    rows["TDataProviderMK"] = mk;

    auto sql = [&rows](const char* Class, auto Make) {
        TKindRow r;
        r.Service = TService::Sql;
        r.MakeSql = Make;
        rows[QString::fromLatin1(Class)] = r;
    };
    sql("TDataProviderQelStoreMsSql", SqlServerKind<TDataProviderQelStoreMsSql>());
    sql("TDataProviderDC", SqlServerKind<TDataProviderDC>());
    sql("TDataProviderBrumoSro", SqlServerKind<TDataProviderBrumoSro>());
    sql("TDataProviderSroTarsel", SqlServerKind<TDataProviderSroTarsel>());
    sql("TDataProviderMssqlStoredProcedureData", SqlServerKind<TDataProviderMssqlStoredProcedureData>());
    TKindRow ovnik;
    ovnik.Service = TService::Sql;
    ovnik.MySql = true;
    ovnik.MakeSql = [](const QString& Host, const QString& Port, const QString& Pass) -> TProviderPtr {
        auto p = New<TDataProviderSroOvnik>();
        p->SetURL(Host);
        p->SetPORT(Port);
        p->SetDatabase("Ovnik_Ostevad");
        p->SetUser("kx");
        p->SetPass(Pass);
        p->ProviderItems().Add("T1", 0);
        return p;
    };
    rows["TDataProviderSroOvnik"] = ovnik;
    return rows;
}

// The classes of the program's register of provider kinds, filled as the start-up fills it
// (the trading module's own kinds, then the concrete providers'); the register is given
// back as it was, for the tests that count its entries.
QStringList RegisteredKinds()
{
    TDataProviderRegList& list = GetDataProviderRegList();
    const TDataProviderRegList before = list;
    RegisterTextFileProvider();
    RegisterProviderUnits();
    QStringList kinds;
    for (int32_t i = 0; i < list.Count(); ++i)
        if (const TDataProviderBaseDataClass c = list.GetItem(i).DataClass; c && !kinds.contains(c->ClassName()))
            kinds << c->ClassName();
    list = before;
    return kinds;
}

// The registered kinds that meet the table through Service, with their rows.
std::vector<std::pair<QString, TKindRow>> KindsOf(TService Service)
{
    const std::map<QString, TKindRow> rows = KindRows();
    std::vector<std::pair<QString, TKindRow>> kinds;
    for (const QString& k : RegisteredKinds()) {
        const auto row = rows.find(k);
        if (row != rows.end() && row->second.Service == Service) kinds.emplace_back(k, row->second);
    }
    return kinds;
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

// Each item of Now is that of Was: the same names, UIDs, prognosis times and points, in order.
void ExpectSameItems(const TDataProviderItems& Now, const TDataProviderItems& Was, const char* List, const QString& Emsg)
{
    EXPECT_EQ(Now.Count(), Was.Count()) << List << ": items made or lost (" << Emsg.toStdString() << ")";
    for (int32_t i = 0; i < std::min(Now.Count(), Was.Count()); ++i) {
        const TDataProviderItem& item = Now.GetItems(i);
        const TDataProviderItem& was = Was.GetItems(i);
        EXPECT_EQ(item.Name(), was.Name()) << List;
        EXPECT_EQ(item.UID(), was.UID()) << List << " " << was.Name().toStdString();
        EXPECT_EQ(item.PrognosisTime(), was.PrognosisTime()) << List << " " << was.Name().toStdString();
        EXPECT_EQ(item.TS().Times(), was.TS().Times())
            << List << " " << was.Name().toStdString() << " lost its points (" << Emsg.toStdString() << ")";
        EXPECT_EQ(item.TS().ValuesArray(), was.TS().ValuesArray()) << List << " " << was.Name().toStdString();
    }
}

// The update fails with a message and every item is back as it was, in each list of items.
QString ExpectFailedAndKept(TDataProviderBaseData& P, const std::string& What)
{
    SCOPED_TRACE(What);
    EXPECT_GT(P.ProviderItems().Count(), 0);
    FillWithOldPoints(P);
    TDataProviderItems provider, dayAhead, priceAmount;
    provider.Assign(P.ProviderItems());
    dayAhead.Assign(P.DayAheadItems());
    priceAmount.Assign(P.PriceAmountItems());
    QString emsg;
    try {
        EXPECT_FALSE(P.UpdateProviderData(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 6), emsg));
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the update raised instead of answering false: " << e.what();
        emsg = QStringLiteral("raised");
    }
    EXPECT_FALSE(emsg.isEmpty()) << "a failure without a word";
    ExpectSameItems(P.ProviderItems(), provider, "series", emsg);
    ExpectSameItems(P.DayAheadItems(), dayAhead, "day-ahead bids", emsg);
    ExpectSameItems(P.PriceAmountItems(), priceAmount, "reserve bids", emsg);
    return emsg;
}

// The row of a read that fails after it changed the items: Make (under ChangingReads) makes
// the provider at a failing service; a second series is added where it has one, so that one
// is renamed and another removed.
void ExpectChangedItemsBack(const std::function<TProviderPtr()>& Make, const std::string& What)
{
    const ChangingReads changing;
    TProviderPtr p = Make();
    if (p->ProviderItems().Count() < 2) p->ProviderItems().Add(QStringLiteral("Second"), 0);
    ExpectFailedAndKept(*p, What + " FailsAfterChangingItems");
}

// Presses the status's Abort once a wait shows "Waiting for", for as long as it lives.
class AbortWhenWaiting {
public:
    AbortWhenWaiting()
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (FPressed || !GetStatusMsg()->Status().startsWith(QLatin1String("Waiting for"))) return;
            FPressed = true;
            GetStatusMsg()->Button1Click();
        });
        FTimer.start(100);
    }
    bool Pressed() const { return FPressed; }

private:
    QTimer FTimer;
    bool FPressed = false;
};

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

// Every kind of the register has its row: a service's kind its failures, a local kind
// the reason it has none.
TEST(FailingServiceTable, EveryRegisteredKindHasItsRow)
{
    const QStringList kinds = RegisteredKinds();
    EXPECT_GE(kinds.size(), 20);
    const std::map<QString, TKindRow> rows = KindRows();
    for (const QString& k : kinds)
        EXPECT_TRUE(rows.count(k)) << k.toStdString() << " is a registered provider kind without a row in this table";
}

// The local kinds on a damaged or missing source: their reads fail after they changed the
// items, and every item is back.
TEST(FailingServiceTable, EveryLocalKindGivesItsItemsBackAfterAFailedRead)
{
    const std::vector<std::pair<QString, TKindRow>> kinds = KindsOf(TService::Local);
    EXPECT_GE(kinds.size(), 5u);
    for (const auto& [name, k] : kinds) {
        if (!k.MakeFailingLocal) {
            EXPECT_EQ(name, "TDataProviderBaseData") << "a local kind without a failing source in this table";
            continue;
        }
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        ExpectChangedItemsBack([&] { return k.MakeFailingLocal(folder.path()); }, name.toStdString());
    }
}

TEST_F(FailingServices, EveryWebProviderKeepsItsPointsAndSaysWhy)
{
    const std::vector<std::pair<QString, TKindRow>> kinds = KindsOf(TService::Web);
    EXPECT_GE(kinds.size(), 7u);
    for (const auto& [name, k] : kinds) {
        for (TFailure f : {TFailure::Unreachable, TFailure::RefusedLogin, TFailure::ServerError, TFailure::CutAnswer,
                           TFailure::CutWithoutLength, TFailure::PageNotData, TFailure::WrongElements}) {
            if (f == TFailure::CutWithoutLength && !k.TellsUnannouncedCut) continue;
            const std::string what = name.toStdString() + " " + FailureName(f);
            std::unique_ptr<SpoilingProxy> proxy;
            QString base = QStringLiteral("http://127.0.0.1:%1").arg(k.Port());
            if (f == TFailure::Unreachable) base = Nowhere;
            if (f != TFailure::Unreachable && f != TFailure::RefusedLogin) {
                proxy = std::make_unique<SpoilingProxy>(k.Port(), f, k.Spare);
                base = proxy->Url();
            }
            TProviderPtr p = k.MakeWeb(base, f != TFailure::RefusedLogin);
            const QString emsg = ExpectFailedAndKept(*p, what);
            // A page: the message quotes what came.
            if (f == TFailure::PageNotData) {
                EXPECT_TRUE(emsg.contains("Scheduled maintenance")) << what << ": " << emsg.toStdString();
            }
            // A list of elements without their fields: the kinds that read JSON lists name the
            // first such element (the others take no JSON list at all).
            if (f == TFailure::WrongElements && k.ReadsJsonLists) {
                EXPECT_TRUE(emsg.contains("127.0.0.1 sent no data: element 1 of")) << what << ": " << emsg.toStdString();
            }
            if (f == TFailure::WrongElements && name == "TDataProviderFileLineReader") {
                EXPECT_TRUE(emsg.contains("a document of type application/json, not a text file")) << emsg.toStdString();
            }
        }
        {
            // The rows' set-up reads when nothing fails: each failure above is the one made.
            TProviderPtr p = k.MakeWeb(QStringLiteral("http://127.0.0.1:%1").arg(k.Port()), true);
            QString emsg;
            EXPECT_TRUE(p->UpdateProviderData(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 6), emsg))
                << name.toStdString() << ": " << emsg.toStdString();
        }
        // A download that trickles stops at the time limit, an endless one at the size cap,
        // and the wait's Abort ends one.
        if (k.MakeDownload) {
            Settings.Reg->AXWriteInteger("OnlineData", "DownloadTimeLimitSeconds", 2);
            Settings.Reg->AXWriteInteger("OnlineData", "DownloadLimitMB", 1);
            const auto at = [&k](const char* Path) {
                return k.MakeDownload(QStringLiteral("http://127.0.0.1:%1/other/%2/textfile.csv").arg(k.Port()).arg(Path));
            };
            struct TLimitRow {
                TFailure Failure;
                const char* Path;
                const char* Says;
            };
            for (const TLimitRow& l : {TLimitRow{TFailure::Trickling, "trickle", "time limit of 2 s"},
                                       TLimitRow{TFailure::Endless, "endless", "limit of 1 MB"}}) {
                TProviderPtr p = at(l.Path);
                const std::string what = name.toStdString() + " " + FailureName(l.Failure);
                const QString emsg = ExpectFailedAndKept(*p, what);
                EXPECT_TRUE(emsg.contains(QLatin1String(l.Says))) << what << ": " << emsg.toStdString();
            }
            Settings.Reg->AXWriteInteger("OnlineData", "DownloadTimeLimitSeconds", 300);
            Settings.Reg->AXWriteInteger("OnlineData", "DownloadLimitMB", 256);
            TProviderPtr p = at("trickle");
            const AbortWhenWaiting abort;
            const QString emsg = ExpectFailedAndKept(*p, name.toStdString() + " Aborted");
            EXPECT_TRUE(abort.Pressed());
            EXPECT_TRUE(emsg.contains("was aborted")) << emsg.toStdString();
        }
        // A read that fails after it changed the items: by itself (after the answer's
        // header), and, for every kind, after it renamed, removed and added items before its
        // service failed.
        if (k.MakeFailingLate) {
            TProviderPtr p = k.MakeFailingLate(QStringLiteral("http://127.0.0.1:%1").arg(k.Port()));
            ExpectFailedAndKept(*p, name.toStdString() + " FailsAfterItsHeader");
        }
        const SpoilingProxy failing(k.Port(), TFailure::ServerError, k.Spare);
        ExpectChangedItemsBack([&] { return k.MakeWeb(failing.Url(), true); }, name.toStdString());
    }
}

// The FTP kinds: the forecast vendor's files, the weather file and MK's plans and prognosis;
// each names the host and whether the connection or the login failed.
TEST_F(FailingServices, EveryFtpProviderKeepsItsPointsAndSaysWhy)
{
    const std::vector<std::pair<QString, TKindRow>> kinds = KindsOf(TService::Ftp);
    EXPECT_GE(kinds.size(), 3u);
    // A file that trickles without end stops at the time limit, an endless one at the size cap.
    Settings.Reg->AXWriteInteger("OnlineData", "DownloadTimeLimitSeconds", 2);
    Settings.Reg->AXWriteInteger("OnlineData", "DownloadLimitMB", 1);
    for (const auto& [name, k] : kinds)
        for (TFailure f : {TFailure::Unreachable, TFailure::RefusedLogin, TFailure::ServerError, TFailure::CutAnswer,
                           TFailure::Trickling, TFailure::Endless, TFailure::Aborted}) {
            const std::string what = name.toStdString() + " " + FailureName(f);
            QStringList spoil;
            if (f == TFailure::ServerError) spoil << "RETR=550";
            if (f == TFailure::CutAnswer) spoil << "RETR=cut";
            if (f == TFailure::Trickling || f == TFailure::Aborted) spoil << "RETR=trickle";
            if (f == TFailure::Endless) spoil << "RETR=endless";
            FtpServer server(false, spoil);
            ASSERT_TRUE(server.Started());
            k.Files(server);
            const QString host = f == TFailure::Unreachable ? QStringLiteral("127.0.0.1:1") : server.Host();
            TProviderPtr p = k.MakeFtp(host, f == TFailure::RefusedLogin ? QStringLiteral("wrong") : FtpServer::Pass);
            // Abort, not the time limit, ends the trickle here.
            Settings.Reg->AXWriteInteger("OnlineData", "DownloadTimeLimitSeconds", f == TFailure::Aborted ? 300 : 2);
            std::unique_ptr<AbortWhenWaiting> abort;
            if (f == TFailure::Aborted) abort = std::make_unique<AbortWhenWaiting>();
            const QString emsg = ExpectFailedAndKept(*p, what);
            if (abort) {
                EXPECT_TRUE(abort->Pressed()) << what;
            }
            // The host and what failed: the connection or the login.
            const char* says = f == TFailure::Trickling     ? "time limit of 2 s"
                               : f == TFailure::Endless     ? "limit of 1 MB"
                               : f == TFailure::Aborted     ? "was aborted"
                               : f == TFailure::Unreachable ? "FTP connection at ftp://127.0.0.1:1/ failed"
                               : f == TFailure::RefusedLogin ? "FTP login of \"vendor\" at ftp://127.0.0.1:"
                                                             : "";
            EXPECT_TRUE(emsg.contains(QLatin1String(says))) << what << ": " << emsg.toStdString();
        }
    // MK's session cut while it asks for a file's time.
    const TKindRow mk = KindRows().at("TDataProviderMK");
    FtpServer server(false, {"MDTM=cut"});
    ASSERT_TRUE(server.Started());
    mk.Files(server);
    TProviderPtr p = mk.MakeFtp(server.Host(), FtpServer::Pass);
    ExpectFailedAndKept(*p, "MK cut on MDTM");
    // A read that changed its items before the server refused the file.
    for (const auto& [name, k] : kinds) {
        FtpServer refusing(false, {"RETR=550"});
        ASSERT_TRUE(refusing.Started());
        k.Files(refusing);
        ExpectChangedItemsBack([&] { return k.MakeFtp(refusing.Host(), FtpServer::Pass); }, name.toStdString());
    }
}

// The database kinds: SQL Server (the TDS stand-in) and MySQL (a MariaDB of the test's own).
TEST_F(FailingServices, EverySqlProviderKeepsItsPointsAndSaysWhy)
{
    const std::vector<std::pair<QString, TKindRow>> kinds = KindsOf(TService::Sql);
    EXPECT_GE(kinds.size(), 6u);
    for (const auto& [name, k] : kinds) {
        if (k.MySql) continue;
        // The store's read: its table found, then the series' rows; the other kinds meet
        // the failure at the first statement they send after the login.
        const QJsonArray tv{QJsonArray{"TimeStamp", "datetime"}, QJsonArray{"Value", "float"}};
        const QJsonObject exists{{"match", "WHERE TABLE_NAME = @P1"},
                                 {"columns", QJsonArray{QJsonArray{"TABLE_NAME", "nvarchar"}}},
                                 {"rows", QJsonArray{QJsonArray{"Heat"}}}};
        const bool store = name == "TDataProviderQelStoreMsSql";
        const QString match = store ? QStringLiteral("FROM [Heat]") : QString();
        for (TFailure f : {TFailure::Unreachable, TFailure::RefusedLogin, TFailure::ServerError, TFailure::CutAnswer}) {
            QJsonObject read{{"match", match}, {"columns", tv},
                             {"rows", QJsonArray{QJsonArray{"2024-03-05 01:00:00", 4.5}, QJsonArray{"2024-03-05 02:00:00", 5}}}};
            if (f == TFailure::ServerError) read = QJsonObject{{"match", match}, {"error", "Invalid object name 'Heat'."}};
            if (f == TFailure::CutAnswer) read["cut"] = true;
            TdsStandIn server("kx", "pw", store ? QJsonArray{exists, read} : QJsonArray{read});
            ASSERT_TRUE(server.Started());
            TProviderPtr p = k.MakeSql(f == TFailure::Unreachable ? QStringLiteral("127.0.0.1,1") : server.Server(), {},
                                       f == TFailure::RefusedLogin ? "wrong" : "pw");
            ExpectFailedAndKept(*p, name.toStdString() + " " + FailureName(f));
        }
        // A read that changed its items before the server's error.
        TdsStandIn server("kx", "pw", QJsonArray{QJsonObject{{"match", QString()}, {"error", "Invalid object name 'Heat'."}}});
        ASSERT_TRUE(server.Started());
        ExpectChangedItemsBack([&] { return k.MakeSql(server.Server(), {}, "pw"); }, name.toStdString());
    }

    const auto mysql = std::find_if(kinds.begin(), kinds.end(), [](const auto& k) { return k.second.MySql; });
    ASSERT_NE(mysql, kinds.end());
    MariaDbServer server;
    ASSERT_TRUE(server.Started()) << server.Error().toStdString();
    ASSERT_TRUE(server.Sql("CREATE DATABASE Ovnik_Ostevad; CREATE TABLE Ovnik_Ostevad.Historik (ID INT AUTO_INCREMENT "
                           "PRIMARY KEY, `TimeStamp` DATETIME NOT NULL, T1 DOUBLE); INSERT INTO Ovnik_Ostevad.Historik "
                           "(`TimeStamp`, T1) VALUES ('2024-03-05 01:00:00', 1); CREATE USER 'kx'@'127.0.0.1' "
                           "IDENTIFIED BY 'Maria-Pw-1'; GRANT SELECT ON *.* TO 'kx'@'127.0.0.1';"));
    for (TFailure f : {TFailure::Unreachable, TFailure::RefusedLogin, TFailure::ServerError, TFailure::CutAnswer}) {
        // The cut: a proxy lets the login and the preparation through and cuts the answer to
        // the reading of the series in its middle.
        std::unique_ptr<SpoilingProxy> cut;
        if (f == TFailure::CutAnswer)
            cut = std::make_unique<SpoilingProxy>("cutting_mysql_proxy.py",
                                                  QStringList{QString::number(server.Port()), "SELECT `TimeStamp`"});
        TProviderPtr p = mysql->second.MakeSql(
            "127.0.0.1", f == TFailure::Unreachable ? QStringLiteral("1") : QString::number(cut ? cut->Port() : server.Port()),
            f == TFailure::RefusedLogin ? "wrong" : "Maria-Pw-1");
        // A signal the table has no column of: the query fails after the first item was read.
        if (f == TFailure::ServerError) p->ProviderItems().Add("NoSuchSignal", 0);
        ExpectFailedAndKept(*p, mysql->first.toStdString() + " " + FailureName(f));
    }
    // A read that changed its items (the renamed signal is no column) before the query failed.
    ExpectChangedItemsBack([&] { return mysql->second.MakeSql("127.0.0.1", QString::number(server.Port()), "Maria-Pw-1"); },
                           mysql->first.toStdString());
}

// The sending kinds in a project whose traded unit sends its day-ahead and regulating bids
// through them, as the bid table's sendings do.
class FailingSendings : public TradingFixture {
protected:
    static constexpr TDateTime Day = 46384;  // 2026-12-28
    static TDateTime At(int Days, int Hour) { return Day + Days + Hour / 24.0; }
    static void SetUpTestSuite() { StandIns = new TStandIns; }
    static void TearDownTestSuite()
    {
        delete StandIns;
        StandIns = nullptr;
    }
    void TearDown() override
    {
        KmarktClock().Reset();
        TradingFixture::TearDown();
    }

    // A new alternative whose unit bids through a provider of Kind set up at Base.
    TKmTradedUnit& Project(const QString& Kind, const TKindRow& Row, const QString& Base)
    {
        RegisterSubDataClasses();
        RegisterExtCondClasses();
        M = &AddAlternative();
        TKVSubData& ext = Node(M->Root(), "TExtCond");
        ext.SetBaseID(ridExtCondCalc);
        TKVSubData& group = Node(ext.SubData(), "TDataProviderBaseBaseData");
        auto* p = static_cast<TDataProviderBaseData*>(Node(group.SubData(), Kind.toLatin1().constData()).BaseData());
        p->SetDataName(Kind);
        const TSendingItems items = Row.SetUpSending(*p, Base);
        TKmTradedUnit& u = AddTradedUnit(*M, "CHP");
        u.FData.DayAheadProvider = p->UniqueID();
        u.FData.DayAheadProviderItem = items.DayAhead;
        u.FData.RegProvider = p->UniqueID();
        u.FData.RegProviderItem = items.Regulating;
        u.CalcDayAheadData.HourlyBids().Amount().InsertTimeValue(At(2, 1), 4);
        u.CalcDayAheadData.HourlyBids().Price().InsertTimeValue(At(2, 1), 30);
        u.CalcRegUpData.Amount().InsertTimeValue(At(1, 5), 2);
        u.CalcRegUpData.Price().InsertTimeValue(At(1, 5), 400);
        Calc(*M).UpdateInternalData(0, 0);
        GetDataProviderCalc()->UpdateInternalData(0, 0);
        SimulatedTimeTestMode = true;
        SimulatedNow = At(0, 12);
        KmarktClock().Reset();
        KmarktClock().SetNow(At(0, 12));
        return u;
    }
    // The number of notifications of a type.
    int Notified(const char* TypeGuid) const
    {
        int n = 0;
        const TKmarktNotifications& list = Setup(*M).Notifications();
        for (int32_t i = 0; i < list.Count(); ++i)
            if (list.Items(i)->TypeGuid() == QLatin1String(TypeGuid)) ++n;
        return n;
    }
    TKVMain* M = nullptr;
};

// A sending is taken only on the service's answer in its own form: a refusal list cut where
// no length was announced, a page in its place, a bare value instead of the list each fail
// the day-ahead and the regulating sending with the service's host and the start of what
// came, and neither sending is marked as sent.
TEST_F(FailingSendings, EverySendingKindTakesOnlyItsServicesAnswerAsSent)
{
    const std::vector<std::pair<QString, TKindRow>> kinds = KindsOf(TService::Web);
    int sending = 0;
    for (const auto& [name, k] : kinds) {
        if (!k.SetUpSending) {
            EXPECT_STRNE(k.NoSendingRow, "") << name.toStdString() << " neither has a sending row nor says why";
            continue;
        }
        ++sending;
        struct TSendingRow {
            const char* What;
            const char* ProxyMode;  // "" none
            QJsonValue Answer;      // the service's own answer to the sending; null: as it does
            const char* Says;       // "" the sending goes through
        };
        const QJsonArray refusals{"Bid period is closed", "Unit U7 is not yours"};
        for (const TSendingRow& r :
             {TSendingRow{"Taken", "", QJsonValue(), ""},
              TSendingRow{"CutWithoutLength", "cutnolength", refusals, "It began: \"[\"Bid period is closed"},
              TSendingRow{"CutAnswer", "cut", QJsonValue(), "Receiving data from the server failed"},
              TSendingRow{"PageNotData", "page", QJsonValue(), "Scheduled maintenance"},
              TSendingRow{"BareValue", "", QStringLiteral("Bids received"), "a bare JSON value"}}) {
            // The rows of a refusal or a bare value meet a kind whose answer has a form.
            if (!r.Answer.isNull() && !k.AnswerSendingWith) continue;
            const std::string what = name.toStdString() + " " + r.What;
            SCOPED_TRACE(what);
            std::unique_ptr<SpoilingProxy> proxy;
            if (*r.ProxyMode)
                proxy = std::make_unique<SpoilingProxy>("spoiling_proxy.py",
                                                        QStringList{QString::number(k.Port()), r.ProxyMode, k.SendingSpare});
            if (k.AnswerSendingWith) k.AnswerSendingWith(r.Answer);
            Project(name, k, proxy ? proxy->Url() : QStringLiteral("http://127.0.0.1:%1").arg(k.Port()));
            TFakeClock clock;
            const TBidSendResult dayAhead = TKmarktBidSender().SendDayAhead(true, false, false);
            const TBidSendResult regulating = TKmarktBidSender().SendRegBids(true, false, false);
            if (k.AnswerSendingWith) k.AnswerSendingWith(QJsonValue());
            const bool taken = !*r.Says;
            for (const TBidSendResult* s : {&dayAhead, &regulating}) {
                const QString errors = s->Errors.join("; ");
                EXPECT_EQ(s->Success, taken) << errors.toStdString();
                if (!taken) {
                    // The transport's own text for a cut it sees; the answer's check names the host.
                    if (QLatin1String(r.ProxyMode) != QLatin1String("cut")) {
                        EXPECT_TRUE(errors.contains("127.0.0.1 sent no data")) << errors.toStdString();
                    }
                    EXPECT_TRUE(errors.contains(QLatin1String(r.Says))) << errors.toStdString();
                }
            }
            EXPECT_EQ(Notified(KmarktTypeGuids::DayAheadSent), taken ? 1 : 0);
            EXPECT_EQ(Notified(KmarktTypeGuids::RegulatingSent), taken ? 1 : 0);
            EXPECT_EQ(Setup(*M).DayAheadLastSentTime != 0, taken);
            EXPECT_EQ(Setup(*M).RegulatingLastSentTime != 0, taken);
            TradingFixture::TearDown();
            TradingFixture::SetUp();
        }
    }
    EXPECT_GE(sending, 3);
}

// The shared limits of every outside call (the downloads' "DownloadTimeLimitSeconds" and
// "DownloadLimitMB"): behind a good login, a service that trickles (a byte a second: no pause
// is long, the whole never comes), one that takes the request and falls silent, and one that
// answers without end each end a web kind's update within its time limit or at its size cap,
// naming the host and the limit; memory stays near the cap, the items keep what they had, and
// the window's event loop runs throughout with the wait in the status.
struct TLimitRow {
    const char* Mode;  // of spoiling_proxy.py
    const char* Says;
};
constexpr int LimitSeconds = 2;
constexpr int CapMB = 2;
const TLimitRow LimitRows[] = {{"trickle", "did not finish its answer within the time limit of 2 s"},
                               {"silent", "did not finish its answer within the time limit of 2 s"},
                               {"endless", "is larger than the limit of 2 MB; it was broken off"}};

void PrintTo(const TLimitRow& Row, std::ostream* Out) { *Out << Row.Mode; }

// The process's peak resident memory in KiB.
int64_t PeakMemoryKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Watches the main thread while a call waits: its timer's ticks, and whether the status showed
// the wait for the host and, after a second, the window with Abort.
class WindowWatch {
public:
    WindowWatch()
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            ++FTicks;
            TStatusMsg* status = GetStatusMsg();
            if (status->Status() == QLatin1String("Waiting for 127.0.0.1")) FSawWait = true;
            if (FSawWait && status->Window().WindowVisible()) FSawWindow = true;
        });
        FTimer.start(50);
        FClock.start();
    }
    // The call took Took ms: the loop ticked throughout; a wait of more than a second showed
    // its window.
    qint64 Expect(const std::string& What)
    {
        const qint64 took = FClock.elapsed();
        EXPECT_LT(took, 2500 * LimitSeconds) << What << " ended " << took << " ms after it began, past its limit";
        EXPECT_GE(FTicks, took / 50 / 4) << What << ": the main thread stood still";
        if (took > 300) {
            EXPECT_TRUE(FSawWait) << What << ": no wait in the status";
        }
        if (took > 1500) {
            EXPECT_TRUE(FSawWindow) << What << ": no window with Abort";
        }
        return took;
    }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    int FTicks = 0;
    bool FSawWait = false;
    bool FSawWindow = false;
};

class LimitedServices : public ::testing::TestWithParam<TLimitRow> {
protected:
    static void SetUpTestSuite() { StandIns = new TStandIns; }
    static void TearDownTestSuite()
    {
        delete StandIns;
        StandIns = nullptr;
    }
    void SetUp() override
    {
        Settings.Reg->AXWriteInteger("OnlineData", "DownloadTimeLimitSeconds", LimitSeconds);
        Settings.Reg->AXWriteInteger("OnlineData", "DownloadLimitMB", CapMB);
    }
    TOwnSettings Settings;
};

TEST_P(LimitedServices, EveryWebKindEndsAtTheSharedLimitsNamingHostAndLimit)
{
    const TLimitRow& l = GetParam();
    const std::vector<std::pair<QString, TKindRow>> kinds = KindsOf(TService::Web);
    EXPECT_GE(kinds.size(), 7u);
    const int64_t peak = PeakMemoryKiB();
    for (const auto& [name, k] : kinds) {
        const std::string what = name.toStdString() + " " + l.Mode;
        const test::SpoilingProxy proxy(k.Port(), QLatin1String(l.Mode), k.Spare);
        TProviderPtr p = k.MakeWeb(proxy.Url(), true);
        WindowWatch watch;
        const QString emsg = ExpectFailedAndKept(*p, what);
        watch.Expect(what);
        EXPECT_TRUE(emsg.contains(QLatin1String("127.0.0.1")) && emsg.contains(QLatin1String(l.Says)))
            << what << ": " << emsg.toStdString();
    }
    // An endless answer once grew memory by hundreds of MB in seconds.
    EXPECT_LT(PeakMemoryKiB() - peak, 16 * CapMB * 1024) << "memory grew past the cap";
}

INSTANTIATE_TEST_SUITE_P(Servers, LimitedServices, ::testing::ValuesIn(LimitRows),
                         [](const ::testing::TestParamInfo<TLimitRow>& I) { return std::string(I.param.Mode); });

// The sendings of the same kinds: the day-ahead and the regulating sending each end within the
// limit, naming host and limit, and neither is marked as sent.
class LimitedSendings : public FailingSendings, public ::testing::WithParamInterface<TLimitRow> {};

TEST_P(LimitedSendings, EverySendingEndsAtTheSharedLimitsAndIsNotMarkedSent)
{
    const TLimitRow& l = GetParam();
    int sending = 0;
    for (const auto& [name, k] : KindsOf(TService::Web)) {
        if (!k.SetUpSending) continue;
        ++sending;
        const std::string what = name.toStdString() + " " + l.Mode;
        SCOPED_TRACE(what);
        const test::SpoilingProxy proxy(k.Port(), QLatin1String(l.Mode), k.SendingSpare);
        Project(name, k, proxy.Url());
        QELVerRegOrNil()->AXWriteInteger("OnlineData", "DownloadTimeLimitSeconds", LimitSeconds);
        QELVerRegOrNil()->AXWriteInteger("OnlineData", "DownloadLimitMB", CapMB);
        TFakeClock clock;
        for (const bool dayAhead : {true, false}) {
            WindowWatch watch;
            const TBidSendResult r = dayAhead ? TKmarktBidSender().SendDayAhead(true, false, false)
                                              : TKmarktBidSender().SendRegBids(true, false, false);
            watch.Expect(what + (dayAhead ? " day-ahead" : " regulating"));
            const QString errors = r.Errors.join("; ");
            EXPECT_FALSE(r.Success) << errors.toStdString();
            EXPECT_TRUE(errors.contains(QLatin1String("127.0.0.1")) && errors.contains(QLatin1String(l.Says)))
                << errors.toStdString();
        }
        EXPECT_EQ(Notified(KmarktTypeGuids::DayAheadSent), 0);
        EXPECT_EQ(Notified(KmarktTypeGuids::RegulatingSent), 0);
        EXPECT_EQ(Setup(*M).DayAheadLastSentTime, 0);
        EXPECT_EQ(Setup(*M).RegulatingLastSentTime, 0);
        TradingFixture::TearDown();
        TradingFixture::SetUp();
    }
    EXPECT_GE(sending, 3);
}

INSTANTIATE_TEST_SUITE_P(Servers, LimitedSendings, ::testing::ValuesIn(LimitRows),
                         [](const ::testing::TestParamInfo<TLimitRow>& I) { return std::string(I.param.Mode); });

}  // namespace
}  // namespace kx::test::failing
