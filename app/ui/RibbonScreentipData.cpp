/*
 * Gives ribbon and toolbar items their tool tips from a table of texts, and carries those tips
 * through a CSV file back into C++ source. A tip is found by an item's object name plus "_tip" and
 * kept as four strings in a dynamic property of the item or its command, where the export reads it
 * again. One shared data module holds two repositories: one filled from tipStrings() on first
 * need, the other refilled by an import and read by the source generator. File failures travel as
 * EScreentipFile, which the export, import and generation hooks turn into messages.
 */
#include "app/ui/RibbonScreentipData.h"

#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "app/ui/RibbonScreentipStrings.h"
#include "app/ui/RibbonTabBase.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/CodePages.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringDecoder>
#include <QtCore/QVariant>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <optional>

namespace kx {

// --- the repository ----------------------------------------------------------------------

const TScreentip& TScreentipRepository::Add(TScreentip Tip)
{
    // Each tip has its own heap block, so the returned reference stays valid when the vector
    // grows; only Clear or the end of the repository ends it.
    FItems.push_back(std::make_unique<TScreentip>(std::move(Tip)));
    return *FItems.back();
}

const TScreentip* TScreentipRepository::Find(const QString& Name) const
{
    // Linear and case-sensitive; when a name was added twice, the tip added first is the one
    // found.
    for (const auto& t : FItems)
        if (t->Name == Name) return t.get();
    return nullptr;
}

// --- bar items ---------------------------------------------------------------------------

namespace {

// The property holds a list of exactly four strings in the order name, header, description,
// footer; SetItemScreentip writes it and ItemScreentip reads it back.
const char* const TipProperty = "kxScreentip";
const QLatin1String TipSuffix("_tip");

// Commands the table knows by the names of their bar buttons, which this ribbon gives
// to the command's action (the button carries the action's name).
const QHash<QString, QString>& TableKeyOfItem()
{
    // Keys are names on the ribbon, values are names in the table, both without "_tip": an item
    // "acAbout" has no entry of its own, so its tip is looked up as "bbtAbout_tip".
    static const QHash<QString, QString> keys = {
        {QStringLiteral("acAbout"), QStringLiteral("bbtAbout")},
        {QStringLiteral("acManual"), QStringLiteral("bbtManual")},
        {QStringLiteral("acTutorials"), QStringLiteral("bbtTutorials")},
        {QStringLiteral("acCheckForUpdates"), QStringLiteral("bbtCheckForUpdates")},
        {QStringLiteral("acDataProtection"), QStringLiteral("bbtDataProtection")},
        {QStringLiteral("acDraftComparision"), QStringLiteral("bbtDraftComparision")},
        {QStringLiteral("acResetGUI"), QStringLiteral("bbtResetGUI")},
        {QStringLiteral("acOpenProjectIDMeta"), QStringLiteral("bbtMetaData")},
        {QStringLiteral("bbtnOperationStrategy"), QStringLiteral("bbtOperationalStrat")},
        {QStringLiteral("acTeamViewer"), QStringLiteral("bbtTeamViewer")},
    };
    return keys;
}

QAction* CommandOf(const QWidget& Item)
{
    // Only a tool button with a default action has a command; labels, edit items and other buttons
    // give null and then carry the tip themselves.
    const auto* button = qobject_cast<const QToolButton*>(&Item);
    return button ? button->defaultAction() : nullptr;
}

// The object that carries an item's tip: a button's command, else the item itself.
QObject& TipCarrier(QWidget& Item)
{
    if (QAction* a = CommandOf(Item)) return *a;
    return Item;
}

QString ItemName(const QWidget& Item)
{
    // The widget's own name wins over its command's name, so a named button can have a different
    // entry from the command it runs.
    if (!Item.objectName().isEmpty()) return Item.objectName();
    if (QAction* a = CommandOf(Item)) return a->objectName();
    return {};
}

QString ItemCaption(const QWidget& Item)
{
    // These captions fill the third CSV column, which an import uses as the header when the header
    // column is empty.
    if (const auto* edit = qobject_cast<const TKXBarEditItem*>(&Item)) return edit->Caption();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&Item)) return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(&Item)) return label->text();
    return {};
}

