/*
 * Keeps a site's diagram settings, background image, elevation, temperature formulas per energy
 * carrier and the imbalance series of a calculation. Formulas are stored as text; free functions
 * turn them into a constant or a time series, from which a hydraulic item derives whether supply
 * or return is higher. GetStatus ties this together: it validates the formulas, refreshes that
 * relation and compares it with the first site. The imbalance collections find their items through
 * a lazily rebuilt lookup guarded by a mutex.
 */
#include "sites/SiteData.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <algorithm>

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "platform/stream/Filer.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "sites/SitesServices.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TSitesHydraulicCollItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TSitesHydraulicColl, TCollection)
KX_DEFINE_PERSISTENT_CLASS(TImbalanceItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TImbalanceCollection, TCollection)
KX_DEFINE_PERSISTENT_CLASS(TSitedata, TKVBaseData)

namespace {

QString SiteText(const char* S)
{
    return QCoreApplication::translate("SiteData", S);
}

// Falls back to 60 minutes when no project data exists, so formulas can still be evaluated on a
// valid grid.
int32_t SiteGridStepMinutes()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    TProjectID* data = pid ? pid->GetData() : nullptr;
    return data ? data->CalcPeriodLengthForCalculation() : 60;
}

bool SiteProjectHasConstraints()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    TProjectID* data = pid ? pid->GetData() : nullptr;
    return data && data->IncludeTransmissionConstraints();
}

void SetupSiteExpression(TKXArtExpression& Expr)
{
    Expr.SetecoCalcType(ectUpdateTS);
    // The hook is optional. Without it the expression gets no external-condition variables from
    // here.
    if (const auto& setup = SitesServices().CreateVariableListExternCond) setup(Expr);
}

double SeriesMin(const TTimeValue& TV)
{
    // An empty series yields 0 because dereferencing min_element of an empty range is undefined.
    // EvaluateTempFormula already rejects empty series, so 0 does not stand for a real temperature
    // there.
    const auto& v = TV.ValuesArray();
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}
double SeriesMax(const TTimeValue& TV)
{
    const auto& v = TV.ValuesArray();
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

}  // namespace

// Together with DefaultSupplyTempMin this sets the direction of the relation: cooling starts with
// return 30 above supply 10, other carriers with supply 60 above return 40. The values are texts
// because the fields hold formulas.
QString DefaultReturnTempMin(uint32_t FuelId)
{
    return FuelId == kCoolingFuelID ? QStringLiteral("30") : QStringLiteral("40");
}
QString DefaultSupplyTempMin(uint32_t FuelId)
{
    return FuelId == kCoolingFuelID ? QStringLiteral("10") : QStringLiteral("60");
}

// Turns a formula into either a constant or a series over the calculation period. The result is
// false when the formula cannot be computed or gives no points; callers must then leave Out
// unused, since Series may be null.
bool EvaluateTempFormula(const QString& Formula, TTempFormulaRange& Out)
{
    Out = {};
    // A plain number is settled first, so it works without external conditions and without
    // building a series.
    if (IsNumericFormula(Formula)) {
        Out.IsConstant = true;
        Out.Constant = NumericFormulaValue(Formula);
        return true;
    }
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return false;
    try {
        TKXArtExpression expr;
        SetupSiteExpression(expr);
        expr.SetSilent(true);
        expr.Compile(Formula);
        // Start, end and step do not depend on the formula, so two series computed in the same
        // state line up index by index. DetermineRelationOfSupplyAndReturnTemp relies on this.
        Out.Series = expr.ComputeToTimeValue(ext->CalcStartTime(), ext->CalcEndTime(), SiteGridStepMinutes());
    } catch (const std::exception&) {
        Out.Series.reset();
        return false;
    }
    return Out.Series && Out.Series->Count() > 0;
}

