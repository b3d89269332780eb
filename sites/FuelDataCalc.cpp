/*
 * Keeps a flat list of one alternative's fuel items, borrowed from its data tree, and answers
 * lookups, delivery questions and monthly or yearly results from it. UpdateInternalData fills the
 * list and the id map and caches the thermal values, so it has to run before the lookups can find
 * anything. The results live in the fuels themselves; the methods here pick a fuel, adjust the
 * month index and reach the array through a member pointer. Yearly sums and peaks are built from
 * twelve monthly reads. Methods going through FuelAt or FuelByID raise EListError for a missing
 * fuel, the other lookups return a fixed value.
 */
#include "sites/FuelDataCalc.h"

#include "document/RootDataCast.h"

#include <QtCore/QSet>
#include <algorithm>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "formula/ArtFormula.h"
#include "formula/KXArtExpression.h"
#include "foundation/KXEventMessagelog.h"
#include "sites/FuelsData.h"
#include "sites/SitesServices.h"

namespace kx {

namespace {

// The name as the lookups compare it: without the blanks and control characters
// around it, in capitals unit by unit.
QString FuelLookupKey(const QString& Name)
{
    // Every code up to 32 counts as a blank, so tabs and line ends go too, while blanks inside the
    // name stay: "  Natural gas" followed by a tab becomes "NATURAL GAS". For a name of nothing
    // but blanks b meets e and the key is empty.
    qsizetype b = 0, e = Name.size();
    while (b < e && Name.at(b) <= QLatin1Char(' ')) ++b;
    while (e > b && Name.at(e - 1) <= QLatin1Char(' ')) --e;
    return UpperCaseUnits(Name.mid(b, e - b));
}

}  // namespace

TFuelDataCalc::~TFuelDataCalc()
{
    // In a destructor this resolves to the Clear of this class, not to an override further down.
    Clear();
}

TFuels* TFuelDataCalc::FuelAt(int32_t Ndx) const
{
    if (Ndx < 0 || Ndx >= FuelCount())
        throw EListError(QStringLiteral("Energy carrier index out of bounds (%1)").arg(Ndx));
    return FData[size_t(Ndx)];
}

TFuels* TFuelDataCalc::FuelByID(uint32_t AId) const
{
    TFuels* f = GetDataUID(AId);
    if (!f) throw EListError(QStringLiteral("No energy carrier with id %1").arg(AId));
    return f;
}

// Searches the alternatives for the one whose register holds this very object and remembers it, so
// later calls skip the search. The current alternative is only a fallback and is not remembered;
// otherwise a call made before the registration would tie the object to whichever alternative
// happened to be current.
TKVMain* TFuelDataCalc::Owner()
{
    // Acquire pairs with the release store below. Threads that search at the same time would find
    // and store the same pointer, so no lock is taken.
    if (TKVMain* m = FOwner.load(std::memory_order_acquire)) return m;
    const TKVMainList& list = KVMainList();
    for (int32_t i = 0; i < list.Count(); ++i) {
        TKVMain* m = list.Items(i);
        if (m->RootDataRegister().GetFromId(ridFuelDataCalc) == this) {
            FOwner.store(m, std::memory_order_release);
            return m;
        }
    }
    return CurrentKVMain();
}

TExtCondCalc* TFuelDataCalc::OwnerExtCond()
{
    TKVMain* m = Owner();
    return m ? dynamic_cast<TExtCondCalc*>(m->RootDataRegister().GetFromId(ridExtCondCalc)) : nullptr;
}

// --- calculation-side object -------------------------------------------------------------------

bool TFuelDataCalc::GetNeedsFullPeriodCalculation() const
{
    return std::any_of(FData.begin(), FData.end(), [](const TFuels* f) { return f->ShowAsTimeSeries(); });
}

void TFuelDataCalc::Clear()
{
    FData.clear();
    UIDtoNdxDic.clear();
    TRootBaseData::Clear();
}

// The list and the map are rebuilt on every call, even when no fuel changed, because items may
// have been added, moved or deleted in the tree since. Only the preparation of the single fuels is
// skipped when they are unchanged.
void TFuelDataCalc::UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd)
{
    FData.clear();
    UIDtoNdxDic.clear();
    TKVMain* alt = Owner();
    TKVSubData* node = alt ? alt->SubDataById(ridFuelDataCalc) : nullptr;
    if (node)
        for (int32_t i = 0; i < node->SubData().Count(); ++i)
            if (auto* f = dynamic_cast<TFuels*>(node->SubData().Items(i).BaseData())) {
                // The position is taken before the push, so the first fuel gets 0. insert replaces
                // an earlier entry of the same id, which makes the map point to the last such
                // fuel, the one GetDataUID finds as well.
                UIDtoNdxDic.insert(f->UniqueID(), int32_t(FData.size()));
                FData.push_back(f);
            }
    TExtCondCalc* ext = OwnerExtCond();
    bool any = false;
    for (TFuels* f : FData) {
        // A window start above 0 prepares every fuel, since the deliveries depend on the window;
        // with a start of 0 only fuels modified after the last refresh are prepared.
        if (CalcBegin > 0 || f->ModifiedTime() > LastModified) {
            f->UpdateInternal(CalcBegin, CalcEnd, ext);
            // ThermalValueByNdx and ThermalValueByID return this copy and convert nothing
            // themselves, so they show a changed heat value only after the next refresh.
            f->ThermalValueInSettingUnitCalculated = f->ThermalValueInSettingUnit();
            any = true;
        }
    }
    // The stamp moves only when a fuel was prepared, and after the loop, so all fuels are compared
    // with the same earlier time.
    if (any) LastModified = Now();
}

