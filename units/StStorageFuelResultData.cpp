/*
 * Keeps the settings and results of a storage item: formula texts, series ids, tank data and, per
 * result kind, a monthly array plus one time series per calculated year. InitializeResultArray
 * must run before a calculation writes, since it sizes both; SetAStorageContent and
 * SetAStorageLoss then fill the yearly series and hand them to the base class. Streaming writes
 * the settings as named properties and the monthly arrays as one binary block, which leaves the
 * time series out. Formulas stay text: GetStatus tests the inlet and outlet ones, and a renamed
 * weather series is replaced in them by symbol.
 */
#include "units/StStorageFuelResultData.h"

#include <QtCore/QCoreApplication>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "platform/stream/Filer.h"
#include "platform/stream/Streams.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/EnergyTypeUnitData.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondCalc.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TStStorageFuelResultData, TStStorageBaseData)

namespace {

// The class name is the translation context and S the lookup key, so changing either loses the
// translation; Qt then returns S itself.
QString ResultLayerText(const char* S)
{
    return QCoreApplication::translate("StStorageFuelResultData", S);
}

}  // namespace

// Takes the first match in list order, so reordering the markets can change the answer. Returns 0
// when there is no main object, no market list or no matching electricity market.
uint32_t StorageFirstWholesaleMarketID()
{
    TKVMain* m = CurrentKVMain();
    TKVSubData* markets = m ? m->SubDataById(ridPriorityPeriodsCalc) : nullptr;
    if (!markets) return 0;
    const auto& wholesale = SitesServices().IsWholesaleMarket;
    for (int32_t i = 0; i < markets->SubData().Count(); ++i) {
        // The cast gives null for an entry of another type, which is then passed over. With no
        // IsWholesaleMarket service installed, the first electricity market counts as wholesale.
        const auto* d = dynamic_cast<const TEnergyTypeUnitData*>(markets->SubData().Items(i).BaseData());
        if (d && d->FuelId() == kElectricityFuelID && (!wholesale || wholesale(d))) return d->UniqueID();
    }
    return 0;
}

QString StorageMarketEnergyType(uint32_t MarketId)
{
    // The service is an optional hook; while it is not set, the text is empty.
    const auto& f = SitesServices().MarketEnergyType;
    return f ? f(MarketId) : QString();
}

// --- the result holder -----------------------------------------------------------------------------------

TStStorageFuelResultData::TResultValues::TResultValues()
{
    // One month and one empty year slot per kind, so that index 0 can be read before
    // InitializeDataArrays has run.
    for (auto& m : FMonthly) m = std::make_unique<TDoubleAr>(1);
    for (auto& s : FSeries) s.resize(1);
}

TStStorageFuelResultData::TResultValues::~TResultValues()
{
    // The series are raw pointers, so the vectors would not delete them. The cast relies on the
    // result kinds being numbered from 0 without gaps.
    for (int32_t k = 0; k < kInletOutletValueCount; ++k) FreeSeries(TInletOutletValue(k));
}

// Deletes the series only for kinds this holder owns; for the others it just forgets the pointers.
// The list keeps its length and holds nulls afterwards, so a second call does no harm.
void TStStorageFuelResultData::TResultValues::FreeSeries(TInletOutletValue valueType)
{
    auto& list = FSeries[size_t(valueType)];
    if (OwnsSeries(valueType))
        for (TTimeValue* tv : list) delete tv;
    for (TTimeValue*& tv : list) tv = nullptr;
}

// Sums twelve months of the monthly array, starting at the calculation's start month moved on by
// yearIdx years. Without external conditions the array is taken to begin at month 0: yearIdx 1
// then sums months 12 to 23.
double TStStorageFuelResultData::TResultValues::GetAnnual(int32_t yearIdx, TInletOutletValue valueType)
{
    TExtCondCalc* ext = GetExtCondCalc();
    const int32_t m0 = ext ? ext->MonthNdx(IncMonth(ext->CalcStartTime(), 12 * yearIdx)) : 12 * yearIdx;
    const TDoubleAr& a = GetMonthly(valueType);
    double sum = 0;
    // A start before the array is cut, not shifted: m0 = -3 sums months 0 to 8, nine months
    // instead of twelve.
    for (int32_t m = std::max(m0, 0); m <= m0 + 11; ++m) sum += a.GetItem(m);
    return sum;
}

