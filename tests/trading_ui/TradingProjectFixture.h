// A trading project for the trading program's tests and journeys: the district-heating
// plant with traded units, demand groups and a series shown in the toolbar, saved as a
// ".kmpx" in the planning tool's main window.
#pragma once

#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/Examples.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "trading/KaloriMarktData.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/KmarktNotifications.h"
#include "trading/providers/DataProviderBase.h"
#include "trading/providers/DataProviderCalc.h"

#include <QtCore/QFileInfo>
#include <QtCore/QStringList>

#include <functional>

namespace kx::test {

struct TTradingProjectSpec {
    QStringList TradedUnits = {QStringLiteral("CHP trade"), QStringLiteral("Boiler trade")};
    QStringList DemandGroups = {QStringLiteral("North"), QStringLiteral("South")};
    // The first series of the project gets "Show in toolbar".
    bool SeriesInToolbar = true;
    // Provider variables "name=value" of the data providers' group.
    QStringList ProviderVariables = {QStringLiteral("host=old"), QStringLiteral("user=old")};
    // A "Day-ahead bids not sent yet" waiting for acknowledgement.
    bool WaitingNotification = false;
    // The day-ahead bids sent today already (no new "not sent yet" warning today).
    bool DayAheadSentToday = false;
};

// The first node of a data class below the alternative's roots.
inline TKVSubData* TradingNodeOf(TKVMain& Alt, const char* DataClass)
{
    TKVSubData* found = nullptr;
    for (int32_t i = 0; i < Alt.Root().Count(); ++i)
        ForEachNodePreOrder(Alt.Root().Items(i), [&](TKVSubData& n) {
            if (!found && n.DataClassName() == QLatin1String(DataClass)) found = &n;
        });
    return found;
}

// The trading set-up of Spec in the current alternative (the plant is built already).
inline void AddTradingSetup(TKVMain& Alt, const TTradingProjectSpec& Spec)
{
    SetCurrentKVMain(&Alt);
    const auto add = [&Alt](const char* Folder, const char* DataClass, const char* FormClass, const QString& Name) {
        TKVSubData* folder = TradingNodeOf(Alt, Folder);
        if (!folder) return;
        Alt.NewData(folder, 0, true, Name, Name, QLatin1String(DataClass), QLatin1String(FormClass), nullptr, nullptr, true,
                    true, false, false, 0, QString(), Name);
        TKVSubData& node = folder->SubData().Items(folder->SubData().Count() - 1);
        Alt.SetName(&node, Name, false, false, true);
    };
    for (const QString& u : Spec.TradedUnits) add("TKmTradedUnitSubData", "TKmTradedUnit", "TKaloriMarktUnitForm", u);
    for (const QString& g : Spec.DemandGroups)
        add("TKmDemandGroupSubData", "TKmDemandGroup", "TKaloriMarktDemandGroupForm", g);
    if (Spec.SeriesInToolbar)
        if (TExtCondCalc* ext = GetExtCondCalc())
            if (TExtCondWeather* w = ext->GetWeather(0)) w->SetShowInToolbar(true);
    Alt.RootDataRegister().UpdateInternalData(0, 0);
    if (TDataProviderCalc* providers = GetDataProviderCalc())
        if (TDataProviderBaseBaseData* group = providers->GroupItem())
            for (const QString& v : Spec.ProviderVariables) group->VarItems().Add(v.section('=', 0, 0), v.section('=', 1));
    if (Spec.WaitingNotification)
        if (TKaloriMarktData* setup = GetKaloriMarktDataCalc() ? GetKaloriMarktDataCalc()->Data() : nullptr) {
            InitNotificationTypes(setup->NotificationTypes());
            setup->Notifications().AddDayAheadNOTSendYet();
        }
    if (Spec.DayAheadSentToday)
        if (TKaloriMarktData* setup = GetKaloriMarktDataCalc() ? GetKaloriMarktDataCalc()->Data() : nullptr)
            setup->DayAheadLastSentTime = QDateTimeToDateTime(QDateTime::currentDateTime());
}

// The plant with its trading set-up saved as File by the planning tool's main window;
// 0 when saved.
inline int SaveTradingProject(const QString& File, const TTradingProjectSpec& Spec = {})
{
    QString error;
    const int rc = examples::RunWithMainWindow(
        [&](TKXMainForm& Form) {
            TKVMain& alt = *KVMainList().Items(0);
            examples::BuildDistrictHeatingPlant(alt, {});
            AddTradingSetup(alt, Spec);
            Form.SetCurrentFile(QFileInfo(File).absoluteFilePath());
            return Form.SaveProject(false) ? 0 : 1;
        },
        error);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return rc;
}

}  // namespace kx::test