void TFuelDataCalc::FillMetaInformation()
{
    TRootBaseData::FillMetaInformation();
    TKVMain* own = Owner();
    auto* pid = own ? dynamic_cast<TProjectID*>(own->GetDataLevel0(ridProjectIDCalc)) : nullptr;
    if (!pid) return;
    // A copy is filled and written back at the end. The walk can only set OptimizeModule, so a
    // true that was there before stays, while EnergyTypes is replaced as a whole.
    TProjMetaInformationData meta = pid->ProjMetaInfo().Data;
    QStringList names;
    {
        // Written back also when the walk is interrupted.
        TFinally writeBack([&] {
            meta.EnergyTypes = names;
            pid->ProjMetaInfo().Data = meta;
        });
        // Declared after writeBack and therefore destroyed before it: the previous alternative is
        // current again by the time the result is written.
        TCurrentKVMainGuard restore;
        const TKVMainList& list = KVMainList();
        for (int32_t a = 0; a < list.Count(); ++a) {
            // GetFuelDataCalc answers for the current alternative, so each one has to be made
            // current before its fuels can be read.
            SetCurrentKVMain(list.Items(a));
            const TFuelDataCalc* calc = GetFuelDataCalc();
            if (!calc) continue;
            for (const TFuels* f : calc->FData) {
                if (f->OptiUsed()) meta.OptimizeModule = true;
                // Names are compared exactly here, with letter case and blanks, unlike the name
                // lookups: "Gas" and "gas" would both be listed.
                if (!names.contains(f->GetDataName())) names << f->GetDataName();
            }
        }
    }
}

// --- lookups -------------------------------------------------------------------------------------

int32_t TFuelDataCalc::FuelCountRestricted() const
{
    return int32_t(std::count_if(FData.begin(), FData.end(), [](const TFuels* f) { return f->Advanced(); }));
}

TFuels* TFuelDataCalc::GetData(int32_t Ndx) const
{
    return Ndx >= 0 && Ndx < FuelCount() ? FData[size_t(Ndx)] : nullptr;
}

TFuels* TFuelDataCalc::GetDataUID(uint32_t AId) const
{
    // The last carrier of the id counts: searched from the back (asked at every step).
    for (auto it = FData.rbegin(); it != FData.rend(); ++it)
        if ((*it)->UniqueID() == AId) return *it;
    return nullptr;
}

int32_t TFuelDataCalc::UIDToNdx(uint32_t AId) const
{
    return UIDtoNdxDic.value(AId, -1);
}

uint32_t TFuelDataCalc::NdxToUid(int32_t Ndx) const
{
    const TFuels* f = GetData(Ndx);
    return f ? f->UniqueID() : 0;
}

QString TFuelDataCalc::FuelName(int32_t Ndx) const
{
    return FuelAt(Ndx)->GetDataName();
}

