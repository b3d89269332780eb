#include "tests/app/TwoSitePlant.h"

#include <QtCore/QJsonArray>

namespace kx::test {

QJsonObject TwoSiteProblem(const std::vector<int>& Order, double LineCapacity)
{
    const TTwoSiteSeries& s = TwoSiteSeries();
    QJsonObject p;
    p["start"] = QStringLiteral("%1-01-01").arg(tsp::Year);
    p["spot"] = JsonArray(s.Spot);
    p["gas_price"] = tsp::GasPrice;
    p["sites"] = QJsonArray{QJsonObject{{"name", "Site 1"}, {"demand", JsonArray(s.Demand[0])}},
                            QJsonObject{{"name", "Site 2"}, {"demand", JsonArray(s.Demand[1])}}};
    const auto unit = [](int U, double QMax, double Gas, double Elec) {
        return QJsonObject{{"name", tsp::UnitName(U)}, {"site", tsp::UnitSite[size_t(U)]}, {"qmax", QMax},
                           {"gas", Gas}, {"elec", Elec}};
    };
    p["units"] = QJsonArray{unit(tsp::uHeatPump, tsp::HeatPumpHeat, 0, -1 / tsp::HeatPumpCop),
                            unit(tsp::uBoiler1, tsp::Boiler1Heat, 1 / tsp::Boiler1Efficiency, 0),
                            unit(tsp::uBoiler2, tsp::Boiler2Heat, 1 / tsp::Boiler2Efficiency, 0),
                            unit(tsp::uElBoiler, tsp::ElBoilerHeat, 0, -1 / tsp::ElBoilerEfficiency)};
    // The line as the bridge hands it to the engine (bridge/EngDataTransmissions.cpp): each
    // direction of a two-way line carries half the loss, taken at its receiving site in
    // every hour, and may carry the capacity plus the whole loss.
    const double maxFlow = LineCapacity + tsp::LineLoss, loss = tsp::LineLoss / 2;
    p["lines"] = QJsonArray{QJsonObject{{"name", tsp::Line}, {"a", 0}, {"b", 1}, {"max_ab", maxFlow},
                                        {"max_ba", maxFlow}, {"loss_ab", loss}, {"loss_ba", loss}}};
    if (!Order.empty()) SetFixedOrder(p, Order);
    return p;
}

QJsonObject SolveTwoSiteReference(const QJsonObject& Problem, QString& Error)
{
    return SolveReference(QStringLiteral("plant_lp/two_site_lp.py"), Problem, Error);
}

}  // namespace kx::test
