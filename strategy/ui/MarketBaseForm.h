// The window of the "Markets" category node: its item menu adds fixed-tariff and
// day-ahead markets and, with the market module, upward and downward balancing markets;
// it loads markets from ".pop" files.
#pragma once

#include "document/ui/KVBaseSiteForm.h"
#include "sites/MarketTypes.h"
#include "sites/PriorityPeriods.h"

namespace kx {

// What a new market of an add command gets: its default name and kinds.
struct TNewMarketKind {
    QString DefaultName;
    TMarketType Kind = mtNone;
    TMainMarketType MainKind = mmtWholesale;
};
enum TAddMarketCommand { amFixedTariff, amDayAhead, amResourceMarket, amUpwardRegulation, amDownwardRegulation };
// The kinds follow the operation strategy: user-defined strategies get the user-defined kinds.
TNewMarketKind NewMarketKind(TAddMarketCommand Command, bool UserDefinedStrategy);
bool UserDefinedStrategy();

// Adds a market of the command's kind below Node (the markets category) for the resource
// FuelId (0: the default resource); null when nothing was added.
TKVBaseData* AddMarket(TKVMain& Alt, TKVSubData& Node, TAddMarketCommand Command, uint32_t FuelId);

class TMarketBaseForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TMarketBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TMarketBaseForm"); }
    void SetUpMenuLocal() override;
    void LoadItemClick() override;
    TKVBaseData* AddData() override;
    void GetData() override;
    void SetData() override;
    // Adds a market of the command's kind and opens it.
    TKVBaseData* AddMarketClick(TAddMarketCommand Command);

    QAction* miAddMarket = nullptr;
    QAction* miAddBalancing = nullptr;
};

// Registers the market editor, the markets category window and their entries.
void RegisterStrategyUi();

}  // namespace kx