float TFuelDataCalc::ThermalValueByNdx(int32_t Ndx) const
{
    const TFuels* f = FuelAt(Ndx);
    // Without a heat value the factor is 1, so callers can divide by it and keep the amount as it
    // is.
    return f->GetHeatValueChecked() ? float(f->ThermalValueInSettingUnitCalculated) : 1.0f;
}

float TFuelDataCalc::ThermalValueByID(uint32_t AId) const
{
    const TFuels* f = FuelByID(AId);
    return f->GetHeatValueChecked() ? float(f->ThermalValueInSettingUnitCalculated) : 1.0f;
}

QString TFuelDataCalc::ThermalValueName(uint32_t AId) const
{
    const TFuels* f = FuelByID(AId);
    return f->euHeatUnitStr() + QLatin1Char('/') + f->GetUnitName();
}

QString TFuelDataCalc::ThermalValueNameNdx(int32_t Ndx) const
{
    const TFuels* f = FuelAt(Ndx);
    return f->euHeatUnitStr() + QLatin1Char('/') + f->GetUnitName();
}

bool TFuelDataCalc::FuelRestricted(int32_t Ndx) const
{
    return FuelAt(Ndx)->Advanced();
}

QString TFuelDataCalc::IndexToDataName(int32_t Ndx) const
{
    const TFuels* f = GetData(Ndx);
    return f ? f->GetDataName() : QString();
}

QString TFuelDataCalc::UidToDataName(uint32_t AId) const
{
    // Searched from the front, so for a duplicate id this is the first fuel's name.
    for (const TFuels* f : FData)
        if (f->UniqueID() == AId) return f->GetDataName();
    return QStringLiteral("0");
}

int32_t TFuelDataCalc::DataNameToIndex(const QString& ADataName) const
{
    // Both sides go through the same key, so " gas " finds "Gas". With several matches the first
    // in list order wins.
    const QString key = FuelLookupKey(ADataName);
    for (size_t i = 0; i < FData.size(); ++i)
        if (FuelLookupKey(FData[i]->GetDataName()) == key) return int32_t(i);
    return -1;
}

TFuels* TFuelDataCalc::DataNameToData(const QString& ADataName) const
{
    // A name without a match arrives as -1, which GetData turns into nullptr; DataNameToUid relies
    // on NdxToUid in the same way to get 0.
    return GetData(DataNameToIndex(ADataName));
}

uint32_t TFuelDataCalc::DataNameToUid(const QString& ADataName) const
{
    return NdxToUid(DataNameToIndex(ADataName));
}

QString TFuelDataCalc::FuelUnit(int32_t Ndx) const
{
    const TFuels* f = GetData(Ndx);
    return f ? f->GetUnitName() : QString();
}

QString TFuelDataCalc::ThermalValueUnit(uint32_t AId) const
{
    const TFuels* f = GetDataUID(AId);
    return f ? f->GetUnitName() : QStringLiteral("----");
}

TConvType TFuelDataCalc::ConvTypeFromUID(uint32_t AId) const
{
    const TFuels* f = GetDataUID(AId);
    return f ? KXConvType(f->GeteuFuelEnergyStr()) : CIllegalConvType;
}

bool TFuelDataCalc::HasActiveFuelBus(uint32_t AId, uint32_t aSiteID) const
{
    TFuels* f = GetDataUID(AId);
    return f && f->GetPrimaryGraphComponents().GetComponentCountOnSite(aSiteID) > 0;
}

bool TFuelDataCalc::FuelProducedByEnergyUnit(uint32_t AId) const
{
    const auto& probe = SitesServices().FuelProducedByEnergyUnit;
    // The probe is an optional service; while none is installed the answer is false.
    return probe && probe(AId);
}

// --- name lists ------------------------------------------------------------------------------------

void TFuelDataCalc::FuelNames(TObjectStringList& SL) const
{
    for (const TFuels* f : FData) SL.Add(f->GetDataName(), f->UniqueID());
}

void TFuelDataCalc::FuelNamesMarketLegal(TObjectStringList& SL, uint32_t /*IncludeID*/) const
{
    FuelNames(SL);
}

void TFuelDataCalc::FuelWithTransRestrictionNames(TObjectStringList& SL) const
{
    for (const TFuels* f : FData)
        if (f->RestrictedTransmission()) SL.Add(f->GetDataName(), f->UniqueID());
}

