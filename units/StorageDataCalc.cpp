/*
 * Collects the storages of the current document, answers lookups and sums over them, and supplies
 * the functions that storage formulas may call. UpdateInternalData has to run first: it fills the
 * pointer lists that the lookups, sums and tests walk through, and the lists hold what the
 * document had at that moment. Formula functions work the other way round: they find their storage
 * through the expression's data object, so that must be set before a formula is evaluated. The
 * closing functions turn the booked input, output and losses of a store with an inlet and an
 * outlet into one balance per month or year.
 */
#include "units/StorageDataCalc.h"

#include <algorithm>
#include <cmath>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "formula/ArtFormula.h"
#include "formula/FormulaCalc.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "foundation/KXEventMessagelog.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/StStorageFuelData.h"
#include "units/StStorageTempTopBottomData.h"

namespace kx {

namespace {

// A storage name as the lookups compare it: trimmed, in capitals.
QString StorageLookupKey(const QString& Name)
{
    // Both sides of a comparison must pass through here: " Tank a" and "TANK A" then give the same
    // key. The constants made in SetUpFunctionsToEconomy use this key too, so a change here also
    // changes the names that formulas may use.
    return UpperCaseUnits(Name.trimmed());
}

// The storage a formula object belongs to, and the time a function was called for
// (0: the evaluation time, which the call also makes the object's evaluation time).
TStStorageBaseData* StorageOfExpr(TFormulaCalc& c, TKXArtExpression*& e)
{
    // Two things can be missing: e is null when the calculator belongs to no expression, and the
    // result is null when the data object is no storage. Callers go on with e even if the storage
    // is null.
    e = TKXArtExpression::Of(c);
    return e ? dynamic_cast<TStStorageBaseData*>(e->DataObj()) : nullptr;
}

TDateTime StorageArgTime(TFormulaCalc& c, TKXArtExpression* e)
{
    // The time given stays set on the expression. After a call with 45000, a later call with 0 on
    // the same expression reads 45000 as its evaluation time unless something sets it anew.
    // Without an expression a 0 stays 0.
    double t = c.ItemN(0);
    if (e) {
        if (t == 0) t = e->EvalTime();
        e->SetEvalTime(t);
    }
    return t;
}

double StorageAmbientSeriesValue(uint32_t Id, TDateTime t)
{
    TExtCondCalc* ext = GetExtCondCalc();
    TExtCondWeather* w = ext ? ext->GetWeatherUID(Id) : nullptr;
    // A missing weather calculation or an unknown id gives 0, which a caller cannot tell from a
    // real temperature of 0.
    return w ? w->DemandValue(t, nullptr, ectNone) : 0.0;
}

// A value of the item in its unit converted into the project's unit (an item or a
// project without the unit text keeps the value).
double StorageToProject(double Value, const QString& ItemUnit, QString TSettings::*Field)
{
    // Field is a pointer to a member of TSettings, so this one function serves volume, length,
    // conductivity and temperature alike; the caller picks the project unit that belongs to the
    // value.
    const TSettings* s = Settings();
    const QString target = s ? s->*Field : QString();
    if (ItemUnit.isEmpty() || target.isEmpty()) return Value;
    return StorageConvert(Value, ItemUnit, target);
}

// The tank inputs of the loss functions, from a general or an older thermal storage.
struct TStorageTankView {
    double V = 0, h = 0, s = 0, Lambda = 0, Radius = 0;
    QString VolumeUnit, HeightUnit, InsulationUnit, ConductivityUnit, TempUnit;
    bool Valid = false;
};

// A storage of neither type, or a null one, gives a view of zeros with empty units, so the loss
// functions then return 0 instead of failing.
TStorageTankView StorageTankOf(TStStorageBaseData* d)
{
    TStorageTankView v;
    if (auto* g = dynamic_cast<TStStorageFuelData*>(d)) {
        if (g->vuStoreVolume == 0) g->InitConversionTypes();
        // The braces fill the struct by position. A field added in the middle of TStorageTankView
        // would shift the values after it, so both lists here must follow the declared order.
        v = {g->StorageVolume(), g->StorageHeight(), g->InsulationThichness(), g->ThermalConductivity(),
             g->CalcRadius, g->VolumeUnitStr(), g->HeightUnitStr(), g->InsulationThichnessUnitStr(),
             g->ConductivityUnitStr(), g->TempUnitStr(), true};
    } else if (auto* o = dynamic_cast<TStStorageTempTopBottomData*>(d)) {
        if (o->vuStoreVolume == 0) o->InitConversionTypes();
        v = {o->StorageVolume(), o->StorageHeight(), o->IsolationThichness(), o->ThermalConductivity(),
             o->CalcRadius, o->VolumeUnitStr(), o->HeightUnitStr(), o->InsulationThichnessUnitStr(),
             o->ConductivityUnitStr(), o->TempUnitStr(), true};
    }
    return v;
}

// Which is 0 for the top, 1 for the bottom and 2 for the ambient temperature.
// AddVariablesToLossFormula numbers its functions in the same order, so the two must change
// together.
double StorageTemperatureOf(TStStorageBaseData* d, TDateTime t, int32_t Which)
{
    if (auto* g = dynamic_cast<TStStorageFuelData*>(d)) {
        double v = 0;
        if (Which == 2) {
            if (!g->UseAmbientTemperatureWeather()) return g->AmbientTemperature();
            v = StorageAmbientSeriesValue(g->AmbientTemperatureWeather(), t);
        } else {
            v = Which == 0 ? g->GetTempTopExAsValue(t) : g->GetTempBottomExAsValue(t);
        }
        return StorageToProject(v, g->TempUnitStr(), &TSettings::tuTemperatureStr);
    }
    if (auto* o = dynamic_cast<TStStorageTempTopBottomData*>(d)) {
        if (Which == 2) {
            if (!o->UseAmbientTemperatureWeather()) return o->AmbientTemperature();
            return StorageToProject(StorageAmbientSeriesValue(o->AmbientTemperatureWeather(), t),
                                    o->AmbientTempUnitStr(), &TSettings::tuTemperatureStr);
        }
        const double v = Which == 0 ? o->TempTopValue(t, nullptr) : o->TempBottomValue(t, nullptr);
        return StorageToProject(v, o->TempUnitStr(), &TSettings::tuTemperatureStr);
    }
    return 0;
}

}  // namespace

// Mndx itself is not included: 3 adds the months 0, 1 and 2. Zero or a negative index gives 0.
double StorageCyclesAccumulated(int32_t Mndx, IStStorageInletOutletData& sto)
{
    const TDoubleAr& m = sto.GetMCycles();
    double sum = 0;
    for (int32_t i = 0; i < Mndx; ++i) sum += m.GetItem(i);
    return sum;
}

// --- the function "Cycles" and capacity formulas -----------------------------------------------------------------------------------------

void StorageSetUpFunctionsIncludeCycles(TKXArtExpression& AArtFormula)
{
    AArtFormula.AddUserFunction(
        QStringLiteral("Cycles"), 0,
        [](TFormulaCalc& c) {
            TKXArtExpression* e = TKXArtExpression::Of(c);
            auto* sto = e ? dynamic_cast<IStStorageInletOutletData*>(e->DataObj()) : nullptr;
            const TDateTime t = e ? e->EvalTime() : 0;
            // Without a storage or a time the answer is 1 and not 0, so a formula that divides by
            // Cycles can still be evaluated outside a calculation.
            if (!sto || t == 0) return NumberItem(1);
            if (t < 0) return NumberItem(0);
            const TProjectID* p = StorageProjectID();
            TExtCondCalc* ext = GetExtCondCalc();
            if (!ext) return NumberItem(0);
            // Only whole periods before t count, so the capacity of a period does not depend on
            // cycles still being calculated in it. With yearly optimization a year index of 2 adds
            // the months 0 to 23; otherwise a month index of 5 adds 0 to 4.
            if (p && p->OptimizationPeriodLength() == oplYear)
                return NumberItem(StorageCyclesAccumulated(12 * ext->YearNdx(t), *sto));
            const int32_t m = ext->MonthNdx(t);
            return NumberItem(m < 1 ? 0.0 : StorageCyclesAccumulated(m, *sto));
        },
        nullptr, false, true);
}

double StorageEvaluateCapacityFormula(TStStorageBaseData& Item, const QString& EvalStr, TDateTime DT)
{
    if (EvalStr.isEmpty()) return 0;
    // A plain number as it is: the bridge asks for the capacity at every step of a
    // period, and a formula compiled for each of them cost the most of a store's model.
    if (IsNumericFormula(EvalStr)) return NumericFormulaValue(EvalStr);
    // The expression lives for this call only and is set up anew each time. The data object must
    // be in place before Test, because Cycles looks up its storage there. A text that fails the
    // test or throws gives 0, the same as a real capacity of 0.
    TKXArtExpression expr;
    StorageSetupExtCond(expr);
    StorageSetUpFunctionsIncludeCycles(expr);
    expr.SetDataObj(&Item);
    expr.SetSilent(true);
    try {
        if (!expr.Test(DT, EvalStr)) return 0;
        expr.SetecoCalcType(ectNone);
        return expr.ComputeStrN(DT, EvalStr);
    } catch (const std::exception&) {
        return 0;
    }
}

bool StorageCapacityFormulaOK(TStStorageBaseData& Item, const QString& EvalStr)
{
    TKXArtExpression expr;
    StorageSetupExtCond(expr);
    StorageSetUpFunctionsIncludeCycles(expr);
    expr.SetDataObj(&Item);
    expr.SetMndx(0);
    expr.SetSilent(true);
    try {
        // An empty text is refused here, although StorageEvaluateCapacityFormula accepts it and
        // returns 0.
        return !EvalStr.isEmpty() && expr.Test(EvalStr);
    } catch (const std::exception&) {
        return false;
    }
}

double StorageFormulaMaximum(const QString& Formula)
{
    if (IsNumericFormula(Formula)) return NumericFormulaValue(Formula);
    TKXArtExpression expr;
    StorageSetupExtCond(expr);
    expr.SetSilent(true);
    const TDateTime b = StorageCalcStart(), e = StorageCalcEnd();
    // The search starts at -1, so -1 comes back when nothing could be evaluated and also when
    // every value lies below it. A plain number has already been returned as it is: "-5" gives -5.
    double best = -1;
    try {
        expr.Compile(Formula);
        // Times are in days: a step of 15 minutes is 15 / 1440, so one day has n = 96 and is
        // evaluated 97 times, both ends included. The 1e-9 keeps a quotient such as 95.9999999999
        // from losing its last step, and multiplying by k avoids adding up rounding errors.
        const double step = StorageCalcStepMinutes() / 1440.0;
        const int64_t n = int64_t(std::floor((e - b) / step + 1e-9));
        for (int64_t k = 0; k <= n; ++k) best = std::max(best, expr.ComputeN(b + double(k) * step));
    } catch (const std::exception&) {
        // A formula that cannot be evaluated leaves what was found so far.
    }
    return best;
}

TStorageDataCalc* GetStorageDataCalc()
{
    return GetRootDataAs<TStorageDataCalc>(ridStorageDataCalc);
}

TStorageDataCalc::~TStorageDataCalc()
{
    Clear();
}

// --- calculation-side object ------------------------------------------------------------------------------------

bool TStorageDataCalc::GetNeedsFullPeriodCalculation() const
{
    // One storage with a start or an end of operation is enough.
    return std::any_of(FData.begin(), FData.end(), [](const TStStorageBaseData* s) {
        return s->GetOperationalFrom() > 0 || s->GetOperationalTo() > 0;
    });
}

void TStorageDataCalc::Clear()
{
    // The lists hold plain pointers, so emptying them forgets the storages without deleting them.
    TRootBaseData::Clear();
    FData.clear();
    FInletOutlet.clear();
    FInletOutletClassNames.clear();
    FDatacount = 0;
}

void TStorageDataCalc::UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd)
{
    // The lists are rebuilt before the automatic update is tested, so lookups follow the document
    // even when nothing is recalculated. A storage added or removed later shows up only after the
    // next call; until then a pointer to a deleted one would dangle.
    FData.clear();
    FInletOutlet.clear();
    FInletOutletClassNames.clear();
    TKVMain* m = CurrentKVMain();
    TKVSubData* node = m ? m->SubDataById(ridStorageDataCalc) : nullptr;
    if (node)
        for (int32_t i = 0; i < node->SubData().Count(); ++i) {
            TKVBaseData* d = node->SubData().Items(i).BaseData();
            if (auto* s = dynamic_cast<TStStorageBaseData*>(d)) FData.push_back(s);
            auto* io = dynamic_cast<IStStorageInletOutletData*>(d);
            // Membership is settled here. A storage that changes its mode afterwards stays in the
            // old list until the next call, whereas the functions for simple stores ask
            // UsesInletOutlet afresh each time.
            if (io && io->UsesInletOutlet()) {
                FInletOutlet.push_back(dynamic_cast<TStStorageBaseData*>(d));
                FInletOutletClassNames << d->ClassName();
            }
        }
    if (!m || !m->FUpdateAutomatic) return;
    bool any = false;
    for (TStStorageBaseData* s : FData)
        if (CalcBegin > 0 || s->ModifiedTime() > LastModified) {
            s->UpdateInternal(CalcBegin, CalcEnd);
            any = true;
        }
    if (any) {
        // The time is taken after the loop, so a change stamped during these updates is not newer
        // than it and does not cause another round. When no storage was updated, the old time and
        // period stay.
        LastModified = Now();
        LastCalcBegin = CalcBegin;
        LastCalcEnd = CalcEnd;
    }
}

