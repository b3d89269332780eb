// The database providers set up as a person does it, each from the "Data providers"
// node's "Add" menu: DC's SQL Server provider tested against the TDS stand-in, the SQL
// Server store listing its tables, the SCADA readers on SQL Server and on MySQL (a real
// MariaDB server of the journey's own) listing their signals, one ticked, and the window
// opened again keeping it; a SQL Server or MySQL server that stops answering keeps the
// window waiting with Abort, which ends the wait at once.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"
#include "tests/providers/TdsStandIn.h"
#include "tests/support/FreezeProcess.h"
#include "tests/support/MariaDbServer.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>

#include <csignal>
#include <sys/types.h>

using namespace kx::journey;

namespace {

// Runs each journey against a database server started for it alone, driving the program through
// the texts on its windows. AddProvider leaves the new provider's window in front, and the helpers
// that type, test and tick go on from there. TickAndKeep ends with that window closed, so a
// journey must open the provider again before FrozenServerWaitsWithAbort, which needs it in front
// with the signal already ticked. The helpers find a provider by "New " and its kind, so a journey
// can hold one provider of a kind at a time.
QJsonObject Rows(const char* match, const char* column, QStringList names)
{
    QJsonArray rows;
    // Each name becomes a row of one cell: {"Flow", "Supply temperature"} gives [["Flow"],
    // ["Supply temperature"]].
    for (const QString& n : names) rows.append(QJsonArray{n});
    return QJsonObject{{"match", match}, {"columns", QJsonArray{QJsonArray{column, "nvarchar"}}}, {"rows", rows}};
}

// Whether the front window's signal list shows Name ticked, as the person sees it.
bool ListTicked(TPerson& P, const QString& Name)
{
    // Stays false when there is no front window, no list or no such row, so a missing signal reads
    // as an unticked one.
    bool ticked = false;
    // Qt's widgets may be touched only on the GUI thread. The lambda writes the local by reference
    // and the return reads it, so OnMain has to finish the lambda before it returns.
    P.OnMain([&] {
        QWidget* front = QApplication::activeWindow();
        auto* list = front ? front->findChild<QListWidget*>(QStringLiteral("cblVars")) : nullptr;
        // The items are read, not the painted rows, so a signal scrolled out of view is found too.
        // If two rows had the same text, the last would decide.
        for (int i = 0; list && i < list->count(); ++i)
            if (list->item(i)->text() == Name) ticked = list->item(i)->checkState() == Qt::Checked;
    });
    return ticked;
}

// The first time the node's branch is opened by a click on "External conditions".
void AddProvider(TPerson& P, const QString& Kind, bool First = true)
{
    if (First) P.ClickRow(QStringLiteral("External conditions"));
    P.RightClickRow(QStringLiteral("Data providers"));
    P.ClickPopupRow(QStringLiteral("Add"));
    P.ClickPopupRow(Kind);
    // Kind is both the row of the "Add" menu and, after "New ", the name of the row made, so it
    // has to be the exact text on screen.
    P.DoubleClickRow(QStringLiteral("New ") + Kind);
    P.WaitToSee(QStringLiteral("Database setup"));
}

// Expects the provider's window in front. The username and password are the pair the journeys
// construct their TdsStandIn with; change them together.
void TypeSqlServer(TPerson& P, const kx::test::TdsStandIn& Server, const QString& Database)
{
    P.TypeInto(QStringLiteral("Server name:"), Server.Server());
    P.TypeInto(QStringLiteral("Database:"), Database);
    P.TypeInto(QStringLiteral("Username:"), QStringLiteral("kx"));
    P.TypeInto(QStringLiteral("Password:"), QStringLiteral("Journey-Pw-8"));
}

// "Test": the "Ok" answer, closed with its button, back in the provider's window.
void TestSucceeds(TPerson& P, const QString& Kind)
{
    P.Click(QStringLiteral("Test"));
    P.WaitForWindow(QStringLiteral("Information"));
    // The comparison heeds case, so the caption "OK" of a button would not pass for the answer
    // "Ok".
    if (!P.FrontWindowText().contains(QStringLiteral("Ok")))
        P.Fail(QStringLiteral("the test answered: %1").arg(P.FrontWindowText()));
    P.Screenshot(QStringLiteral("test-ok"));
    P.Click(QStringLiteral("OK"));
    // Without this wait the caller's next click could still meet the message that is closing.
    P.WaitForWindow(QStringLiteral("New ") + Kind);
}

// Expects the provider's window in front with Signal listed and not yet ticked: the space key
// toggles, so a ticked signal would lose its tick here.
void TickAndKeep(TPerson& P, const QString& Kind, const QString& Signal, const QString& Shot)
{
    P.Click(Signal);
    P.Press(QStringLiteral("space"));
    // Checked before "OK" as well as after the reopening, so a failure tells a tick that was never
    // set from one that was not kept.
    if (!ListTicked(P, Signal)) P.Fail(QStringLiteral("\"%1\" is not ticked").arg(Signal));
    P.Screenshot(Shot);
    P.Click(QStringLiteral("OK"));
    P.DoubleClickRow(QStringLiteral("New ") + Kind);
    P.WaitToSee(QStringLiteral("Database setup"));
    if (!ListTicked(P, Signal)) P.Fail(QStringLiteral("\"%1\" lost its tick").arg(Signal));
    // Closes the window without a further change, so callers go on from the main window.
    P.Click(QStringLiteral("Cancel"));
}

// The server freezes (its socket stays open, nothing comes back) while the provider's
// window is open: "Update from database" waits with the status and Abort instead of hanging
// until the time-out, Abort ends the wait at once with its message, the ticked Signal stays,
// and once the server runs again the update reads.
void FrozenServerWaitsWithAbort(TPerson& P, qint64 Pid, const QString& Server, const QString& Window,
                                const QString& Signal, const QString& Shot)
{
    // Frozen before the click, as a running server could answer before the waiting status is seen.
    if (!test::FreezeProcess(Pid)) P.Fail(QStringLiteral("the server could not be frozen"));
    P.Click(QStringLiteral("Update from database"));
    // Abort is clicked only once the status shows, which proves that the call was really waiting.
    P.WaitToSee(QStringLiteral("Waiting for ") + Server);
    P.Screenshot(Shot);
    QElapsedTimer sinceAbort;
    // Started before the click, so the time measured covers the click, the end of the wait and the
    // appearance of the message.
    sinceAbort.start();
    P.Click(QStringLiteral("Abort"));
    P.WaitForWindow(QStringLiteral("Error"));
    const qint64 took = sinceAbort.elapsed();
    const QString aborted = P.FrontWindowText();
    // The message's text is already copied, so the server can run again before the checks, and a
    // failed check on the text or the time does not leave it frozen.
    test::ThawProcess(Pid);
    if (!aborted.contains(QStringLiteral("The call to %1 was aborted by the user").arg(Server)))
        P.Fail(QStringLiteral("the abort reads: %1").arg(aborted));
    if (took > 5000) P.Fail(QStringLiteral("the wait went on for %1 ms after Abort").arg(took));
    P.Click(QStringLiteral("OK"));
    // ListTicked reads whichever window is active, so the provider's window has to be back in
    // front first.
    P.WaitForWindow(Window);
    if (!ListTicked(P, Signal)) P.Fail(QStringLiteral("\"%1\" lost its tick").arg(Signal));
    P.Click(QStringLiteral("Update from database"));
    P.Settle();
    if (P.FrontWindowText().contains(Server) || P.FrontWindowText().contains(QStringLiteral("Unable to connect")))
        P.Fail(QStringLiteral("after the thaw the update reads: %1").arg(P.FrontWindowText()));
}

}  // namespace

