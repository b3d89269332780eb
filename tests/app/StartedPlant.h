// The program started as its entry starts it, its main window shown with the new
// project, and the district-heating plant built in that project: the fixture of the
// tests that follow what the program's own parts answer one another.
#pragma once

#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/RepFormDataRegister.h"
#include "platform/registry/RegistryStore.h"
#include "tests/app/DistrictHeatingPlant.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kx::test {

// The production reports (graphic, carpets) come first in the report tree; tests that
// follow the calculate command's first report through the energy reports take them out
// of the program for the test.
inline void TakeOutTheProductionReports()
{
    for (const char* c : {"TTimeSeriesResultForm", "TTimeseriesInvestigatorSelectorform"})
        UnregisterReportFormClass(QString::fromLatin1(c));
}

class TStartedPlantTest : public ::testing::Test {
protected:
    explicit TStartedPlantTest(QString FolderHint) : FFolderHint(std::move(FolderHint)) {}
    void TearDown() override { StopProgram(FForm, FStartup); }

    // The program started, its new project holding what Build makes; gives the
    // project's first alternative, current.
    TKVMain& StartWith(const std::function<void(TKVMain&)>& Build)
    {
        FDir = NewTempFolder(FFolderHint);
        TRegistryStore::SetDefaultFileName(FDir + QStringLiteral("/settings.kxreg"));
        EXPECT_EQ(StartProgram(FStartup), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
        TKVMain& alt = *KVMainList().Items(0);
        Build(alt);
        SetCurrentKVMain(&alt);
        return alt;
    }
    // ... with the district-heating plant Options describe.
    TKVMain& StartWithPlant(const TDistrictHeatingOptions& Options = {})
    {
        return StartWith([&](TKVMain& Alt) { BuildDistrictHeatingPlant(Alt, Options); });
    }

    QString FDir;
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;

private:
    QString FFolderHint;
};

}  // namespace kx::test
