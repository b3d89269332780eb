// A local SQLite store set up as a data provider as a person does it: the "Data providers"
// node's "Add" menu, the store file typed into the new provider's window, "Update" listing
// the store's series (the store made beforehand by the sqlite3 program), one of them
// ticked, and the window opened again keeping both.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QProcess>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>

using namespace kx::journey;

namespace {

// The ticked rows of the front window's "Available data:" list, as the person sees them.
QStringList TickedSeries(TPerson& P)
{
    QStringList ticked;
    P.OnMain([&] {
        QWidget* front = QApplication::activeWindow();
        auto* list = front ? front->findChild<QListWidget*>(QStringLiteral("cblVars")) : nullptr;
        for (int i = 0; list && i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked) ticked << list->item(i)->text();
    });
    return ticked;
}

}  // namespace

KX_JOURNEY(ASqliteStoreIsAddedGivenItsFileAndListsTheStoresSeries)
{
    const QString store = P.OutputDir() + QStringLiteral("/plant store.db");
    {
        QProcess sqlite3;
        sqlite3.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), store});
        if (!sqlite3.waitForStarted()) P.Fail(QStringLiteral("sqlite3 did not start"));
        sqlite3.write("CREATE TABLE Outdoor (TimeStamp TIMESTAMP NOT NULL PRIMARY KEY, Value Flow NOT NULL);"
                      "INSERT INTO Outdoor VALUES ('2024-03-05', -4.5), ('2024-03-05 01:00:00', -5);"
                      "CREATE TABLE \"Heat demand\" (TimeStamp TIMESTAMP NOT NULL PRIMARY KEY, Value Flow NOT NULL);"
                      "CREATE TABLE BlockBid_7 (StartTimeStamp TIMESTAMP NOT NULL PRIMARY KEY,"
                      " EndTimeStamp TIMESTAMP NOT NULL, Price Flow NOT NULL, Amount Flow NOT NULL);");
        sqlite3.closeWriteChannel();
        if (!sqlite3.waitForFinished() || sqlite3.exitCode() != 0) P.Fail(QStringLiteral("sqlite3 failed"));
    }
    BeginNewProject(P);
    P.ClickRow(QStringLiteral("External conditions"));
    P.RightClickRow(QStringLiteral("Data providers"));
    P.ClickPopupRow(QStringLiteral("Add"));
    P.ClickPopupRow(QStringLiteral("SQLite store"));
    P.DoubleClickRow(QStringLiteral("New SQLite store"));
    P.WaitToSee(QStringLiteral("Store file"));
    P.Screenshot(QStringLiteral("new-sqlite-store"));
    P.TypeInto(QStringLiteral("Store file:"), store);
    P.Click(QStringLiteral("Update"));
    P.WaitToSee(QStringLiteral("Heat demand"));
    if (!P.Sees(QStringLiteral("Outdoor"))) P.Fail(QStringLiteral("\"Outdoor\" is not listed"));
    if (P.Sees(QStringLiteral("BlockBid_7"))) P.Fail(QStringLiteral("the bid table is listed as a series"));
    P.Click(QStringLiteral("Outdoor"));
    P.Press(QStringLiteral("space"));
    if (TickedSeries(P) != QStringList{QStringLiteral("Outdoor")})
        P.Fail(QStringLiteral("ticked: [%1]").arg(TickedSeries(P).join(QStringLiteral(", "))));
    P.Screenshot(QStringLiteral("sqlite-store"));
    P.Click(QStringLiteral("OK"));

    // Opened again, the provider keeps its file and its ticked series.
    P.DoubleClickRow(QStringLiteral("New SQLite store"));
    P.WaitToSee(QStringLiteral("Store file"));
    if (P.FieldText(QStringLiteral("Store file:")) != store)
        P.Fail(QStringLiteral("the store file reads \"%1\"").arg(P.FieldText(QStringLiteral("Store file:"))));
    if (TickedSeries(P) != QStringList{QStringLiteral("Outdoor")}) P.Fail(QStringLiteral("\"Outdoor\" lost its tick"));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}
