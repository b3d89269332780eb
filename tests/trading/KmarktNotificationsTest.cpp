// The trading notifications: the built-in type table and its rebuild, superseding,
// detail and log lines (the log read back by Python's csv module), where an unsaved
// project logs, the stored list and a stored class the program does not know.
#include "tests/trading/TradingFixture.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "platform/stream/Filer.h"
#include "tests/support/SystemPython.h"
#include "trading/providers/DataProviderCalc.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// Fixture for the notification list, its type table and the log file. Adding a notification looks
// up its type in the table, settles older entries, appends to the list and writes a log line, so
// most tests check the list and the log together.
class KmarktNotifications : public TradingFixture {
protected:
    void SetUp() override
    {
        TradingFixture::SetUp();
        AddAlternative();
    }
    // Looks up the current project at each call, so the tests keep no reference to the list or the
    // table that could go stale.
    TKmarktNotifications& List() { return Setup(*CurrentKVMain()).Notifications(); }
    TKmarktNotificationTypes& Types() { return Setup(*CurrentKVMain()).NotificationTypes(); }
    // The log name is the project's file name with its extension replaced, so this path holds as
    // long as the fixture's project is called "site".
    QString Log() const { return Folder + "/site_notification.log"; }
};

TEST_F(KmarktNotifications, BuiltInTableHasTheTwentyThreeTypesInOrder)
{
    TKmarktNotificationTypes t;
    InitNotificationTypes(t);
    ASSERT_EQ(t.Count(), 23);
    struct TRow {
        int Index;
        const char* Name;
        const char* Guid;
        TKmarktNotificationSubType Severity;
        bool Blink;
        const char* ConfGuid;
        double Value;
    };
    // A selection of the 23 types, found by position, so a changed order fails too. An empty
    // ConfGuid means the type has no setting. Times are fractions of a day: 0.5625 * 24 = 13.5,
    // which is 13:30.
    const TRow rows[] = {
        {0, "Day-ahead calculation", "5E7DBE51-7E2B-4393-AA87-7C38127FFB98", enstInformation, false, "", 0},
        {3, "Planned production is not possible", "46A6AEB5-CC59-4DC0-8855-4B89F1D02C8F", enstWarning, true,
         "CONF_MIN_DEVIATION", 0.1},
        {9, "Day-ahead bids not sent yet", "BCCDD1AE-922A-49B0-B166-AA9C29EB2D99", enstWarning, true,
         "CONF_TIME_STAMP", 0.4166666666666667},
        {11, "Primary bids not sent yet", "16DD659B-41E3-4040-B14C-9FEDF956FCB0", enstWarning, true,
         "CONF_TIME_STAMP", 0.5625},
        {12, "Thermal storage content not updated", "E7CFD9AC-E0E5-41C8-A82A-A8C988100322", enstWarning, true, "", 0},
        {15, "User defined bidding", "F8C331F6-FBD9-4894-B4DC-AB71D935B9CD", enstInformation, false, "", 0},
        {19, "Daily planned production is not possible", "5556AEB5-CC59-4DC0-8855-4B89F1D02C8F", enstWarning, true,
         "CONF_MIN_DEVIATION", 0.1},
        {20, "Demand not met", "2577D783-CB14-4827-8AE4-E944ADCA481E", enstWarning, true, "CONF_MIN_DEVIATION", 0.1},
        {21, "Calculation not possible", KmarktTypeGuids::CalcNotPossible, enstError, true, "", 0},
        {22, "Sending of bids failed", KmarktTypeGuids::SendingFailed, enstError, true, "", 0},
    };
    for (const TRow& r : rows) {
        const TKmarktNotificationType& type = t.Items(r.Index);
        EXPECT_EQ(type.DispName, r.Name);
        EXPECT_EQ(type.Guid, r.Guid) << r.Name;
        EXPECT_EQ(type.SubType, r.Severity) << r.Name;
        EXPECT_EQ(type.BlinkAlert, r.Blink) << r.Name;
        EXPECT_FALSE(type.SoundAlert) << r.Name;
        EXPECT_TRUE(type.ShowInList) << r.Name;
        // Tests the first character of the C string, so an empty id means that no settings entry
        // is expected.
        EXPECT_EQ(type.Confs.Count(), *r.ConfGuid ? 1 : 0) << r.Name;
        if (*r.ConfGuid) {
            EXPECT_EQ(type.Confs.Items(0).Guid(), r.ConfGuid) << r.Name;
            EXPECT_DOUBLE_EQ(type.Confs.Items(0).Value(), r.Value) << r.Name;
        }
    }
    int acknowledged = 0;
    for (int i = 0; i < t.Count(); ++i) acknowledged += t.Items(i).GetRequiresAcknowledge() ? 1 : 0;
    EXPECT_EQ(acknowledged, 13);
    // These getters read the settings entries of particular types, here 10:00, 13:30 and a
    // deviation of 0.1. The regulating type has no row in the selection above, so its time is
    // checked here.
    EXPECT_DOUBLE_EQ(t.GetDayAheadNotSentTime(), 10.0 / 24);
    EXPECT_DOUBLE_EQ(t.GetRegulatingNotSentTime(), 0.5625);
    EXPECT_DOUBLE_EQ(t.GetDailyPlanConfValue(), 0.1);
}