// Checks only that the formula is usable, not its sign: a negative number passes here and is
// caught separately in GetStatus.
bool TempFormulaAccepted(const QString& Formula, bool Silent)
{
    if (IsNumericFormula(Formula)) return true;
    const auto& setup = SitesServices().CreateVariableListExternCond;
    // Without the variable hook the external conditions do the check themselves. If they are
    // absent too, control falls through and the formula is tested without external-condition
    // variables.
    if (!setup)
        if (TExtCondCalc* ext = GetExtCondCalc()) return ext->FormularsArtOkNew(Silent, Formula);
    TKXArtExpression expr;
    SetupSiteExpression(expr);
    expr.SetSilent(Silent);
    return expr.Test(Formula);
}

// --- hydraulic item ------------------------------------------------------------------------------

void TSitesHydraulicCollItem::DeclareProperties(TPropertyDecl<TSitesHydraulicCollItem>& p)
{
    using T = TSitesHydraulicCollItem;
    p.Prop("DeliveredReturnTempMin", &T::FDeliveredReturnTempMin, &T::SetDeliveredReturnTempMin);
    p.Prop("RequiredSupplyTempMin", &T::FRequiredSupplyTempMin, &T::SetRequiredSupplyTempMin);
    p.Prop("FuelId", &T::FFuelId, &T::SetFuelId);
}

TSitesHydraulicCollItem::~TSitesHydraulicCollItem() = default;

void TSitesHydraulicCollItem::SetDeliveredReturnTempMin(const QString& Value)
{
    if (FDeliveredReturnTempMin == Value) return;
    FDeliveredReturnTempMin = Value;
    Lchanged = true;
}
void TSitesHydraulicCollItem::SetRequiredSupplyTempMin(const QString& Value)
{
    if (FRequiredSupplyTempMin == Value) return;
    FRequiredSupplyTempMin = Value;
    Lchanged = true;
}
void TSitesHydraulicCollItem::SetFuelId(uint32_t Value)
{
    if (FFuelId == Value) return;
    FFuelId = Value;
    Lchanged = true;
}

// Copies through the setters, so the destination is marked only if one of the three values
// differs. Zone series, the Unsaved texts and the two relation flags are not copied; the flags
// need a new DetermineRelationOfSupplyAndReturnTemp on the destination.
void TSitesHydraulicCollItem::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TSitesHydraulicCollItem*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->SetRequiredSupplyTempMin(FRequiredSupplyTempMin);
    d->SetDeliveredReturnTempMin(FDeliveredReturnTempMin);
    d->SetFuelId(FFuelId);
}

// A year outside the range gives null, as does a slot not yet filled. The item keeps ownership of
// the series.
TTimeValue* TSitesHydraulicCollItem::SupplyTempInZoneTV(int32_t Y) const
{
    return Y >= 0 && Y < int32_t(FSupply.size()) ? FSupply[size_t(Y)].get() : nullptr;
}
TTimeValue* TSitesHydraulicCollItem::ReturnTempInZoneTV(int32_t Y) const
{
    return Y >= 0 && Y < int32_t(FReturn.size()) ? FReturn[size_t(Y)].get() : nullptr;
}
void TSitesHydraulicCollItem::SetSupplyTempInZoneTV(int32_t Y, std::unique_ptr<TTimeValue> TV)
{
    // Slots are not created on demand: ResetZoneSeries must have sized the lists for this year
    // first, or the call throws and the passed series is destroyed.
    if (Y < 0 || Y >= int32_t(FSupply.size())) throw ERangeError(QStringLiteral("Range check error"));
    FSupply[size_t(Y)] = std::move(TV);
}
void TSitesHydraulicCollItem::SetReturnTempInZoneTV(int32_t Y, std::unique_ptr<TTimeValue> TV)
{
    if (Y < 0 || Y >= int32_t(FReturn.size())) throw ERangeError(QStringLiteral("Range check error"));
    FReturn[size_t(Y)] = std::move(TV);
}
void TSitesHydraulicCollItem::ResetZoneSeries(int32_t NMonth)
{
    // Rounds months up to whole years: 12 gives 1, 13 gives 2. For 0 the result is also 1, because
    // integer division truncates -1 / 12 to 0; the max catches larger negative counts.
    const size_t years = size_t(std::max<int32_t>(0, (NMonth - 1) / 12 + 1));
    // Clearing first destroys the old series; resize alone would keep those of the years that
    // remain. Pointers obtained earlier from the zone getters are invalid afterwards.
    FSupply.clear();
    FReturn.clear();
    FSupply.resize(years);
    FReturn.resize(years);
}

