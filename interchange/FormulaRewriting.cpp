/*
 * Rewrites formulas of older data to today's function names and arguments by replacing text,
 * without parsing. TLegacyFormulaNames::Of collects the names of an alternative, and
 * TLegacyFormulaRewriter searches for old function names, often joined with these. A short
 * function name can be the tail of a longer one, so the order of the replacements in
 * RewriteLegacyFormula is part of the logic. A formula must pass through only once: a second run
 * would insert the market of MarktWert and the carrier of FlexPr again. InlinePrimaryEnergyFactors
 * works separately and puts stored numbers in place of factor calls.
 */
#include "interchange/FormulaRewriting.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "formula/ArtFormula.h"
#include "formula/KVCUtils.h"
#include "interchange/ConversionSteps.h"
#include "platform/rtl/NumFormat.h"
#include "sites/DemandData.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "units/StStorageBaseData.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>

namespace kx {

// --- text helpers ----------------------------------------------------------------------------

bool ContainsIgnoringCase(const QString& Text, const QString& P)
{
    // An empty P counts as contained in any text.
    return UpperCaseUnits(Text).contains(UpperCaseUnits(P));
}

QString ReplaceAllIgnoringCase(const QString& Text, const QString& Old, const QString& New)
{
    // An empty Old would match without moving the position on, and the loop would not end.
    if (Old.isEmpty()) return Text;
    // Positions found in the upper-cased copies are applied to the original text, so
    // UpperCaseUnits has to keep the length of a string.
    const QString text = UpperCaseUnits(Text);
    const QString old = UpperCaseUnits(Old);
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(old, from);
        if (at < 0) break;
        out += QStringView(Text).mid(from, at - from);
        out += New;
        // The search goes on behind the match in the old text. New is therefore not searched and
        // may contain Old, as when "MarktWert(CHP;" becomes "MarktWert(CHP;Spot;".
        from = at + old.size();
    }
    // Old is not empty, so a match moves the position above zero; zero means that nothing was
    // found.
    if (from == 0) return Text;
    out += QStringView(Text).mid(from);
    return out;
}

namespace {

QString Tr(const char* Text) { return QCoreApplication::translate("VersionConversion", Text); }

QString Elec() { return DemandTypeToText(dtElectricity); }

bool NoElectricity(const TPowerCurve& Point, TPowerValue PV)
{
    // The text must be exactly "0" as well: a column with value 0 but another expression does not
    // count as without electricity.
    return Point.ColumnValue(PV) == 0 && Point.ColumnEx(PV) == QLatin1String("0");
}

}  // namespace

// --- the names of an alternative ----------------------------------------------------------------

TLegacyFormulaNames TLegacyFormulaNames::Of(TKVMain& Alt)
{
    TLegacyFormulaNames n;
    ForEachEnergyPlant(Alt, [&n](TEnergyPlant& u) {
        TUnit unit;
        unit.Name = u.GetDataName();
        unit.ElectricityMarketID = u.ElectricityMarketID();
        // Only the first point of the first operating state tells whether the unit has
        // electricity. RewriteUnitCall leaves the calls of a unit without an operating state as
        // they are.
        TOperState* s = FirstOperState(u);
        unit.HasOperState = s != nullptr;
        if (s && s->PowerCurve().Count() > 0) {
            const TPowerCurve& point = s->PowerCurve().Items(0);
            unit.NoElecProduction = NoElectricity(point, pvElProd);
            unit.NoElecConsumption = NoElectricity(point, pvElCon);
        }
        n.Units.push_back(unit);
    });
    // Everything below this category counts as a storage; there is no class test as for sites,
    // fuels and markets.
    ForEachItem(CategoryNode(Alt, 650), [&n](TKVBaseData& d) { n.Storages << d.GetDataName(); });
    ForEachItem(CategoryNode(Alt, 350), [&n](TKVBaseData& d) {
        if (dynamic_cast<TSitedata*>(&d)) n.Sites << d.GetDataName();
    });
    ForEachItem(CategoryNode(Alt, 400), [&n](TKVBaseData& d) {
        if (dynamic_cast<TFuels*>(&d)) n.Fuels << d.GetDataName();
    });
    ForEachItem(CategoryNode(Alt, 690), [&n](TKVBaseData& d) {
        auto* m = dynamic_cast<TPriorityPeriods*>(&d);
        if (!m) return;
        n.Markets.push_back({m->GetDataName(), m->UniqueID(), m->MainMarketType() == mmtWholesale, m->PeriodNames()});
    });
    return n;
}