TEST_F(KmarktNotifications, RebuildKeepsTheUsersSettingsAndRenewsTheNames)
{
    TKmarktNotificationTypes t;
    // Stands for a table loaded from a project, with old names but the user's own choices: no
    // blinking, a sound, and 09:00 instead of 10:00. The id is the built-in one, and it is what
    // the rebuild matches on.
    TKmarktNotificationType& mine =
        t.Add("Old name", KmarktTypeGuids::DayAheadNotSent, enstWarning, false, true, "Old conf", "CONF_TIME_STAMP",
              enctTime, 9.0 / 24);
    InitNotificationTypes(t);
    ASSERT_EQ(t.Count(), 23);  // the stored type first, then the missing ones
    // The same object stays in place, so pointers to it remain valid. It also keeps index 0,
    // although this type has index 9 in a fresh table; code must find types by id, not by
    // position.
    EXPECT_EQ(&t.Items(0), &mine);
    EXPECT_EQ(mine.DispName, "Day-ahead bids not sent yet");
    EXPECT_FALSE(mine.BlinkAlert);
    EXPECT_TRUE(mine.SoundAlert);
    ASSERT_EQ(mine.Confs.Count(), 1);
    EXPECT_EQ(mine.Confs.Items(0).DispName(), "Time [hh:mm]");
    EXPECT_DOUBLE_EQ(t.GetDayAheadNotSentTime(), 9.0 / 24);
    // A second confs entry of the same id only takes the new name.
    mine.Confs.Add("Renamed", "CONF_TIME_STAMP", enctDouble, 5);
    // Neither the new type nor the value 5 is taken over, so renewing the built-in names cannot
    // overwrite what the user has set.
    EXPECT_EQ(mine.Confs.Count(), 1);
    EXPECT_DOUBLE_EQ(mine.Confs.Items(0).Value(), 9.0 / 24);
}

TEST_F(KmarktNotifications, ANewerNotificationOfATypeSupersedesTheOlderOnes)
{
    TKmarktNotification* first = List().AddDayAheadNOTSendYet();
    TKmarktNotification* other = List().AddRegulatingNOTSendYet();
    ASSERT_TRUE(first && other);
    first->SetAcknowledgeDateTime(1000);  // acknowledged long ago by the user
    // Taken before the second notification is added, so the new acknowledge time can be pinned
    // between this moment and the second one's own time. The earlier value of 1000 is replaced
    // although the user had already acknowledged it.
    const TDateTime before = Now();
    TKmarktNotification* second = List().AddDayAheadNOTSendYet();
    ASSERT_TRUE(second);
    EXPECT_GE(first->AcknowledgeDateTime(), before);
    EXPECT_LE(first->AcknowledgeDateTime(), second->DateTime());
    // Superseding works per type: a different type stays open, with 0 meaning not acknowledged.
    EXPECT_EQ(other->AcknowledgeDateTime(), 0);
    EXPECT_EQ(second->AcknowledgeDateTime(), 0);
    // The bound is 2^31 - 2, so an id also fits a signed 32-bit integer.
    EXPECT_LE(second->UID(), 2147483646u);
    EXPECT_EQ(List().Count(), 3);

    // A type the table lacks: dropped, nothing logged.
    const QString logged = ReadText(Log());
    Types().Delete(1);  // "KaloriMARKT Started"
    // Without a type there is no name or severity to show, so the add returns null and touches
    // neither the list nor the log. Callers must be ready for a null result.
    EXPECT_EQ(List().AddStarted(), nullptr);
    EXPECT_EQ(List().Count(), 3);
    EXPECT_EQ(ReadText(Log()), logged);
}

