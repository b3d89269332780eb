/*
 * Shows a catalogue of online files as a tree of groups, folders and files, with a search bar
 * above it. A load hands over items in batches, which become nodes pointing at data the explorer
 * owns; when it ends, the wanted group is shown and the others are hidden. A search copies the
 * groups below a results node in the same tree, marks the matches and flattens them into one
 * sorted list. The panel at the end joins explorer and search bar through callbacks. The status
 * text is also state: while it is not empty the tree is hidden and the panel refuses a search.
 */
#include "online/ui/OnlineExplorers.h"

#include <QtCore/QEvent>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include "diagram/KXSkinController.h"
#include "foundation/QELDialogs.h"
#include "diagram/KXV5GraphicData.h"

namespace kx {

namespace {
// Holds the address of the node's data as a number; the node does not own it.
constexpr int DataRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;

// "a/b/c.txt" gives "c.txt"; text without a slash comes back whole, and text ending in a slash
// gives an empty string.
QString LastPart(const QString& Text)
{
    return Text.section(QLatin1Char('/'), -1);
}

// Looks at direct children only and compares with case; the first match wins.
QTreeWidgetItem* ChildByText(QTreeWidgetItem* Parent, const QString& Text)
{
    for (int i = 0; i < Parent->childCount(); ++i)
        if (Parent->child(i)->text(0) == Text) return Parent->child(i);
    return nullptr;
}

// Calls F on a node before its children. F must not remove nodes, because the walk goes by child
// index.
void ForEachNode(QTreeWidgetItem* Node, const std::function<void(QTreeWidgetItem*)>& F)
{
    F(Node);
    for (int i = 0; i < Node->childCount(); ++i) ForEachNode(Node->child(i), F);
}

// The fill and text colour of the focused row and the row under the mouse: the skin's
// "SelectionColor" and its list views' active item text, else the palette's highlight.
std::pair<QColor, QColor> HighlightColors(const QPalette& Palette)
{
    QColor fill = Palette.color(QPalette::Highlight);
    QColor text = Palette.color(QPalette::HighlightedText);
    if (const TKXSkinController* skin = KXSkinController()) {
        int32_t c = 0;
        // The two colours fall back separately: a skin that has just one of them is combined with
        // the palette's other one.
        if (skin->GetSkinColor(QStringLiteral("SelectionColor"), c)) fill = TColorToQColor(c);
        if (skin->GetSkinColor(QStringLiteral("ListView"), QStringLiteral("Item"), QStringLiteral("TextColorActive"), c))
            text = TColorToQColor(c);
    }
    return {fill, text};
}

// The explorer's tree: the focused row (while a row is selected) and the row under the
// mouse in the highlight colours, their indent too.
class TExplorerTreeList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

    // Compares the first column's index, so that all cells of a row give the same answer.
    bool Highlighted(const QModelIndex& Index) const
    {
        const QModelIndex row = Index.siblingAtColumn(0);
        if (!row.isValid()) return false;
        // The current index can outlive the selection, so the selection is tested as well;
        // otherwise a deselected row would stay coloured.
        if (selectionModel()->hasSelection() && row == currentIndex().siblingAtColumn(0)) return true;
        return underMouse() && row == indexAt(viewport()->mapFromGlobal(QCursor::pos())).siblingAtColumn(0);
    }

protected:
    // The fill comes first, so that the branch arrows are drawn on top of it.
    void drawBranches(QPainter* Painter, const QRect& Rect, const QModelIndex& Index) const override
    {
        if (Highlighted(Index)) Painter->fillRect(Rect, HighlightColors(palette()).first);
        QTreeWidget::drawBranches(Painter, Rect, Index);
    }
    void mouseMoveEvent(QMouseEvent* Event) override
    {
        QTreeWidget::mouseMoveEvent(Event);
        // The highlight is worked out from the cursor position while painting. Both the row left
        // and the row entered need a repaint, hence the whole viewport.
        viewport()->update();
    }
    void leaveEvent(QEvent* Event) override
    {
        QTreeWidget::leaveEvent(Event);
        viewport()->update();
    }
};

class TExplorerCellDelegate : public QStyledItemDelegate {
public:
    explicit TExplorerCellDelegate(TExplorerTreeList* Tree) : QStyledItemDelegate(Tree), FTree(Tree) {}
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QStyleOptionViewItem o(Option);
        if (FTree->Highlighted(Index)) {
            const auto [fill, text] = HighlightColors(FTree->palette());
            Painter->fillRect(o.rect, fill);
            // With these states left on, the style could paint its own selection or hover over the
            // fill and take the text colour from another palette role than the two set below.
            o.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
            o.palette.setColor(QPalette::Text, text);
            o.palette.setColor(QPalette::WindowText, text);
        }
        QStyledItemDelegate::paint(Painter, o, Index);
    }

private:
    TExplorerTreeList* FTree;
};
}  // namespace