// The component names of the ribbon's tabs and groups (captions without what is no
// letter or digit; the ribbon itself knows them by caption).
QString NameFromCaption(const char* Prefix, const QString& Caption)
{
    // With the prefix "bar", the caption "Max. time 2" gives "barMaxtime2". The test is
    // Unicode-aware, so accented letters are kept.
    QString name = QLatin1String(Prefix);
    for (QChar c : Caption)
        if (c.isLetterOrNumber()) name += c;
    return name;
}

QString TabName(const TKXRibbon& Ribbon, int Index)
{
    // Index must be a valid tab position, as the page is dereferenced without a check.
    const QString own = Ribbon.widget(Index)->objectName();
    return own.isEmpty() ? NameFromCaption("rt", Ribbon.tabText(Index)) : own;
}

QString GroupName(const TKXRibbonGroup& Group)
{
    return Group.objectName().isEmpty() ? NameFromCaption("bar", Group.Caption()) : Group.objectName();
}

// Gives Item the tip of Tips that belongs to its name.
void ApplyTo(QWidget& Item, const TScreentipRepository& Tips)
{
    const QString name = ItemName(Item);
    // Without this an unnamed item would be looked up as plain "_tip".
    if (name.isEmpty()) return;
    const TScreentip* tip = Tips.Find(name + TipSuffix);
    // The alias is tried only after the item's own name has failed, so a table entry under the own
    // name takes precedence.
    if (!tip) {
        const auto key = TableKeyOfItem().constFind(name);
        if (key != TableKeyOfItem().constEnd()) tip = Tips.Find(*key + TipSuffix);
    }
    if (tip) SetItemScreentip(Item, *tip);
}

QString Folder(const QString& filename)
{
    // The parameter is a folder, not a file. Empty means the work folder; without a registry
    // object the result stays empty and QDir then takes the current directory.
    if (!filename.isEmpty()) return filename;
    TQELVerReg* reg = QELVerReg();
    return reg ? reg->RootWorkDirFromReg() : QString();
}

QString InFolder(const QString& Dir, const char* File) { return QDir(Dir).filePath(QLatin1String(File)); }

void WriteWhole(const QString& Path, const QByteArray& Bytes)
{
    try {
        // The low-level error is turned into EScreentipFile because that is the only type the
        // hooks catch.
        WriteWholeFile(Path, Bytes);
    } catch (const EWholeFileError& e) {
        throw EScreentipFile(QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(Path), e.Reason()));
    }
}

// The file's text: by its byte-order mark, else Windows-1252.
QString DecodeScreentipFile(const QByteArray& Bytes)
{
    // The byte-order mark is the sole evidence used: UTF-8 text without one is read as
    // Windows-1252, the encoding the export writes.
    std::optional<QStringConverter::Encoding> bom;
    if (Bytes.startsWith("\xEF\xBB\xBF")) bom = QStringConverter::Utf8;
    else if (Bytes.startsWith("\xFF\xFE")) bom = QStringConverter::Utf16LE;
    else if (Bytes.startsWith("\xFE\xFF")) bom = QStringConverter::Utf16BE;
    if (bom) {
        QStringDecoder decode(*bom);  // skips the mark
        return decode(Bytes);
    }
    return CodePageToString(TCodePage::cp1252, Bytes);
}

// The logical rows after the header line: a line with a single double quote opens a
// quoted text that goes on up to the next line with a double quote (joined without the
// line breaks); then the quotes are dropped and empty rows left out.
QStringList LogicalRows(const QStringList& Lines, const QString& Path)
{
    QStringList rows;
    for (qsizetype i = 1; i < Lines.size(); ++i) {
        QString row = Lines[i];
        // A line with two quotes holds its whole text and is complete. Exactly one quote means the
        // text runs on, so following lines are appended until one contains a quote.
        if (row.count(QLatin1Char('"')) == 1) {
            const qsizetype opened = i;
            bool closed = false;
            while (!closed && ++i < Lines.size()) {
                row += Lines[i];
                closed = Lines[i].contains(QLatin1Char('"'));
            }
            if (!closed)
                throw EScreentipFile(
                    QStringLiteral("The screen-tip file %1 cannot be read: the quoted text that begins on line %2 is "
                                   "never closed. Nothing was imported.")
                        .arg(QDir::toNativeSeparators(Path))
                        .arg(opened + 1));
        }
        row.remove(QLatin1Char('"'));
        // This also drops the two blank lines the export puts after each tab.
        if (!row.isEmpty()) rows << row;
    }
    return rows;
}

