/*
 * Keeps the data of environment methods (covered units, carrier factors, temperatures and
 * reference values), evaluates their figures and builds the formula text that a payment expression
 * can test. The lists of units, carriers and demands feed the text builders: units with both
 * electricity and demanded fuel outputs are CHP units, the remaining ones count as boilers, and
 * each builder joins their terms into one quotient over the demands. Names and unit data come
 * through the hooks of EconomyServices, so these must be set before a formula is built; an unset
 * hook yields empty names or lists. Setters compare before they mark a change, and the status
 * checks report formulas that fail their test.
 */
#include "economy/EnvironmentMethods.h"

#include "document/ConversionUnits.h"
#include "document/Setting.h"
#include "economy/EconomyServices.h"
#include "economy/PaymentCheck.h"
#include "formula/KVCUtils.h"
#include "foundation/KXEventMessagelog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {
// Exact comparison without tolerance, except that two NaN values count as equal; otherwise a field
// holding NaN would be reported as changed on every assignment.
bool SameFloat(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Relies on the enumeration alternating between CO2 (even) and PEF (odd), the same order as the
// table in EnvirMethodName. A kind inserted out of step would swap texts and units.
bool IsCO2Kind(TEnvirMethods Kind) { return int32_t(Kind) % 2 == 0; }

QString UnitName(uint32_t Unit)
{
    const auto& f = EconomyServices().UnitDataName;
    return f ? f(Unit) : QString();
}

QString FuelName(uint32_t Fuel)
{
    const auto& f = EconomyServices().FuelDataName;
    return f ? f(Fuel) : QString();
}

// Appends Term, with "+" in front once the text holds more than one character.
void AppendSeparated(QString& Text, const QString& Term)
{
    // The limit is 1 and not 0 because a builder may start its text with a lone "(", after which
    // no plus may stand.
    if (Text.size() > 1) Text += QLatin1Char('+');
    Text += Term;
}

// A sum of several terms in brackets, so that a factor after it applies to all of them.
QString Bracketed(const QStringList& Terms)
{
    // Terms a and b give "(a+b)", a alone stays "a", and an empty list gives an empty text.
    const QString sum = Terms.join(QLatin1Char('+'));
    return Terms.size() > 1 ? QLatin1Char('(') + sum + QLatin1Char(')') : sum;
}

// The event log belongs to the main thread; calculation threads queue their line.
void LogConversionError(const QString& Line)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event loop to queue to, so the line is written
    // directly.
    if (!app || QThread::currentThread() == app->thread()) {
        KXEventMessagelog().AddLineStamped(Line, etWarning);
        return;
    }
    // The line is captured by value because the queued call runs after this function has returned.
    QMetaObject::invokeMethod(
        app, [Line] { KXEventMessagelog().AddLineStamped(Line, etWarning); }, Qt::QueuedConnection);
}

// Delphi's Max: the first unless the second is greater (a NaN first gives the second).
double MaxOf(double a, double b) { return a > b ? a : b; }
}  // namespace

// Converts the stored form to plain ids. A zero in the first place means "no ids", whatever the
// count, so callers see an empty vector instead of an id 0.
std::vector<uint32_t> IdListOf(const TLongintAr& List)
{
    std::vector<uint32_t> ids;
    if (List.GetItem(0) == 0) return ids;
    ids.reserve(size_t(List.Count()));
    for (int32_t i = 0; i < List.Count(); ++i) ids.push_back(uint32_t(List.GetItem(i)));
    return ids;
}

// Counterpart of IdListOf. The stored list keeps at least one element: ids 7 and 9 give a count of
// 2, while no ids give a count of 1 with no id written to it.
void SetIdList(TLongintAr& List, const std::vector<uint32_t>& Ids)
{
    List.SetCount(Ids.empty() ? 1 : int32_t(Ids.size()));
    List.Clear();
    for (size_t i = 0; i < Ids.size(); ++i) List.SetItem(int32_t(i), int32_t(Ids[i]));
}

namespace {
// Compares by IdListOf, so two lists that both start with zero are equal even if their counts
// differ. The order of the ids matters.
bool SameIds(const TLongintAr& a, const TLongintAr& b) { return IdListOf(a) == IdListOf(b); }
}  // namespace

