// Formulas stored before version 5.0.990 use the older vocabulary of the formula
// language (one function per energy type, market functions with "All Markets", fuel
// imports without a market, ...). The rewriter carries such a text over to today's
// generic functions as plain text: it never compiles the formula.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <vector>

namespace kx {

class TKVMain;

// What the rewriting reads of an alternative: the names of its units, storages, sites,
// fuels and markets, in data-tree order.
struct TLegacyFormulaNames {
    struct TUnit {
        QString Name;
        bool HasOperState = false;
        uint32_t ElectricityMarketID = 0;
        // The first power-curve point produces (consumes) no electricity: value 0 and
        // the formula text "0".
        bool NoElecProduction = false, NoElecConsumption = false;
    };
    struct TMarket {
        QString Name;
        uint32_t UniqueID = 0;
        bool Wholesale = false;
        QStringList PeriodNames;
    };
    std::vector<TUnit> Units;
    QStringList Storages, Sites, Fuels;
    std::vector<TMarket> Markets;

    static TLegacyFormulaNames Of(TKVMain& Alt);
};

// One rewriting run over the formulas of an alternative.
class TLegacyFormulaRewriter {
public:
    explicit TLegacyFormulaRewriter(TLegacyFormulaNames Names);

    // The formula in the 5.0.990 vocabulary. Sets JoinedMarkets when an all-markets
    // import or export became a sum over several markets.
    QString RewriteLegacyFormula(const QString& Formula);
    bool JoinedMarkets = false;

    // The rule operations, each on the current formula.
    QString RewriteUnitCall(const QString& F, const QString& Old, const QString& New, const QString& EnergyType) const;
    QString RewriteStorageCall(const QString& F, const QString& Old, const QString& New) const;
    QString AddMarketToMarktWert(const QString& F) const;
    QString RewriteSiteRejection(const QString& F, const QString& Old, const QString& EnergyType) const;
    QString RewriteFuelImport(const QString& F, const QString& Suffix, const QString& Period) const;
    QString ExpandAllMarkets(const QString& F);
    QString RewriteMarketPeriodCall(const QString& F, const QString& Old, const QString& New, const QString& Period) const;
    QString AddEnergyTypeToFlexPr(const QString& F) const;
    QString RewritePrivateWireCalls(const QString& F) const;

    // The electricity carrier a unit's electricity is counted in: the electricity text,
    // with "_" and the market's name for a wholesale market after the first.
    QString ElectricityCarrierOf(const TLegacyFormulaNames::TUnit& Unit) const;

private:
    TLegacyFormulaNames FNames;
    std::vector<const TLegacyFormulaNames::TMarket*> FWholesale;
};

// RewriteLegacyFormula over the names of Alt.
QString RewriteLegacyFormula(TKVMain& Alt, const QString& Formula, bool* JoinedMarkets = nullptr);

// Every "PEFfactorImport(fuel)" replaced by the fuel's legacy primary-energy factor,
// written in the stored form of numbers (a TAB for the decimal mark). A call whose fuel
// is unknown or has no factor is kept, and Warnings gets a line naming it.
QString InlinePrimaryEnergyFactors(TKVMain& Alt, const QString& Formula, QStringList* Warnings = nullptr);

// --- text helpers ------------------------------------------------------------------------
// Every occurrence of Old, case ignored, replaced by New, left to right; the inserted
// text is not searched again. Case is ignored as the formula engine ignores it: each
// UTF-16 unit upper-cased on its own, so positions never move ("ß" stays one unit).
QString ReplaceAllIgnoringCase(const QString& Text, const QString& Old, const QString& New);
// Text contains P, case ignored in the same way.
bool ContainsIgnoringCase(const QString& Text, const QString& P);

}  // namespace kx
