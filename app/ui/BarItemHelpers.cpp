#include "app/ui/BarItemHelpers.h"

#include "app/ui/KXRibbon.h"
#include "foundation/KXVerRegDM.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtGui/QAction>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

namespace kx {

namespace {

// The shared repository list counts only while the item has no entries of its own; the two are
// never merged.
const QStringList& ComboList(const TKXBarEditItem& Item)
{
    return Item.Items().isEmpty() && Item.RepositoryItems() ? *Item.RepositoryItems() : Item.Items();
}

const char* const LinkOfProperty = "kxQuickAccessLinkOf";
const char* const QuickAccessQuickAccessKey = "QuickAccess.ini";

}  // namespace

int BarComboItemIndex(const TKXBarEditItem& Item)
{
    const QString v = Item.TextValue();
    if (v.isEmpty()) return -1;
    return int(ComboList(Item).indexOf(v));
}

// Searches the item's own list only, unlike BarComboItemIndex, which can fall back to the shared
// one. Gives -1 when the text is not there.
int BarComboIndexOf(const TKXBarEditItem& Item, const QString& Text) { return int(Item.Items().indexOf(Text)); }

QString BarComboItemText(const TKXBarEditItem& Item, int Index)
{
    const QStringList& list = Item.Items();
    return Index >= 0 && Index < list.size() ? list[Index] : QString();
}

void SetBarComboItemIndex(TKXBarEditItem& Item, int Index) { Item.SetEditValue(BarComboItemText(Item, Index)); }

bool BarComboHasValidValue(const TKXBarEditItem& Item) { return Item.Items().contains(Item.TextValue()); }

void BarComboAddItem(TKXBarEditItem& Item, const QString& Text) { Item.AddItem(Text); }

void BarComboAddItems(TKXBarEditItem& Item, const QStringList& Texts)
{
    for (const QString& t : Texts) Item.AddItem(t);
}

// Each call with a handler adds another connection, so setting up the same button twice makes one
// click run both handlers.
void SetupBarButton(QToolButton& Item, const QString& Caption, const std::function<void()>& ClickHandler, int Tag,
                    Qt::ToolButtonStyle Style)
{
    Item.setToolButtonStyle(Style);
    QAction* a = Item.defaultAction();
    if (!Caption.isEmpty()) {
        // A tool button takes its text from its default action, so the caption has to go to the
        // action; text set on the button would be lost when the action next changes.
        if (a) a->setText(Caption);
        else Item.setText(Caption);
    }
    // An empty std::function would throw when called, so nothing is connected without a handler.
    if (ClickHandler) QObject::connect(&Item, &QToolButton::clicked, &Item, [ClickHandler] { ClickHandler(); });
    if (Tag != -1) {
        Item.setProperty("tag", Tag);
        if (a) a->setData(Tag);
    }
}

// "Open,-1" gives the name Open, visible, because any non-zero number counts as true; "Open,0" and
// "Open,FALSE" give a hidden one. "Open" alone and "Open,x" are refused, and Item then stays as it
// was. Fields after the second are ignored.
bool TQuickAccessItem::create(const QString& Line, TQuickAccessItem& Item)
{
    const QStringList fields = Line.split(QLatin1Char(','));
    if (fields.size() < 2) return false;
    const QString flag = fields[1].trimmed();
    int32_t n = 0;
    if (flag.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) Item.isVisible = true;
    else if (flag.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) Item.isVisible = false;
    else if (TryStrToInt(flag, n)) Item.isVisible = n != 0;
    else return false;
    Item.name = fields[0].trimmed();
    return true;
}

// An action without the property is itself the command, so callers can pass either kind of link
// and compare object names on the result.
QAction* QuickAccessLinkItem(QAction* Link)
{
    if (!Link) return nullptr;
    if (auto* of = qobject_cast<QAction*>(Link->property(LinkOfProperty).value<QObject*>())) return of;
    return Link;
}

bool QuickAccessLinkVisible(const QAction* Link)
{
    // A command on the bar itself is a shown link (the command may hide its buttons).
    return Link && (!Link->property(LinkOfProperty).isValid() || Link->isVisible());
}

namespace {

// A link of its own for a command, so that hiding the link leaves the command's buttons.
QAction* MakeLink(QToolBar& Toolbar, QAction* Command, bool Visible)
{
    auto* link = new QAction(Command->text(), &Toolbar);
    link->setObjectName(Command->objectName());
    link->setProperty(LinkOfProperty, QVariant::fromValue<QObject*>(Command));
    link->setEnabled(Command->isEnabled());
    link->setVisible(Visible);
    // Command is the receiver here and link is the receiver below, so Qt drops both connections
    // when either action is destroyed.
    QObject::connect(link, &QAction::triggered, Command, [Command] { Command->trigger(); });
    // Text and enabled state follow the command, but visibility is left out on purpose of the
    // link: it belongs to the toolbar's layout alone.
    QObject::connect(Command, &QAction::changed, link, [link, Command] {
        link->setText(Command->text());
        link->setEnabled(Command->isEnabled());
    });
    return link;
}

}  // namespace

void SetQuickAccessLinkVisible(QToolBar& Toolbar, QAction* Link, bool Visible)
{
    if (!Link) return;
    if (Link->property(LinkOfProperty).isValid()) {
        Link->setVisible(Visible);
        return;
    }
    // The command's own action already counts as a shown link, so only hiding it needs work.
    if (Visible) return;
    Toolbar.insertAction(Link, MakeLink(Toolbar, Link, false));
    Toolbar.removeAction(Link);
}

void SaveQuickAccessToolbar(const QString& Name, const QToolBar& Toolbar)
{
    QStringList lines;
    for (QAction* a : Toolbar.actions()) {
        QAction* item = QuickAccessLinkItem(a);
        // A link is found again by its command's object name, so one without a name cannot be
        // stored.
        if (item->objectName().isEmpty()) continue;
        lines << item->objectName() + (QuickAccessLinkVisible(a) ? QStringLiteral(",-1") : QStringLiteral(",0"));
    }
    WriteRegStringListForProduct(Name, lines);
}

QStringList QuickAccessLines(const QString& Name, const QString& OldIniFile)
{
    QStringList lines;
    ReadRegStringListForProduct(Name, lines);
    // An empty stored list counts as none and lets the ini file be tried.
    if (!lines.isEmpty() || OldIniFile.isEmpty() || !QFileInfo(OldIniFile).isFile()) return lines;
    QSettings ini(OldIniFile, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) return lines;
    ini.beginGroup(QStringLiteral("QuickAccess"));
    // A missing or non-numeric Count reads as 0 and gives no lines. The old file lists names only,
    // so each becomes a visible link: "Print" turns into "Print,-1".
    const int n = ini.value(QStringLiteral("Count"), 0).toInt();
    for (int i = 0; i < n; ++i) {
        const QString item = ini.value(QStringLiteral("Item%1").arg(i)).toString().trimmed();
        if (!item.isEmpty()) lines << item + QStringLiteral(",-1");
    }
    ini.endGroup();
    // From now on the settings hold the layout; the old file is not read again.
    if (!lines.isEmpty()) WriteRegStringListForProduct(Name, lines);
    return lines;
}

namespace {

void ApplyQuickAccessLines(const QStringList& Lines, QToolBar& Toolbar, const TKXRibbon& BarManager)
{
    for (const QString& line : Lines) {
        TQuickAccessItem item;
        if (!TQuickAccessItem::create(line, item)) continue;
        bool matched = false;
        for (QAction* link : Toolbar.actions()) {
            if (QuickAccessLinkItem(link)->objectName() != item.name) continue;
            matched = true;
            SetQuickAccessLinkVisible(Toolbar, link, item.isVisible);
        }
        if (matched) continue;
        for (QAction* command : BarManager.Actions()) {
            if (command->isSeparator() || command->objectName() != item.name) continue;
            Toolbar.addAction(item.isVisible ? command : MakeLink(Toolbar, command, false));
        }
    }
}

}  // namespace

void LoadQuickAccessToolbar(const QString& Name, QToolBar& Toolbar, const TKXRibbon& BarManager)
{
    QStringList lines;
    ReadRegStringListForProduct(Name, lines);
    ApplyQuickAccessLines(lines, Toolbar, BarManager);
}

// The main window's bar: the layout in the settings, or once the older ini file.
void LoadQuickAccessBar(const QString& IniFileName, TKXRibbon& Ribbon)
{
    // The key is the name of a string list in the settings, despite its ending; SaveQuickAccessBar
    // has to use the same one.
    ApplyQuickAccessLines(QuickAccessLines(QLatin1String(QuickAccessQuickAccessKey), IniFileName),
                          *Ribbon.QuickAccessBar(), Ribbon);
}

bool SaveQuickAccessBar(const QString&, const TKXRibbon& Ribbon)
{
    SaveQuickAccessToolbar(QLatin1String(QuickAccessQuickAccessKey), *Ribbon.QuickAccessBar());
    return true;
}

}  // namespace kx
