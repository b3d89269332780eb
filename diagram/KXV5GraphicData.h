// The diagram's shared look: the graphics data (colour lists, icon sets, custom icons
// of the user, the diagram settings and the skin-colour hook), the store of the older
// built-in pictures ("BI:" names) and the default shape of a new component per unit
// type. All three are process-wide, made by RegisterDiagram, and live on the main thread.
#pragma once

#include "document/GraphicalComponent.h"
#include "document/GraphicalTypes.h"
#include "foundation/KXAppContext.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

// A colour given as RGB hex (0xRRGGBB) in the colour values of the data (0x00BBGGRR).
constexpr int32_t RGBHex(uint32_t rgb)
{
    return int32_t(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}
QColor TColorToQColor(int32_t Color);
int32_t QColorToTColor(const QColor& Color);

// A picture file of the user's own that symbols may show.
struct TCustomIcon {
    QImage Image;
    QString Filename;  // without folder
    QString FilePath;
    bool FromFolder = false;  // found in the custom icon folder, not added from elsewhere
};

// The look of a run with the older menu bars; only ColorScheme and UseGUIToolbar apply.
struct TSilentKXV5Vars {
    bool LegacyIcons = false;
    bool OvrPics = false;
    bool OvrLines = false;
    TColorList ColorScheme = clColorful;
    bool UseGUIToolbar = false;
};

struct TUnitTypeDefaultShapeSettings {
    int32_t width = 104;
    int32_t height = 104;
    QString picFilename;
};

// A colour of the skin by name (0x00BBGGRR).
using TFetchColorFunction = std::function<int32_t(const QString& Name)>;

// An SVG or raster picture of the resources or a file, drawn into Size x Size pixels
// keeping its aspect; a null image when it cannot be read.
QImage RenderPicture(const QString& Path, int32_t Size);

// One entry of the built-in picture store.
struct TGraphicalBuildInIcon {
    QString image;        // the picture's resource path
    QString filename;     // the "BI:" name
    QString displayname;  // the display text
};

// The 37 older built-in pictures under their "BI:" names; the position is the
// ImageIndex of an icatLegacy icon. A plain store: nothing of it is shown itself.
class TGraphicalBuildInIconsForm {
public:
    TGraphicalBuildInIconsForm();
    int32_t GetPictureCount() const { return int32_t(FEntries.size()); }
    // Size x Size pixels; a null image for a position outside the store.
    QImage GetPicture(int32_t ndx, int32_t Size = 120) const;
    QString GetDisplayName(int32_t ndx) const;
    const TGraphicalBuildInIcon& GetBuildInIcon(int32_t ndx) const { return FEntries.at(size_t(ndx)); }
    // The first position of the name (letter case ignored), -1 when none.
    int32_t GetPictureIndex(const QString& filename) const;
    QImage GetPictureForFile(const QString& fName, int32_t Size = 120) const;
    QStringList GetLegacyIconNames() const;
    // One Value x Value image per entry, white behind, the picture stretched to the
    // width and centred vertically.
    std::vector<QImage> GetLegacyIconList(int32_t Value) const;

private:
    std::vector<TGraphicalBuildInIcon> FEntries;
};

class TKXV5GraphicData : public IKXV5GraphicData {
public:
    static constexpr int32_t ColorCount = 17;
    static constexpr const char* Section = "UI\\V5Graphics";

    // Reads the settings (writing the defaults back) and loads the custom icons.
    explicit TKXV5GraphicData(const TGraphicalBuildInIconsForm& Store);

    // ---- colours ------------------------------------------------------------------------
    int32_t GetColor(int32_t Index) const override;
    std::vector<int32_t> GetColors() const override;
    int32_t GetColorIndex(int32_t Color) const override;
    int32_t GetColorIndex(int32_t Color, int32_t FromList) const override;
    int32_t ExchangeColorToDefaultIndex(int32_t Color) const override;
    // The legacy colour at Color's position in the active list; black when absent.
    int32_t CurrentColorToLegacy(int32_t Color) const;
    int32_t GetRandomPalletColor() const;
    static const std::array<int32_t, ColorCount>* ColorList(int32_t List);

    // ---- icons --------------------------------------------------------------------------
    QImage GetIconFromDetails(const TPictureDetails& Details, int32_t Size = 120) const override;
    QString DefaultPictureOfUnitType(int32_t UnitType) const override;
    int32_t DefaultWidthOfUnitType(int32_t UnitType) const override;
    // The resource paths of a category 0 to 6 in list order; empty for the others.
    QStringList GetIconList(TIconCatagory iCat) const;
    const QStringList& GetIconNames(TIconCatagory iCat) const;
    QString GetIconName(TIconCatagory iCat, int32_t idx) const { return GetIconNames(iCat).at(idx); }

    // ---- custom icons -------------------------------------------------------------------
    const std::vector<TCustomIcon>& CustomIconList() const { return fCustomIconList; }
    // Throws Exception (nothing added) when the file cannot be read as a picture.
    void AddCustomIcon(const QString& filepath, bool FromFolder);
    void RemoveCustomIcon(int32_t index);
    // The files of "PicFileList" that still exist, then the custom icon folder. A file
    // that cannot be read is left out with a silent event line: start-up must go on.
    void ReloadCustomIcons();
    QString CustomIconFolder() const;

    // ---- settings and measures --------------------------------------------------------
    int32_t CornerSize() const { return fCornerSize; }
    int32_t ShapeCornerSize() const { return fShapeCornerSize; }
    int32_t LineWidth() const { return fLineWidth; }
    int32_t MaxCanvasSize() const { return fMaxCanvasSize; }
    int32_t ActiveColorList() const { return fActiveColorList; }
    void SetActiveColorList(int32_t Value);
    TGraphicalShapes DefaultKXV5Shape() const;
    void SetDefaultKXV5Shape(TGraphicalShapes Value);
    bool UseGUIToolbar() const { return fUseGUIToolbar; }
    void SetUseGUIToolbar(bool Value);
    int32_t GUIBackgroundColor() const;
    void SetGUIBackgroundColor(int32_t Value) { fGUIBackgroundColor = Value; }
    QPoint LastRightClick() const { return fLastRightClick; }
    void SetLastRightClick(QPoint Value) { fLastRightClick = Value; }
    TStatusQuantity StatusQuantity() const { return fStatusQuantity; }
    void SetStatusQuantity(TStatusQuantity Value);
    bool UseFuelBusInCurrentProject() const override { return fUseFuelBusInCurrentProject; }
    void SetUseFuelBusInCurrentProject(bool Value) { fUseFuelBusInCurrentProject = Value; }
    bool UseFuelBusDefault() const { return fUseFuelBusDefault; }
    void SetUseFuelBusDefault(bool Value);
    bool DoGraphicalLogging() const { return fDoGraphicalLogging; }
    void SetDoGraphicalLogging(bool Value);
    bool AllowLoadingSites() const { return fAllowLoadingSites; }
    void SetAllowLoadingSites(bool Value);
    // For this run only; no setting is written.
    void SetSilentSettings(const TSilentKXV5Vars& vars);

    TFetchColorFunction FetchColorFromSkinFunction;

private:
    const TGraphicalBuildInIconsForm& FStore;
    int32_t fCornerSize = 8;
    int32_t fShapeCornerSize = 10;
    int32_t fLineWidth = 3;
    int32_t fMaxCanvasSize = 3000;
    int32_t fActiveColorList = clColorful;
    int32_t fDefaultKXV5Shape = gsKXV5Circle;
    bool fUseGUIToolbar = false;
    int32_t fGUIBackgroundColor = RGBHex(0xFEFEFE);
    QPoint fLastRightClick;
    TStatusQuantity fStatusQuantity = sqReduced;
    bool fUseFuelBusInCurrentProject = false;
    bool fUseFuelBusDefault = false;
    bool fDoGraphicalLogging = false;
    bool fAllowLoadingSites = false;
    std::vector<TCustomIcon> fCustomIconList;
    std::array<QStringList, 10> fIconNames;

    void AddFolderIcons(const QString& Folder);
    void WritePicFileList() const;
};

// The program's graphics data and picture store; nullptr before RegisterDiagram.
TKXV5GraphicData* GraphicData();
TGraphicalBuildInIconsForm* GraphicalBuildInIconsForm();

bool IsBuildInIconName(const QString& name);
bool IsKXIconName(const QString& name);
QString StatusQuantityName(int32_t q);
// A null image for ccNone.
QImage ConnectionConditionIcon(TConnectionCondition c, int32_t Size = 32);
QImage ConnectionMarkerFrameIcon(int32_t Size = 32);
QString ConnectionConditionHint(int32_t c);
// The resource path of an explorer state picture 0 to 5.
QString ExplorerIconPath(int32_t Index);

// The default size and picture of a new component per unit type, the diagram's grid
// switch and the folder of the picture dialog ("Misc" settings).
class TGraphicalGlobalDefaultSettings {
public:
    static constexpr int32_t Version = 18;
    TGraphicalGlobalDefaultSettings();
    void Load();
    void Save();
    QString OpenPictureDialogPath() const { return fOpenPictureDialogPath; }
    void SetOpenPictureDialogPath(const QString& Value);
    bool ShowGrid() const { return fShowGrid; }
    void SetShowGrid(bool Value);
    static TUnitTypeDefaultShapeSettings GetShapeSettings(int32_t UnitType);

private:
    QString fOpenPictureDialogPath;
    bool fShowGrid = true;
};
TGraphicalGlobalDefaultSettings* GraphicalGlobalDefaultSettings();

}  // namespace kx
