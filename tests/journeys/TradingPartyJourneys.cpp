// The trading parties Markedskraft (MK) and Energi Danmark set up as data providers as a
// person does it, against the SOAP stand-ins and pyftpdlib on this machine: the "Data
// providers" node's "Add" menu, addresses and logins typed and tested, a traded unit
// added in the grid, the window opened again keeping them. Then the trading module's
// calls: MK reads its FTP files and, sending a day with block bids, shows them for the
// planner, whose Cancel stops the further days; Energi Danmark refuses to deliver.
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableWidget>

#include "platform/rtl/DateUtils.h"
#include "providers/web/DataProviderEnergiDk.h"
#include "providers/web/DataProviderMK.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"
#include "tests/providers/FtpServer.h"
#include "tests/providers/SoapStandIn.h"
#include "trading/providers/DataProviderCalc.h"

using namespace kx::journey;

namespace {

template <typename T>
T* ProviderNamed(const QString& Name)
{
    kx::TDataProviderCalc* calc = kx::GetDataProviderCalc();
    return calc ? dynamic_cast<T*>(calc->GetDataFromName(Name)) : nullptr;
}

bool FrontFieldMasked(TPerson& P, const char* Name)
{
    bool masked = false;
    P.OnMain([&] {
        QWidget* front = QApplication::activeWindow();
        auto* edit = front ? front->findChild<QLineEdit*>(QLatin1String(Name)) : nullptr;
        masked = edit && edit->echoMode() == QLineEdit::Password && !edit->text().isEmpty();
    });
    return masked;
}

// A grid cell edited as a person does: a double click, the text typed, Enter.
void TypeIntoCell(TPerson& P, const QString& Row, const QString& Column, const QString& Text)
{
    P.DoubleClickCell(Row, Column);
    P.Press(QStringLiteral("Ctrl+A"));
    P.Type(Text);
    P.Press(QStringLiteral("Enter"));
}

void AcceptTest(TPerson& P, const QString& Button)
{
    P.Click(Button);
    P.WaitToSee(QStringLiteral("Connection OK"));
    P.Click(QStringLiteral("OK"));
}

kx::TDateTime Day(int d, int h = 0)
{
    return kx::EncodeDateTime(2024, 3, d, h, 0, 0, 0);
}

}  // namespace

KX_JOURNEY(MarkedskraftIsSetUpReadsItsFilesAndShowsBlockBidsForThePlanner)
{
    kx::test::SoapStandIn soap;
    kx::test::FtpServer ftp;
    if (!soap.Started() || !ftp.Started()) P.Fail(QStringLiteral("the stand-ins did not start"));
    const QString wsPass = QStringLiteral("Mk-Pa55<word>");
    soap.SetConfig(QJsonObject{{"mk", QJsonObject{{"user", "planner"}, {"password", wsPass}}}});
    ftp.Put("Prisprognoser/ElspotPrisProgVest20240305.txt",
            "Prognose\nDato;Time;Pris\n05-03-2024;1;412\n05-03-2024;24;380\n");
    const QString store = P.OutputDir() + QStringLiteral("/mk store.sqlite");

    BeginNewProject(P);
    P.ClickRow(QStringLiteral("External conditions"));
    P.RightClickRow(QStringLiteral("Data providers"));
    P.ClickPopupRow(QStringLiteral("Add"));
    P.ClickPopupRow(QStringLiteral("Markedskraft"));
    P.DoubleClickRow(QStringLiteral("New Markedskraft"));
    P.WaitToSee(QStringLiteral("Web service setup"));
    P.TypeInto(QStringLiteral("URL:"), soap.Url("/mk"));
    P.TypeInto(QStringLiteral("Username:"), QStringLiteral("planner"));
    P.TypeInto(QStringLiteral("Password:"), wsPass);
    AcceptTest(P, QStringLiteral("Test"));
    P.TypeInto(QStringLiteral("Host:"), ftp.Host());
    P.TypeInto(QStringLiteral("FTP user:"), kx::test::FtpServer::User);
    P.TypeInto(QStringLiteral("FTP password:"), kx::test::FtpServer::Pass);
    AcceptTest(P, QStringLiteral("Test FTP"));
    if (P.Sees(wsPass) || P.Sees(kx::test::FtpServer::Pass)) P.Fail(QStringLiteral("a password is shown"));
    P.TypeInto(QStringLiteral("Local store file:"), store);
    P.Click(QStringLiteral("Add"));
    TypeIntoCell(P, QStringLiteral("Unit 1"), QStringLiteral("Unit ID"), QStringLiteral("ABC"));
    TypeIntoCell(P, QStringLiteral("Unit 1"), QStringLiteral("Unit code"), QStringLiteral("U-CHP"));
    TypeIntoCell(P, QStringLiteral("Unit 1"), QStringLiteral("Business type"), QStringLiteral("Z05"));
    P.Screenshot(QStringLiteral("markedskraft"));
    P.Click(QStringLiteral("OK"));

    P.DoubleClickRow(QStringLiteral("New Markedskraft"));
    P.WaitToSee(QStringLiteral("Web service setup"));
    if (P.CellText(QStringLiteral("Unit 1"), QStringLiteral("Unit code")) != QStringLiteral("U-CHP"))
        P.Fail(QStringLiteral("the unit code reads \"%1\"")
                   .arg(P.CellText(QStringLiteral("Unit 1"), QStringLiteral("Unit code"))));
    if (!FrontFieldMasked(P, "teWSPass") || !FrontFieldMasked(P, "teFTPPass"))
        P.Fail(QStringLiteral("the passwords are not kept masked"));
    P.Click(QStringLiteral("Cancel"));

    // The trading module's update and day-ahead sending.
    bool read = false;
    QString updateMsg = QStringLiteral("no provider");
    P.OnMain([&] {
        auto* mk = ProviderNamed<kx::TDataProviderMK>(QStringLiteral("New Markedskraft"));
        if (!mk) return;
        read = mk->UpdateProviderData(Day(5), Day(6), updateMsg) &&
               mk->ProviderItems().GetItem(mk->PrognosisUID)->TS().Value(Day(5, 23)) == 380;
        auto* data = new kx::TDayAheadData;
        for (int h = 0; h < 48; ++h) data->HourlyBids().Amount().InsertTimeValue(Day(5) + h / 24.0, 3);
        data->BlockBids().Add(420, 5, Day(5, 8), Day(5, 12), 0, false);
        const uint32_t uid = mk->TradedUnits().GetItems(0).Data.DayAheadUID;
        // Sent from the event loop, as the trading window's command does, so the dialog can be answered.
        QTimer::singleShot(0, [mk, data, uid] {
            QString m;
            mk->DeliverDayAheadData(uid, Day(5), Day(7), *data, false, false, m);
            delete data;
        });
    });
    if (!read) P.Fail(QStringLiteral("the prognosis was not read from the FTP server: ") + updateMsg);
    P.WaitForWindow(QStringLiteral("Block Bids - Unit 1 - 2024-03-05"));
    P.WaitToSee(QStringLiteral("Insert the above block bids in MKPlanner"));
    P.Screenshot(QStringLiteral("mk-block-bids"));
    P.Click(QStringLiteral("Cancel"));
    if (P.Sees(QStringLiteral("Errors"))) P.Fail(QStringLiteral("the project shows errors"));
    for (int i = 0; i < 50 && soap.Records().size() < 1; ++i) P.Settle();
    P.Settle();
    if (soap.Records().size() != 1)
        P.Fail(QStringLiteral("%1 plans were sent, not only the first day's").arg(soap.Records().size()));
    EndProgram(P);
}

