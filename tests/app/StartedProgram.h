// The program started as its entry starts it, for the tests of the main window and the
// data view, and the program's global state put back afterwards.
#pragma once

#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "app/ui/ProgramEntry.h"
#include "document/Setting.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELVerRegDm.h"
#include "program/ProgramStart.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <cstdio>
#include <memory>

namespace kx::test {

// The core units, the windows layer and the data view started on the command line "prog"
// and Args, with the data-protection policy accepted (the start-up message would
// otherwise ask for it); gives the start-up's result.
inline int StartProgram(std::unique_ptr<TStartup>& Startup, const QStringList& Args = {},
                        TStartup::TEventSink Sink = {})
{
    SetCommandLine(QStringList{"prog"} + Args);
    Startup = std::make_unique<TStartup>(Sink ? std::move(Sink) : TStartup::TEventSink([](const QString&) {}));
    StartProgramUnits(*Startup, true);
    for (const char* key : {"DataProtectionOnlineDataAccepted", "DataProtectionBugsAccepted",
                            "DataProtectionExportsAccepted", "DataProtectionStatisticsAccepted"})
        QELVerReg()->AXWriteBoolean("Kalorimax", key, true);
    return Startup->Run();
}

// The start of a screenshot child (docs/testing.md): a settings file of its own and the program
// started without the start page; gives the start-up's result.
inline int StartProgramForPicture(std::unique_ptr<TStartup>& Startup, const char* Folder)
{
    TRegistryStore::SetDefaultFileName(NewTempFolder(Folder) + QStringLiteral("/settings.kxreg"));
    return StartProgram(Startup, {QStringLiteral("/NoStartFormCMD")});
}

// Events processed for Ms milliseconds, so that what was shown is laid out and painted
// before a picture is taken.
inline void ProcessEventsFor(int Ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A screenshot child's last line and exit code.
inline int ReportPicture(bool Saved, const QString& File)
{
    std::fprintf(stdout, "%s %s\n", Saved ? "saved" : "could not save", qPrintable(File));
    return Saved ? 0 : 1;
}

// The main window and the start-up gone, the services, the application context, the
// program's settings and the settings file as before the start (a loaded project's
// version flag, for one, does not reach the next test's program).
#ifdef KX_PROGRAM_RELATIVE_PATH
// The program's executable the build placed beside the test programs.
inline QString ProgramExecutable()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/" KX_PROGRAM_RELATIVE_PATH);
}

// The executable started as without any display (it then runs offscreen by itself) on
// its own settings file.
inline void StartProgramWithoutDisplay(QProcess& Process, const QStringList& Args, const QString& SettingsFile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QLatin1String(name));
    env.insert(QStringLiteral("KX_SETTINGS_FILE"), SettingsFile);
    Process.setProcessEnvironment(env);
    Process.start(ProgramExecutable(), Args);
}
#endif

inline void StopProgram(std::unique_ptr<TKXMainForm>& Form, std::unique_ptr<TStartup>& Startup)
{
    Form.reset();
    MainFormServices() = {};
    Startup.reset();
    KXAppContext().Reset();
    SetSettings(nullptr);
    TRegistryStore::SetDefaultFileName(QString());
}

}  // namespace kx::test