void TStorageDataCalc::FillMetaInformation()
{
    TRootBaseData::FillMetaInformation();
    TKVMain* own = CurrentKVMain();
    auto* pid = own ? dynamic_cast<TProjectID*>(own->GetDataLevel0(ridProjectIDCalc)) : nullptr;
    if (!pid) return;
    TProjMetaInformationData meta = pid->ProjMetaInfo().Data;
    QStringList names;
    {
        // Written back on leaving the block, also after an exception, so the names found so far
        // are kept. The guard below is declared later and therefore destroyed first: the original
        // document is current again before the data is stored in pid, which was looked up in that
        // document.
        TFinally writeBack([&] {
            meta.StorageTypes = names;
            pid->ProjMetaInfo().Data = meta;
        });
        TCurrentKVMainGuard restore;
        const TKVMainList& list = KVMainList();
        for (int32_t a = 0; a < list.Count(); ++a) {
            // GetStorageDataCalc takes no document, so each one in turn is made current. The names
            // of all open documents end up in the project data of the one that was current at the
            // start.
            SetCurrentKVMain(list.Items(a));
            const TStorageDataCalc* calc = GetStorageDataCalc();
            if (!calc) continue;
            for (const TStStorageBaseData* s : calc->FData) {
                if (s->OptiUsed()) meta.OptimizeModule = true;
                if (!names.contains(s->GetDataName())) names << s->GetDataName();
            }
        }
    }
}