KX_JOURNEY(EnergiDanmarkIsSetUpTestedAndRefusesToDeliver)
{
    kx::test::SoapStandIn soap;
    if (!soap.Started()) P.Fail(QStringLiteral("the stand-in did not start"));
    soap.SetConfig(QJsonObject{{"pba", QJsonObject{{"user", "producer"}, {"password", "Edk-Pa55"}}}});
    BeginNewProject(P);
    P.ClickRow(QStringLiteral("External conditions"));
    P.RightClickRow(QStringLiteral("Data providers"));
    P.ClickPopupRow(QStringLiteral("Add"));
    P.ClickPopupRow(QStringLiteral("Energi Danmark web service"));
    P.DoubleClickRow(QStringLiteral("New Energi Danmark web service"));
    P.WaitToSee(QStringLiteral("Web service setup"));
    P.TypeInto(QStringLiteral("URL:"), soap.Url("/pba"));
    P.TypeInto(QStringLiteral("Username:"), QStringLiteral("producer"));
    P.TypeInto(QStringLiteral("Password:"), QStringLiteral("wrong"));
    P.Click(QStringLiteral("Test"));
    P.WaitToSee(QStringLiteral("An error occurred when verifying security for the message."));
    P.Click(QStringLiteral("OK"));
    P.TypeInto(QStringLiteral("Password:"), QStringLiteral("Edk-Pa55"));
    AcceptTest(P, QStringLiteral("Test"));
    P.Click(QStringLiteral("Add"));
    TypeIntoCell(P, QStringLiteral("Unit 1"), QStringLiteral("Unit ID"), QStringLiteral("EB-7"));
    P.ClickCell(QStringLiteral("Unit 1"), QStringLiteral("Consumption unit"));
    P.Press(QStringLiteral("space"));
    P.Screenshot(QStringLiteral("energi-danmark"));
    P.Click(QStringLiteral("OK"));

    P.DoubleClickRow(QStringLiteral("New Energi Danmark web service"));
    P.WaitToSee(QStringLiteral("Web service setup"));
    if (P.CellText(QStringLiteral("Unit 1"), QStringLiteral("ProdSchedUID")).isEmpty())
        P.Fail(QStringLiteral("the unit got no production-plan item"));
    if (!FrontFieldMasked(P, "tePass")) P.Fail(QStringLiteral("the password is not kept masked"));
    P.Click(QStringLiteral("Cancel"));

    QString emsg;
    bool consumption = false;
    P.OnMain([&] {
        auto* edk = ProviderNamed<kx::TDataProviderEnergiDkWeb>(QStringLiteral("New Energi Danmark web service"));
        if (!edk || edk->TradedUnits().Count() != 1) return;
        consumption = edk->TradedUnits().GetItems(0).Data.ConsumptionUnit;
        kx::TDayAheadData data;
        edk->DeliverDayAheadData(edk->TradedUnits().GetItems(0).Data.DayAheadUID, Day(5), Day(6), data, false, false,
                                 emsg);
    });
    if (!consumption) P.Fail(QStringLiteral("the unit is not a consumption unit"));
    if (emsg != QStringLiteral("Delivery of data not implemented yet"))
        P.Fail(QStringLiteral("the delivery said \"%1\"").arg(emsg));
    EndProgram(P);
}
