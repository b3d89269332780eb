// An alternative with the trading branch, the external conditions with a data-providers
// group of recording providers, a hand-moved clock and the trading time at a chosen
// moment of 2026-12-28 (a Monday).
#pragma once

#include "document/KVSubData.h"
#include "foundation/axsDialogs.h"
#include "tests/foundation/FakeClock.h"
#include "tests/trading/RecordingProvider.h"
#include "tests/trading/TradingFixture.h"
#include "timeseries/ExtCondData.h"
#include "trading/KmarktClock.h"
#include "trading/providers/DataProviderCalc.h"

namespace kx::test {

class SendingFixture : public TradingFixture {
protected:
    static constexpr TDateTime Day = 46384;  // 2026-12-28
    static TDateTime At(int Hour, int Minute = 0, int Second = 0, int Days = 0)
    {
        return Day + Days + (Hour * 3600 + Minute * 60 + Second) / 86400.0;
    }

    void SetUp() override
    {
        TradingFixture::SetUp();
        RegisterSubDataClasses();
        RegisterExtCondClasses();
        RegisterClass(TRecordingProvider::StaticClassInfo());
        M = &AddAlternative();
        Ext = &Node(M->Root(), "TExtCond");
        Ext->SetBaseID(ridExtCondCalc);
        Group = &Node(Ext->SubData(), "TDataProviderBaseBaseData");
        THeadlessDialogs::Clear();
        TRecordingProvider::Log().clear();
        TradingAt(At(12));
        KmarktClock().SetNow(At(12));
    }
    void TearDown() override
    {
        THeadlessDialogs::Clear();
        KmarktClock().Reset();
        TradingFixture::TearDown();
        UnRegisterClass(TRecordingProvider::StaticClassInfo());
    }

    void TradingAt(TDateTime T)
    {
        SimulatedTimeTestMode = true;
        SimulatedNow = T;
        KmarktClock().TradingNow();  // counts on from here
    }

    TRecordingProvider& AddProvider(const char* Name)
    {
        TKVSubData& sd = Node(Group->SubData(), "TRecordingProvider");
        sd.BaseData()->SetDataName(QString::fromLatin1(Name));
        return *static_cast<TRecordingProvider*>(sd.BaseData());
    }
    // A traded unit using P (or none) on every market, with Item as its item everywhere.
    TKmTradedUnit& AddUnit(const char* Name, TRecordingProvider* P, uint32_t Item)
    {
        TKmTradedUnit& u = AddTradedUnit(*M, QString::fromLatin1(Name));
        const uint32_t id = P ? P->UniqueID() : 0;
        u.FData.DayAheadProvider = u.FData.RegProvider = u.FData.PrimProvider = id;
        u.FData.DayAheadProviderItem = u.FData.RegProviderItem = u.FData.PrimProviderItem = Item;
        return u;
    }
    // The calculation objects collect the tree as a calculation would.
    void Refresh()
    {
        Calc(*M).UpdateInternalData(0, 0);
        GetDataProviderCalc()->UpdateInternalData(0, 0);
    }
    // What was shown: "<operation>: <text>".
    static QStringList Shown()
    {
        QStringList out;
        for (const TQelDialogRequest& r : THeadlessDialogs::Requests()) out << r.Operation + ": " + r.Msg;
        return out;
    }
    // The notifications of that type.
    int Notified(const char* Guid)
    {
        int n = 0;
        const TKmarktNotifications& list = Setup(*M).Notifications();
        for (int32_t i = 0; i < list.Count(); ++i)
            if (list.Items(i)->TypeGuid() == QLatin1String(Guid)) ++n;
        return n;
    }

    TFakeClock Clock;
    TKVMain* M = nullptr;
    TKVSubData* Ext = nullptr;
    TKVSubData* Group = nullptr;
};

}  // namespace kx::test