// Returns the slot by reference so that callers can replace the pointer in place. The reference
// holds only until InitializeDataArrays rebuilds the list. A year outside the list throws rather
// than growing it.
TTimeValue*& TStStorageFuelResultData::TResultValues::Slot(int32_t yearIdx, TInletOutletValue valueType)
{
    auto& list = FSeries[size_t(valueType)];
    if (yearIdx < 0 || yearIdx >= int32_t(list.size())) throw ERangeError(QStringLiteral("Range check error"));
    return list[size_t(yearIdx)];
}

// May return null, for a year without a series. An inside kind that has its own series returns
// that one; only an empty slot falls back to the outside series, and only while FInsideIsOutside
// is set.
TTimeValue* TStStorageFuelResultData::TResultValues::GetAnnualAsTS(int32_t yearIdx, TInletOutletValue valueType) const
{
    const auto& list = FSeries[size_t(valueType)];
    if (yearIdx < 0 || yearIdx >= int32_t(list.size())) throw ERangeError(QStringLiteral("Range check error"));
    TTimeValue* own = list[size_t(yearIdx)];
    if (own || !FInsideIsOutside.load(std::memory_order_relaxed)) return own;
    // The recursion goes one step deep, because the outside kinds match neither of these two
    // cases.
    if (valueType == iovInternalInput) return GetAnnualAsTS(yearIdx, iovInput);
    if (valueType == iovInternalOutput) return GetAnnualAsTS(yearIdx, iovOutput);
    return nullptr;
}

// For an owned kind the holder takes over value and deletes it later, so the caller must not
// delete it. For other kinds only the pointer is kept.
void TStStorageFuelResultData::TResultValues::SetAnnualWithTS(int32_t yearIdx, TInletOutletValue valueType,
                                                              TTimeValue* value)
{
    TTimeValue*& slot = Slot(yearIdx, valueType);
    // Setting the pointer already stored must not delete it, or the slot would be left pointing to
    // freed memory.
    if (slot != value && OwnsSeries(valueType)) delete slot;
    slot = value;
}

// Adds one point to a year's series and creates the series at the first point. The year must lie
// within the range set by InitializeDataArrays, else Slot throws.
void TStStorageFuelResultData::TResultValues::SetAnnual(TInletOutletValue valueType, int32_t aYearNdx, TDateTime aDt,
                                                        double aValue)
{
    // Into the kind's own series (an inside one read from the outside one gets its own).
    TTimeValue*& tv = Slot(aYearNdx, valueType);
    if (!tv) tv = new TTimeValue;
    tv->InsertTimeValue(aDt, aValue);
}

void TStStorageFuelResultData::TResultValues::InitializeDataArrays(int32_t NumMonth)
{
    // From here on an inside kind reads as null until it gets its own series or the flag is set
    // again.
    FInsideIsOutside.store(false, std::memory_order_relaxed);
    for (int32_t k = 0; k < kInletOutletValueCount; ++k) {
        const auto kind = TInletOutletValue(k);
        TDoubleAr& a = GetMonthly(kind);
        // At least one month is kept, so index 0 exists even for NumMonth 0.
        a.SetCount(std::max(NumMonth, 1));
        a.Clear();
        // Must come before assign, which would overwrite the old pointers and leak the series they
        // own.
        FreeSeries(kind);
        // Rounds up to whole years: 12 months give one slot, 13 give two. NumMonth 0 still gives
        // one, as -1 / 12 truncates to 0.
        FSeries[size_t(k)].assign(size_t((NumMonth - 1) / 12 + 1), nullptr);
    }
}

// --- streamed properties --------------------------------------------------------------------------------------

