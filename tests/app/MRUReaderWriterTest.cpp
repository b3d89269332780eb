#include "app/MRUReaderWriter.h"

#include "app/Startup.h"
#include "foundation/QELVerRegDm.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace kx {
namespace {

class MRUList : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder("mru");
        TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
        FStartup = std::make_unique<TStartup>([](const QString&) {});
        FStartup->InitUnits();
    }
    void TearDown() override
    {
        FStartup.reset();
        TRegistryStore::SetDefaultFileName(QString());
    }
    QString File(const QString& Name)
    {
        const QString path = FDir + "/" + Name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
    static QStringList Stored(const char* List = TMRUReaderWriter::ListName)
    {
        QStringList l;
        QELVerReg()->ReadStringList(QLatin1String(List), l);
        return l;
    }
    static void Store(const QStringList& Lines, const char* List = TMRUReaderWriter::ListName)
    {
        QELVerReg()->WriteStringList(QLatin1String(List), Lines);
    }
    static QStringList Locations()
    {
        QStringList l;
        for (const TMRUItem& i : TMRUReaderWriter().GetMRUItems()) l << i.Location;
        return l;
    }

    QString FDir;
    std::unique_ptr<TStartup> FStartup;
};

TEST_F(MRUList, OpeningMovesAFileToTheTopAndKeepsFifty)
{
    const QString a = File("a.kxpx"), b = File("b.kxpx");
    QStringList files, dates;
    const TMRUReaderWriter rw;
    rw.WriteMRUItems(files, dates, a);
    rw.WriteMRUItems(files, dates, b);
    // The same file in other letters moves to the top with the new spelling.
    const QString upper = FDir + "/A.KXPX";
    rw.WriteMRUItems(files, dates, upper);
    EXPECT_EQ(files, (QStringList{upper, b}));
    ASSERT_EQ(Stored().size(), 2);
    EXPECT_TRUE(Stored()[0].startsWith(upper + "%"));
    for (int i = 0; i < 60; ++i) rw.WriteMRUItems(files, dates, File(QStringLiteral("f%1.kxpx").arg(i)));
    EXPECT_EQ(files.size(), TMRUReaderWriter::MaxItems);
    EXPECT_EQ(dates.size(), files.size());
    EXPECT_EQ(Stored().size(), TMRUReaderWriter::MaxItems);
    EXPECT_EQ(files.front(), FDir + "/f59.kxpx");
    EXPECT_EQ(files.back(), FDir + "/f10.kxpx");
}

TEST_F(MRUList, ReadingMergesTheOlderListAndDropsVanishedFiles)
{
    const QString kept = File("kept.kxpx"), old = File("old.kxpx");
    const TDateTime when = EncodeDateTime(2024, 3, 5, 14, 30, 15, 250);
    // A numeric regional date, as the reader can take it back.
    const TFormatSettings saved = FormatSettings();
    TFormatSettings regional = saved;
    regional.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    regional.DateSeparator = QLatin1Char('.');
    regional.LongTimeFormat = QStringLiteral("hh:nn:ss");
    SetFormatSettings(regional);
    TFinally restore([&saved] { SetFormatSettings(saved); });
    Store({kept + "%" + DateTimeToStr(when),           // the regional text the main window passes back
           FDir + "/gone.kxpx%2024-01-01T00:00:00.000Z",  // a file gone from an existing folder
           QStringLiteral("Q:\\Plans\\share.kxpx"),     // a drive this system does not have: kept
           FDir + "/kept%such.kxpx%1"});                   // cut at the first "%": a path that is no file
    // The older list's lines are skipped when the same line (in any letters) or the same
    // path is there already.
    Store({(kept + "%" + DateTimeToStr(when)).toUpper(), kept, old}, TMRUReaderWriter::OlderListName);
    const std::vector<TMRUItem> items = TMRUReaderWriter().GetMRUItems();
    QStringList locations;
    for (const TMRUItem& i : items) locations << i.Location;
    EXPECT_EQ(locations, (QStringList{kept, QStringLiteral("Q:\\Plans\\share.kxpx"), old}));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Name, "kept.kxpx");
    EXPECT_NEAR(items[0].Date, EncodeDateTime(2024, 3, 5, 14, 30, 15, 0), 1.0 / 86400);
    EXPECT_EQ(items[1].Name, "share.kxpx");
    EXPECT_EQ(items[1].Date, TMRUReaderWriter::UnknownDate());
    EXPECT_EQ(items[2].Date, TMRUReaderWriter::UnknownDate());
    // Reading rewrites nothing.
    EXPECT_EQ(Stored().size(), 4);
}

TEST_F(MRUList, DateTextsAreIso8601InLocalTimeAndReadBackByPython)
{
    const QDateTime local(QDate(2025, 7, 1), QTime(9, 5, 7, 45), Qt::LocalTime);
    const QString text = TMRUReaderWriter::IsoLocalText(local);
    EXPECT_TRUE(text.startsWith("2025-07-01T09:05:07.045")) << text.toStdString();
    // Python gives the same instant.
    QProcess py;
    py.start(test::Python3(), {"-c", "import sys,datetime;print(int(datetime.datetime.fromisoformat(sys.argv[1].replace('Z','+00:00')).timestamp()*1000))",
                               text});
    ASSERT_TRUE(py.waitForFinished(test::WaitLimitMs));
    EXPECT_EQ(py.readAllStandardOutput().trimmed().toLongLong(), local.toMSecsSinceEpoch());
    EXPECT_NEAR(TMRUReaderWriter::DateOfText(text), QDateTimeToDateTime(local), 1e-8);
    // An offset or "Z" is read in local time.
    const QDateTime utc(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC);
    EXPECT_NEAR(TMRUReaderWriter::DateOfText(QStringLiteral("2025-01-02T03:04:05.000Z")),
                QDateTimeToDateTime(utc.toLocalTime()), 1e-8);
    EXPECT_EQ(TMRUReaderWriter::DateOfText(QStringLiteral("not a date")), TMRUReaderWriter::UnknownDate());
    // The import's whole list: local time with its offset ("Z" in UTC), items without a
    // location left out; the dates read back unchanged in any zone.
    const TDateTime d = EncodeDateTime(2023, 12, 31, 23, 59, 58, 7);
    TMRUReaderWriter().WriteMRUItems({{"a", d, FDir + "/a.kxpx"}, {"none", d, QString()}, {"b", d, FDir + "/b.kxpx"}});
    const QString written = TMRUReaderWriter::IsoLocalText(DateTimeToLocalQDateTime(d));
    EXPECT_TRUE(written.startsWith("2023-12-31T23:59:58.007")) << written.toStdString();
    EXPECT_EQ(Stored(), (QStringList{FDir + "/a.kxpx%" + written, FDir + "/b.kxpx%" + written}));
    EXPECT_NEAR(TMRUReaderWriter::DateOfText(written), d, 1e-8);
}

}  // namespace
}  // namespace kx