QString CppLiteral(const QString& Text)
{
    QByteArray out = "\"";
    // Works on UTF-8 bytes; those of non-ASCII characters reach the default branch and are copied
    // unchanged.
    for (const char c : Text.toUtf8()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast matters where char is signed, as bytes from 0x80 up would otherwise count
            // as below 0x20. Three octal digits are always written, so byte 1 becomes \001 and a
            // digit that follows it is not drawn into the escape.
            if (static_cast<unsigned char>(c) < 0x20) out += QByteArray("\\") + QByteArray::number(int(c), 8).rightJustified(3, '0');
            else out += c;
        }
    }
    return QString::fromUtf8(out + '"');
}

// A C++ name for a component name (anything but letters, digits and '_' becomes '_').
QString CppIdentifier(const QString& Name)
{
    QString id;
    for (QChar c : Name) id += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') ? c : QLatin1Char('_');
    // A C++ name may not be empty or begin with a digit: "1st item" becomes "_1st_item", and an
    // empty name becomes "_".
    if (id.isEmpty() || id.front().isDigit()) id.prepend(QLatin1Char('_'));
    return id;
}

}  // namespace

std::unique_ptr<TScreentip> ItemScreentip(const QWidget& Item)
{
    // A property on the widget itself comes first; the command is asked only when the widget has
    // none.
    QVariant v = Item.property(TipProperty);
    if (!v.isValid())
        if (QAction* a = CommandOf(Item)) v = a->property(TipProperty);
    const QStringList bands = v.toStringList();
    // A missing property converts to an empty list and so also ends here as null. Otherwise the
    // caller owns a fresh copy, and changing it does not touch the item.
    if (bands.size() != 4) return nullptr;
    return std::make_unique<TScreentip>(TScreentip{bands[0], bands[1], bands[2], bands[3]});
}

QString ScreentipToolTip(const TScreentip& Tip)
{
    QString html;
    // Each band is escaped before it is put between tags, so characters such as "<" in a text show
    // literally.
    if (!Tip.Header.isEmpty()) html += QStringLiteral("<b>%1</b>").arg(Tip.Header.toHtmlEscaped());
    if (!Tip.Description.isEmpty()) {
        if (!html.isEmpty()) html += QLatin1String("<br>");
        // Escaping comes before the line breaks are replaced; the other way round the inserted
        // break tags would be escaped and shown as text.
        html += Tip.Description.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
    }
    if (!Tip.Footer.isEmpty()) html += QStringLiteral("<hr><i>%1</i>").arg(Tip.Footer.toHtmlEscaped());
    return html;
}

void SetItemScreentip(QWidget& Item, const TScreentip& Tip)
{
    QObject& carrier = TipCarrier(Item);
    // The plain bands are stored next to the formatted tool tip, since the export needs them
    // without HTML.
    carrier.setProperty(TipProperty, QStringList{Tip.Name, Tip.Header, Tip.Description, Tip.Footer});
    if (auto* a = qobject_cast<QAction*>(&carrier)) a->setToolTip(ScreentipToolTip(Tip));
    else Item.setToolTip(ScreentipToolTip(Tip));
}

// --- the data module ---------------------------------------------------------------------

TribbonScreentipDataModule& RibbonScreentipDataModule()
{
    // Created on the first call and shared from then on, so the import and the later source
    // generation see the same repositories.
    static TribbonScreentipDataModule module;
    return module;
}

void TribbonScreentipDataModule::LoadScreentipsFromStringFile()
{
    // Clearing first makes a second load replace the tips instead of adding duplicates. References
    // to earlier tips end here.
    ribbonScreentips.Clear();
    // tipStrings() translates while it builds its result, so the texts keep the language in force
    // at this moment until the next load.
    for (const auto& [key, texts] : tipStrings())
        ribbonScreentips.Add({key + TipSuffix, texts.HeaderStr, texts.TipStr, texts.FooterStr});
}

