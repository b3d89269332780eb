// The program's command line: which words are switches, the switches the main
// window reads at its creation, and the project named on it.
// Switches begin with "-" or "/" and match without regard to case anywhere on the
// line; arguments are numbered from 1 together with the switches. On Linux an
// absolute path begins with "/" too, so a "/" word is a switch only when it names one
// of the program's switches.
#pragma once

#include "platform/rtl/DateUtils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QStringList>

namespace kx {

// Every switch the program knows, as written in its documentation.
const QStringList& KnownSwitchNames();

// True for a word of the command line that is a switch (not a file or a value).
bool IsSwitchWord(const QString& Word);

// The switches read by the main window's creation (the settings object reads the
// flags it keeps itself: TSettings::ReadCommandLineSwitches).
struct TKXCommandLineFlags {
    bool MoreStartBlocks = false;
    bool Test = false;
    bool Beta = false;
    bool Debug = false;
    bool ZEPU = false;
    bool XMLMod = false;
    bool OldUI = false;
    bool DevRibbon = false;
    bool NoStartForm = false;
    bool QuantTest = false;  // "QuantTest" or "FromQuantTester"
    bool FromQuantTester = false;
    bool TestCalc = false;
    // The trading module's test mode with a fixed "now".
    bool KMarktTestMode = false;
    QString KMarktTestDateText;
    bool KMarktTestDateValid = false;
    TDateTime KMarktTestDate = 0;
    bool KMarktTestUseFileStamp = false;
    // "kMarktTestModeDate format is incorrect: <text>" when the date did not decode.
    QString KMarktTestDateError;

    bool IsCalcAutoTest() const { return QuantTest || TestCalc; }
};

// Reads the switches in the main window's order from the process's command line.
TKXCommandLineFlags ReadCommandLineFlags();

// The trading test date "year,month,day,hour,minute" (each rounded to an integer in
// 0 .. 65535); false when the text does not give a valid moment.
bool DecodeKMarktTestDate(const QString& Text, TDateTime& Moment);

// Set on the application object by the executable when it runs offscreen because there
// is no display, or on a platform that shows nothing (and by the benchmarks, which start
// the program so): nobody can answer a window, so an unattended run ends instead of
// waiting for one, and no question is asked that only a person could answer.
inline constexpr const char* NoDisplayProperty = "kxNoDisplay";
// The Qt platform chosen shows nothing to anyone (offscreen, minimal): windows are
// possible, but no person sees a box.
inline bool PlatformShowsNothing()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM").trimmed().toLower();
    return platform.startsWith("offscreen") || platform.startsWith("minimal");
}
inline bool RunsWithoutDisplay()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->property(NoDisplayProperty).toBool();
}

// The project to open: the first argument that is neither a switch nor the value of one
// ("BaseRegKey", "kmarkttestmode"), wherever the switches stand; empty when there is none
// and in a command-file run ("XMLMod"), which opens its project itself.
QString ProjectArgument();

// The words a run's mode switch takes, read after the switch wherever it stands among the
// others ("/LangID=9999 -TestCalc plant.kxpx" as "-TestCalc plant.kxpx"); empty when the
// switch is absent or no word that is not a switch follows it.
// The project of a test calculation: the word after "TestCalc", "QuantTest" or
// "FromQuantTester".
QString TestCalcProjectArgument();
// The command file of a command-file run: the word after "XMLMod".
QString XmlCommandFileArgument();
// Its mode word ("FromMenu", "nohide"): the word after the command file.
QString XmlModeWordArgument();

// The trading module's test mode as the command line set it; read by the trading
// module's main window once it is part of the program.
struct TKMarktTestSettings {
    bool TestMode = false;
    TDateTime TestNow = 0;
    bool UseFileStamp = false;
};
TKMarktTestSettings& KMarktTestSettings();

}  // namespace kx