// Null for a null node and for group and folder nodes, which never get the role. Copies made by a
// search carry the same address as their originals.
TPersistent* NodeData(const QTreeWidgetItem* Node)
{
    return Node ? reinterpret_cast<TPersistent*>(Node->data(0, DataRole).value<quintptr>()) : nullptr;
}

// --- explorer ---------------------------------------------------------------------

TGenericExplorerForm::TGenericExplorerForm(QWidget* Parent) : QWidget(Parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    panBody = new QWidget(this);
    panBody->setObjectName(QStringLiteral("panBody"));
    outer->addWidget(panBody);
    auto* layout = new QVBoxLayout(panBody);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tree = new TExplorerTreeList(panBody);
    tlItems = tree;
    tlItems->setObjectName(QStringLiteral("tlItems"));
    tlItems->setHeaderLabels({QStringLiteral("Name")});
    tlItems->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without tracking, move events arrive only while a button is held, and the row under the
    // mouse would not follow the cursor.
    tlItems->setMouseTracking(true);
    tlItems->setItemDelegate(new TExplorerCellDelegate(tree));
    tlItems->installEventFilter(this);
    popupHeader = new QMenu(this);
    popupHeader->setObjectName(QStringLiteral("popupHeader"));
    tlItems->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tlItems->header(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { ShowHeaderPopup(tlItems->header()->mapToGlobal(At)); });
    lbStatus = new QLabel(panBody);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setAlignment(Qt::AlignCenter);
    lbStatus->setWordWrap(true);
    layout->addWidget(lbStatus);
    layout->addWidget(tlItems);
    // The signal also comes when the selection is cleared, and that must not start a preview.
    connect(tlItems, &QTreeWidget::itemSelectionChanged, this, [this] {
        const auto selected = tlItems->selectedItems();
        if (!selected.isEmpty()) NodeSelected(tlItems->currentItem() ? tlItems->currentItem() : selected.first());
    });
    connect(tlItems, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        if (!tlItems->selectedItems().isEmpty()) OpenNode(item);
    });
    SetStatus(QString());
}

TGenericExplorerForm::~TGenericExplorerForm()
{
    // The nodes point at the data: the tree goes first.
    tlItems->clear();
}

int TGenericExplorerForm::GetItemImageIndex(QTreeWidgetItem*)
{
    // ApplyNodeImages gives a file icon for 5 and none for other values, so 0 leaves the node
    // without one.
    return 0;
}

bool TGenericExplorerForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // The event is only watched: it goes on to the tree, which still has to lay itself out.
    if (Watched == tlItems && Event->type() == QEvent::Resize) FitColumns();
    return QWidget::eventFilter(Watched, Event);
}

