/*
 * Translates between a payment's selection (concern, detail, names, quantity) and its formula
 * text, in both directions. Going forward, PaymentFormulaFactsOfProject looks up markets and fuels
 * first, and the builder then works from those facts alone, without touching the project. Going
 * back, a small scanner finds the function calls in a formula, from which the concern is checked
 * and a readable description is made. The remaining helpers find names in formulas, list the fuels
 * and tariff periods that can be chosen, and map payment delays between codes, list positions and
 * texts.
 */
#include "economy/PaymentFormula.h"

#include "formula/KVCUtils.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"

namespace kx {

namespace {

bool UnitFlow(const TPaymentSelection& S)
{
    return S.Concern == pctConversionUnit && S.DetailChosen && (S.Detail == cdtInput || S.Detail == cdtOutPut);
}

// The fuel whose calorific value or CO2 factor the amount is counted in.
QString FuelInQuestion(const TPaymentSelection& S, const TPaymentFormulaFacts& F)
{
    if (S.Concern == pctConversionUnit) return S.Resource;
    if (S.Concern == pctImport || S.Concern == pctExport) return S.Market.isEmpty() ? QString() : F.MarketFuel;
    return QString();
}

// Gives the factor appended to a flow, or nothing when no fuel is known. For CO2 the factor takes
// a market name, not a fuel name, so the first wholesale market trading the fuel is used: Gas
// traded on "GasMarket" gives "*CO2FactorImport(GasMarket)". Without such a market the flow stays
// without a factor. An amount is divided by the calorific value only if the facts say the fuel has
// one.
QString QuantitySuffix(const TPaymentSelection& S, const TPaymentFormulaFacts& F, bool Import)
{
    const QString fuel = FuelInQuestion(S, F);
    if (fuel.isEmpty()) return QString();
    if (S.Quantity == atdCo2) {
        for (const auto& m : F.WholesaleMarkets)
            if (m.second.compare(fuel, Qt::CaseInsensitive) == 0)
                return (Import ? QStringLiteral("*CO2FactorImport(") : QStringLiteral("*CO2FactorExport(")) + m.first +
                       QLatin1Char(')');
        return QString();
    }
    if (S.Quantity == atdAmount && F.Calorific) return QStringLiteral("/CalorificValue(") + fuel + QLatin1Char(')');
    return QString();
}

// The period becomes a second argument only when a particular one is chosen: market "Grid" with
// period "Peak" gives "Grid;Peak", but no period or the all-periods text gives "Grid".
QString MarketArgument(const TPaymentSelection& S)
{
    if (S.Market.isEmpty() || S.Period.isEmpty() || S.Period == QLatin1String(kAllPeriodsText)) return S.Market;
    return S.Market + QLatin1Char(';') + S.Period;
}

struct TDelay {
    int32_t Code;
    const char* Text;
};
// The row order is the list position used by PaymentDelayTexts, PaymentDelayIndex and
// PaymentDelayCode, so position 4 means code 6 and position 5 means code 999. Row 0 is also the
// fallback for unknown values and has to stay first.
constexpr TDelay kDelays[] = {{0, "No delay"}, {1, "1 month"},  {2, "2 months"},
                              {3, "3 months"}, {6, "6 months"}, {999, "Not paid"}};

}  // namespace

// Returns Current unchanged whenever the selection doesn't determine a formula, such as a
// user-defined concern, a unit or storage without a chosen detail, or a storage detail other than
// input and output. Names are inserted as they are, without checking that they exist. For example,
// unit "CHP", resource "Gas" and detail input, counted as an amount of a fuel with a calorific
// value, give "Input(CHP;Gas)/CalorificValue(Gas)".
QString BuildPaymentSelectFormula(const TPaymentSelection& S, const QString& Current, const TPaymentFormulaFacts& F)
{
    switch (S.Concern) {
    case pctConversionUnit:
        if (!S.DetailChosen) return Current;
        switch (S.Detail) {
        case cdtInput:
            return QStringLiteral("Input(") + S.Unit + QLatin1Char(';') + S.Resource + QLatin1Char(')') +
                   QuantitySuffix(S, F, true);
        case cdtOutPut:
            return QStringLiteral("Output(") + S.Unit + QLatin1Char(';') + S.Resource + QLatin1Char(')') +
                   QuantitySuffix(S, F, false);
        case cdtHoursOfProduction: return QStringLiteral("HoursOfOperation(") + S.Unit + QLatin1Char(')');
        case cdtFullLoadHours: return QStringLiteral("FullLoadHours(") + S.Unit + QLatin1Char(')');
        case cdtTurnOns: return QStringLiteral("TurnOns(") + S.Unit + QLatin1Char(')');
        case cdtTurnOffs: return QStringLiteral("TurnOffs(") + S.Unit + QLatin1Char(')');
        default: return Current;
        }
    case pctStorage:
        if (!S.DetailChosen) return Current;
        if (S.Detail == cdtInput) return QStringLiteral("InputStorage(") + S.Storage + QLatin1Char(')');
        if (S.Detail == cdtOutPut) return QStringLiteral("OutputStorage(") + S.Storage + QLatin1Char(')');
        return Current;
    case pctDemand:
        // A demand doesn't go through QuantitySuffix: every quantity except CO2 is divided by the
        // demand's own unit.
        return QStringLiteral("Demand(") + S.Demand + QLatin1Char(')') +
               (S.Quantity == atdCo2 ? QString() : QStringLiteral("/UnitOfDemand(") + S.Demand + QLatin1Char(')'));
    case pctFixed: return QString::fromLatin1(kFixedPaymentFormula);
    case pctUserDefined: return Current;
    case pctImport: return QStringLiteral("Import(") + MarketArgument(S) + QLatin1Char(')') + QuantitySuffix(S, F, true);
    case pctExport:
        return QStringLiteral("Export(") + MarketArgument(S) + QLatin1Char(')') + QuantitySuffix(S, F, false);
    }
    return Current;
}

// Calorific is looked up for one fuel: the resource for demands and unit flows, or the traded fuel
// for imports and exports. Missing calculation objects or unknown names leave the facts at their
// defaults, and the builder then omits the matching factor.
TPaymentFormulaFacts PaymentFormulaFactsOfProject(const TPaymentSelection& S)
{
    TPaymentFormulaFacts f;
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (markets)
        for (int32_t i = 0; i < markets->GetMarketCount(mmtWholesale); ++i)
            if (const TPriorityPeriods* m = markets->GetData(mmtWholesale, i))
                f.WholesaleMarkets.append({m->GetDataName(), fuels ? fuels->UidToDataName(m->FuelId()) : QString()});
    QString fuel;
    // UnitFlow limits this to a chosen input or output, because hours and switching counts take no
    // fuel factor.
    if (S.Concern == pctDemand || UnitFlow(S)) {
        fuel = S.Resource;
    } else if ((S.Concern == pctImport || S.Concern == pctExport) && !S.Market.isEmpty() && markets) {
        if (const TPriorityPeriods* m = markets->DataNameToData(S.Market)) {
            fuel = fuels ? fuels->UidToDataName(m->FuelId()) : QString();
            f.MarketFuel = fuel;
        }
    }
    if (!fuel.isEmpty() && fuels)
        if (const TFuels* d = fuels->DataNameToData(fuel)) f.Calorific = d->GetHeatValueChecked();
    return f;
}

QString BuildPaymentSelectFormula(const TPaymentSelection& Selection, const QString& Current)
{
    return BuildPaymentSelectFormula(Selection, Current, PaymentFormulaFactsOfProject(Selection));
}

namespace {

// The functions a formula calls, in their order: a name followed by "(" (blanks between
// allowed), with the position of its bracket.
QList<std::pair<QString, qsizetype>> CalledFunctions(const QString& Formula)
{
    // Scanning resumes right after each name, not after its closing bracket, so calls nested in
    // arguments are listed too, behind the outer one. In "2*Input (CHP;Gas)" the digit and the
    // star are skipped, "Input" is read from position 2 and its bracket is found at 8; CHP and Gas
    // have no bracket after them and are left out.
    QList<std::pair<QString, qsizetype>> calls;
    const qsizetype n = Formula.size();
    for (qsizetype i = 0; i < n;) {
        if (!Formula[i].isLetter()) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && (Formula[j].isLetterOrNumber() || Formula[j] == QLatin1Char('_'))) ++j;
        qsizetype k = j;
        while (k < n && Formula[k].isSpace()) ++k;
        if (k < n && Formula[k] == QLatin1Char('(')) calls.append({Formula.mid(i, j - i), k});
        i = j;
    }
    return calls;
}

}  // namespace

