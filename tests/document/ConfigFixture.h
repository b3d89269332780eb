// A settings service of its own, the dialog facade answering headless, and one
// alternative whose project identification is registered with its calculation
// object: what the settings, template and project-identification tests share.
#pragma once

#include "document/KVMain.h"
#include "document/KXSetup.h"
#include "document/ProjectIDDataCalc.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "foundation/axsRememberAnswer.h"
#include "tests/foundation/SettingsFixture.h"

#include <QtCore/QDir>

namespace kx::test {

class ConfigFixture : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        SetQELVerReg(Reg.get());
        RegisterRememberAnswer();
        RegisterQELDialogsImpl();
        THeadlessDialogs::Clear();
        RegisterSubDataClasses();
        RegisterProjectIDDataUnit();
        RegisterClass(TKXSettings::StaticClassInfo());
        QDir(UserTemplateFolder()).removeRecursively();
        SettingsConvUnits() = {};
        SelectTemplateItems().clear();
        KVMainList().Clear();
        SetSettings(std::make_unique<TKXSettings>());
    }
    void TearDown() override
    {
        SetCurrentRootDataRegister(nullptr);
        SetCurrentKVMain(nullptr);
        Registers.clear();
        KVMainList().Clear();
        SetSettings(nullptr);
        KXAppContext().Reset();
        UnregisterQELDialogsImpl();
        UnregisterRememberAnswer();
        THeadlessDialogs::Clear();
        SetQELVerReg(nullptr);
    }

    // A new alternative with a project-identification node and its register; made current.
    TProjectID& AddAlternative()
    {
        TKVMain& m = KVMainList().Add();
        auto& node = static_cast<TKVSubData&>(m.Root().AddItem());
        node.SetDataClassName("TProjectID");
        node.SetBaseID(100);
        Registers.push_back(std::make_unique<TRootDataRegister>());
        Registers.back()->RegisterRootData(std::make_unique<TProjectIDCalc>());
        SetCurrentKVMain(&m);
        SetCurrentRootDataRegister(Registers.back().get());
        return *static_cast<TProjectID*>(node.BaseData());
    }

    TKXSettings& S() { return *static_cast<TKXSettings*>(Settings()); }

    std::vector<std::unique_ptr<TRootDataRegister>> Registers;
};

}  // namespace kx::test
