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

#include <functional>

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
        SetCurrentKVMain(nullptr);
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
        if (!m.RootDataRegister().GetFromId(ridProjectIDCalc))
            m.RootDataRegister().RegisterRootData(std::make_unique<TProjectIDCalc>());
        SetCurrentKVMain(&m);
        return *static_cast<TProjectID*>(node.BaseData());
    }

    TKXSettings& S() { return *static_cast<TKXSettings*>(Settings()); }

    // Appends a node of that data class whose item is named Name.
    static TKVSubData& AddNode(TKVSubDataColl& Coll, const char* DataClassName, const QString& Name)
    {
        auto& sd = static_cast<TKVSubData&>(Coll.AddItem());
        sd.SetDataClassName(DataClassName);
        sd.BaseData()->SetDataName(Name);
        return sd;
    }

    // Three alternatives whose units category (base id 600) holds UnitName with a Motor
    // part, every item with the reference's ids; Each runs on every new alternative.
    static void AddThreeAlternativesWithUnit(const QString& UnitName, const std::function<void(TKVMain&)>& Each = {})
    {
        for (int a = 0; a < 3; ++a) {
            TKVMain& m = KVMainList().Add();
            SetCurrentKVMain(&m);
            if (Each) Each(m);
            TKVSubData& cat = AddNode(m.Root(), "TKVBaseData", QStringLiteral("Units"));
            cat.SetBaseID(600);
            TKVSubData& unit = AddNode(cat.SubData(), "TKVBaseData", UnitName);
            TKVSubData& part = AddNode(unit.SubData(), "TKVBaseData", QStringLiteral("Motor"));
            if (a == 0) continue;
            TKVSubData& refCat = KVMainList().Items(0)->Root().Items(0);
            cat.BaseData()->SetUniqueID(refCat.BaseData()->UniqueID());
            unit.BaseData()->SetUniqueID(refCat.SubData().Items(0).BaseData()->UniqueID());
            part.BaseData()->SetUniqueID(refCat.SubData().Items(0).SubData().Items(0).BaseData()->UniqueID());
        }
    }
};

}  // namespace kx::test