void TGenericExplorerForm::UpdateHeaderItems()
{
    const int columns = tlItems->columnCount();
    // Rebuilds only when the number of columns has changed. This keeps the check marks and the
    // "kxWidth" stored on the actions across the calls from FitColumns.
    if (popupHeader->actions().size() == columns) return;
    popupHeader->clear();
    for (int c = 0; c < columns; ++c) {
        QAction* item = popupHeader->addAction(tlItems->headerItem()->text(c));
        item->setCheckable(true);
        item->setChecked(!tlItems->isColumnHidden(c));
        item->setData(c);
        // The names always show.
        item->setVisible(c != 0);
        // Connected after setChecked above, so building the menu does not itself hide columns or
        // start a fit.
        connect(item, &QAction::toggled, this, [this, c](bool Checked) {
            tlItems->setColumnHidden(c, !Checked);
            if (Checked) FitColumns();
        });
    }
}

void TGenericExplorerForm::ShowHeaderPopup(const QPoint& Global)
{
    UpdateHeaderItems();
    for (QAction* item : popupHeader->actions()) {
        // Blocked, because the toggled handler would change the columns while the marks are being
        // read from them.
        const QSignalBlocker quiet(item);
        item->setChecked(!tlItems->isColumnHidden(item->data().toInt()));
    }
    popupHeader->popup(Global);
}

// Takes the widest name with 28 pixels per level, plus 70. A name 100 pixels wide on the third
// level needs 100 + 3 * 28 + 70 = 254; an empty tree gives 70. Collapsed and hidden nodes count
// too, so expanding a folder does not alter the result.
int TGenericExplorerForm::NeededNameWidth() const
{
    int widest = 0;
    const QFontMetrics fm(tlItems->font());
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* Node, int Level) {
        for (int i = 0; i < Node->childCount(); ++i) {
            QTreeWidgetItem* child = Node->child(i);
            widest = std::max(widest, fm.horizontalAdvance(child->text(0)) + 28 * (Level + 1));
            walk(child, Level + 1);
        }
    };
    walk(tlItems->invisibleRootItem(), 0);
    return widest + 70;
}

// Hands out the width from left to right after the names. With a tree 500 wide, names of 254 and
// columns of 150, 120 and 80, the first fits (404), the second does not (524) and is hidden, and
// the third fits again (484).
void TGenericExplorerForm::FitColumns()
{
    UpdateHeaderItems();
    // The action at index c belongs to column c, as UpdateHeaderItems adds them in column order.
    const QList<QAction*> items = popupHeader->actions();
    int used = NeededNameWidth();
    for (int c = 1; c < tlItems->columnCount() && c < items.size(); ++c) {
        // A hidden column has no width of its own: the one it had when shown counts.
        if (!tlItems->isColumnHidden(c)) items[c]->setProperty("kxWidth", tlItems->header()->sectionSize(c));
        // Unchecked and hidden means switched off in the menu, so it stays off. A column that is
        // hidden but still checked only lacked room and is tried again.
        if (!items[c]->isChecked() && tlItems->isColumnHidden(c)) continue;
        const int width = items[c]->property("kxWidth").toInt();
        const bool fits = used + width < tlItems->width();
        tlItems->setColumnHidden(c, !fits);
        if (fits) used += width;
    }
}

void TGenericExplorerForm::LoadExamples(const QString& Group)
{
    SetStatus(QStringLiteral("Getting online files..."));
    // While this is set, NodeSelected and OpenNode ignore the user's clicks.
    isFetchingData = true;
    LoadData.TargetGroup = Group;
    // A tree that already has groups is not loaded again: only the group shown changes. The null
    // sender tells DataLoaded that nothing new has arrived.
    if (tlItems->topLevelItemCount() > 0) {
        DataLoaded(nullptr);
    } else {
        LoadData.explorerTreelist = this;
        // The callbacks and the cleared error state must be in place before StartLoading, which
        // gets them with LoadData.
        LoadData.addItems = [this](std::vector<TCatalogueItem>& Items) { AddItems(Items); };
        LoadData.redrawCallback = [this](TExplorerDataLoadThread* Sender) { DataLoaded(Sender); };
        LoadData.isOffline = false;
        LoadData.offLineErrorStr.clear();
        StartLoading(LoadData);
    }
    // Called for a reused tree and for a new load alike; the panel empties its search text here.
    if (OnLoad) OnLoad(this);
}