// --- deliveries ----------------------------------------------------------------------------------------

double TFuelDataCalc::DeliveryMW(int32_t Ndx, TDateTime Time) const
{
    const TFuels* f = GetData(Ndx);
    if (!f) return 0;
    // An unrestricted fuel is answered before its delivery series is looked at, so the series
    // matters only for fuels with Advanced set.
    if (!f->Advanced()) return kUnlimitedDelivery;
    return f->CalcDeliveries().Value(Time);
}

double TFuelDataCalc::FuelDeliveryMWh(int32_t Ndx, TDateTime StartTime, TDateTime EndTime) const
{
    const TFuels* f = GetData(Ndx);
    return f ? f->FuelDeliveryMWh(StartTime, EndTime) : 0.0;
}

double TFuelDataCalc::FuelDeliveryOrgUnit(int32_t Ndx, TDateTime StartTime, TDateTime EndTime) const
{
    // Checked first because ThermalValueByNdx raises for a position outside the list, whereas the
    // answer here is 0.
    if (!GetData(Ndx)) return 0;
    const float thermal = ThermalValueByNdx(Ndx);
    // 500 MWh at a thermal value of 10 MWh per unit give 50 units.
    return thermal == 0 ? 0.0 : FuelDeliveryMWh(Ndx, StartTime, EndTime) / thermal;
}

void TFuelDataCalc::ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const
{
    for (const TFuels* f : FData) f->CalcDeliveries().ChangeTimes(StartTime, EndTime, CT);
    // The fuels hand in their times one after another, so only this sort brings them into one
    // order.
    if (CT.size() >= 2) std::sort(CT.begin(), CT.end());
}

// --- monthly results ------------------------------------------------------------------------------------

int32_t TFuelDataCalc::MonthIndex(int32_t M) const
{
    // While one fuel lacks the whole period, the results of all are read as a single repeated
    // year: month 14 reads entry 2. Folding for all fuels alike keeps a sum from mixing different
    // months.
    return GetFullPeriodCalculated() ? M : M % 12;
}

// Array names one of the TFuels accessors, so one body serves deliveries, production and
// consumption. A negative M has to be refused before the folding, because % keeps the sign and
// would give a negative index.
double TFuelDataCalc::MonthlyRead(int32_t M, int32_t Ndx, TDoubleAr& (TFuels::*Array)()) const
{
    if (Ndx < -1 || Ndx >= FuelCount() || M < 0) return 0;
    const int32_t m = MonthIndex(M);
    if (Ndx >= 0) return (FData[size_t(Ndx)]->*Array)().GetItem(m);
    double sum = 0;
    for (TFuels* f : FData) sum += (f->*Array)().GetItem(m);
    return sum;
}

// Position -1 gives 0 here and no sum: the peaks of different fuels may fall at different times,
// so adding them would not give a peak.
double TFuelDataCalc::MonthlyPeak(int32_t M, int32_t Ndx, TDoubleAr& (TFuels::*Array)()) const
{
    if (Ndx < 0 || Ndx >= FuelCount() || M < 0) return 0;
    return (FData[size_t(Ndx)]->*Array)().GetItem(MonthIndex(M));
}

// There is no sum over all fuels either, as their own units may differ, for example tonnes and
// cubic metres.
double TFuelDataCalc::MonthlyFuelUnit(int32_t M, int32_t Ndx, TDoubleAr& (TFuels::*Array)()) const
{
    if (Ndx < 0 || Ndx >= FuelCount() || M < 0) return 0;
    // A thermal value of 0 (a failed conversion, reported where it failed) gives 0, not
    // an infinite amount.
    const float thermal = ThermalValueByNdx(Ndx);
    return thermal == 0 ? 0.0 : (FData[size_t(Ndx)]->*Array)().GetItem(MonthIndex(M)) / thermal;
}

void TFuelDataCalc::MonthlyStore(int32_t M, int32_t Ndx, double Value, TDoubleAr& (TFuels::*Array)())
{
    // Unlike the reads, the store uses M as given and does not fold it into one year.
    if (Ndx < 0 || Ndx >= FuelCount()) return;
    (FData[size_t(Ndx)]->*Array)().SetItem(M, Value);
}

