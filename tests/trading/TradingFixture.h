// A project whose alternatives carry the trading set-up branch (720 with its three
// folders), the trading classes and calculation objects registered as the start-up does,
// a settings service of its own and the project file named inside a temporary folder.
#pragma once

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/KXSetup.h"
#include "document/ObjectStreaming.h"
#include "document/RootDataRegister.h"
#include "formula/KVCPersistent.h"
#include "foundation/QELTimeZoneRules.h"
#include "formula/KVCUtils.h"
#include "platform/stream/Streams.h"
#include "tests/foundation/SettingsFixture.h"
#include "tests/support/ProjectServices.h"
#include "trading/KaloriMarktDataCalc.h"
#include "timeseries/ExtCondData.h"
#include "trading/TradingRegister.h"

#include <QtCore/QFile>
#include <QtCore/QTimeZone>

namespace kx::test {

class TradingFixture : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        SetQELVerReg(Reg.get());
        ResetProjectServices();
        SetSettings(std::make_unique<TKXSettings>());
        RegisterTradingUnits();
        KVMainList().FCurFilename = Folder + "/site.kmpx";
    }
    void TearDown() override
    {
        FinalizeTradingUnits();
        SimulatedTimeTestMode = false;
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        KVMainList().FCurFilename.clear();
        ClearRootDataCBs();
        SetSettings(nullptr);
        SetQELVerReg(nullptr);
    }

    // A new alternative with the trading branch; made current.
    TKVMain& AddAlternative()
    {
        TKVMain& m = KVMainList().Add();
        SetCurrentKVMain(&m);
        TKVSubData& setup = Node(m.Root(), "TKaloriMarktData");
        setup.SetBaseID(ridKaloriMarktDataCalc);
        Node(setup.SubData(), "TKmTradedUnitSubData");
        Node(setup.SubData(), "TKmDemandGroupSubData");
        Node(setup.SubData(), "TKmHeatProdGroupSubData");
        return m;
    }
    // A new alternative (made current) whose external conditions hold Zone's rules of Year:
    // the project's zone that the providers bring their times onto.
    TKVMain& AddAlternativeInZone(const QTimeZone& Zone, int Year)
    {
        RegisterSubDataClasses();
        RegisterExtCondClasses();
        TKVMain& m = AddAlternative();
        TKVSubData& ext = Node(m.Root(), "TExtCond");
        ext.SetBaseID(ridExtCondCalc);
        TTZIPersistent z;
        z.SetTimeZoneInfo(TimeZoneInfoForYear(Zone, Year));
        static_cast<TExtCond*>(ext.BaseData())->SetTimeZoneInfo(z);
        return m;
    }
    // The projects' zones of the zone tests with 2025's change days (Tokyo keeps standard
    // time all year: its two days are ordinary ones).
    struct TProjectZone {
        const char* Zone;
        QDate Spring, Autumn;
    };
    static inline const TProjectZone ProjectZones[] = {{"Europe/Copenhagen", {2025, 3, 30}, {2025, 10, 26}},
                                                       {"America/New_York", {2025, 3, 9}, {2025, 11, 2}},
                                                       {"Asia/Tokyo", {2025, 3, 30}, {2025, 10, 26}}};
    static TKVSubData& Node(TKVSubDataColl& Coll, const char* DataClassName)
    {
        auto& sd = static_cast<TKVSubData&>(Coll.AddItem());
        sd.SetDataClassName(QString::fromLatin1(DataClassName));
        return sd;
    }
    static TKVSubData& SetupNode(TKVMain& M) { return *M.GetSubData(M.GetDataLevel0(ridKaloriMarktDataCalc)); }
    static TKaloriMarktData& Setup(TKVMain& M)
    {
        return *static_cast<TKaloriMarktData*>(M.GetDataLevel0(ridKaloriMarktDataCalc));
    }
    static TKaloriMarktDataCalc& Calc(TKVMain& M)
    {
        return *static_cast<TKaloriMarktDataCalc*>(M.RootDataRegister().GetFromId(ridKaloriMarktDataCalc));
    }
    // An item of that class in the folder at Folder (0 traded units, 1 demand groups, 2
    // heat production groups).
    template <class T>
    static T& AddItem(TKVMain& M, int Folder, const char* DataClassName, const QString& Name)
    {
        TKVSubData& sd = Node(SetupNode(M).SubData().Items(Folder).SubData(), DataClassName);
        sd.BaseData()->SetDataName(Name);
        return *static_cast<T*>(sd.BaseData());
    }
    static TKmTradedUnit& AddTradedUnit(TKVMain& M, const QString& Name)
    {
        return AddItem<TKmTradedUnit>(M, 0, "TKmTradedUnit", Name);
    }
    static TKmDemandGroup& AddDemandGroup(TKVMain& M, const QString& Name)
    {
        return AddItem<TKmDemandGroup>(M, 1, "TKmDemandGroup", Name);
    }
    static TKmHeatProdGroup& AddHeatProdGroup(TKVMain& M, const QString& Name)
    {
        return AddItem<TKmHeatProdGroup>(M, 2, "TKmHeatProdGroup", Name);
    }

    // The stored bytes of an object.
    static QByteArray Stored(TPersistent& Obj)
    {
        TMemoryStream s;
        WriteObjectToStream(s, Obj);
        return s.Bytes();
    }
    static QString ReadText(const QString& File)
    {
        QFile f(File);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

}  // namespace kx::test
