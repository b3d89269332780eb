/*
 * Holds the diagram's graphics settings, colour lists and icon tables and draws pictures from
 * resources or files at a wanted size. The constructor reads the settings, fills the icon names
 * per category and loads the user's own icons; most setters afterwards change the field and write
 * the setting in one step. Colours and icons are addressed by position, so the order of the tables
 * is part of the stored data's meaning. Icon lookups end in RenderPicture, and an index or file
 * that leads nowhere gives a null image instead of an error. The default shape settings at the end
 * are a second, separate set with a version of its own.
 */
#include "diagram/KXV5GraphicData.h"

#include "foundation/KXEventMessagelog.h"
#include "foundation/QELVerRegDm.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <cmath>

namespace kx {

// The lowest byte is red: 0x000080FF gives red 255, green 128, blue 0. The top byte is dropped and
// the result is opaque.
QColor TColorToQColor(int32_t Color)
{
    return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}
// The reverse of TColorToQColor; the alpha part is lost.
int32_t QColorToTColor(const QColor& Color)
{
    return int32_t(uint32_t(Color.red()) | (uint32_t(Color.green()) << 8) | (uint32_t(Color.blue()) << 16));
}

namespace {

// The colour lists belong together by position, as CurrentColorToLegacy trades a colour for the
// one at the same place in Legacy. Moving an entry changes which colours correspond.
constexpr std::array<int32_t, 17> MonoGreen = {
    RGBHex(0x699C36), RGBHex(0x008000), RGBHex(0x9FC47B), RGBHex(0x279B27), RGBHex(0x6EAD3D), RGBHex(0xA4C639),
    RGBHex(0x519D2C), RGBHex(0x6B8E23), RGBHex(0x006400), RGBHex(0x67704D), RGBHex(0xADC871), RGBHex(0x4CAF50),
    RGBHex(0x2B803F), RGBHex(0x7ABB7A), RGBHex(0x949F86), RGBHex(0x58B26C), RGBHex(0x2E8B57)};
constexpr std::array<int32_t, 17> Colorful = {
    RGBHex(0xF4C94D), RGBHex(0xF80F00), RGBHex(0x4D4D4D), RGBHex(0xA64ADF), RGBHex(0x699C36), RGBHex(0x5189EF),
    RGBHex(0xF49322), RGBHex(0xFF6347), RGBHex(0x949F86), RGBHex(0xDA70D6), RGBHex(0x9FC47B), RGBHex(0x87CEEB),
    RGBHex(0xF68954), RGBHex(0x8B0000), RGBHex(0x4B0082), RGBHex(0xEB44B3), RGBHex(0x008000)};
// The class library's named colours: yellow, red, black, purple, green, blue, silver,
// teal, white, fuchsia, lime, aqua, olive, maroon, navy, grey, money green.
constexpr std::array<int32_t, 17> Legacy = {
    RGBHex(0xFFFF00), RGBHex(0xFF0000), RGBHex(0x000000), RGBHex(0x800080), RGBHex(0x008000), RGBHex(0x0000FF),
    RGBHex(0xC0C0C0), RGBHex(0x008080), RGBHex(0xFFFFFF), RGBHex(0xFF00FF), RGBHex(0x00FF00), RGBHex(0x00FFFF),
    RGBHex(0x808000), RGBHex(0x800000), RGBHex(0x000080), RGBHex(0x808080), RGBHex(0xC0DCC0)};
constexpr int32_t White = RGBHex(0xFFFFFF);

// The place of a name in Names is also the number of its picture file in Folder, so a new name
// goes to the end together with its file.
struct TCategoryFolder {
    const char* Folder;
    std::initializer_list<const char*> Names;
};
// Names repeat in some lists: two pictures of the same subject.
const TCategoryFolder& CategoryFolder(int32_t Cat)
{
    // The order has to follow the category numbers. In folders[4], "stores", the name at position
    // 6 is "Battery 2", and its file is stores/06.svg.
    static const TCategoryFolder folders[7] = {
        {"fuel",
         {"Natural gas pipe 3", "Natural gas pipe", "Oil", "Coal", "Steam", "Wood chips", "Wood pellets", "Biodiesel",
          "Biogas methane pipe", "Biogas methane pipe 2", "Biooil", "Diesel", "Natural gas pipe 2", "Process heat", "LNG",
          "Waste", "Empty Gas Pipe", "Pressured tank", "District heating network", "Solid material"}},
        {"chemicals",
         {"Carbon monoxide", "Carbon monoxide", "Nitrogen", "Ammonia", "Ammonia", "Nitrogen", "Carbon dioxide", "Water",
          "Oxygen", "Sulfur oxides", "Oxygen", "Hydrogen", "Water", "Methane", "Methane", "Methanol", "Carbon dioxide"}},
        {"convunits",
         {"Evacuated tube solar panel", "Flat plate solar panel", "Heat exchanger", "Heat rejection", "Heatpump",
          "Power plant", "Process heat rejection", "Solar photovoltaic", "Wind farm", "Wood boiler", "Absorption chiller",
          "Biogas plant", "Small boiler", "Boiler", "CHP", "Double biogas plant", "Small electric boiler",
          "Electirc boiler", "Electric chiller", "Electric heat pump", "Electrolyzer", "Cooling rejection",
          "Waste Incinerator", "Cooling tower", "Chimney", "Electrical cable", "Ground probe", "Incinerator",
          "Steam turbine", "Transformer", "Gas turbine", "Earth collector", "Fluidized bed"}},
        {"technical", {"Compressor", "Inverter 1", "Inverter 2", "Inverter 3", "Pump", "Transformer", "Valve", "Heat exchanger"}},
        {"stores",
         {"Cold store", "E car", "Generic store", "Hydro store", "Process heat store", "Thermal store", "Battery 2",
          "Battery store", "Battery"}},
        {"demands", {"Fuel demand", "Heat demand", "Cooling demand", "Electricity demand"}},
        {"other", {"Electricity market", "User defined", "Industrial process", "Time delay"}},
    };
    return folders[Cat];
}

// Only a dot in the last part of the path counts: "icons.svg/readme" has a slash after its last
// dot and is refused.
bool IsPictureExtension(const QString& Path)
{
    const qsizetype dot = Path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || Path.indexOf(QLatin1Char('/'), dot) >= 0) return false;
    const QString ext = Path.mid(dot);
    // Compared exactly: upper-case extensions are not taken.
    for (const char* e : {".svg", ".png", ".jpg", ".jpeg", ".img"})
        if (ext == QLatin1String(e)) return true;
    return false;
}

// Loads a picture file at its own size (SVG drawings at 120 pixels).
QImage LoadPicture(const QString& Path, QString& Error)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly)) {
        Error = f.errorString();
        return {};
    }
    const QByteArray bytes = f.readAll();
    // The content decides, not the extension: the bytes are tried as a drawing first and as a
    // raster picture after that.
    QSvgRenderer svg(bytes);
    if (svg.isValid()) {
        QSize size = svg.defaultSize();
        // A drawing that states no size is treated as square, because an empty size could not be
        // scaled in proportion.
        if (size.isEmpty()) size = QSize(120, 120);
        // The longer side becomes 120: a drawing of 200 by 100 is rendered at 120 by 60.
        size.scale(120, 120, Qt::KeepAspectRatio);
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        // The memory of a new QImage is not initialised; without the fill, the parts the drawing
        // leaves free would show garbage.
        img.fill(Qt::transparent);
        QPainter p(&img);
        svg.render(&p);
        return img;
    }
    QImage img;
    if (!img.loadFromData(bytes)) {
        Error = QStringLiteral("not a picture of a known format");
        return {};
    }
    return img;
}

}  // namespace