// --- lookups ----------------------------------------------------------------------------------------------------

TStStorageBaseData* TStorageDataCalc::GetData(int32_t Ndx) const
{
    // An index out of range throws here and in IndexToUId, while the searches by id return null or
    // -1 for an unknown one.
    if (Ndx < 0 || Ndx >= GetDataCount()) throw Exception(QStringLiteral("Illegal index in storage"));
    return FData[size_t(Ndx)];
}

TStStorageBaseData* TStorageDataCalc::GetDataFromId(uint32_t aID) const
{
    for (TStStorageBaseData* s : FData)
        if (s->UniqueID() == aID) return s;
    return nullptr;
}

TStStorageBaseData* TStorageDataCalc::UidToStorageData(double AID) const
{
    // Formulas carry ids as floating-point numbers. A double holds every 32-bit id exactly, so the
    // comparison with == is reliable.
    for (TStStorageBaseData* s : FData)
        if (double(s->UniqueID()) == AID) return s;
    return nullptr;
}

int32_t TStorageDataCalc::UIDToIndex(uint32_t AId) const
{
    for (int32_t i = 0; i < GetDataCount(); ++i)
        if (FData[size_t(i)]->UniqueID() == AId) return i;
    return -1;
}

uint32_t TStorageDataCalc::IndexToUId(int32_t AIndex) const
{
    if (AIndex < 0 || AIndex >= GetDataCount()) throw ERangeError(QStringLiteral("Range check error"));
    return FData[size_t(AIndex)]->UniqueID();
}

