// The started program a benchmark works in: the settings on a file of the run's own, the
// program started as its entry starts it, the main window shown and the first alternative
// at hand. A benchmark's program derives from it and builds its plant in its own
// constructor once `Alt` is set; the program is stopped after the derived part is gone.
// Its main is `RunStartedProgramBenchmarks` (StartedProgramBenchMain.h).
#pragma once

#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "bench/StartedProgramBenchMain.h"
#include "document/KVMain.h"
#include "platform/registry/RegistryStore.h"
#include "tests/app/StartedProgram.h"

#include <QtCore/QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>

namespace kx::bench {

struct TStartedProgram {
    QTemporaryDir Dir;
    std::unique_ptr<TStartup> Startup;
    std::unique_ptr<TKXMainForm> Form;
    // The first alternative; null where the program did not start.
    TKVMain* Alt = nullptr;
    // Set by the derived program once its plant is built.
    bool Ok = false;

    TStartedProgram()
    {
        TRegistryStore::SetDefaultFileName(Dir.path() + QStringLiteral("/settings.kxreg"));
        if (test::StartProgram(Startup) != 0) return;
        Form = std::make_unique<TKXMainForm>();
        Form->show();
        Alt = KVMainList().Count() > 0 ? KVMainList().Items(0) : nullptr;
    }
    ~TStartedProgram() { test::StopProgram(Form, Startup); }
    TStartedProgram(const TStartedProgram&) = delete;
    TStartedProgram& operator=(const TStartedProgram&) = delete;

    // One calculation of the alternative: its wall time in seconds, or a negative value
    // when it failed (its errors on stderr).
    double TimedCalculate()
    {
        SetCurrentKVMain(Alt);
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = Alt->Calculate();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!ok) std::fprintf(stderr, "calculation failed: %s\n", Alt->ErrorList().join("; ").toLocal8Bit().constData());
        return ok ? seconds : -1;
    }
};

}  // namespace kx::bench