// A sending ends the "not sent yet" warning of its own kind only.
TEST_F(KmarktNotifications, ASendingSettlesItsNotSentYetWarning)
{
    using TAdd = TKmarktNotification* (TKmarktNotifications::*)();
    using TSent = TKmarktNotification* (TKmarktNotifications::*)(TDateTime, TDateTime);
    // The two arrays run in parallel: the same index stands for the same kind of bid, day-ahead,
    // regulating and primary.
    const TAdd waits[] = {&TKmarktNotifications::AddDayAheadNOTSendYet, &TKmarktNotifications::AddRegulatingNOTSendYet,
                          &TKmarktNotifications::AddPrimaryNOTSendYet};
    const TSent sent[] = {&TKmarktNotifications::AddDayAHeadSend, &TKmarktNotifications::AddRegulatingSend,
                          &TKmarktNotifications::AddPrimarySend};
    for (int kind = 0; kind < 3; ++kind) {
        // Starts each kind with an empty list, so the warnings settled in the previous pass play
        // no part.
        List().Clear();
        TKmarktNotification* waiting[3];
        for (int k = 0; k < 3; ++k) {
            waiting[k] = (List().*waits[k])();
            ASSERT_NE(waiting[k], nullptr);
        }
        ASSERT_NE((List().*sent[kind])(46000, 46001), nullptr);
        // Checks all nine pairs: the warning with the same index as the sending is settled, and
        // the two others stay open.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(waiting[k]->AcknowledgeDateTime() != 0, k == kind) << kind << " " << k;
    }
}

TEST_F(KmarktNotifications, DetailLines)
{
    TFormatSettings fs = FormatSettings();
    // The separators come from the system's settings, so the expected texts are put together with
    // them instead of a fixed point or comma.
    const QChar sep = fs.DecimalSeparator;
    auto value = std::make_unique<TKmarktChangedProdPlanValueNotification>();
    // Details show one decimal, so 12.34 becomes 12.3 and 15 becomes 15.0.
    value->OldVal = 12.34;
    value->NewVal = 15;
    value->OldDate = 46000.25;
    value->NewDate = 46000.5;
    QStringList lines;
    value->GetDetails(lines);
    EXPECT_EQ(lines, (QStringList{NotificationStamp(46000.25) + ": Present value=12" + sep + "3",
                                  NotificationStamp(46000.5) + ": New value=15" + sep + "0"}));

    TKmarktFailPlanProdNotification fails;
    lines.clear();
    fails.GetDetails(lines);
    // With no findings there are no lines, not even a heading.
    EXPECT_TRUE(lines.isEmpty());
    fails.AddFail(46000.5, "CHP 1", 1234.56, 2);
    fails.GetDetails(lines);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], "[" + NotificationStamp(46000.5) + " - CHP 1] : Planned: " + FloatToStrF(1234.56, ffNumber, 6, 1) +
                            " Realized: 2" + sep + "0");
    // 1234.56 is rounded to 1,234.6 with the grouping mark of the system. The second half accepts
    // a system that has no such mark.
    EXPECT_TRUE(lines[0].contains(QString(fs.ThousandSeparator) + "234" + sep + "6") || fs.ThousandSeparator.isNull());

    TKmarktChangedProdPlanNotification changes;
    changes.AddChanges(46000, "Boiler", 1, 2);
    lines.clear();
    changes.GetDetails(lines);
    EXPECT_EQ(lines, QStringList{"[" + NotificationStamp(46000) + " - Boiler] : Old plan: 1" + sep + "0 New plan: 2" +
                                 sep + "0"});

    // The run goes from noon to midnight of the next day, so the text has to name both dates.
    TKmarktNotification* regulating = List().AddRegulatingPerformed(46000.5, 46001);
    TKmarktNotification* provider = List().AddInaccessibleDataProvider("Nord Pool", "no answer");
    ASSERT_TRUE(regulating && provider);
    lines.clear();
    regulating->GetDetails(lines);
    EXPECT_EQ(lines, (QStringList{NotificationStamp(regulating->DateTime()) + ": Regulating calculation",
                                  "For hours " + DateToStr(46000.5) + " 12:00 to " + DateToStr(46001) + " 00:00"}));
    lines.clear();
    provider->GetDetails(lines);
    EXPECT_EQ(lines, QStringList{"Nord Pool : no answer"});
}