// Gives a square of Size by Size with the picture centred, its proportions kept and the rest
// transparent. The image is null for a size of zero or less and for a file that cannot be read.
QImage RenderPicture(const QString& Path, int32_t Size)
{
    if (Size <= 0) return {};
    QSvgRenderer svg(Path);
    QImage img(Size, Size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    if (svg.isValid()) {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        svg.setAspectRatioMode(Qt::KeepAspectRatio);
        svg.render(&p);
        return img;
    }
    QImage raster(Path);
    if (raster.isNull()) return {};
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage scaled = raster.scaled(Size, Size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Centres the scaled picture: 200 by 100 at Size 64 becomes 64 by 32 and is drawn at (0, 16).
    p.drawImage((Size - scaled.width()) / 2, (Size - scaled.height()) / 2, scaled);
    return img;
}

// ---- the built-in picture store -------------------------------------------------------

TGraphicalBuildInIconsForm::TGraphicalBuildInIconsForm()
{
    // The position in this table is the picture's index for GetPicture and for details of the
    // legacy group, so entries must not be moved or taken out.
    static const struct {
        const char* Name;
        const char* Text;
    } table[] = {{"StdGenericFuel", "Fuel"},
                 {"StdNaturalGasFuel", "Natural Gas"},
                 {"StdCoalFuel", "Coal"},
                 {"StdBioMethane", "Biogas Methane"},
                 {"StdOilFuel", "Oil"},
                 {"StdBoiler", "Boiler"},
                 {"StdElecBoiler", "Elec Boiler"},
                 {"StdUserDefined", "Fuel Consumer"},
                 {"StdCHP", "CHP"},
                 {"StdCHP1", "CHP 1"},
                 {"StdHeatStore", "Thermal store"},
                 {"StdColdStore", "Cold store"},
                 {"StdProcHeatStore", "Process heat store"},
                 {"StdHydroStore", "Hydro storage"},
                 {"StdBatteryStore", "Battery"},
                 {"StdECarsStore", "EVs"},
                 {"StdGenericStore", "Generic Storage"},
                 {"StdHeatBlowOff", "Heat rejection"},
                 {"StdProcHeatBlowOff", "Process heat rejection"},
                 {"StdCoolingBlowOff", "Cooling rejection"},
                 {"StdSolarCol", "Flat plate solar collector"},
                 {"StdSolarColTube", "Evacuated tube solar collector"},
                 {"StdPhotoVol", "Solar photovoltaic"},
                 {"StdAbsorbChill", "Absorption Chiller"},
                 {"StdHeatExchanger", "Heat Exchanger"},
                 {"StdElecChill", "Elec chiller"},
                 {"StdElecHeatPump", "Elec Heatpump"},
                 {"StdUserDefined", "User defined"},  // the same picture as position 7
                 {"StdWindFarm", "Wind farm"},
                 {"StdBiogasPlant", "Biogas Plant"},
                 {"BiogasPlantDouble", "Double Biogas Plant"},
                 {"StdHeatDemand", "Heat demand"},
                 {"StdElDemand", "Electricity demand"},
                 {"StdCoolDemand", "Cooling demand"},
                 {"StdProcHeatDemand", "Process heat demand"},
                 {"StdElMarket", "Electricity market"},
                 {"StdElectrolyzer", "Electrolyzer"}};
    for (const auto& e : table) {
        const QString name = QString::fromLatin1(e.Name);
        // "StdBoiler" at position 5 gets the file name "BI:StdBoiler" and the image
        // legacy/StdBoiler.svg. The display name is translated once, in the language active at
        // construction.
        FEntries.push_back({QStringLiteral(":/diagram/icons/legacy/%1.svg").arg(name), QStringLiteral("BI:") + name,
                            QCoreApplication::translate("KXV5GraphicData", e.Text)});
    }
}

QImage TGraphicalBuildInIconsForm::GetPicture(int32_t ndx, int32_t Size) const
{
    if (ndx < 0 || ndx >= GetPictureCount()) return {};
    return RenderPicture(FEntries[size_t(ndx)].image, Size);
}
QString TGraphicalBuildInIconsForm::GetDisplayName(int32_t ndx) const
{
    return ndx >= 0 && ndx < GetPictureCount() ? FEntries[size_t(ndx)].displayname : QString();
}
// Ignores case and answers the first match, so "BI:StdUserDefined" gives 7 and not the later entry
// 27. An unknown name gives -1, which GetPicture turns into a null image.
int32_t TGraphicalBuildInIconsForm::GetPictureIndex(const QString& filename) const
{
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].filename.compare(filename, Qt::CaseInsensitive) == 0) return int32_t(i);
    return -1;
}
QImage TGraphicalBuildInIconsForm::GetPictureForFile(const QString& fName, int32_t Size) const
{
    return GetPicture(GetPictureIndex(fName), Size);
}
QStringList TGraphicalBuildInIconsForm::GetLegacyIconNames() const
{
    QStringList names;
    for (const TGraphicalBuildInIcon& e : FEntries) names << e.displayname;
    return names;
}
// Unlike RenderPicture, this fills the full width on an opaque white ground and lets the height
// follow from the drawing's proportions.
std::vector<QImage> TGraphicalBuildInIconsForm::GetLegacyIconList(int32_t Value) const
{
    std::vector<QImage> list;
    for (const TGraphicalBuildInIcon& e : FEntries) {
        QImage bmp(Value, Value, QImage::Format_ARGB32);
        bmp.fill(Qt::white);
        QSvgRenderer svg(e.image);
        // The 1 by 1 size avoids a division by zero for a drawing without a size of its own.
        const QSize own = svg.defaultSize().isEmpty() ? QSize(1, 1) : svg.defaultSize();
        // With Value 48 a drawing of 100 by 50 gets h = 24 and top = 12. One of 50 by 100 gets h =
        // 96 and top = -24, so equal strips are cut off above and below.
        const int32_t h = int32_t(std::floor(double(Value) * own.height() / own.width()));
        // floor also rounds negative values down, where a plain cast would go towards zero: -24.5
        // becomes -25.
        const int32_t top = int32_t(std::floor((Value - h) / 2.0));
        QPainter p(&bmp);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(0, top, Value, h));
        list.push_back(bmp);
    }
    return list;
}