void TStStorageFuelResultData::DeclareProperties(TPropertyDecl<TStStorageFuelResultData>& p)
{
    using T = TStStorageFuelResultData;
    p.Prop("MaxCapacityEx", &T::FMaxCapacityEx, &T::SetMaxCapacityEx);
    p.Prop("UseCharging", &T::FUseCharging, &T::SetUseCharging);
    // Not written to the stream, where InletCapacityEx carries the formula; the declaration still
    // lets a value found there be read. OutletCapacity works the same way.
    p.Prop("InletCapacity", &T::InletCapacity, &T::InletCapacity).Stored(false);
    p.Prop("InletCapacityEx", &T::FInletCapacityEx, [](T& o, const QString& v) { o.SetInletCapacityEx(v); });
    p.Prop("InletEfficiency", &T::FInletEfficiency, [](T& o, double v) { o.SetInletEfficiency(v); });
    p.Prop("OutletCapacity", &T::OutletCapacity, &T::OutletCapacity).Stored(false);
    p.Prop("OutletCapacityEx", &T::FOutletCapacityEx, [](T& o, const QString& v) { o.SetOutletCapacityEx(v); });
    p.Prop("OutletEfficiency", &T::FOutletEfficiency, [](T& o, double v) { o.SetOutletEfficiency(v); });
    p.Prop("FormularFullStorage", &T::FFormularFullStorage, &T::SetFormularFullStorage);
    p.Prop("FormularEmptyStorage", &T::FFormularEmptyStorage, &T::SetFormularEmptyStorage);
    // Read through the getter, which a derived class overrides, so the stream gets that class's
    // answer and not necessarily the field. The outflow series, the restriction series and the
    // charging restrictions do the same.
    p.Prop("InflowTimeSeries", [](const T& o) { return o.GetInflowTimeSeries(); },
           [](T& o, uint32_t v) { o.SetInflowTimeSeries(v); });
    p.Prop("OutflowTimeSeries", [](const T& o) { return o.GetOutflowTimeSeries(); },
           [](T& o, uint32_t v) { o.SetOutflowTimeSeries(v); });
    p.Object("MInternalInput", [](T& o) { return &o.GetMInternalInput(); });
    p.Object("MInternalOutput", [](T& o) { return &o.GetMInternalOutput(); });
    p.Prop("RestrictionTimeSeries", [](const T& o) { return o.GetRestrictionTimeSeries(); },
           [](T& o, uint32_t v) { o.SetRestrictionTimeSeries(v); });
    p.Prop("ChargingRestrictions", [](const T& o) { return o.GetChargingRestrictions(); },
           [](T& o, TChargingRestrictions v) { o.SetChargingRestrictions(v); });
    p.Prop("StorageVolume", &T::FStorageVolume, &T::SetStorageVolume);
    p.Prop("StorageHeight", &T::FStorageHeight, &T::SetStorageHeight);
    // The name is the key in the stream, so its spelling has to stay for stored items to be read.
    p.Prop("InsulationThichness", &T::FInsulationThichness, &T::SetInsulationThichness);
    p.Prop("ThermalConductivity", &T::FThermalConductivity, &T::SetThermalConductivity);
    p.Prop("AmbientTemperatureWeather", &T::FAmbientTemperatureWeather, &T::SetAmbientTemperatureWeather);
    p.Prop("AmbientTemperature", &T::FAmbientTemperature, &T::SetAmbientTemperature);
    p.Prop("UseAmbientTemperatureWeather", &T::FUseAmbientTemperatureWeather, &T::SetUseAmbientTemperatureWeather);
    // Has no effect when read: the empty setter takes the value and drops it. UseTempBottomEx does
    // likewise.
    p.Prop("UseTempTopEx", &T::UseTempTopEx, [](T&, bool) {}).Stored(false);
    p.Prop("TempTopEx", &T::FTempTopEx, &T::SetTempTopEx);
    p.Prop("UseTempBottomEx", &T::UseTempBottomEx, [](T&, bool) {}).Stored(false);
    p.Prop("TempBottomEx", &T::FTempBottomEx, &T::SetTempBottomEx);
    p.Prop("HeightUnitStr", &T::FHeightUnitStr, &T::SetHeightUnitStr);
    p.Prop("InsulationThichnessUnitStr", &T::FInsulationThichnessUnitStr, &T::SetInsulationThichnessUnitStr);
    p.Prop("ConductivityUnitStr", &T::FConductivityUnitStr, &T::SetConductivityUnitStr);
    p.Prop("TempUnitStr", &T::FTempUnitStr, &T::SetTempUnitStr);
    p.Prop("VolumeUnitStr", &T::FVolumeUnitStr, &T::SetVolumeUnitStr);
    p.Prop("HeightDiff", &T::fHeightDiff, &T::SetHeightDiff);
    p.Prop("InflowUnit", &T::FInflowUnit, &T::SetInflowUnit);
}