// --- covered units and factors ------------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TECUEnvironUnit, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TECUEnvironUnitColl, TCollection)
KX_DEFINE_PERSISTENT_CLASS(TEnvironFactor, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TEnvironFactorCollection, TCollection)

void TECUEnvironUnit::DeclareProperties(TPropertyDecl<TECUEnvironUnit>& p)
{
    p.Prop("ECUUID", &TECUEnvironUnit::ECUUID);
    p.Prop("FuelInputArr", &TECUEnvironUnit::FuelInputArr);
    p.Prop("ElecInputArr", &TECUEnvironUnit::ElecInputArr);
    p.Prop("ElecOutputArr", &TECUEnvironUnit::ElecOutputArr);
}

// Used by SetECUEnvironIDs to detect a real change; the same carriers in another order count as a
// difference.
bool TECUEnvironUnit::SameAs(const TECUEnvironUnit& Other) const
{
    return ECUUID == Other.ECUUID && SameIds(FuelInputArr, Other.FuelInputArr) &&
           SameIds(ElecInputArr, Other.ElecInputArr) && SameIds(ElecOutputArr, Other.ElecOutputArr);
}

void TECUEnvironUnit::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TECUEnvironUnit*>(&Dest);
    // A destination of another class is left to the base class, and none of the fields below are
    // touched.
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->ECUUID = ECUUID;
    d->FuelInputArr.Assign(FuelInputArr);
    d->ElecInputArr.Assign(ElecInputArr);
    d->ElecOutputArr.Assign(ElecOutputArr);
}

void TEnvironFactor::DeclareProperties(TPropertyDecl<TEnvironFactor>& p)
{
    p.Prop("FuelID", &TEnvironFactor::FuelID);
    p.Prop("ImportFactor", &TEnvironFactor::ImportFactor);
    p.Prop("ImportIndex", &TEnvironFactor::ImportIndex);
    p.Prop("ExportFactor", &TEnvironFactor::ExportFactor);
    p.Prop("ExportIndex", &TEnvironFactor::ExportIndex);
}

bool TEnvironFactor::SameAs(const TEnvironFactor& Other) const
{
    // Factors are compared with SameFloat so that an unset NaN factor equals itself.
    return FuelID == Other.FuelID && SameFloat(ImportFactor, Other.ImportFactor) && ImportIndex == Other.ImportIndex &&
           SameFloat(ExportFactor, Other.ExportFactor) && ExportIndex == Other.ExportIndex;
}

void TEnvironFactor::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TEnvironFactor*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->FuelID = FuelID;
    d->ImportFactor = ImportFactor;
    d->ImportIndex = ImportIndex;
    d->ExportFactor = ExportFactor;
    d->ExportIndex = ExportIndex;
}

// --- the method item ---------------------------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TEnvirMethodsData, TKVBaseData)

void TEnvirMethodsData::DeclareProperties(TPropertyDecl<TEnvirMethodsData>& p)
{
    using C = TEnvirMethodsData;
    p.Prop("AmbientTemp", &C::FAmbientTemp, &C::SetAmbientTemp);
    p.Prop("EnvirMethod", &C::FEnvirMethod, &C::SetEnvirMethod);
    p.Prop("envMethodFormula", &C::FenvMethodFormula, &C::SetenvMethodFormula);
    p.Prop("HeatAndCoolProdIDs", &C::FHeatAndCoolProdIDs);
    p.Prop("HeatAndCoolDemandIDs", &C::FHeatAndCoolDemandIDs);
    p.Prop("ECUEnvironIDs", &C::FECUEnvironIDs);
    p.Prop("EnvironFactors", &C::FEnvironFactors);
    p.Prop("InletTemp", &C::FInletTemp, &C::SetInletTemp);
    p.Prop("OutletTemp", &C::FOutletTemp, &C::SetOutletTemp);
    p.Prop("RefCHPel", &C::FRefCHPel, &C::SetRefCHPel);
    p.Prop("RefCHPth", &C::FRefCHPth, &C::SetRefCHPth);
    p.Prop("MKeyValue", &C::FMKeyValue);
    p.Prop("AKeyValue", &C::FAKeyValue);
    p.Prop("IsUserdefined", &C::FIsUserdefined, &C::SetIsUserdefined);
}

TEnvirMethodsData::TEnvirMethodsData() = default;
TEnvirMethodsData::~TEnvirMethodsData() = default;

