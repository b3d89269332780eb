#include "document/FormDataRegister.h"

#include <limits>

namespace kx {

void TFormDataRegister::RegisterDataForm(const QString& ParentFormClassName, const QString& FormClassName,
                                         const QString& DataClassName, const QString& RootNodeText,
                                         int32_t RootBaseID, TKVDataType DataType, TByteSet IncludeIn,
                                         TByteSet SubIncludeIn, TByteSet ExcludeIn,
                                         const QString& OverviewFormClassName)
{
    TFormDataRegisterData e;
    e.FormClassName = FormClassName;
    e.ParentFormClassName = ParentFormClassName;
    e.DataClassName = DataClassName;
    e.RootNodeText = RootNodeText;
    e.RootBaseID = RootBaseID;
    e.DataType = DataType;
    e.IncludeIn = std::move(IncludeIn);
    e.SubIncludeIn = std::move(SubIncludeIn);
    e.ExcludeIn = std::move(ExcludeIn);
    e.OverviewFormClassName =
        OverviewFormClassName.isEmpty() ? QString::fromLatin1(DefaultOverviewFormClassName) : OverviewFormClassName;
    FEntries.push_back(std::move(e));
}

QString TFormDataRegister::GetRootNodeTextByBaseID(int32_t aBaseID) const
{
    for (const auto& e : FEntries)
        if (e.RootBaseID == aBaseID) return e.RootNodeText;
    return QString();
}

QString TFormDataRegister::GetRootNodeTextByFormClassName(const QString& FormClassName) const
{
    for (const auto& e : FEntries)
        if (e.FormClassName == FormClassName && e.RootBaseID > 0) return e.RootNodeText;
    return QString();
}

QString TFormDataRegister::GetFormClassNameByDataType(TKVDataType DataType) const
{
    for (const auto& e : FEntries)
        if (e.DataType == DataType) return e.FormClassName;
    return QString();
}

QString TFormDataRegister::GetDataClassNameByDataType(TKVDataType DataType) const
{
    for (const auto& e : FEntries)
        if (e.DataType == DataType) return e.DataClassName;
    return QString();
}

int32_t TFormDataRegister::GetBaseIDByDataType(TKVDataType DataType) const
{
    for (const auto& e : FEntries)
        if (e.DataType == DataType) return e.RootBaseID;
    return -1;
}

int32_t TFormDataRegister::NdxFromClassName(const QString& className) const
{
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].FormClassName == className) return int32_t(i);
    return -1;
}

void TFormDataRegister::FormGetRootIDList(QList<int32_t>& ARootList) const
{
    for (const auto& e : FEntries)
        if (e.RootBaseID > 0 && e.ParentFormClassName.isEmpty()) ARootList.append(e.RootBaseID);
}

void TFormDataRegister::FormIdNametoStrings(QStringList& a) const
{
    for (const auto& e : FEntries)
        if (e.RootBaseID > 0)
            a.append(QStringLiteral("InputData ;BaseID: ;") + QString::number(e.RootBaseID) +
                     QStringLiteral(";NodeText: ;") + e.RootNodeText);
}

std::vector<int32_t> AscendingBaseIDOrder(const std::vector<int32_t>& BaseIDs)
{
    std::vector<int32_t> order;
    int64_t wanted = 0;
    for (;;) {
        int32_t best = -1;
        for (size_t i = 0; i < BaseIDs.size(); ++i)
            if (BaseIDs[i] >= wanted && (best < 0 || BaseIDs[i] < BaseIDs[size_t(best)])) best = int32_t(i);
        if (best < 0) break;
        order.push_back(best);
        wanted = int64_t(BaseIDs[size_t(best)]) + 1;
    }
    return order;
}

std::vector<int32_t> TFormDataRegister::VisitOrder() const
{
    std::vector<int32_t> ids;
    ids.reserve(FEntries.size());
    for (const auto& e : FEntries) ids.push_back(e.RootBaseID);
    return AscendingBaseIDOrder(ids);
}

void TFormDataRegister::RegisterInterfacedUI(TUIInterfaceRegisterData Entry)
{
    for (auto& e : FInterfacedUIs)
        if (e.UIClassName == Entry.UIClassName) {
            e = std::move(Entry);
            return;
        }
    FInterfacedUIs.push_back(std::move(Entry));
}

std::vector<QObject*> TFormDataRegister::CreateInterfacedUIs(QObject* Form, TKVBaseData* Item,
                                                             const QStringList& Existing) const
{
    std::vector<QObject*> made;
    if (!Item) return made;
    for (const auto& e : FInterfacedUIs) {
        if (Existing.contains(e.UIClassName) || !e.Supports || !e.Create || !e.Supports(Item)) continue;
        if (QObject* ui = e.Create(Form)) {
            ui->setObjectName(e.UIClassName);
            made.push_back(ui);
        }
    }
    return made;
}

TFormDataRegister& FormDataRegister()
{
    static TFormDataRegister reg;
    return reg;
}