// --- the rewriter -------------------------------------------------------------------------------

TLegacyFormulaRewriter::TLegacyFormulaRewriter(TLegacyFormulaNames Names) : FNames(std::move(Names))
{
    // FWholesale points into FNames.Markets, so that list must not be changed after construction.
    // The order stays that of the tree, which matters because the first wholesale market is
    // treated as the default.
    for (const auto& m : FNames.Markets)
        if (m.Wholesale) FWholesale.push_back(&m);
}

QString TLegacyFormulaRewriter::ElectricityCarrierOf(const TLegacyFormulaNames::TUnit& Unit) const
{
    // The loop starts at 1 because units on the first wholesale market use the plain carrier name.
    // With wholesale markets "Spot" and "Intraday", a unit on the second gets the carrier text
    // followed by "_Intraday". A market ID of 0 or one of no wholesale market also gives the plain
    // name.
    for (size_t i = 1; i < FWholesale.size(); ++i)
        if (FWholesale[i]->UniqueID == Unit.ElectricityMarketID && Unit.ElectricityMarketID != 0)
            return Elec() + QLatin1Char('_') + FWholesale[i]->Name;
    return Elec();
}

QString TLegacyFormulaRewriter::RewriteUnitCall(const QString& F, const QString& Old, const QString& New,
                                                const QString& EnergyType) const
{
    // For these functions and for ElectricCapacity the unit's own market decides the carrier, and
    // the EnergyType passed in is not used.
    const bool electric = Old.compare(QLatin1String("EP"), Qt::CaseInsensitive) == 0 ||
                          Old.compare(QLatin1String("EC"), Qt::CaseInsensitive) == 0 ||
                          Old.compare(QLatin1String("EPCap"), Qt::CaseInsensitive) == 0 ||
                          Old.compare(QLatin1String("ECCap"), Qt::CaseInsensitive) == 0;
    const bool capacity = Old.compare(QLatin1String("ElectricCapacity"), Qt::CaseInsensitive) == 0;
    QString f = F;
    for (const auto& u : FNames.Units) {
        if (!u.HasOperState) continue;
        QString type = EnergyType;
        if (electric || capacity) type = ElectricityCarrierOf(u);
        if (capacity) {
            // ElectricCapacity is run twice, first to OutputCap and then to InputCap. A unit with
            // production is rewritten in the first pass, one with consumption only in the second,
            // and one with neither keeps the old call.
            if (New == QLatin1String("OutputCap") && u.NoElecProduction) continue;
            if (New == QLatin1String("InputCap") && u.NoElecConsumption) continue;
        }
        f = ReplaceAllIgnoringCase(f, Old + QLatin1Char('(') + u.Name + QLatin1Char(')'),
                                   New + QLatin1Char('(') + u.Name + QLatin1Char(';') + type + QLatin1Char(')'));
    }
    return f;
}

QString TLegacyFormulaRewriter::RewriteStorageCall(const QString& F, const QString& Old, const QString& New) const
{
    QString f = F;
    // "EP(Tank)" becomes "OutputStorage(Tank)/CalorificValue(" with the electricity carrier and a
    // closing parenthesis.
    for (const QString& s : FNames.Storages)
        f = ReplaceAllIgnoringCase(f, Old + QLatin1Char('(') + s + QLatin1Char(')'),
                                   New + QLatin1Char('(') + s + QStringLiteral(")/CalorificValue(") + Elec() +
                                       QLatin1Char(')'));
    return f;
}