void TEnvirMethodsData::GetDeprecatedDataPropertyNames(QStringList& SL) const
{
    TKVBaseData::GetDeprecatedDataPropertyNames(SL);
    // None of these four names is declared in DeclareProperties any more; they are added to the
    // names the base class already lists.
    SL << QStringLiteral("Co2ElecExport") << QStringLiteral("CO2ElecImport") << QStringLiteral("PEFElecExport")
       << QStringLiteral("PEFElecImport");
}

// The second flag is needed because SetECUEnvironIDs and SetEnvironFactors raise only the
// calculation flag.
bool TEnvirMethodsData::GetChanged() const { return TKVBaseData::GetChanged() || GetCalcChanged(); }

void TEnvirMethodsData::MarkChangedFlag()
{
    // The modification time is read before SetChanged and put back after it, so that marking the
    // item leaves its time as it was. The order of these three lines matters.
    const TDateTime stamp = ModifiedTime();
    TKVBaseData::SetChanged(true);
    SetModifiedTime(stamp);
}

// Common path of the numeric setters: an equal value neither writes the field nor raises the flag.
void TEnvirMethodsData::SetFloat(double& Field, double Value)
{
    if (SameFloat(Field, Value)) return;
    Field = Value;
    MarkChangedFlag();
}

void TEnvirMethodsData::SetAmbientTemp(double Value) { SetFloat(FAmbientTemp, Value); }
void TEnvirMethodsData::SetInletTemp(double Value) { SetFloat(FInletTemp, Value); }
void TEnvirMethodsData::SetOutletTemp(double Value) { SetFloat(FOutletTemp, Value); }
void TEnvirMethodsData::SetRefCHPel(double Value) { SetFloat(FRefCHPel, Value); }
void TEnvirMethodsData::SetRefCHPth(double Value) { SetFloat(FRefCHPth, Value); }

void TEnvirMethodsData::SetEnvirMethod(TEnvirMethods Value)
{
    if (Value == FEnvirMethod) return;
    FEnvirMethod = Value;
    MarkChangedFlag();
}

void TEnvirMethodsData::SetenvMethodFormula(const QString& Value)
{
    if (Value == FenvMethodFormula) return;
    FenvMethodFormula = Value;
    MarkChangedFlag();
}

void TEnvirMethodsData::SetIsUserdefined(bool Value)
{
    if (Value == FIsUserdefined) return;
    FIsUserdefined = Value;
    MarkChangedFlag();
}

void TEnvirMethodsData::SetHeatAndCoolProdIDs(const std::vector<uint32_t>& Value)
{
    // Compares the decoded ids, so assigning an empty vector to a list that is already empty is no
    // change.
    if (Value == IdListOf(FHeatAndCoolProdIDs)) return;
    SetIdList(FHeatAndCoolProdIDs, Value);
    MarkChangedFlag();
}

void TEnvirMethodsData::SetHeatAndCoolDemandIDs(const std::vector<uint32_t>& Value)
{
    if (Value == IdListOf(FHeatAndCoolDemandIDs)) return;
    SetIdList(FHeatAndCoolDemandIDs, Value);
    MarkChangedFlag();
}

// Takes over the covered units and raises the calculation flag when the contents differ. Unlike
// the scalar setters it does not call MarkChangedFlag.
void TEnvirMethodsData::SetECUEnvironIDs(const TECUEnvironUnitColl& Value)
{
    if (&Value == &FECUEnvironIDs) return;
    // The comparison has to run before Assign, which overwrites the old contents. The count is
    // checked first, so the index stays valid in both collections.
    bool differs = Value.Count() != FECUEnvironIDs.Count();
    for (int32_t i = 0; !differs && i < Value.Count(); ++i) differs = !Value[i].SameAs(FECUEnvironIDs[i]);
    FECUEnvironIDs.Assign(Value);
    if (differs) SetCalcChanged(true);
}

void TEnvirMethodsData::SetEnvironFactors(const TEnvironFactorCollection& Value)
{
    if (&Value == &FEnvironFactors) return;
    bool differs = Value.Count() != FEnvironFactors.Count();
    for (int32_t i = 0; !differs && i < Value.Count(); ++i) differs = !Value[i].SameAs(FEnvironFactors[i]);
    // The copy is made even when nothing differs; only the flag depends on the comparison.
    FEnvironFactors.Assign(Value);
    if (differs) SetCalcChanged(true);
}