double TStorageDataCalc::DataNameToUID(const QString& ADataName) const
{
    const QString key = StorageLookupKey(ADataName);
    // The first match wins when names are the same apart from case or outer blanks. The result is
    // a double so that -1 can mean "not found" beside the full range of ids;
    // ElectricStorageUnitNameToId turns that into 0.
    for (const TStStorageBaseData* s : FData)
        if (StorageLookupKey(s->GetDataName()) == key) return s->UniqueID();
    return -1;
}

uint32_t TStorageDataCalc::ElectricStorageUnitNameToId(const QString& ADataName) const
{
    const double id = DataNameToUID(ADataName);
    return id < 0 ? 0u : uint32_t(id);
}

QString TStorageDataCalc::ElectricStorageIDToName(uint32_t AId) const
{
    const TStStorageBaseData* s = GetDataFromId(AId);
    // An unknown id gives the text "0", not an empty one.
    return s ? s->GetDataName() : QStringLiteral("0");
}

std::vector<TStStorageFuelData*> TStorageDataCalc::GeneralAt(int32_t aSiteNdx, bool OnlySimple, uint32_t FuelFilter) const
{
    std::vector<TStStorageFuelData*> l;
    for (TStStorageBaseData* s : FData) {
        // The cast drops the older thermal storages, so they are missing from the site and carrier
        // lookups built on this list until they have been converted. A FuelFilter of 0 means no
        // filter.
        auto* g = dynamic_cast<TStStorageFuelData*>(s);
        if (!g || !g->AtSite(aSiteNdx)) continue;
        if (OnlySimple && g->UsesInletOutlet()) continue;
        if (FuelFilter != 0 && g->FuelId() != FuelFilter) continue;
        l.push_back(g);
    }
    return l;
}

namespace {
TStStorageFuelData* StorageNth(const std::vector<TStStorageFuelData*>& l, int32_t i)
{
    // The index counts within the list passed in, so it is not interchangeable between lookups. If
    // the first of two stores has an inlet and outlet, the second is number 1 for GetStore but 0
    // for GetSimpleStore.
    return i >= 0 && i < int32_t(l.size()) ? l[size_t(i)] : nullptr;
}
}  // namespace

TStStorageFuelData* TStorageDataCalc::GetStore(int32_t aSiteNdx, int32_t aStoreIndex) const
{
    return StorageNth(GeneralAt(aSiteNdx, false, 0), aStoreIndex);
}

TStStorageFuelData* TStorageDataCalc::GetStore(int32_t aSiteNdx, int32_t aStoreIndex, uint32_t aFuelID) const
{
    std::vector<TStStorageFuelData*> l;
    for (TStStorageFuelData* g : GeneralAt(aSiteNdx, false, 0))
        if (g->FuelId() == aFuelID) l.push_back(g);
    return StorageNth(l, aStoreIndex);
}

int32_t TStorageDataCalc::GetNumberOfStores(int32_t aSiteNdx) const
{
    return int32_t(GeneralAt(aSiteNdx, false, 0).size());
}

int32_t TStorageDataCalc::GetNumberOfStores(uint32_t aFuelID, int32_t aSiteNdx) const
{
    return int32_t(GetStoresForFuel(aFuelID, aSiteNdx).size());
}