void TribbonScreentipDataModule::ApplyScreentipData(TKXRibbon& Ribbon)
{
    // The table is loaded once; later calls reuse it, whatever has been imported into the other
    // repository.
    if (ribbonScreentips.Count() == 0) LoadScreentipsFromStringFile();
    for (int i = 0; i < Ribbon.count(); ++i)
        for (TKXRibbonGroup* g : Ribbon.Groups(Ribbon.tabText(i)))
            for (QWidget* item : g->Items()) ApplyTo(*item, ribbonScreentips);
    // The quick access bar is not among the tab groups and is walked separately; an action without
    // a widget there is passed over.
    for (QAction* a : Ribbon.QuickAccessBar()->actions())
        if (QWidget* w = Ribbon.QuickAccessBar()->widgetForAction(a)) ApplyTo(*w, ribbonScreentips);
}

void TribbonScreentipDataModule::ApplyScreentipData(QToolBar& ToolBar)
{
    if (ribbonScreentips.Count() == 0) LoadScreentipsFromStringFile();
    // Naming a widget below is lasting: ItemName finds that name on later calls as well.
    for (QAction* a : ToolBar.actions())
        if (QWidget* w = ToolBar.widgetForAction(a)) {
            // A toolbar's button carries no name of its own: its action's name is the item's.
            if (w->objectName().isEmpty() && !a->objectName().isEmpty() && !CommandOf(*w)) w->setObjectName(a->objectName());
            ApplyTo(*w, ribbonScreentips);
        }
}