void TEnvirMethodsData::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TEnvirMethodsData*>(&Dest)) {
        // Fields are written directly and not through the setters, so this block raises no change
        // flag on the destination.
        d->FAmbientTemp = FAmbientTemp;
        d->FEnvirMethod = FEnvirMethod;
        d->FenvMethodFormula = FenvMethodFormula;
        d->FHeatAndCoolProdIDs.Assign(FHeatAndCoolProdIDs);
        d->FHeatAndCoolDemandIDs.Assign(FHeatAndCoolDemandIDs);
        d->FECUEnvironIDs.Assign(FECUEnvironIDs);
        d->FEnvironFactors.Assign(FEnvironFactors);
        d->FInletTemp = FInletTemp;
        d->FOutletTemp = FOutletTemp;
        d->FRefCHPel = FRefCHPel;
        d->FRefCHPth = FRefCHPth;
        d->FMKeyValue.Assign(FMKeyValue);
        d->FAKeyValue.Assign(FAKeyValue);
        d->FIsUserdefined = FIsUserdefined;
    }
    // Runs for a destination of any class, in contrast to the unit and factor items, which call
    // the base only when the class does not match.
    TKVBaseData::AssignTo(Dest);
}

// Linear search in which the first entry with the id wins. The result points into the collection,
// so it must not be kept across a change of FECUEnvironIDs.
const TECUEnvironUnit* TEnvirMethodsData::EntryOf(uint32_t Unit) const
{
    for (int32_t i = 0; i < FECUEnvironIDs.Count(); ++i)
        if (FECUEnvironIDs[i].ECUUID == Unit) return &FECUEnvironIDs[i];
    return nullptr;
}

std::vector<uint32_t> TEnvirMethodsData::ECUList() const
{
    std::vector<uint32_t> r;
    r.reserve(size_t(FECUEnvironIDs.Count()));
    for (int32_t i = 0; i < FECUEnvironIDs.Count(); ++i) r.push_back(FECUEnvironIDs[i].ECUUID);
    return r;
}

// A unit is CHP only if it has an electricity output and at least one output carrier that is also
// demanded. The answer therefore changes with the selected demands, not only with the unit.
std::vector<uint32_t> TEnvirMethodsData::CHPList() const
{
    std::vector<uint32_t> r;
    for (uint32_t u : ECUList())
        if (!ElecOutputIDs(u).empty() && !FuelOutputIDs(u).empty()) r.push_back(u);
    return r;
}

// Defined as the complement of CHPList, so each covered unit falls into exactly one of the two
// groups. A unit without any listed output also lands here.
std::vector<uint32_t> TEnvirMethodsData::BoilerList() const
{
    const std::vector<uint32_t> chp = CHPList();
    std::vector<uint32_t> r;
    for (uint32_t u : ECUList())
        if (std::find(chp.begin(), chp.end(), u) == chp.end()) r.push_back(u);
    return r;
}

std::vector<uint32_t> TEnvirMethodsData::FuelInputIDs(uint32_t Unit) const
{
    // A unit that is not covered gives an empty list, the same as a covered unit without fuel
    // inputs.
    const TECUEnvironUnit* e = EntryOf(Unit);
    return e ? IdListOf(e->FuelInputArr) : std::vector<uint32_t>{};
}

std::vector<uint32_t> TEnvirMethodsData::ElecInputIDs(uint32_t Unit) const
{
    const TECUEnvironUnit* e = EntryOf(Unit);
    return e ? IdListOf(e->ElecInputArr) : std::vector<uint32_t>{};
}

std::vector<uint32_t> TEnvirMethodsData::ElecOutputIDs(uint32_t Unit) const
{
    const TECUEnvironUnit* e = EntryOf(Unit);
    return e ? IdListOf(e->ElecOutputArr) : std::vector<uint32_t>{};
}

// Not stored in the entry but derived: the unit's output carriers from the hook, reduced to those
// a selected demand asks for. If outputs are 5 and 8 and the one demand uses 5, the result is 5.
std::vector<uint32_t> TEnvirMethodsData::FuelOutputIDs(uint32_t Unit) const
{
    std::vector<uint32_t> r;
    const auto& outputs = EconomyServices().OutputFuelsFromUID;
    // Without the hook no unit has fuel outputs, so CHPList is empty and BoilerList returns all
    // covered units.
    if (!outputs) return r;
    const std::vector<uint32_t> demanded = DemandedFuelIDs();
    for (uint32_t carrier : outputs(Unit))
        for (uint32_t d : demanded)
            if (d == carrier) r.push_back(carrier);
    return r;
}

