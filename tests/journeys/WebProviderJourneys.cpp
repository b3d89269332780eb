// The maker's price and plant-data services set up as data providers as a person does it,
// against the web API's stand-in on this machine: the "Data providers" node's "Add" menu,
// the kind chosen (DK2 electricity) or the address typed in the new provider's window,
// "Test" reading the series into "Available data:", and the choice kept once saved.
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>

#include "foundation/QELVerRegDm.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"
#include "tests/online_ui/WebApiStandIn.h"

using namespace kx::journey;

namespace {

// What the front window's "Available data:" shows.
QString AvailableData(TPerson& P)
{
    QString text;
    P.OnMain([&] {
        QWidget* front = QApplication::activeWindow();
        if (auto* memo = front ? front->findChild<QPlainTextEdit*>(QStringLiteral("meAvail")) : nullptr)
            text = memo->toPlainText();
    });
    return text;
}

QString WaitForAvailableData(TPerson& P, const QString& Part)
{
    QString text;
    for (int i = 0; i < 100 && !(text = AvailableData(P)).contains(Part); ++i) P.Settle();
    if (!text.contains(Part)) P.Fail(QStringLiteral("\"Available data:\" shows \"%1\"").arg(text));
    return text;
}

}  // namespace

KX_JOURNEY(PriceAndPlantDataServicesAreAddedAndTestedAgainstTheWebApi)
{
    kx::test::WebApiStandIn server;
    // "Test" of the plant data reads the last seven days: the answer lies in them, at midday
    // of the local clock, which is the same day on the grid in any season.
    const QDate plantDay = QDate::currentDate().addDays(-3);
    server.Configure(
        {{"answers",
          QJsonObject{{"/prices/v1/electricity/DK2/",
                       "Time;DK2 Spot;DK2 Spot EUR\n2024-03-01-22.00;310.5;41.6\n2024-03-01-23.00;298;40\n"},
                      {"/plantdata/harbour",
                       QStringLiteral(R"([["Time","Boiler 1","Storage"],["%1 12:00:00",12.5,"340"],)"
                                      R"(["%1 13:00:00",13,"338.5"]])")
                           .arg(plantDay.toString("dd-MM-yyyy"))}}}});
    P.OnMain([&] {
        kx::TQELVerReg* reg = kx::QELVerReg();
        reg->AXWriteString("OnlineData", "WebApiHost", server.Url());
        reg->AXWriteString("OnlineData", "OnlineDataAuthToken", kx::test::WebApiToken);
    });
    BeginNewProject(P);
    P.ClickRow(QStringLiteral("External conditions"));
    P.RightClickRow(QStringLiteral("Data providers"));
    P.ClickPopupRow(QStringLiteral("Add"));
    P.ClickPopupRow(QStringLiteral("Price service"));
    P.DoubleClickRow(QStringLiteral("New Price service"));
    P.WaitToSee(QStringLiteral("Data type:"));
    P.Click(QStringLiteral("DK 2 Prices"));
    P.Click(QStringLiteral("Test"));
    // The two series and the closing zero at the next midnight.
    const QString prices = WaitForAvailableData(P, QStringLiteral("DK2 Spot EUR"));
    if (!prices.contains(QStringLiteral("DK2 Spot: 3 values, 2024-03-01 22:00 to 2024-03-02 00:00")))
        P.Fail(QStringLiteral("the prices read: %1").arg(prices));
    P.Screenshot(QStringLiteral("price-service"));
    P.Click(QStringLiteral("OK"));
    // The start page's examples come from the same API now that its address is set.
    QJsonArray calls;
    for (const QJsonValue& c : server.Calls())
        if (c.toObject()["path"].toString().startsWith("/prices/")) calls.append(c);
    if (calls.size() != 1 || calls[0].toObject()["path"].toString() != "/prices/v1/electricity/DK2/?kmarkt=1" ||
        calls[0].toObject()["auth"].toString() != kx::test::WebApiToken)
        P.Fail(QStringLiteral("the service was asked: %1")
                   .arg(QString::fromUtf8(QJsonDocument(calls).toJson(QJsonDocument::Compact))));

    // Opened again, DK2 is still chosen and the series are still there.
    P.DoubleClickRow(QStringLiteral("New Price service"));
    P.WaitToSee(QStringLiteral("Data type:"));
    if (!P.IsTicked(QStringLiteral("DK 2 Prices"))) P.Fail(QStringLiteral("\"DK 2 Prices\" lost its tick"));
    bool electricity = false;
    P.OnMain([&] {
        QWidget* front = QApplication::activeWindow();
        auto* radio = front ? front->findChild<QRadioButton*>(QStringLiteral("rbElPrices")) : nullptr;
        electricity = radio && radio->isChecked();
    });
    if (!electricity) P.Fail(QStringLiteral("the data type changed"));
    WaitForAvailableData(P, QStringLiteral("DK2 Spot EUR"));
    P.Click(QStringLiteral("Cancel"));

    P.RightClickRow(QStringLiteral("Data providers"));
    P.ClickPopupRow(QStringLiteral("Add"));
    P.ClickPopupRow(QStringLiteral("Plant-data service"));
    P.DoubleClickRow(QStringLiteral("New Plant-data service"));
    P.WaitToSee(QStringLiteral("Base URL:"));
    P.TypeInto(QStringLiteral("Base URL:"), server.Url("/plantdata/harbour"));
    P.Click(QStringLiteral("Test"));
    const QString plant = WaitForAvailableData(P, QStringLiteral("Storage"));
    if (!plant.contains(QStringLiteral("Boiler 1: 2 values, %1 ").arg(plantDay.toString("yyyy-MM-dd"))))
        P.Fail(QStringLiteral("the plant data read: %1").arg(plant));
    P.Screenshot(QStringLiteral("plant-data-service"));
    P.Click(QStringLiteral("OK"));
    P.DoubleClickRow(QStringLiteral("New Plant-data service"));
    P.WaitToSee(QStringLiteral("Base URL:"));
    if (P.FieldText(QStringLiteral("Base URL:")) != server.Url("/plantdata/harbour"))
        P.Fail(QStringLiteral("the address reads \"%1\"").arg(P.FieldText(QStringLiteral("Base URL:"))));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}