// Sets at most one of the two flags, and only if that temperature is strictly higher at every time
// compared. Both stay false for equal or crossing temperatures and for formulas that cannot be
// evaluated, which GetStatus reports as an inconsistency.
void TSitesHydraulicCollItem::DetermineRelationOfSupplyAndReturnTemp()
{
    SupplyTempIsHigher = ReturnTempIsHigher = false;
    TTempFormulaRange s, r;
    if (!EvaluateTempFormula(FRequiredSupplyTempMin, s) || !EvaluateTempFormula(FDeliveredReturnTempMin, r)) return;
    if (s.IsConstant && r.IsConstant) {
        SupplyTempIsHigher = s.Constant > r.Constant;
        ReturnTempIsHigher = r.Constant > s.Constant;
    } else if (s.IsConstant) {
        // The constant must clear the whole series: supply 60 against a return of 35 to 50 is
        // higher, while against 35 to 65 neither flag is set.
        SupplyTempIsHigher = s.Constant > SeriesMax(*r.Series);
        ReturnTempIsHigher = SeriesMin(*r.Series) > s.Constant;
    } else if (r.IsConstant) {
        SupplyTempIsHigher = SeriesMin(*s.Series) > r.Constant;
        ReturnTempIsHigher = r.Constant > SeriesMax(*s.Series);
    } else {
        // Both are on the same grid from the same start: compare time by time.
        const auto& sv = s.Series->ValuesArray();
        const auto& rv = r.Series->ValuesArray();
        const size_t n = std::min(sv.size(), rv.size());
        if (n == 0) return;
        // Tracks the smallest and largest difference instead of comparing extremes. With supply
        // 60, 80 and return 50, 70 both differences are 10, so supply is higher, although its
        // minimum of 60 lies below the return's maximum of 70.
        double lo = sv[0] - rv[0], hi = lo;
        for (size_t i = 1; i < n; ++i) {
            const double d = sv[i] - rv[i];
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        // A single difference of 0 clears both flags, since lo is then at most 0 and hi at least
        // 0.
        SupplyTempIsHigher = lo > 0;
        ReturnTempIsHigher = hi < 0;
    }
}

// Adds an item with supply 60 and return 40 when the carrier has none, so the call may grow the
// collection. Use FindItemByFuelID where a lookup must not change it.
TSitesHydraulicCollItem& TSitesHydraulicColl::GetItemByFuelID(uint32_t AFuelUID)
{
    if (TSitesHydraulicCollItem* it = FindItemByFuelID(AFuelUID)) return *it;
    TSitesHydraulicCollItem& it = Add();
    it.SetDeliveredReturnTempMin(QStringLiteral("40"));
    it.SetRequiredSupplyTempMin(QStringLiteral("60"));
    it.SetFuelId(AFuelUID);
    return it;
}

TSitesHydraulicCollItem* TSitesHydraulicColl::FindItemByFuelID(uint32_t AFuelUID)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).FuelId() == AFuelUID) return &Items(i);
    return nullptr;
}

// --- imbalance series ----------------------------------------------------------------------------

void TImbalanceItem::DeclareProperties(TPropertyDecl<TImbalanceItem>& p)
{
    p.Prop("FuelId", &TImbalanceItem::FuelId);
    p.Prop("YearNdx", &TImbalanceItem::YearNdx);
    p.Prop("Value", &TImbalanceItem::FValue);
}

void TImbalanceItem::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TImbalanceItem*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->FuelId = FuelId;
    d->YearNdx = YearNdx;
    d->SetValue(*FValue);
}

// The key fields are filled in only after the new item has been returned, so it cannot be entered
// in the lookup yet. Marking the lookup stale defers that to the next access.
TPersistent& TImbalanceCollection::AddItem()
{
    std::lock_guard lock(FLookupMutex);
    FLookupStale = true;
    return TCollectionOf<TImbalanceItem>::AddItem();
}