std::vector<uint32_t> TEnvirMethodsData::DemandIDs() const { return IdListOf(FHeatAndCoolDemandIDs); }

QString TEnvirMethodsData::CO2orPEFStr() const { return EnvirMethodKindText(FEnvirMethod); }

// Gives one carrier per selected demand, in the order of DemandIDs, with 0 standing for a demand
// that could not be looked up.
std::vector<uint32_t> TEnvirMethodsData::DemandedFuelIDs() const
{
    std::vector<uint32_t> r;
    const auto& lookup = EconomyServices().DemandFromUID;
    for (uint32_t id : IdListOf(FHeatAndCoolDemandIDs)) {
        QString name;
        uint32_t fuel = 0;
        // The value is reset on failure so that nothing a failed lookup may have written is used.
        if (!lookup || !lookup(id, name, fuel)) fuel = 0;
        r.push_back(fuel);
    }
    return r;
}

// Computes one minus the ambient temperature over the logarithmic mean of inlet and outlet
// temperature. The ratio only has meaning on an absolute scale, hence the conversion to Kelvin
// first.
double TEnvirMethodsData::CalcCarnotFactor() const
{
    // Comes before the conversion types are looked up by name below.
    InitKXConvUnits();
    const TSettings* s = Settings();
    // The three temperatures are taken to be in the unit of the settings, or in Celsius when there
    // are no settings.
    const TConvType from = KXConvType(s ? s->tuTemperatureStr : QStringLiteral("Celsius"));
    const TConvType kelvin = KXConvType(QStringLiteral("Kelvin"));
    // The factor is evaluated in the calculation's formulas: a failed conversion
    // counts as 0 and is written to the event log, never shown in a box.
    auto toKelvin = [&](double v) {
        try {
            return Convert(v, from, kelvin);
        } catch (const EConversionError&) {
            LogConversionError(QStringLiteral("Conversion error: ") + ConvTypeToDescription(from) + QLatin1Char(' ') +
                               ConvTypeToDescription(kelvin));
            return 0.0;
        }
    };
    const double Ti = toKelvin(FInletTemp);
    const double To = toKelvin(FOutletTemp);
    const double Ta = toKelvin(FAmbientTemp);
    // The logarithmic mean of two equal temperatures is that temperature.
    const double mean = Ti == To ? Ti : (Ti - To) / std::log(Ti / To);
    // Inlet 90, outlet 70 and ambient 10 degrees Celsius give a mean of about 353.06 K, so the
    // factor is 1 - 283.15 / 353.06, about 0.198. Equal inlet and outlet temperatures would make
    // the logarithm zero, which is why the mean is chosen separately above.
    return 1 - Ta / mean;
}

// Compares the unit's first power point with separate production at the reference efficiencies and
// returns the saved share of fuel as a fraction. The result is 0 when the point cannot be read,
// when it has formulas enabled, or when its fuel is not above zero, which includes NaN.
double TEnvirMethodsData::CalcPESFactorNoFormula(uint32_t Unit) const
{
    const auto& read = EconomyServices().UnitFirstPowerPoint;
    TUnitPowerPoint p;
    // A point without fuel has no efficiency to compare (no saving rather than 100 %).
    if (!read || !read(Unit, p) || p.FormulasEnabled || !(p.Fuel > 0)) return 0;
    // The references are percentages, hence the division by 100. Fuel 100, heat 45 and electricity
    // 40 with references 90 and 50 give h = 0.45 / 0.9 = 0.5 and e = 0.4 / 0.5 = 0.8.
    const double h = (p.HeatProd + p.ProcHeatProd) / p.Fuel / (FRefCHPth / 100);
    const double e = p.ElProd / p.Fuel / (FRefCHPel / 100);
    // With h + e = 1.3 the saving is 1 - 1 / 1.3, about 0.23. The lower limit of 1 turns a unit
    // worse than the references into 0 instead of a negative saving.
    return 1 - 1 / MaxOf(h + e, 1);
}