TStStorageFuelData* TStorageDataCalc::GetSimpleStore(int32_t aSiteNdx, int32_t aStoreIndex) const
{
    return StorageNth(GeneralAt(aSiteNdx, true, 0), aStoreIndex);
}

TStStorageFuelData* TStorageDataCalc::GetSimpleStore(int32_t aSiteNdx, int32_t aStoreIndex, uint32_t aFuelID) const
{
    std::vector<TStStorageFuelData*> l;
    for (TStStorageFuelData* g : GetStoresForFuel(aFuelID, aSiteNdx))
        if (!g->UsesInletOutlet()) l.push_back(g);
    return StorageNth(l, aStoreIndex);
}

int32_t TStorageDataCalc::GetNumberOfSimpleStores(int32_t aSiteNdx) const
{
    return int32_t(GeneralAt(aSiteNdx, true, 0).size());
}

int32_t TStorageDataCalc::GetNumberOfSimpleStores(uint32_t aFuelID, int32_t aSiteNdx) const
{
    int32_t n = 0;
    for (TStStorageFuelData* g : GetStoresForFuel(aFuelID, aSiteNdx))
        if (!g->UsesInletOutlet()) ++n;
    return n;
}

bool TStorageDataCalc::IsSimpleStore(const TKVBaseData* aData)
{
    // The cast turns null into null, so a null argument simply gives false.
    const auto* g = dynamic_cast<const TStStorageFuelData*>(aData);
    return g && !g->UsesInletOutlet();
}

std::vector<TStStorageFuelData*> TStorageDataCalc::GetStoresForFuel(uint32_t FuelID, int32_t siteIdx) const
{
    std::vector<TStStorageFuelData*> l;
    // The carrier is compared here and not passed on as the filter, because GeneralAt takes 0 as
    // "any carrier": asking for 0 must find only stores whose carrier id is 0.
    for (TStStorageFuelData* g : GeneralAt(siteIdx, false, 0))
        if (g->FuelId() == FuelID) l.push_back(g);
    return l;
}

std::vector<IStStorageInletOutletData*> TStorageDataCalc::InletOutletAt(int32_t aSiteNdx) const
{
    std::vector<IStStorageInletOutletData*> l;
    for (TStStorageBaseData* s : FInletOutlet) {
        auto* io = dynamic_cast<IStStorageInletOutletData*>(s);
        // The site is tested on the object that GetStoreData returns, not on the list entry.
        auto* item = io ? dynamic_cast<TStStorageBaseData*>(io->GetStoreData()) : nullptr;
        if (item && item->AtSite(aSiteNdx)) l.push_back(io);
    }
    return l;
}

IStStorageInletOutletData* TStorageDataCalc::GetInletOutletStore(int32_t aSiteNdx, int32_t aStoreIndex) const
{
    const std::vector<IStStorageInletOutletData*> l = InletOutletAt(aSiteNdx);
    if (aStoreIndex < 0 || aStoreIndex >= int32_t(l.size())) return nullptr;
    IStStorageInletOutletData* io = l[size_t(aStoreIndex)];
    // A store that is not a general storage gives null although GetNumberOfInletOutletStores
    // counts it, so a loop up to that count must test each result.
    return dynamic_cast<TStStorageFuelData*>(io->GetStoreData()) ? io : nullptr;
}

IStStorageInletOutletData* TStorageDataCalc::GetInletOutletStoreFromUID(uint32_t aStoreUid) const
{
    for (TStStorageBaseData* s : FInletOutlet)
        if (s->UniqueID() == aStoreUid)
            if (auto* g = dynamic_cast<TStStorageFuelData*>(s)) return g;
    return nullptr;
}

int32_t TStorageDataCalc::GetNumberOfInletOutletStores(int32_t aSiteNdx) const
{
    return int32_t(InletOutletAt(aSiteNdx).size());
}

void TStorageDataCalc::StorageInletOutletNamesWithObject(TObjectStringList& SL) const
{
    for (TStStorageBaseData* s : FData)
        if (!s->IsSimpleEnergyStorage()) SL.Add(s->GetDataName(), quintptr(s));
}

// --- sums and tests ---------------------------------------------------------------------------------------------

int32_t TStorageDataCalc::GetStorageWithLossCount(int32_t aSiteNdx, uint32_t aFuelId, bool aOnlySimple) const
{
    return int32_t(std::count_if(FData.begin(), FData.end(), [&](const TStStorageBaseData* s) {
        const auto* io = dynamic_cast<const IStStorageInletOutletData*>(s);
        // A storage without the inlet and outlet interface counts as simple. The general IsData
        // test is used instead of a cast, so the older storages can be counted too.
        return s->IncludeLoss() && s->IsData(aSiteNdx, aFuelId, false) && !(aOnlySimple && io && io->UsesInletOutlet());
    }));
}

