/*
 * Reads the skin's JSON text into palettes, named colours and element groups, keeps loaded skins
 * in a process-wide registry and answers colours through the controller. A reference holds a fixed
 * value or the name of a palette colour, and Resolve looks that name up at each call, so a palette
 * switch leaves the references alone. RegisterKXSkin has to run before a controller is built,
 * because the constructor looks the skin up once and does without it from then on. LoadSkin
 * switches the palette, passes it to the applier, stores the choice and tells the handlers last.
 */
#include "diagram/KXSkinController.h"

#include "diagram/KXV5GraphicData.h"
#include "foundation/QELVerRegDm.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QRandomGenerator>
#include <QtGui/QColor>

#include <map>

namespace kx {

namespace {

// Changes the byte order on the way: "#FF8000" becomes 0x000080FF, with red in the lowest byte.
// The exception for a text that is no colour ends the whole reading in FromJson.
int32_t HexColor(const QString& Text)
{
    const QColor c = QColor::fromString(Text);
    if (!c.isValid()) throw Exception(QStringLiteral("The skin holds the colour \"%1\", which is no colour.").arg(Text));
    return QColorToTColor(c);
}

// The "palette" key wins when both keys are there. With neither, HexColor gets no colour text and
// throws, so an element needs its "color" object.
TSkinColorRef ReadRef(const QJsonObject& o)
{
    TSkinColorRef r;
    if (o.contains(QLatin1String("palette")))
        r.Palette = o.value(QLatin1String("palette")).toString();
    else
        r.Value = HexColor(o.value(QLatin1String("value")).toString());
    return r;
}

// A static inside the function is built at first use, so registering does not depend on the start
// order of other globals. The map owns the skins.
std::map<QString, std::unique_ptr<TKXSkin>>& Skins()
{
    static std::map<QString, std::unique_ptr<TKXSkin>> skins;
    return skins;
}

}  // namespace

std::unique_ptr<TKXSkin> TKXSkin::FromJson(const QByteArray& Json)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(Json, &err);
    if (!doc.isObject()) throw Exception(QStringLiteral("The skin cannot be read: %1.").arg(err.errorString()));
    const QJsonObject root = doc.object();
    auto skin = std::make_unique<TKXSkin>();
    skin->FName = root.value(QLatin1String("name")).toString();
    for (const QJsonValue& p : root.value(QLatin1String("palettes")).toArray()) {
        QHash<QString, int32_t> colors;
        // A colour name that repeats within a palette keeps its last value, because the hash
        // overwrites the earlier one.
        for (const QJsonValue& c : p.toObject().value(QLatin1String("colors")).toArray())
            colors.insert(c.toObject().value(QLatin1String("name")).toString(),
                          HexColor(c.toObject().value(QLatin1String("value")).toString()));
        skin->FPalettes.append({p.toObject().value(QLatin1String("name")).toString(), colors});
    }
    // Repeated names are all kept here; NamedColor then answers the first, while SetNamedColor
    // changes each of them.
    for (const QJsonValue& c : root.value(QLatin1String("colors")).toArray())
        skin->FColors.append({c.toObject().value(QLatin1String("name")).toString(), ReadRef(c.toObject())});
    for (const QJsonValue& g : root.value(QLatin1String("groups")).toArray()) {
        QList<std::pair<QString, TSkinElement>> elements;
        for (const QJsonValue& e : g.toObject().value(QLatin1String("elements")).toArray()) {
            TSkinElement el;
            el.Color = ReadRef(e.toObject().value(QLatin1String("color")).toObject());
            for (const QJsonValue& p : e.toObject().value(QLatin1String("properties")).toArray())
                el.Properties.append({p.toObject().value(QLatin1String("name")).toString(), ReadRef(p.toObject())});
            elements.append({e.toObject().value(QLatin1String("name")).toString(), el});
        }
        skin->FGroups.append({g.toObject().value(QLatin1String("name")).toString(), elements});
    }
    // Other missing lists just read as empty, but one palette must exist because the next line
    // takes the first as the active one.
    if (skin->FPalettes.isEmpty()) throw Exception(QStringLiteral("The skin \"%1\" has no palette.").arg(skin->FName));
    skin->FActivePalette = skin->FPalettes.first().first;
    return skin;
}