double TEnvirMethodsData::GetPEForCO2Factor(uint32_t Carrier, bool Import) const
{
    // The first entry for the carrier decides. A carrier without an entry gives 0, which the
    // caller cannot tell from a stored factor of 0.
    for (int32_t i = 0; i < FEnvironFactors.Count(); ++i) {
        const TEnvironFactor& f = FEnvironFactors[i];
        if (f.FuelID == Carrier) return Import ? f.ImportFactor : f.ExportFactor;
    }
    return 0;
}

// Sizes and clears both result series before a calculation; a negative month count is treated as
// 0.
void TEnvirMethodsData::MonthlyPaymentInit(int32_t Months)
{
    const int32_t m = Months < 0 ? 0 : Months;
    // Neither series gets fewer than one element, even for zero months.
    FMKeyValue.SetCount(m < 1 ? 1 : m);
    FMKeyValue.Clear();
    // One slot per full twelve months plus one: 0 or 11 months give 1 slot, 12 or 13 months give
    // 2.
    FAKeyValue.SetCount((m + 12) / 12);
    FAKeyValue.Clear();
}

bool TEnvirMethodsData::NamesInFormula(const QString& DataName) const
{
    return NameInFormulaList(FenvMethodFormula, DataName);
}

TStatus TEnvirMethodsData::GetStatus()
{
    // A local expression is used because the method symbols are bound to this item. Both symbol
    // sets must be in place before Test, or names in the formula would be unknown to it.
    TKXArtExpression expr;
    SetUpPaymentSymbols(expr);
    SetUpEnvironmentMethodSymbols(expr, this);
    // Set before the test; a failure is reported through the error list below.
    expr.SetSilent(true);
    if (!expr.Test(FenvMethodFormula)) {
        ErrorlistAdd(GetDataName(), RefusedFormulaText(QCoreApplication::translate("EnvironmentMethods", "Error in formula"),
                                                       FenvMethodFormula, expr));
        return stError;
    }
    return stOk;
}

// --- the environment payment and the group ------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TEnvironmentdata, TEconomyData)
KX_DEFINE_PERSISTENT_CLASS(TEnvirMethodsBaseData, TKVBaseData)

void TEnvironmentdata::DeclareProperties(TPropertyDecl<TEnvironmentdata>& p)
{
    p.Prop("EmissionInputTypes", &TEnvironmentdata::FEmissionInputTypes, &TEnvironmentdata::SetEmissionInputTypes);
}

void TEnvironmentdata::SetEmissionInputTypes(TEmissionInputTypes Value)
{
    if (Value == FEmissionInputTypes) return;
    FEmissionInputTypes = Value;
    // Calls SetChanged directly, without restoring the modification time as the setters of the
    // method item do.
    SetChanged(true);
}

TStatus TEnvironmentdata::GetStatus()
{
    // The base check comes first, and its error ends the check before the formula is tested here.
    if (TEconomyData::GetStatus() == stError) return stError;
    // Only single payments are tested further; groups and other types finish as soon as the base
    // check has passed.
    if (PaymentType() != ptPayment && PaymentType() != ptEnvironment) return stOk;
    switch (PaymentConcern()) {
    case pcTradedElectricity:
    case xxx:
    case yyy: return stOk;
    default: break;
    }
    // The scope provides the expression, so it has to stay alive for as long as the reference
    // below is used.
    TPaymentCheckExpressionScope check;
    TKXArtExpression& expr = check.Expression();
    expr.SetSilent(true);
    if (!expr.Test(PaymentSelectFormular())) {
        ErrorlistAdd(GetDataName(), PaymentSelectFormular());
        return stError;
    }
    return stOk;
}

// --- texts -------------------------------------------------------------------------------------------------

QString EnvirMethodKindText(TEnvirMethods Kind) { return IsCO2Kind(Kind) ? QStringLiteral("CO2") : QStringLiteral("PEF"); }

QString EnvirMethodUnitText(TEnvirMethods Kind)
{
    // The unit text follows the same even and odd rule as EnvirMethodKindText.
    return IsCO2Kind(Kind) ? QStringLiteral("[kg/MWh]") : QStringLiteral("[-/MWh]");
}

