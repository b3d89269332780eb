// The trading program as a person starts it with a trading project: the trading window
// with its notification list and result chart, a waiting notification acknowledged in its
// details dialog, the planning tool's tab, the set-up dialog from the ribbon, a save and
// the end of the program.
#include "tests/journeys/Journey.h"
#include "tests/journeys/PlantComparison.h"
#include "tests/journeys/Steps.h"
#include "tests/trading_ui/TradingProjectFixture.h"
#include "trading/ui/KmarktMainForm.h"
#include "trading/ui/KmarktNotificationForms.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>

using namespace kx::journey;

namespace {

KX_TEST_CHILD(SaveTradingMainPlant)
{
    if (args.isEmpty()) return 2;
    kx::test::TTradingProjectSpec spec;
    spec.WaitingNotification = true;
    // Sent today: the window's status timer adds no warning of its own.
    spec.DayAheadSentToday = true;
    return kx::test::SaveTradingProject(args[0], spec);
}

// The descriptions of the notification list, top to bottom.
QStringList Listed(TPerson& P)
{
    QStringList out;
    P.OnMain([&] {
        if (!kx::kmarktMainForm || !kx::kmarktMainForm->notiTable) return;
        const kx::TGridNotificationDataSource* s = kx::kmarktMainForm->notiTable->DataSource();
        for (int r = 0; r < s->GetRecordCount(); ++r)
            out << s->GetValue(r, kx::TGridNotificationDataSource::colDesc).toString();
    });
    return out;
}

}  // namespace

KX_JOURNEY_STARTED(TheTradingProgramOpensItsProjectAcknowledgesANotificationAndSaves)
{
    // A new user is asked for the data-protection policy first.
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("KaloriMARKT Started"));
    P.WaitToSee(QStringLiteral("Day-ahead bids not sent yet"));
    // The waiting warning comes first, then the first showing's day-ahead run, the start
    // after them.
    P.WaitToSee(QStringLiteral("Day-ahead calculation"));
    const QStringList before = Listed(P);
    if (before.value(0) != QStringLiteral("Day-ahead bids not sent yet") || before.value(1) != QStringLiteral("Day-ahead calculation") ||
        before.value(2) != QStringLiteral("KaloriMARKT Started"))
        P.Fail(QStringLiteral("the list reads ") + before.join(QStringLiteral(", ")));
    P.Screenshot(QStringLiteral("trading-main-window"));
    P.DoubleClickRow(QStringLiteral("Day-ahead bids not sent yet"));
    P.WaitForWindow(QStringLiteral("Notification details"));
    P.Screenshot(QStringLiteral("notification-details"));
    P.Click(QStringLiteral("Acknowledge"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    const QStringList after = Listed(P);
    if (after.value(0) != QStringLiteral("Day-ahead calculation") || after.value(1) != QStringLiteral("KaloriMARKT Started"))
        P.Fail(QStringLiteral("after the acknowledgement the list reads ") + after.join(QStringLiteral(", ")));
    // The planning tool in its tab, and back.
    P.Click(QStringLiteral("Kalorimax"));
    P.WaitToSee(QStringLiteral("Energy conversion units"));
    P.Screenshot(QStringLiteral("trading-kalorimax-tab"));
    P.Click(QStringLiteral("KaloriMARKT"));
    P.WaitToSee(QStringLiteral("Notifications"));
    // The set-up dialog from the ribbon's "Configuration".
    P.Click(QStringLiteral("Configuration"));
    P.WaitToSee(QStringLiteral("Number of days in optimization:"));
    P.Screenshot(QStringLiteral("trading-configuration-dialog"));
    P.Click(QStringLiteral("Cancel"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    // "Save" of the ribbon writes the project.
    QString file;
    P.OnMain([&] { file = kx::kmarktMainForm->Planning()->CurrentFile(); });
    const QDateTime saved = QFileInfo(file).lastModified();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    P.Click(QStringLiteral("Save"));
    for (int i = 0; i < 100 && QFileInfo(file).lastModified() == saved; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (QFileInfo(file).lastModified() == saved) P.Fail(QStringLiteral("the project was not saved"));
    // The notification log beside the project has the start.
    QFile log(QFileInfo(file).absolutePath() + QLatin1Char('/') + QFileInfo(file).completeBaseName() +
              QStringLiteral("_notification.log"));
    if (!log.open(QIODevice::ReadOnly) || !log.readAll().contains("KaloriMARKT Started"))
        P.Fail(QStringLiteral("no start in the notification log"));
    EndProgram(P);
}

KX_JOURNEY_ARGS(TheTradingProgramOpensItsProjectAcknowledgesANotificationAndSaves)
{
    const QString file = Out + QStringLiteral("/plant.kmpx");
    QFile::remove(file);
    const QString error = SaveByDataItems("SaveTradingMainPlant", file);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return {QStringLiteral("-kmarkt"), file};
}
