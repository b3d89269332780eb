// A project of alternatives with external conditions for the tests of the
// calculation-side object and the time-series item: the external-conditions node
// (base id 200) with its three groups, optionally a project identification.
#pragma once

#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ExtCondWeather.h"

#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDDataCalc.h"
#include "foundation/KXAppContext.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace kx::test {

// The data tree's sub-group item: the register knows it by class name only.
class TKVDataGroup : public TKVBaseData {
    KX_PERSISTENT_CLASS()
};

class ExtCondProject : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    const TClassInfo* FForeignGroup = nullptr;

    struct TAlt {
        TKVMain* Main = nullptr;
        TKVSubData* Ext = nullptr;
        TKVSubData* Series = nullptr;
        TKVSubData* Functions = nullptr;
        TKVSubData* Indexes = nullptr;
        TExtCond& Cond() const { return *static_cast<TExtCond*>(Ext->BaseData()); }
        TExtCondCalc& Calc() const
        {
            return *static_cast<TExtCondCalc*>(Main->RootDataRegister().GetFromId(ridExtCondCalc));
        }
    };
    // A new alternative (made current) with the external-conditions node and its
    // groups; WithGroups false leaves the node without children.
    TAlt AddAlternative(bool WithGroups = true);
    // A project identification in the alternative (operation module as asked).
    TProjectID& AddProjectID(TAlt& A, bool OperationModule);
    static TKVSubData& AddNode(TKVSubData& Parent, const char* DataClassName, const QString& Name);
    static TExtCondWeather& AddSeries(TKVSubData& Group, const QString& Name, const QString& Symbol);
    static TIndexData& AddIndex(TAlt& A, const QString& Name, const QString& Symbol);
    static void Refresh(TAlt& A) { A.Calc().UpdateInternalData(0, 0); }

private:
    TFormatSettings FSavedFormat;
};

}  // namespace kx::test