void TImbalanceCollection::Assign(const TPersistent& Source)
{
    TCollectionOf<TImbalanceItem>::Assign(Source);
    // The lock is taken only after the base copy, because this class's AddItem takes the same
    // mutex.
    std::lock_guard lock(FLookupMutex);
    FLookupStale = true;
}

// Removes the items as well as the lookup, so series pointers handed out before must no longer be
// used. Both are empty afterwards, hence the lookup is current.
void TImbalanceCollection::ClearLookup()
{
    std::lock_guard lock(FLookupMutex);
    Clear();
    FLookup.clear();
    FLookupStale = false;
}

// The caller must hold FLookupMutex. The size comparison also catches items that were added or
// removed without the stale flag being set.
void TImbalanceCollection::RebuildIfStale() const
{
    if (!FLookupStale && FLookup.size() == Count()) return;
    FLookup.clear();
    for (int32_t i = 0; i < Count(); ++i) {
        const TImbalanceItem& it = Items(i);
        const TImbalanceKey k{it.FuelId, it.YearNdx};
        // If two items carry the same key, the first one is kept and the later one cannot be found
        // by key.
        if (!FLookup.contains(k)) FLookup.insert(k, i);
    }
    FLookupStale = false;
}

void TImbalanceCollection::Add(uint32_t AFuelId, int32_t AYearNdx, std::unique_ptr<TTimeValue> AValue)
{
    std::lock_guard lock(FLookupMutex);
    RebuildIfStale();
    const TImbalanceKey k{AFuelId, AYearNdx};
    // Checked before anything is appended, so a duplicate leaves the collection unchanged. The
    // rebuild above is needed first, or keys of freshly loaded items would be missed.
    if (FLookup.contains(k))
        throw EListError(QStringLiteral("Duplicate imbalance series of carrier %1, year %2").arg(AFuelId).arg(AYearNdx));
    // The qualified base call bypasses this class's AddItem, which would lock the mutex again and
    // mark the lookup stale although the key is entered below.
    TImbalanceItem& it = static_cast<TImbalanceItem&>(TCollectionOf<TImbalanceItem>::AddItem());
    it.FuelId = AFuelId;
    it.YearNdx = AYearNdx;
    it.TakeValue(std::move(AValue));
    FLookup.insert(k, Count() - 1);
}

bool TImbalanceCollection::ContainsKey(uint32_t AFuelId, int32_t AYearNdx) const
{
    std::lock_guard lock(FLookupMutex);
    RebuildIfStale();
    return FLookup.contains(TImbalanceKey{AFuelId, AYearNdx});
}

// TryGetValue sets the pointer to null for a missing key, so null here means no series exists for
// that carrier and year.
TTimeValue* TImbalanceCollection::GetValue(uint32_t AFuelId, int32_t AYearNdx) const
{
    TTimeValue* v = nullptr;
    TryGetValue(AFuelId, AYearNdx, v);
    return v;
}

bool TImbalanceCollection::TryGetValue(uint32_t AFuelId, int32_t AYearNdx, TTimeValue*& Value) const
{
    std::lock_guard lock(FLookupMutex);
    RebuildIfStale();
    const auto it = FLookup.constFind(TImbalanceKey{AFuelId, AYearNdx});
    if (it == FLookup.cend()) {
        Value = nullptr;
        return false;
    }
    // Hands out a modifiable series from a const collection. The item still owns it, and the lock
    // covers the search only, not later use of the pointer.
    Value = const_cast<TTimeValue*>(&Items(it.value()).Value());
    return true;
}

// --- the site ----------------------------------------------------------------------------------------