void TGenericExplorerForm::AddItems(std::vector<TCatalogueItem>& Items)
{
    tlItems->setUpdatesEnabled(false);
    for (TCatalogueItem& item : Items) {
        QTreeWidgetItem* group = nullptr;
        // Searches from the end, so a group added last is found at once when the next item belongs
        // to it too.
        for (int i = tlItems->topLevelItemCount() - 1; i >= 0 && !group; --i)
            if (tlItems->topLevelItem(i)->text(0) == item.Group) group = tlItems->topLevelItem(i);
        if (!group) {
            group = new QTreeWidgetItem(tlItems, {item.Group});
            group->setExpanded(true);
        }
        // The node takes the raw address first, then ownership moves to FArrived. Moving a
        // unique_ptr leaves the object where it is, so the address stays valid.
        AddItemNode(group, item.Path, item.Name, item.Data.get());
        if (item.Data) FArrived.push_back(std::move(item.Data));
    }
    tlItems->setUpdatesEnabled(true);
}

void TGenericExplorerForm::AddItemNode(QTreeWidgetItem* GroupNode, const QString& Path, const QString& Name,
                                       TPersistent* Data)
{
    QTreeWidgetItem* parent = GroupNode;
    const QStringList parts = Path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Starts at 1 because the first part of the path is already represented by the group node. The
    // path "English/Slopes/Dry" with the name "x/Pit.one.dat" gives the folders "Slopes" and "Dry"
    // with a node "Pit.one": only the last extension is cut. An empty path puts the node directly
    // below the group.
    for (int i = 1; i < parts.size(); ++i) {
        QTreeWidgetItem* folder = ChildByText(parent, parts[i]);
        if (!folder) {
            folder = new QTreeWidgetItem(parent, {parts[i]});
            folder->setExpanded(false);
        }
        parent = folder;
    }
    QString text = LastPart(Name);
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) text.truncate(dot);
    auto* node = new QTreeWidgetItem(parent, {text});
    node->setData(0, DataRole, QVariant::fromValue(quintptr(Data)));
}

// Ends a load, or with a null Sender shows another group of the tree already there. In that second
// case the offline state of the last load still applies.
void TGenericExplorerForm::DataLoaded(TExplorerDataLoadThread* Sender)
{
    if (Sender) {
        const TLoadThreadData& arrived = Sender->LoadData();
        LoadData.isOffline = arrived.isOffline;
        LoadData.offLineErrorStr = arrived.offLineErrorStr;
        // The owners move from one list to the other while the objects stay put, so the pointers
        // in the nodes remain good.
        for (auto& d : FArrived) FDataList.push_back(std::move(d));
        FArrived.clear();
    }
    if (LoadData.isOffline) {
        SetStatus(LoadData.offLineErrorStr.isEmpty() ? QStringLiteral("Error reaching server")
                                                     : LoadData.offLineErrorStr);
        // Has to be reset on this way out too, or the explorer would go on ignoring clicks.
        isFetchingData = false;
        return;
    }
    SetStatus(QStringLiteral("Loading files..."));
    if (groupCombo) {
        // The list is filled only while no group is chosen; with a choice made, the code goes
        // straight on to ShowGroup.
        const bool hadSelection = groupCombo->currentIndex() >= 0;
        if (!hadSelection) {
            // Blocked while the list is rebuilt, as the change handler would otherwise run on
            // half-filled content.
            groupCombo->blockSignals(true);
            groupCombo->clear();
            for (int i = 0; i < tlItems->topLevelItemCount(); ++i)
                groupCombo->addItem(tlItems->topLevelItem(i)->text(0));
            // The first item added becomes current on its own: without this a single group
            // would never be announced and the explorer would stay "Loading files...".
            groupCombo->setCurrentIndex(-1);
            groupCombo->blockSignals(false);
            // "English" is preferred when the catalogue has it, otherwise the first group is
            // taken.
            int english = -1;
            for (int i = 0; i < groupCombo->count(); ++i)
                if (groupCombo->itemText(i) == QLatin1String("English")) english = i;
            // The descendant's handling of the change shows the group.
            groupCombo->setCurrentIndex(english >= 0 ? english : 0);
            // The status text and isFetchingData are still set at this point. The change handler
            // has to lead back here with the combo selected, for instance through LoadExamples, so
            // that ShowGroup runs and the flag is cleared. With no groups at all the code goes on
            // and ShowGroup reports the error.
            if (groupCombo->count() > 0) return;
        }
    }
    ShowGroup(LoadData.TargetGroup);
    isFetchingData = false;
}

