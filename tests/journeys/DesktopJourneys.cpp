// The program as a desktop tool: the usual keys, a window that fits the screen, the file
// dialogs starting where the user keeps the files.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>

#include <thread>

using namespace kx::journey;

namespace {

void Pause(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

// The folder the open file dialog shows: its "Look in" box.
QString DialogFolder(TPerson& P)
{
    P.WaitToSee(QStringLiteral("File name"));
    QString shown;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && qobject_cast<QFileDialog*>(top))
                if (auto* look = top->findChild<QComboBox*>(QStringLiteral("lookInCombo"))) shown = look->currentText();
    });
    return QDir::cleanPath(shown);
}

// The main window's frame and the screen's area for windows, as they stand.
struct TPlacement {
    QRect Frame, Available;
    bool Maximised = false;
};
TPlacement MainPlacement(TPerson& P)
{
    TPlacement p;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == QLatin1String("kxMain")) {
                p.Frame = FrameOnScreen(top);
                p.Maximised = top->isMaximized();
            }
        p.Available = QGuiApplication::primaryScreen()->availableGeometry();
    });
    return p;
}

// Waits until the front window's title contains Text.
void WaitForTitle(TPerson& P, const QString& Text)
{
    for (int i = 0; i < 100 && !P.FrontWindowTitle().contains(Text); ++i) Pause(100);
    if (!P.FrontWindowTitle().contains(Text))
        P.Fail(QStringLiteral("the window title \"%1\" has no \"%2\"").arg(P.FrontWindowTitle(), Text));
}

void SaveInDialog(TPerson& P, const QString& File)
{
    P.TypeInto(QStringLiteral("File name"), File);
    P.Press(QStringLiteral("Enter"));
    for (int i = 0; i < 100 && !QFileInfo(File).isFile(); ++i) Pause(200);
    if (!QFileInfo(File).isFile()) P.Fail(QStringLiteral("nothing saved as ") + File);
}

}  // namespace

KX_JOURNEY(DesktopKeysActOnTheirCommands)
{
    AcceptDataProtection(P);
    // A new user's work folder (below the user's data folder) is where the files go until
    // another folder is chosen, also where the user has documents; never the home folder.
    const QString work = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                         QStringLiteral("/Kalorimax/Work"));
    const QString projects = QDir::homePath() + QStringLiteral("/Plants");
    QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents"));
    QDir().mkpath(projects);

    P.Press(QStringLiteral("Ctrl+N"));
    P.WaitToSee(QStringLiteral("Energy conversion units"));

    P.Press(QStringLiteral("Ctrl+O"));
    const QString first = DialogFolder(P);
    if (first != work) P.Fail(QStringLiteral("the open dialog started in %1, not in the work folder %2").arg(first, work));
    P.Press(QStringLiteral("Escape"));

    // The new project's first save asks for its name in the work folder too.
    P.Press(QStringLiteral("Ctrl+S"));
    const QString saveIn = DialogFolder(P);
    P.Screenshot(QStringLiteral("save-as-work-folder"));
    if (saveIn != work) P.Fail(QStringLiteral("the save dialog started in %1, not in the work folder %2").arg(saveIn, work));
    SaveInDialog(P, projects + QStringLiteral("/First.kxpx"));
    WaitForTitle(P, QStringLiteral("First"));

    P.Screenshot(QStringLiteral("saved"));

    P.Press(QStringLiteral("Ctrl+W"));
    for (int i = 0; i < 50 && P.FrontWindowTitle().contains(QStringLiteral("First")); ++i) Pause(100);
    if (P.FrontWindowTitle().contains(QStringLiteral("First"))) P.Fail(QStringLiteral("Ctrl+W left the project open"));

    P.Press(QStringLiteral("Ctrl+O"));
    const QString again = DialogFolder(P);
    if (again != projects) P.Fail(QStringLiteral("the open dialog started in %1, not in the last folder").arg(again));
    P.TypeInto(QStringLiteral("File name"), projects + QStringLiteral("/First.kxpx"));
    P.Press(QStringLiteral("Enter"));
    WaitForTitle(P, QStringLiteral("First"));
    EndProgram(P);
}

KX_JOURNEY(TheWindowFillsTheScreenAndStaysOnIt)
{
    AcceptDataProtection(P);
    P.Click(QStringLiteral("New"));
    P.WaitToSee(QStringLiteral("Energy conversion units"));
    const TPlacement start = MainPlacement(P);
    P.Screenshot(QStringLiteral("first-start"));
    if (!start.Maximised || start.Frame.width() < start.Available.width())
        P.Fail(QStringLiteral("the first start is not maximised: %1x%2").arg(start.Frame.width()).arg(start.Frame.height()));

    P.Click(QStringLiteral("Demands"));
    P.Click(QStringLiteral("Demand"));
    P.Click(QStringLiteral("OK"));
    P.WaitForWindow(QStringLiteral("New Demand"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Town"));
    P.TypeInto(QStringLiteral("Demand"), QStringLiteral("20000"));
    P.Click(QStringLiteral("OK"));
    P.WaitToSee(QStringLiteral("Town"));
    Pause(1000);
    P.Screenshot(QStringLiteral("after-demand"));
    QStringList outside;
    P.OnMain([&] {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (const QRect frame = FrameOnScreen(top); top->isVisible() && !screen.contains(frame))
                outside << QStringLiteral("%1 %2x%3").arg(top->windowTitle()).arg(frame.width()).arg(frame.height());
    });
    if (!outside.isEmpty()) P.Fail(QStringLiteral("windows past the screen: ") + outside.join(QStringLiteral(", ")));
    EndProgram(P);
}

KX_JOURNEY(OneClickOnTheRibbonActsAfterAReportWindow)
{
    AcceptDataProtection(P);
    P.Click(QStringLiteral("New"));
    P.WaitToSee(QStringLiteral("Energy conversion units"));
    // A calculation ends with its production chart in front.
    const QString notice = Calculate(P);
    if (!notice.isEmpty()) P.Fail(QStringLiteral("the calculation said: ") + notice);
    // One click on the main window's tab and one on its button open the report.
    ClickTab(P, QStringLiteral("Reports"));
    ClickButton(P, QStringLiteral("Annual"));
    P.WaitForWindow(QStringLiteral("Energy conversion, annual"), 10000);
    P.Screenshot(QStringLiteral("annual"));
    // Then, with the report in front (moved aside, off the ribbon), one click on another
    // report's button.
    P.DragFrontWindow(QPoint(0, 450));
    ClickButton(P, QStringLiteral("Monthly"));
    P.WaitForWindow(QStringLiteral("Energy conversion, monthly"), 10000);
    CloseWindows(P, QStringLiteral("Energy conversion"));
    CloseWindows(P, QStringLiteral("Production, graphic"));
    EndProgram(P);
}