void TSitedata::DeclareProperties(TPropertyDecl<TSitedata>& p)
{
    using T = TSitedata;
    p.Prop("ZoomFactor", &T::FZoomFactor, &T::SetZoomFactor);
    p.Prop("ShowCompLabels", &T::FShowCompLabels, &T::SetShowCompLabels);
    p.Prop("ShowConLabels", &T::FShowConLabels, &T::SetShowConLabels);
    p.Prop("BackgroundColor", &T::FBackgroundColor, &T::SetBackgroundColor).Color();
    p.Prop("DeliveredReturnTempMin", &T::FDeliveredReturnTempMinOld).Stored(false);
    p.Prop("RequiredSupplyTempMin", &T::FRequiredSupplyTempMinOld).Stored(false);
    p.Prop("RequiredSupplyTempMinUnsaved", &T::RequiredSupplyTempMinUnsaved);
    p.Prop("DeliveredReturnTempMinUnsaved", &T::DeliveredReturnTempMinUnsaved);
    p.Prop("SiteElevationM", &T::FSiteElevationM, &T::SetSiteElevationM);
    p.Prop("HydraulicSiteDataColl", &T::FHydraulicSiteDataColl);
    p.Prop("AInternalMissingConsumption", &T::FAInternalMissingConsumption);
    p.Prop("AInternalMissingProduction", &T::FAInternalMissingProduction);
}

TSitedata::TSitedata()
    : FHydraulicSiteDataColl(std::make_unique<TSitesHydraulicColl>()),
      FAInternalMissingConsumption(std::make_unique<TImbalanceCollection>()),
      FAInternalMissingProduction(std::make_unique<TImbalanceCollection>())
{
    FAInternalMissingConsumption->InitLookup();
    FAInternalMissingProduction->InitLookup();
    // Gives each known carrier an item with its own defaults. Without a carrier list the
    // collection starts empty and GetItemByFuelID adds items when they are asked for.
    if (const TFuelDataCalc* fuels = GetFuelDataCalc())
        for (int32_t i = 0; i < fuels->FuelCount(); ++i) {
            const uint32_t id = fuels->NdxToUid(i);
            TSitesHydraulicCollItem& it = FHydraulicSiteDataColl->Add();
            it.SetDeliveredReturnTempMin(DefaultReturnTempMin(id));
            it.SetRequiredSupplyTempMin(DefaultSupplyTempMin(id));
            it.SetFuelId(id);
        }
}

TSitedata::~TSitedata() = default;

void TSitedata::DefineProperties(TFiler& Filer)
{
    TKVBaseData::DefineProperties(Filer);
    Filer.DefineBinaryProperty(
        QStringLiteral("BitmapData"),
        [this](TStream& s) {
            // The stream holds nothing but the image bytes, so its size is the image length. The
            // buffer must be resized before the read, which writes straight into it.
            FBitmapData.resize(qsizetype(s.Size()));
            s.SetPosition(0);
            s.ReadBuffer(FBitmapData.data(), FBitmapData.size());
        },
        [this](TStream& s) { s.WriteBuffer(FBitmapData.constData(), FBitmapData.size()); }, !FBitmapData.isEmpty());
}

// Follows a renamed weather symbol in the stored formulas and in their Unsaved counterparts;
// missing one would leave a formula with an unknown symbol. The stored texts go through the
// setters, so only items whose formulas really change are marked.
void TSitedata::HandleWeatherDataIdChange(uint32_t, uint32_t, const QString& oldSymbol, const QString& newSymbol)
{
    for (int32_t i = 0; i < FHydraulicSiteDataColl->Count(); ++i) {
        TSitesHydraulicCollItem& it = FHydraulicSiteDataColl->GetItems(i);
        it.SetDeliveredReturnTempMin(RenameSymbolInFormula(it.DeliveredReturnTempMin(), oldSymbol, newSymbol));
        it.SetRequiredSupplyTempMin(RenameSymbolInFormula(it.RequiredSupplyTempMin(), oldSymbol, newSymbol));
        it.DeliveredReturnTempMinUnsaved = RenameSymbolInFormula(it.DeliveredReturnTempMinUnsaved, oldSymbol, newSymbol);
        it.RequiredSupplyTempMinUnsaved = RenameSymbolInFormula(it.RequiredSupplyTempMinUnsaved, oldSymbol, newSymbol);
    }
}