// ---- the graphics data ----------------------------------------------------------------

TKXV5GraphicData::TKXV5GraphicData(const TGraphicalBuildInIconsForm& Store) : FStore(Store)
{
    TQELVerReg* reg = QELVerReg();
    const QString sec = QString::fromLatin1(Section);
    fMaxCanvasSize = reg->AXReadInteger(sec, QStringLiteral("MaxCanvasSize"), 3000, true);
    fActiveColorList = reg->AXReadInteger(sec, QStringLiteral("ActiveColorList"), clColorful, true);
    fDefaultKXV5Shape = reg->AXReadInteger(sec, QStringLiteral("DefaultKXV5Shape"), gsKXV5Circle, true);
    fUseGUIToolbar = reg->AXReadBoolean(sec, QStringLiteral("UseGUIToolbar"), false, true);
    const int32_t quantity = reg->AXReadInteger(sec, QStringLiteral("StatusQuantity"), sqReduced, true);
    // A stored number outside the known range must not be cast to the enumeration, so it is
    // replaced by the reduced quantity.
    fStatusQuantity = quantity >= sqAll && quantity <= sqMinimal ? TStatusQuantity(quantity) : sqReduced;
    // The status messages follow the user's choice.
    KXAppContext().SetStatusQuantity(fStatusQuantity);
    fUseFuelBusDefault = reg->AXReadBoolean(sec, QStringLiteral("UseFuelBusDefault"), false, true);
    fDoGraphicalLogging = reg->AXReadBoolean(sec, QStringLiteral("DoGraphicalLogging"), false, true);
    fAllowLoadingSites = reg->AXReadBoolean(QStringLiteral("UI"), QStringLiteral("AllowLoadingSites"), false, true);
    // The project starts with the default; SetUseFuelBusDefault later leaves this value alone.
    fUseFuelBusInCurrentProject = fUseFuelBusDefault;
    // Fills the seven categories with built-in drawings; the legacy names come from the store and
    // the user's from ReloadCustomIcons.
    for (int32_t c = 0; c < 7; ++c)
        for (const char* n : CategoryFolder(c).Names) fIconNames[size_t(c)] << QString::fromLatin1(n);
    fIconNames[icatLegacy] = FStore.GetLegacyIconNames();
    ReloadCustomIcons();
}

