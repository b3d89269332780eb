// The clock of a series: a planner in Denmark sets the project's zone, imports a price
// file whose ISO times carry their offsets (or "Z") and finds each value at its instant on
// the grid, the project zone's standard time, which the table's head and "Copy all" name;
// the energy-conversion file of a calculated Danish plant names the same clock in its head.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include "platform/rtl/DateUtils.h"
#include "timeseries/AXTimezone.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ui/TimeSeriesTableModel.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>

#include <thread>

using namespace kx::journey;

namespace {

void ExpectClock(TPerson& P, bool Ok, const QString& What, const QString& Shown)
{
    if (!Ok) P.Fail(QStringLiteral("%1; the screen said: \"%2\"").arg(What, Shown));
}

}  // namespace

KX_JOURNEY(IsoTimesWithOffsetsLandAtTheirInstantsOnTheNamedClock)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("prices.csv"));
    {
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly)) P.Fail(QStringLiteral("cannot write ") + csv);
        // The spring's first summer hour, a July hour and the autumn's repeated 02:00
        // twice, each with its offset; one in UTC.
        f.write("Time;Price\n2026-03-29T00:00:00Z;10\n2026-03-29T03:00:00+02:00;11\n2026-07-01T14:00:00+02:00;12\n"
                "2026-10-25T02:00:00+02:00;13\n2026-10-25T02:00:00+01:00;14\n");
    }
    BeginNewProject(P);
    // The project's zone: Denmark's.
    QString danish;
    P.OnMain([&] { danish = kx::AXTimezones().DisplayNameFromID(QStringLiteral("Romance Standard Time")); });
    P.Click(QStringLiteral("Project Setup"));
    P.Click(QStringLiteral("External Conditions"));
    P.Choose(QStringLiteral("Time zone"), danish);
    P.Screenshot(QStringLiteral("time-zone"));
    P.Press(QStringLiteral("Escape"));
    P.ClickRow(QStringLiteral("External conditions"));
    P.Click(QStringLiteral("Time series"));
    P.WaitForWindow(QStringLiteral("New Time series"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Spot price"));
    P.TypeInto(QStringLiteral("Symbol"), QStringLiteral("SPOT"));
    P.TypeInto(QStringLiteral("Unit"), QStringLiteral("EUR/MWh"));
    P.Click(QStringLiteral("Paste Wizard"));
    P.WaitForWindow(QStringLiteral("Import Wizard"));
    P.TypeInto(QStringLiteral("File name"), csv);
    P.Press(QStringLiteral("Tab"));
    // The one line of what was moved, above the preview.
    // The UTC hour moves later, the three summer hours earlier, the autumn's +01:00 not at all.
    P.WaitToSee(QStringLiteral("Times with an offset read at their instants: 3 time(s) moved 1 hour earlier, 1 time(s) "
                               "moved 1 hour later onto standard time, UTC+01:00"));
    const QString said = P.FrontWindowText();
    P.Screenshot(QStringLiteral("wizard"));
    ExpectClock(P, said.contains(QStringLiteral("onto standard time, UTC+01:00")), QStringLiteral("the wizard named no clock"),
           said);
    P.Click(QStringLiteral("Import"));
    P.Click(QStringLiteral("Yes"));
    P.WaitForWindow(QStringLiteral("New Time series"));
    P.Screenshot(QStringLiteral("table"));

    // Each value at its instant, one hour after UTC all year.
    const QString dateColumn = QStringLiteral("Date (standard time, UTC+01:00)");
    const struct {
        int Month, Day, Hour;
        const char* Value;
    } rows[] = {{3, 29, 1, "10"}, {3, 29, 2, "11"}, {7, 1, 13, "12"}, {10, 25, 1, "13"}, {10, 25, 2, "14"}};
    for (int i = 0; i < 5; ++i) {
        const auto& r = rows[i];
        QString wanted;
        P.OnMain([&] { wanted = kx::TTimeSeriesTableModel::DateText(kx::EncodeDateTime(2026, r.Month, r.Day, r.Hour, 0, 0, 0)); });
        const QString row = QString::number(i + 1);
        const QString shown = P.CellText(row, dateColumn);
        ExpectClock(P, shown == wanted, QStringLiteral("row %1 is not at %2").arg(row, wanted), shown);
        const QString value = P.CellText(row, QStringLiteral("SPOT [EUR/MWh]"));
        ExpectClock(P, value.toDouble() == QString::fromLatin1(r.Value).toDouble(),
               QStringLiteral("row %1 holds no %2").arg(row, QString::fromLatin1(r.Value)), value);
    }
    // "Copy all" names the clock in its head.
    P.Click(QStringLiteral("Copy all"));
    QString copied;
    P.OnMain([&] { copied = QApplication::clipboard()->text(); });
    ExpectClock(P, copied.startsWith(QStringLiteral("Date\tTime (standard time, UTC+01:00)\tValue\r\n")),
           QStringLiteral("Copy all names no clock"), copied.left(80));
    P.Click(QStringLiteral("OK"));
    EndProgram(P);
}

// A planner ticks "Time series is in daylight saving time" for a price series and imports
// prices of the autumn's change day with both 02:00 hours: the summer clock shows that hour
// once, so the series keeps both on its standard time, says so, and is no longer marked
// (once the second hour wrote over the first without a word).
KX_JOURNEY(BothAutumnHoursImportedIntoASummerTimeSeriesAreKeptOnItsStandardTime)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("autumn.csv"));
    {
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly)) P.Fail(QStringLiteral("cannot write ") + csv);
        f.write("Time;Price\n2026-10-25T01:00:00+02:00;20\n2026-10-25T02:00:00+02:00;21\n2026-10-25T02:00:00+01:00;22\n"
                "2026-10-25T03:00:00+01:00;23\n");
    }
    BeginNewProject(P);
    QString danish;
    P.OnMain([&] { danish = kx::AXTimezones().DisplayNameFromID(QStringLiteral("Romance Standard Time")); });
    P.Click(QStringLiteral("Project Setup"));
    P.Click(QStringLiteral("External Conditions"));
    P.Choose(QStringLiteral("Time zone"), danish);
    P.Press(QStringLiteral("Escape"));
    P.ClickRow(QStringLiteral("External conditions"));
    P.Click(QStringLiteral("Time series"));
    P.WaitForWindow(QStringLiteral("New Time series"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Spot price"));
    P.TypeInto(QStringLiteral("Symbol"), QStringLiteral("SPOT"));
    P.TypeInto(QStringLiteral("Unit"), QStringLiteral("EUR/MWh"));
    const QString summer = QStringLiteral("Time series is in daylight saving time");
    P.Click(summer);
    ExpectClock(P, P.IsTicked(summer), QStringLiteral("the box is not ticked"), summer);
    P.Click(QStringLiteral("Paste Wizard"));
    P.WaitForWindow(QStringLiteral("Import Wizard"));
    P.TypeInto(QStringLiteral("File name"), csv);
    P.Press(QStringLiteral("Tab"));
    // The two summer hours move an hour earlier, the autumn's standard 02:00 and 03:00 stay.
    P.WaitToSee(QStringLiteral("Times with an offset read at their instants: 2 time(s) moved 1 hour earlier onto standard "
                               "time, UTC+01:00"));
    P.Click(QStringLiteral("Import"));
    P.Click(QStringLiteral("Yes"));
    P.WaitForWindow(QStringLiteral("Information"));
    const QString told = P.FrontWindowText();
    P.Screenshot(QStringLiteral("summer-time-both-autumn-hours-told"));
    ExpectClock(P, told.contains(QStringLiteral("keeps them on standard time, UTC+01:00 and is no longer marked \"Time series "
                                                "is in daylight saving time\"")),
                QStringLiteral("the message names no clock"), told);
    P.Click(QStringLiteral("OK"));
    P.WaitForWindow(QStringLiteral("New Time series"));
    P.Screenshot(QStringLiteral("summer-time-both-autumn-hours"));
    ExpectClock(P, !P.IsTicked(summer), QStringLiteral("the series is still marked as in summer time"), summer);
    // The four hours at their instants on standard time: 00:00, 01:00, 02:00, 03:00.
    const QString dateColumn = QStringLiteral("Date (standard time, UTC+01:00)");
    for (int i = 0; i < 4; ++i) {
        QString wanted;
        P.OnMain([&] { wanted = kx::TTimeSeriesTableModel::DateText(kx::EncodeDateTime(2026, 10, 25, i, 0, 0, 0)); });
        // The import takes the new series' own line of 0.
        const QString row = QString::number(i + 1);
        const QString shown = P.CellText(row, dateColumn);
        const QString value = P.CellText(row, QStringLiteral("SPOT [EUR/MWh]"));
        ExpectClock(P, shown == wanted && value.toDouble() == 20 + i,
                    QStringLiteral("row %1 is not %2 = %3").arg(row, wanted).arg(20 + i), shown + QStringLiteral(" = ") + value);
    }
    P.Click(QStringLiteral("OK"));
    EndProgram(P);
}

// The DistrictHeating example (zone Romance) calculated for its chart and its energy
// conversion exported by month to the file the set-up proposes: the file's head names the
// clock of the rows' Start and End.
KX_JOURNEY(TheEnergyConversionFileOfADanishPlantNamesItsClock)
{
    const QString project = ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx"));
    const QString csv = QFileInfo(project).dir().filePath(QFileInfo(project).completeBaseName() + QStringLiteral(".csv"));
    QFile::remove(csv);
    OpenProject(P, project);
    ClickTab(P, QStringLiteral("Home"));
    P.Click(QStringLiteral("Production, graphic"));
    P.WaitForWindow(QStringLiteral("Production, graphic"), 120000);
    P.Settle();
    P.Click(QStringLiteral("Export energy"));
    P.WaitForWindow(QStringLiteral("Export energy conversion setup"));
    P.Click(QStringLiteral("Month"));
    P.Click(QStringLiteral("Save as file (csv)"));
    P.Settle();
    P.Screenshot(QStringLiteral("export-setup"));
    P.Click(QStringLiteral("OK"));
    QStringList head;
    for (int i = 0; i < 100 && head.size() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QFile f(csv);
        if (f.open(QIODevice::ReadOnly)) head = QString::fromUtf8(f.readAll()).remove(QLatin1Char('\r')).split(QLatin1Char('\n')).mid(0, 3);
    }
    if (head.size() < 3) P.Fail(QStringLiteral("the export did not write ") + csv);
    // The third line heads the rows: "Start (clock)", "End (clock)".
    const QString clock = QStringLiteral(" (standard time, UTC+01:00)");
    ExpectClock(P, head[2].startsWith(QStringLiteral("Start") + clock) && head[2].endsWith(QStringLiteral("End") + clock),
                QStringLiteral("the export's head names no Danish clock"), head.join(QStringLiteral(" | ")));
    // The export's notice goes by itself; then the chart and the program close.
    for (int i = 0; i < 100 && P.Sees(QStringLiteral("Energy conversion exported to")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CloseWindows(P, QStringLiteral("Production, graphic"));
    EndProgram(P);
}

// A planner keeps UTC prices in a series of its own zone UTC in a Danish project: the table
// names the series' own clock, and "Copy all" then "Paste" into a series of the project's
// zone puts the price an hour after its UTC stamp, on the grid hour the calculation gives it.
KX_JOURNEY(AUtcSeriesCopiedIntoAProjectZoneSeriesKeepsItsGridHour)
{
    BeginNewProject(P);
    QString danish, utc;
    P.OnMain([&] {
        danish = kx::AXTimezones().DisplayNameFromID(QStringLiteral("Romance Standard Time"));
        utc = kx::AXTimezones().DisplayNameFromID(QStringLiteral("UTC"));
    });
    P.Click(QStringLiteral("Project Setup"));
    P.Click(QStringLiteral("External Conditions"));
    P.Choose(QStringLiteral("Time zone"), danish);
    P.Press(QStringLiteral("Escape"));
    P.ClickRow(QStringLiteral("External conditions"));
    P.Click(QStringLiteral("Time series"));
    P.WaitForWindow(QStringLiteral("New Time series"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Spot UTC"));
    P.TypeInto(QStringLiteral("Symbol"), QStringLiteral("SPOTUTC"));
    P.TypeInto(QStringLiteral("Unit"), QStringLiteral("EUR/MWh"));
    P.Click(QStringLiteral("Different time zone"));
    P.Click(QStringLiteral("Edit"));
    P.WaitForWindow(QStringLiteral("Select time zone"));
    P.Choose(QStringLiteral("Time zone"), utc);
    P.Click(QStringLiteral("Ok"));
    P.WaitForWindow(QStringLiteral("New Time series"));
    // The new series' line at the calculation's start, under the series' own clock.
    kx::TDateTime start = 0;
    QString startText, hourLater;
    P.OnMain([&] {
        start = kx::GetExtCondCalc()->CalcStartTime();
        startText = kx::TTimeSeriesTableModel::DateText(start);
        hourLater = kx::TTimeSeriesTableModel::DateText(kx::IncHour(start, 1));
    });
    const QString utcColumn = QStringLiteral("Date (standard time, UTC+00:00)");
    const QString shown = P.CellText(QStringLiteral("1"), utcColumn);
    ExpectClock(P, shown == startText, QStringLiteral("the UTC series' line is not at %1").arg(startText), shown);
    P.DoubleClickCell(QStringLiteral("1"), QStringLiteral("SPOTUTC [EUR/MWh]"));
    P.Press(QStringLiteral("Ctrl+A"));
    P.Type(QStringLiteral("42"));
    P.Press(QStringLiteral("Enter"));
    P.Screenshot(QStringLiteral("utc-series"));
    P.Click(QStringLiteral("Copy all"));
    QString copied;
    P.OnMain([&] { copied = QApplication::clipboard()->text(); });
    ExpectClock(P, copied.startsWith(QStringLiteral("Date\tTime (standard time, UTC+00:00)\tValue\r\n")),
                QStringLiteral("Copy all names no UTC clock"), copied.left(80));
    P.Click(QStringLiteral("OK"));

    P.Click(QStringLiteral("Time series"));
    P.WaitForWindow(QStringLiteral("New Time series"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Spot"));
    P.TypeInto(QStringLiteral("Symbol"), QStringLiteral("SPOT"));
    P.TypeInto(QStringLiteral("Unit"), QStringLiteral("EUR/MWh"));
    P.Click(QStringLiteral("Paste"));
    const QString gridColumn = QStringLiteral("Date (standard time, UTC+01:00)");
    P.Screenshot(QStringLiteral("project-zone-series"));
    // The new series' own line of 0 at the start stays; the pasted price is an hour later.
    bool found = false;
    QString rows;
    for (const char* row : {"1", "2"}) {
        const QString date = P.CellText(QString::fromLatin1(row), gridColumn);
        const QString value = P.CellText(QString::fromLatin1(row), QStringLiteral("SPOT [EUR/MWh]"));
        rows += date + QStringLiteral(" = ") + value + QStringLiteral("; ");
        found = found || (date == hourLater && value.toDouble() == 42);
    }
    ExpectClock(P, found, QStringLiteral("the pasted 42 is not at %1").arg(hourLater), rows);
    P.Click(QStringLiteral("OK"));
    EndProgram(P);
}