QString TLegacyFormulaRewriter::AddMarketToMarktWert(const QString& F) const
{
    QString f = F;
    for (const auto& u : FNames.Units) {
        // A unit without a market, or with an ID that no market has, keeps its call unchanged. For
        // a unit "CHP" on market "Spot", "MarktWert(CHP;" becomes "MarktWert(CHP;Spot;".
        if (u.ElectricityMarketID == 0) continue;
        for (const auto& m : FNames.Markets)
            if (m.UniqueID == u.ElectricityMarketID)
                f = ReplaceAllIgnoringCase(f, QStringLiteral("MarktWert(") + u.Name + QLatin1Char(';'),
                                           QStringLiteral("MarktWert(") + u.Name + QLatin1Char(';') + m.Name +
                                               QLatin1Char(';'));
    }
    return f;
}

QString TLegacyFormulaRewriter::RewriteSiteRejection(const QString& F, const QString& Old,
                                                     const QString& EnergyType) const
{
    // Today's function takes the carrier first, then the site.
    QString f = F;
    // The search ends with the site name, so whatever follows is kept. A site "North" also matches
    // the start of "HeatRejection(North2)", and the result still names North2, since the rest of
    // the name follows unchanged.
    for (const QString& site : FNames.Sites)
        f = ReplaceAllIgnoringCase(f, Old + QLatin1Char('(') + site,
                                   QStringLiteral("Rejection(") + EnergyType + QLatin1Char(';') + site);
    return f;
}

QString TLegacyFormulaRewriter::RewriteFuelImport(const QString& F, const QString& Suffix, const QString& Period) const
{
    const QString market = Tr("Market");
    const QString head = QStringLiteral("Import") + Suffix + QLatin1Char('(');
    QString f = F;
    for (const QString& fuel : FNames.Fuels) {
        // The closing parenthesis keeps a fuel "Gas" from matching "Import(Gas Market)", which an
        // earlier replacement may have produced. With suffix "Acc" and period "Annual",
        // "ImportAcc(Gas)" becomes "ImportAcc(Gas Market;Annual)", where "Market" is the
        // translated word.
        const QString call = head + fuel + QLatin1Char(')');
        if (!ContainsIgnoringCase(f, call)) continue;
        const QString now = Suffix.isEmpty()
                                ? QStringLiteral("Import(") + fuel + QLatin1Char(' ') + market + QLatin1Char(')')
                                : head + fuel + QLatin1Char(' ') + market + QLatin1Char(';') + Period + QLatin1Char(')');
        f = ReplaceAllIgnoringCase(f, call, now);
    }
    return f;
}

QString TLegacyFormulaRewriter::ExpandAllMarkets(const QString& F)
{
    // Without a wholesale market there is no market to name: the formula stays.
    if (FWholesale.empty()) return F;
    const QString all = QStringLiteral("(All Markets");
    const auto named = [&](size_t i) { return ReplaceAllIgnoringCase(F, all, QLatin1Char('(') + FWholesale[i]->Name); };
    // Only a formula that consists of nothing but this call is split into a sum. With wholesale
    // markets "Spot" and "Intraday" it becomes "ImportedElectricity(Spot;All
    // Periods)+ImportedElectricity(Intraday;All Periods)"; later rules shorten this to
    // "Import(Spot)+Import(Intraday)".
    if (F.compare(QLatin1String("ImportedElectricity(All Markets;All Periods)"), Qt::CaseInsensitive) == 0 ||
        F.compare(QLatin1String("ExportedElectricity(All Markets;All Periods)"), Qt::CaseInsensitive) == 0) {
        QString f = named(0);
        for (size_t i = 1; i < FWholesale.size(); ++i) f += QLatin1Char('+') + named(i);
        // The flag is set here and not cleared between formulas, so on a rewriter used for several
        // it tells whether any of them was split.
        if (FWholesale.size() > 1) JoinedMarkets = true;
        return f;
    }
    // When the wholesale market is the only market of the alternative, it can stand for all
    // markets inside a longer formula too. With more markets such a formula stays as it is.
    if (FNames.Markets.size() <= 1) return named(0);
    return F;
}