void TSitedata::SetZoomFactor(int32_t Value)
{
    if (FZoomFactor == Value) return;
    FZoomFactor = Value;
    SetGraphicalChanged(true);
}
void TSitedata::SetShowCompLabels(bool Value)
{
    if (FShowCompLabels == Value) return;
    FShowCompLabels = Value;
    SetGraphicalChanged(true);
}
void TSitedata::SetShowConLabels(bool Value)
{
    if (FShowConLabels == Value) return;
    FShowConLabels = Value;
    SetGraphicalChanged(true);
}
void TSitedata::SetBackgroundColor(int32_t Value)
{
    if (FBackgroundColor == Value) return;
    FBackgroundColor = Value;
    SetGraphicalChanged(true);
}
void TSitedata::SetSiteElevationM(double Value)
{
    if (FSiteElevationM == Value) return;
    FSiteElevationM = Value;
    // Raises the calculation mark, unlike the diagram setters above, whose values affect only the
    // drawing.
    SetCalcChanged(true);
}

// Decodes the stored bytes on every call, so callers that draw often should keep the result. No
// data or undecodable data gives a null image.
QImage TSitedata::BackgroundImage() const
{
    QImage img;
    if (!FBitmapData.isEmpty()) img.loadFromData(FBitmapData);
    return img;
}

void TSitedata::SetBackgroundImage(const QImage& Image)
{
    // Cleared before the test, so passing a null image removes the background.
    FBitmapData.clear();
    if (Image.isNull()) return;
    QBuffer buf(&FBitmapData);
    buf.open(QIODevice::WriteOnly);
    Image.save(&buf, "PNG");
}

void TSitedata::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TSitedata*>(&Dest)) {
        // Only the elevation, the formulas and the imbalance series are taken over here; the
        // destination keeps its own zoom, labels, colour and background image.
        d->SetSiteElevationM(FSiteElevationM);
        d->FHydraulicSiteDataColl->Assign(*FHydraulicSiteDataColl);
        d->FAInternalMissingConsumption->Assign(*FAInternalMissingConsumption);
        d->FAInternalMissingProduction->Assign(*FAInternalMissingProduction);
        // The generic copy of the base would also take the diagram settings and the
        // older keys through the property table.
        AssignBaseFieldsTo(*d);
        return;
    }
    TKVBaseData::AssignTo(Dest);
}

void TSitedata::ClearGraphical()
{
    TKVBaseData::ClearGraphical();
    // Writes the fields directly, so the reset does not raise the graphical mark through the
    // setters.
    FZoomFactor = 100;
    FShowCompLabels = FShowConLabels = true;
    FBackgroundColor = 0xFFFFFF;
    FBitmapData.clear();
}

// Brings the Unsaved texts in line with the stored formulas; the time arguments play no part.
void TSitedata::UpdateInternal(TDateTime, TDateTime)
{
    for (int32_t i = 0; i < FHydraulicSiteDataColl->Count(); ++i) {
        TSitesHydraulicCollItem& it = FHydraulicSiteDataColl->Items(i);
        it.RequiredSupplyTempMinUnsaved = it.RequiredSupplyTempMin();
        it.DeliveredReturnTempMinUnsaved = it.DeliveredReturnTempMin();
    }
}

void TSitedata::InitializeResultTimeSeries(int32_t)
{
    // The items of the previous run must go, or Add would throw on the first carrier and year
    // stored again.
    FAInternalMissingConsumption->ClearLookup();
    FAInternalMissingProduction->ClearLookup();
}

// Lists the weather data whose symbols occur in the temperature formulas. The formulas count only
// with transmission constraints, so otherwise the list is empty. A weather used by two carriers
// appears twice.
QList<TKVBaseData*> TSitedata::GetReferencesToOtherBaseData()
{
    QList<TKVBaseData*> refs;
    if (!SiteProjectHasConstraints()) return refs;
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return refs;
    for (int32_t w = 0; w < ext->GetWeatherCount(); ++w) {
        const QString sym = ext->GetWeatherSymbol(w);
        for (int32_t i = 0; i < FHydraulicSiteDataColl->Count(); ++i) {
            const TSitesHydraulicCollItem& it = FHydraulicSiteDataColl->Items(i);
            if (FormulaUsesSymbol(it.RequiredSupplyTempMin(), sym) || FormulaUsesSymbol(it.DeliveredReturnTempMin(), sym))
                refs << ext->GetWeather(w);
        }
    }
    return refs;
}

