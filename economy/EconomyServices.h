// What the economy items and routines ask of the subsystems around them that this
// library may not link (or that are not built yet): the energy conversion units,
// fuels, demands and markets, the financing schedules, the symbols other calculation
// objects give formulas, the calculation log and the planning period. The owning
// subsystems install the members when they register; an empty member answers as a
// project without such items (no name, no carriers, no unit, the planning period of
// NeighbourServices()).
#pragma once

#include "platform/rtl/DateUtils.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

class TEconomyDataCalc;
class TKVBaseReportEcoForm;

class TKXArtExpression;
class TKVBaseData;
class TKVMain;
class TTimeValue;
class TExtCondWeather;
class IEcoFuelSource;
class IEcoDemandSource;
class IEcoSiteSource;
class IEcoTransmissionSource;
class IEcoUnitSource;
class IEcoStorageSource;
class IEcoMarketSource;

// The first point of a unit's power curve, every value converted to one common power
// unit; FormulasEnabled when the unit's first operation state computes its curve by
// formulas (no fixed point then).
struct TUnitPowerPoint {
    bool FormulasEnabled = false;
    double Fuel = 0;
    double HeatProd = 0;
    double ProcHeatProd = 0;
    double ElProd = 0;
};

// What the annual rows read of a financing item (its loan type and the booked share of
// its indexing); the financing item installs the reader.
struct TFinancingFacts {
    int32_t LoanType = 0;  // TLoanType
    double IndexingBooked = 0;
    // The loan's length.
    int32_t LoanPeriodYears = 0;
    int32_t LoanPeriodMonths = 0;
};

// The series a loan schedule fills for one financing item.
struct TFinancingSeriesRefs {
    TTimeValue* Disbursement = nullptr;
    TTimeValue* DisburseFee = nullptr;
    TTimeValue* Financing = nullptr;  // debt service
    TTimeValue* RemainDebt = nullptr;
    TTimeValue* Interest = nullptr;
    TTimeValue* FinanceIndexing = nullptr;
    TTimeValue* IndexSaldo = nullptr;
    TTimeValue* IndexDepr = nullptr;
};

// The series the book values of an investment (or a grant) fill.
struct TInvestmentSeriesRefs {
    TTimeValue* Depreciation = nullptr;
    TTimeValue* Investment = nullptr;
    TTimeValue* LeftForDepreciation = nullptr;
    TTimeValue* DepreciationIndexing = nullptr;
};

struct TEconomyServices {
    // --- energy conversion units ---------------------------------------------------------
    // The data name of the unit with that unique id, empty when there is none.
    std::function<QString(uint32_t UnitUID)> UnitDataName;
    // The unique ids of the carriers the unit delivers.
    std::function<std::vector<uint32_t>(uint32_t UnitUID)> OutputFuelsFromUID;
    // The unit's first power-curve point; false when there is no such unit.
    std::function<bool(uint32_t UnitUID, TUnitPowerPoint& Point)> UnitFirstPowerPoint;

    // --- fuels and demands -----------------------------------------------------------------
    // The data name of the energy carrier with that unique id, empty when unknown.
    std::function<QString(uint32_t FuelUID)> FuelDataName;
    // The demand with that unique id: true with its data name and energy carrier.
    std::function<bool(uint32_t DemandUID, QString& DataName, uint32_t& FuelID)> DemandFromUID;