QString TLegacyFormulaRewriter::RewriteMarketPeriodCall(const QString& F, const QString& Old, const QString& New,
                                                        const QString& Period) const
{
    if (!ContainsIgnoringCase(F, Old)) return F;
    QString f = F;
    for (const auto* m : FWholesale) {
        if (!ContainsIgnoringCase(F, m->Name)) continue;
        const QString now = New + QLatin1Char('(') + m->Name + QLatin1Char(';') + Period + QLatin1Char(')');
        f = ReplaceAllIgnoringCase(f, Old + QLatin1Char('(') + m->Name + QLatin1Char(')'), now);
        // The old period name is dropped, not carried over: "PeakImportedElectricity(Spot;Winter)"
        // becomes "ImportPeak(Spot;Monthly)", the same as the call without a period.
        for (const QString& p : m->PeriodNames)
            if (ContainsIgnoringCase(f, p))
                f = ReplaceAllIgnoringCase(f, Old + QLatin1Char('(') + m->Name + QLatin1Char(';') + p + QLatin1Char(')'),
                                           now);
        if (ContainsIgnoringCase(f, QStringLiteral(";all periods")))
            f = ReplaceAllIgnoringCase(f, Old + QLatin1Char('(') + m->Name + QStringLiteral(";All Periods)"), now);
    }
    return f;
}

QString TLegacyFormulaRewriter::AddEnergyTypeToFlexPr(const QString& F) const
{
    if (!ContainsIgnoringCase(F, QStringLiteral("FlexPr"))) return F;
    QString f = F;
    // For a fuel "Gas", "FlexPr(Gas;" gets the electricity carrier as its new second argument,
    // ahead of the old one.
    for (const QString& fuel : FNames.Fuels)
        if (ContainsIgnoringCase(f, fuel) && ContainsIgnoringCase(f, fuel + QLatin1Char(';')))
            f = ReplaceAllIgnoringCase(f, QStringLiteral("FlexPr(") + fuel + QLatin1Char(';'),
                                       QStringLiteral("FlexPr(") + fuel + QLatin1Char(';') + Elec() + QLatin1Char(';'));
    return f;
}

QString TLegacyFormulaRewriter::RewritePrivateWireCalls(const QString& F) const
{
    const auto marketOf = [this](const TLegacyFormulaNames::TUnit& u) {
        for (const auto& m : FNames.Markets)
            if (m.UniqueID == u.ElectricityMarketID) return m.Name;
        // Stands in the market argument when no market has the unit's ID.
        return QStringLiteral("-1");
    };
    struct TBlock {
        const char *Old, *New;
        bool Market;
    };
    static const TBlock blocks[] = {
        {"PrivateWire_EP_Exported(", "PrivateWire_Exported(", true},
        {"PrivateWire_EC_Imported(", "PrivateWire_Imported(", true},
        {"PrivateWire_EP_CoveringOwnDemand(", "PrivateWire_CoveringOwnDemand(", false},
        {"PrivateWire_EC_UsedOwnProduction(", "PrivateWire_UsedOwnProduction(", false},
    };
    QString f = F;
    for (const TBlock& b : blocks) {
        const QString old = QLatin1String(b.Old);
        if (!ContainsIgnoringCase(f, old)) continue;
        for (const auto& u : FNames.Units) {
            if (!ContainsIgnoringCase(f, old + u.Name + QLatin1Char(')'))) continue;
            // Exported and imported calls take the name of the unit's market, the two calls on own
            // use the electricity carrier.
            const QString arg = b.Market ? marketOf(u) : Elec();
            // With the closing parenthesis, so that "CHP" does not reach into "(CHP2)".
            f = ReplaceAllIgnoringCase(f, old + u.Name + QLatin1Char(')'),
                                       QLatin1String(b.New) + u.Name + QLatin1Char(';') + arg + QLatin1Char(')'));
        }
    }
    return f;
}

