// A settings service on a store file of its own for the diagram's process-wide
// objects, the program's own service put back afterwards.
#pragma once

#include "foundation/QELVerRegDm.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace kx::test {

class DiagramSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        Folder = NewTempFolder("diagram");
        Store = std::make_unique<TRegistryStore>(Folder + "/settings.kxreg");
        Reg = std::make_unique<TQELVerReg>();
        Reg->SetStore(Store.get());
        Reg->OverrideExefileVersionFloat(5.1);
        Reg->OverrideExefileVersion("5.1.341");
        Reg->OverrideExefileCompanyName("QEL");
        Reg->OverrideExefileProductName("Kalorimax");
        Reg->AXWriteString(QString(), "RootWorkDir", Folder + "/work");
        Previous = QELVerRegOrNil();
        SetQELVerReg(Reg.get());
    }
    void TearDown() override { SetQELVerReg(Previous); }

    QString Folder;
    std::unique_ptr<TRegistryStore> Store;
    std::unique_ptr<TQELVerReg> Reg;
    TQELVerReg* Previous = nullptr;
};

}  // namespace kx::test
