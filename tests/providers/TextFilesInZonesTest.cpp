// The text-file provider and the partner's plans (read through the same text reader) in
// Copenhagen, New York and Tokyo projects: the files' wall clock, offsets and "Z" land on the
// grid (the zone's standard time; Qt's zone database the oracle), the files of the period's
// days on the file's clock are read, and a time the clock does not repeat is refused with its
// line.
#include "providers/files/DataProviderQorn.h"
#include "trading/providers/DataProviderFileLineReader.h"

#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"
#include "tests/trading/TradingFixture.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>

#include <functional>
#include <memory>

namespace kx::test {
namespace {

TDateTime GridHour(int y, int m, int d, int h = 0) { return EncodeDateTime(y, m, d, h, 0, 0, 0); }

class TextFilesInZones : public TradingFixture {
protected:
    void UseProjectZone(const QTimeZone& Zone)
    {
        KVMainList().Clear();
        AddAlternativeInZone(Zone, 2024);
    }

    // A way of writing a file's times and the provider that reads it.
    struct TKind {
        const char* Name;
        std::function<QString(const QDateTime& Wall)> Time;  // the time of the wall clock's hour
        bool Partner = false;  // the partner's plan files, else the text-file provider's
        bool Plain = true;     // no offset: the autumn's hour is told by its order
    };
    static std::vector<TKind> Kinds()
    {
        return {
            {"text-file provider, its own form on the local clock",
             [](const QDateTime& w) { return w.toString("yyyy-MM-dd HH:mm"); }},
            {"text-file provider, ISO with offsets",
             [](const QDateTime& w) { return w.toOffsetFromUtc(w.offsetFromUtc()).toString(Qt::ISODate); }, false,
             false},
            {"text-file provider, UTC with Z", [](const QDateTime& w) { return w.toUTC().toString("yyyy-MM-ddTHH:mm:ssZ"); },
             false, false},
            {"partner's plans on the local clock", [](const QDateTime& w) { return w.toString("yyyy-MM-dd HH:mm"); }, true},
        };
    }

