// A project for the storage tests: alternatives with a project identification in the
// operation module, external conditions over 2024, the four built-in carriers (all in
// MWh), sites and the storages node (650), the folders' registers filled, headless
// dialogs and fixed unit settings (MWh, MW, Celsius, cubic metres, metres, millimetres).
// The formulas know "RAMP"(t): 3 from January to March, 5 afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/Setting.h"
#include "platform/rtl/DateUtils.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

namespace kx::test {

class StoragesProject : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    struct TStorageAlt {
        TKVMain* Main = nullptr;
        TProjectID* Pid = nullptr;
        TKVSubData* Storages = nullptr;
        TStorageDataCalc& Calc() const
        {
            return *static_cast<TStorageDataCalc*>(Main->RootDataRegister().GetFromId(ridStorageDataCalc));
        }
        void Refresh() const { Main->RootDataRegister().UpdateInternalData(0, 0); }
    };
    // A new alternative (made current) with the carriers 100 to 103 and one site.
    TStorageAlt AddAlternative();
    static TKVBaseData& AddSite(TStorageAlt& A, const QString& Name);
    // A storage item of the class below the storages node.
    static TKVBaseData& AddStorageNode(TStorageAlt& A, const char* DataClass, const QString& Name);
    static TStStorageFuelData& AddStorage(TStorageAlt& A, const QString& Name, int32_t Kind = 0)
    {
        auto& s = static_cast<TStStorageFuelData&>(AddStorageNode(A, "TStStorageFuelData", Name));
        s.Initialize(Kind);
        return s;
    }
    TSettings& Setting() { return *Settings(); }
};

QByteArray StorageStreamBytes(TPersistent& Obj);
void StorageReadBytes(const QByteArray& Bytes, TPersistent& Obj);

}  // namespace kx::test
