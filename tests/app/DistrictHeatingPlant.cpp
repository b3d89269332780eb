#include "tests/app/DistrictHeatingPlant.h"

#include <QtCore/QJsonArray>

namespace kx::test {

QJsonObject DistrictHeatingProblem(const TDistrictHeatingOptions& Options, const std::vector<int>& Order)
{
    const TDistrictHeatingSeries& s = DistrictHeatingSeries();
    QJsonObject p;
    p["start"] = QStringLiteral("%1-01-01").arg(dh::Year);
    p["demand"] = JsonArray(s.Demand);
    // Under the one-period tariff every hour sells at the tariff's price.
    p["spot"] = Options.TariffMarket ? JsonArray(std::vector<double>(s.Spot.size(), dh::TariffPrice)) : JsonArray(s.Spot);
    p["gas_price"] = dh::GasPrice;
    p["units"] = QJsonArray{
        QJsonObject{{"name", dh::Boiler}, {"qmax", dh::BoilerHeat}, {"gas", 1 / dh::BoilerEfficiency}, {"elec", 0}},
        QJsonObject{{"name", dh::Chp}, {"qmax", dh::ChpHeat}, {"gas", dh::ChpGas / dh::ChpHeat}, {"elec", dh::ChpPowerToHeat}},
    };
    if (!Order.empty()) {
        SetFixedOrder(p, Order);
    } else if (Options.WithStore) {
        // A heat store on the site's heat node has no charging limit of its own; with its
        // limits on it charges and discharges through its inlet and outlet (95 % each, the
        // editor's efficiencies).
        QJsonObject store{{"capacity", dh::StoreCapacity}, {"power", 1e6}, {"end_empty", false}};
        if (Options.StoreLossAtFull > 0) {
            store["loss_full"] = Options.StoreLossAtFull;
            store["loss_empty"] = Options.StoreLossAtEmpty;
        }
        if (Options.StoreChargePower > 0) {
            store["power"] = Options.StoreChargePower;
            store["charge_eff"] = 0.95;
            store["discharge_eff"] = 0.95;
        }
        p["store"] = store;
    }
    return p;
}

QJsonObject SolveDistrictHeatingReference(const QJsonObject& Problem, QString& Error)
{
    return SolveReference(QStringLiteral("plant_lp/plant_lp.py"), Problem, Error);
}

}  // namespace kx::test
