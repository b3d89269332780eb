// The data item of one site: a place with its own units, storages and demands, drawn in
// a diagram of its own. Besides the diagram settings it holds, per energy carrier, the
// hydraulic data that district-heating and -cooling transmissions between sites need
// (the minimum supply temperature the site requires and the minimum return temperature
// it delivers, as formulas, and the temperature zone found by the sites object), and
// the per-year series of energy that could not be balanced inside the site.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "document/KVBaseData.h"
#include "formula/KVCTimeValue.h"
#include "platform/stream/TypInfo.h"

class QImage;

namespace kx {

// The key of an imbalance series: carrier and calculation year.
struct TImbalanceKey {
    uint32_t FuelId = 0;
    int32_t YearNdx = 0;
    bool operator==(const TImbalanceKey&) const = default;
};
inline size_t qHash(const TImbalanceKey& K, size_t Seed = 0)
{
    return ::qHash((quint64(K.FuelId) << 32) | quint32(K.YearNdx), Seed);
}

// One carrier's hydraulic data at one site.
class TSitesHydraulicCollItem : public TPersistent {
    KX_STREAMED_CLASS(TSitesHydraulicCollItem)
public:
    TSitesHydraulicCollItem() = default;
    ~TSitesHydraulicCollItem() override;

    const QString& DeliveredReturnTempMin() const { return FDeliveredReturnTempMin; }
    void SetDeliveredReturnTempMin(const QString& Value);
    const QString& RequiredSupplyTempMin() const { return FRequiredSupplyTempMin; }
    void SetRequiredSupplyTempMin(const QString& Value);
    uint32_t FuelId() const { return FFuelId; }
    void SetFuelId(uint32_t Value);

    // --- working state (not stored) -----------------------------------------------------
    // The site's temperature zone for the carrier; -1 until determined.
    int32_t TempZoneNdx = -1;
    // Working copies of the two formulas taken by the sites object's refresh; the zone
    // formulas read these.
    QString RequiredSupplyTempMinUnsaved, DeliveredReturnTempMinUnsaved;
    bool SupplyTempIsHigher = false, ReturnTempIsHigher = false;
    bool Lchanged = false;

    // The zone series of calculation year Y; nullptr outside the slots (or unset).
    TTimeValue* SupplyTempInZoneTV(int32_t Y) const;
    TTimeValue* ReturnTempInZoneTV(int32_t Y) const;
    // Y must be a slot (ERangeError otherwise); the item owns the series.
    void SetSupplyTempInZoneTV(int32_t Y, std::unique_ptr<TTimeValue> TV);
    void SetReturnTempInZoneTV(int32_t Y, std::unique_ptr<TTimeValue> TV);
    // Frees the series: (NMonth - 1) div 12 + 1 empty slots.
    void ResetZoneSeries(int32_t NMonth);
    int32_t ZoneSeriesSlots() const { return int32_t(FSupply.size()); }

    // Sets the two flags from the formulas: constants compare directly, formulas are
    // evaluated over the planning period (smallest and largest values, or the
    // difference time by time for two series). Equal temperatures leave both false.
    // A formula that cannot be evaluated leaves both false as well.
    void DetermineRelationOfSupplyAndReturnTemp();

protected:
    // The two formulas and the carrier to another hydraulic item.
    void AssignTo(TPersistent& Dest) const override;

private:
    QString FDeliveredReturnTempMin;
    QString FRequiredSupplyTempMin;
    uint32_t FFuelId = 0;
    std::vector<std::unique_ptr<TTimeValue>> FSupply, FReturn;
};

class TSitesHydraulicColl : public TCollectionOf<TSitesHydraulicCollItem> {
    KX_PERSISTENT_CLASS()
public:
    TSitesHydraulicCollItem& GetItems(int32_t Inx) { return Items(Inx); }
    // The first item of the carrier; a missing one is appended with return "40" and
    // supply "60", so callers never receive nothing.
    TSitesHydraulicCollItem& GetItemByFuelID(uint32_t AFuelUID);
    // The first item of the carrier, nullptr when there is none (creates nothing).
    TSitesHydraulicCollItem* FindItemByFuelID(uint32_t AFuelUID);
};

// One imbalance series.
class TImbalanceItem : public TPersistent {
    KX_STREAMED_CLASS(TImbalanceItem)
public:
    TImbalanceItem() : FValue(std::make_unique<TTimeValue>()) {}
    uint32_t FuelId = 0;
    int32_t YearNdx = 0;
    TTimeValue& Value() { return *FValue; }
    const TTimeValue& Value() const { return *FValue; }
    // Copies the series.
    void SetValue(const TTimeValue& V) { FValue->Assign(V); }
    void TakeValue(std::unique_ptr<TTimeValue> V) { FValue = V ? std::move(V) : std::make_unique<TTimeValue>(); }

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    std::unique_ptr<TTimeValue> FValue;
};

// The imbalance series of a site with a lookup by (carrier, year). The lookup is
// rebuilt from the items whenever items were added (a stream read, Add, a copy); the
// rebuild is guarded, so readers on calculation threads may look up concurrently.
class TImbalanceCollection : public TCollectionOf<TImbalanceItem> {
    KX_PERSISTENT_CLASS()
public:
    TPersistent& AddItem() override;
    void Assign(const TPersistent& Source) override;
    // Empties the collection and the lookup.
    void InitLookup() { ClearLookup(); }
    void ClearLookup();
    // Appends an item holding AValue; a key already present raises EListError.
    void Add(uint32_t AFuelId, int32_t AYearNdx, std::unique_ptr<TTimeValue> AValue);
    bool ContainsKey(uint32_t AFuelId, int32_t AYearNdx) const;
    // The item's series, nullptr when absent.
    TTimeValue* GetValue(uint32_t AFuelId, int32_t AYearNdx) const;
    bool TryGetValue(uint32_t AFuelId, int32_t AYearNdx, TTimeValue*& Value) const;

private:
    mutable std::mutex FLookupMutex;
    mutable QHash<TImbalanceKey, int32_t> FLookup;
    mutable bool FLookupStale = false;
    void RebuildIfStale() const;
};

class TSitedata : public TKVBaseData {
    KX_STREAMED_CLASS(TSitedata)
public:
    // Diagram defaults and one hydraulic item per carrier of the current alternative's
    // fuels object (cooling 102: return "30", supply "10"; others "40", "60").
    TSitedata();
    ~TSitedata() override;

