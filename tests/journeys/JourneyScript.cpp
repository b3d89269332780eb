// A journey read from a file, one step a line, for finding a new journey's steps by hand
// on a display of one's own (docs/testing.md, "Journeys"):
//
//     Xvfb :77 -screen 0 1600x1000x24 & DISPLAY=:77 openbox &
//     DISPLAY=:77 QT_QPA_PLATFORM=xcb kx_tests_journeys --kx-child JourneyScript steps.txt [program arguments]
//
// Steps: Begin | Accept | Open Example.kxpx | End | Calculate | Tab T | Button T | CloseWindows T |
// Click T | DoubleClick T | RightClick T | Popup T | Row T | RightRow T | DoubleRow T | Cell R|C |
// DoubleCell R|C | Field L | Type T | TypeInto L|T | Choose L|R | Resize Dx|Dy | Press K |
// Wait T | See T | Title | SaveAs F | Reopen F | Shot N | Tree N | Sleep ms | ClickAt X|Y[|Button] (screen pixels). Each step's result goes to stdout.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QFile>
#include <QtCore/QTextStream>

#include <cstdio>
#include <thread>

using namespace kx::journey;

KX_TEST_CHILD(JourneyScript)
{
    QFile f(args.value(0));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return 2;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // Words after the step file start the program with them on its command line.
    return RunJourneyChild("Script", [&](TPerson& P) {
        for (const QString& line : lines) {
            if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            const QString verb = line.section(QLatin1Char(' '), 0, 0);
            const QString arg = line.section(QLatin1Char(' '), 1);
            const QString a = arg.section(QLatin1Char('|'), 0, 0), b = arg.section(QLatin1Char('|'), 1);
            std::printf("> %s\n", qPrintable(line));
            std::fflush(stdout);
            if (verb == "Begin") BeginNewProject(P);
            else if (verb == "Accept") AcceptDataProtection(P);
            else if (verb == "End") EndProgram(P);
            else if (verb == "Open") OpenProject(P, ExampleCopy(P, arg));
            else if (verb == "Calculate") std::printf("%s\n", qPrintable(Calculate(P)));
            else if (verb == "Tab") ClickTab(P, arg);
            else if (verb == "Button") ClickButton(P, arg);
            else if (verb == "CloseWindows") CloseWindows(P, arg);
            else if (verb == "Click") P.Click(arg);
            else if (verb == "DoubleClick") P.DoubleClick(arg);
            else if (verb == "RightClick") P.RightClick(arg);
            else if (verb == "Popup") P.ClickPopupRow(arg);
            else if (verb == "Rows") std::printf("%s\n", qPrintable(P.PopupRows().join(QStringLiteral(" | "))));
            else if (verb == "Row") P.ClickRow(arg);
            else if (verb == "RightRow") P.RightClickRow(arg);
            else if (verb == "DoubleRow") P.DoubleClickRow(arg);
            else if (verb == "Cell") P.ClickCell(a, b);
            else if (verb == "DoubleCell") P.DoubleClickCell(a, b);
            else if (verb == "CellText") std::printf("%s\n", qPrintable(P.CellText(a, b)));
            else if (verb == "Field") P.ClickField(arg);
            else if (verb == "FieldText") std::printf("%s\n", qPrintable(P.FieldText(arg)));
            else if (verb == "Type") P.Type(arg);
            else if (verb == "TypeInto") P.TypeInto(a, b);
            else if (verb == "Choose") P.Choose(a, b);
            else if (verb == "Press") P.Press(arg);
            else if (verb == "Maximise") P.MaximiseFrontWindow();
            else if (verb == "Resize") {
                const QSize s = P.ResizeFrontWindowBy(a.toInt(), b.toInt());
                std::printf("%dx%d\n", s.width(), s.height());
            }
            else if (verb == "ClickAt") {
                const QStringList xyb = arg.split(QLatin1Char('|'));
                P.ClickAt(QPoint(xyb.value(0).toInt(), xyb.value(1).toInt()), 1, xyb.size() > 2 ? xyb[2].toInt() : 1);
            }
            else if (verb == "Wait") P.WaitForWindow(arg);
            else if (verb == "See") P.WaitToSee(arg);
            else if (verb == "SaveAs") SaveProjectAs(P, arg);
            else if (verb == "Reopen") ReopenProject(P, arg);
            else if (verb == "Title") std::printf("%s\n", qPrintable(P.FrontWindowTitle()));
            else if (verb == "Text") std::printf("%s\n", qPrintable(P.FrontWindowText()));
            else if (verb == "Shot") std::printf("%s\n", qPrintable(P.Screenshot(arg)));
            else if (verb == "Tree") {
                QFile t(P.OutputDir() + QLatin1Char('/') + arg + QStringLiteral(".txt"));
                if (t.open(QIODevice::WriteOnly)) t.write(P.WindowTree().toUtf8());
            } else if (verb == "Sleep") std::this_thread::sleep_for(std::chrono::milliseconds(arg.toInt()));
            else P.Fail(QStringLiteral("unknown step ") + verb);
            std::fflush(stdout);
        }
    }, args.mid(1));
}