void TGenericExplorerForm::ShowGroup(const QString& Group)
{
    // Cleared first, so that the tree shows again; the error below then replaces it if no group
    // matched.
    SetStatus(QString());
    bool anyVisible = false;
    for (int i = 0; i < tlItems->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = tlItems->topLevelItem(i);
        // The comparison is exact. The node with earlier search results is a top-level item as
        // well, so showing a group hides it.
        const bool shown = root->text(0) == Group;
        root->setHidden(!shown);
        if (shown) {
            root->setExpanded(true);
            anyVisible = true;
        }
    }
    ApplyNodeImages(GetTreerootNode());
    FitColumns();
    if (!anyVisible) SetStatus(QStringLiteral("Loading error, folder or files not found"));
}

void TGenericExplorerForm::SetItems(QTreeWidgetItem* TreeNode)
{
    // The refill brings the results node into the list, as it may have been created by this very
    // search. The former choice is restored by its text, or becomes -1 if that text is gone, and
    // the blocked signals keep this from looking like a user's change.
    if (groupCombo) {
        groupCombo->blockSignals(true);
        const QString current = groupCombo->currentText();
        groupCombo->clear();
        for (int i = 0; i < tlItems->topLevelItemCount(); ++i) groupCombo->addItem(tlItems->topLevelItem(i)->text(0));
        groupCombo->setCurrentIndex(groupCombo->findText(current));
        groupCombo->blockSignals(false);
    }
    ApplyNodeImages(TreeNode);
    TreeNode->setExpanded(true);
    TreeNode->setHidden(false);
    SetStatus(QString());
}

void TGenericExplorerForm::ApplyNodeImages(QTreeWidgetItem* Node)
{
    ForEachNode(Node, [this](QTreeWidgetItem* n) {
        // The invisible root has no row, so it gets no image and no customizing; its children are
        // still visited.
        if (n == tlItems->invisibleRootItem()) return;
        const int image = GetItemImageIndex(n);
        n->setData(0, ImageRole, image);
        n->setIcon(0, image == 5 ? style()->standardIcon(QStyle::SP_FileIcon) : QIcon());
        // Comes after the icon is set, so CustomizeNode has the last word on how the node looks.
        CustomizeNode(n);
    });
}

// Label and tree take turns: a text hides the tree, an empty text brings it back.
void TGenericExplorerForm::SetStatus(const QString& Text)
{
    lbStatus->setText(Text);
    lbStatus->setVisible(!Text.isEmpty());
    tlItems->setVisible(Text.isEmpty());
}

QString TGenericExplorerForm::StatusText() const
{
    return lbStatus->text();
}

void TGenericExplorerForm::DeSelectItems()
{
    tlItems->clearSelection();
    // clearSelection leaves the current item in place. It is reset here with NoUpdate, so that the
    // change does not select anything again.
    tlItems->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
}

QTreeWidgetItem* TGenericExplorerForm::GetTreerootNode() const
{
    return tlItems->invisibleRootItem();
}

