// The program's own skin "KXSkin" (two colour palettes, "Default" and "Gray", 38 named
// colours and a few element colours, kept as a JSON resource) and the one skin
// controller of the process: it switches the palette, remembers it in the settings,
// hands the skin to the windows' appliers, tells registered handlers of a change and
// answers skin colours by name. Colours are in the data's colour values (0x00BBGGRR).
#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace kx {

class TKXV5GraphicData;

// A colour of the skin: a palette colour by name (it follows the active palette) or
// a fixed value.
struct TSkinColorRef {
    QString Palette;
    int32_t Value = 0;
};

struct TSkinElement {
    TSkinColorRef Color;
    QList<std::pair<QString, TSkinColorRef>> Properties;
};

class TKXSkin {
public:
    // Reads the skin from its JSON text; throws Exception on a broken text.
    static std::unique_ptr<TKXSkin> FromJson(const QByteArray& Json);
    const QString& Name() const { return FName; }
    QStringList PaletteNames() const;
    bool HasPalette(const QString& Name) const;
    const QString& ActivePalette() const { return FActivePalette; }
    // Does nothing for a name that is not a palette of the skin.
    void SetActivePalette(const QString& Name);
    // The value of a reference in the active palette.
    int32_t Resolve(const TSkinColorRef& Ref) const;
    const TSkinColorRef* NamedColor(const QString& Name) const;
    QStringList NamedColorNames() const;
    // The colours of a palette, by name in alphabetical order, and their values; the
    // palette editor changes them in memory (nothing is saved).
    QStringList PaletteColorNames(const QString& Palette) const;
    int32_t PaletteColor(const QString& Palette, const QString& Name) const;
    void SetPaletteColor(const QString& Palette, const QString& Name, int32_t Value);
    // A named colour becomes that fixed value.
    void SetNamedColor(const QString& Name, int32_t Value);
    const TSkinElement* Element(const QString& Group, const QString& Element) const;
    // Every colour of the skin (palettes, named colours, elements and their properties)
    // drawn from Colors, fixed from now on.
    void Randomize(const std::vector<int32_t>& Colors);

private:
    QString FName;
    QList<std::pair<QString, QHash<QString, int32_t>>> FPalettes;
    QString FActivePalette;
    QList<std::pair<QString, TSkinColorRef>> FColors;
    QList<std::pair<QString, QList<std::pair<QString, TSkinElement>>>> FGroups;
};

// The registry of loaded skins by name (the windows look skins up here).
void RegisterSkin(std::unique_ptr<TKXSkin> Skin);
void UnregisterSkin(const QString& Name);
TKXSkin* FindSkin(const QString& Name);
// Loads "KXSkin" from the program's resources and registers it.
void RegisterKXSkin();

class TKXSkinController {
public:
    using THandler = std::function<void(TKXSkinController& Sender)>;
    // What applies the skin to the main window's look: called with the skin's name and
    // the palette to show.
    using TApplier = std::function<void(const QString& SkinName, const QString& Palette)>;

    // Takes the registered "KXSkin" and installs its colour lookup into the graphics data.
    explicit TKXSkinController(TKXV5GraphicData* GraphicData);
    ~TKXSkinController();

    void LoadSkin(const QString& palletName);
    bool AvailablePallet(const QString& palletName) const;
    // Owner and Id tell handlers apart (the same method of the same object is one).
    void RegisterSkinChangeHandler(const void* Owner, const QString& Id, THandler Handler);
    void UnregisterSkinChangeHandler(const void* Owner, const QString& Id);

    // White for a name that the skin does not define, or without the skin.
    int32_t GetSkinColor(const QString& ColorName) const;
    bool GetSkinColor(const QString& ColorName, int32_t& returnColor) const;
    bool GetSkinColor(const QString& SkinGroup, const QString& SkinElement, int32_t& returnColor) const;
    bool GetSkinColor(const QString& SkinGroup, const QString& SkinElement, const QString& ColorName,
                      int32_t& returnColor) const;

    void SetMainSkinController(TApplier Value);
    // Marks the ribbon with the skin's name (its "colorSchemeName" property).
    void SetRibbonMain(QObject* Value);
    const QString& ActiveColorPallet() const { return FActiveColorPallet; }
    bool BaseSkinLoaded() const { return FBaseSkinLoaded; }
    bool UpdateBackground = false;

private:
    struct THandlerEntry {
        const void* Owner;
        QString Id;
        THandler Handler;
    };
    TKXV5GraphicData* FGraphicData;
    TKXSkin* SelectedSkin = nullptr;
    bool FBaseSkinLoaded = false;
    QString FActiveColorPallet;
    TApplier FMainSkinController;
    QPointer<QObject> FRibbonMain;
    std::vector<THandlerEntry> FSkinChangeHandlers;

    void NotifySkinChangeHandlers();
    void RandomizeSkinColors();
};

// The process's skin controller; nullptr before RegisterDiagram.
TKXSkinController* KXSkinController();

}  // namespace kx