bool FormulaPricesItsConcern(TPaymentConcernType Concern, const QString& Formula)
{
    // User-defined formulas may mix quantities freely, so nothing is tested for them.
    if (Concern == pctUserDefined) return true;
    static const std::pair<const char*, TPaymentConcernType> quantities[] = {
        {"Import", pctImport},
        {"Export", pctExport},
        {"Input", pctConversionUnit},
        {"Output", pctConversionUnit},
        {"HoursOfOperation", pctConversionUnit},
        {"FullLoadHours", pctConversionUnit},
        {"TurnOns", pctConversionUnit},
        {"TurnOffs", pctConversionUnit},
        {"InputStorage", pctStorage},
        {"OutputStorage", pctStorage},
        {"Demand", pctDemand},
    };
    // One quantity function belonging to another concern is enough to fail: under pctImport,
    // "Import(Grid)*Demand(Heat)" returns false. Functions outside the table are ignored, so a
    // formula without quantity calls passes for any concern. A new quantity function needs a row
    // here, otherwise it goes unnoticed.
    for (const auto& [name, at] : CalledFunctions(Formula)) {
        (void)at;
        for (const auto& [quantity, concern] : quantities)
            if (name.compare(QLatin1String(quantity), Qt::CaseInsensitive) == 0 && concern != Concern) return false;
    }
    return true;
}