// Answers nullptr for a number that is no list. SetActiveColorList accepts every number, so
// callers have to allow for it.
const std::array<int32_t, 17>* TKXV5GraphicData::ColorList(int32_t List)
{
    switch (List) {
    case clGreenMono: return &MonoGreen;
    case clColorful: return &Colorful;
    case clLegacy: return &Legacy;
    default: return nullptr;
    }
}

int32_t TKXV5GraphicData::GetColor(int32_t Index) const
{
    const auto* list = ColorList(fActiveColorList);
    if (!list) return White;
    // Larger positions start again from the front: with 17 colours, index 18 gives position 1.
    // Negative ones give the first colour.
    return (*list)[size_t(Index <= 0 ? 0 : Index % ColorCount)];
}
std::vector<int32_t> TKXV5GraphicData::GetColors() const
{
    const auto* list = ColorList(fActiveColorList);
    return list ? std::vector<int32_t>(list->begin(), list->end()) : std::vector<int32_t>{};
}
int32_t TKXV5GraphicData::GetColorIndex(int32_t Color) const { return GetColorIndex(Color, fActiveColorList); }
int32_t TKXV5GraphicData::GetColorIndex(int32_t Color, int32_t FromList) const
{
    const auto* list = ColorList(FromList);
    if (!list) return -1;
    // Whole colour values, no tolerance; the top byte is no part of the colour.
    for (int32_t i = 0; i < ColorCount; ++i)
        if ((*list)[size_t(i)] == (Color & 0xFFFFFF)) return i;
    return -1;
}
// Searches the Legacy list whichever list is active; -1 when the colour is not in it.
int32_t TKXV5GraphicData::ExchangeColorToDefaultIndex(int32_t Color) const { return GetColorIndex(Color, clLegacy); }
// Takes the place in the active list over to Legacy: with Colorful active, 0xF80F00 at position 1
// becomes red, 0xFF0000. A colour outside the active list answers 0, which is black.
int32_t TKXV5GraphicData::CurrentColorToLegacy(int32_t Color) const
{
    const int32_t i = GetColorIndex(Color);
    return i < 0 ? 0 : Legacy[size_t(i)];
}
int32_t TKXV5GraphicData::GetRandomPalletColor() const
{
    // bounded excludes its upper limit, so the index stays within the list.
    return GetColor(int32_t(QRandomGenerator::global()->bounded(ColorCount)));
}

