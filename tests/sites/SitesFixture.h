// A project for the tests of the energy carriers: alternatives with a project
// identification, external conditions with a planning period, the fuels node (base id
// 400) and the nodes of the carrier-bound categories (demands, transmissions, markets,
// storages), the fuels object registered, headless dialogs and fixed unit settings.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ObjectStreaming.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/RestrictedPeriodData.h"
#include "sites/SitesServices.h"
#include "sites/SitesUnits.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"

namespace kx::test {

class SitesProject : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    struct TSitesAlt {
        TKVMain* Main = nullptr;
        TKVSubData* Fuels = nullptr;
        TExtCond* Ext = nullptr;
        TProjectID* Pid = nullptr;
        TFuelDataCalc& Calc() const
        {
            return *static_cast<TFuelDataCalc*>(Main->RootDataRegister().GetFromId(ridFuelDataCalc));
        }
        void Refresh() const { Main->RootDataRegister().UpdateInternalData(0, 0); }
    };
    // A new alternative (made current) planned from Start to End.
    TSitesAlt AddAlternative(TDateTime Start = EncodeDate(2024, 1, 1), TDateTime End = EncodeDate(2025, 1, 1));
    // A fuel item below the alternative's fuels node.
    static TFuels& AddFuel(TSitesAlt& A, const QString& Name);
    // A node of a data class below a level-0 node of that base id (made when missing).
    static TKVSubData& AddItemNode(TSitesAlt& A, int32_t BaseId, const char* DataClass, const QString& Name);
    // The messages the headless dialogs were asked to show.
    static QStringList DialogMessages();

private:
    std::unique_ptr<TSettings> FSavedSettings;
};

// An object stream of the object, and one read back into a new T (no unknown keys).
QByteArray StreamedBytes(TPersistent& Obj);
void ReadStreamedInto(const QByteArray& Bytes, TPersistent& Obj);
// Runs a python script with the arguments; its standard output (failures are test errors).
QString RunPythonScript(const QString& Script, const QStringList& Args = {});

}  // namespace kx::test