double TFuelDataCalc::GetMFuelDelivery(int32_t M, int32_t Ndx) const
{
    return MonthlyRead(M, Ndx, &TFuels::MFuelDelivery);
}
double TFuelDataCalc::GetMFuelProduction(int32_t M, int32_t Ndx) const
{
    return MonthlyRead(M, Ndx, &TFuels::MFuelProduction);
}
double TFuelDataCalc::GetMFuelConsumption(int32_t M, int32_t Ndx) const
{
    return MonthlyRead(M, Ndx, &TFuels::MFuelConsumption);
}
double TFuelDataCalc::GetMFuelProductionPeak(int32_t M, int32_t Ndx) const
{
    return MonthlyPeak(M, Ndx, &TFuels::MFuelProductionPeak);
}
double TFuelDataCalc::GetMFuelConsumptionPeak(int32_t M, int32_t Ndx) const
{
    return MonthlyPeak(M, Ndx, &TFuels::MFuelConsumptionPeak);
}
double TFuelDataCalc::GetMFuelProductionFuelUnit(int32_t M, int32_t Ndx) const
{
    return MonthlyFuelUnit(M, Ndx, &TFuels::MFuelProduction);
}
double TFuelDataCalc::GetMFuelConsumptionFuelUnit(int32_t M, int32_t Ndx) const
{
    return MonthlyFuelUnit(M, Ndx, &TFuels::MFuelConsumption);
}
double TFuelDataCalc::GetMFuelDeliveryFuelUnit(int32_t M, int32_t Ndx) const
{
    return MonthlyFuelUnit(M, Ndx, &TFuels::MFuelDelivery);
}
void TFuelDataCalc::SetMFuelDelivery(int32_t M, int32_t Ndx, double Value)
{
    MonthlyStore(M, Ndx, Value, &TFuels::MFuelDelivery);
}
void TFuelDataCalc::SetMFuelProduction(int32_t M, int32_t Ndx, double Value)
{
    MonthlyStore(M, Ndx, Value, &TFuels::MFuelProduction);
}
void TFuelDataCalc::SetMFuelProductionPeak(int32_t M, int32_t Ndx, double Value)
{
    MonthlyStore(M, Ndx, Value, &TFuels::MFuelProductionPeak);
}
void TFuelDataCalc::SetMFuelConsumption(int32_t M, int32_t Ndx, double Value)
{
    MonthlyStore(M, Ndx, Value, &TFuels::MFuelConsumption);
}
void TFuelDataCalc::SetMFuelConsumptionPeak(int32_t M, int32_t Ndx, double Value)
{
    MonthlyStore(M, Ndx, Value, &TFuels::MFuelConsumptionPeak);
}

void TFuelDataCalc::InitializeResultArrays(int32_t NMonth)
{
    for (TFuels* f : FData) f->InitializeResultArray(NMonth);
}

bool TFuelDataCalc::GetFullPeriodCalculated() const
{
    return std::all_of(FData.begin(), FData.end(), [](const TFuels* f) { return f->FullPeriodCalculated(); });
}

void TFuelDataCalc::SetFullPeriodCalculated(bool Value)
{
    for (TFuels* f : FData) f->SetFullPeriodCalculated(Value);
}

// --- annual results -----------------------------------------------------------------------------------------

int32_t TFuelDataCalc::YearFirstMonth(int32_t Y)
{
    TExtCondCalc* ext = OwnerExtCond();
    // Year 2 starts 24 months after the calculation start, and MonthNdx turns that date into an
    // index. Without the external conditions object the months are counted from 0, so year 2
    // starts at 24.
    return ext ? ext->MonthNdx(IncMonth(ext->CalcStartTime(), 12 * Y)) : 12 * Y;
}

namespace {
template <class F>
double FuelYearSum(int32_t FirstMonth, F&& MonthlyValue)
{
    double sum = 0;
    for (int32_t m = FirstMonth; m < FirstMonth + 12; ++m) sum += MonthlyValue(m);
    return sum;
}
template <class F>
double FuelYearPeak(int32_t FirstMonth, F&& MonthlyValue)
{
    double peak = 0;
    // The start value 0 is a floor for negative peaks, and a NaN month is passed over because the
    // comparison with it is false.
    for (int32_t m = FirstMonth; m < FirstMonth + 12; ++m) peak = std::max(peak, MonthlyValue(m));
    return peak;
}
}  // namespace