    // --- what other calculation objects give payment formulas ----------------------------------
    // Each registers its symbols and functions on a formula object (in this order by the
    // payment set-up): the external-condition series, the indexes, then the economy
    // functions of fuels, conversion units, markets, the demand symbols and the economy
    // functions of sites, storages and transmissions. The two external-condition members
    // fall back to the names of the registered series and indexes as constants of their
    // ids.
    std::function<void(TKXArtExpression& Expr)> SetupFormularsWeather2;
    std::function<void(TKXArtExpression& Expr)> SetupFormularsIndex;
    std::function<void(TKXArtExpression& Expr)> FuelFunctionsToEconomy;
    std::function<void(TKXArtExpression& Expr)> UnitFunctionsToEconomy;
    std::function<void(TKXArtExpression& Expr)> MarketFunctionsToEconomy;
    std::function<void(TKXArtExpression& Expr)> DemandFormulars2;
    std::function<void(TKXArtExpression& Expr)> SiteFunctionsToEconomy;
    std::function<void(TKXArtExpression& Expr)> StorageFunctionsToEconomy;
    std::function<void(TKXArtExpression& Expr)> TransmissionFunctionsToEconomy;
    // The external conditions complete Into (a copy of a weather's calculation series)
    // for [From, To) from the weather's preceding data ("MonthMeanOffset" before the
    // calculation start). Empty: the copy stays as it is.
    std::function<void(const TExtCondWeather& Weather, TDateTime From, TDateTime To, TTimeValue& Into)>
        PrecedentWeatherData;

    // --- what the formula functions read (EcoCalcSources.h) ------------------------------------
    // The interface of an alternative's calculation object; nullptr (or empty): none.
    std::function<const IEcoFuelSource*(TKVMain& Alt)> FuelSource;
    std::function<const IEcoDemandSource*(TKVMain& Alt)> DemandSource;
    std::function<const IEcoSiteSource*(TKVMain& Alt)> SiteSource;
    std::function<const IEcoTransmissionSource*(TKVMain& Alt)> TransmissionSource;
    std::function<const IEcoUnitSource*(TKVMain& Alt)> UnitSource;
    std::function<const IEcoStorageSource*(TKVMain& Alt)> StorageSource;
    std::function<const IEcoMarketSource*(TKVMain& Alt)> MarketSource;

    // --- calculation log ---------------------------------------------------------------------------
    // A message met while a calculation evaluates payments (any thread). Empty: the
    // event log, written on the main thread.
    std::function<void(const QString& Text)> CalculationMessage;
    // The environment methods' monthly, then annual values of the alternative's economy
    // (the economy report windows gather them); empty: they keep their last values.
    std::function<void(TEconomyDataCalc& Eco)> CalculateEnvirMethods;

    // --- windows -------------------------------------------------------------------------------
    // Shows an economy report opened from the report tree or a ribbon button in the
    // economy report window (the windows layer installs it); empty: no window.
    std::function<void(TKVBaseReportEcoForm& Report)> ShowReportWindow;

    // --- planning period ---------------------------------------------------------------------
    // Start and end of the calculation; empty: NeighbourServices()' answers.
    std::function<TDateTime()> CalcStartTime;
    std::function<TDateTime()> CalcEndTime;
};
TEconomyServices& EconomyServices();

// The planning period of the current alternative and the counts derived from it, by
// the external conditions' rules.
TDateTime EcoCalcStartTime();
TDateTime EcoCalcEndTime();
// (end - start) / 365.25 rounded half to even, at least 1, plus 1 when the start plus
// that many years is still before the end.
int32_t EcoYearsInCalculation();
// Months from the start month to the end month, plus 1 when the end is not the start
// of its month; at least 1. 0 without a planning period.
int32_t EcoMonthsInCalculation();
// Started years from the start to DT, at most EcoYearsInCalculation() (the day after
// the start is year 1).
int32_t EcoYearNdxOld(TDateTime DT);
// 12 * years + months between the start month and DT; -1 before the start.
int32_t EcoMonthNdx(TDateTime DT);
// The start of report year Y: the calculation start plus 12 * Y calendar months.
TDateTime EcoYearNdxToTime(int32_t Y);
// The calculation start plus M calendar months.
TDateTime EcoMonthNdxToTime(int32_t M);
// (months - 1) div 12 + 1, at least 1: the year slots of the result series.
int32_t EcoYearSlotsInCalculation();
// The project's calculation steps per hour (1 without a project identification).
int32_t EcoTimestepsPerHour();
// The project's calculation step in minutes (60 without a project identification).
int32_t EcoCalcPeriodLengthMinutes();

// Hands a message of a calculation to the calculation log (or the event log).
void EcoCalculationMessage(const QString& Text);

}  // namespace kx
