// The comparison of the alternatives as a person asks for it: alternatives made by
// "Create alternative", the ribbon's "Compare" "Energy Conversion", and the preview with
// one column per alternative.
#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>
#include <thread>

#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

using namespace kx;
using namespace kx::journey;

// Two alternatives made from the district-heating example; "Energy Conversion" of the
// ribbon's "Compare" calculates the three and previews them side by side; its copy as
// data heads the value columns with the alternatives' names.
KX_JOURNEY(TheComparisonShowsEveryAlternativeInAColumnOfItsOwn)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    ClickTab(P, QStringLiteral("Home"));
    for (int i = 1; i <= 2; ++i) {
        ClickButton(P, QStringLiteral("Create alternative"));
        P.WaitToSee(QStringLiteral("Alternative - %1").arg(i), 60000);
        P.Settle();
    }
    ClickTab(P, QStringLiteral("Reports"));
    ClickButton(P, QStringLiteral("Energy Conversion"));
    P.WaitForWindow(QStringLiteral("Compare energy conversion"), 240000);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    P.Screenshot(QStringLiteral("compare-preview"));
    P.OnMain([] { QApplication::clipboard()->clear(); });
    P.Click(QStringLiteral("Edit"));
    P.ClickPopupRow(QStringLiteral("Copy as Data"));
    P.Settle();
    QString copied;
    P.OnMain([&] { copied = QApplication::clipboard()->text(); });
    QString heads;
    for (const QString& line : copied.split(QStringLiteral("\r\n")))
        if (line.contains(QStringLiteral("Alternative - 1"))) heads = line;
    const QStringList cells = heads.split(QLatin1Char('\t'));
    if (cells.size() < 6 || cells.value(4) != QStringLiteral("Alternative - 1") ||
        cells.value(5) != QStringLiteral("Alternative - 2") || cells.value(3).isEmpty())
        P.Fail(QStringLiteral("the comparison's columns are not headed by the three alternatives: ") +
               copied.left(400));
    if (!copied.contains(QStringLiteral("Energy unit: ")))
        P.Fail(QStringLiteral("the comparison shows no energy unit: ") + copied.left(400));
    P.Press(QStringLiteral("Alt+F4"));
    EndProgram(P);
}
