// The entry of a benchmark that starts the program offscreen: the per-user folders and the
// temporary folder in a folder of the run's own (the auto-backups live under the temporary
// folder, and one that another program or a stopped profiled run left there would stop
// the start-up at its question), an application, and the started program kept in
// `Program` while the benchmarks run.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

namespace kx::bench {

template <class TStartedProgram>
int RunStartedProgramBenchmarks(int argc, char** argv, TStartedProgram*& Program)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Headless: the start page's browser would start a web engine and go online.
    qputenv("KX_NO_WEB_VIEW", "1");
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TMPDIR"}) {
        const QString dir = home.path() + QLatin1Char('/') + QString::fromLatin1(var);
        QDir().mkpath(dir);
        qputenv(var, QFile::encodeName(dir));
    }
    QApplication app(argc, argv);
    SetCommandLine(QStringList{QCoreApplication::applicationFilePath()});
    benchmark::Initialize(&argc, argv);
    {
        TStartedProgram program;
        Program = &program;
        benchmark::RunSpecifiedBenchmarks();
        Program = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace kx::bench