void TStStorageFuelResultData::DefineProperties(TFiler& Filer)
{
    TStStorageBaseData::DefineProperties(Filer);
    Filer.DefineProperty(
        QStringLiteral("ResultValues"), [this](TReader& r) { ReadResultValues(r); },
        [this](TWriter& w) { WriteResultValues(w); }, true);
}

// Writes the byte count, then the monthly arrays of the result kinds in enum order. No kind is
// named in the block, so reordering or adding kinds changes the format ReadResultValues expects.
void TStStorageFuelResultData::WriteResultValues(TWriter& W)
{
    TMemoryStream ms;
    for (int32_t k = 0; k < kInletOutletValueCount; ++k) FResultValues->GetMonthly(TInletOutletValue(k)).StoreToStream(ms);
    W.WriteInteger(ms.Size());
    W.Write(ms.Memory(), ms.Size());
}

void TStStorageFuelResultData::ReadResultValues(TReader& R)
{
    const int64_t size = R.ReadInteger();
    // Checked before the buffer is allocated, so a damaged count can neither request a huge block
    // nor read past the end of the stream.
    if (size < 0 || size > R.BytesLeft())
        throw EFilerError(QStringLiteral("Damaged results of storage \"%1\": %2 bytes announced").arg(GetDataName()).arg(size));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    R.Read(bytes.data(), size);
    TMemoryStream ms(std::move(bytes));
    // Read into fresh arrays first: a damaged block leaves the item's results as they were.
    std::array<std::unique_ptr<TDoubleAr>, kInletOutletValueCount> loaded;
    for (auto& a : loaded) {
        a = std::make_unique<TDoubleAr>(1);
        a->LoadFromStream(ms);
    }
    // Left-over bytes mean that the block does not match the result kinds known here, so it is
    // refused as a whole.
    if (ms.BytesLeft() > 0)
        throw EFilerError(QStringLiteral("Damaged results of storage \"%1\": %2 bytes after the monthly values")
                              .arg(GetDataName())
                              .arg(ms.BytesLeft()));
    // Reached only when all arrays have loaded, so the results are replaced together or not at
    // all.
    for (int32_t k = 0; k < kInletOutletValueCount; ++k) FResultValues->SetMonthly(TInletOutletValue(k), *loaded[size_t(k)]);
}

// --- life cycle ---------------------------------------------------------------------------------------------------

TStStorageFuelResultData::TStStorageFuelResultData() : FResultValues(std::make_unique<TResultValues>())
{
    // The formula fields start as "0" and not as empty text, so each holds an expression that
    // yields a number.
    const QString zero = QStringLiteral("0");
    FMaxCapacityEx = zero;
    FTempTopEx = zero;
    FTempBottomEx = zero;
    FInletCapacityEx = zero;
    FOutletCapacityEx = zero;
    FFormularFullStorage = zero;
    FFormularEmptyStorage = zero;
}

TStStorageFuelResultData::~TStStorageFuelResultData() = default;

