// Providers on a folder of files set up as a person does it: the "Data providers" node's
// "Add" menu, the folder or file typed into the new provider's window, and a new time
// series that takes one of the provider's series through its "Data provider" boxes and
// "Get data" (the period asked in its dialog). The folder store (its "Update" listing the
// folder's series), the partner's exchange folder (its production plan) and the network
// simulation's result file (read when the project calculates).
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>

#include "platform/rtl/DateUtils.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"
#include "timeseries/ExtCondCalc.h"

using namespace kx;
using namespace kx::journey;

namespace {

void WriteFile(TPerson& P, const QString& Path, const QByteArray& Text)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly)) P.Fail(QStringLiteral("cannot write %1").arg(Path));
    f.write(Text);
}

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

void AddProvider(TPerson& P, const QString& Kind)
{
    P.ClickRow(QStringLiteral("External conditions"));
    P.RightClickRow(QStringLiteral("Data providers"));
    P.ClickPopupRow(QStringLiteral("Add"));
    P.ClickPopupRow(Kind);
    P.DoubleClickRow(QStringLiteral("New ") + Kind);
}

// A new time series that takes Item of the provider for the calculation period; its
// table's row Row shows Expected (row 1 is the new series' own first line at the period's
// start, which a fetched point of that time takes over; the other fetched points follow
// it, each time stamp once). Shot names the screenshot.
void SeriesFromProvider(TPerson& P, const QString& Provider, const QString& Item, const QString& Row,
                        const QString& Expected, const QString& Shot)
{
    // The external conditions stay chosen after the provider's window; a click on them
    // again would close their list.
    if (!P.Sees(QStringLiteral("Data providers"))) P.ClickRow(QStringLiteral("External conditions"));
    P.Click(QStringLiteral("Time series"));
    P.WaitForWindow(QStringLiteral("New Time series"));
    P.TypeInto(QStringLiteral("Name"), Item);
    P.Choose(QStringLiteral("Data provider"), Provider);
    P.Choose(QStringLiteral("Data provider data"), Item);
    P.Click(QStringLiteral("Get data"));
    P.WaitForWindow(QStringLiteral("Select start and end time"));
    P.Click(QStringLiteral("Ok"));
    P.WaitForWindow(QStringLiteral("New Time series"));
    // The new series keeps the default symbol "TS" and no unit.
    const QString shown = P.CellText(Row, QStringLiteral("TS []"));
    if (shown != Expected) P.Fail(QStringLiteral("row %1 of the series shows \"%2\"").arg(Row, shown));
    P.Screenshot(Shot);
    P.Click(QStringLiteral("OK"));
}

}  // namespace

KX_JOURNEY(AFolderStoreIsAddedListsItsSeriesAndFeedsANewTimeSeries)
{
    BeginNewProject(P);
    const TDateTime day = FirstDay(P);
    const QString folder = P.OutputDir() + QStringLiteral("/store");
    const QString date = FormatDateTime(QStringLiteral("dd-mm-yyyy"), day);
    // The store's files as another program leaves them: the date, then time and value.
    WriteFile(P, folder + QStringLiteral("/Outdoor_") + date + QStringLiteral(".txt"),
              (date + QStringLiteral("\n06:00\t-4.5\n07:00\t-5.25\n")).toUtf8());
    WriteFile(P, folder + QStringLiteral("/Heat demand_") + date + QStringLiteral(".txt"),
              (date + QStringLiteral("\n06:00\t12\n")).toUtf8());
    AddProvider(P, QStringLiteral("Folder store"));
    P.WaitToSee(QStringLiteral("Store folder"));
    P.TypeInto(QStringLiteral("Folder:"), folder);
    P.Click(QStringLiteral("Update"));
    P.WaitToSee(QStringLiteral("Heat demand"));
    P.Click(QStringLiteral("Outdoor"));
    P.Press(QStringLiteral("space"));
    if (TickedSeries(P) != QStringList{QStringLiteral("Outdoor")}) P.Fail(QStringLiteral("\"Outdoor\" is not ticked"));
    P.Screenshot(QStringLiteral("folder-store"));
    P.Click(QStringLiteral("OK"));
    SeriesFromProvider(P, QStringLiteral("New Folder store"), QStringLiteral("Outdoor"), QStringLiteral("3"),
                       QStringLiteral("-5.2500"), QStringLiteral("series-from-folder-store"));
    EndProgram(P);
}