void TGenericExplorerForm::NodeSelected(QTreeWidgetItem* Node)
{
    if (isFetchingData || !Node) return;
    // Selecting a folder also opens or closes it.
    if (Node->childCount() > 0) Node->setExpanded(!Node->isExpanded());
    ShowPreview(Node);
}

void TGenericExplorerForm::OpenNode(QTreeWidgetItem* Node)
{
    // Groups and folders carry no data, so a double click on them opens nothing.
    if (isFetchingData || !NodeData(Node)) return;
    // A download that is no series (an error page, a cut file) is the user's message; the
    // program goes on.
    try {
        const QString file = GetItemFile(Node);
        if (OnOpenFile) OnOpenFile(file);
    } catch (const std::exception& e) {
        GetQelDialogs()->ShowMessage(QString::fromUtf8(e.what()), QString(), false);
    }
}

// --- search -----------------------------------------------------------------------

bool TGenericSearch::Matches(QTreeWidgetItem* Node, const TSearchParams& Params)
{
    // Finds the text anywhere in the name, without regard to case.
    return Node->text(0).toLower().contains(Params.searchString.toLower());
}

bool TGenericSearch::MarkMatches(QTreeWidgetItem* Node)
{
    bool anyChild = false;
    // The call stands before the ||, so every child is visited even after a match; the other way
    // round, later children would keep their old state.
    for (int i = 0; i < Node->childCount(); ++i) anyChild = MarkMatches(Node->child(i)) || anyChild;
    // A folder matched by its own name stays visible here without its children. Searching "pit"
    // keeps a folder "Pits" but hides "Slope" inside it, and Flatten then hides the folder, so
    // such a match alone yields no result.
    const bool visible = Matches(Node, *searchParams) || anyChild;
    Node->setHidden(!visible);
    return visible;
}

// Moves the visible leaves directly below the results node and hides the folders they came from,
// which stay there as hidden nodes.
void TGenericSearch::Flatten(QTreeWidgetItem* Node)
{
    if (Node->isHidden()) return;
    if (Node->childCount() > 0) {
        // Runs backwards because a leaf removes itself from this parent, which would shift the
        // children after it.
        for (int i = Node->childCount() - 1; i >= 0; --i) Flatten(Node->child(i));
        Node->setHidden(true);
    } else if (Node->parent() != rootSearchNode) {
        Node->parent()->removeChild(Node);
        rootSearchNode->addChild(Node);
    }
}

void TGenericSearch::Search(std::unique_ptr<TSearchParams> Params)
{
    searchParams = std::move(Params);
    // Without a way to reach the tree the search is dropped, and neither OnSearchStart nor
    // OnSearch is called.
    if (!GetTreerootFunc || !searchParams) {
        searchParams.reset();
        return;
    }
    if (OnSearchStart) OnSearchStart();
    rootTreelistNode = GetTreerootFunc();
    rootSearchNode = nullptr;
    // One results node is kept and reused, so that repeated searches do not pile up in the tree.
    for (int i = rootTreelistNode->childCount() - 1; i >= 0 && !rootSearchNode; --i)
        if (rootTreelistNode->child(i)->text(0) == QLatin1String(SearchResultsText))
            rootSearchNode = rootTreelistNode->child(i);
    if (!rootSearchNode) rootSearchNode = new QTreeWidgetItem(rootTreelistNode, {QLatin1String(SearchResultsText)});
    // The old copies are detached before they are deleted. The data they point at belongs to the
    // explorer and is not touched.
    qDeleteAll(rootSearchNode->takeChildren());
    for (int i = 0; i < rootTreelistNode->childCount(); ++i) {
        QTreeWidgetItem* top = rootTreelistNode->child(i);
        // The results node is a child of the same root and must not be copied into itself.
        if (top == rootSearchNode) continue;
        rootSearchNode->addChild(top->clone());
    }
    // A copy keeps its hidden state only once it is in the tree.
    ForEachNode(rootSearchNode, [this](QTreeWidgetItem* n) {
        if (n != rootSearchNode) n->setHidden(false);
    });
    // An empty text skips the marking, so every leaf ends up in the result.
    if (!searchParams->searchString.isEmpty())
        for (int i = 0; i < rootSearchNode->childCount(); ++i) MarkMatches(rootSearchNode->child(i));
    // Flatten appends leaves to the very node walked here, so the loop runs over a list of the
    // copied groups taken beforehand.
    QList<QTreeWidgetItem*> before;
    for (int i = 0; i < rootSearchNode->childCount(); ++i) before << rootSearchNode->child(i);
    for (QTreeWidgetItem* child : before) Flatten(child);
    rootSearchNode->sortChildren(0, Qt::AscendingOrder);
    // Dropped only now: MarkMatches reads the parameters through this member.
    searchParams.reset();
    rootSearchNode->setHidden(false);
    rootSearchNode->setText(0, QLatin1String(SearchResultsText));
    if (OnSearch) OnSearch(rootSearchNode);
}