// A stamp at midnight keeps its time; a run over hours names its first and last hour,
// and a single hour as that hour.
TEST_F(KmarktNotifications, StampsKeepTheirTimeAndRunsNameTheirHours)
{
    const TDateTime day = 45762;  // 15 Apr 2025
    // DateTimeToStr leaves out the time at exactly midnight, so the stamp is built from date and
    // time separately. The next check shows that the two really differ.
    EXPECT_EQ(NotificationStamp(day), DateToStr(day) + " " + TimeToStr(day));
    EXPECT_NE(NotificationStamp(day), DateTimeToStr(day));
    struct TCase {
        double First, Last;  // hours after the day's start
        QString Text;
    };
    // Hours past 23 run into the next day: 26 is 02:00 of day + 1, and both dates are then named.
    // The last case starts 0.001 / 3600 hours, one millisecond, before 01:00; cutting off instead
    // of rounding would name it 00:00.
    const TCase cases[] = {
        {1, 1, "hour 01:00 of " + DateToStr(day)},
        {1, 5, "hours 01:00 to 05:00 of " + DateToStr(day)},
        {0, 23, "hours 00:00 to 23:00 of " + DateToStr(day)},
        {23, 26, "hours " + DateToStr(day) + " 23:00 to " + DateToStr(day + 1) + " 02:00"},
        // A millisecond short of the hour is that hour.
        {1 - 0.001 / 3600, 1, "hour 01:00 of " + DateToStr(day)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(HoursText(day + c.First / 24, day + c.Last / 24), c.Text) << c.First << " " << c.Last;

    TKmarktNotification* midnight = List().AddRegulatingPerformed(day + 1.0 / 24, day + 1.0 / 24);
    ASSERT_TRUE(midnight);
    QStringList lines;
    midnight->GetDetails(lines);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], "For hour 01:00 of " + DateToStr(day));
}

TEST_F(KmarktNotifications, LogLinesBesideTheProjectReadAsTabSeparatedRecords)
{
    TKmarktNotification* sent = List().AddDayAHeadSend(46000, 46001);
    auto fail = std::make_unique<TKmarktFailPlanProdNotification>();
    // Has no findings, so its details are empty. The line still ends with the tab before them,
    // which keeps the record at four fields.
    TKmarktNotification* failed = List().Add(std::move(fail));
    auto two = std::make_unique<TKmarktFailPlanProdDailyNotification>();
    // Two findings give two detail lines, which must be joined into one field, or the record would
    // break across lines in the log.
    two->AddFail(46000, "CHP", 5, 4);
    two->AddFail(46001, "CHP", 6, 4);
    TKmarktNotification* daily = List().Add(std::move(two));
    ASSERT_TRUE(sent && failed && daily);
    const QString sentDetail = NotificationStamp(sent->DateTime()) + ": Day-ahead bids sent for period: " +
                               DateToStr(46000) + " - " + DateToStr(46001) + ". ";
    EXPECT_EQ(List().LogLine(*sent),
              NotificationStamp(sent->DateTime()) + "\t[Information]\tDay-ahead bids sent\t" + sentDetail);
    EXPECT_TRUE(List().LogLine(*failed).endsWith("\tPlanned production is not possible\t"));

    // The file read by an outside reader: one record per notification, four fields.
    const QString script = QStringLiteral(R"(
import csv, sys, json
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f, delimiter='\t', quoting=csv.QUOTE_NONE))
print(json.dumps(rows))
)");
    QProcess p;
    // With -c, Python puts the first extra argument in sys.argv[1], which is the log path.
    // QUOTE_NONE makes the reader take quote marks as plain text, so tabs and line ends alone
    // split the file.
    p.start(Python3(), {"-c", script, Log()});
    ASSERT_TRUE(p.waitForFinished(WaitLimitMs));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    ASSERT_EQ(rows.size(), 3);
    const TKmarktNotification* items[] = {sent, failed, daily};
    for (int i = 0; i < 3; ++i) {
        const QJsonArray r = rows[i].toArray();
        // A tab or line break let through in a text would change this count or the number of rows
        // above.
        ASSERT_EQ(r.size(), 4) << i;
        EXPECT_EQ(r[0].toString(), NotificationStamp(items[i]->DateTime())) << i;
        EXPECT_EQ(r[1].toString(), i == 0 ? "[Information]" : "[Warning]") << i;
        EXPECT_EQ(r[2].toString(), Types().GetItem(items[i]->TypeGuid())->DispName) << i;
    }
    EXPECT_EQ(rows[0].toArray()[3].toString(), sentDetail);
    EXPECT_EQ(rows[1].toArray()[3].toString(), "");
    // Each finding starts with a bracket and the joint is ". ", so two findings contain ". ["
    // exactly once.
    EXPECT_EQ(rows[2].toArray()[3].toString().count(". ["), 1);  // two findings on one line
    EXPECT_TRUE(ReadText(Log()).endsWith("\r\n"));
}

