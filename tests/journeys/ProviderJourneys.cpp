// A text file of measured values set up as a data provider as a person does it: the data
// tree's "Data providers" node, its "Add" menu's text file reader, the file's name and
// separators typed into the reader's window, and "Update" listing the file's columns.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>

using namespace kx::journey;

namespace {

// The ticked rows of the front window's "Available data:" list, as the person sees them.
QStringList TickedColumns(TPerson& P)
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

KX_JOURNEY(ATextFileReaderIsAddedSetUpAndListsTheFilesColumns)
{
    const QString csv = P.OutputDir() + QStringLiteral("/measured.csv");
    {
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly)) P.Fail(QStringLiteral("cannot write %1").arg(csv));
        f.write("Time;Flow;Temperature\n2024-03-05 06:00;12.5;71\n2024-03-05 07:00;13;72\n");
    }
    BeginNewProject(P);
    P.ClickRow(QStringLiteral("External conditions"));
    P.RightClickRow(QStringLiteral("Data providers"));
    P.Screenshot(QStringLiteral("data-providers-menu"));
    P.ClickPopupRow(QStringLiteral("Add"));
    P.ClickPopupRow(QStringLiteral("Text file reader"));
    // The new reader stands in the list below the node; its window opens on a double click.
    P.DoubleClickRow(QStringLiteral("New Text file reader"));
    P.WaitToSee(QStringLiteral("Filename setup"));
    P.Screenshot(QStringLiteral("new-text-file-reader"));
    P.TypeInto(QStringLiteral("Filename:"), csv);
    P.TypeInto(QStringLiteral("Date separator:"), QStringLiteral("-"));
    P.TypeInto(QStringLiteral("Time separator:"), QStringLiteral(":"));
    P.Click(QStringLiteral("Update"));
    P.WaitToSee(QStringLiteral("Temperature"));
    if (!P.Sees(QStringLiteral("Flow"))) P.Fail(QStringLiteral("\"Flow\" is not listed"));
    // The box of "Flow" ticked with the space key, as the list takes it.
    P.Click(QStringLiteral("Flow"));
    P.Press(QStringLiteral("space"));
    if (TickedColumns(P) != QStringList{QStringLiteral("Flow")})
        P.Fail(QStringLiteral("ticked: [%1]").arg(TickedColumns(P).join(QStringLiteral(", "))));
    P.Screenshot(QStringLiteral("text-file-reader"));
    P.Click(QStringLiteral("OK"));

    // Opened again, the reader keeps its file and its ticked column.
    P.DoubleClickRow(QStringLiteral("New Text file reader"));
    P.WaitToSee(QStringLiteral("Filename setup"));
    if (TickedColumns(P) != QStringList{QStringLiteral("Flow")}) P.Fail(QStringLiteral("\"Flow\" lost its tick"));
    if (P.FieldText(QStringLiteral("Filename:")) != csv)
        P.Fail(QStringLiteral("the file name reads \"%1\"").arg(P.FieldText(QStringLiteral("Filename:"))));
    P.Click(QStringLiteral("Cancel"));

    // The group window: a variable added to the grid.
    P.DoubleClickRow(QStringLiteral("Data providers"));
    P.WaitToSee(QStringLiteral("Variables"));
    P.Click(QStringLiteral("Add"));
    P.WaitToSee(QStringLiteral("Name here"));
    P.Screenshot(QStringLiteral("data-providers"));
    P.Click(QStringLiteral("OK"));
    EndProgram(P);
}

// A stored-procedure reader whose server does not answer: "Test" shows the driver's
// message in an error dialog, and "Update from database" before any procedure is chosen
// says what to do first.
KX_JOURNEY(AStoredProcedureReadersTestNamesAServerThatDoesNotAnswer)
{
    BeginNewProject(P);
    P.ClickRow(QStringLiteral("External conditions"));
    P.RightClickRow(QStringLiteral("Data providers"));
    P.ClickPopupRow(QStringLiteral("Add"));
    P.ClickPopupRow(QStringLiteral("MSSQL Stored Procedure database reader"));
    P.DoubleClickRow(QStringLiteral("New MSSQL Stored Procedure database reader"));
    P.WaitToSee(QStringLiteral("Database setup"));
    // Port 9 of the loopback address: nobody listens there.
    P.TypeInto(QStringLiteral("Server name:"), QStringLiteral("127.0.0.1,9"));
    P.TypeInto(QStringLiteral("Database:"), QStringLiteral("plant"));
    P.TypeInto(QStringLiteral("Username:"), QStringLiteral("operator"));
    P.TypeInto(QStringLiteral("Password:"), QStringLiteral("Journey-Secret-3"));
    P.Screenshot(QStringLiteral("stored-procedure-reader"));
    P.Click(QStringLiteral("Test"));
    P.WaitForWindow(QStringLiteral("Error"));
    const QString shown = P.FrontWindowText();
    if (!shown.contains(QStringLiteral("(error 20009)"))) P.Fail(QStringLiteral("the error reads: %1").arg(shown));
    if (shown.contains(QStringLiteral("Journey-Secret-3"))) P.Fail(QStringLiteral("the password is shown"));
    P.Screenshot(QStringLiteral("test-failed"));
    P.Click(QStringLiteral("OK"));
    P.Click(QStringLiteral("Update from database"));
    P.WaitForWindow(QStringLiteral("Error"));
    if (!P.FrontWindowText().contains(QStringLiteral("You must select stored procedures first. If the dropdown boxes "
                                                     "are empty, click the 'Test' button.")))
        P.Fail(QStringLiteral("the error reads: %1").arg(P.FrontWindowText()));
    P.Screenshot(QStringLiteral("select-procedures-first"));
    P.Click(QStringLiteral("OK"));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}