bool TStorageDataCalc::AnyStorageWithLoss() const
{
    return std::any_of(FData.begin(), FData.end(), [](const TStStorageBaseData* s) { return s->IncludeLoss(); });
}

TTimeValue* TStorageDataCalc::GetALossTimeSeries(int32_t aSiteNdx, uint32_t aFuelId, bool, int32_t aYearNdx) const
{
    for (TStStorageBaseData* s : FData)
        if (s->IsData(aSiteNdx, aFuelId, false)) return s->GetAStorageLossTimeSeries(aYearNdx);
    return nullptr;
}

// With aOnlySimple only the stores on the carrier's node: a store with an inlet and an
// outlet of its own loses from what its inlet took, which the node's balance already
// carries as its charging.
double TStorageDataCalc::GetMStorageLoss(int32_t M, int32_t SiteNdx, uint32_t aFuelId, bool aOnlySimple) const
{
    double sum = 0;
    for (TStStorageFuelData* g : GetStoresForFuel(aFuelId, SiteNdx))
        if (!(aOnlySimple && g->UsesInletOutlet())) sum += g->GetMStorageLoss().GetItem(M);
    return sum;
}

double TStorageDataCalc::GetAStorageLoss(int32_t Y, int32_t Sitendx, uint32_t aFuelId, bool aOnlySimple) const
{
    double sum = 0;
    for (TStStorageFuelData* g : GetStoresForFuel(aFuelId, Sitendx))
        if (!(aOnlySimple && g->UsesInletOutlet())) sum += g->GetAStorageLoss(Y);
    return sum;
}

double TStorageDataCalc::GetMConversionLoss(int32_t M, uint32_t aFuelId) const
{
    double sum = 0;
    for (IStStorageInletOutletData* io : InletOutletAt(-1))
        if (io->GetStoreFuelID() == aFuelId) sum += io->GetMInput().GetItem(M) - io->GetMOutput().GetItem(M);
    return sum;
}

double TStorageDataCalc::GetAStoreDisplacement(int32_t Y, uint32_t FuelID) const
{
    double sum = 0;
    // Entry Y is taken as the content at the start of a year and entry Y + 1 as that at its end: 8
    // followed by 10 gives 2, a net filling. The content therefore needs one entry more than there
    // are periods; the monthly version works the same way.
    for (TStStorageFuelData* g : GetStoresForFuel(FuelID, -1)) sum += g->AStorageContent(Y + 1) - g->AStorageContent(Y);
    return sum;
}

double TStorageDataCalc::GetMStoreDisplacement(int32_t M, uint32_t FuelID) const
{
    double sum = 0;
    for (TStStorageFuelData* g : GetStoresForFuel(FuelID, -1))
        sum += g->MStorageContent().GetItem(M + 1) - g->MStorageContent().GetItem(M);
    return sum;
}

double TStorageDataCalc::GetContentValue(int32_t aSiteNdx, int32_t aYearNdx, uint32_t aFuelId, TDateTime aDt) const
{
    double v = 0;
    for (TStStorageFuelData* g : GetStoresForFuel(aFuelId, aSiteNdx))
        if (const TTimeValue* tv = g->GetAStorageContentTimeSeries(aYearNdx)) v = tv->Value(aDt);
    return v;
}

bool TStorageDataCalc::AnyInletOutStoreTimeSeriesPresent() const
{
    return std::any_of(FInletOutlet.begin(), FInletOutlet.end(),
                       [](const TStStorageBaseData* s) { return s->GetAStorageContentTimeSeries(0) != nullptr; });
}

bool TStorageDataCalc::HasCycleCounter(double AID) const
{
    const auto* g = dynamic_cast<const TStStorageFuelData*>(UidToStorageData(AID));
    return g && CapacityTypeInList(g->CapacityType(), {ctSimple, ctBattery, ctDemand});
}

bool TStorageDataCalc::AnyStorageHasCycleFormula() const
{
    return std::any_of(FData.begin(), FData.end(), [](const TStStorageBaseData* s) {
        const auto* g = dynamic_cast<const TStStorageFuelData*>(s);
        // A plain text search in any case: "100 - Cycles" is found, and so is any longer word
        // containing "cycles". Only the types that HasCycleCounter accepts are looked at.
        return g && CapacityTypeInList(g->CapacityType(), {ctSimple, ctBattery, ctDemand}) &&
               g->MaxCapacityEx().contains(QStringLiteral("cycles"), Qt::CaseInsensitive);
    });
}

void TStorageDataCalc::InitializeResultArrays(int32_t NMonth)
{
    for (TStStorageBaseData* s : FData) s->InitializeResultArray(NMonth);
}

void TStorageDataCalc::CorrectMinStorageIfNecessary()
{
    for (TStStorageBaseData* s : FData)
        if (auto* g = dynamic_cast<TStStorageFuelData*>(s)) g->SetMinStorageStartAndEndCapacity();
}

