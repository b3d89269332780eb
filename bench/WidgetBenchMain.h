// The entry of a benchmark of windows: offscreen unless a platform is set, an application,
// and the settings service on a file of the run's own.
#pragma once

#include "foundation/KXVerRegDM.h"
#include "platform/registry/RegistryStore.h"

#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

namespace kx::bench {

inline int RunWidgetBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    TRegistryStore store(dir.path() + QStringLiteral("/s.kxreg"));
    TKXVerReg reg;
    reg.SetStore(&store);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace kx::bench
