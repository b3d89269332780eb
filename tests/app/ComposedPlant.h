// Plants composed from the kinds of the program's registers (GeneratedKinds) and the
// store kinds of its capacity types: two kinds at a time at one site, a store kind beside
// a producer and a demand carrier, each kind at a second site behind the heat line (with
// the transmit choice ticked and unticked, and with electricity restricted to its sites
// and a power line), and stores of different efficiencies, losses and wanted end
// contents. Each plant is a TGeneratedPlant, made by BuildGeneratedPlant as the editors
// leave it and solved by the reference as GeneratedPlantProblem gives it.
#pragma once

#include "tests/app/GeneratedPlant.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace kx::test {

// A kind to compose: the registers' ways (GeneratedKinds) and "store: <capacity type
// key>" for each store kind. Add puts the kind on the plant's KindSite.
struct TComposedKind {
    enum TRole { rOther, rProducer, rDemand, rStore };
    QString Kind;
    std::function<void(TGeneratedPlant&)> Add;
    TRole Role = rOther;
};
const std::vector<TComposedKind>& ComposedKinds();

struct TComposedPlant {
    QString Group;  // "pair", "triple", "line", "stores"
    QString Name;   // the kinds and where and how they stand
    TGeneratedPlant Plant;  // the whole year, hourly, on the priority path
    // The other compositions that make the same plant: their group and name.
    std::vector<std::pair<QString, QString>> Also;
    // Whether a composition of the plant in the group holds the kind.
    bool Holds(const QString& Kind, const QString& InGroup) const;
};
// Every composed plant once (plants the kinds make alike are one): every pair of kinds on
// site 1 beside site 1's electricity demand, every store kind with every producer and
// every demand carrier, every kind on site 2 behind the heat line with its transmit
// choice ticked and unticked, with and without a power line of restricted electricity,
// and the store plants.
const std::vector<TComposedPlant>& ComposedPlants();

// The plants the suite runs, by index into ComposedPlants(): a fixed choice in which
// every kind stands in a pair, beside a store and a demand carrier, and behind the line
// in each setting at least once, and every store plant; each on the weeks its comparison
// needs (SetComparisonWeeks), every other one at 15-minute steps.
struct TComposedCase {
    int Plant;
    int StepMinutes;
};
std::vector<TComposedCase> SuiteComposedCases();
// Where the priority path may lie above the least-cost dispatch of a plant: the rule of
// the priority dispatch, the words of the README's "What it does not do" that name it,
// and the bound it stays within (relative to the optimum).
struct TComposedRule {
    const char* Rule;
    const char* Readme;
    std::function<bool(const TGeneratedPlant&)> Applies;
    double Bound;
};
const std::vector<TComposedRule>& ComposedRules();

}  // namespace kx::test