TEST_F(KmarktNotifications, AnUnsavedProjectLogsInTheWorkFolderNotTheCurrentFolder)
{
    const QString work = Folder + "/work";
    const QString elsewhere = Folder + "/elsewhere";
    QDir().mkpath(work);
    QDir().mkpath(elsewhere);
    Reg->AXWriteString(QString(), "RootWorkDir", work);
    // An empty file name marks the project as unsaved. It also leaves the log without a base name,
    // which is why the file is called just "_notification.log".
    KVMainList().FCurFilename.clear();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(elsewhere);
    List().AddDayAHeadPerformed();
    // The current folder belongs to the whole process, so it is put back before the checks; a
    // failure there cannot leave later tests in the wrong folder.
    QDir::setCurrent(previous);
    EXPECT_FALSE(QFile::exists(elsewhere + "/_notification.log"));
    EXPECT_TRUE(ReadText(work + "/_notification.log").contains("\tDay-ahead calculation\t"));

    // A saved project logs beside itself, its extension replaced.
    struct TCase {
        const char* Project;
        const char* LogFile;
    };
    // The last extension alone is dropped, so "site.v2.kmp" keeps ".v2". A dot in a folder name is
    // no extension: "/p/a.b/site" just gets the suffix. The names are worked out without touching
    // the disk, so these folders need not exist.
    const TCase cases[] = {{"/p/site.kmpx", "/p/site_notification.log"},
                           {"/p/a.b/site.v2.kmp", "/p/a.b/site.v2_notification.log"},
                           {"/p/a.b/site", "/p/a.b/site_notification.log"}};
    for (const TCase& c : cases) {
        KVMainList().FCurFilename = c.Project;
        EXPECT_EQ(Calc(*CurrentKVMain()).NotificationLogFileName(), c.LogFile);
    }
}

