/*
 * Sets up the group windows through defaults: the base constructor fills in those for time series
 * and adds two online entries to the menu, and the derived constructors overwrite what differs.
 * SetUpMenuLocal and LoadItemClick read these fields when they run, so they work for all three
 * windows without knowing which one they serve. Calls to other modules go through hooks that are
 * tested before use.
 */
#include "timeseries/ui/ExtCondBaseForms.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "foundation/QELDialogs.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ui/TimeSeriesUi.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>

namespace kx {

TExtCondTimeSeriesBaseForm::TExtCondTimeSeriesBaseForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("ExtCondTimeSeriesBaseForm"));
    DefName = QStringLiteral("Time series");
    DefFormClassName = QStringLiteral("TExtCondWeatherForm");
    DefDataClassName = QStringLiteral("TExtCondWeather");
    FileExt = QStringLiteral("kxw");
    DefSubType = 10;
    FNewLevel = true;
    QMenu* menu = PopupMenu();
    QAction* meteo = menu->addAction(QStringLiteral("Load Meteorological time series"));
    meteo->setObjectName(QStringLiteral("AddtimeseriesOnlineNCAR1"));
    // The hook and the calculation are looked up at the click, not when the menu is built, so
    // either may be set later; if one is absent the click does nothing.
    connect(meteo, &QAction::triggered, this, [] {
        TExtCondCalc* ext = GetExtCondCalc();
        if (ExtCondFormHooks().AddOnlineClimateTimeSeries && ext)
            ExtCondFormHooks().AddOnlineClimateTimeSeries(ext->GetTimeSeriesSubData());
    });
    QAction* online = menu->addAction(QStringLiteral("Load Online time series"));
    online->setObjectName(QStringLiteral("LoadTimeSeriesOnlineData"));
    connect(online, &QAction::triggered, this, [] {
        if (ExtCondFormHooks().ShowOnlineTimeSeries) ExtCondFormHooks().ShowOnlineTimeSeries();
    });
}

void TExtCondTimeSeriesBaseForm::SetUpMenuLocal()
{
    // The base runs first, so the visibilities set below are the ones that last. FGroups and
    // FOnlineLoads are read here rather than in the constructor, because derived constructors
    // change them after the base constructor has finished.
    TKVBaseSiteForm::SetUpMenuLocal();
    for (const char* name : {"meOverview", "CopyItem", "RenameItem", "DeleteItem", "SaveItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
    if (QAction* a = MenuItem(QStringLiteral("Addnewgroup1"))) a->setVisible(FGroups);
    // The online loads need the online data client.
    MenuItem(QStringLiteral("AddtimeseriesOnlineNCAR1"))
        ->setVisible(FOnlineLoads && bool(ExtCondFormHooks().AddOnlineClimateTimeSeries));
    MenuItem(QStringLiteral("LoadTimeSeriesOnlineData"))
        ->setVisible(FOnlineLoads && bool(ExtCondFormHooks().ShowOnlineTimeSeries));
}

void TExtCondTimeSeriesBaseForm::LoadItemClick()
{
    // With the time-series defaults the filter reads "Time series|*.kxw|".
    TKVSubData* node = Load(DefName + QStringLiteral("|*.") + FileExt + QStringLiteral("|"), FileExt,
                            QStringLiteral("Save") + FileExt, FNewLevel, true, DefDataClassName, DefFormClassName,
                            nullptr);
    // Series and functions share the extension and the data class, so the form class name is what
    // tells them apart: a node naming TTSfunctionsfrm is turned away by the time-series window. A
    // null node means nothing was loaded and needs no message.
    if (!node || node->FormClassName == DefFormClassName) return;
    GetQelDialogs()->MessageDlg(QStringLiteral("The loaded data does not match the type you selected to load"),
                                mtInformation, {mbOK}, 0);
    if (TKVMain* alt = Alternative()) alt->DelData(node, false);
}

TExtCondTimeSeriesFunctionsBaseForm::TExtCondTimeSeriesFunctionsBaseForm(QWidget* parent)
    : TExtCondTimeSeriesBaseForm(parent)
{
    setObjectName(QStringLiteral("ExtCondTimeSeriesFunctionsBaseForm"));
    DefName = QStringLiteral("Time series function");
    DefFormClassName = QStringLiteral("TTSfunctionsfrm");
    DefSubType = 15;
    FOnlineLoads = false;
}

TExtCondIndexesBaseForm::TExtCondIndexesBaseForm(QWidget* parent) : TExtCondTimeSeriesBaseForm(parent)
{
    setObjectName(QStringLiteral("ExtCondIndexesBaseForm"));
    DefName = QStringLiteral("Index");
    DefFormClassName = QStringLiteral("TEconomyIndexForm");
    DefDataClassName = QStringLiteral("TIndexData");
    FileExt = QStringLiteral("ein");
    DefSubType = 20;
    FOnlineLoads = false;
    FGroups = false;
}

void TExtCondIndexesBaseForm::AddItemClick()
{
    TExtCondTimeSeriesBaseForm::AddItemClick();
    if (ExtCondFormHooks().RefreshEconomyRibbon) ExtCondFormHooks().RefreshEconomyRibbon();
}

void TExtCondIndexesBaseForm::LoadItemClick()
{
    // The base gives no result, so the ribbon is also rebuilt after a load that was cancelled or
    // refused.
    TExtCondTimeSeriesBaseForm::LoadItemClick();
    if (ExtCondFormHooks().RefreshEconomyRibbon) ExtCondFormHooks().RefreshEconomyRibbon();
}

}  // namespace kx