QStringList TKXV5GraphicData::GetIconList(TIconCatagory iCat) const
{
    QStringList paths;
    // User icons and legacy pictures have no numbered files in these folders and answer an empty
    // list.
    if (iCat < icatFuel || iCat >= icatUser) return paths;
    const TCategoryFolder& f = CategoryFolder(iCat);
    // Builds the paths from the positions, padded to two digits: position 3 of "fuel" is
    // fuel/03.svg.
    for (int32_t i = 0; i < int32_t(f.Names.size()); ++i)
        paths << QStringLiteral(":/diagram/icons/%1/%2.svg").arg(QLatin1String(f.Folder)).arg(i, 2, 10, QLatin1Char('0'));
    return paths;
}
const QStringList& TKXV5GraphicData::GetIconNames(TIconCatagory iCat) const
{
    // The result is a reference, so an unknown category needs a list that lives on after the call.
    static const QStringList none;
    return iCat >= 0 && iCat < int32_t(fIconNames.size()) ? fIconNames[size_t(iCat)] : none;
}

// Finds the picture by group: built-in categories by name and position, user icons by their file
// path, legacy pictures by position alone.
QImage TKXV5GraphicData::GetIconFromDetails(const TPictureDetails& d, int32_t Size) const
{
    if (d.Group >= icatFuel && d.Group < icatUser) {
        const QStringList& names = GetIconNames(d.Group);
        int32_t i = d.ImageIndex;
        // The name wins over a position that disagrees with it; no search for a
        // position beyond the names.
        if (i >= 0 && i < names.size() && names[i] != d.Filename) {
            const qsizetype found = names.indexOf(d.Filename);
            // A name that already fits its position never gets here, which keeps the second of two
            // equal names: "Ammonia" at 4 stays 4, while a search would give 3. An unknown name
            // keeps the position.
            if (found >= 0) i = int32_t(found);
        }
        const QStringList list = GetIconList(d.Group);
        if (i < 0 || i >= list.size()) return {};
        return RenderPicture(list[i], Size);
    }
    switch (d.Group) {
    // Reads the file again at each call and does not use the images kept in fCustomIconList; a
    // file that is gone gives a null image.
    case icatUser: return QFileInfo(d.Filename).isFile() ? RenderPicture(d.Filename, Size) : QImage();
    case icatLegacy: return FStore.GetPicture(d.ImageIndex, Size);
    default: return {};
    }
}

// ---- custom icons ---------------------------------------------------------------------