TEST_F(KmarktNotifications, StoredListReadsBackAndAnUnknownClassIsNamed)
{
    TKaloriMarktData& s = Setup(*CurrentKVMain());
    // An empty list is left out of the stored project altogether, so the key appears with the
    // first notification.
    EXPECT_FALSE(Stored(s).contains("Notifications.TKmarktNotifications"));  // empty: no key
    List().AddStarted();
    List().AddProdPlanValueChanged(1, 2, 46000, 46001);
    auto changes = std::make_unique<TKmarktChangedProdPlanNotification>();
    changes->AddChanges(46000, "CHP", 1, 3);
    List().Add(std::move(changes));
    // Gives one item a time other than 0, so the comparison after reading also covers a set
    // acknowledge time.
    List().Items(0)->SetAcknowledgeDateTime(46002);
    const QByteArray bytes = Stored(s);
    EXPECT_TRUE(bytes.contains("Notifications.TKmarktNotifications"));

    TKaloriMarktData back;
    TMemoryStream in(bytes);
    ReadObjectFromStream(in, back, true);
    ASSERT_EQ(back.Notifications().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TKmarktNotification* a = List().Items(i);
        const TKmarktNotification* b = back.Notifications().Items(i);
        // The entries are of different classes, and each must come back as its own. The static
        // casts below rely on exactly this.
        EXPECT_EQ(a->ClassName(), b->ClassName()) << i;
        EXPECT_EQ(a->UID(), b->UID()) << i;
        EXPECT_EQ(a->DateTime(), b->DateTime()) << i;
        EXPECT_EQ(a->AcknowledgeDateTime(), b->AcknowledgeDateTime()) << i;
    }
    EXPECT_EQ(static_cast<const TKmarktChangedProdPlanValueNotification*>(back.Notifications().Items(1))->NewDate,
              46001);
    EXPECT_EQ(static_cast<const TKmarktChangedProdPlanNotification*>(back.Notifications().Items(2))->Changes.size(), 1);
    // The list read back must point to the type table of its own project. A pointer to the
    // source's table would dangle once that project is gone.
    EXPECT_EQ(back.Notifications().FTypes, &back.NotificationTypes());

    // A notification class this program does not know makes the read fail, naming it.
    List().AddSaved();
    const QByteArray withSaved = Stored(s);
    // Done after the bytes were written, since the stored form needs the class name to be in it.
    // The reader then meets a name it cannot create.
    UnRegisterClass(TKmarktSavedNotification::StaticClassInfo());
    TKaloriMarktData reader;
    TMemoryStream bad(withSaved);
    try {
        ReadObjectFromStream(bad, reader, true);
        ADD_FAILURE() << "read an unknown class";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains("Unknown class: TKmarktSavedNotification: CLASS MUST BE REGISTERED!!!"))
            << e.what();
        // The index counts from 0, and three notifications were stored before this one, so the
        // failing entry is number 3.
        EXPECT_TRUE(e.Message().contains("Error in: 3, TKmarktSavedNotification")) << e.what();
    }
    // The register is shared by the whole program, so the class is put back for the tests that
    // follow. The checks above are non-fatal, so a failed one still gets here.
    RegisterClass(TKmarktSavedNotification::StaticClassInfo());
}

TEST_F(KmarktNotifications, TheProgramsEventsReachTheList)
{
    // A failed provider update in trading main mode, and a saved project.
    ASSERT_TRUE(DataProviderServices().InaccessibleDataProvider);
    // The event goes through the hook that the provider code calls, not through the list, so this
    // also shows that the two are connected.
    DataProviderServices().InaccessibleDataProvider("Vendor", "timeout");
    ASSERT_TRUE(KVMainHooks().TradingProjectSaved);
    KVMainHooks().TradingProjectSaved(Folder + "/site.kmp");
    ASSERT_EQ(List().Count(), 2);
    QStringList lines;
    List().Items(0)->GetDetails(lines);
    EXPECT_EQ(lines, QStringList{"Vendor : timeout"});
    EXPECT_EQ(List().Items(1)->ClassName(), "TKmarktSavedNotification");

    // A log that cannot be written does not stop the save: the notification is listed.
    KVMainList().FCurFilename = Folder + "/no/such/folder/site.kmp";
    // The folder does not exist, so the log line cannot be written. Saving a project must not fail
    // for that reason, and the hook keeps the error to itself.
    EXPECT_NO_THROW(KVMainHooks().TradingProjectSaved(KVMainList().FCurFilename));
    EXPECT_EQ(List().Count(), 3);
    // Elsewhere the error reaches whoever added the notification.
    EXPECT_THROW(List().AddDayAHeadPerformed(), Exception);
    // The count rises although the call threw: the notification enters the list before the log is
    // written, so an error from the log does not mean it was not added.
    EXPECT_EQ(List().Count(), 4);
}

TEST_F(KmarktNotifications, TrimmingRemovesOnlyTheOlderOnes)
{
    for (int i = 0; i < 3; ++i) List().AddDayAHeadPerformed();
    // The times are deliberately out of list order: 100, 300, 200. With the limit at 250 the first
    // and last go and the middle one stays, so trimming must look at each item and cannot stop at
    // the first recent one.
    List().Items(0)->FData.DateTime = 100;
    List().Items(2)->FData.DateTime = 200;
    List().Items(1)->FData.DateTime = 300;
    Calc(*CurrentKVMain()).DeleteNotificationsDataOlderThan(250);
    ASSERT_EQ(List().Count(), 1);
    EXPECT_EQ(List().Items(0)->DateTime(), 300);
}

}  // namespace
}  // namespace kx::test