KX_JOURNEY(ADCProviderIsSetUpTestedAndKeepsItsPlant)
{
    kx::test::TdsStandIn server(QStringLiteral("kx"), QStringLiteral("Journey-Pw-8"), {});
    if (!server.Started()) P.Fail(QStringLiteral("the TDS stand-in did not start"));
    BeginNewProject(P);
    AddProvider(P, QStringLiteral("DC SQL Server"));
    if (P.FieldText(QStringLiteral("DC name:")) != QStringLiteral("DC")) P.Fail(QStringLiteral("no default DC name"));
    TypeSqlServer(P, server, QStringLiteral("dc"));
    P.TypeInto(QStringLiteral("Plant name:"), QStringLiteral("Town CHP"));
    P.TypeInto(QStringLiteral("Unit name:"), QStringLiteral("CHP1"));
    if (P.Sees(QStringLiteral("Journey-Pw-8"))) P.Fail(QStringLiteral("the password is shown"));
    TestSucceeds(P, QStringLiteral("DC SQL Server"));
    P.Screenshot(QStringLiteral("dc-sql-server"));
    P.Click(QStringLiteral("OK"));
    P.DoubleClickRow(QStringLiteral("New DC SQL Server"));
    P.WaitToSee(QStringLiteral("Database setup"));
    // Read from the window opened again, so the values come from what "OK" kept and not from the
    // fields typed into.
    if (P.FieldText(QStringLiteral("Plant name:")) != QStringLiteral("Town CHP") ||
        P.FieldText(QStringLiteral("Unit name:")) != QStringLiteral("CHP1"))
        P.Fail(QStringLiteral("the plant reads \"%1\"").arg(P.FieldText(QStringLiteral("Plant name:"))));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}