TPaymentConcernType ShownPaymentConcern(TPaymentConcernType Stored, const QString& Formula)
{
    const QString kept = Formula.trimmed();
    // An empty formula, or the one a newly constructed item carries, says nothing about the user's
    // choice, so the stored concern is kept without looking at the calls.
    if (kept.isEmpty() || kept == TEconomyData().PaymentSelectFormular()) return Stored;
    return FormulaPricesItsConcern(Stored, Formula) ? Stored : pctUserDefined;
}

// Describes the formula by the function list's words: with "Input(" described as "Fuel input",
// "Input(CHP;Gas)*2" becomes "Fuel input (CHP; Gas)". Calls without a description are skipped but
// their nested calls are still examined, because the skip position moves only after a described
// call.
QString PricedQuantityText(const QString& Formula, const TFunctionListRows& Rows)
{
    QStringList parts;
    qsizetype after = 0;  // a described call names what stands in it once
    for (const auto& [name, open] : CalledFunctions(Formula)) {
        if (open < after) continue;
        QString words;
        for (const TFunctionListRow& r : Rows.Rows())
            if (r.RecType == frtEntry && !r.Description.isEmpty() &&
                r.Function.startsWith(name + QLatin1Char('('), Qt::CaseInsensitive)) {
                words = r.Description;
                break;
            }
        if (words.isEmpty()) continue;
        // The call's arguments up to its closing bracket (nested calls stay inside).
        qsizetype depth = 0, end = open;
        // The depth returns to 0 at the bracket that matches the opening one. If it is never
        // closed, end stops at the formula's length and the rest of the text counts as arguments.
        for (; end < Formula.size(); ++end) {
            if (Formula[end] == QLatin1Char('(')) ++depth;
            if (Formula[end] == QLatin1Char(')') && --depth == 0) break;
        }
        QStringList args = Formula.mid(open + 1, end - open - 1).split(QLatin1Char(';'));
        for (QString& a : args) a = a.trimmed();
        args.removeAll(QString());
        parts << (args.isEmpty() ? words : words + QStringLiteral(" (") + args.join(QStringLiteral("; ")) + QLatin1Char(')'));
        after = end + 1;
    }
    return parts.join(QStringLiteral("; "));
}