// Copies the settings field by field and bypasses the setters; FResultValues is not copied. A new
// setting has to be added here as well as in DeclareProperties.
void TStStorageFuelResultData::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TStStorageFuelResultData*>(&Dest)) {
        d->FMaxCapacityEx = FMaxCapacityEx;
        d->FUseCharging = FUseCharging;
        d->InletCapacity = InletCapacity;
        d->FInletCapacityEx = FInletCapacityEx;
        d->FInletEfficiency = FInletEfficiency;
        d->OutletCapacity = OutletCapacity;
        d->FOutletCapacityEx = FOutletCapacityEx;
        d->FOutletEfficiency = FOutletEfficiency;
        d->FElectricityMarketID = FElectricityMarketID;
        d->FInflowTimeSeries = FInflowTimeSeries;
        d->FOutflowTimeSeries = FOutflowTimeSeries;
        d->FChargingRestrictions = FChargingRestrictions;
        d->FRestrictionTimeSeries = FRestrictionTimeSeries;
        d->FFormularFullStorage = FFormularFullStorage;
        d->FFormularEmptyStorage = FFormularEmptyStorage;
        d->FStorageVolume = FStorageVolume;
        d->FStorageHeight = FStorageHeight;
        d->FInsulationThichness = FInsulationThichness;
        d->FThermalConductivity = FThermalConductivity;
        d->FAmbientTemperatureWeather = FAmbientTemperatureWeather;
        d->FAmbientTemperature = FAmbientTemperature;
        d->FUseAmbientTemperatureWeather = FUseAmbientTemperatureWeather;
        d->FTempTopEx = FTempTopEx;
        d->FTempBottomEx = FTempBottomEx;
        d->FHeightUnitStr = FHeightUnitStr;
        d->FInsulationThichnessUnitStr = FInsulationThichnessUnitStr;
        d->FConductivityUnitStr = FConductivityUnitStr;
        d->FTempUnitStr = FTempUnitStr;
        d->FVolumeUnitStr = FVolumeUnitStr;
        d->fHeightDiff = fHeightDiff;
        d->FInflowUnit = FInflowUnit;
    }
    // Called for a Dest of another class too, which then gets just what the base class can assign.
    TStStorageBaseData::AssignTo(Dest);
}

// --- validation and renames ---------------------------------------------------------------------------------------

TStatus TStStorageFuelResultData::GetStatus()
{
    // The base status stays unless a formula fails. Both formulas are tested even if the first
    // fails, so the error list can name both.
    TStatus result = TStStorageBaseData::GetStatus();
    const auto test = [](const QString& Text) {
        TKXArtExpression expr;
        StorageSetupExtCond(expr);
        // The failure is reported through the error list, so the expression itself is kept silent;
        // an exception counts as a failed test.
        expr.SetSilent(true);
        try {
            return expr.Test(Text);
        } catch (const std::exception&) {
            return false;
        }
    };
    if (!test(FInletCapacityEx)) {
        ErrorlistAdd(GetDataName(), ResultLayerText("Error in InletCapacity formula"));
        result = stError;
    }
    if (!test(FOutletCapacityEx)) {
        ErrorlistAdd(GetDataName(), ResultLayerText("Error in OutletCapacity formula"));
        result = stError;
    }
    return result;
}

void TStStorageFuelResultData::HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                                         const QString& newSymbol)
{
    TStStorageBaseData::HandleWeatherDataIdChange(oldUID, newUID, oldSymbol, newSymbol);
    // Every formula of the item names series by symbol; every id field names one by id.
    for (QString* f : {&FMaxCapacityEx, &FInletCapacityEx, &FOutletCapacityEx, &FTempTopEx, &FTempBottomEx,
                       &FFormularFullStorage, &FFormularEmptyStorage})
        *f = RenameSymbolInFormula(*f, oldSymbol, newSymbol);
    // A rename that keeps the id changes only the formulas. Without the test for 0, each id field
    // still at 0 would be given newUID.
    if (oldUID != newUID && oldUID != 0)
        for (uint32_t* id : {&FInflowTimeSeries, &FOutflowTimeSeries, &FRestrictionTimeSeries, &FAmbientTemperatureWeather})
            if (*id == oldUID) StoreCalc(*id, newUID);
}

