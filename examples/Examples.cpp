/*
 * Lists the example projects and runs the program with its windows to build one and save it.
 * SaveNewProject passes a build function to RunWithMainWindow, which starts the program, shows the
 * main window and calls back with the new project in place; the window's own save then writes the
 * file. Exceptions caught on the way become a text, and an empty text means success.
 * EnterPrivateHome belongs before the start, since it changes the environment the program runs in.
 */
#include "examples/Examples.h"

#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "document/KVMain.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/SolarHeatPumpPlant.h"
#include "examples/TwoSitePlant.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELVerRegDm.h"
#include "platform/rtl/SysUtils.h"
#include "program/ProgramStart.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <exception>
#include <memory>

namespace kx::examples {

const std::vector<TExample>& Examples()
{
    // Made at the first call and kept until the program ends, so the pointers FindExample gives
    // stay valid. Listing the examples builds nothing; the functions run only when Build is
    // called.
    static const std::vector<TExample> examples = {
        {QStringLiteral("DistrictHeating.kxpx"),
         QStringLiteral("a gas boiler and a CHP unit that sells its power on an hourly spot market, dispatched "
                        "each hour by net production costs for a town's heat demand"),
         [](TKVMain& Alt) {
             TDistrictHeatingOptions inEditor;
             inEditor.UnitsInEditor = true;
             BuildDistrictHeatingPlant(Alt, inEditor);
         }},
        {QStringLiteral("TwoSiteHeatLine.kxpx"),
         QStringLiteral("two sites joined by a heat line with a constant loss: a heat pump and gas boilers on one "
                        "side, a gas boiler and an electric boiler on the other, the cheaper heat sent over the line"),
         [](TKVMain& Alt) {
             TTwoSiteOptions inEditors;
             inEditors.UnitsInEditors = true;
             BuildTwoSitePlant(Alt, inEditors);
         }},
        {QStringLiteral("SolarHeatPump.kxpx"),
         QStringLiteral("an air-source heat pump whose COP follows the outdoor air, a flat-plate solar collector "
                        "field on an hourly radiation series, and a gas boiler as backup"),
         [](TKVMain& Alt) { BuildSolarHeatPumpPlant(Alt); }},
    };
    return examples;
}

// The name must match exactly, extension and case included: "SolarHeatPump" without ".kxpx" gives
// nullptr.
const TExample* FindExample(const QString& FileName)
{
    for (const TExample& e : Examples())
        if (e.FileName == FileName) return &e;
    return nullptr;
}

namespace {

QtMessageHandler DefaultMessageHandler = nullptr;

// Only a message equal to one of these texts is dropped; everything else goes on to the handler
// that was installed before.
void QuietMessageHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
{
    for (const char* said : {"This plugin does not support propagateSizeHints()", "This plugin does not support raise()",
                             "This plugin does not support grabbing the keyboard"})
        if (Message == QLatin1String(said)) return;
    DefaultMessageHandler(Type, Context, Message);
}

}  // namespace

// Error has to be empty on entry: it is written only on a failure, and any text in it makes the
// result 1. The form given to Body is destroyed before this returns, so Body must not keep it.
int RunWithMainWindow(const std::function<int(TKXMainForm&)>& Body, QString& Error)
{
    // A project named on the command line would be opened instead of the new one.
    SetCommandLine(QStringList{QCoreApplication::applicationFilePath()});
    // Stays 1 unless Body is reached and returns a value of its own.
    int result = 1;
    const auto attempt = [&Error](const std::function<void()>& Step) {
        try {
            Step();
        } catch (const Exception& e) {
            Error = e.Message();
        } catch (const std::exception& e) {
            Error = QString::fromLocal8Bit(e.what());
        }
    };
    attempt([&] {
        TStartup startup([](const QString&) {});
        // The windows' hooks go before the units they call, also after an error.
        struct TWindowHooksReset {
            ~TWindowHooksReset() { MainFormServices() = {}; }
        } windowHooksReset;
        StartProgramUnits(startup, true);
        // The first showing would otherwise ask for it in a window.
        for (const char* key : {"DataProtectionOnlineDataAccepted", "DataProtectionBugsAccepted",
                                "DataProtectionExportsAccepted", "DataProtectionStatisticsAccepted"})
            QELVerReg()->AXWriteBoolean("Kalorimax", key, true);
        startup.Run([&](TStartup&) {
            auto form = std::make_unique<TKXMainForm>();
            form->show();
            // Body's exception is caught here, inside the run, so the form is still destroyed in
            // order and startup.Run comes to its normal end.
            attempt([&] {
                if (KVMainList().Count() == 0) throw Exception(QStringLiteral("the main window made no new project"));
                result = Body(*form);
            });
            form.reset();
            return Error.isEmpty() ? result : 1;
        });
    });
    // Comes after the attempt, when startup and the window hooks have been destroyed.
    KXAppContext().Reset();
    return Error.isEmpty() ? result : 1;
}

// The same string takes a failed save from the inner function and a failed start from
// RunWithMainWindow, so the number that call returns is not needed.
QString SaveNewProject(const QString& File, const std::function<void(TKVMain&)>& Build)
{
    QString error;
    RunWithMainWindow(
        [&](TKXMainForm& Form) {
            Build(*KVMainList().Items(0));
            // Made absolute, so a relative File is resolved against the current folder at this
            // point.
            Form.SetCurrentFile(QFileInfo(File).absoluteFilePath());
            if (!Form.SaveProject(false)) error = QStringLiteral("the main window did not save ") + File;
            return error.isEmpty() ? 0 : 1;
        },
        error);
    return error;
}

QStringList PrivateHomeEnvironment(const QString& Dir)
{
    // mkpath also makes missing parents and succeeds on folders that exist, so Dir can be used
    // again. The settings file is only named below, not created.
    for (const char* sub : {"home", "config", "data", "cache", "state", "runtime", "tmp"}) QDir().mkpath(Dir + "/" + sub);
    // The XDG rules ask for a runtime folder that only its owner can enter.
    QFile::setPermissions(Dir + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const auto var = [&](const char* Name, const char* Sub) {
        return QString::fromLatin1(Name) + QLatin1Char('=') + Dir + QLatin1Char('/') + QString::fromLatin1(Sub);
    };
    return {var("HOME", "home"),          var("XDG_CONFIG_HOME", "config"), var("XDG_DATA_HOME", "data"),
            var("XDG_CACHE_HOME", "cache"), var("XDG_STATE_HOME", "state"),   var("XDG_RUNTIME_DIR", "runtime"),
            var("TMPDIR", "tmp"),          var("KX_SETTINGS_FILE", "settings.kxreg")};
}

void EnterPrivateHome(const QString& Dir)
{
    for (const QString& v : PrivateHomeEnvironment(Dir)) {
        // Split at the first "=", so a Dir that contains one stays whole: "HOME=/a=b/home" gives
        // HOME and "/a=b/home".
        const qsizetype eq = v.indexOf(QLatin1Char('='));
        qputenv(v.left(eq).toLatin1().constData(), QFile::encodeName(v.mid(eq + 1)));
    }
}

// qInstallMessageHandler returns the handler it replaces, which is kept to receive the messages
// that are passed on.
void QuietenOffscreenNotes() { DefaultMessageHandler = qInstallMessageHandler(QuietMessageHandler); }

}  // namespace kx::examples
