// kx_make_examples <folder>: the example projects made in the started program and saved
// into the folder. It runs offscreen, in a home and settings of its own, so a build
// touches nothing of the user's.
#include "examples/Examples.h"
#include "platform/registry/RegistryStore.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <cstdio>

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
    kx::examples::EnterPrivateHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The main window's start page would otherwise start a web engine and go online.
    qputenv("KX_NO_WEB_VIEW", "1");
    kx::examples::QuietenOffscreenNotes();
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
