// The reference dispatch of the two-site example (examples/TwoSitePlant.h): the same
// hourly series as the project, solved in python (tests/data/plant_lp/two_site_lp.py).
#pragma once

#include "examples/TwoSitePlant.h"
#include "tests/app/PlantFixture.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <vector>

namespace kx::test {

// The reference's problem: the optimum, or with Order (tsp::TUnit) the dispatch of that
// fixed global order; LineCapacity in MW per direction. The fixed order assumes what a
// priority dispatch does with one priority per unit: each hour the units load in the
// order, each covers what is left of its own site's demand (with the line's loss that
// arrives there) and then, with what it has left, what is left at the other site, as
// far as the line's direction has room; no unit starts for a later one.
QJsonObject TwoSiteProblem(const std::vector<int>& Order = {}, double LineCapacity = tsp::LineCapacity);
// Runs the reference on Problem; an empty object and Error when it fails.
QJsonObject SolveTwoSiteReference(const QJsonObject& Problem, QString& Error);

}  // namespace kx::test
