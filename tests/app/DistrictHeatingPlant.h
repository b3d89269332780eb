// The reference dispatch of the district-heating example (examples/DistrictHeatingPlant.h):
// the same hourly series as the project, solved in python (tests/data/plant_lp/plant_lp.py).
#pragma once

#include "examples/DistrictHeatingPlant.h"
#include "tests/app/PlantFixture.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <vector>

namespace kx::test {

// The reference's problem for the plant: the optimum (with the store when asked for),
// or with Order (unit indexes: 0 boiler, 1 CHP) the dispatch of that fixed order.
QJsonObject DistrictHeatingProblem(const TDistrictHeatingOptions& Options, const std::vector<int>& Order = {});
// Runs the reference on Problem; an empty object and Error when it fails.
QJsonObject SolveDistrictHeatingReference(const QJsonObject& Problem, QString& Error);

}  // namespace kx::test
