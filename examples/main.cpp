// kx_make_examples <folder>: the example projects made in the started program and saved
// into the folder. It runs offscreen, in a home and settings of its own, so a build
// touches nothing of the user's.
#include "examples/Examples.h"
#include "platform/registry/RegistryStore.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <cstdio>

namespace {

void EnterPrivateHome(const QString& Dir)
{
    for (const char* sub : {"home", "config", "data", "cache", "state", "runtime", "tmp"}) QDir().mkpath(Dir + "/" + sub);
    QFile::setPermissions(Dir + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const auto set = [&](const char* Name, const char* Sub) { qputenv(Name, QFile::encodeName(Dir + "/" + Sub)); };
    set("HOME", "home");
    set("XDG_CONFIG_HOME", "config");
    set("XDG_DATA_HOME", "data");
    set("XDG_CACHE_HOME", "cache");
    set("XDG_STATE_HOME", "state");
    // The auto-backups live under the runtime folder (mode 0700, or the cache folder is
    // taken): one left by another run must not stop the build at the offer to recover it.
    set("XDG_RUNTIME_DIR", "runtime");
    set("TMPDIR", "tmp");
    qputenv("KX_SETTINGS_FILE", QFile::encodeName(Dir + "/settings.kxreg"));
}

// The offscreen platform says so for every window and list it shows; the build's log
// needs it not.
QtMessageHandler DefaultMessageHandler = nullptr;
void QuietMessageHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
{
    for (const char* said : {"This plugin does not support propagateSizeHints()", "This plugin does not support raise()",
                             "This plugin does not support grabbing the keyboard"})
        if (Message == QLatin1String(said)) return;
    DefaultMessageHandler(Type, Context, Message);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kx_make_examples <folder>\n");
        return 2;
    }
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kx-examples-XXXXXX"));
    if (!home.isValid()) {
        std::fprintf(stderr, "kx_make_examples: no temporary folder\n");
        return 1;
    }
    EnterPrivateHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The main window's start page would otherwise start a web engine and go online.
    qputenv("KX_NO_WEB_VIEW", "1");
    DefaultMessageHandler = qInstallMessageHandler(QuietMessageHandler);
    QApplication application(argc, argv);
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "kx_make_examples: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    int failed = 0;
    for (const kx::examples::TExample& e : kx::examples::Examples()) {
        const QString error = kx::examples::SaveNewProject(folder + QLatin1Char('/') + e.FileName, e.Build);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "kx_make_examples: %s: %s\n", qPrintable(e.FileName), qPrintable(error));
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