KX_JOURNEY(ASqlServerStoreListsItsTablesAndTakesANewSeries)
{
    kx::test::TdsStandIn server(QStringLiteral("kx"), QStringLiteral("Journey-Pw-8"),
                                {Rows("TABLE_TYPE='BASE TABLE'", "TABLE_NAME", {"Heat demand", "Outdoor"})});
    if (!server.Started()) P.Fail(QStringLiteral("the TDS stand-in did not start"));
    BeginNewProject(P);
    AddProvider(P, QStringLiteral("SQL Server store"));
    TypeSqlServer(P, server, QStringLiteral("store"));
    P.Click(QStringLiteral("Update from database"));
    P.WaitToSee(QStringLiteral("Heat demand"));
    // The apostrophes delimit strings in SQL; the name has to come back in the list exactly as
    // typed.
    P.TypeInto(QStringLiteral("New series name"), QStringLiteral("Prognosis 'A'"));
    P.Click(QStringLiteral("Add series"));
    P.WaitToSee(QStringLiteral("Prognosis 'A'"));
    // Adding a series ticks it without a click, so the toggling in TickAndKeep is done on
    // "Outdoor", which is still unticked.
    if (!ListTicked(P, QStringLiteral("Prognosis 'A'"))) P.Fail(QStringLiteral("the new series is not ticked"));
    TickAndKeep(P, QStringLiteral("SQL Server store"), QStringLiteral("Outdoor"), QStringLiteral("sql-server-store"));
    EndProgram(P);
}

KX_JOURNEY(TheScadaReadersOnSqlServerListTheirSignals)
{
    // One server answers both readers: the first rows are the Brumo signals, the second the Tarsel
    // signals, told apart by their match texts.
    kx::test::TdsStandIn server(QStringLiteral("kx"), QStringLiteral("Journey-Pw-8"),
                                {Rows("RB_HistoryConfig", "HistoryLogSource", {"Flow", "Supply temperature"}),
                                 Rows("Distinct ENAME", "ENAME", {"P1 pressure", "P2 pressure"})});
    if (!server.Started()) P.Fail(QStringLiteral("the TDS stand-in did not start"));
    BeginNewProject(P);
    AddProvider(P, QStringLiteral("SCADA history Brumo SQL Server"));
    TypeSqlServer(P, server, QStringLiteral("sro"));
    P.Click(QStringLiteral("Update from database"));
    P.WaitToSee(QStringLiteral("Supply temperature"));
    // Typed in lower case, so "Supply temperature" stays listed only if the search ignores case.
    // The filter is still on when TickAndKeep clicks the row.
    P.TypeInto(QStringLiteral("Search"), QStringLiteral("supply"));
    if (P.Sees(QStringLiteral("Flow"))) P.Fail(QStringLiteral("the search left \"Flow\" listed"));
    TickAndKeep(P, QStringLiteral("SCADA history Brumo SQL Server"), QStringLiteral("Supply temperature"),
                QStringLiteral("scada-brumo"));

    // False, because the branch was already opened for the first provider.
    AddProvider(P, QStringLiteral("SCADA history Tarsel SQL Server"), false);
    TypeSqlServer(P, server, QStringLiteral("log"));
    P.Click(QStringLiteral("Convert to local time"));
    P.Click(QStringLiteral("Update from database"));
    P.WaitToSee(QStringLiteral("P2 pressure"));
    TickAndKeep(P, QStringLiteral("SCADA history Tarsel SQL Server"), QStringLiteral("P2 pressure"),
                QStringLiteral("scada-tarsel"));
    P.DoubleClickRow(QStringLiteral("New SCADA history Tarsel SQL Server"));
    P.WaitToSee(QStringLiteral("Database setup"));
    if (!P.IsTicked(QStringLiteral("Convert to local time"))) P.Fail(QStringLiteral("the conversion was not kept"));
    FrozenServerWaitsWithAbort(P, server.Pid(), QStringLiteral("the SQL Server ") + server.Server(),
                               QStringLiteral("New SCADA history Tarsel SQL Server"), QStringLiteral("P2 pressure"),
                               QStringLiteral("sql-server-waiting"));
    P.Click(QStringLiteral("Cancel"));
    // The new providers' names are valid data names: nothing is flagged.
    P.Settle();
    if (P.Sees(QStringLiteral("Errors"))) P.Fail(QStringLiteral("the new providers are listed as errors"));
    EndProgram(P);
}

