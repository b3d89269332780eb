// What the diagram asks about the data behind it: the colour, name, label, font and
// default icon of an item's symbol, the carriers it takes and gives, the texts at the
// ends of a line, the restrictions of a line to a bus and where a carrier's bus bar
// goes on a site's diagram. Every answer is computed from the current alternative's
// data at the call; nothing is cached.
#pragma once

#include "document/GraphicalComponent.h"
#include "document/GraphicalTypes.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

class TKVBaseData;

// The items of a site that give (take) a carrier; isFuelBus: through distribution bars.
using TDataListFunction = std::function<std::vector<TKVBaseData*>(uint32_t FuelID, uint32_t siteID, bool isFuelBus)>;

// v as a single-precision number: without decimals when it is whole, else with d.
QString FormatAttributeValue(double v, int32_t d);
QString FormatConnectionValue(double v);
// An empty text stays empty; a number gets its unit; anything else (a formula) "f x".
QString ConnectionLabelText(const QString& Text, const QString& Unit);

class TKXDataToGraphicalController : public IDataToGraphicalInterface {
public:
    TDataListFunction FindProducingData;
    TDataListFunction FindConsumingData;

    int32_t DataToColor(const TKVBaseData* Data) override;
    QString DataToComponentName(const TKVBaseData* Data) override;
    QString DataToAttributeLabel(const TKVBaseData* Data) override;
    int32_t DataToFontColor(const TKVBaseData* Data) override;
    TFontStyles DataToFontStyle(const TKVBaseData* Data) override;
    TPictureDetails ComponentToIconDetails(const TGraphicalComponent& Component) override;
    void SetColorOfData(TKVBaseData* Data, int32_t Color) override;
    int32_t UIDToColor(uint32_t UID) override;
    QString UIDToHintStr(uint32_t UID) override;
    uint32_t ColorToUID(int32_t Color) override;
    std::vector<TFuelColorPair> GetFuelInputColors(const TKVBaseData* Data, uint32_t SiteID) override;
    std::vector<TFuelColorPair> GetFuelOutColors(const TKVBaseData* Data, uint32_t SiteID) override;
    QString GetOutputStringOfColorID(const TGraphicalComponent* StartData, const TGraphicalComponent* EndData,
                                     uint32_t ColorUID, bool Neutral) override;
    QString GetInputStringOfColorID(const TGraphicalComponent* StartData, const TGraphicalComponent* EndData,
                                    uint32_t ColorUID, bool Neutral) override;
    TxyzPoint CalcConnectionBusPosition(const TDiagramSiteView& PresenterForm, uint32_t ColorID) override;
    TConnectionConditions GetConnectionConditions(const TKVBaseData* StartComponentData,
                                                  const TKVBaseData* EndComponentData, uint32_t ColorUID) override;

    // The base id of the owner of the item's node (350 sites, 400 fuels, 500 demands,
    // 600 units, 650 storages, 690 markets); 0 without node or owner.
    static int32_t Category(const TKVBaseData* Data);

private:
    QString EndText(const TGraphicalComponent* Own, const TGraphicalComponent* Other, uint32_t ColorUID, bool Neutral,
                    bool Input);
};

}  // namespace kx