void RegisterProgramDataForms(TFormDataRegister& r)
{
    const TByteSet all{kModuleDesign, kModuleFinance, kModuleOperation, kModuleAccounts};
    const TByteSet money{kModuleFinance, kModuleAccounts};
    const TByteSet accounts{kModuleAccounts};
    auto top = [&](const char* form, const char* data, const char* text, int32_t id, TKVDataType t,
                   const TByteSet& inc, const char* overview, TByteSet sub = {}, TByteSet exc = {}) {
        r.RegisterDataForm(QString(), QString::fromLatin1(form), QString::fromLatin1(data), QString::fromUtf8(text),
                           id, t, inc, std::move(sub), std::move(exc), QString::fromLatin1(overview));
    };
    auto child = [&](const char* parent, const char* form, const char* data, const char* text, int32_t id,
                     const TByteSet& inc, const char* overview = "") {
        r.RegisterDataForm(QString::fromLatin1(parent), QString::fromLatin1(form), QString::fromLatin1(data),
                           QString::fromUtf8(text), id, kdNone, inc, {}, {}, QString::fromLatin1(overview));
    };
    top("TProjectIDForm", "TProjectID", "Project identification", 100, kdProjectID, {}, "");
    child("TProjectIDForm", "TProjectReportBaseForm", "TProjectReportBaseData", "Project reports", 110, all);
    top("TExternalC", "TExtCond", "External conditions", 200, kdExtCond, all, "TKXDataOverviewTimeSeriesForm");
    r.RegisterDataForm(QString(), QStringLiteral("TExtCondWeatherForm"), QStringLiteral("TExtCondWeather"),
                       QString(), -1, kdNone, all);
    // The window of a time-series function; the node's form class picks between the two.
    r.RegisterDataForm(QString(), QStringLiteral("TTSfunctionsfrm"), QStringLiteral("TExtCondWeather"), QString(), -1,
                       kdNone, all);
    child("TExternalC", "TExtCondTimeSeriesBaseForm", "TExtCondSubDataTimeSeries", "Time series", 205, all);
    child("TExternalC", "TExtCondTimeSeriesFunctionsBaseForm", "TExtCondSubDataTimeSeriesFunctions",
          "Time series functions", 210, all);
    child("TExternalC", "TExtCondIndexesBaseForm", "TExtCondSubDataIndexes", "Indexes", 215, all);
    child("TExternalC", "TDataProviderBaseForm", "TDataProviderBaseBaseData", "Data providers", 220, all);
    top("TSitesBaseForm", "TSitedata", "Sites", 350, kdNone, all, "TKXDataOverviewSitesForm", {kSubModuleNetwork});
    top("TTransmissionBaseForm", "TKVBaseData", "Transmissions", 375, kdNone, all,
        "TKXDataOverviewTransmissionsForm");
    top("TFuelBase", "TKVBaseData", "Resources", 400, kdNone, all, "TKXDataOverviewFuelsForm");
    top("TDemandBaseForm", "TKVBaseData", "Demands", 500, kdNone, all, "TKXDataOverviewDemandsForm");
    top("TEnergyUnitBase", "TKVBaseData", "Energy conversion units", 600, kdEnergyPlant, all,
        "TKXDataOverviewECUForm");
    top("TStStorageBaseForm", "TKVBaseData", "Storages", 650, kdNone, all, "TKXDataOverviewStoragesForm");
    top("TMarketBaseForm", "TKVBaseData", "Markets", 690, kdPriority, all, "TKXDataOverviewElecMarketForm");
    top("TPrognosesBaseForm", "TPrognosesBaseData", "Prognoses", 695, kdNone, {}, "", {}, {kExcludeMarketOnly});
    top("TStrategy", "TStrategyData", "Operation strategy", 700, kdControl, all, "");
    top("TKaloriMarktConfForm", "TKaloriMarktData", "KaloriMARKT", 720, kdControl, all,
        "TKXDataOverviewKaloriMarktForm");
    child("TKaloriMarktConfForm", "TKaloriMarktUnitBaseForm", "TKmTradedUnitSubData", "Traded units", 725, all);
    child("TKaloriMarktConfForm", "TKaloriMarktDemandGroupBaseForm", "TKmDemandGroupSubData", "Demand groups", 727,
          all);
    child("TKaloriMarktConfForm", "TKaloriMarktHeatProdGroupBaseForm", "TKmHeatProdGroupSubData",
          "Heat producing groups", 729, all);
    // The windows of one traded unit and of one group (no node of their own).
    child("TKaloriMarktUnitBaseForm", "TKaloriMarktUnitForm", "TKmTradedUnit", "", -1, {});
    child("TKaloriMarktDemandGroupBaseForm", "TKaloriMarktDemandGroupForm", "TKmDemandGroup", "", -1, {});
    child("TKaloriMarktHeatProdGroupBaseForm", "TKaloriMarktHeatProdGroupForm", "TKmHeatProdGroup", "", -1, {});
    top("TEnvironmentBaseFrm", "TEnvironmentdata", "Environment", 750, kdNone, all, "TKXDataOverviewEnvironmentForm");
    child("TEnvironmentBaseFrm", "TEnvironMethodsBaseForm", "TEnvirMethodsBaseData",
          "CO2 and PEF intensity calculation", 760, all);
    top("TEconomyBase", "TecoExtCondBaseData", "Economy", 800, kdNone, all, "TKXDataOverviewEconomyForm");
    child("TEconomyBase", "TEcoRevenuesBaseForm", "TEconomyData", "Revenues", 820, {});
    child("TEconomyBase", "TEcoOperExpBaseForm", "TEconomyData", "Operation expenditures", 830, {});
    child("TEconomyBase", "TEcoInvestBaseForm", "TKVBaseData", "Investments", 840, money,
          "TKXDataOverviewInvestmentsForm");
    child("TEconomyBase", "TEcoFinanceBaseForm", "TEcoFinanceBaseData", "Financing", 850, money,
          "TKXDataOverviewFinancingForm");
    child("TEconomyBase", "TecoTaxationBaseForm", "TEcoTaxationBaseData", "Taxation", 860, accounts,
          "TKXDataOverviewTaxationForm");
}

}  // namespace kx