    void DefineProperties(TFiler& Filer) override;
    TStatus GetStatus() override;
    void ClearGraphical() override;
    // Without transmission constraints none; otherwise every time series whose symbol
    // a hydraulic formula uses, once per item using it.
    QList<TKVBaseData*> GetReferencesToOtherBaseData() override;
    // The hydraulic formulas (stored and working copies) follow a renamed series.
    void HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                   const QString& newSymbol) override;

    // --- stored values ----------------------------------------------------------------------
    int32_t ZoomFactor() const { return FZoomFactor; }
    void SetZoomFactor(int32_t Value);
    bool ShowCompLabels() const { return FShowCompLabels; }
    void SetShowCompLabels(bool Value);
    bool ShowConLabels() const { return FShowConLabels; }
    void SetShowConLabels(bool Value);
    int32_t BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(int32_t Value);
    double SiteElevationM() const { return FSiteElevationM; }
    void SetSiteElevationM(double Value);
    TSitesHydraulicColl& HydraulicSiteDataColl() { return *FHydraulicSiteDataColl; }
    void SetHydraulicSiteDataColl(const TSitesHydraulicColl& Value) { FHydraulicSiteDataColl->Assign(Value); }
    TImbalanceCollection& AInternalMissingConsumption() { return *FAInternalMissingConsumption; }
    TImbalanceCollection& AInternalMissingProduction() { return *FAInternalMissingProduction; }
    void SetAInternalMissingConsumption(const TImbalanceCollection& V) { FAInternalMissingConsumption->Assign(V); }
    void SetAInternalMissingProduction(const TImbalanceCollection& V) { FAInternalMissingProduction->Assign(V); }
    // The older keys, kept as read.
    QString RequiredSupplyTempMinUnsaved, DeliveredReturnTempMinUnsaved;
    // The site's own temperatures of versions before the hydraulic data per carrier.
    const QString& DeliveredReturnTempMinOld() const { return FDeliveredReturnTempMinOld; }
    const QString& RequiredSupplyTempMinOld() const { return FRequiredSupplyTempMinOld; }

    // The background image's bytes as the graphic saved itself (empty: none).
    const QByteArray& BitmapData() const { return FBitmapData; }
    void SetBitmapData(const QByteArray& Value) { FBitmapData = Value; }
    // A new picture from the bytes; a null image when there are none or they cannot be
    // read.
    QImage BackgroundImage() const;
    // A null image empties the bytes; otherwise the image saved as PNG.
    void SetBackgroundImage(const QImage& Image);

    // --- operations -------------------------------------------------------------------------
    // Working copies of the hydraulic formulas (the times are not used).
    void UpdateInternal(TDateTime CalcBegin = 0, TDateTime CalcEnd = 0);
    // Empties both imbalance collections.
    void InitializeResultTimeSeries(int32_t NMonth);
    // The formula checks of the editor (messages shown unless accepted).
    bool DeliveredReturnTempMinFormularOk(const QString& altValue) const;
    bool ReqSupplyTempMinFormularOk(const QString& altValue) const;

protected:
    // Elevation, hydraulic data and imbalance series by value, then the base copy (not
    // the diagram settings, the image or the older keys).
    void AssignTo(TPersistent& Dest) const override;

private:
    int32_t FZoomFactor = 100;
    bool FShowCompLabels = true;
    bool FShowConLabels = true;
    int32_t FBackgroundColor = 0xFFFFFF;
    QString FDeliveredReturnTempMinOld, FRequiredSupplyTempMinOld;
    double FSiteElevationM = 0;
    std::unique_ptr<TSitesHydraulicColl> FHydraulicSiteDataColl;
    std::unique_ptr<TImbalanceCollection> FAInternalMissingConsumption, FAInternalMissingProduction;
    QByteArray FBitmapData;
    bool IsSitesBranchItem();
};

// Default hydraulic formulas of a carrier: cooling 102 "30" / "10", others "40" / "60".
QString DefaultReturnTempMin(uint32_t FuelId);
QString DefaultSupplyTempMin(uint32_t FuelId);

// A temperature formula over the planning period of the current alternative, at the
// project's calculation step, with the external-condition symbols (silent). A constant
// is one value; an evaluation failure gives false.
struct TTempFormulaRange {
    bool IsConstant = false;
    double Constant = 0;
    std::unique_ptr<TTimeValue> Series;
};
bool EvaluateTempFormula(const QString& Formula, TTempFormulaRange& Out);
// Whether the formula is a plain number or compiles silently with those symbols.
bool TempFormulaAccepted(const QString& Formula, bool Silent);

}  // namespace kx