KX_JOURNEY(APartnersExchangeFolderIsSetUpAndItsPlanFeedsANewTimeSeries)
{
    BeginNewProject(P);
    const TDateTime day = FirstDay(P);
    const QString folder = P.OutputDir() + QStringLiteral("/exchange");
    // The partner's production plan of the first day, sent the day before.
    const QString stamp = FormatDateTime(QStringLiteral("yyyy-mm-dd"), day);
    WriteFile(P,
              folder + QStringLiteral("/fra_qorn/QORN_ZKW_HEAT_PROD_") +
                  FormatDateTime(QStringLiteral("yyyy-mm-dd"), day - 1) + QStringLiteral("-0800.csv"),
              (QStringLiteral("TIME;ZKW_HEAT_PROD;ZKW_HEAT_PROD_AKK\r\n;MWh;MWh\r\n") + stamp +
               QStringLiteral(" 06:00;5,5;1\r\n") + stamp + QStringLiteral(" 07:00;6,75;1\r\n"))
                  .toUtf8());
    AddProvider(P, QStringLiteral("Partner file exchange"));
    P.WaitToSee(QStringLiteral("Exchange folder"));
    P.TypeInto(QStringLiteral("Folder:"), folder);
    P.TypeInto(QStringLiteral("Plant prefix:"), QStringLiteral("ZKW"));
    P.Screenshot(QStringLiteral("partner-file-exchange"));
    P.Click(QStringLiteral("OK"));
    SeriesFromProvider(P, QStringLiteral("New Partner file exchange"), QStringLiteral("ZKW_HEAT_PROD"),
                       QStringLiteral("3"), QStringLiteral("6.7500"), QStringLiteral("series-from-partner-plan"));
    // Opened again, the window keeps what was typed.
    P.DoubleClickRow(QStringLiteral("New Partner file exchange"));
    P.WaitToSee(QStringLiteral("Exchange folder"));
    if (P.FieldText(QStringLiteral("Folder:")) != folder) P.Fail(QStringLiteral("the folder was lost"));
    if (P.FieldText(QStringLiteral("Plant prefix:")) != QStringLiteral("ZKW"))
        P.Fail(QStringLiteral("the prefix was lost"));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}

KX_JOURNEY(ANetworkSimulationResultFileIsReadOnCalculateAndFeedsANewTimeSeries)
{
    BeginNewProject(P);
    const TDateTime day = FirstDay(P);
    const QString file = P.OutputDir() + QStringLiteral("/termis/result.txt");
    const QString stamp = FormatDateTime(QStringLiteral("yyyy-mm-dd"), day);
    WriteFile(P, file,
              (QStringLiteral("Time;Node;Flow;Supply\n") + stamp + QStringLiteral(" 06:00;N1;12.5;71\n") + stamp +
               QStringLiteral(" 07:00;N1;NAN;72.5\n"))
                  .toUtf8());
    AddProvider(P, QStringLiteral("Network simulation result file"));
    P.WaitToSee(QStringLiteral("Result file"));
    P.TypeInto(QStringLiteral("Filename:"), file);
    P.Screenshot(QStringLiteral("network-simulation-result-file"));
    P.Click(QStringLiteral("OK"));
    // The file's series become known when the project calculates.
    const QString said = Calculate(P);
    if (!said.isEmpty()) P.Fail(QStringLiteral("the calculation said: %1").arg(said));
    CloseWindows(P, QStringLiteral("Production, graphic"));
    SeriesFromProvider(P, QStringLiteral("New Network simulation result file"), QStringLiteral("Supply"),
                       QStringLiteral("3"), QStringLiteral("72.5000"), QStringLiteral("series-from-result-file"));
    EndProgram(P);
}