KX_JOURNEY(TheTownPlantsMySqlHistoryListsItsSignals)
{
    kx::test::MariaDbServer db;
    if (!db.Started()) P.Fail(QStringLiteral("MariaDB did not start: %1").arg(db.Error()));
    if (!db.Sql(QStringLiteral("CREATE DATABASE Ovnik_Ostevad; CREATE TABLE Ovnik_Ostevad.Historik (ID INT "
                               "PRIMARY KEY, `TimeStamp` DATETIME, Boiler1 DOUBLE, `Stack temp` DOUBLE);"
                               "CREATE USER 'plant'@'127.0.0.1' IDENTIFIED BY 'Maria-Journey-2';"
                               "GRANT SELECT ON *.* TO 'plant'@'127.0.0.1';")))
        P.Fail(QStringLiteral("the history table was not made"));
    BeginNewProject(P);
    AddProvider(P, QStringLiteral("SCADA history Ovnik MySQL"));
    // Read before the field is overwritten: 3306 is MySQL's standard port, while this server
    // listens on the port given by db.Port().
    if (P.FieldText(QStringLiteral("Port:")) != QStringLiteral("3306")) P.Fail(QStringLiteral("no port offered"));
    P.TypeInto(QStringLiteral("Hostname / IP:"), QStringLiteral("127.0.0.1"));
    P.TypeInto(QStringLiteral("Port:"), QString::number(db.Port()));
    P.TypeInto(QStringLiteral("Database:"), QStringLiteral("Ovnik_Ostevad"));
    P.TypeInto(QStringLiteral("Username:"), QStringLiteral("plant"));
    P.TypeInto(QStringLiteral("Password:"), QStringLiteral("Wrong-Journey-3"));
    P.Click(QStringLiteral("Test"));
    P.WaitForWindow(QStringLiteral("Error"));
    const QString shown = P.FrontWindowText();
    // The server's own reason has to reach the person, but the password typed must not be repeated
    // in it.
    if (!shown.contains(QStringLiteral("Access denied")) || shown.contains(QStringLiteral("Wrong-Journey-3")))
        P.Fail(QStringLiteral("the error reads: %1").arg(shown));
    P.Screenshot(QStringLiteral("mysql-wrong-password"));
    P.Click(QStringLiteral("OK"));
    P.WaitForWindow(QStringLiteral("New SCADA history Ovnik MySQL"));
    P.TypeInto(QStringLiteral("Password:"), QStringLiteral("Maria-Journey-2"));
    TestSucceeds(P, QStringLiteral("SCADA history Ovnik MySQL"));
    P.Click(QStringLiteral("Update from database"));
    P.WaitToSee(QStringLiteral("Stack temp"));
    // Checked only after "Stack temp" has appeared; on a list not yet filled the check would pass
    // without proving anything.
    if (P.Sees(QStringLiteral("TimeStamp"))) P.Fail(QStringLiteral("the time column is listed as a signal"));
    TickAndKeep(P, QStringLiteral("SCADA history Ovnik MySQL"), QStringLiteral("Stack temp"),
                QStringLiteral("scada-ovnik"));

    P.DoubleClickRow(QStringLiteral("New SCADA history Ovnik MySQL"));
    P.WaitToSee(QStringLiteral("Database setup"));
    // The phrase names the host without the port, and has to match the wording of the status and
    // of the abort message.
    FrozenServerWaitsWithAbort(P, db.Pid(), QStringLiteral("the MySQL server 127.0.0.1"),
                               QStringLiteral("New SCADA history Ovnik MySQL"), QStringLiteral("Stack temp"),
                               QStringLiteral("mysql-waiting"));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}