// --- results ----------------------------------------------------------------------------------------------------------

void TStStorageFuelResultData::InitializeResultArray(int32_t NMonth)
{
    TStStorageBaseData::InitializeResultArray(NMonth);
    FResultValues->InitializeDataArrays(NMonth);
}

// The value is stored first, since SetAnnual creates the series when the year has none; in the
// reverse order the base class would be handed null for the first point. SetAStorageLoss follows
// the same order.
void TStStorageFuelResultData::SetAStorageContent(int32_t aYearNdx, TDateTime aDt, double aValue)
{
    FResultValues->SetAnnual(iovStorageContent, aYearNdx, aDt, aValue);
    SetAStorageContentTimeSeries(aYearNdx, FResultValues->GetAnnualAsTS(aYearNdx, iovStorageContent));
}

void TStStorageFuelResultData::SetAStorageLoss(int32_t aYearNdx, TDateTime aDt, double aValue)
{
    FResultValues->SetAnnual(iovStorageLoss, aYearNdx, aDt, aValue);
    SetAStorageLossTimeSeries(aYearNdx, FResultValues->GetAnnualAsTS(aYearNdx, iovStorageLoss));
}

// Counts year Y itself: Y = 2 adds years 0, 1 and 2. A negative Y gives 0.
double TStStorageFuelResultData::GetACyclesAccumulated(int32_t Y)
{
    double sum = 0;
    for (int32_t y = 0; y <= Y; ++y) sum += GetACycles(y);
    return sum;
}

// --- texts and names ------------------------------------------------------------------------------------------------

QString TStStorageFuelResultData::GetEnergyTypeStr() const
{
    const QString et = GetEnergyTypeName();
    // With charging, the stored energy gets a name of its own per item: energy type "Gas" in item
    // "Tank" becomes "Gas_Tank_FuelStore". Without charging it stays "Gas".
    return FUseCharging ? et + QLatin1Char('_') + GetDataName() + QStringLiteral("_FuelStore") : et;
}

QString TStStorageFuelResultData::GetInletName() const
{
    // With charging the item name appears twice, as in "Tank Gas_Tank_FuelStore_Inlet"; without it
    // the result is "Tank Gas_Inlet".
    return GetDataName() + QLatin1Char(' ') + GetEnergyTypeStr() + QStringLiteral("_Inlet");
}

QString TStStorageFuelResultData::GetOutletName() const
{
    return GetDataName() + QLatin1Char(' ') + GetEnergyTypeStr() + QStringLiteral("_Outlet");
}

QString TStStorageFuelResultData::GetInletProducing() const { return ResultLayerText("Charging"); }
QString TStStorageFuelResultData::GetOutletConsuming() const { return ResultLayerText("Discharging"); }
QString TStStorageFuelResultData::GetInflowStr() const { return ResultLayerText("Inflow"); }
QString TStStorageFuelResultData::GetInletPotentialStr() const { return QStringLiteral("Potential inlet"); }
QString TStStorageFuelResultData::GetOutflowStr() const { return ResultLayerText("Outflow"); }

uint32_t TStStorageFuelResultData::GetElectricityMarketID()
{
    // Looked up at the first request and then kept, so later changes to the market list do not
    // alter it here. While no market is found the id stays 0 and each call searches again.
    if (FElectricityMarketID == 0) FElectricityMarketID = StorageFirstWholesaleMarketID();
    return FElectricityMarketID;
}

TFuels* TStStorageFuelResultData::GetStoredFuelData() const
{
    // Looked up afresh on each call, so a changed fuel id takes effect at once. Callers must
    // expect null, which is the answer while there is no fuel calculation.
    const TFuelDataCalc* calc = GetFuelDataCalc();
    return calc ? calc->GetDataUID(FuelId()) : nullptr;
}

}  // namespace kx
