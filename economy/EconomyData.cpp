/*
 * Turns one node of the economy tree, a single payment or environment item or a group of them,
 * into monthly amounts, and checks and rewrites the formulas behind it. Groups hand most
 * calculation calls on to MyChildren, which PaymentsChildrenAddInit or MonthlyPaymentInit must
 * fill first. PaymentSubdataCount then numbers the single items, and that number picks each item's
 * price and amount expression out of the vectors handed to MonthlyPayment and MonthlyPaymentNPC.
 * Both end in CalcAmountChecked, which multiplies units, amount, index factor and, for a price
 * series, the price. The setters decide whether a new value marks the results, the data or only
 * the graphics as changed, while the status, reference and rename methods work on the formula
 * texts.
 */
#include "economy/EconomyData.h"

#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoCalcSources.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoFunctionSupport.h"
#include "economy/EcoStepLookups.h"
#include "economy/EconomyServices.h"
#include "economy/PaymentCheck.h"
#include "formula/KVCUtils.h"
#include "platform/stream/TypInfo.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ExtCondWeather.h"
#include "units/UnitsServices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>

#include <array>
#include <bit>
#include <cmath>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TEconomyData, TKVBaseData)

void TEconomyData::DeclareProperties(TPropertyDecl<TEconomyData>& p)
{
    using C = TEconomyData;
    p.Prop("PaymentType", &C::FPaymentType, &C::SetPaymentType);
    p.Prop("IncludeInOperStrategy", &C::FIncludeInOperStrategy, &C::SetIncludeInOperStrategy);
    p.Prop("PoolFlag", &C::FPoolFlag, &C::SetPoolFlag);
    p.Prop("Amount", &C::FAmount, &C::SetAmount);
    p.Prop("Units", &C::FUnits, &C::SetUnits);
    p.Prop("UserdefinedUnit", &C::FUserdefinedUnit, &C::SetUserdefinedUnit);
    p.Prop("PricePerUnitFlag", &C::FPricePerUnitFlag, &C::SetPricePerUnitFlag);
    p.Prop("PaymentSelectFormular", &C::FPaymentSelectFormular, &C::SetPaymentSelectFormular);
    p.Prop("PaymentSelectFormularError", &C::FPaymentSelectFormularError);
    p.Prop("PriceAsTS", &C::FPriceAsTS, &C::SetPriceAsTS);
    p.Prop("PriceAsTSString", &C::FPriceAsTSString, &C::SetPriceAsTSString);
    p.Prop("DefEmisUnitInput", &C::FDefEmisUnitInput, &C::SetDefEmisUnitInput);
    p.Prop("DefEmisUnitOutput", &C::FDefEmisUnitOutput, &C::SetDefEmisUnitOutput);
    p.Prop("UserdefinedEmissionUnit", &C::FUserdefinedEmissionUnit, &C::SetUserdefinedEmissionUnit);
    p.Prop("PaymentConcernType", &C::FPaymentConcernType, &C::SetPaymentConcernType);
    p.Prop("ConversionDetailType", &C::FConversionDetailType, &C::SetConversionDetailType);
    p.Prop("PaymentConcern", &C::FPaymentConcern).Stored(false);
    p.Prop("ProductionDetails", &C::FProductionDetails).Stored(false);
    p.Prop("ElecMarketDetails", &C::FElecMarketDetails, &C::SetElecMarketDetails);
    p.Prop("AmountTypeDetails", &C::FAmountTypeDetails, &C::SetAmountTypeDetails);
    p.Prop("IndexDevelopment", &C::FIndexDevelopment, &C::SetIndexDevelopment);
    p.Prop("IndexID", &C::FIndexID, &C::SetIndexID);
    p.Prop("IndexUpdateFrequency", &C::FIndexUpdateFrequency, &C::SetIndexUpdateFrequency);
    p.Prop("Restrictions", &C::FRestrictions, &C::SetRestrictions);
    p.Prop("MissingPayment", &C::FMissingPayment, &C::SetMissingPayment);
    p.Prop("PaymentDelayed", &C::FPaymentDelayed, &C::SetPaymentDelayed);
    p.Prop("StartDate", &C::FStartDate, &C::SetStartDate);
    p.Prop("EndDate", &C::FEndDate, &C::SetEndDate);
    p.Prop("MCash", &C::FMCash);
    p.Prop("MCashVol", &C::FMCashVol);
    p.Prop("MIncome", &C::FMIncome);
    p.Prop("MIncomeVol", &C::FMIncomeVol);
    p.Prop("MAccount", &C::FMAccount);
    p.Prop("MEnviron", &C::FMEnviron);
    p.Prop("MEnvironVol", &C::FMEnvironVol);
    p.Prop("ElectricityDemand", &C::FElectricityDemand).Stored(false);
    p.Prop("Fuels", &C::FFuels).Stored(false);
    p.Prop("HeatDemand", &C::FHeatDemand).Stored(false);
    p.Prop("ProductionUnit", &C::FProductionUnit).Stored(false);
    p.Prop("ProductionPeriod", &C::FProductionPeriod).Stored(false);
    p.Prop("PaymentSign", &C::FPaymentSign).Stored(false);
    p.Prop("HeatDemandID", &C::FHeatDemandID).Stored(false);
    p.Prop("ProductionUnitID", &C::FProductionUnitID).Stored(false);
    p.Prop("Header", &C::FHeader).Stored(false);
    p.Prop("Persentage", &C::FPersentage).Stored(false);
    p.Prop("Ratiochecked", &C::FRatiochecked).Stored(false);
    p.Prop("ShowInvestchecked", &C::FShowInvestchecked).Stored(false);
    p.Prop("ShowIRRChecked", &C::FShowIRRChecked).Stored(false);
    p.Prop("IRRMonthlyBased", &C::FIRRMonthlyBased).Stored(false);
    p.Prop("PaymentSelectFormularFlag", &C::FPaymentSelectFormularFlag).Stored(false);
    p.Prop("Ratios", &C::FRatios).Stored(false);
    p.Prop("Formular", &C::FFormular).Stored(false);
    p.Prop("UsedInProductionGraphicGraphList", &C::FUsedInProductionGraphicGraphList);
    p.Prop("VisibleInProductionGraphic", &C::FVisibleInProductionGraphic);
}

// Element 0 starts with a marker value, so that UsedInProductionGraphicGraphListIsInitialized can
// tell a list that was not set yet from one that was.
TEconomyData::TEconomyData() { FUsedInProductionGraphicGraphList.SetItem(0, kPaymentGraphListNotSet); }

TEconomyData::~TEconomyData() = default;

// DType 0 to 3 selects payment, payment group, environment and environment group; another value
// leaves the type as it is. The type goes through its setter, so a real change also marks the item
// for calculation.
void TEconomyData::Initialize(int32_t DType)
{
    TKVBaseData::Initialize(DType);
    switch (DType) {
    case 0: SetPaymentType(ptPayment); break;
    case 1: SetPaymentType(ptPaymentGroup); break;
    case 2: SetPaymentType(ptEnvironment); break;
    case 3: SetPaymentType(ptEnvironmentGroup); break;
    default: break;
    }
}

// The ratios carry change flags of their own. Reading joins them with the base flag and SetChanged
// writes both, so clearing the item also clears its ratios; otherwise it would go on reporting a
// change.
bool TEconomyData::GetChanged() const { return TKVBaseData::GetChanged() || FRatios.AnyChanged(); }

void TEconomyData::SetChanged(bool Value)
{
    TKVBaseData::SetChanged(Value);
    FRatios.SetAllChanged(Value);
}

// For values that feed the amounts. Setters of mere labels, such as the unit texts, call
// SetChanged alone and leave the calculated results valid.
void TEconomyData::MarkCalcAndChanged()
{
    SetCalcChanged(true);
    SetChanged(true);
}

// Marks the item changed while its modification time stays. The stamp has to be read before the
// base call and put back after it, and the base version is called directly so that the flags of
// the ratios are not touched.
void TEconomyData::MarkChangedFlag()
{
    const TDateTime stamp = ModifiedTime();
    TKVBaseData::SetChanged(true);
    SetModifiedTime(stamp);
}