// --- search bar -------------------------------------------------------------------

TExplorerSearchForm::TExplorerSearchForm(QWidget* Parent) : QWidget(Parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    panTop = new QWidget(this);
    auto* top = new QHBoxLayout(panTop);
    top->setContentsMargins(2, 2, 2, 2);
    imBackButton = new QToolButton(panTop);
    imBackButton->setObjectName(QStringLiteral("imBackButton"));
    imBackButton->setArrowType(Qt::LeftArrow);
    imBackButton->setToolTip(QStringLiteral("Back"));
    imBackButton->hide();
    teSearchBar = new QLineEdit(panTop);
    teSearchBar->setObjectName(QStringLiteral("teSearchBar"));
    teSearchBar->setPlaceholderText(QStringLiteral("Search..."));
    btAdvanced = new QToolButton(panTop);
    btAdvanced->setText(QStringLiteral("..."));
    btSearch = new QPushButton(QStringLiteral("Search"), panTop);
    btSearch->setObjectName(QStringLiteral("btSearch"));
    top->addWidget(imBackButton);
    top->addWidget(teSearchBar, 1);
    top->addWidget(btAdvanced);
    top->addWidget(btSearch);
    outer->addWidget(panTop);
    panBot = new QWidget(this);
    auto* bot = new QVBoxLayout(panBot);
    bot->setContentsMargins(0, 0, 0, 0);
    gbSorting = new QGroupBox(QStringLiteral("Sorting Option"), panBot);
    bot->addWidget(gbSorting);
    gbSorting->hide();
    outer->addWidget(panBot);
    panBody = new QWidget(this);
    outer->addWidget(panBody);
    panBot->setFixedHeight(0);
    panBody->setFixedHeight(0);
    // The sorting box has just been made and is empty, so the button starts hidden. Code that adds
    // sorting options later has to show it.
    btAdvanced->setVisible(!gbSorting->findChildren<QWidget*>().isEmpty());
    // Set before anything else can reach it: SetGetTreerootFunc and SetOnSearch use fSearchType
    // without a null test.
    SetSearchType(std::make_unique<TGenericSearch>());
    connect(btAdvanced, &QToolButton::clicked, this, [this] {
        gbSorting->setVisible(!gbSorting->isVisible());
        // The bottom panel starts with a fixed height of 0. Opening the box lifts the upper limit,
        // closing it sets the limit back to 0.
        panBot->setMaximumHeight(gbSorting->isVisible() ? QWIDGETSIZE_MAX : 0);
        panBot->setMinimumHeight(0);
    });
    connect(teSearchBar, &QLineEdit::returnPressed, this, &TExplorerSearchForm::RunSearch);
    connect(btSearch, &QPushButton::clicked, this, &TExplorerSearchForm::RunSearch);
    connect(imBackButton, &QToolButton::clicked, this, [this] {
        imBackButton->hide();
        if (OnBackButtonClick) OnBackButtonClick();
    });
}

