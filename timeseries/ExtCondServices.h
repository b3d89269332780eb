// What the external-conditions items and their calculation object ask of the project
// around them. The first block is answered by this folder itself (the calculation
// object installs it at start-up); the second by later subsystems (markets, economy,
// demands, trading module, diagram, calculation log), which install their members when
// they register. An empty member answers as a project without such objects.
#pragma once

#include "platform/rtl/DateUtils.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

class TIndexData;
class TKXArtExpression;
class TTimeValue;

// What a data provider delivers for one of its items: the series and the time of its
// prognosis.
struct TProviderDelivery {
    const TTimeValue* Series = nullptr;
    TDateTime PrognosisTime = 0;
};

struct TExtCondServices {
    // --- answered by the external-conditions calculation object and the project id ---
    std::function<bool()> OperationModuleSelected;
    std::function<bool()> InvestOrBudgetModuleSelected;
    // The index items of the current alternative.
    std::function<int32_t()> IndexCount;
    std::function<TIndexData*(int32_t)> GetIndexData;
    // The value of the index with that unique id at a date-time, 0 when none.
    std::function<double(uint32_t, double)> IndexValue;
    std::function<double()> CalcStartTime;
    // The prefix or prefix + 1, 2, ... that no series or index uses (except Except).
    std::function<QString(const QString& Prefix, uint32_t Except)> CreateUniqueSymbol;

    // --- answered by later subsystems ------------------------------------------------------
    // Markets: calls Visit for every wholesale electricity market of the current
    // alternative in market order, with the unique id of its external price series and
    // whether it is a spot market (user-defined or automatic).
    std::function<void(const std::function<void(uint32_t ExternID, bool SpotMarket)>& Visit)> ForEachWholesaleMarket;
    // Economy: for an expression whose data object is an economy item of exactly the
    // class "TEconomyData", true with that item's price formula (stored form).
    std::function<bool(const TKXArtExpression& Expr, QString& PriceFormula)> EconomyPriceFormula;
    // Economy: the first and last dates of its index range.
    std::function<TDateTime()> EconomyFirstIndexDate;
    std::function<TDateTime()> EconomyLastIndexDate;
    // Demands: the first demand date of the demands calculation object.
    std::function<TDateTime()> FirstDemandDate;
    // Trading module: what provider ProviderID delivers for its item DataID; false when
    // there is no such provider or it holds no such item.
    std::function<bool(uint32_t ProviderID, uint32_t DataID, TProviderDelivery& Delivery)> ProviderDelivery;
    // Trading module: the data-provider object's time of the last provider update.
    std::function<void(TDateTime Time)> SetLastProviderUpdate;
    // Diagram: the colour palette of the diagram skin, in order.
    std::function<std::vector<int32_t>()> DiagramPalette;
    // Calculation log: a warning met while a calculation reads a series. Unset, the
    // warning goes to the event log (never to a message box).
    std::function<void(const QString& Text)> CalculationWarning;
};

TExtCondServices& ExtCondServices();

}  // namespace kx