QString TLegacyFormulaRewriter::RewriteLegacyFormula(const QString& Formula)
{
    const QString heat = DemandTypeToText(dtHeat), procHeat = DemandTypeToText(dtProcHeat),
                  cooling = DemandTypeToText(dtCooling), elec = Elec();
    QString f = Formula;
    // The helpers below hold f by reference, so a test sees the text as the earlier rules left it,
    // not the formula passed in.
    const auto has = [&f](const char* P) { return ContainsIgnoringCase(f, QLatin1String(P)); };
    const auto replace = [&f](const char* Old, const char* New) {
        f = ReplaceAllIgnoringCase(f, QLatin1String(Old), QLatin1String(New));
    };
    const auto unit = [&](const char* Test, const char* Old, const char* New, const QString& Type) {
        if (has(Test)) f = RewriteUnitCall(f, QLatin1String(Old), QLatin1String(New), Type);
    };
    const auto simple = [&](const char* Test, const char* Old, const char* New) {
        if (has(Test)) replace(Old, New);
    };

    if (has("(all markets")) f = ExpandAllMarkets(f);
    // Runs before the market rules, so a call over all periods reaches them as a call with the
    // market alone.
    simple(";all periods)", ";All Periods)", ")");
    // PHP goes before HP, because "PHP(" ends in "HP(" and would otherwise be taken for it. PHC
    // before HC and the capacity names below follow the same rule.
    unit("php(", "PHP", "Output", procHeat);
    unit("hp(", "HP", "Output", heat);
    unit("cp(", "CP", "Output", cooling);
    // Storages go before units, so where a storage and a unit share a name the call is read as one
    // of the storage.
    if (has("ep(")) f = RewriteStorageCall(f, QStringLiteral("EP"), QStringLiteral("OutputStorage"));
    unit("ep(", "EP", "Output", elec);
    unit("coolingproduction(", "CoolingProduction", "Output", cooling);
    unit("phc(", "PHC", "Input", procHeat);
    unit("hc(", "HC", "Input", heat);
    if (has("ec(")) f = RewriteStorageCall(f, QStringLiteral("EC"), QStringLiteral("InputStorage"));
    unit("ec(", "EC", "Input", elec);
    // Here only the function name changes and the arguments stay as written.
    simple("fp(", "FP(", "Output(");
    simple("fc(", "FC(", "Input(");
    unit("phpcap(", "PHPCap", "OutputCap", procHeat);
    unit("hpcap(", "HPCap", "OutputCap", heat);
    unit("cpcap(", "CPCap", "OutputCap", cooling);
    // Both passes are needed: the first turns producing units to OutputCap, the second the
    // remaining consuming ones to InputCap.
    unit("electriccapacity(", "ElectricCapacity", "OutputCap", elec);
    unit("electriccapacity(", "ElectricCapacity", "InputCap", elec);
    unit("epcap(", "EPCap", "OutputCap", elec);
    simple("fpcap(", "FPCap(", "OutputCap(");
    unit("phccap(", "PHCCap", "InputCap", procHeat);
    unit("hccap(", "HCCap", "InputCap", heat);
    unit("eccap(", "ECCap", "InputCap", elec);
    simple("fccap(", "FCCap(", "InputCap(");
    // The longer name goes first here as well; with HD in front, "PHD(" would turn into
    // "PDemand(".
    simple("phd(", "PHD(", "Demand(");
    simple("hd(", "HD(", "Demand(");
    simple("cd(", "CD(", "Demand(");
    // These three names also end in "ed(", and a plain replacement would break them. A formula
    // that contains one of them therefore keeps its ED calls too.
    if (has("ed(") && !has("privatewire_ec_imported(") && !has("privatewire_ep_exported(") &&
        !has("kwkg_privatewire_epexported("))
        replace("ED(", "Demand(");
    simple("peakelectricdemand(", "PeakElectricDemand(", "DemandPeak(");
    if (has("marktwert(")) f = AddMarketToMarktWert(f);
    // The site rejections, the longer names first: "HeatRejection(" ends both others.
    if (has("procheatrejection(")) f = RewriteSiteRejection(f, QStringLiteral("ProcHeatRejection"), procHeat);
    if (has("coolingrejection(")) f = RewriteSiteRejection(f, QStringLiteral("CoolingRejection"), cooling);
    if (has("heatrejection(")) f = RewriteSiteRejection(f, QStringLiteral("HeatRejection"), heat);
    simple("co2factorelmarketimport", "CO2FactorElMarketImport", "CO2FactorImport");
    simple("co2factorelmarketexport", "CO2FactorElMarketExport", "CO2FactorExport");
    if (has("co2factorfuel")) {
        replace("CO2FactorFuel", "CO2FactorImport");
        // With an empty suffix the search is for "Import(" and the fuel, which also matches the
        // tail of "CO2FactorImport(". "CO2FactorFuel(Gas)" thus ends as "CO2FactorImport(Gas
        // Market)".
        f = RewriteFuelImport(f, QString(), QString());
    }
    if (has("importedfuel(")) {
        // Each longer name contains "ImportedFuel(", so the plain form comes last. Every test is
        // repeated on the current text, since the replacements before it may have used up the old
        // names.
        if (has("accimportedfuel(")) {
            replace("AccImportedFuel", "ImportAcc");
            f = RewriteFuelImport(f, QStringLiteral("Acc"), QStringLiteral("Annual"));
        }
        // The annual peak is finished before the monthly one is renamed. Both become
        // "ImportPeak(", and once renamed only the period already added tells them apart.
        if (has("apeakimportedfuel(")) {
            replace("APeakImportedFuel", "ImportPeak");
            f = RewriteFuelImport(f, QStringLiteral("Peak"), QStringLiteral("Annual"));
        }
        if (has("peakimportedfuel(")) {
            replace("PeakImportedFuel", "ImportPeak");
            f = RewriteFuelImport(f, QStringLiteral("Peak"), QStringLiteral("Monthly"));
        }
        if (has("importedfuel(")) {
            replace("ImportedFuel(", "Import(");
            f = RewriteFuelImport(f, QString(), QString());
        }
    }
    const QString annual = QStringLiteral("Annual"), monthly = QStringLiteral("Monthly");
    // The same order from long to short: with the monthly rule ahead of the annual one,
    // "APeakExportedElectricity(Spot)" would become "AExportPeak(Spot;Monthly)".
    f = RewriteMarketPeriodCall(f, QStringLiteral("accexportedelectricity"), QStringLiteral("ExportAcc"), annual);
    f = RewriteMarketPeriodCall(f, QStringLiteral("apeakexportedelectricity"), QStringLiteral("ExportPeak"), annual);
    f = RewriteMarketPeriodCall(f, QStringLiteral("peakexportedelectricity"), QStringLiteral("ExportPeak"), monthly);
    f = RewriteMarketPeriodCall(f, QStringLiteral("accimportedelectricity"), QStringLiteral("ImportAcc"), annual);
    f = RewriteMarketPeriodCall(f, QStringLiteral("apeakimportedelectricity"), QStringLiteral("ImportPeak"), annual);
    f = RewriteMarketPeriodCall(f, QStringLiteral("peakimportedelectricity"), QStringLiteral("ImportPeak"), monthly);
    // Only after the Acc and Peak forms, whose names end in the same text. Here no period is
    // added.
    simple("exportedelectricity(", "exportedelectricity", "Export");
    simple("importedelectricity(", "importedelectricity", "Import");
    simple("accfullloadhours(", "accfullloadhours", "FullLoadHoursAcc");
    simple("accallyearsfullloadhours(", "accallyearsfullloadhours", "FullLoadHoursAccAllYears");
    simple("heatvalue(", "heatvalue", "CalorificValue");
    const QString note = QLatin1Char(' ') + Tr("Function is discontinuned after version 5.0)");
    // The names are looked up in a copy, so a note already appended is not searched. Unlike the
    // other rules this test minds letter case. The call itself stays in the formula, and the note
    // is added once for each name found.
    const QString before = f;
    for (const char* name : {"KWK2012", "KWK2017_Eigenstrom", "KWK2017_Einspeisung", "KWK2020_Eigenstrom",
                             "KWK2020_Einspeisung", "ManagementPr", "KWKG_PrivateWire_EPExported",
                             "KWKG_PrivateWire_EPCoveringOwnDemand"})
        if (before.contains(QLatin1String(name))) f += note;
    f = AddEnergyTypeToFlexPr(f);
    // Must stay behind the ED rule: the new names "PrivateWire_Exported(" and
    // "PrivateWire_Imported(" end in "ed(" too, but are not among the exceptions tested there.
    f = RewritePrivateWireCalls(f);
    return f;
}

