// The entry of a benchmark that starts the program offscreen: the per-user folders, the
// runtime folder and the temporary folder in a folder of the process's own (the
// auto-backups live in the runtime folder, and one that another program, a child of the
// same benchmark or a stopped profiled run left there would be offered at the start), an
// application marked as seen by nobody when its platform shows nothing, and the started
// program kept in `Program` while the benchmarks run.
#pragma once

#include "app/CommandLine.h"
#include "examples/Examples.h"
#include "platform/rtl/SysUtils.h"

#include <benchmark/benchmark.h>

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
    examples::EnterPrivateHome(home.path());
    QApplication app(argc, argv);
    app.setProperty(NoDisplayProperty, PlatformShowsNothing());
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