    // The file of one local day, its lines at the given times valued 1, 2, ... from First.
    void WriteDay(const TKind& K, const QDate& Day, const QStringList& Times, int First = 1)
    {
        QStringList lines;
        if (K.Partner)
            lines << "TIME;ZKW_HEAT_PROD" << "unit;MWh";
        else
            lines << "Time;V";
        for (int i = 0; i < Times.size(); ++i) lines << Times[i] + ";" + QString::number(First + i);
        const QString name = K.Partner ? "fra_qorn/QORN_ZKW_HEAT_PROD_" + Day.addDays(-1).toString("yyyy-MM-dd") + "-1.csv"
                                       : "v_" + Day.toString("yyyyMMdd") + ".csv";
        QDir(Dir.path()).mkpath("fra_qorn");
        QFile f(Dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((lines.join("\n") + "\n").toUtf8());
    }
    // The provider of K reads the grid's period from Start to End; V is its item's series.
    QString Read(const TKind& K, TDateTime Start, TDateTime End, TTimeValue& V)
    {
        std::unique_ptr<TDataProviderBaseData> p;
        if (K.Partner) {
            auto q = std::make_unique<TDataProviderQorn>();
            q->SetQornPath(Dir.path());
            p = std::move(q);
        } else {
            auto t = std::make_unique<TDataProviderFileLineReader>();
            TGenericTextReader& r = t->GenTextReader();
            r.Filename = Dir.path() + "/v_%DATE%.csv";
            r.FnDateFormat = "yyyymmdd";
            r.DateSeparator = "-";
            r.TimeSeparator = ":";
            t->ProviderItems().Add("V", 0);
            p = std::move(t);
        }
        QString emsg;
        if (!p->UpdateProviderData(Start, End, emsg)) return emsg.isEmpty() ? QStringLiteral("failed") : emsg;
        V = p->ProviderItems().GetItemFromName(K.Partner ? "ZKW_HEAT_PROD" : "V")->TS();
        return QString();
    }
    // The points of V from Start on: Hours grid hours valued by Value(g), then nothing but
    // the partner's closing zero at End.
    static void ExpectHours(const TKind& K, const TTimeValue& V, TDateTime Start, int Hours,
                            const std::function<double(int)>& Value)
    {
        ASSERT_EQ(V.Count(), Hours + (K.Partner ? 1 : 0));
        for (int g = 0; g < Hours; ++g) {
            EXPECT_EQ(DateTimeToMilliseconds(V.Times()[size_t(g)]), DateTimeToMilliseconds(IncHour(Start, g))) << g;
            EXPECT_EQ(V.ValuesArray()[size_t(g)], Value(g)) << g;
        }
        if (K.Partner) {
            EXPECT_EQ(DateTimeToMilliseconds(V.Times().back()), DateTimeToMilliseconds(IncHour(Start, Hours)));
            EXPECT_EQ(V.ValuesArray().back(), 0);
        }
    }
    QTemporaryDir Dir;
};

// Local days 30 June to 2 July, hour h of day k valued 100 k + h + 1, one file a day: the
// period's first grid hour holds the hour the wall clock shows then, its last the one after
// local midnight where summer time puts it there (read from the next day's file), nothing
// before or after.
TEST_F(TextFilesInZones, TheirTimesLandOnTheGridWithThePeriodsFirstAndLastHours)
{
    for (const char* zoneName : {"Europe/Copenhagen", "America/New_York", "Asia/Tokyo"}) {
        const QTimeZone qz(zoneName);
        UseProjectZone(qz);
        const int standard = qz.standardTimeOffset(QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()));
        const QDateTime gridStartUtc = QDateTime(QDate(2024, 7, 1), QTime(0, 0), QTimeZone::utc()).addSecs(-standard);
        for (const TKind& k : Kinds()) {
            SCOPED_TRACE(std::string(zoneName) + ", " + k.Name);
            for (int d = 0; d < 3; ++d) {
                QStringList times;
                for (int h = 0; h < 24; ++h) times << k.Time(QDateTime(QDate(2024, 6, 30).addDays(d), QTime(h, 0), qz));
                WriteDay(k, QDate(2024, 6, 30).addDays(d), times, 100 * d + 1);
            }
            TTimeValue v;
            ASSERT_EQ(Read(k, GridHour(2024, 7, 1), GridHour(2024, 7, 2), v), QString());
            ExpectHours(k, v, GridHour(2024, 7, 1), 24, [&](int g) {
                const QDateTime wall = gridStartUtc.addSecs(3600 * g).toTimeZone(qz);
                return 100 * QDate(2024, 6, 30).daysTo(wall.date()) + wall.time().hour() + 1;
            });
        }
    }
}

// The Danish clock changes: 27 October with 02:00 twice (in order) is 25 grid hours, 31 March
// without 02:00 is 23, both in the order written; a time the clock does not repeat (02:00 a
// third time, 01:00 twice in summer) is refused naming its line and the one it repeats.
TEST_F(TextFilesInZones, TheAutumnHourTwiceAndTheSpringGapAndATimeRepeatedElseIsRefused)
{
    const QTimeZone qz("Europe/Copenhagen");
    UseProjectZone(qz);
    struct TDay {
        QDate Day;
        int Hours;       // on the grid
        int FirstGrid;   // the grid hour of local midnight, counted from the day before
    };
    for (const TDay& day : {TDay{QDate(2024, 10, 27), 25, 23}, TDay{QDate(2024, 3, 31), 23, 24}}) {
        // The wall clock's hours of the day, each once (the autumn's 02:00 twice, in order).
        std::vector<QDateTime> walls;
        const QDateTime midnight(day.Day, QTime(0, 0), qz);
        for (int g = 0; g < day.Hours; ++g) walls.push_back(midnight.addSecs(3600 * g));
        for (const TKind& k : Kinds()) {
            SCOPED_TRACE(day.Day.toString(Qt::ISODate).toStdString() + ", " + k.Name);
            QStringList times;
            for (const QDateTime& w : walls) times << k.Time(w);
            WriteDay(k, day.Day, times);
            TTimeValue v;
            const TDateTime start = IncHour(EncodeDate(day.Day.year(), day.Day.month(), day.Day.day()) - 1, day.FirstGrid);
            ASSERT_EQ(Read(k, start, IncHour(start, day.Hours), v), QString());
            ExpectHours(k, v, start, day.Hours, [](int g) { return g + 1; });
            QDir(Dir.path()).removeRecursively();
            QDir().mkpath(Dir.path());
        }
    }
    struct TBad {
        QDate Day;
        std::vector<int> Hours;
        int Again, First;  // the hours' indexes of the time given again and its first
        const char* Says;
    };
    for (const TKind& k : Kinds()) {
        if (!k.Plain) continue;
        for (const TBad& b : {TBad{QDate(2024, 10, 27), {0, 1, 2, 2, 2, 3}, 4, 3,
                                   "Line %1 repeats the time of line %2 (2024-10-27 02:00), which the clock does not "
                                   "repeat there"},
                              TBad{QDate(2024, 7, 1), {0, 1, 1, 2}, 2, 1,
                                   "Line %1 repeats the time of line %2 (2024-07-01 01:00), which the clock does not "
                                   "repeat there"}}) {
            SCOPED_TRACE(b.Day.toString(Qt::ISODate).toStdString() + ", " + k.Name);
            QStringList times;
            for (int h : b.Hours) times << QStringLiteral("%1 %2:00").arg(b.Day.toString("yyyy-MM-dd")).arg(h, 2, 10, QLatin1Char('0'));
            WriteDay(k, b.Day, times);
            // The first data line's number: the header (and the partner's unit line) come first.
            const int head = k.Partner ? 3 : 2;
            TTimeValue v;
            EXPECT_EQ(Read(k, GridHour(2024, b.Day.month(), 1) - 1, GridHour(2024, b.Day.month() + 1, 1), v),
                      QString::fromLatin1(b.Says).arg(head + b.Again).arg(head + b.First));
            QDir(Dir.path()).removeRecursively();
            QDir().mkpath(Dir.path());
        }
    }
}

}  // namespace
}  // namespace kx::test
