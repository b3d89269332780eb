// The started program with the example district-heating plant, for the editors of the
// electric units (heat pump, wind farm, electrolyser): units are added of a type with the
// presets and the editor class the add-unit menu gives them, opened from the data tree,
// and the project is saved and reopened.
#pragma once

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ECUCallbackMethods.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "units/EnergyPlant.h"

#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace kx::test {

class ElectricUnitEditors : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        FSavedFormat = FormatSettings();
        examples::BuildDistrictHeatingPlant(Alt(), {});
        SetCurrentKVMain(&Alt());
    }
    void TearDown() override
    {
        SetFormatSettings(FSavedFormat);
        MainWindowFiles::TearDown();
    }
    TKVMain& Alt() { return *KVMainList().Items(0); }
    // A unit of Type as the add-unit menu makes it: its editor class and its presets.
    TEnergyPlant& AddUnit(int32_t Type, const QString& Name)
    {
        TKVSubData& units = *Alt().SubDataById(600);
        auto& u = examples::NewItem<TEnergyPlant>(Alt(), units, 0, "TEnergyPlant", Name);
        Alt().GetSubData(&u)->FormClassName = UnitTypeToFormClassName(Type);
        SetupNewProductionUnit(&u, nullptr, Type);
        if (TKVSubData* site = Site()) u.SetSiteID(site->BaseData()->UniqueID());
        return u;
    }
    void Click(TKVSubData* Node)
    {
        ASSERT_NE(Node, nullptr);
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        ASSERT_NE(dm, nullptr);
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        ASSERT_TRUE(i.isValid());
        dm->DataTree()->setCurrentIndex(i);
        dm->TreeView1Click();
    }
    template <class TForm>
    TForm* Open(TKVBaseData* Item)
    {
        Click(Alt().GetSubData(Item));
        auto* form = dynamic_cast<TForm*>(ActiveDataForm(Alt()));
        EXPECT_NE(form, nullptr);
        return form;
    }
    // Stores the editor's entries and loads the item again (as the data window does
    // between two stores).
    template <class TForm>
    static void Store(TForm* F)
    {
        F->SetData();
        F->GetData();
    }
    // Leaves the editor for the sites node (the data window stores the editor first).
    void Leave() { Click(Alt().SubDataById(350)); }
    TEnergyPlant* Unit(const QString& Name)
    {
        TEnergyPlant* found = nullptr;
        ForEachNodePreOrder(*Alt().SubDataById(600), [&](TKVSubData& N) {
            if (N.BaseData() && N.BaseData()->GetDataName() == Name) found = dynamic_cast<TEnergyPlant*>(N.BaseData());
        });
        return found;
    }
    void SaveCloseReopen()
    {
        FChoose = FDir + "/electric-units.kxpx";
        ASSERT_TRUE(FForm->SaveProject(true));
        ASSERT_TRUE(FForm->CloseBtnClick());
        ASSERT_TRUE(FForm->LoadProject(FChoose, false));
        SetCurrentKVMain(&Alt());
    }
    TFormatSettings FSavedFormat;
};

}  // namespace kx::test