QString TKXV5GraphicData::CustomIconFolder() const
{
    return QDir(QELVerReg()->RootWorkDirFromReg()).filePath(QStringLiteral("Custom Icons"));
}

// Throws with the reason before anything is changed, so a bad file leaves the list and the setting
// as they were.
void TKXV5GraphicData::AddCustomIcon(const QString& filepath, bool FromFolder)
{
    QString error;
    QImage img = LoadPicture(filepath, error);
    if (img.isNull())
        throw Exception(QStringLiteral("The picture \"%1\" cannot be used as an icon: %2.").arg(filepath, error));
    fCustomIconList.push_back({std::move(img), QFileInfo(filepath).fileName(), filepath, FromFolder});
    WritePicFileList();
}

// Takes the icon out of the list only, the file stays on disk. An icon from the custom folder
// therefore returns at the next ReloadCustomIcons.
void TKXV5GraphicData::RemoveCustomIcon(int32_t index)
{
    if (index < 0 || index >= int32_t(fCustomIconList.size())) return;
    fCustomIconList.erase(fCustomIconList.begin() + index);
    WritePicFileList();
}

void TKXV5GraphicData::WritePicFileList() const
{
    QString text;
    // Folder icons are left out because the folder is searched at every reload; listed here as
    // well, they would be loaded twice.
    for (const TCustomIcon& c : fCustomIconList)
        if (!c.FromFolder) text += c.FilePath + QStringLiteral("\r\n");
    QELVerReg()->AXWriteString(QStringLiteral("Misc"), QStringLiteral("PicFileList"), text);
}

// Adds the files of a folder by name and then its subfolders in the same way, to any depth.
void TKXV5GraphicData::AddFolderIcons(const QString& Folder)
{
    const QDir dir(Folder);
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!IsPictureExtension(fi.fileName())) continue;
        try {
            AddCustomIcon(fi.filePath(), true);
        } catch (const Exception& e) {
            ReportEventMessage(e.Message(), etInfoSilent);
        }
    }
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        AddFolderIcons(sub.filePath());
}

void TKXV5GraphicData::ReloadCustomIcons()
{
    // The icons are gathered anew from setting and folder; without clearing, each reload would add
    // them once more.
    fCustomIconList.clear();
    TQELVerReg* reg = QELVerReg();
    if (reg->AXKeyExists(QStringLiteral("Misc"), QStringLiteral("PicFileList"))) {
        // The whole text is read before the loop, as each AddCustomIcon rewrites this setting with
        // the icons loaded so far. With A, B and C listed and B gone, the setting ends as A and C.
        const QString text = reg->AXReadString(QStringLiteral("Misc"), QStringLiteral("PicFileList"), QString(), false);
        for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts)) {
            if (!QFileInfo(line).isFile()) continue;
            try {
                AddCustomIcon(line, false);
            } catch (const Exception& e) {
                ReportEventMessage(e.Message(), etInfoSilent);
            }
        }
    }
    const QString folder = CustomIconFolder();
    if (QFileInfo(folder).isDir()) AddFolderIcons(folder);
    QStringList names;
    // The names stand in the same order as fCustomIconList, so one index serves both.
    for (const TCustomIcon& c : fCustomIconList) names << c.Filename;
    fIconNames[icatUser] = names;
}

// ---- settings -------------------------------------------------------------------------

