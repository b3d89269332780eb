// Screen tips of the ribbon's and the toolbars' commands: the built-in table applied to
// the bar items, and the developers' round trip that maintains it (export the ribbon's
// tips to "Screentips.csv", edit the file, import it into the running ribbon, write the
// table's source from it).
//
// A bar item is a ribbon group's item (a tool button, a ribbon edit item, a label) or a
// toolbar's button; its component name is its object name, for a copy of a command's
// button the name of its command. A tip given to an item shows as the item's tool tip
// (for a button, on its command, so every copy shows it).
#pragma once

#include <QtCore/QString>

#include <memory>
#include <stdexcept>
#include <vector>

class QToolBar;
class QWidget;

namespace kx {

class TKXRibbon;

struct TScreentip {
    QString Name;         // the control's component name + "_tip"
    QString Header;       // band 0
    QString Description;  // band 1
    QString Footer;       // band 2
};

class TScreentipRepository {
public:
    const TScreentip& Add(TScreentip Tip);
    // The tip of that name, or null.
    const TScreentip* Find(const QString& Name) const;
    void Clear() { FItems.clear(); }
    size_t Count() const { return FItems.size(); }
    const TScreentip& Item(size_t Index) const { return *FItems[Index]; }

private:
    std::vector<std::unique_ptr<TScreentip>> FItems;
};

// A screen-tip file that cannot be read, or a file that cannot be written.
class EScreentipFile : public std::runtime_error {
public:
    explicit EScreentipFile(const QString& Msg) : std::runtime_error(Msg.toStdString()), FMessage(Msg) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

// The file of the round trip in a folder.
inline constexpr const char* ScreentipFileName = "Screentips.csv";
// The source file the generation writes.
inline constexpr const char* ScreentipSourceFileName = "RibbonScreentipStrings.cpp";

class TribbonScreentipDataModule {
public:
    // Filled from the built-in table on first use.
    TScreentipRepository ribbonScreentips;
    // Filled by an import.
    TScreentipRepository CSVRibbonScreenTips;

    // Gives every item of the ribbon (of the toolbar) whose component name is a tip's
    // name without "_tip" that tip; fills ribbonScreentips first when it is empty.
    void ApplyScreentipData(TKXRibbon& Ribbon);
    void ApplyScreentipData(QToolBar& ToolBar);
    // ribbonScreentips made anew from the built-in table.
    void LoadScreentipsFromStringFile();
    // Reads filename/Screentips.csv (empty folder: the work folder) into
    // CSVRibbonScreenTips and gives the ribbon's items those tips. False when there is
    // no such file (nothing changes). A file that cannot be read raises EScreentipFile
    // and changes nothing. An empty splitSymbol is ";".
    bool ImportRibbonScreentips(const QString& filename, TKXRibbon& ribbon, const QString& splitSymbol);
    // Writes the ribbon's current tips to filename/Screentips.csv (Windows-1252, CR LF);
    // raises EScreentipFile when the file cannot be written.
    void OutputScreentipsFromRibbon(const QString& filename, const TKXRibbon& ribbon, const QString& splitSymbol);
    // Imports the folder's file with ";" and writes the built-in table's source
    // (RibbonScreentipStrings.cpp) from CSVRibbonScreenTips into the folder.
    void OutputScreentipsToStringFile(const QString& filename, TKXRibbon& ribbon);

    // The generated source for the tips of a repository.
    static QByteArray StringFileSource(const TScreentipRepository& Tips);
};

// The one data module of the program.
TribbonScreentipDataModule& RibbonScreentipDataModule();

// The tip an item shows (from its command for a button), or null; and giving one.
std::unique_ptr<TScreentip> ItemScreentip(const QWidget& Item);
void SetItemScreentip(QWidget& Item, const TScreentip& Tip);
// The rich text of a tip as a tool tip.
QString ScreentipToolTip(const TScreentip& Tip);

// Fills MainFormServices' screen-tip hooks (apply at the first showing; export, import
// and generation of the "Dev" tab, each reporting a failure in a message).
void InstallScreentipHooks();

}  // namespace kx