// The results go stale and the data counts as changed, but through MarkChangedFlag, so the
// modification time is kept. The two price series setters do the same.
void TEconomyData::SetIncludeInOperStrategy(bool Value)
{
    if (Value == FIncludeInOperStrategy) return;
    FIncludeInOperStrategy = Value;
    SetCalcChanged(true);
    MarkChangedFlag();
}

void TEconomyData::SetPoolFlag(bool Value)
{
    if (Value == FPoolFlag) return;
    FPoolFlag = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetPricePerUnitFlag(bool Value)
{
    if (Value == FPricePerUnitFlag) return;
    FPricePerUnitFlag = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetUnits(const QString& Value)
{
    if (Value == FUnits) return;
    FUnits = Value;
    SetChanged(true);
}

void TEconomyData::SetUserdefinedUnit(const QString& Value)
{
    if (Value == FUserdefinedUnit) return;
    FUserdefinedUnit = Value;
    SetChanged(true);
}

void TEconomyData::SetPaymentConcernType(TPaymentConcernType Value)
{
    if (Value == FPaymentConcernType) return;
    FPaymentConcernType = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetConversionDetailType(TConversionDetailType Value)
{
    if (Value == FConversionDetailType) return;
    FConversionDetailType = Value;
    SetCalcChanged(true);
}

void TEconomyData::SetElecMarketDetails(TElecMarketDetails Value)
{
    if (Value == FElecMarketDetails) return;
    FElecMarketDetails = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetAmountTypeDetails(TAmountTypeDetails Value)
{
    if (Value == FAmountTypeDetails) return;
    FAmountTypeDetails = Value;
    SetCalcChanged(true);
}

void TEconomyData::SetPaymentDelayed(int32_t Value)
{
    if (Value == FPaymentDelayed) return;
    FPaymentDelayed = Value;
    MarkCalcAndChanged();
}

// Display only: neither the results nor the changed flag of the data are affected.
void TEconomyData::SetVisibleInProductionGraphic(bool Value)
{
    if (Value == FVisibleInProductionGraphic) return;
    FVisibleInProductionGraphic = Value;
    SetGraphicalChanged(true);
}

void TEconomyData::SetPaymentType(TPaymentType Value)
{
    if (Value == FPaymentType) return;
    FPaymentType = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetAmount(float Value)
{
    if (Value == FAmount) return;
    FAmount = Value;
    MarkCalcAndChanged();
}

// A formula that differs only in letter case is stored without marking anything, because formulas
// ignore case. During a rename of project data the formula follows the new name but means the
// same, so the item is marked changed and not for calculation. Without a current project the
// calculation is marked as well.
void TEconomyData::SetPaymentSelectFormular(const QString& Value)
{
    if (Value == FPaymentSelectFormular) return;
    // Has to be worked out before the assignment below; afterwards the new text would be compared
    // with itself.
    const bool differs = Value.compare(FPaymentSelectFormular, Qt::CaseInsensitive) != 0;
    FPaymentSelectFormular = Value;
    if (!differs) return;
    SetChanged(true);
    const TKVMain* main = CurrentKVMain();
    if (!main || !main->DataNameChangeInProgress) SetCalcChanged(true);
}

void TEconomyData::SetPriceAsTS(bool Value)
{
    if (Value == FPriceAsTS) return;
    FPriceAsTS = Value;
    SetCalcChanged(true);
    MarkChangedFlag();
}

void TEconomyData::SetPriceAsTSString(const QString& Value)
{
    if (Value == FPriceAsTSString) return;
    FPriceAsTSString = Value;
    SetCalcChanged(true);
    MarkChangedFlag();
}

void TEconomyData::SetDefEmisUnitInput(TEmissionUnit Value)
{
    if (Value == FDefEmisUnitInput) return;
    FDefEmisUnitInput = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetDefEmisUnitOutput(TEmissionUnit Value)
{
    if (Value == FDefEmisUnitOutput) return;
    FDefEmisUnitOutput = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetUserdefinedEmissionUnit(const QString& Value)
{
    if (Value == FUserdefinedEmissionUnit) return;
    FUserdefinedEmissionUnit = Value;
    SetChanged(true);
}

void TEconomyData::SetIndexDevelopment(TIndexDevelopment Value)
{
    if (Value == FIndexDevelopment) return;
    FIndexDevelopment = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetIndexID(uint32_t Value)
{
    if (Value == FIndexID) return;
    FIndexID = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetIndexUpdateFrequency(TIndexUpdateFrequency Value)
{
    if (Value == FIndexUpdateFrequency) return;
    FIndexUpdateFrequency = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetRestrictions(int32_t Value)
{
    if (Value == FRestrictions) return;
    FRestrictions = Value;
    SetChanged(true);
}

void TEconomyData::SetMissingPayment(double Value)
{
    // NaN is unequal to itself, so without the second test assigning NaN over NaN would mark the
    // item changed each time.
    if (Value == FMissingPayment || (std::isnan(Value) && std::isnan(FMissingPayment))) return;
    FMissingPayment = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetStartDate(TDateTime Value)
{
    if (Value == FStartDate) return;
    FStartDate = Value;
    SetChanged(true);
}

void TEconomyData::SetEndDate(TDateTime Value)
{
    if (Value == FEndDate) return;
    FEndDate = Value;
    MarkCalcAndChanged();
}

// A destination of another class is left to the base. Otherwise the two switches are read before
// the base copies and put back after it, and PeriodName is copied by hand since it is not among
// the declared properties.
void TEconomyData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TEconomyData*>(&Dest);
    if (!d) {
        TKVBaseData::AssignTo(Dest);
        return;
    }
    // Every stored value but the two display switches, which stay the destination's.
    const bool visible = d->FVisibleInProductionGraphic;
    const bool irrMonthly = d->FIRRMonthlyBased;
    TKVBaseData::AssignTo(Dest);
    d->FVisibleInProductionGraphic = visible;
    d->FIRRMonthlyBased = irrMonthly;
    d->PeriodName = PeriodName;
}

// --- tree and results -------------------------------------------------------------------------

void TEconomyData::PaymentsChildrenAddInit()
{
    // Emptied first, so that a repeated call gives no duplicates and a single item ends with no
    // children. The list holds plain pointers to items of the project and is a snapshot: an item
    // added to the group later is not seen until the next call.
    MyChildren.clear();
    if (FPaymentType != ptPaymentGroup && FPaymentType != ptEnvironmentGroup) return;
    TKVMain* main = CurrentKVMain();
    if (!main) return;
    const int32_t n = main->GetDataCount(this);
    for (int32_t i = 0; i < n; ++i)
        if (auto* c = dynamic_cast<TEconomyData*>(main->GetData(this, i))) MyChildren.push_back(c);
}

// Prepares a whole subtree for a run: drops old yearly series, rebuilds the child lists from the
// top down and sizes the result arrays. It has to run before the walks that rely on MyChildren.
void TEconomyData::MonthlyPaymentInit(int32_t NMonth)
{
    const int32_t n = NMonth < 1 ? 1 : NMonth;  // the arrays hold at least one element
    auto size = [this, n] {
        for (TDoubleAr* a : {&FMCash, &FMCashVol, &FMIncome, &FMIncomeVol, &FMAccount, &FMEnviron, &FMEnvironVol}) {
            a->SetCount(n);
            a->Clear();
        }
    };
    FAIncomeTS.clear();
    // One empty slot for each year of the calculation; the series held before were destroyed by
    // the clear above.
    FAIncomeTS.resize(size_t(EcoYearSlotsInCalculation()));
    if (FPaymentType == ptPaymentGroup || FPaymentType == ptEnvironmentGroup) {
        PaymentsChildrenAddInit();
        // The children get NMonth as it came in, and each raises a value below 1 to 1 for itself.
        for (TEconomyData* c : MyChildren) c->MonthlyPaymentInit(NMonth);
        // A group without children leaves its own result arrays as they were.
        if (!MyChildren.empty()) size();
        return;
    }
    size();
}

// Adds one month's figure to Sum and does not reset it, so the caller starts from its own value
// and a group simply lets each child add its share.
void TEconomyData::MonthlyPaymentNew(int32_t MNdx, TCalcPaymentType ACalcCostType, double& Sum) const
{
    switch (FPaymentType) {
    case ptPaymentGroup:
    case ptEnvironmentGroup:
        for (const TEconomyData* c : MyChildren) c->MonthlyPaymentNew(MNdx, ACalcCostType, Sum);
        return;
    case ptPayment:
    case ptEnvironment: {
        // A month outside the calculation adds nothing instead of failing.
        if (MNdx < 0 || MNdx > EcoMonthsInCalculation()) return;
        // Any type other than cash and income reads the account array.
        const TDoubleAr& a = ACalcCostType == cptCash ? FMCash : ACalcCostType == cptIncome ? FMIncome : FMAccount;
        Sum += a.GetItem(MNdx);
        return;
    }
    case ptEconomyBase: return;
    }
}

// Writes each single item's value for the month into its own place in A, overwriting what stood
// there, and counts the items written in PaymentArNo. ArNo is only handed through.
void TEconomyData::MonthlyPaymentNPC(std::vector<TKXArtExpression*>& APayPriceArtEX,
                                     std::vector<TKXArtExpression*>& APayAmountArtEX, int32_t MNdx,
                                     TCalcPaymentType ACalcCostType, int32_t& ArNo, int32_t& PaymentArNo,
                                     std::vector<double>& A, bool RevenueFlag, TDateTime Adt)
{
    if (FPaymentType == ptPaymentGroup || FPaymentType == ptEnvironmentGroup) {
        for (TEconomyData* c : MyChildren)
            c->MonthlyPaymentNPC(APayPriceArtEX, APayAmountArtEX, MNdx, ACalcCostType, ArNo, PaymentArNo, A,
                                 RevenueFlag, Adt);
        return;
    }
    if (FPaymentType != ptPayment && FPaymentType != ptEnvironment) return;
    const size_t i = size_t(PaymentNdx);
    // PaymentNdx must come from a PaymentSubdataCount walk in the same order in which the vectors
    // were filled. An index outside one of the three vectors, or an empty expression, raises a
    // range error rather than reading another item's place.
    if (PaymentNdx < 0 || i >= APayPriceArtEX.size() || i >= APayAmountArtEX.size() || i >= A.size() ||
        !APayPriceArtEX[i] || !APayAmountArtEX[i])
        throw ERangeError();
    // No slots are passed, so the value is worked out in full, including the check of the unit
    // index.
    const double value = NPCValue(*APayPriceArtEX[i], *APayAmountArtEX[i], MNdx, Adt, true);
    ++PaymentArNo;
    // With RevenueFlag the sign is turned, so a value of 250 is entered as -250.
    A[i] = RevenueFlag ? -value : value;
}

namespace {
// Takes the query as a member pointer, so that the tests for a missing project identification or
// missing data stand in one place; either one counts as "not selected".
bool ModuleSelected(bool (TProjectIDCalc::*Module)())
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    return calc && calc->GetData() && (calc->*Module)();
}

// (I(id, S + m months) - I(id, S)) / I(id, S) + 1; 1 without an index or a value at S.
double IndexFactor(uint32_t Id, int32_t Months)
{
    const auto& value = ExtCondServices().IndexValue;
    if (Id == 0 || !value) return 1;
    const TDateTime start = EcoCalcStartTime();
    const double base = value(Id, start);
    // A base of zero or a non-finite one cannot be divided by, so the item stays unindexed.
    // Example: a base of 120 and a value of 126 give 6 / 120 + 1 = 1.05.
    if (base == 0 || !std::isfinite(base)) return 1;
    return (value(Id, IncMonth(start, Months)) - base) / base + 1;
}

// The unit index a solver evaluation carries must belong to its unit id; a mismatch
// means the caller set the context up wrongly. Reported once per item: the evaluation
// runs at every step, possibly on calculation threads.
void CheckUnitIndex(const TEconomyData& Item, const TKXArtExpression& A, std::atomic<bool>& Reported)
{
    // Within a step look-up scope the units stay as they are: each thread keeps the
    // pairs it found to match.
    struct TMatched {
        // Epoch 0 stands for an empty entry. The table is searched only with a non-zero epoch, so
        // fresh entries cannot match by accident.
        uint64_t Epoch = 0;
        uint32_t Unit = 0;
        int32_t Ndx = 0;
    };
    // Thread-local, so no lock is needed. The eight places are filled in turn and the oldest pair
    // is overwritten; a pair pushed out is merely looked up again.
    thread_local std::array<TMatched, 8> matched;
    thread_local size_t next = 0;
    const uint64_t epoch = TEcoStepLookupScope::Epoch();
    const uint32_t unit = A.ProdUnitID();
    const int32_t ndx = A.NPCProdUnitNdx();
    // Outside a look-up scope the epoch is 0 and each call asks the unit source.
    if (epoch)
        for (const TMatched& m : matched)
            if (m.Epoch == epoch && m.Unit == unit && m.Ndx == ndx) return;
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    const IEcoUnitSource* units = eco ? eco->UnitSource() : nullptr;
    // Without a unit source there is nothing to compare with, and the evaluation goes on
    // unreported.
    if (!units) return;
    if (units->UIDToNdx(unit) == ndx) {
        // Only matching pairs are kept. A mismatch comes this way again at each call and is held
        // back by the Reported flag instead.
        if (epoch) {
            matched[next] = TMatched{epoch, unit, ndx};
            next = (next + 1) % matched.size();
        }
        return;
    }
    // The exchange sets the flag and returns its old value in one step, so when several threads
    // meet the mismatch together only one of them writes the message.
    if (Reported.exchange(true)) return;
    EcoCalculationMessage(QCoreApplication::translate("EconomyData", "Error") + QStringLiteral(": ") + Item.GetDataName() +
                          QStringLiteral(" (unit ") + QString::number(A.ProdUnitID()) + QStringLiteral(", index ") +
                          QString::number(A.NPCProdUnitNdx()) + QLatin1Char(')'));
}

// The project's modules as CalcAmount asks them (the project identification and its
// flags); within a step look-up scope they are asked once per thread, since a run does
// not change them.
struct TEcoModules {
    bool Budget = false, Invest = false, Operation = false, Design = false;
};

TEcoModules EcoModules()
{
    auto read = [] {
        TEcoModules m;
        TProjectIDCalc* const pid = GetProjectIDCalc();
        // Without project data all four flags stay false, which switches off both the date limits
        // and the special treatment of operation and design projects.
        if (!pid || !pid->GetData()) return m;
        m.Budget = pid->BudgetModuleSelected();
        m.Invest = pid->InvestModuleSelected();
        m.Operation = pid->OperationModuleSelected();
        m.Design = pid->DesignModuleSelected();
        return m;
    };
    const uint64_t epoch = TEcoStepLookupScope::Epoch();
    if (!epoch) return read();
    // Starts at 0, which is no epoch of an active scope, so a thread's first call within a scope
    // reads the flags. A later scope with another epoch makes it read them again; a flag changed
    // inside a scope is not noticed by a thread that has read it.
    thread_local uint64_t known = 0;
    thread_local TEcoModules modules;
    if (known != epoch) {
        modules = read();
        known = epoch;
    }
    return modules;
}
}  // namespace

namespace {
// Whether Slot keeps the price formula's value for the evaluation at T.
bool SlotHolds(const TKXArtExpression& Price, TDateTime T, const TNPCPriceSlot& Slot)
{
    // The doubles are compared by their bits. A spot price of NaN therefore matches itself and the
    // slot still helps, where == would miss each time; 0.0 and -0.0 count as different, which
    // costs one more evaluation. An input of the price outside these five keys must not change
    // while a slot is in use.
    return Slot.Price == &Price && std::bit_cast<uint64_t>(Slot.Dt) == std::bit_cast<uint64_t>(T) &&
           Slot.Month == Price.Mndx() && Slot.Type == int32_t(Price.ecoCalcType()) &&
           std::bit_cast<uint64_t>(Slot.ElPrice) == std::bit_cast<uint64_t>(Price.NPOSpotPrice());
}

// The price formula's value at T, taken from Slot where it was kept for the same
// evaluation, else evaluated and kept. CalcAmountChecked sets the year from the month.
double KnownPrice(TKXArtExpression& Price, TDateTime T, TNPCPriceSlot& Slot)
{
    if (SlotHolds(Price, T, Slot)) return Slot.Value;
    // The key is read before ComputeN, so the slot is filed under the state the evaluation started
    // from.
    const int32_t month = Price.Mndx(), type = int32_t(Price.ecoCalcType());
    const double el = Price.NPOSpotPrice();
    const double value = Price.ComputeN(T);
    Slot = {&Price, T, month, type, el, value};
    return value;
}

// The index factor of an item at month Mndx as CalcAmountChecked applies it.
double ItemIndexFactor(const TEcoModules& Modules, TIndexDevelopment Development, uint32_t IndexID,
                       TIndexUpdateFrequency Frequency, int32_t Mndx)
{
    // Operation and design projects calculate without price development, whatever the item is set
    // to.
    if (Modules.Operation || Modules.Design) return 1;
    switch (Development) {
    case idIncreaseWithInflation: {
        TEconomyDataCalc* eco = GetEconomyDataCalc();
        // The month is rounded down to the start of its year, so the factor moves in yearly steps:
        // month 17 uses month 12, and months 0 to 11 use month 0. Without an economy calculation
        // the id is 0 and the factor 1.
        return IndexFactor(eco ? eco->GetInflationId() : 0, (Mndx / 12) * 12);
    }
    case idConstant: return 1;
    // With a monthly update month 17 reads the index at month 17, otherwise at month 12.
    case idIndex: return IndexFactor(IndexID, Frequency == iufMonthly ? Mndx : (Mndx / 12) * 12);
    }
    return 1;
}
}  // namespace

// The entry for a single evaluation. The results come back through Total and NumofUnits, which are
// zeroed first because CalcAmountChecked leaves them untouched when it stops early, as for a group
// or a time outside the item's dates.
bool TEconomyData::CalcAmount(TKXArtExpression& APayArtPriceEX, TKXArtExpression& APayAmountArtEX, double& Total,
                              double& NumofUnits, bool /*AddPayment*/, TEcoAmountFlow* Flow, TNPCPriceSlot* Known)
{
    Total = 0;
    NumofUnits = 0;
    CheckNPCUnit(APayAmountArtEX);
    CalcAmountChecked(APayArtPriceEX, APayAmountArtEX, Total, NumofUnits, Known, nullptr, Flow);
    return false;
}

// Gives the item's value at one step, trying the cheapest way first: a value kept whole, then the
// month's value at a price of 1 times the step's price, then a full calculation that may fill
// Units for the steps to come. Known and Units are optional and only save repeated work.
double TEconomyData::NPCValue(TKXArtExpression& Price, TKXArtExpression& Amount, int32_t MNdx, TDateTime Adt,
                              bool CheckUnit, TNPCPriceSlot* Known, TNPCUnitsSlot* Units)
{
    double value = 0;
    if (Units && NPCKeptValue(Price, Amount, MNdx, Adt, *Units, value)) return value;
    // Month -1 stands for no month: the value is 0 and the expressions are left as they are.
    if (MNdx == -1) return value;
    // CalcAmountChecked reads the month from the price expression and the time from the amount
    // expression, so both must be set before it is called.
    Price.SetMndx(MNdx);
    Price.SetEvalTime(Adt);
    Amount.SetEvalTime(Adt);
    // Asked for every unit at every step: on the same units and month the value stands
    // where nothing else of it moves with the step's time (NPCKeptValue), and with a
    // price series it is the month's value at a price of 1 times the step's price (the
    // order in which CalcAmountChecked multiplies them).
    auto price = [&] { return Known ? KnownPrice(Price, Adt, *Known) : Price.ComputeN(Adt); };
    // With 5 units, an amount of 2 and an index factor of 1.1 the kept value is 11, and a step
    // price of 30 gives 330. The month must be the same, because the index factor depends on it.
    if (FPriceAsTS && Units && Units->Known && Units->ValueKnown && Units->Month == MNdx) return Units->Value * price();
    double units = 0;
    if (CheckUnit) CheckNPCUnit(Amount);
    // A date limit can fall within a month, so the value of a dated item may drop to zero between
    // two steps. It is worked out at each step and not kept for the month, though its units still
    // can be.
    const bool dated = FRestrictions == 1 && (FStartDate != 0 || FEndDate != 0);
    if (!Units || dated) {
        CalcAmountChecked(Price, Amount, value, units, Known, Units);
        return value;
    }
    const TEcoCalcType type = Amount.ecoCalcType();
    // These conditions mirror the branch of CalcAmountChecked that takes the units from the slot.
    // Economy amounts and start and stop costs are evaluated there in another way, and an item
    // left out of the operating strategy has no units, so none of them may use the shortcut.
    if (FPriceAsTS && Units->Known && FIncludeInOperStrategy && !Amount.NoEvaluation() && type != ectEconomy &&
        type != ectStartCost && type != ectStopCost) {
        // The units are known, so the amount is not evaluated and the price is the only
        // factor read at the step: the month's value at a price of 1 first.
        TNPCPriceSlot one{&Price, Adt, MNdx, int32_t(Price.ecoCalcType()), Price.NPOSpotPrice(), 1.0};
        // The slot passed here carries the key of this very evaluation and a price of 1.0, so
        // KnownPrice returns 1 without evaluating the price formula. For that its month has to
        // equal the one set in Price above.
        CalcAmountChecked(Price, Amount, value, units, &one, Units);
        *Units = {true, Units->Units, true, MNdx, value};
        // The price comes in as the last factor, as in the full calculation, and a factor of 1.0
        // changes no digit, so the shortcut gives the same rounding.
        return value * price();
    }
    CalcAmountChecked(Price, Amount, value, units, Known, Units);
    // Known is set by CalcAmountChecked only on the operating branch. Without a price series
    // nothing is left to multiply in at the step, so the finished value is kept together with its
    // month.
    if (Units->Known && !FPriceAsTS) {
        Units->ValueKnown = true;
        Units->Month = MNdx;
        Units->Value = value;
    }
    return value;
}

// Economy evaluations are exempt: the unit index is a matter of the solver's evaluations only.
void TEconomyData::CheckNPCUnit(const TKXArtExpression& APayAmountArtEX)
{
    if (APayAmountArtEX.ecoCalcType() != ectEconomy) CheckUnitIndex(*this, APayAmountArtEX, FUnitIndexReported);
}

// Works out units * Amount * index factor and, for a price series, * price: 100 units at 0.5 with
// a factor of 1.05 give 52.5, and a price of 40 makes that 2100. Total and NumofUnits must be
// zeroed by the caller, since the early returns do not write them.
bool TEconomyData::CalcAmountChecked(TKXArtExpression& APayArtPriceEX, TKXArtExpression& APayAmountArtEX,
                                     double& Total, double& NumofUnits, TNPCPriceSlot* Known, TNPCUnitsSlot* Units,
                                     TEcoAmountFlow* Flow)
{
    if (FPaymentType == ptPaymentGroup || FPaymentType == ptEnvironmentGroup || APayAmountArtEX.NoEvaluation())
        return false;
    const TDateTime T = APayAmountArtEX.EvalTime();
    // Asked for every step.
    const TEcoModules modules = EcoModules();
    // The dates count only in budget and investment projects. T has to lie strictly between them,
    // as a T equal to either date gives nothing, and a date of 0 leaves its side open.
    if (FRestrictions == 1 && (modules.Budget || modules.Invest) && (FStartDate != 0 || FEndDate != 0)) {
        if (FStartDate > 0 && FStartDate >= T) return false;
        if (FEndDate > 0 && T >= FEndDate) return false;
    }
    // The price expression's month rules for both expressions, and month 25 belongs to year 2.
    // Month and year have to be set before the formulas are evaluated below.
    const int32_t mndx = APayArtPriceEX.Mndx();
    APayAmountArtEX.SetMndx(mndx);
    APayAmountArtEX.SetYndx(mndx / 12);
    APayArtPriceEX.SetYndx(mndx / 12);

    const double f = ItemIndexFactor(modules, FIndexDevelopment, FIndexID, FIndexUpdateFrequency, mndx);
    KeepIndexval(f);

    double u = 0;
    const TEcoCalcType type = APayAmountArtEX.ecoCalcType();
    // Evaluates the same formula under another calculation type. The type is put back even when
    // the evaluation throws; otherwise the expression would stay in the wrong mode for the steps
    // that follow.
    auto computeAs = [&](TEcoCalcType temporary) {
        APayAmountArtEX.SetecoCalcType(temporary);
        TFinally restore([&] { APayAmountArtEX.SetecoCalcType(type); });
        return APayAmountArtEX.ComputeN(T);
    };
    if (type == ectEconomy) {
        // A bound flow is read directly as long as its binding is current. Otherwise the formula
        // is evaluated in full and bound afterwards, so that later steps can take the short way.
        // An amount that is constant does not use the binding.
        if (Flow && Flow->Call && !APayAmountArtEX.IsValConst() &&
            ecofn::EconomyFlowCurrent(*Flow->Call, APayAmountArtEX)) {
            u = ecofn::EconomyFlowAt(*Flow->Call, APayAmountArtEX);
        } else {
            u = APayAmountArtEX.ComputeN(T);
            if (Flow) ecofn::BindEconomyFlow(*Flow, APayAmountArtEX);
        }
    } else if (FIncludeInOperStrategy) {
        APayAmountArtEX.SetSilent(false);
        // Start and stop costs come only from formulas that count starts or stops; for others the
        // units stay 0. The evaluation without these costs is taken off, so the shared parts
        // cancel: 520 with them and 20 without leave 500.
        if (type == ectStartCost || type == ectStopCost) {
            const QString f2 = FPaymentSelectFormular.toLower();
            if (f2.contains(QLatin1String("turnons(")) || f2.contains(QLatin1String("turnoffs(")))
                u = APayAmountArtEX.ComputeN(T) - computeAs(ectNoneMonthly);
        } else if (Units && Units->Known) {
            u = Units->Units;
        } else {
            u = APayAmountArtEX.ComputeN(T);
            // The part of the formula that does not depend on operation is removed, so 130 in all
            // with a constant part of 30 counts as 100. Expressions that need it get a second
            // evaluation under ectNone; the others supply their constant part directly.
            u -= APayAmountArtEX.NeedDoubleCalculation() ? computeAs(ectNone) : APayAmountArtEX.ConstantPartValue();
            // Kept before the test for finite values below. A step that takes the units from the
            // slot passes through that same test, so both ways end alike.
            if (Units) *Units = {true, u};
        }
    }
    // A formula that divides by zero or overflows counts as no units, so that it does not spoil
    // the sums it is added to.
    if (!std::isfinite(u)) u = 0;
    // A price series is scaled by the amount (the payment editor writes 1 beside it).
    Total = u * double(FAmount) * f;
    if (FPriceAsTS) Total *= Known ? KnownPrice(APayArtPriceEX, T, *Known) : APayArtPriceEX.ComputeN(T);
    NumofUnits = u;
    return false;
}

// Gathers what stays the same for the steps of one month, so that CalcBoundAmount need not work it
// out at each step. For a group Holds stays unset and CalcBoundAmount then declines. Build it
// again when the month or a setting of the item changes.
TEconomyData::TAmountMonth TEconomyData::AmountMonth(const TKXArtExpression& APayArtPriceEX) const
{
    TAmountMonth m;
    if (FPaymentType == ptPaymentGroup || FPaymentType == ptEnvironmentGroup) return m;
    const TEcoModules modules = EcoModules();
    m.Holds = true;
    m.Restricted = FRestrictions == 1 && (modules.Budget || modules.Invest) && (FStartDate != 0 || FEndDate != 0);
    m.Month = APayArtPriceEX.Mndx();
    m.Factor = ItemIndexFactor(modules, FIndexDevelopment, FIndexID, FIndexUpdateFrequency, m.Month);
    return m;
}

// The short way for an economy amount with a bound flow. True means that Total and NumofUnits are
// set; false means that they were not touched and the caller has to take the full calculation.
bool TEconomyData::CalcBoundAmount(TKXArtExpression& APayArtPriceEX, TKXArtExpression& APayAmountArtEX,
                                   const TEcoAmountFlow& Flow, const TNPCPriceSlot* Known, const TAmountMonth& Month,
                                   double& Total, double& NumofUnits)
{
    // CalcAmountChecked's branch of a bound amount, in its order; the item's and the
    // month's figures are Month's (the same for every step of the month).
    if (!Month.Holds || APayArtPriceEX.Mndx() != Month.Month || APayAmountArtEX.NoEvaluation() ||
        APayAmountArtEX.ecoCalcType() != ectEconomy || !Flow.Call || APayAmountArtEX.IsValConst())
        return false;
    const TDateTime T = APayAmountArtEX.EvalTime();
    // The price is not evaluated here. If the item needs one, the slot must already hold it for
    // this time, month, type and spot price.
    if (FPriceAsTS && !(Known && SlotHolds(APayArtPriceEX, T, *Known))) return false;
    // The same date limits as in CalcAmountChecked. Being outside them is a valid answer of zero,
    // so it returns true and the full calculation is not needed.
    if (Month.Restricted && ((FStartDate > 0 && FStartDate >= T) || (FEndDate > 0 && T >= FEndDate))) {
        Total = 0;
        NumofUnits = 0;
        return true;
    }
    const int32_t mndx = Month.Month;
    // If the binding turns out to be stale below, these settings remain, which does no harm: the
    // full calculation sets the same month and year again.
    APayAmountArtEX.SetMndx(mndx);
    APayAmountArtEX.SetYndx(mndx / 12);
    APayArtPriceEX.SetYndx(mndx / 12);
    const double f = Month.Factor;
    KeepIndexval(f);
    // Whether the binding still stands depends on the year just set.
    if (!ecofn::EconomyFlowCurrent(*Flow.Call, APayAmountArtEX)) return false;
    double u = ecofn::EconomyFlowAt(*Flow.Call, APayAmountArtEX);
    if (!std::isfinite(u)) u = 0;
    Total = u * double(FAmount) * f;
    // Known cannot be null here, because an item with a price series has returned above unless its
    // slot held the price.
    if (FPriceAsTS) Total *= Known->Value;
    NumofUnits = u;
    return true;
}

// Adds the item's or the group's amount for the month held by the price expression to Sum. For a
// single item NumofUnits is overwritten, not added to.
void TEconomyData::MonthlyPayment(const std::vector<TKXArtExpression*>& APayPriceArtEX,
                                  const std::vector<TKXArtExpression*>& APayAmountArtEX, TCalcPaymentType ACalcCostType,
                                  double& Sum, double& NumofUnits, int32_t Months)
{
    switch (FPaymentType) {
    case ptPaymentGroup:
    case ptEnvironmentGroup: {
        // A negative Months means the whole calculation. It is resolved here once and handed down,
        // so the children do not ask again.
        const int32_t months = Months < 0 ? EcoMonthsInCalculation() : Months;
        for (TEconomyData* c : MyChildren) {
            double units = 0;  // a group leaves the unit count alone
            c->MonthlyPayment(APayPriceArtEX, APayAmountArtEX, ACalcCostType, Sum, units, months);
        }
        return;
    }
    case ptPayment:
    case ptEnvironment: {
        const size_t i = size_t(PaymentNdx);
        if (PaymentNdx < 0 || i >= APayPriceArtEX.size() || i >= APayAmountArtEX.size() || !APayPriceArtEX[i] ||
            !APayAmountArtEX[i])
            throw ERangeError();
        // A month past the end leaves both Sum and NumofUnits as the caller had them.
        if (APayPriceArtEX[i]->Mndx() > (Months < 0 ? EcoMonthsInCalculation() : Months)) return;
        double total = 0;
        CalcAmount(*APayPriceArtEX[i], *APayAmountArtEX[i], total, NumofUnits, true);
        Sum += total;
        return;
    }
    case ptEconomyBase: return;
    }
}

bool TEconomyData::CalcAmountcheck(TKXArtExpression& APayArt)
{
    // The check must not raise messages of its own. The former setting comes back even if the test
    // throws, so the caller's expression keeps its behaviour.
    const bool silent = APayArt.Silent();
    APayArt.SetSilent(true);
    TFinally restore([&] { APayArt.SetSilent(silent); });
    return APayArt.Test(FPaymentSelectFormular);
}

bool TEconomyData::MonthlyPaymentcheck()
{
    if (FPaymentType == ptPaymentGroup || FPaymentType == ptEnvironmentGroup) {
        bool ok = true;
        // The child is called before ok is looked at, so each child is tested even after one has
        // failed; the other order would skip the rest. A group without children passes.
        for (TEconomyData* c : MyChildren) ok = c->MonthlyPaymentcheck() && ok;
        return ok;
    }
    if (FPaymentType != ptPayment && FPaymentType != ptEnvironment) return true;
    // The test runs on an expression of its own at month 0, so the expressions of a running
    // calculation are not disturbed.
    TKXArtExpression expr;
    SetUpPaymentSymbols(expr);
    expr.SetMndx(0);
    expr.SetDataObj(this);
    return CalcAmountcheck(expr);
}

// Covers this item alone and does not go down into the children, unlike MonthlyPaymentInit.
void TEconomyData::InitializeResultArray(int32_t NMonth)
{
    const int32_t n = NMonth < 1 ? 1 : NMonth;
    for (TDoubleAr* a : {&FMCash, &FMCashVol, &FMIncome, &FMIncomeVol, &FMEnviron, &FMEnvironVol}) {
        a->SetCount(n);
        a->Clear();
    }
    // The account array runs 12 months longer than the others: 240 months give 252 elements, and a
    // count of 0 gives 13.
    FMAccount.SetCount(n + 12);
    FMAccount.Clear();
}

void TEconomyData::PaymentTSInit()
{
    FAIncomeTS.clear();
    FAIncomeTS.resize(size_t(EcoYearSlotsInCalculation()));
    const int32_t months = EcoMonthsInCalculation();
    FMIncome.SetCount(months < 1 ? 1 : months);
    FMIncome.Clear();
}

// Numbers the single items below this node depth first. ACount comes in as the next free index and
// leaves as the one after the last: two items counted from 3 get 3 and 4, and ACount becomes 5.
// Groups take no number.
void TEconomyData::PaymentSubdataCount(int32_t& ACount)
{
    if (FPaymentType == ptPaymentGroup || FPaymentType == ptEnvironmentGroup) {
        for (TEconomyData* c : MyChildren) c->PaymentSubdataCount(ACount);
        return;
    }
    if (FPaymentType != ptPayment && FPaymentType != ptEnvironment) return;
    PaymentNdx = ACount;
    TempCount = ACount;
    ++ACount;
}

// The item keeps the ownership; the pointer ends with the next reset or replacement of that year.
// A year outside the list gives null.
TTimeValue* TEconomyData::GetAIncomeTS(int32_t Y) const
{
    return Y >= 0 && size_t(Y) < FAIncomeTS.size() ? FAIncomeTS[size_t(Y)].get() : nullptr;
}

void TEconomyData::SetAIncomeTS(int32_t Y, std::unique_ptr<TTimeValue> Value)
{
    if (Y < 0) throw ERangeError();
    // A later year lengthens the list with empty slots: two slots and Y = 4 give five, of which 2
    // and 3 are empty. A series already in the slot is destroyed by the assignment below.
    if (size_t(Y) >= FAIncomeTS.size()) FAIncomeTS.resize(size_t(Y) + 1);
    FAIncomeTS[size_t(Y)] = std::move(Value);
}

double TEconomyData::AIncome(int32_t Yndx) const
{
    // Years count from the start of the calculation and not by the calendar. If the month index of
    // that start is 24, months 24 to 35 are summed; a negative index ends the loop at once and the
    // sum is 0.
    const int32_t first = EcoMonthNdx(IncMonth(EcoCalcStartTime(), 12 * Yndx));
    double sum = 0;
    for (int32_t m = first; m >= 0 && m < first + 12; ++m) sum += FMIncome.GetItem(m);
    return sum;
}

// --- queries -------------------------------------------------------------------------------------

bool TEconomyData::IncreasedWithInflation() const
{
    // An environment item answers false by itself, whatever its development setting. A group
    // answers for its children and so needs MyChildren filled.
    switch (FPaymentType) {
    case ptPayment: return FIndexDevelopment == idIncreaseWithInflation;
    case ptPaymentGroup:
    case ptEnvironmentGroup:
        for (const TEconomyData* c : MyChildren)
            if (c->IncreasedWithInflation()) return true;
        return false;
    default: return false;
    }
}

double TEconomyData::EmisFactor() const
{
    // A unit typed by the user has no known size, so nothing is converted. Otherwise each step of
    // the unit enumeration counts as a factor of 1000: an input one step above the output gives
    // 1000, one step below gives 0.001. The order of the enumeration is therefore part of the
    // calculation.
    if (!FUserdefinedEmissionUnit.isEmpty()) return 1;
    // Single precision, as the stored factors were always computed.
    return double(std::pow(10.0f, float(3 * (int32_t(FDefEmisUnitInput) - int32_t(FDefEmisUnitOutput)))));
}

QString TEconomyData::EmisUnitStr() const
{
    if (!FUserdefinedEmissionUnit.isEmpty()) return FUserdefinedEmissionUnit;
    switch (FDefEmisUnitOutput) {
    case mGram: return QStringLiteral("gram");
    case mKg: return QStringLiteral("kg");
    case mTon: return QStringLiteral("tonne");
    case m1000Ton: return QStringLiteral("1000 tonnes");
    case mMioTon: return QStringLiteral("mil. tonnes");
    case mDum: break;
    }
    return QString();
}

// The flags are only added to what Flags already holds, so the caller has to start with the set it
// wants. Environment items and their groups add nothing.
void TEconomyData::PaymentArtFlags(TMiscFlags& Flags) const
{
    if (FPaymentType == ptPayment) {
        Flags = TMiscFlags::FromBits(Flags.Bits() | MiscFlags().Bits());
    } else if (FPaymentType == ptPaymentGroup) {
        for (const TEconomyData* c : MyChildren) c->PaymentArtFlags(Flags);
    }
}

namespace {
// What a walk of HasNonLinearFunctions found so far (one walk per thread at a time).
thread_local bool NonLinearFound = false;
}  // namespace

bool TEconomyData::HasNonLinearFunctions(const QStringList& AFunctionsNames, bool AInit) const
{
    // The outermost call has to pass AInit as true; otherwise a find from an earlier walk on this
    // thread would still be reported. The nested calls pass false and leave their result in the
    // shared flag, which is why their return values are not read.
    if (AInit) NonLinearFound = false;
    if (FPaymentType == ptPayment) {
        if (FormulaUsesAnyFunction(FPaymentSelectFormular, AFunctionsNames)) NonLinearFound = true;
    } else if (FPaymentType == ptPaymentGroup) {
        // The children are taken from the project and not from MyChildren, so this also works
        // before a calculation has been prepared.
        if (TKVMain* main = CurrentKVMain()) {
            const int32_t n = main->GetDataCount(this);
            for (int32_t i = 0; i < n; ++i)
                if (const auto* c = dynamic_cast<const TEconomyData*>(main->GetData(this, i)))
                    c->HasNonLinearFunctions(AFunctionsNames, false);
        }
    }
    return NonLinearFound;
}

bool TEconomyData::MonthlyPaymentHourValues() const
{
    return FPaymentType == ptPayment && FIncludeInOperStrategy && FPriceAsTS;
}

// Looks for the symbol followed by "(_", so "Spot" is searched as "spot(_". The price text counts
// only while the price is a series. A find sets the flag and nothing here clears it, so it must be
// reset before a new search.
void TEconomyData::MonthlyPaymentHourValuesSymbolFound(const QString& ASymbol) const
{
    if (FPaymentType == ptPaymentGroup || FPaymentType == ptEnvironmentGroup) {
        for (const TEconomyData* c : MyChildren) c->MonthlyPaymentHourValuesSymbolFound(ASymbol);
        return;
    }
    if (FPaymentType != ptPayment || !FIncludeInOperStrategy) return;
    const QString key = ASymbol.toLower() + QStringLiteral("(_");
    const bool found = (FPriceAsTS && QLocale().toLower(FPriceAsTSString).contains(key)) ||
                       (!FPaymentSelectFormular.isEmpty() && QLocale().toLower(FPaymentSelectFormular).contains(key));
    if (!found) return;
    if (TEconomyDataCalc* eco = GetEconomyDataCalc()) eco->fAnyPaymentTimeseriesSymbolFlag = true;
}

bool TEconomyData::UsedInProductionGraphicGraphListIsInitialized() const
{
    return FUsedInProductionGraphicGraphList.GetItem(0) != kPaymentGraphListNotSet;
}

// The list holds signed numbers and the ids are unsigned, hence the cast: without it ids in the
// upper half of the range would be compared across signs.
bool TEconomyData::UsedInProductionGraphicGraphListOwnGraphIsVisible() const
{
    for (int32_t i = 0; i < FUsedInProductionGraphicGraphList.Count(); ++i)
        if (uint32_t(FUsedInProductionGraphicGraphList.GetItem(i)) == UniqueID()) return true;
    return false;
}

// Asks whether any payment of the calculation, this one included, lists this item's graph, and not
// only whether its own list does.
bool TEconomyData::UsedInProductionGraphicGraphListOwnGraphIsReferenced() const
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (!eco) return false;
    for (const TEconomyData* p : eco->ListOfPayments()) {
        const TLongintAr& list = p->UsedInProductionGraphicGraphList();
        for (int32_t i = 0; i < list.Count(); ++i)
            if (uint32_t(list.GetItem(i)) == UniqueID()) return true;
    }
    return false;
}

// --- references -------------------------------------------------------------------------------------

namespace {
// Goes up the chain of parent classes by name, so a derived class counts too and the class itself
// need not be known here.
bool IsOfClass(const TKVBaseData& Item, const char* Name)
{
    for (const TClassInfo* c = &Item.ClassType(); c; c = c->Parent)
        if (qstrcmp(c->Name, Name) == 0) return true;
    return false;
}
}  // namespace

// Each kind of data is looked for in the calls that can name it, such as "demand(" followed by the
// name. Both sides are in lower case because formulas ignore it. Other classes are searched in the
// select lists.
bool TEconomyData::IsPaymentRelatedTo(const TKVBaseData& aBaseData) const
{
    const QString f = QLocale().toLower(FPaymentSelectFormular);
    const QString n = aBaseData.GetDataName().toLower();
    auto has = [&](const char* Call) { return f.contains(QLatin1String(Call) + n); };
    if (IsOfClass(aBaseData, "TDemandData")) return has("demand(") || has("demandpeak(");
    if (IsOfClass(aBaseData, "TFuels")) return has("heatvalue(");
    if (IsOfClass(aBaseData, "TPriorityPeriods"))
        return has("import(") || has("importacc(") || has("importpeak(") || has("export(") || has("exportacc(") ||
               has("exportpeak(");
    return NameInSelectList(FPaymentSelectFormular, aBaseData.GetDataName());
}

// Only weather series are recognised; other data gives false. The price text is searched even when
// the price is not a series at the moment.
bool TEconomyData::IsPaymentRelatedToTS(const TKVBaseData& aBaseData) const
{
    const auto* w = dynamic_cast<const TExtCondWeather*>(&aBaseData);
    if (!w) return false;
    return FormulaUsesSymbol(FPaymentSelectFormular, w->Symbol()) || FormulaUsesSymbol(FPriceAsTSString, w->Symbol());
}

// Collects the items that this one refers to by index id or by name in its formulas. The list
// holds plain pointers and does not own the items.
QList<TKVBaseData*> TEconomyData::GetReferencesToOtherBaseData()
{
    QList<TKVBaseData*> refs;
    const TExtCondCalc* ext = GetExtCondCalc();
    if (ext && FIndexID != 0)
        if (TIndexData* i = ext->GetIndexDataUID(FIndexID)) refs << i;
    if (ext)
        for (int32_t k = 0; k < ext->GetWeatherCount(); ++k)
            if (TExtCondWeather* w = ext->GetWeather(k); w && IsPaymentRelatedToTS(*w)) refs << w;
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    // Without an economy calculation the sources are all empty, and each block below tests its own
    // source before use.
    const TEcoSources src = eco ? eco->Sources() : TEcoSources{};
    if (src.Fuels)
        for (uint32_t f : src.Fuels->FuelIds())
            if (TKVBaseData* item = src.Fuels->Item(f); item && IsPaymentRelatedTo(*item)) refs << item;
    if (src.Demands)
        for (TKVBaseData* d : src.Demands->Items())
            if (d && IsPaymentRelatedTo(*d)) refs << d;
    auto named = [this](const TKVBaseData* item) {
        return item && NameInSelectList(FPaymentSelectFormular, item->GetDataName());
    };
    // The kind of payment decides where names are looked up. A user-defined payment searches
    // markets and units, while storages are searched only for storage payments.
    const TPaymentConcernType c = FPaymentConcernType;
    if ((c == pctImport || c == pctExport || c == pctUserDefined) && src.Markets)
        for (int32_t m = 0; m < src.Markets->MarketCount(); ++m)
            if (TKVBaseData* item = src.Markets->Item(m); named(item)) refs << item;
    if ((c == pctConversionUnit || c == pctUserDefined) && src.Units)
        for (int32_t u = 0; u < src.Units->ProductionUnitCount(); ++u)
            if (TKVBaseData* item = src.Units->Item(u); named(item)) refs << item;
    if (c == pctStorage && src.Storages)
        for (TKVBaseData* s : src.Storages->Items())
            if (named(s)) refs << s;
    return refs;
}

bool TEconomyData::NamesInFormula(const QString& DataName) const
{
    return NameInFormulaList(FPaymentSelectFormular, DataName);
}

void TEconomyData::HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                             const QString& newSymbol)
{
    // The fields are written directly and not through the setters, so following a new id or symbol
    // marks neither a change nor a calculation.
    if (FIndexID == oldUID) FIndexID = newUID;
    FPriceAsTSString = RenameSymbolInFormula(FPriceAsTSString, oldSymbol, newSymbol);
    FPaymentSelectFormular = RenameSymbolInFormula(FPaymentSelectFormular, oldSymbol, newSymbol);
}

namespace {

// A unit named in the select lists of a formula ("Input(Boiler;Gas)") under its new name;
// letter case is ignored as the formulas ignore it.
QString RenameInSelectLists(const QString& Formula, const QString& OldName, const QString& NewName)
{
    if (OldName.isEmpty() || OldName == NewName) return Formula;
    static const QRegularExpression::PatternOption ci = QRegularExpression::CaseInsensitiveOption;
    // Matches only a whole entry between "(" or ";" and ";" or ")", so "Gas" does not touch
    // "Gas2", and escaping keeps special characters in a name literal. The closing sign is only
    // looked at, not consumed, because it may open the next entry. Blanks around a renamed entry
    // are dropped: "Input(Boiler ;Gas)" becomes "Input(Kettle;Gas)".
    const QRegularExpression entry(QStringLiteral("([(;])\\s*") + QRegularExpression::escape(OldName) +
                                       QStringLiteral("\\s*(?=[;)])"),
                                   ci);
    QString r = Formula;
    r.replace(entry, QStringLiteral("\\1") + QString(NewName).replace(QLatin1Char('\\'), QStringLiteral("\\\\")));
    return r;
}

// The copy named after each entry of the original in the select lists of a formula
// ("Input(Heat pump;Boiler;Electricity)" -> "Input(Heat pump;Boiler;Boiler_Copy;
// Electricity)"); letter case is ignored as the formulas ignore it.
QString AddBesideInSelectLists(const QString& Formula, const QString& OldName, const QString& NewName)
{
    if (OldName.isEmpty() || NewName.isEmpty() || OldName == NewName) return Formula;
    static const QRegularExpression::PatternOption ci = QRegularExpression::CaseInsensitiveOption;
    // Here the old entry is captured with its blanks, because it stays in the list and the copy is
    // put after it.
    const QRegularExpression entry(QStringLiteral("([(;])(\\s*") + QRegularExpression::escape(OldName) +
                                       QStringLiteral("\\s*)(?=[;)])"),
                                   ci);
    // A list that names the copy already (a formula written by hand) is left as it is.
    const QRegularExpression has(QStringLiteral("[(;]\\s*") + QRegularExpression::escape(NewName) +
                                     QStringLiteral("\\s*[;)]"),
                                 ci);
    // This also makes a second call for the same copy harmless. The test covers the whole formula,
    // so one list that names the copy leaves the other lists alone too.
    if (has.match(Formula).hasMatch()) return Formula;
    QString r = Formula;
    r.replace(entry, QStringLiteral("\\1\\2;") + QString(NewName).replace(QLatin1Char('\\'), QStringLiteral("\\\\")));
    return r;
}

}  // namespace

void TEconomyData::HandleItemCopied(const QString& DataClassName, const QString& OriginalName,
                                    const QString& CopyName)
{
    // A copied resource or series is no unit of a select list: only units join.
    if (DataClassName != QLatin1String("TEnergyPlant")) return;
    // The result goes through the setter, unlike in the id handlers, because a further unit in the
    // list changes what the formula yields and the item has to be marked.
    const QString joined = AddBesideInSelectLists(FPaymentSelectFormular, OriginalName, CopyName);
    if (joined != FPaymentSelectFormular) SetPaymentSelectFormular(joined);
}

void TEconomyData::HandleFuelDataIdChange(uint32_t, uint32_t, const QString& oldSymbol, const QString& newSymbol)
{
    // Only the names matter here; the two ids are not used.
    FPaymentSelectFormular = RenameInSelectLists(FPaymentSelectFormular, oldSymbol, newSymbol);
}

void TEconomyData::HandleECUDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                         const QString& newSymbol)
{
    // A unit that took another name on its way into the project keeps its payments.
    FPaymentSelectFormular = RenameInSelectLists(FPaymentSelectFormular, oldSymbol, newSymbol);
    // "(" and the old id as a whole number: the digits of a longer id stay.
    const QString from = QLatin1Char('(') + QString::number(oldUID);
    const QString to = QLatin1Char('(') + QString::number(newUID);
    const QString& t = FPaymentSelectFormular;
    QString r;
    r.reserve(t.size());
    qsizetype i = 0;
    // With old id 12 and new id 40, "TurnOns(12)+Heat(123)" becomes "TurnOns(40)+Heat(123)". The
    // search moves on in the old text while the result is built apart, so an id just written is
    // not replaced again when new ids overlap old ones.
    while (i < t.size()) {
        const qsizetype at = t.indexOf(from, i);
        if (at < 0) break;
        const qsizetype after = at + from.size();
        r += QStringView(t).mid(i, at - i);
        if (after < t.size() && t[after].isDigit()) {
            r += from;
        } else {
            r += to;
        }
        i = after;
    }
    // The rest after the last match; without a match this is the whole formula.
    r += QStringView(t).mid(i);
    FPaymentSelectFormular = r;
}

// --- status -------------------------------------------------------------------------------------------

TStatus TEconomyData::GetStatus()
{
    // Stops at the first error of the base, a discontinued function or a missing index, and tests
    // the formulas themselves last. The part load message is only a warning and does not end the
    // check.
    if (TKVBaseData::GetStatus() == stError) return stError;
    const QString upper = UpperCaseUnits(FPaymentSelectFormular);
    const QString discontinued = QStringLiteral("Function is discontinuned after version 5.0)");
    if (upper.contains(UpperCaseUnits(discontinued))) {
        ErrorlistAdd(GetDataName(), discontinued);
        return stError;
    }
    if (ModuleSelected(&TProjectIDCalc::UseMilpSolver)) {
        // The first TurnOns call is examined, and TurnOffs only if there is none. The lengths 8
        // and 9 step over the name and its bracket to the unit's name.
        qsizetype at = upper.indexOf(QLatin1String("TURNONS("));
        qsizetype len = 8;
        if (at < 0) {
            at = upper.indexOf(QLatin1String("TURNOFFS("));
            len = 9;
        }
        if (at >= 0) {
            const qsizetype close = upper.indexOf(QLatin1Char(')'), at + len);
            // Without a closing bracket the rest of the text is taken as the name. The name is in
            // upper case here, since it is cut from the converted formula.
            const QString unit = upper.mid(at + len, close < 0 ? -1 : close - at - len);
            const TEconomyDataCalc* eco = GetEconomyDataCalc();
            const TEcoSources src = eco ? eco->Sources() : TEcoSources{};
            if (src.Units && src.Units->PartLoadToZero(unit)) {
                QString text = QCoreApplication::translate(
                    "EconomyData", "%s is allowed to part load to zero. The payment %s will not affect the calculation.");
                // Each pass fills the first "%s" still left, so the unit takes the first place and
                // the payment the second. A translation has to keep that order.
                for (const QString& v : {unit, GetDataName()})
                    if (const qsizetype p = text.indexOf(QLatin1String("%s")); p >= 0)
                        text.replace(p, 2, QLatin1Char('"') + v + QLatin1Char('"'));
                WarninglistAdd(GetDataName(), text);
            }
        }
    }
    // An index is required only where amounts are really indexed: for single items in budget and
    // investment projects that are set to follow one.
    if ((ModuleSelected(&TProjectIDCalc::BudgetModuleSelected) || ModuleSelected(&TProjectIDCalc::InvestModuleSelected)) &&
        (FPaymentType == ptPayment || FPaymentType == ptEnvironment) && FIndexDevelopment == idIndex) {
        if (FIndexID == 0) {
            ErrorlistAdd(GetDataName(), QCoreApplication::translate("EconomyData", "No development index selected"));
            return stError;
        }
        const TExtCondCalc* ext = GetExtCondCalc();
        if (!ext || !ext->IsIndexFound(FIndexID)) {
            ErrorlistAdd(GetDataName(), QCoreApplication::translate("EconomyData", "Illegal Index"));
            return stError;
        }
    }
    return GetLocalStatus(FPaymentSelectFormular, FPriceAsTSString, false);
}

// Groups have no formula and are fine by themselves. With AFromLocal only the result is returned
// and the error list stays untouched.
TStatus TEconomyData::GetLocalStatus(const QString&, const QString&, bool AFromLocal)
{
    if (FPaymentType != ptPayment && FPaymentType != ptEnvironment) return stOk;
    TPaymentCheckExpressionScope check;
    TStatus result = stOk;
    TKXArtExpression& payment = check.Expression();
    payment.SetSilent(true);
    payment.SetDataObj(this);
    // The test needs the formula converted from its stored form; the price text below is converted
    // in the same way.
    const QString formula = FormulaFromStorage(FPaymentSelectFormular);
    if (!payment.Test(formula)) {
        result = stError;
        // The formula as it stands now (a rename rewrites it, not the text once typed),
        // and what the check stopped at: the name no item has any more.
        if (!AFromLocal)
            ErrorlistAdd(GetDataName(), RefusedFormulaText(QCoreApplication::translate("EconomyData", "Error in function"),
                                                           formula, payment));
    }
    // Tested even if the first formula has failed, so that one check can list both errors.
    if (FPriceAsTS) {
        TKXArtExpression& ext = check.ExtCondExpression();
        ext.SetSilent(true);
        ext.SetDataObj(this);
        if (!ext.Test(FormulaFromStorage(FPriceAsTSString))) {
            result = stError;
            if (!AFromLocal) ErrorlistAdd(GetDataName(), PriceSeriesFormulaError(FPriceAsTSString, ext.ErrorText()));
        }
    }
    return result;
}

}  // namespace kx
