/*
 * Builds the kinds a plant can be given, combines them into test plants, picks the part of those
 * plants that the suite runs, and states where a dispatch may cost more than the optimum.
 * ComposedKinds feeds ComposedPlants, and SuiteComposedCases reads both. The kinds, the plants and
 * the rules are function-local statics, built at the first call and then shared by reference, so
 * an index into the plants keeps its meaning for the whole run. That index follows from the order
 * of the kinds and of the loops here, so a new kind or a moved loop renumbers plants and can
 * change the suite's choice.
 */
#include "tests/app/ComposedPlant.h"

#include "units/StStorageFuelData.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

namespace kx::test {

namespace {

// The plant every composition starts from: boiler 1 and the CHP unit on site 1 with its
// heat and electricity demand, on spot (the kinds' own plant, GeneratedKinds).
TGeneratedPlant ComposedBase()
{
    TGeneratedPlant p = GeneratedPlant(4096);
    p.ElecDemand = true;
    return p;
}

// The prefix alone decides the role. A kind such as "rejection: Heat rejection" matches none and
// becomes rOther, which puts it in pairs and behind the line but in no triple.
TComposedKind::TRole RoleOf(const QString& Kind)
{
    if (Kind.startsWith(QLatin1String("unit: "))) return TComposedKind::rProducer;
    if (Kind.startsWith(QLatin1String("demand: "))) return TComposedKind::rDemand;
    if (Kind.startsWith(QLatin1String("store: "))) return TComposedKind::rStore;
    return TComposedKind::rOther;
}

// The kinds whose units the CHP unit is: it stands where they do.
bool MovesTheChp(const QString& Kind)
{
    return Kind == QLatin1String("unit: CHP") || Kind == QLatin1String("rejection: Heat rejection");
}

}  // namespace

namespace {
// Joined names are split and compared whole, so a kind whose text only begins another kind's text
// is not found by mistake. Line names carry their setting after the site, hence the second test:
// "unit: CHP on site 2, a power line" holds "unit: CHP".
bool NameHolds(const QString& Name, const QString& Kind)
{
    return Name.split(QLatin1String(" + ")).contains(Kind) || Name.startsWith(Kind + QLatin1String(" on site 2"));
}
}  // namespace

// The names in Also count like the plant's own, so a plant that stands for several compositions
// answers for the kinds of each, but only within the group asked for.
bool TComposedPlant::Holds(const QString& Kind, const QString& InGroup) const
{
    if (Group == InGroup && NameHolds(Name, Kind)) return true;
    for (const auto& [group, name] : Also)
        if (group == InGroup && NameHolds(name, Kind)) return true;
    return false;
}

const std::vector<TComposedKind>& ComposedKinds()
{
    static const std::vector<TComposedKind> kinds = [] {
        std::vector<TComposedKind> k;
        for (const TGeneratedKind& g : GeneratedKinds()) {
            // A kind without an Add cannot be put on a plant, and calling an empty std::function
            // would throw, so it is dropped before any composition sees it.
            if (!g.Add) continue;
            if (g.Kind == QLatin1String("demand: dtElectricity")) {
                // On the kinds' site: site 1's demand of the base plant goes there.
                k.push_back({g.Kind,
                             [](TGeneratedPlant& P) {
                                 P.ElecDemand = true;
                                 P.ElecDemandSite = P.KindSite;
                             },
                             TComposedKind::rDemand});
                continue;
            }
            k.push_back({g.Kind, g.Add, RoleOf(g.Kind)});
        }
        for (int32_t t = 0; t < int32_t(CapacityTypeDisplayTexts().size()); ++t) {
            // Capacity types without a generated store kind are passed over, so the type numbers
            // of the stores may have gaps.
            if (!GeneratedStoreKind(t)) continue;
            const QString key = CapacityTypeToKeyText(t);
            // The type and its key are captured by value because the function is kept in the
            // static list and called long after this loop has ended.
            k.push_back({QStringLiteral("store: ") + key,
                         [t, key](TGeneratedPlant& P) {
                             TGeneratedStore s;
                             s.CapacityType = t;
                             s.Site = P.KindSite;
                             // The number counts the stores already on the plant, which keeps two
                             // stores apart by name: beside one existing store, the key "Simple"
                             // gives "Simple store 2".
                             s.Name = QStringLiteral("%1 store %2").arg(key).arg(P.Stores.size() + 1);
                             P.Stores.push_back(s);
                         },
                         TComposedKind::rStore});
        }
        return k;
    }();
    return kinds;
}

const std::vector<TComposedPlant>& ComposedPlants()
{
    static const std::vector<TComposedPlant> plants = [] {
        std::vector<TComposedPlant> out;
        std::map<QString, size_t> seen;  // a plant's description, its place
        // out.size() is read before the push, so it is the index the new plant will get. The first
        // plant is stored under 0, and a later one with the same description finds 0 and only adds
        // its name to out[0].Also. Two plants are told apart by Describe() alone: a difference it
        // does not mention would merge them.
        const auto add = [&](const QString& Group, const QString& Name, const TGeneratedPlant& P) {
            // Two compositions that make the same plant are one; the later ones stay named
            // with it.
            const auto [at, isNew] = seen.emplace(P.Describe(), out.size());
            if (isNew)
                out.push_back({Group, Name, P, {}});
            else
                out[at->second].Also.push_back({Group, Name});
        };
        const std::vector<TComposedKind>& kinds = ComposedKinds();
        // Starting b after a gives each unordered pair once and no kind with itself: 4 kinds make
        // 6 pairs. Tests look plants up by name, so the order of the two kinds in the name
        // matters.
        for (size_t a = 0; a < kinds.size(); ++a)
            for (size_t b = a + 1; b < kinds.size(); ++b) {
                TGeneratedPlant p = ComposedBase();
                kinds[a].Add(p);
                kinds[b].Add(p);
                add(QStringLiteral("pair"), kinds[a].Kind + QStringLiteral(" + ") + kinds[b].Kind, p);
            }
        for (const TComposedKind& s : kinds) {
            if (s.Role != TComposedKind::rStore) continue;
            for (const TComposedKind& u : kinds) {
                if (u.Role != TComposedKind::rProducer) continue;
                for (const TComposedKind& d : kinds) {
                    if (d.Role != TComposedKind::rDemand) continue;
                    // Add changes the plant in place, so each composition starts from a fresh
                    // base.
                    TGeneratedPlant p = ComposedBase();
                    s.Add(p);
                    u.Add(p);
                    d.Add(p);
                    add(QStringLiteral("triple"), s.Kind + QStringLiteral(" + ") + u.Kind + QStringLiteral(" + ") + d.Kind,
                        p);
                }
            }
        }
        // The settings are the outer loops, so each kind first appears without a power line and
        // with transmit ticked. SuiteComposedCases falls back on that first entry.
        for (const bool powerLine : {false, true})
            for (const bool transmit : {true, false})
                for (const TComposedKind& k : kinds) {
                    TGeneratedPlant p = ComposedBase();
                    p.TwoSites = true;
                    // The sites must be set before Add runs: the store kinds and the electricity
                    // demand copy KindSite at that moment and would otherwise stay at the earlier
                    // site.
                    p.KindSite = 1;
                    if (MovesTheChp(k.Kind)) p.ChpSite = 1;
                    p.PowerLine = powerLine;
                    p.KindTransmit = transmit;
                    k.Add(p);
                    // The site must follow the kind directly and the settings come after it,
                    // because NameHolds compares the beginning of the name.
                    add(QStringLiteral("line"),
                        k.Kind + QStringLiteral(" on site 2") +
                            (powerLine ? QStringLiteral(", a power line") : QString()) +
                            (transmit ? QString() : QStringLiteral(", transmit unticked")),
                        p);
                }
        // Stores of heat with charging limits at site 1: of two efficiencies in either order
        // of entry, with losses (alone and beside a lossless one, and three of them), ending
        // full or half full; beside a store on the heat node; a battery of its own
        // efficiency.
        const auto store = [](int32_t Type, const QString& Name, bool Losses = false, double In = 0, double Out = 0,
                              double End = -1) {
            TGeneratedStore s;
            s.CapacityType = Type;
            s.Name = Name;
            s.Losses = Losses;
            s.InletEfficiency = In;
            s.OutletEfficiency = Out;
            s.EndContent = End;
            return s;
        };
        // Looks the type up by its key, so the plants below do not depend on the numbering. An
        // unknown key throws, which leaves the static list unbuilt, and the next call starts
        // building it again.
        const auto typeOf = [](const char* Key) {
            for (int32_t t = 0; t < int32_t(CapacityTypeDisplayTexts().size()); ++t)
                if (CapacityTypeToKeyText(t) == QLatin1String(Key)) return t;
            throw std::runtime_error(std::string("no capacity type ") + Key);
        };
        const int32_t simple = typeOf("Simple");
        struct TStorePlant {
            const char* Name;
            std::vector<TGeneratedStore> Stores;
        };
        // The wanted end contents are taken from the kind's capacity, so full and half full stay
        // true if that capacity changes.
        const double full = GeneratedStoreKind(simple)->Capacity;
        const std::vector<TStorePlant> storePlants = {
            {"two stores of 95 % and of 80 / 85 %",
             {store(simple, "Store a"), store(simple, "Store b", false, 80, 85)}},
            {"two stores of 80 / 85 % and of 95 %",
             {store(simple, "Store a", false, 80, 85), store(simple, "Store b")}},
            {"a lossy store", {store(simple, "Store a", true)}},
            {"a lossy store and a lossless one", {store(simple, "Store a", true), store(simple, "Store b")}},
            {"three lossy stores",
             {store(simple, "Store a", true), store(simple, "Store b", true, 90, 90),
              store(simple, "Store c", true, 80, 85)}},
            {"a lossy store that ends full", {store(simple, "Store a", true, 0, 0, full)}},
            {"a store that ends half full", {store(simple, "Store a", false, 0, 0, full / 2)}},
            {"a store on the heat node and one of 80 / 85 %",
             {store(typeOf("Volume"), "Store a"), store(simple, "Store b", false, 80, 85)}},
            {"a battery of 90 %", {store(typeOf("Battery"), "Store a", false, 90, 90)}},
        };
        for (const TStorePlant& s : storePlants) {
            TGeneratedPlant p = ComposedBase();
            p.Stores = s.Stores;
            add(QStringLiteral("stores"), QLatin1String(s.Name), p);
        }
        return out;
    }();
    return plants;
}

std::vector<TComposedCase> SuiteComposedCases()
{
    // A pair or a triple joins the suite where it holds a kind of its group that no plant
    // chosen before holds; of the line plants each kind's one, its setting (the power
    // line, the transmit choice) turning from kind to kind; every store plant. The order
    // of the plants fixes the choice; every other case runs at 15-minute steps.
    const std::vector<TComposedPlant>& plants = ComposedPlants();
    const std::vector<TComposedKind>& kinds = ComposedKinds();
    std::vector<int> chosen;
    std::set<std::pair<QString, QString>> held;  // the group and a kind
    std::map<QString, std::vector<int>> lines;   // a kind's line plants
    for (size_t i = 0; i < plants.size(); ++i) {
        const TComposedPlant& c = plants[i];
        // Line plants wait for the second pass, which chooses by kind. Pairs and triples are added
        // before them, so a plant whose group is "line" has no pair or triple among its other
        // names and skipping the rest loses nothing.
        if (c.Group == QLatin1String("line")) {
            for (const TComposedKind& k : kinds)
                if (c.Holds(k.Kind, c.Group)) lines[k.Kind].push_back(int(i));
            continue;
        }
        bool adds = c.Group == QLatin1String("stores");
        // The loops run to the end even once the plant is chosen, so that all its kinds are marked
        // as held. With kinds A, B and C, A + B is chosen for both, A + C for C, and B + C brings
        // nothing new.
        for (const char* g : {"pair", "triple"})
            for (const TComposedKind& k : kinds)
                if (c.Holds(k.Kind, QLatin1String(g)) && held.insert({QLatin1String(g), k.Kind}).second) adds = true;
        if (adds) chosen.push_back(int(i));
    }
    int turn = 0;
    std::set<int> picked;
    for (const TComposedKind& k : kinds) {
        const auto it = lines.find(k.Kind);
        if (it == lines.end()) continue;
        // A kind behind the line in a plant picked for a kind before it is held there.
        if (std::any_of(it->second.begin(), it->second.end(), [&](int I) { return picked.count(I) > 0; })) continue;
        // Stands in when none of the kind's line plants has the setting whose turn it is.
        int pick = it->second.front();
        for (const int i : it->second) {
            const TGeneratedPlant& p = plants[size_t(i)].Plant;
            // The setting is coded as 2 for the power line plus 1 for transmit unticked. Turn 0
            // wants neither, turn 1 unticked only, turn 2 the power line only, turn 3 both, and
            // turn 4 starts again at 0.
            if ((p.PowerLine ? 2 : 0) + (p.KindTransmit ? 0 : 1) == turn % 4) pick = i;
        }
        // Only a kind that picks a plant moves the turn on, so skipped kinds use up no setting.
        ++turn;
        picked.insert(pick);
        chosen.push_back(pick);
    }
    // The line picks were appended in the order of the kinds. Sorting first makes the step lengths
    // alternate along the plant indexes.
    std::sort(chosen.begin(), chosen.end());
    std::vector<TComposedCase> cases;
    // The size is read before the push, so the first case gets 60 minutes and the second 15. One
    // more chosen plant therefore swaps the step length of every case after it.
    for (const int i : chosen) cases.push_back({i, cases.size() % 2 == 0 ? 60 : 15});
    return cases;
}

const std::vector<TComposedRule>& ComposedRules()
{
    // True as soon as one store that is not for electricity satisfies F. The rules outlive this
    // local function object, so they capture it by copy.
    const auto heatStores = [](const TGeneratedPlant& P, const std::function<bool(const TGeneratedStore&,
                                                                                  const TGeneratedStoreKind&)>& F) {
        for (const TGeneratedStore& s : P.Stores)
            if (const TGeneratedStoreKind* k = GeneratedStoreKind(s.CapacityType); k && !k->Electricity && F(s, *k))
                return true;
        return false;
    };
    // The test searches the README section for each Readme text with its whitespace collapsed, so
    // wording must be changed in both places. Bounds are shares of the optimum (0.015 is 1.5 %),
    // and where several rules apply the comparison takes the largest, not their sum.
    static const std::vector<TComposedRule> rules = {
        {"a store with charging limits beside a store on the heat node of a site a line joins to its site, or of "
         "its own site beside a unit with a minimum load (planned on the grid): the schedule prices each step's "
         "heat by the merit order at the demand, which that store's flows change unseen",
         "Beside a store on the heat node of a site a line joins to it",
         [heatStores](const TGeneratedPlant& P) {
             // S has charging limits (Power above 0) and T has none, so a store never pairs with
             // itself. Sites 0 and 1 differ by 1 and qualify; two stores on the same site qualify
             // only if the CHP unit has a minimum load.
             return heatStores(P, [&](const TGeneratedStore& S, const TGeneratedStoreKind& K) {
                 return K.Power > 0 && heatStores(P, [&](const TGeneratedStore& T, const TGeneratedStoreKind& L) {
                            return L.Power == 0 && (T.Site != S.Site ? std::abs(T.Site - S.Site) <= 1 : P.ChpMinLoad);
                        });
             });
         },
         0.015},
        {"a store on the heat node of a site whose cheap heat comes over a line: on the priority path only the "
         "site's own units charge it",
         "is charged only by its own site's units, never by heat that comes over a line",
         [heatStores](const TGeneratedPlant& P) {
             return heatStores(P, [](const TGeneratedStore& S, const TGeneratedStoreKind& K) {
                 // Sites count from 0, so this means any site but the first.
                 return K.Power == 0 && S.Site > 0;
             });
         },
         0.09},
        {"an electrolyser beside a hydrogen store meets each step's rest by part load", "electrolyser beside a hydrogen store",
         [](const TGeneratedPlant& P) { return P.Hydrogen > 1; }, 0.02},
    };
    return rules;
}

}  // namespace kx::test