void TKXV5GraphicData::SetActiveColorList(int32_t Value)
{
    fActiveColorList = Value;
    QELVerReg()->AXWriteInteger(QString::fromLatin1(Section), QStringLiteral("ActiveColorList"), Value);
}
TGraphicalShapes TKXV5GraphicData::DefaultKXV5Shape() const
{
    // A stored value outside the drawn shapes (a bus bar or no drawing class) would make
    // every new symbol unusable: such values answer the circle.
    if (fDefaultKXV5Shape <= gsKXV5Default || fDefaultKXV5Shape > gsKXV5Ellipse) return gsKXV5Circle;
    return TGraphicalShapes(fDefaultKXV5Shape);
}
void TKXV5GraphicData::SetDefaultKXV5Shape(TGraphicalShapes Value)
{
    fDefaultKXV5Shape = Value;
    QELVerReg()->AXWriteInteger(QString::fromLatin1(Section), QStringLiteral("DefaultKXV5Shape"), Value);
}
void TKXV5GraphicData::SetUseGUIToolbar(bool Value)
{
    fUseGUIToolbar = Value;
    QELVerReg()->AXWriteBoolean(QString::fromLatin1(Section), QStringLiteral("UseGUIToolbar"), Value);
}
// Asks the skin at every call while a skin controller has its lookup installed, so the colour
// follows the palette; otherwise the own field counts.
int32_t TKXV5GraphicData::GUIBackgroundColor() const
{
    return FetchColorFromSkinFunction ? FetchColorFromSkinFunction(QStringLiteral("GUIBackground")) : fGUIBackgroundColor;
}
// The choice lives in three places, the field, the application context and the settings, and they
// have to change together.
void TKXV5GraphicData::SetStatusQuantity(TStatusQuantity Value)
{
    fStatusQuantity = Value;
    KXAppContext().SetStatusQuantity(Value);
    QELVerReg()->AXWriteInteger(QString::fromLatin1(Section), QStringLiteral("StatusQuantity"), Value);
}
void TKXV5GraphicData::SetUseFuelBusDefault(bool Value)
{
    fUseFuelBusDefault = Value;
    QELVerReg()->AXWriteBoolean(QString::fromLatin1(Section), QStringLiteral("UseFuelBusDefault"), Value);
}
void TKXV5GraphicData::SetDoGraphicalLogging(bool Value)
{
    fDoGraphicalLogging = Value;
    QELVerReg()->AXWriteBoolean(QString::fromLatin1(Section), QStringLiteral("DoGraphicalLogging"), Value);
}
// This setting belongs to the "UI" section, where the constructor also reads it.
void TKXV5GraphicData::SetAllowLoadingSites(bool Value)
{
    fAllowLoadingSites = Value;
    QELVerReg()->AXWriteBoolean(QStringLiteral("UI"), QStringLiteral("AllowLoadingSites"), Value);
}
// Changes the fields without writing the settings, so the user's stored choice returns at the next
// start.
void TKXV5GraphicData::SetSilentSettings(const TSilentKXV5Vars& vars)
{
    fActiveColorList = vars.ColorScheme;
    fUseGUIToolbar = vars.UseGUIToolbar;
}

// ---- operations of the unit -----------------------------------------------------------

bool IsBuildInIconName(const QString& name) { return name.startsWith(QLatin1String("BI:"), Qt::CaseSensitive); }
// Upper case is required, as in IsBuildInIconName, although GetPictureIndex ignores case. The bare
// "KX:" that GetShapeSettings gives for a site passes too.
bool IsKXIconName(const QString& name) { return name.startsWith(QLatin1String("KX:"), Qt::CaseSensitive); }

// Takes a plain number, so a value outside the enumeration still gets a text.
QString StatusQuantityName(int32_t q)
{
    switch (q) {
    case sqAll: return QCoreApplication::translate("KXV5GraphicData", "All");
    case sqReduced: return QCoreApplication::translate("KXV5GraphicData", "Balanced");
    case sqMinimal: return QCoreApplication::translate("KXV5GraphicData", "Minimal");
    default: return QStringLiteral("<Not defined>");
    }
}

// The condition's number is the file name, so the enumeration and the files have to be numbered
// alike. No restriction means no picture.
QImage ConnectionConditionIcon(TConnectionCondition c, int32_t Size)
{
    if (c <= ccNone || c > ccMultipleRestrictions) return {};
    return RenderPicture(QStringLiteral(":/diagram/icons/connection/%1.svg").arg(int32_t(c)), Size);
}
// Number 0 in the same folder is the frame, which is why ConnectionConditionIcon refuses ccNone.
QImage ConnectionMarkerFrameIcon(int32_t Size) { return RenderPicture(QStringLiteral(":/diagram/icons/connection/0.svg"), Size); }
// The %s stays in the text for the caller to replace; QString::arg does not recognise it.
QString ConnectionConditionHint(int32_t c)
{
    switch (c) {
    case ccNone: return QCoreApplication::translate("KXV5GraphicData", "%s has no restrictions");
    case ccNoStorage: return QCoreApplication::translate("KXV5GraphicData", "%s to storages NOT allowed");
    case ccNoTransmission: return QCoreApplication::translate("KXV5GraphicData", "%s transmit to other sites NOT allowed");
    case ccMultipleRestrictions:
        return QCoreApplication::translate("KXV5GraphicData", "%s to storages, and transmit to other sites NOT allowed");
    default: return QStringLiteral("<Not defined>");
    }
}
QString ExplorerIconPath(int32_t Index) { return QStringLiteral(":/diagram/icons/explorer/%1.svg").arg(Index); }