bool TStorageDataCalc::TestFormular(bool Silent, const QString& ATestStr) const
{
    TKXArtExpression expr;
    expr.SetSilent(Silent);
    try {
        if (TExtCondCalc* ext = GetExtCondCalc()) ext->SetupFormularsWeather2(expr);
        StorageSetUpFunctionsIncludeCycles(expr);
        QString text = ATestStr;
        // Tabs and the decimal separator of the system become points before the test: with a comma
        // as separator, "1,5*Cycles" is tested as "1.5*Cycles". The replacement covers the whole
        // text.
        text.replace(QLatin1Char('\t'), QLatin1Char('.'));
        text.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
        expr.SetSilent(Silent);
        return expr.Test(StorageCalcStart(), text);
    } catch (...) {
        return false;
    }
}

// --- formula set-up ---------------------------------------------------------------------------------------------

void TStorageDataCalc::AddVariablesStorageContentFormula(TKXArtExpression& Aexpr)
{
    Aexpr.AddUserFunction(
        QStringLiteral("MinContent"), 1,
        [](TFormulaCalc& c) {
            TKXArtExpression* e = nullptr;
            auto* g = dynamic_cast<TStStorageFuelData*>(StorageOfExpr(c, e));
            const TDateTime t = StorageArgTime(c, e);
            // The share is a percentage: a capacity of 200 and a minimum of 10 give 20. A storage
            // that is not a general one gives 0.
            return NumberItem(g ? g->StorageCapacity(t, true) * g->GetMinStorageCapPct() / 100 : 0.0);
        },
        nullptr, false, false);
    Aexpr.AddUserFunction(
        QStringLiteral("FullContent"), 1,
        [](TFormulaCalc& c) {
            TKXArtExpression* e = nullptr;
            auto* g = dynamic_cast<TStStorageFuelData*>(StorageOfExpr(c, e));
            const TDateTime t = StorageArgTime(c, e);
            return NumberItem(g ? g->StorageCapacity(t, true) / g->GetEnergyUnitScaleFactor(g->CapacityUnitStr()) : 0.0);
        },
        nullptr, false, false);
}

void TStorageDataCalc::AddVariablesToLossFormula(TKXArtExpression& Aexpr)
{
    // The functions below copy this lambda, since they are called after this method has returned.
    // It reads the storage again on each call, so a changed tank value takes effect without a new
    // set-up.
    const auto tank = [](TFormulaCalc& c) {
        TKXArtExpression* e = nullptr;
        return StorageTankOf(StorageOfExpr(c, e));
    };
    Aexpr.AddUserFunction(
        QStringLiteral("V"), 0,
        [tank](TFormulaCalc& c) {
            const TStorageTankView v = tank(c);
            return NumberItem(StorageToProject(v.V, v.VolumeUnit, &TSettings::vuVolumeStr));
        },
        nullptr, false, true);
    Aexpr.AddUserFunction(
        QStringLiteral("h"), 0,
        [tank](TFormulaCalc& c) {
            const TStorageTankView v = tank(c);
            return NumberItem(StorageToProject(v.h, v.HeightUnit, &TSettings::duLargeStr));
        },
        nullptr, false, true);
    Aexpr.AddUserFunction(
        QStringLiteral("s"), 0,
        [tank](TFormulaCalc& c) {
            const TStorageTankView v = tank(c);
            return NumberItem(StorageToProject(v.s, v.InsulationUnit, &TSettings::duSmallStr));
        },
        nullptr, false, true);
    Aexpr.AddUserFunction(
        QStringLiteral("Lambda"), 0,
        [tank](TFormulaCalc& c) {
            const TStorageTankView v = tank(c);
            return NumberItem(StorageToProject(v.Lambda, v.ConductivityUnit, &TSettings::CuConductivityStr));
        },
        nullptr, false, true);
    // The index is captured by value, because the loop variable is gone when the functions run.
    // Unlike the tank values these take a time as argument, with 0 for the evaluation time.
    for (int32_t which = 0; which < 3; ++which) {
        const char* name = which == 0 ? "Tt" : which == 1 ? "Tb" : "Ta";
        Aexpr.AddUserFunction(
            QString::fromLatin1(name), 1,
            [which](TFormulaCalc& c) {
                TKXArtExpression* e = nullptr;
                TStStorageBaseData* d = StorageOfExpr(c, e);
                const TDateTime t = StorageArgTime(c, e);
                return NumberItem(StorageTemperatureOf(d, t, which));
            },
            nullptr, false, true);
    }
    Aexpr.AddUserFunction(
        QStringLiteral("Radius"), 0, [tank](TFormulaCalc& c) { return NumberItem(tank(c).Radius); }, nullptr, false,
        true);
}

void TStorageDataCalc::SetUpFunctionsIncludeCycles(TKXArtExpression& AArtFormula)
{
    StorageSetUpFunctionsIncludeCycles(AArtFormula);
}