// RunSearch writes the search text into the object returned here.
std::unique_ptr<TSearchParams> TExplorerSearchForm::SetSearchParams()
{
    return std::make_unique<TSearchParams>();
}

// Search must not be null, as it is used at once. OnSearchStart is looked up when a search begins
// and can be set later; the other two callbacks are copied.
void TExplorerSearchForm::SetSearchType(std::unique_ptr<TGenericSearch> Search)
{
    fSearchType = std::move(Search);
    fSearchType->OnSearchStart = [this] {
        if (OnSearchStart) OnSearchStart();
    };
    fSearchType->GetTreerootFunc = FGetTreeroot;
    fSearchType->OnSearch = FOnSearch;
}

void TExplorerSearchForm::SetGetTreerootFunc(std::function<QTreeWidgetItem*()> F)
{
    // Kept here as well as in the search, so that a search type set later receives it too.
    FGetTreeroot = std::move(F);
    fSearchType->GetTreerootFunc = FGetTreeroot;
}

void TExplorerSearchForm::SetOnSearch(std::function<void(QTreeWidgetItem*)> F)
{
    FOnSearch = std::move(F);
    fSearchType->OnSearch = FOnSearch;
}

void TExplorerSearchForm::RunSearch()
{
    if (teSearchBar->text().isEmpty()) return;
    auto params = SetSearchParams();
    params->searchString = teSearchBar->text();
    bool allowed = true;
    // Asked last, after the empty text is ruled out, because the panel's handler changes the tree
    // and the status as soon as it agrees.
    if (BeforeSearch) BeforeSearch(allowed);
    if (!allowed) return;
    fSearchType->Search(std::move(params));
    // Without a handler the button would do nothing, so it stays hidden.
    if (OnBackButtonClick) imBackButton->show();
}

// --- panel ------------------------------------------------------------------------

TExplorerWithSearchPanel::TExplorerWithSearchPanel(QWidget* Owner, TGenericExplorerForm* Explorer,
                                                   TExplorerSearchForm* SearchForm)
    : QWidget(Owner), fExplorer(Explorer), fSearchForm(SearchForm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Both widgets become children of the panel, so Qt deletes them with it.
    fSearchForm->setParent(this);
    fExplorer->setParent(this);
    layout->addWidget(fSearchForm);
    layout->addWidget(fExplorer, 1);
    if (Owner && Owner->layout()) Owner->layout()->addWidget(this);
    fExplorer->OnLoad = [this](TGenericExplorerForm*) { fSearchForm->teSearchBar->clear(); };
    fSearchForm->SetOnSearch([this](QTreeWidgetItem* Result) {
        // Set around the changes to tree and combo, so that code reading it can tell them from a
        // user's choice.
        fUpdatingValues = true;
        fExplorer->DeSelectItems();
        fExplorer->SetItems(Result);
        // Must follow SetItems, which has put the results entry into the combo.
        if (fExplorer->groupCombo) fExplorer->groupCombo->setCurrentText(QLatin1String(SearchResultsText));
        fUpdatingValues = false;
        if (OnSearch) OnSearch();
    });
    fSearchForm->BeforeSearch = [this](bool& Allowed) {
        // Any text in the status, be it a running load or an error, refuses the search. The text
        // set below blocks another one in the same way until SetItems clears it.
        Allowed = fExplorer->StatusText().isEmpty();
        if (!Allowed) return;
        QTreeWidget* tree = fExplorer->tlItems;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) tree->topLevelItem(i)->setHidden(true);
        fExplorer->SetStatus(QStringLiteral("Getting online files..."));
    };
    fSearchForm->OnSearchStart = [this] { fExplorer->SetStatus(QStringLiteral("Searching for files...")); };
    // Asks the explorer for the root at each search and keeps no node pointer in between.
    fSearchForm->SetGetTreerootFunc([this] { return fExplorer->GetTreerootNode(); });
}

}  // namespace kx