QStringList TKXSkin::PaletteNames() const
{
    QStringList names;
    for (const auto& p : FPalettes) names << p.first;
    return names;
}
bool TKXSkin::HasPalette(const QString& Name) const { return PaletteNames().contains(Name, Qt::CaseSensitive); }
void TKXSkin::SetActivePalette(const QString& Name)
{
    if (HasPalette(Name)) FActivePalette = Name;
}
// A palette name without an entry in the active palette answers white, unlike PaletteColor, which
// answers 0.
int32_t TKXSkin::Resolve(const TSkinColorRef& Ref) const
{
    if (Ref.Palette.isEmpty()) return Ref.Value;
    for (const auto& p : FPalettes)
        if (p.first == FActivePalette) return p.second.value(Ref.Palette, RGBHex(0xFFFFFF));
    return RGBHex(0xFFFFFF);
}
QStringList TKXSkin::PaletteColorNames(const QString& Palette) const
{
    for (const auto& p : FPalettes)
        if (p.first == Palette) {
            QStringList names = p.second.keys();
            // The keys of a hash come in no fixed order; sorting keeps the list the same from call
            // to call.
            names.sort();
            return names;
        }
    return {};
}
int32_t TKXSkin::PaletteColor(const QString& Palette, const QString& Name) const
{
    for (const auto& p : FPalettes)
        if (p.first == Palette) return p.second.value(Name, 0);
    return 0;
}
// Changes existing colours only, an unknown name adds nothing. References to the colour show the
// new value at their next Resolve.
void TKXSkin::SetPaletteColor(const QString& Palette, const QString& Name, int32_t Value)
{
    for (auto& p : FPalettes)
        if (p.first == Palette && p.second.contains(Name)) p.second[Name] = Value;
}
// The empty palette name cuts the link to the palettes, so the colour no longer follows a switch.
void TKXSkin::SetNamedColor(const QString& Name, int32_t Value)
{
    for (auto& c : FColors)
        if (c.first == Name) c.second = TSkinColorRef{QString(), Value};
}
// The pointer leads into the skin's own list and must not outlive the skin.
const TSkinColorRef* TKXSkin::NamedColor(const QString& Name) const
{
    for (const auto& c : FColors)
        if (c.first == Name) return &c.second;
    return nullptr;
}
QStringList TKXSkin::NamedColorNames() const
{
    QStringList names;
    for (const auto& c : FColors) names << c.first;
    return names;
}
const TSkinElement* TKXSkin::Element(const QString& Group, const QString& Element) const
{
    for (const auto& g : FGroups) {
        if (g.first != Group) continue;
        for (const auto& e : g.second)
            if (e.first == Element) return &e.second;
    }
    return nullptr;
}
void TKXSkin::Randomize(const std::vector<int32_t>& Colors)
{
    // Colors must not be empty, since an index is drawn from it. Each call draws anew, so
    // neighbouring colours may be equal.
    auto draw = [&Colors] { return Colors[size_t(QRandomGenerator::global()->bounded(int(Colors.size())))]; };
    auto fix = [&draw](TSkinColorRef& r) { r = TSkinColorRef{QString(), draw()}; };
    for (auto& c : FColors) fix(c.second);
    for (auto& p : FPalettes)
        for (auto it = p.second.begin(); it != p.second.end(); ++it) it.value() = draw();
    for (auto& g : FGroups)
        for (auto& e : g.second) {
            fix(e.second.Color);
            for (auto& prop : e.second.Properties) fix(prop.second);
        }
}

// A skin of the same name is replaced and destroyed, which ends pointers got from FindSkin. The
// name is copied first because Skin is moved from in the same statement.
void RegisterSkin(std::unique_ptr<TKXSkin> Skin)
{
    const QString name = Skin->Name();
    Skins()[name] = std::move(Skin);
}
void UnregisterSkin(const QString& Name) { Skins().erase(Name); }
TKXSkin* FindSkin(const QString& Name)
{
    auto it = Skins().find(Name);
    return it == Skins().end() ? nullptr : it->second.get();
}
void RegisterKXSkin()
{
    QFile f(QStringLiteral(":/diagram/skin/KXSkin.json"));
    if (!f.open(QIODevice::ReadOnly)) return;
    RegisterSkin(TKXSkin::FromJson(f.readAll()));
}

// ---- the controller -------------------------------------------------------------------

TKXSkinController::TKXSkinController(TKXV5GraphicData* GraphicData) : FGraphicData(GraphicData)
{
    // The pointer stays owned by the registry, so the skin has to remain registered as long as
    // this controller uses it.
    SelectedSkin = FindSkin(QStringLiteral("KXSkin"));
    FBaseSkinLoaded = SelectedSkin != nullptr;
    if (FGraphicData)
        FGraphicData->FetchColorFromSkinFunction = [this](const QString& Name) { return GetSkinColor(Name); };
}
TKXSkinController::~TKXSkinController()
{
    // The installed lookup captures this controller and must not be called after its end.
    if (FGraphicData) FGraphicData->FetchColorFromSkinFunction = nullptr;
}

bool TKXSkinController::AvailablePallet(const QString& palletName) const
{
    if (!FBaseSkinLoaded) return false;
    // "crazy" is no palette of the skin but the request for random colours, so it is accepted by
    // name.
    if (palletName == QLatin1String("crazy")) return true;
    return SelectedSkin->HasPalette(palletName);
}

