// The calculation-side object of the sites of one alternative (id 350): the sites in
// the order of the sites branch with lookups by position, unique id and name, the site
// names as formula constants, the temperature zones per carrier (strongly connected
// components of the directions transmissions allow) with each zone's supply and return
// series, the sums of the sites' unbalanced energy, the carriers entering and leaving a
// site through its transmissions, and the site pictures of the meta information.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "document/KVBaseData.h"
#include "document/RootDataRegister.h"
#include "formula/KVCTimeValue.h"
#include "sites/SiteData.h"

namespace kx {

class TKXArtExpression;
struct TObjectStringList;

class TSitesDataCalc : public TRootBaseData {
public:
    TSitesDataCalc() : TRootBaseData(ridSitesDataCalc) {}
    ~TSitesDataCalc() override;

    void Clear() override;
    // Rebuilds the list from the children of the sites branch (each site takes the
    // working copies of its formulas); the branch's own item becomes SiteBaseData.
    void UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd) override;
    // The site pictures ("SiteImages/%.3d.png") of every alternative, NumOfSites and
    // RegionsModule.
    void FillMetaInformation() override;

    // --- lookups -------------------------------------------------------------------------------
    int32_t SiteListCount() const { return int32_t(SiteData.size()); }
    // At least 1 (1 for an empty list).
    int32_t SiteCount() const { return SiteData.empty() ? 1 : int32_t(SiteData.size()); }
    TSitedata* GetSiteData(int32_t Ndx) const;
    uint32_t SiteNdxToUID(int32_t Ndx) const;
    int32_t UIDToSiteNdx(uint32_t UID) const;
    TSitedata* UidToData(uint32_t AUId) const;
    // "-1" when no site has the id.
    QString UidToSiteName(uint32_t AUid) const;
    // 0 without sites; ERangeError outside a non-empty list.
    uint32_t UniqueId(int32_t AIndex) const;
    // ERangeError outside the list.
    QString SiteName(int32_t ASiteNdx) const;
    // Both names trimmed and in capitals; 0 when none matches.
    uint32_t SiteNameToUid(const QString& ASiteName) const;
    // Appends every site's name with its id (the list is not cleared).
    void SiteNames(TObjectStringList& SL) const;
    uint32_t GetActiveSiteID() const { return ActiveSiteUID; }
    TSitedata* SiteBaseData() const { return FSiteBaseData; }

    // The carriers that enter / leave the site through its transmissions (all of them,
    // or only those to OriginSiteID when it is not 0), duplicates kept.
    std::vector<TFuelColorPair> GetSiteInputFuels(const TSitedata& aSiteData, uint32_t OriginSiteID) const;
    std::vector<TFuelColorPair> GetSiteOutputFuels(const TSitedata& aSiteData, uint32_t OriginSiteID) const;

    // "All Sites" = 0, then each site's name (trimmed, capitals) as the constant of its
    // id. A refused name becomes the site's NameOrSymbolError (reported unless silent).
    void SetUpFunctionsToEconomy(TKXArtExpression& AArtFormula) const;

    // --- temperature zones ---------------------------------------------------------------------
    bool CalcTemperatureZonesPossible() const { return true; }
    // Every site's TempZoneNdx for every carrier. A transmission whose site is not in the
    // list is left out of the graph with a warning in the calculation log.
    void CalcTemperatureZones();
    // Every site has a zone and both working formulas for the carrier.
    bool PopulateSupplyAndReturnTemperaturesPossible(uint32_t AfuelID);
    // Fills every hydraulic item's zone series, year slot by year slot.
    void PopulateSupplyAndReturnTemperatures();
    // The zone's series from AdtB (inclusive) to adtE (exclusive) at the calculation
    // step: Max (or Min when the first site's return is higher) of the zone's working
    // formulas; 0 throughout when the zone has none.
    std::unique_ptr<TTimeValue> GetSupplyTempInZone(uint32_t AFuelID, int32_t ZoneNdx, TDateTime AdtB, TDateTime adtE,
                                                    int32_t AYearNdx) const;
    std::unique_ptr<TTimeValue> GetReturnTempInZone(uint32_t AFuelID, int32_t ZoneNdx, TDateTime AdtB, TDateTime adtE,
                                                    int32_t AYearNdx) const;
    // The site's zone series: return above supply is an error of the site (site 0 first
    // recomputes zones, ground temperatures and zone series under constraints).
    void SpecialStatusTest(int32_t ASiteNdx);
    // Empty hydraulic formulas get their carrier's defaults.
    void ApplyHydraulicTemperatureDefaults();

    // --- unbalanced energy ---------------------------------------------------------------------
    void InitializeResultTimeSeries(int32_t NMonth);
    // The sum over the sites' missing production (nullptr when no site has one); cached
    // until InitializeResultTimeSeries, owned by this object.
    TTimeValue* GetTotalAMissingDemand(uint32_t AFuelId, int32_t AYearNdx);
    // The same over the sites' missing consumption.
    TTimeValue* GetTotalAMissingProduction(uint32_t AFuelId, int32_t AYearNdx);
    void InitPctcpAndHeatSpecValues() {}

    uint32_t ActiveSiteUID = 0;

private:
    std::vector<TSitedata*> SiteData;
    TSitedata* FSiteBaseData = nullptr;
    std::mutex FCacheMutex;
    QHash<TImbalanceKey, std::shared_ptr<TTimeValue>> FTotalMissingConsumption, FTotalMissingProduction;

    std::unique_ptr<TTimeValue> ZoneSeries(uint32_t AFuelID, int32_t ZoneNdx, TDateTime AdtB, TDateTime adtE,
                                           int32_t AYearNdx, bool Supply) const;
    TTimeValue* TotalOf(QHash<TImbalanceKey, std::shared_ptr<TTimeValue>>& Cache, uint32_t AFuelId,
                        int32_t AYearNdx, TImbalanceCollection& (TSitedata::*Coll)());
};

// The current alternative's object, nullptr when none is registered.
TSitesDataCalc* GetSitesDataCalc();

}  // namespace kx