bool TSitedata::DeliveredReturnTempMinFormularOk(const QString& altValue) const
{
    // Tests the text passed in, not the stored formula, and not silently, whereas GetStatus tests
    // the stored ones silently.
    return TempFormulaAccepted(altValue, false);
}
bool TSitedata::ReqSupplyTempMinFormularOk(const QString& altValue) const
{
    return TempFormulaAccepted(altValue, false);
}

bool TSitedata::IsSitesBranchItem()
{
    TKVMain* m = CurrentKVMain();
    return m && m->GetDataLevel0(ridSitesDataCalc) == this;
}

// Leaves early for a base error, the branch item, a name error and a project without constraints,
// in that order. After that it collects all errors instead of stopping at the first. It is not a
// pure query: it can add hydraulic items and it updates their relation flags.
TStatus TSitedata::GetStatus()
{
    const TStatus base = TKVBaseData::GetStatus();
    if (base != stOk) return base;
    if (IsSitesBranchItem()) return stOk;
    if (!NameOrSymbolError.isEmpty()) {
        ErrorlistAdd(GetDataName(), NameOrSymbolError);
        return stError;
    }
    if (!SiteProjectHasConstraints()) return stOk;
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    TTransmissionCalc* trans = GetTransmissionCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    if (!fuels || !trans) return stOk;
    bool failed = false;
    auto fail = [&](const QString& Msg) {
        ErrorlistAdd(GetDataName(), Msg);
        failed = true;
    };
    auto negative = [](const QString& F) {
        TTempFormulaRange r;
        // A formula that cannot be evaluated does not count as negative, so a missing value is not
        // reported as a wrong sign.
        if (!EvaluateTempFormula(F, r)) return false;
        return r.IsConstant ? r.Constant < 0 : SeriesMin(*r.Series) < 0;
    };
    for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
        const TFuels* fuel = fuels->GetData(f);
        // Temperatures matter only for carriers with restricted transmission that have at least
        // one transmission; faulty formulas of other carriers go unreported.
        if (!fuel->RestrictedTransmission() || trans->GetDataCountByType(fuel->UniqueID()) == 0) continue;
        TSitesHydraulicCollItem& it = FHydraulicSiteDataColl->GetItemByFuelID(fuel->UniqueID());
        if (!TempFormulaAccepted(it.RequiredSupplyTempMin(), true))
            fail(SiteText("Error in function") + QStringLiteral(", ") + it.RequiredSupplyTempMin());
        if (!TempFormulaAccepted(it.DeliveredReturnTempMin(), true))
            fail(SiteText("Error in function") + QStringLiteral(", ") + it.DeliveredReturnTempMin());
        if (negative(it.RequiredSupplyTempMin()))
            fail(SiteText("No Supply Temperature specified. Must be a non-negative value."));
        if (negative(it.DeliveredReturnTempMin()))
            fail(SiteText("No Return Temperature specified. Must be a non-negative value."));
        // Must run before the comparisons below, which would otherwise judge flags from older
        // formulas.
        it.DetermineRelationOfSupplyAndReturnTemp();
        // The flags can only be equal when both are false, for example with supply 60 and return
        // 60.
        if (it.SupplyTempIsHigher == it.ReturnTempIsHigher)
            fail(SiteText("Inconsistency in definition of flow and return temperature for %1. One must be strictly "
                          "greater than the other.")
                     .arg(fuel->GetDataName()));
        // The first site serves as the reference and is not compared with itself. Its flags are
        // read as they stand, so its own status has to be determined before that of the other
        // sites.
        if (sites && sites->SiteListCount() > 1 && sites->GetSiteData(0) != this) {
            TSitesHydraulicCollItem* first =
                sites->GetSiteData(0)->HydraulicSiteDataColl().FindItemByFuelID(fuel->UniqueID());
            if (first && (first->SupplyTempIsHigher != it.SupplyTempIsHigher ||
                          first->ReturnTempIsHigher != it.ReturnTempIsHigher)) {
                ErrorlistAdd(SiteText("Inconsistency for flow and return temperature for %1 across sites. Either "
                                      "flow or return temperature must be greater for all sites.")
                                 .arg(fuel->GetDataName()));
                failed = true;
            }
        }
    }
    return failed ? stError : stOk;
}

}  // namespace kx