QString RewriteLegacyFormula(TKVMain& Alt, const QString& Formula, bool* JoinedMarkets)
{
    // The names are collected anew on every call. To convert many formulas of one alternative, a
    // single rewriter can be kept and reused instead.
    TLegacyFormulaRewriter r(TLegacyFormulaNames::Of(Alt));
    const QString f = r.RewriteLegacyFormula(Formula);
    if (JoinedMarkets) *JoinedMarkets = r.JoinedMarkets;
    return f;
}

// --- primary-energy factors ------------------------------------------------------------------------

QString InlinePrimaryEnergyFactors(TKVMain& Alt, const QString& Formula, QStringList* Warnings)
{
    // The name runs up to the first closing parenthesis and takes trailing spaces with it, which
    // is why it is trimmed below.
    static const QRegularExpression call(QStringLiteral("PEFfactorImport\\(\\s*([^)]+)\\s*\\)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    auto it = call.globalMatch(Formula);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(Formula).mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        const QString name = m.captured(1).trimmed();
        TFuels* fuel = nullptr;
        // The first fuel of that name is used, ignoring case and outer spaces. An item of the same
        // name that is not a TFuels leaves the pointer null, and the search goes on.
        ForEachItem(CategoryNode(Alt, 400), [&](TKVBaseData& d) {
            if (!fuel && d.GetDataName().trimmed().compare(name, Qt::CaseInsensitive) == 0) fuel = dynamic_cast<TFuels*>(&d);
        });
        const QVariant v = fuel ? fuel->GetDeprecatedPropertyValue(QStringLiteral("PrimEnergyFactor")) : QVariant();
        bool ok = false;
        const double factor = v.toDouble(&ok);
        // The store answers the integer -1 for a key the file lacked.
        const bool known = fuel && ok && !(v.typeId() == QMetaType::Int && v.toInt() == -1);
        if (!known) {
            out += m.captured(0);
            if (Warnings)
                *Warnings << Tr("The primary-energy factor of \"%1\" is not known: \"%2\" is kept in the formula")
                                 .arg(name, m.captured(0));
            continue;
        }
        // The number is written as text and then brought into the form in which formulas are
        // stored, so "2*PEFfactorImport( Gas )" keeps "2*" and ends with the factor of Gas.
        out += FormulaToStorage(FloatToStr(factor));
    }
    // A match is never empty, so zero means that the formula holds no such call.
    if (from == 0) return Formula;
    out += QStringView(Formula).mid(from);
    return out;
}

}  // namespace kx