void TKXSkinController::LoadSkin(const QString& palletName)
{
    if (!FBaseSkinLoaded) return;
    const QString old = FActiveColorPallet;
    QString name = palletName;
    if (name == QLatin1String("crazy")) RandomizeSkinColors();
    // An unknown name falls back and is also stored that way: "Blue" without such a palette is
    // remembered as "Default".
    if (!AvailablePallet(name)) name = QStringLiteral("Default");
    // The random colours sit in every palette; the skin keeps the one it shows.
    SelectedSkin->SetActivePalette(name);
    // Passes the palette really shown, not the requested name: "crazy" while "Gray" is active
    // hands over "Gray".
    if (FMainSkinController) FMainSkinController(SelectedSkin->Name(), SelectedSkin->ActivePalette());
    QELVerReg()->AXWriteString(QStringLiteral("UI"), QStringLiteral("KXSkinID"), name);
    FActiveColorPallet = name;
    UpdateBackground = true;
    // The new name and UpdateBackground are set before this, so handlers asking the controller
    // already see the new state.
    if (old.compare(name, Qt::CaseInsensitive) != 0) NotifySkinChangeHandlers();
}

// Uses SelectedSkin unchecked; LoadSkin calls it only after making sure that the skin is loaded.
void TKXSkinController::RandomizeSkinColors()
{
    QELVerReg()->AXWriteString(QStringLiteral("UI"), QStringLiteral("KXSkinID"), QStringLiteral("crazy"));
    SelectedSkin->Randomize({RGBHex(0xFFFF00), RGBHex(0xFF0000), RGBHex(0x0000FF), RGBHex(0x008000), RGBHex(0x800080)});
}

// A second registration with the same owner and id is ignored and the first handler stays. Owner
// is only compared, so its destruction is not noticed here and it must unregister itself before.
void TKXSkinController::RegisterSkinChangeHandler(const void* Owner, const QString& Id, THandler Handler)
{
    for (const THandlerEntry& e : FSkinChangeHandlers)
        if (e.Owner == Owner && e.Id == Id) return;
    FSkinChangeHandlers.push_back({Owner, Id, std::move(Handler)});
}
void TKXSkinController::UnregisterSkinChangeHandler(const void* Owner, const QString& Id)
{
    std::erase_if(FSkinChangeHandlers, [&](const THandlerEntry& e) { return e.Owner == Owner && e.Id == Id; });
}
// Registrations changed by a handler count from the next notification on.
void TKXSkinController::NotifySkinChangeHandlers()
{
    // A copy: a handler may unregister itself or others.
    const std::vector<THandlerEntry> handlers = FSkinChangeHandlers;
    for (const THandlerEntry& e : handlers) {
        try {
            e.Handler(*this);
        } catch (...) {
            // One failing window does not keep the others from following the palette.
        }
    }
}

int32_t TKXSkinController::GetSkinColor(const QString& ColorName) const
{
    // The lookup leaves its output alone when it finds nothing, so this starting value becomes the
    // answer.
    int32_t c = RGBHex(0xFFFFFF);
    GetSkinColor(ColorName, c);
    return c;
}
bool TKXSkinController::GetSkinColor(const QString& ColorName, int32_t& returnColor) const
{
    if (!FBaseSkinLoaded) return false;
    const TSkinColorRef* ref = SelectedSkin->NamedColor(ColorName);
    if (!ref) return false;
    returnColor = SelectedSkin->Resolve(*ref);
    return true;
}
bool TKXSkinController::GetSkinColor(const QString& SkinGroup, const QString& SkinElement, int32_t& returnColor) const
{
    if (!FBaseSkinLoaded) return false;
    const TSkinElement* e = SelectedSkin->Element(SkinGroup, SkinElement);
    if (!e) return false;
    returnColor = SelectedSkin->Resolve(e->Color);
    return true;
}
// Looks among the element's properties; the element's own colour is no fallback, and returnColor
// stays unchanged on false.
bool TKXSkinController::GetSkinColor(const QString& SkinGroup, const QString& SkinElement, const QString& ColorName,
                                     int32_t& returnColor) const
{
    if (!FBaseSkinLoaded) return false;
    const TSkinElement* e = SelectedSkin->Element(SkinGroup, SkinElement);
    if (!e) return false;
    for (const auto& p : e->Properties)
        if (p.first == ColorName) {
            returnColor = SelectedSkin->Resolve(p.second);
            return true;
        }
    return false;
}

// Applies the current palette at once, so an applier set after LoadSkin does not have to wait for
// the next switch.
void TKXSkinController::SetMainSkinController(TApplier Value)
{
    FMainSkinController = std::move(Value);
    if (FMainSkinController && FBaseSkinLoaded) FMainSkinController(SelectedSkin->Name(), SelectedSkin->ActivePalette());
}
void TKXSkinController::SetRibbonMain(QObject* Value)
{
    FRibbonMain = Value;
    if (Value && FBaseSkinLoaded) Value->setProperty("colorSchemeName", SelectedSkin->Name());
}

}  // namespace kx
