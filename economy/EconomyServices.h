// What the economy items and routines ask of the subsystems around them that this
// library may not link: the energy conversion units, fuels and demands, the main
// window's optimiser flag and the planning period. The owning subsystems install the
// members when they register; an empty member answers as a project without such items
// (no name, no carriers, no unit, the planning period of NeighbourServices()).
#pragma once

#include "platform/rtl/DateUtils.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

class TKXArtExpression;
class TKVBaseData;
class TEnvirMethodsData;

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

    // --- financing items -------------------------------------------------------------------
    // The loan type and booked indexing share of a financing item of the data tree.
    std::function<bool(const TKVBaseData* Item, TFinancingFacts& Facts)> FinancingFacts;

    // --- formula symbols of the economy calculation ------------------------------------------
    // Registers the payment symbols and functions on an expression.
    std::function<void(TKXArtExpression& Expr)> CreateVariableListPayment;
    // Registers the functions of the environment methods ("CF", "Etath", "Etael", "PES",
    // "Etathref", "Etaelref") answering for Method.
    std::function<void(TKXArtExpression& Expr, TEnvirMethodsData* Method)> SetUPEnvironmentMethodfunctions;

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
// The start of report year Y: the calculation start plus 12 * Y calendar months.
TDateTime EcoYearNdxToTime(int32_t Y);
// The calculation start plus M calendar months.
TDateTime EcoMonthNdxToTime(int32_t M);

}  // namespace kx