QString EnvirMethodName(TEnvirMethods Kind)
{
    // Indexed by the numeric value of the kind, so the order must match the enumeration. The table
    // holds source texts, and translation happens on each call.
    static const char* const names[] = {"CO2 calculation Carnot method",    "PEF calculation Carnot method",
                                        "CO2 calculation Reference method", "PEF calculation Reference method",
                                        "CO2 calculation Credit method",    "PEF calculation Credit method"};
    const int32_t k = int32_t(Kind);
    // A value outside the table gives an empty text instead of reading past its end.
    return k >= 0 && k < 6 ? QCoreApplication::translate("EnvironmentMethods", names[k]) : QString();
}

// --- formula builders --------------------------------------------------------------------------------------

QStringList TBaseEvironMethodStrBuilder::FuelInputTerms(uint32_t Unit) const
{
    QStringList terms;
    const QString U = UnitName(Unit);
    const QString K = Vars().CO2orPEFStr();
    for (uint32_t c : Vars().FuelInputIDs(Unit)) {
        const QString C = FuelName(c);
        // For unit Boiler, carrier Gas and PEF this gives
        // "Input(Boiler;Gas)*PEFfactorImport(Gas)". All four texts go into one arg call, so a
        // percent sign inside a name is not taken for a placeholder.
        terms << QStringLiteral("Input(%1;%2)*%3factorImport(%4)").arg(U, C, K, C);
    }
    return terms;
}

// Same term form as FuelInputTerms, but over the unit's electricity inputs.
QStringList TBaseEvironMethodStrBuilder::ElecInputTerms(uint32_t Unit) const
{
    QStringList terms;
    const QString U = UnitName(Unit);
    const QString K = Vars().CO2orPEFStr();
    for (uint32_t c : Vars().ElecInputIDs(Unit)) {
        const QString C = FuelName(c);
        terms << QStringLiteral("Input(%1;%2)*%3factorImport(%4)").arg(U, C, K, C);
    }
    return terms;
}

QString TBaseEvironMethodStrBuilder::ElecInputText() const
{
    QString text;
    // Units without electricity inputs are skipped, because appending their empty text would leave
    // a stray plus.
    for (uint32_t u : Vars().ECUList())
        if (!Vars().ElecInputIDs(u).empty()) AppendSeparated(text, ElecInputTerms(u).join(QLatin1Char('+')));
    return text;
}

// Builds the denominator shared by all methods, for example "Demand(Heat)+Demand(Steam)".
QString TBaseEvironMethodStrBuilder::DemandText() const
{
    QString text;
    const auto& lookup = EconomyServices().DemandFromUID;
    for (uint32_t id : Vars().DemandIDs()) {
        if (text.size() > 1) text += QLatin1Char('+');
        QString name;
        uint32_t fuel = 0;
        if (lookup && lookup(id, name, fuel)) text += QStringLiteral("Demand(%1)").arg(name);
    }
    return text;
}

// Credit method: all weighted inputs minus the weighted electricity outputs of the CHP units,
// divided by the demands. One CHP unit U with Gas in and Power out gives
// "max(0;(Input(U;Gas)*CO2factorImport(Gas)-Output(U;Power)*CO2factorExport(Power))/(Demand(Heat)))".
QString TCreditEvironMethodStrBuilder::GetMethodStr() const
{
    QString R;
    for (uint32_t u : Vars().ECUList())
        if (!Vars().FuelInputIDs(u).empty()) AppendSeparated(R, FuelInputTerms(u).join(QLatin1Char('+')));
    const QString B = ElecInputText();
    // The plus is written only when there is text on both sides of it.
    if (R.size() > 1 && B.size() > 1) R += QLatin1Char('+');
    R += B;
    // The electricity credits of every CHP unit are subtracted as one bracketed sum.
    QStringList credits;
    const QString K = Vars().CO2orPEFStr();
    for (uint32_t u : Vars().CHPList()) {
        const QString U = UnitName(u);
        for (uint32_t c : Vars().ElecOutputIDs(u)) {
            const QString C = FuelName(c);
            credits << QStringLiteral("Output(%1;%2)*%3factorExport(%4)").arg(U, C, K, C);
        }
    }
    // The brackets matter here: without them the minus would apply to the first credit only and
    // the others would be added.
    if (!credits.isEmpty()) R += QLatin1Char('-') + Bracketed(credits);
    // The max keeps the value at zero when the credits exceed the inputs.
    return QStringLiteral("max(0;(") + R + QStringLiteral(")/(") + DemandText() + QStringLiteral("))");
}

