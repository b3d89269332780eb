// The common start of a project fixture: the stream classes of the document and the
// external conditions, no alternatives, empty hooks, and only the project
// identification's and the external conditions' calculation-side factories. A fixture
// then registers the folders it tests (sites, units, ...) on top.
#pragma once

#include "document/KVBaseData.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RootDataRegister.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondServices.h"

namespace kx::test {

inline void ResetProjectServices()
{
    RegisterQELDialogsImpl();
    THeadlessDialogs::Clear();
    RegisterBaseDataClasses();
    RegisterSubDataClasses();
    RegisterExtCondClasses();
    RegisterProjectIDDataUnit();
    SetCurrentKVMain(nullptr);
    KVMainList().Clear();
    NeighbourServices() = {};
    ExtCondServices() = {};
    ClearRootDataCBs();
    RegisterProjectIDCalcUnit();
    RegisterExtCondCalcUnit();
}

}  // namespace kx::test