void TStorageDataCalc::SetUpFunctionsToEconomy(TKXArtExpression& AArtFormula) const
{
    for (TStStorageBaseData* s : FData) {
        // Each storage has its own try block, so a name the expression refuses costs only that one
        // constant. The message stays on the storage and is reported as well unless the expression
        // is silent.
        try {
            AArtFormula.AddUserConstant(StorageLookupKey(s->GetDataName()), QString::number(s->UniqueID()));
        } catch (const Exception& e) {
            s->NameOrSymbolError = e.Message();
            if (!AArtFormula.Silent()) ReportEventMessage(e.Message(), etError);
        }
    }
}

// --- the flows of a store with an inlet and an outlet ------------------------------------------------

TInletOutletStoreFlows InletOutletStoreFlows(double In, double Out, double InletEfficiency, double OutletEfficiency,
                                             double StandingLoss, double Outflow, double Inflow)
{
    TInletOutletStoreFlows r;
    r.Charging = In;
    r.Discharging = Out;
    r.Outflow = Outflow;
    r.Inflow = Inflow;
    // With 100 in, 40 out, efficiencies of 90 and 80 and a standing loss of 5, the change is 90 -
    // 50 - 5 = 35. The test prevents a division by zero; if it fails, Change keeps the value the
    // struct starts with.
    if (InletEfficiency > 0 && OutletEfficiency > 0)
        r.Change = In * InletEfficiency / 100 - Out / (OutletEfficiency / 100) - StandingLoss - Outflow + Inflow;
    // Whatever crossed the boundary and is not in the content was lost: in the same example 100 -
    // 40 - 35 = 25, which is 10 at the inlet, 10 at the outlet and 5 standing. Outflow and inflow
    // are also part of Change and cancel out, so they do not count as losses.
    r.Losses = In - Out - Outflow + Inflow - r.Change;
    return r;
}

namespace {
double StandingLossOf(IStStorageInletOutletData& X, int32_t Y, int32_t M)
{
    auto* item = dynamic_cast<TStStorageFuelData*>(X.GetStoreData());
    if (!item || !item->IncludeLoss()) return 0;
    // A Y of 0 or more selects the year; callers that want month M pass -1 for Y.
    return Y >= 0 ? item->GetAStorageLoss(Y) : item->GetMStorageLoss().GetItem(M);
}

// The first month index of calculation year Y, as the annual sums count it.
int32_t FirstMonthOfYear(TExtCondCalc* Ext, int32_t Y)
{
    // The index follows the start of the calculation, moved on by 12 months per year. Without a
    // weather calculation, year 2 begins at month 24.
    return Ext ? Ext->MonthNdx(IncMonth(Ext->CalcStartTime(), 12 * Y)) : 12 * Y;
}
}  // namespace

double InletOutletStoreInflowMonth(IStStorageInletOutletData& X, int32_t M)
{
    // What the content took of the inflow, as the calculation booked it (its used inlet):
    // an inflow the store spills when it is full changes no content (the series' whole
    // energy showed 5.3 MWh of change in a reservoir that started and ended at 8.0).
    if (X.GetInflowTimeSeries() == 0 || M < 0 || M >= X.GetMUsedInlet().Count()) return 0;
    return X.GetMUsedInlet().GetItem(M);
}

double InletOutletStoreInflowYear(IStStorageInletOutletData& X, int32_t Y)
{
    if (X.GetInflowTimeSeries() == 0) return 0;
    const int32_t m0 = FirstMonthOfYear(GetExtCondCalc(), Y);
    double sum = 0;
    // Twelve months, m0 to m0 + 11. Months before 0 are skipped, and those past the end of the
    // results add 0 through the range test in InletOutletStoreInflowMonth, so an incomplete last
    // year sums what there is.
    for (int32_t m = std::max(m0, 0); m <= m0 + 11; ++m) sum += InletOutletStoreInflowMonth(X, m);
    return sum;
}

TInletOutletStoreFlows InletOutletStoreYear(IStStorageInletOutletData& X, int32_t Y)
{
    // The outflow is read only if a series is assigned, otherwise it counts as 0. The -1 is the
    // month, which goes unused because Y selects the annual loss.
    return InletOutletStoreFlows(X.GetAInput(Y), X.GetAOutput(Y), X.GetInletEfficiency(), X.GetOutletEfficiency(),
                                 StandingLossOf(X, Y, -1), X.GetOutflowTimeSeries() != 0 ? X.GetAOutflow(Y) : 0.0,
                                 InletOutletStoreInflowYear(X, Y));
}

TInletOutletStoreFlows InletOutletStoreMonth(IStStorageInletOutletData& X, int32_t M)
{
    // Only the inflow term checks the range of M; the other arrays are read with it directly, so
    // the caller must pass a month that the results cover.
    return InletOutletStoreFlows(X.GetMInput().GetItem(M), X.GetMOutput().GetItem(M), X.GetInletEfficiency(),
                                 X.GetOutletEfficiency(), StandingLossOf(X, -1, M),
                                 X.GetOutflowTimeSeries() != 0 ? X.GetMOutflow().GetItem(M) : 0.0,
                                 InletOutletStoreInflowMonth(X, M));
}

}  // namespace kx
