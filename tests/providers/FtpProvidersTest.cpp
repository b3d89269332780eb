// The forecast-vendor and weather providers against a real FTP server (pyftpdlib on
// 127.0.0.1, plain and with explicit TLS): what is fetched, the items and gaps that come of
// the files, the messages of bad files, and a refused login whose error keeps the password out.
#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"
#include "providers/files/DataProviderDMIFile.h"
#include "providers/files/DataProviderEnforFile.h"
#include "tests/providers/FtpServer.h"
#include "tests/support/FreePascalText.h"
#include "document/ObjectStreaming.h"
#include "platform/stream/ObjectText.h"
#include "platform/stream/Streams.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::FtpServer;
const QString User = test::FtpServer::User;
const QString Pass = test::FtpServer::Pass;

std::vector<double> Values(const TDataProviderItem& item)
{
    return item.TS().ValuesArray();
}

TEST(ForecastVendorFiles, EveryColumnOfEveryListedCsvFileBecomesAnItem)
{
    FtpServer server;
    ASSERT_TRUE(server.Started());
    const QDateTime modified(QDate(2024, 1, 30), QTime(22, 15, 7));
    server.Put("x_pload.csv", "Timestamp,load,temp\r\n202401311300,1.5,-999\r\n\r\n202401311400,\"2.5\",7\n", modified);
    server.Put("B_PMET.CSV", "TIMESTAMP_local,wind\n202401311300,3\n202413011300,4\n", modified);
    server.Put("readme.txt", "not a forecast");

    TDataProviderEnforFile p;
    EXPECT_FALSE(p.Updatable());
    p.SetURL("FTP://" + server.Host() + "/");
    p.SetUserName(User);
    p.SetPassword(Pass);
    QString emsg;
    ASSERT_TRUE(p.UpdateProviderData(0, 0, emsg)) << emsg.toStdString();
    ASSERT_EQ(p.ProviderItems().Count(), 3);

    const TDateTime t13 = EncodeDateTime(2024, 1, 31, 13, 0, 0, 0), t14 = EncodeDateTime(2024, 1, 31, 14, 0, 0, 0);
    const TDataProviderItem* load = p.ProviderItems().GetItemFromName("x_load");
    const TDataProviderItem* temp = p.ProviderItems().GetItemFromName("x_temp");
    const TDataProviderItem* wind = p.ProviderItems().GetItemFromName("B_PMET_wind");  // only "_pmet" goes
    ASSERT_TRUE(load && temp && wind);
    EXPECT_EQ(load->TS().Times(), (std::vector<double>{t13, t14}));  // the empty line skipped
    EXPECT_EQ(Values(*load), (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(temp->TS().Times(), (std::vector<double>{t14}));  // -999 is a gap
    // Month 13 does not form a date: the point lands at 1970-01-01 00:00.
    EXPECT_EQ(wind->TS().Times(), (std::vector<double>{EncodeDateTime(1970, 1, 1, 0, 0, 0, 0), t13}));
    EXPECT_NEAR(load->PrognosisTime(), QDateTimeToDateTime(modified), 1e-6);
    EXPECT_NE(load->UID(), temp->UID());

    // Nothing listed of the right kind: false and no message.
    TDataProviderEnforFile empty;
    FtpServer none;
    ASSERT_TRUE(none.Started());
    none.Put("weather.txt", "x");
    empty.SetURL(none.Host());
    empty.SetUserName(User);
    empty.SetPassword(Pass);
    emsg.clear();
    EXPECT_FALSE(empty.UpdateProviderData(0, 0, emsg));
    EXPECT_TRUE(emsg.isEmpty());
}

TEST(ForecastVendorFiles, BadFilesGiveTheirMessagesAndALaterFileReplacesAnItem)
{
    const QString dir = test::NewTempFolder("enfor");
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    TDataProviderEnforFile p;
    QString emsg;
    EXPECT_FALSE(p.ReadForecastFile(dir + "/missing.csv", 0, emsg));

    const QString noTime = write("a.csv", "Time,v\n202401311300,1\n");
    EXPECT_FALSE(p.ReadForecastFile(noTime, 0, emsg));
    EXPECT_EQ(emsg, "Failed to find 'Timestamp' coloumn in file : " + noTime);

    const QString shortTime = write("b_psetp.csv", "Timestamp,v,w\n202401311300,1,2\n2024013113,5,6\n");
    EXPECT_FALSE(p.ReadForecastFile(shortTime, 0, emsg));
    EXPECT_EQ(emsg, "Invalid timestamp value: '2024013113', in file : " + shortTime);
    // The column before the fault keeps its points up to the bad line.
    ASSERT_NE(p.ProviderItems().GetItemFromName("b_v"), nullptr);
    EXPECT_EQ(p.ProviderItems().GetItemFromName("b_v")->TS().Times().size(), 1u);

    EXPECT_THROW(p.ReadForecastFile(write("c.csv", "Timestamp,v\n202401311300,x\n"), 0, emsg), Exception);
    EXPECT_THROW(p.ReadForecastFile(write("d.csv", "Timestamp,v,w\n202401311300,1\n"), 0, emsg), Exception);

    // Two files giving the same item: the later read replaces the series.
    ASSERT_TRUE(p.ReadForecastFile(write("y_pmet.csv", "Timestamp,v\n202401311300,1\n202401311400,2\n"), 5, emsg));
    ASSERT_TRUE(p.ReadForecastFile(write("y_pload.csv", "Timestamp,v\n202402011300,9\n"), 6, emsg));
    const TDataProviderItem* y = p.ProviderItems().GetItemFromName("y_v");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(Values(*y), std::vector<double>{9});
    EXPECT_EQ(y->PrognosisTime(), 6);
}

TEST(ForecastVendorFiles, ARefusedLoginRaisesAnErrorWithoutThePassword)
{
    FtpServer server;
    ASSERT_TRUE(server.Started());
    server.Put("x.csv", "Timestamp,v\n202401311300,1\n");
    TDataProviderEnforFile p;
    p.SetURL(server.Host());
    p.SetUserName(User);
    p.SetPassword("wrong-" + Pass);
    QString emsg;
    EXPECT_FALSE(p.UpdateProviderData(0, 0, emsg)) << "a refused login passed";
    EXPECT_TRUE(emsg.contains("ftp://" + server.Host() + "/")) << emsg.toStdString();
    EXPECT_FALSE(emsg.contains(Pass)) << emsg.toStdString();
    EXPECT_EQ(p.ProviderItems().Count(), 0);

    // No server there: an error naming the address, not a quiet false.
    TDataProviderDMIFile nobody;
    nobody.SetURL("127.0.0.1:1");
    emsg.clear();
    EXPECT_FALSE(nobody.UpdateProviderData(0, 0, emsg));
    EXPECT_TRUE(emsg.contains("ftp://127.0.0.1:1/")) << emsg.toStdString();

    // Another server for one read: the settings come back, also after the error.
    EXPECT_THROW(p.ReadFromServer(server.Host(), User, "bad"), Exception);
    p.ReadFromServer(server.Host(), User, Pass);
    EXPECT_EQ(p.URL(), server.Host());
    EXPECT_EQ(p.Password(), "wrong-" + Pass);
    EXPECT_EQ(p.ProviderItems().Count(), 1);
}

TEST(WeatherFile, TheNewestFileIsFetchedAndReadByItsOffsets)
{
    FtpServer server;
    ASSERT_TRUE(server.Started());
    const QByteArray older = "Aarhus 20240130\n12 0 1\nTEMP x 1 2\n";
    server.Put("dmi_aarhus_2024013100", older);
    server.Put("dmi_aarhus_2024013012", older);
    server.Put("dmi_aarhus_2024013106",
               "Odense   20240131xx\n"
               "06h  0   1    3  4\n"
               "TEMP   c   1.5  -999   2.5  3\n"
               "WIND c 4 5 6 7\n"
               "RAIN c 1 2 3\n",
               QDateTime(QDate(2024, 1, 31), QTime(5, 0, 0)));
    server.Put("readme.txt", "x");
    server.Put("a_b_c", "x");  // three parts, but no ten-digit time: passed over

    TDataProviderDMIFile p;
    EXPECT_FALSE(p.Updatable());
    p.SetURL(server.Host());
    p.SetUserName(User);
    p.SetPassword(Pass);
    QString emsg;
    ASSERT_TRUE(p.UpdateProviderData(0, 0, emsg)) << emsg.toStdString();
    EXPECT_EQ(p.Location(), "Odense");
    const TDateTime start = EncodeDateTime(2024, 1, 31, 6, 0, 0, 0);
    EXPECT_NEAR(p.StartTime(), start, 1e-9);
    ASSERT_EQ(p.ProviderItems().Count(), 2);  // RAIN has five fields only
    const TDataProviderItem* temp = p.ProviderItems().GetItemFromName("TEMP");
    ASSERT_NE(temp, nullptr);
    ASSERT_EQ(temp->TS().Times().size(), 3u);  // -999 left out
    EXPECT_NEAR(temp->TS().Times()[0], start, 1e-9);
    EXPECT_NEAR(temp->TS().Times()[1], start + 3 / 24.0, 1e-9);
    EXPECT_NEAR(temp->TS().Times()[2], start + 4 / 24.0, 1e-9);
    EXPECT_EQ(Values(*temp), (std::vector<double>{1.5, 2.5, 3}));
    EXPECT_NEAR(temp->PrognosisTime(), EncodeDateTime(2024, 1, 31, 5, 0, 0, 0), 1e-6);

    // A first line of three fields leaves the place and start alone; with more than five
    // fields it is a data line, read before any offsets are known: a range error, as is a
    // line with more values than line 2 has offsets.
    const QString dir = test::NewTempFolder("dmi");
    QFile f(dir + "/w.txt");
    for (const QByteArray& text :
         {QByteArray("HUM a 1 2 3 4\n00 0 1 2 3\n"), QByteArray("Vejle 20240201\n00 0\nT c 1 2 3 4\n")}) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        EXPECT_THROW(p.ReadWeatherFile(f.fileName(), 0, emsg), ERangeError) << text.constData();
    }
    ASSERT_NE(p.ProviderItems().GetItemFromName("HUM"), nullptr);
    EXPECT_EQ(p.Location(), "Vejle");
}

TEST(ForecastVendorFiles, ExplicitTlsTrustsTheGivenCertificateOnly)
{
    FtpServer server(true);
    ASSERT_TRUE(server.Started());
    server.Put("x_pmet.csv", "Timestamp,v\n202401311300,1\n");
    TDataProviderEnforFile p;
    p.SetURL(server.Host());
    p.SetUserName(User);
    p.SetPassword(Pass);
    p.SetUseTls(true);
    p.SetCaFile(server.Cert());
    QString emsg;
    ASSERT_TRUE(p.UpdateProviderData(0, 0, emsg)) << emsg.toStdString();
    EXPECT_NE(p.ProviderItems().GetItemFromName("x_v"), nullptr);

    // Against the system's store the self-made certificate is refused.
    TDataProviderEnforFile q;
    q.SetURL(server.Host());
    q.SetUserName(User);
    q.SetPassword(Pass);
    q.SetUseTls(true);
    emsg.clear();
    EXPECT_FALSE(q.UpdateProviderData(0, 0, emsg));
    EXPECT_FALSE(emsg.isEmpty());
}

// A provider as the program stored it before the two FTP providers shared their base and
// before TLS could be chosen (ftp_provider_older.txt, written by Free Pascal's
// ObjectTextToResource): both classes read it with every setting, the clear password
// too, and TLS off; written again it keeps the keys in their order, without "UseTls".
TEST(FtpProviderStreams, AnOlderStoredProviderLoadsAndIsWrittenWithTheSameKeys)
{
    QFile f(test::DataFile("providers/ftp_provider_older.bin"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray older = f.readAll();
    TDataProviderEnforFile vendor;
    TDataProviderDMIFile weather;
    for (TDataProviderFtpServerBase* p : std::initializer_list<TDataProviderFtpServerBase*>{&vendor, &weather}) {
        TMemoryStream in;
        in.WriteBuffer(older.constData(), older.size());
        in.SetPosition(0);
        ReadObjectFromStream(in, *p, false);
        EXPECT_EQ(p->GetDataName(), "Vendor");
        EXPECT_EQ(p->RegulatingDeadlineMinutes(), 30);
        EXPECT_EQ(p->URL(), "ftp.forecasts.example/");
        EXPECT_EQ(p->UserName(), "plant7");
        EXPECT_EQ(p->Password(), "clear-Pa55");
        EXPECT_EQ(p->Location(), "Aarhus");
        EXPECT_EQ(p->StartTime(), 45321.25);
        EXPECT_FALSE(p->UseTls());
        EXPECT_FALSE(p->Updatable());
        ASSERT_EQ(p->ProviderItems().Count(), 1);
        EXPECT_EQ(p->ProviderItems().GetItems(0).UID(), 77u);
    }
    TMemoryStream out;
    WriteObjectToStream(out, weather);
    const QString text = test::FreePascalText(out.Bytes());
    if (text.isEmpty()) GTEST_SKIP() << "fpc is missing";
    QStringList keys;
    for (const QString& line : text.split(u'\n'))
        if (line.startsWith(QLatin1String("  Obj."))) keys << line.mid(6).section(u' ', 0, 0);
    const qsizetype from = keys.indexOf("Enabled");
    ASSERT_GE(from, 0) << text.toStdString();
    EXPECT_EQ(keys.mid(from), QStringList({"Enabled", "RegulatingDeadlineMinutes", "ProviderItems", "DayAheadItems",
                                           "PriceAmountItems", "URL", "UserName", "Password", "Location", "StartTime",
                                           "Color"}));
    EXPECT_FALSE(text.contains("clear-Pa55")) << "the password is sealed when written again";

    // Switched on, TLS is stored after the start time and read back.
    weather.SetUseTls(true);
    TMemoryStream tls;
    WriteObjectToStream(tls, weather);
    EXPECT_TRUE(test::FreePascalText(tls.Bytes()).contains("  Obj.UseTls = True"));
    tls.SetPosition(0);
    TDataProviderDMIFile again;
    ReadObjectFromStream(tls, again, false);
    EXPECT_TRUE(again.UseTls());
    EXPECT_EQ(again.Password(), "clear-Pa55");
}

}  // namespace
}  // namespace kx