// Position -1 is passed on to the monthly read and gives the year's sum over all fuels; the
// variants in the fuel's own unit give 0 for it.
double TFuelDataCalc::GetAFuelDelivery(int32_t Y, int32_t Ndx)
{
    return FuelYearSum(YearFirstMonth(Y), [&](int32_t m) { return GetMFuelDelivery(m, Ndx); });
}
double TFuelDataCalc::GetAFuelDeliveryFuelUnit(int32_t Y, int32_t Ndx)
{
    return FuelYearSum(YearFirstMonth(Y), [&](int32_t m) { return GetMFuelDeliveryFuelUnit(m, Ndx); });
}
double TFuelDataCalc::GetAFuelConsumption(int32_t Y, int32_t Ndx)
{
    return FuelYearSum(YearFirstMonth(Y), [&](int32_t m) { return GetMFuelConsumption(m, Ndx); });
}
double TFuelDataCalc::GetAFuelConsumptionFuelUnit(int32_t Y, int32_t Ndx)
{
    return FuelYearSum(YearFirstMonth(Y), [&](int32_t m) { return GetMFuelConsumptionFuelUnit(m, Ndx); });
}
double TFuelDataCalc::GetAFuelProduction(int32_t Y, int32_t Ndx)
{
    return FuelYearSum(YearFirstMonth(Y), [&](int32_t m) { return GetMFuelProduction(m, Ndx); });
}
double TFuelDataCalc::GetAFuelProductionFuelUnit(int32_t Y, int32_t Ndx)
{
    return FuelYearSum(YearFirstMonth(Y), [&](int32_t m) { return GetMFuelProductionFuelUnit(m, Ndx); });
}
double TFuelDataCalc::GetAFuelConsumptionPeak(int32_t Y, int32_t Ndx)
{
    return FuelYearPeak(YearFirstMonth(Y), [&](int32_t m) { return GetMFuelConsumptionPeak(m, Ndx); });
}
double TFuelDataCalc::GetAFuelProductionPeak(int32_t Y, int32_t Ndx)
{
    return FuelYearPeak(YearFirstMonth(Y), [&](int32_t m) { return GetMFuelProductionPeak(m, Ndx); });
}

// Two checks apply: a bad position raises EListError, and a year outside the arrays sized by
// InitializeResultArrays fails in the fuel's own bounds check.
TTimeValue* TFuelDataCalc::GetAFuelConsumptionTimeSeries(int32_t Y, int32_t Ndx) const
{
    return FuelAt(Ndx)->GetAFuelConsumption(Y);
}
TTimeValue* TFuelDataCalc::GetAFuelProductionTimeSeries(int32_t Y, int32_t Ndx) const
{
    return FuelAt(Ndx)->GetAFuelProduction(Y);
}
void TFuelDataCalc::SetAFuelConsumptionTimeSeries(int32_t Y, int32_t Ndx, std::unique_ptr<TTimeValue> Value)
{
    FuelAt(Ndx)->SetAFuelConsumption(Y, std::move(Value));
}
void TFuelDataCalc::SetAFuelProductionTimeSeries(int32_t Y, int32_t Ndx, std::unique_ptr<TTimeValue> Value)
{
    FuelAt(Ndx)->SetAFuelProduction(Y, std::move(Value));
}

// --- formula constants -------------------------------------------------------------------------------------------

void TFuelDataCalc::SetUpFunctionsToEconomy(TKXArtExpression& AArtFormula) const
{
    // The constant's value is the id written as text, so a formula that names a carrier works with
    // its id. The try block sits inside the loop, so a refused name costs only that fuel its
    // constant and the rest are still registered.
    for (TFuels* f : FData) {
        if (f->UniqueID() == AArtFormula.ExceptID()) continue;
        try {
            AArtFormula.AddUserConstant(FuelLookupKey(f->GetDataName()), QString::number(f->UniqueID()));
        } catch (const Exception& e) {
            // TFuels::GetStatus reads this text and reports the fuel as faulty, also when the
            // expression is silent.
            f->NameOrSymbolError = e.Message();
            if (!AArtFormula.Silent()) ReportEventMessage(e.Message(), etError);
        }
    }
}

TFuelDataCalc* GetFuelDataCalc()
{
    return CachedRootDataAs<TFuelDataCalc>(ridFuelDataCalc);
}

}  // namespace kx