QString PeriodNamedInFormula(const QStringList& Periods, const QString& Formula)
{
    // This is a plain substring search ignoring case, and the last matching period in the list
    // wins, so the order of Periods matters when one name contains another.
    const QString text = Formula.toLower();
    QString found;
    for (const QString& p : Periods)
        if (!p.trimmed().isEmpty() && text.contains(p.trimmed().toLower())) found = p.trimmed();
    return found;
}

QStringList TariffPeriodsOfMarket(const QString& Market)
{
    QStringList r;
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    const TPriorityPeriods* m = markets && !Market.isEmpty() ? markets->DataNameToData(Market) : nullptr;
    // Periods are offered just for wholesale markets of the automatic fixed-tariff type; an
    // unknown or other market gives an empty list.
    if (!m || m->MainMarketType() != mmtWholesale || m->MarketType() != mtFixedTariffsAuto) return r;
    for (const QString& p : m->PeriodNames()) r << p.trimmed();
    return r;
}

QStringList UnitFlowFuels(const QString& Unit, bool Input)
{
    QStringList r;
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    // Id 0 stands for no unit, whether the name is empty, unknown or the plant object is missing.
    const uint32_t uid = units && !Unit.isEmpty() ? units->ProductionUnitNameToId(Unit) : 0;
    if (uid == 0) return r;
    for (uint32_t f : Input ? units->InputFuelsFromUID(uid) : units->OutputFuelsFromUID(uid))
        r << (fuels ? fuels->UidToDataName(f) : QString::number(f));
    return r;
}

// Keeps the wanted fuel if the unit has it, returned in the unit's spelling; otherwise falls back
// to the unit's first fuel, or to an empty string when the unit has none.
QString UnitFlowResource(const QString& Unit, bool Input, const QString& Wanted)
{
    const QStringList fuels = UnitFlowFuels(Unit, Input);
    for (const QString& f : fuels)
        if (f.compare(Wanted, Qt::CaseInsensitive) == 0) return f;
    return fuels.value(0);
}

// Goes through all the names so that the last match wins, whereas FirstNameInSelectList stops at
// the first. The two differ when a formula contains several of the names.
QString LastNameInSelectList(const QStringList& Names, const QString& Formula)
{
    QString found;
    for (const QString& n : Names)
        if (!n.isEmpty() && NameInSelectList(Formula, n)) found = n;
    return found;
}

QString FirstNameInSelectList(const QStringList& Names, const QString& Formula)
{
    for (const QString& n : Names)
        if (!n.isEmpty() && NameInSelectList(Formula, n)) return n;
    return QString();
}

QStringList PaymentDelayTexts()
{
    QStringList r;
    for (const TDelay& d : kDelays) r << QString::fromLatin1(d.Text);
    return r;
}

// A code missing from the table, such as 4, gives position 0, the same as "No delay".
int32_t PaymentDelayIndex(int32_t Code)
{
    for (int32_t i = 0; i < int32_t(std::size(kDelays)); ++i)
        if (kDelays[i].Code == Code) return i;
    return 0;
}

int32_t PaymentDelayCode(int32_t Index)
{
    // The range test covers -1, the usual position of a list without a selection, and returns code
    // 0.
    return Index >= 0 && Index < int32_t(std::size(kDelays)) ? kDelays[Index].Code : 0;
}

// Unlike PaymentDelayIndex, an unknown code gives an empty text here and is not shown as "No
// delay".
QString PaymentDelayText(int32_t Code)
{
    for (const TDelay& d : kDelays)
        if (d.Code == Code) return QString::fromLatin1(d.Text);
    return QString();
}

}  // namespace kx