void TribbonScreentipDataModule::OutputScreentipsFromRibbon(const QString& filename, const TKXRibbon& ribbon,
                                                            const QString& splitSymbol)
{
    // Must be the same symbol in export and import, as the file does not record which one was
    // used.
    const QString s = splitSymbol.isEmpty() ? QStringLiteral(";") : splitSymbol;
    // Six titles for the six columns the import reads by position: type, name, caption,
    // description, header, footer.
    QStringList lines{QStringList{QStringLiteral("Item type:"), QStringLiteral("Item name:"), QStringLiteral("Item caption:"),
                                  QStringLiteral("Screentip:"), QStringLiteral("Header:"), QStringLiteral("Footer:")}
                          .join(s) +
                      s};
    // Shared by all tabs and groups, so a command counts as written wherever on the ribbon it came
    // up first.
    QSet<QString> exported;
    for (int i = 0; i < ribbon.count(); ++i) {
        // The trailing separator gives a fourth, empty field, which the import takes as a row
        // without a tip.
        lines << QStringLiteral("Tab") + s + TabName(ribbon, i) + s + ribbon.tabText(i) + s;
        for (const TKXRibbonGroup* g : ribbon.Groups(ribbon.tabText(i))) {
            lines << QStringLiteral("Bar") + s + GroupName(*g) + s + g->Caption() + s;
            for (const QWidget* item : g->Items()) {
                const QString name = ItemName(*item);
                // An import could not find an unnamed item again, so it gets no row.
                if (name.isEmpty()) continue;
                // A command already written stops this group (as the original tool did).
                if (exported.contains(name)) break;
                exported.insert(name);
                QString line = QStringLiteral("BarItem") + s + name + s + ItemCaption(*item) + s;
                if (const std::unique_ptr<TScreentip> tip = ItemScreentip(*item)) {
                    QString text = tip->Description;
                    // Going through LF first keeps an existing CR LF from turning into CR CR LF.
                    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
                    // A full row looks like: BarItem;bbtSave;Save;"Save the project";Save;Click to
                    // save.
                    line += QLatin1Char('"') + text + QLatin1Char('"') + s + tip->Header + s + tip->Footer;
                }
                lines << line;
            }
        }
        lines << QString() << QString();
    }
    WriteWhole(InFolder(Folder(filename), ScreentipFileName),
               StringToCodePage(TCodePage::cp1252, QString(lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n"))));
}

bool TribbonScreentipDataModule::ImportRibbonScreentips(const QString& filename, TKXRibbon& ribbon,
                                                        const QString& splitSymbol)
{
    const QString path = InFolder(Folder(filename), ScreentipFileName);
    QFile f(path);
    // A missing file is an ordinary outcome, told apart from an unreadable one, which throws.
    if (!f.exists()) return false;
    if (!f.open(QIODevice::ReadOnly))
        throw EScreentipFile(QStringLiteral("Could not read %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    QString text = DecodeScreentipFile(f.readAll());
    // Makes the split at LF work for both line-end styles; otherwise a CR would stay at the end of
    // the last field.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Read whole first, so that a file that cannot be read leaves the tips as they are.
    const QStringList rows = LogicalRows(text.split(QLatin1Char('\n')), path);

    const QString s = splitSymbol.isEmpty() ? QStringLiteral(";") : splitSymbol;
    // Reached only when the whole file has been parsed, so a failed import keeps the tips of the
    // one before.
    CSVRibbonScreenTips.Clear();
    // Rows are read in file order: a Tab row sets where Bar rows are searched, and a Bar row sets
    // where the items after it are searched.
    int tab = -1;
    const TKXRibbonGroup* bar = nullptr;
    for (const QString& row : rows) {
        const QStringList fields = row.split(s);
        if (fields.size() < 2) continue;
        if (fields[0] == QLatin1String("Tab")) {
            for (int i = 0; i < ribbon.count(); ++i)
                if (TabName(ribbon, i) == fields[1]) {
                    tab = i;
                    break;
                }
        } else if (fields[0] == QLatin1String("Bar") && tab >= 0) {
            for (const TKXRibbonGroup* g : ribbon.Groups(ribbon.tabText(tab)))
                if (GroupName(*g) == fields[1]) {
                    bar = g;
                    break;
                }
        }
        // Fewer than four fields means there is no description column to read; an empty
        // description means the row carries no tip.
        if (fields.size() < 4 || fields[3].isEmpty()) continue;
        // The caption serves as the header until a non-empty fifth column replaces it, so
        // "BarItem;bbtSave;Save;Save the project" gets the header "Save".
        TScreentip tip{fields[1] + TipSuffix, fields[2], fields[3], QString()};
        if (fields.size() > 4 && !fields[4].isEmpty()) tip.Header = fields[4];
        if (fields.size() > 5 && !fields[5].isEmpty()) tip.Footer = fields[5];
        const TScreentip& added = CSVRibbonScreenTips.Add(std::move(tip));
        // Before any group has been matched the tip is still kept for the source generator, but
        // there is no item to give it to.
        if (!bar) continue;
        for (QWidget* item : bar->Items())
            if (ItemName(*item) == fields[1]) {
                // One item per row is enough within the group: a button's tip goes to its command
                // and so reaches the other copies.
                SetItemScreentip(*item, added);
                break;
            }
    }
    return true;
}

QByteArray TribbonScreentipDataModule::StringFileSource(const TScreentipRepository& Tips)
{
    struct TEntry {
        QString Key, Id;
        const TScreentip* Tip;
    };
    // A name twice in the file would declare its texts twice: the first one counts.
    std::vector<TEntry> entries;
    // Duplicates are judged by the C++ name, not the key: "a-b" and "a b" both become "a_b", and
    // only the first is written.
    QSet<QString> ids;
    for (size_t i = 0; i < Tips.Count(); ++i) {
        const TScreentip& tip = Tips.Item(i);
        const QString key = QString(tip.Name).remove(TipSuffix);
        const QString id = CppIdentifier(key);
        if (ids.contains(id)) continue;
        ids.insert(id);
        // The entry points into Tips, which must stay unchanged until the text is complete.
        entries.push_back({key, id, &tip});
    }
    QStringList out = {
        QStringLiteral("// WARNING: The following file is written by machine, DO NOT use it!"),
        QStringLiteral("// If you wish to add tips to this file use the systems from RibbonScreentipData"),
        QStringLiteral("// and the Dev ribbon. Screentips for the ribbon SHOULD NOT be manually added here."),
        QStringLiteral("#include \"app/ui/RibbonScreentipStrings.h\""),
        QString(),
        QStringLiteral("#include <QtCore/QCoreApplication>"),
        QString(),
        QStringLiteral("namespace kx {"),
        QString(),
        QStringLiteral("namespace {"),
        QString(),
    };
    // Used for the marked texts and for the generated translate() call alike; Qt finds a
    // translation only when both contexts agree.
    const QString context = QStringLiteral("\"RibbonScreentipStrings\"");
    for (const TEntry& e : entries) {
        // The four values go through one arg() call, which fills all places at once, so a "%1"
        // inside a tip text is not taken for a placeholder.
        for (const auto& [suffix, text] : {std::pair{"_HeaderStr", &e.Tip->Header}, std::pair{"_TipStr", &e.Tip->Description},
                                           std::pair{"_FooterStr", &e.Tip->Footer}})
            out << QStringLiteral("const char* const %1%2 = QT_TRANSLATE_NOOP(%3, %4);")
                       .arg(e.Id, QLatin1String(suffix), context, CppLiteral(*text));
    }
    out << QString() << QStringLiteral("struct TResourceScreentipSource {")
        << QStringLiteral("    const char* HeaderStr;") << QStringLiteral("    const char* TipStr;")
        << QStringLiteral("    const char* FooterStr;") << QStringLiteral("};") << QString();
    // arg() replaces every %1, so one name gives the struct and its three texts, in the member
    // order of the struct written above.
    for (const TEntry& e : entries)
        out << QStringLiteral("const TResourceScreentipSource %1_tip = {%1_HeaderStr, %1_TipStr, %1_FooterStr};").arg(e.Id);
    out << QString() << QStringLiteral("}  // namespace") << QString()
        << QStringLiteral("std::vector<std::pair<QString, TResourceScreentipString>> tipStrings()") << QStringLiteral("{")
        << QStringLiteral("    const auto tr = [](const char* Text) { return QCoreApplication::translate(%1, Text); };").arg(context)
        << QStringLiteral("    const auto tip = [&tr](const TResourceScreentipSource& S) {")
        << QStringLiteral("        return TResourceScreentipString{tr(S.TipStr), tr(S.HeaderStr), tr(S.FooterStr)};")
        << QStringLiteral("    };") << QStringLiteral("    return {");
    // The key is written as the original name in a literal, while the variable uses its C++ form;
    // the two differ when the name has characters C++ does not allow.
    for (const TEntry& e : entries)
        out << QStringLiteral("        {QStringLiteral(%1), tip(%2_tip)},").arg(CppLiteral(e.Key), e.Id);
    out << QStringLiteral("    };") << QStringLiteral("}") << QString() << QStringLiteral("}  // namespace kx");
    return (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

void TribbonScreentipDataModule::OutputScreentipsToStringFile(const QString& filename, TKXRibbon& ribbon)
{
    // The import also changes the tips on the running ribbon. It always splits at ";", so the CSV
    // must use that separator, and if it throws no source is written.
    ImportRibbonScreentips(filename, ribbon, QStringLiteral(";"));
    WriteWhole(InFolder(Folder(filename), ScreentipSourceFileName), StringFileSource(CSVRibbonScreenTips));
}

// --- the main window's hooks -------------------------------------------------------------

void InstallScreentipHooks()
{
    // The lambdas capture nothing and fetch the data module at each call, so installing the hooks
    // loads no tips.
    TMainFormServices& services = MainFormServices();
    services.ApplyScreenTips = [](TKXMainForm& Form) { RibbonScreentipDataModule().ApplyScreentipData(*Form.Ribbon()); };
    services.ExportScreenTips = [](TKXMainForm& Form, const QString& Dir, const QString& Splitter) {
        try {
            RibbonScreentipDataModule().OutputScreentipsFromRibbon(Dir, *Form.Ribbon(), Splitter);
        } catch (const EScreentipFile& e) {
            axsShowMessage(e.Message());
        }
    };
    services.ImportScreenTips = [](TKXMainForm& Form, const QString& Dir, const QString& Splitter) {
        try {
            // The folder is resolved again for the message, so an empty Dir is reported as the
            // work folder that was searched.
            if (!RibbonScreentipDataModule().ImportRibbonScreentips(Dir, *Form.Ribbon(), Splitter))
                axsShowMessage(QStringLiteral("There is no screen-tip file \"%1\" in %2.")
                                   .arg(QLatin1String(ScreentipFileName), QDir::toNativeSeparators(Folder(Dir))));
        } catch (const EScreentipFile& e) {
            axsShowMessage(e.Message());
        }
    };
    services.ScreenTipsToStringFile = [](TKXMainForm& Form, const QString& Dir) {
        try {
            RibbonScreentipDataModule().OutputScreentipsToStringFile(Dir, *Form.Ribbon());
        } catch (const EScreentipFile& e) {
            axsShowMessage(e.Message());
        }
    };
}

}  // namespace kx
