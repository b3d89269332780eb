// The program started with its main window and new project, for the chart windows'
// tests, with the project's planning period set as a test needs it.
#pragma once

#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/RootDataRegister.h"
#include "examples/PlantBuilding.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/DateUtils.h"
#include "tests/app/StartedProgram.h"
#include "timeseries/ExtCondData.h"

#include <gtest/gtest.h>

namespace kx::test {

class StartedChartWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = NewTempFolder("charts");
        TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
        ASSERT_EQ(StartProgram(FStartup), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
        ASSERT_GT(KVMainList().Count(), 0);
        Alt = KVMainList().Items(0);
        SetCurrentKVMain(Alt);
    }
    void TearDown() override { StopProgram(FForm, FStartup); }
    void SetPeriod(TDateTime Start, TDateTime End)
    {
        auto* ext = dynamic_cast<TExtCond*>(examples::Node(*Alt, ridExtCondCalc).BaseData());
        ASSERT_NE(ext, nullptr);
        ext->SetCalcStart(Start);
        ext->SetCalcEnd(End);
    }

    QString FDir;
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
    TKVMain* Alt = nullptr;
};

}  // namespace kx::test
