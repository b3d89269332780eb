// Taking the sites of another project file, with everything on them, into the current
// alternative: the other file's first alternative is read into a temporary alternative
// and its categories are copied over one step after the other. Every copied item gets a
// fresh unique id, clashing symbols get a numbered suffix, and each change is kept as an
// old-to-new entry in one map per category, which the items copied later apply to their
// references (the data classes' Handle...DataIdChange hooks).
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

class TKVBaseData;
class TKVMain;
class TKVSubData;

struct TUidMap {
    uint32_t oldUID = 0;
    uint32_t newUID = 0;
    QString oldSymbol;
    QString newSymbol;
};

class TUidMapList {
public:
    void AddEntry(uint32_t aOldUID, uint32_t aNewUID, const QString& aOldSymbol, const QString& aNewSymbol);
    // The new id of the first entry for aOldUID; 0 when there is none.
    uint32_t GetNewUid(uint32_t aOldUID) const;
    int32_t Count() const { return int32_t(FItems.size()); }
    const TUidMap& Items(int32_t Ndx) const { return FItems.at(size_t(Ndx)); }
    // Drops the entries from Count on (a step that failed takes its entries back).
    void Truncate(int32_t Count);

private:
    std::vector<TUidMap> FItems;
};

struct TMergeStep {
    TMergeStep(const QString& ACategory, std::function<void()> AProc) : Category(ACategory), Proc(std::move(AProc)) {}
    QString Category;
    std::function<void()> Proc;
};

class TSitesMerger {
public:
    // aBaseKVMain: the target (the open project's current alternative); aNewKVMain: the
    // temporary alternative that holds the other file. Neither is owned.
    TSitesMerger(TKVMain& aBaseKVMain, TKVMain& aNewKVMain);

    // Runs the twelve steps; true when none failed (the failure is shown here). A step
    // that fails is taken back: what it inserted is deleted again and its map entries go.
    bool Merge();

    // The categories of the steps that failed, in order (empty after a clean merge).
    const QStringList& FailedSteps() const { return FFailed; }
    // The twelve steps in their order (the progress counts them).
    static QStringList StepCategories();

    const TUidMapList& WeatherDataMap() const { return FWeatherDataMap; }
    const TUidMapList& SiteDataMap() const { return FSiteDataMap; }
    const TUidMapList& TransDataMap() const { return FTransDataMap; }
    const TUidMapList& FuelDataMap() const { return FFuelDataMap; }
    const TUidMapList& DemandDataMap() const { return FDemandDataMap; }
    const TUidMapList& ECUDataMap() const { return FECUDataMap; }
    const TUidMapList& ElMarketDataMap() const { return FElMarketDataMap; }

private:
    void MergeExternalConditions();
    void MergeTimeSeriesFullUpdate();
    void MergeSites();
    void MergeTransmissions();
    void MergeFuels();
    void MergeMarkets();
    void MergeDemands();
    void MergeECUs();
    void MergeStorages();
    void MergeEnvironment();
    void MergeEconomy();

    // Copies Source (a node of the other file) under Parent of the current alternative
    // and records the new node for taking the step back.
    TKVSubData* Copy(TKVSubData& Source, TKVSubData& Parent);
    // The step's inserted nodes deleted again, last first; the maps back to their sizes.
    void Undo(const std::vector<int32_t>& MapSizes);
    std::vector<int32_t> MapSizes() const;
    // The site an item of the other file stands on in the current project: the site map's
    // new id for its first diagram component's site; its own components follow.
    void TakeSiteFromComponent(TKVBaseData& Item);
    // The diagram puts the next copied component on the item's own site.
    void PlaceNextOnSiteOf(TKVBaseData& Item);

    TKVMain& FBaseKVMain;
    TKVMain& FNewKVMain;
    TUidMapList FWeatherDataMap, FSiteDataMap, FTransDataMap, FFuelDataMap, FDemandDataMap, FECUDataMap,
        FElMarketDataMap;
    // The unique ids of the nodes the running step inserted at the top of their copy.
    std::vector<uint32_t> FInserted;
    QStringList FFailed;
};

// Applies every entry of Map, in order, through the hook Hook of Item.
enum class TMapKind { Site, Weather, Fuel, Demand, ECU, ElMarket };
void ApplyUidMap(TKVBaseData& Item, const TUidMapList& Map, TMapKind Kind);

// What the load-sites command does once a file is chosen: refuses a missing file and a
// file of another program version, reads the file's first alternative into a temporary
// alternative (the current project keeps its identification, meta information and
// calculated flag) and merges its sites into the current alternative; every outcome is
// told in a message box. True when the sites were merged.
bool LoadSitesFromProjectFile(const QString& FileName);

}  // namespace kx