// Frame shared by the Carnot and reference methods. Boiler inputs count in full, CHP fuel inputs
// only by the share that CHPFactorStr gives, and the sum is divided by the demands.
QString TCarnotRefBaseEvironMethodStrBuilder::GetMethodStr() const
{
    // The bracket opens here and is closed in the return; the checks for a size above 1 below mean
    // "something follows the bracket".
    QString R = QStringLiteral("(");
    for (uint32_t u : Vars().BoilerList())
        if (!Vars().FuelInputIDs(u).empty()) AppendSeparated(R, FuelInputTerms(u).join(QLatin1Char('+')));
    // Covers all units, CHP units included, so electricity inputs are counted in full and are not
    // scaled by the CHP factor.
    const QString E = ElecInputText();
    if (!E.isEmpty()) {
        if (R.size() > 1) R += QLatin1Char('+');
        R += E;
    }
    // Each CHP unit's own inputs, as one bracketed sum, times its CHP factor; a CHP unit
    // without fuel inputs adds nothing.
    QString Y;
    for (uint32_t u : Vars().CHPList()) {
        const QStringList inputs = FuelInputTerms(u);
        if (inputs.isEmpty()) continue;
        AppendSeparated(Y, Bracketed(inputs) + QStringLiteral("*(") + CHPFactorStr(u) + QLatin1Char(')'));
    }
    if (!Y.isEmpty()) {
        if (R.size() > 1 && !R.endsWith(QLatin1Char('+'))) R += QLatin1Char('+');
        R += Y;
    }
    return R + QStringLiteral(")") + QStringLiteral("/(") + DemandText() + QStringLiteral(")");
}

// Share of a CHP unit's input assigned to its heat, by weighting the heat outputs with CF against
// the electricity. Outputs of 50 heat and 40 electricity with CF at 0.2 give 10 / (40 + 10) = 0.2.
QString TCarnotEvironMethodStrBuilder::CHPFactorStr(uint32_t Unit) const
{
    const QString U = UnitName(Unit);
    QString P, Q;
    // P and Q are not empty for units from CHPList, which requires both kinds of output; that
    // keeps the formula below complete.
    for (uint32_t c : Vars().FuelOutputIDs(Unit)) AppendSeparated(P, QStringLiteral("Output(%1;%2)").arg(U, FuelName(c)));
    for (uint32_t c : Vars().ElecOutputIDs(Unit)) AppendSeparated(Q, QStringLiteral("Output(%1;%2)").arg(U, FuelName(c)));
    // P stands in brackets because it may be a sum that CF has to multiply as a whole; Q is only
    // added and needs none.
    return QStringLiteral("((%1)*CF)/(%2+(%3)*CF)").arg(P, Q, P);
}

QString TReferenceEvironMethodStrBuilder::CHPFactorStr(uint32_t Unit) const
{
    const QString U = UnitName(Unit);
    // With PES 0.2, etaTh 0.45 and etathRef 0.9 the factor is 0.8 * 0.5 = 0.4.
    return QStringLiteral("(1-PES(%1))*(etaTh(%2)/etathRef)").arg(U, U);
}

// The CO2 and PEF variants share a builder, since they differ only in the factor prefix. That
// prefix comes from CO2orPEFStr of Vars and not from Kind, so the two have to agree.
std::unique_ptr<TBaseEvironMethodStrBuilder> CreateEnvirMethodStrBuilder(TEnvirMethods Kind,
                                                                         const IEvironMethodVars& Vars)
{
    switch (Kind) {
    case enmCO2Carnot:
    case enmPEFCarnot: return std::make_unique<TCarnotEvironMethodStrBuilder>(Vars);
    case enmCO2reference:
    case enmPEFreference: return std::make_unique<TReferenceEvironMethodStrBuilder>(Vars);
    case enmCo2Credit:
    case enmPEFCredit: return std::make_unique<TCreditEvironMethodStrBuilder>(Vars);
    }
    // Reached only by a value outside the enumeration, which is treated as the credit method.
    return std::make_unique<TCreditEvironMethodStrBuilder>(Vars);
}

// Returns the text only; Vars is not modified, so storing the formula is up to the caller.
QString BuildEnvirMethodFormula(TEnvirMethods Kind, const IEvironMethodVars& Vars)
{
    return CreateEnvirMethodStrBuilder(Kind, Vars)->GetMethodStr();
}

}  // namespace kx