// ---- default shape settings -----------------------------------------------------------

TGraphicalGlobalDefaultSettings::TGraphicalGlobalDefaultSettings()
{
    TQELVerReg* reg = QELVerReg();
    const QString key = QStringLiteral("GraphicalDefaultShapeSettings");
    // Settings written under another version are dropped before Load can read them. Save then
    // writes the current version, so the next start keeps them. The values in "Misc" are not
    // touched by this.
    if (reg->AXReadInteger(key, QStringLiteral("Version"), 0, false) != Version) reg->AXDeleteKey(key);
    Load();
    Save();
}
void TGraphicalGlobalDefaultSettings::Load()
{
    TQELVerReg* reg = QELVerReg();
    // The start folder for choosing pictures is "images" beside the program until another one is
    // stored.
    const QString images = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("images"));
    fOpenPictureDialogPath = reg->AXReadString(QStringLiteral("Misc"), QStringLiteral("OpenPictureDialogPath"), images, false);
    fShowGrid = reg->AXReadBoolean(QStringLiteral("Misc"), QStringLiteral("ShowGrid"), true, false);
}
void TGraphicalGlobalDefaultSettings::Save()
{
    TQELVerReg* reg = QELVerReg();
    reg->AXWriteInteger(QStringLiteral("GraphicalDefaultShapeSettings"), QStringLiteral("Version"), Version);
    reg->AXWriteString(QStringLiteral("Misc"), QStringLiteral("OpenPictureDialogPath"), fOpenPictureDialogPath);
    reg->AXWriteBoolean(QStringLiteral("Misc"), QStringLiteral("ShowGrid"), fShowGrid);
}
// Written at once, like the grid choice, so no later call of Save is needed.
void TGraphicalGlobalDefaultSettings::SetOpenPictureDialogPath(const QString& Value)
{
    fOpenPictureDialogPath = Value;
    QELVerReg()->AXWriteString(QStringLiteral("Misc"), QStringLiteral("OpenPictureDialogPath"), Value);
}
void TGraphicalGlobalDefaultSettings::SetShowGrid(bool Value)
{
    fShowGrid = Value;
    QELVerReg()->AXWriteBoolean(QStringLiteral("Misc"), QStringLiteral("ShowGrid"), Value);
}
// GetShapeSettings is static, so this needs no settings object and reads nothing from storage.
QString TKXV5GraphicData::DefaultPictureOfUnitType(int32_t UnitType) const
{
    return TGraphicalGlobalDefaultSettings::GetShapeSettings(UnitType).picFilename;
}
int32_t TKXV5GraphicData::DefaultWidthOfUnitType(int32_t UnitType) const
{
    return TGraphicalGlobalDefaultSettings::GetShapeSettings(UnitType).width;
}

// A fixed table, not affected by user settings. Names with "BI:" must match an entry of the
// built-in store, or GetPictureIndex does not find them.
TUnitTypeDefaultShapeSettings TGraphicalGlobalDefaultSettings::GetShapeSettings(int32_t UnitType)
{
    switch (UnitType) {
    case gutStore: return {104, 104, QStringLiteral("Fuel store")};
    case gutECU: return {104, 104, QStringLiteral("BI:StdCHP1")};
    case gutRejectionUnit: return {104, 104, QStringLiteral("BI:StdHeatBlowOff")};
    case gutMarket: return {104, 104, QStringLiteral("BI:StdElMarket")};
    // GetPictureIndex leads this name to position 7, shown as "Fuel Consumer".
    case gutDemand: return {104, 104, QStringLiteral("BI:StdUserDefined")};
    case gutSite: return {104, 104, QStringLiteral("KX:")};
    // The bus bar is the one type with a long, narrow shape instead of a square.
    case gutFuelBus: return {45, 300, QStringLiteral("None")};
    // Unknown types get the usual size but no picture name.
    default: return {104, 104, QString()};
    }
}

}  // namespace kx
