/*
 * Mirrors the document's node tree in TEntry objects, whose addresses serve as the internal
 * pointers of the model indexes. Sync compares the mirror with the document level by level and
 * announces each removal, move and insertion to the views; data then answers from the copied
 * looks. FByNode finds the entry of a node and must change together with the entries. Release has
 * to run before the document frees a node, since a later refresh, flags or setData reads the node
 * itself.
 */
#include "overviews/ui/DataTreeModel.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"

#include <QtGui/QFont>

#include <algorithm>

namespace kx {

namespace {

// The first base id of 1 or more from the node upward; 1 when no ancestor has one.
int DataTreeRootID(const TKVSubData* Node)
{
    for (const TKVSubData* n = Node; n; n = n->GetOwner())
        if (n->BaseID() >= 1) return n->BaseID();
    return 1;
}

// A node without base data is shown. Hiding a node hides its whole subtree, because SyncChildren
// descends only into nodes that have an entry.
bool DataTreeShowsNode(const TKVSubData& Node) { return !Node.BaseData() || Node.BaseData()->IsVisible(); }

}  // namespace

// The model stays empty until the first Sync. FRoot stands for the invisible top and has no node
// of its own.
TKXDataTreeModel::TKXDataTreeModel(TKVMain& Alt, QObject* parent) : QAbstractItemModel(parent), FAlt(Alt) {}

TKXDataTreeModel::~TKXDataTreeModel() = default;

void TKXDataTreeModel::Sync() { SyncChildren(FRoot, QModelIndex(), FAlt.Root()); }

// This is a full Sync, so it can also insert, move or remove rows if the document has changed
// since the last one.
void TKXDataTreeModel::RefreshLooks() { Sync(); }

void TKXDataTreeModel::ReadLook(TEntry& E)
{
    TKVSubData* n = E.Node;
    E.Text = n->GetName();
    E.Bold = n->HasBoldData();
    E.Modified = n->BaseData() && n->BaseData()->ModifiedInAlternative();
    // A status of zero or below is stored as 1, the image for "not evaluated".
    E.StatusVal = n->StatusVal > 0 ? n->StatusVal : 1;
    E.RootID = DataTreeRootID(n);
}

void TKXDataTreeModel::Unindex(TEntry& E)
{
    auto it = FByNode.find(E.Node);
    // When a node changes its parent, the new parent may be synced first and FByNode then already
    // points to the new entry. Dropping the old entry must leave that one alone, hence the
    // comparison with &E.
    if (it != FByNode.end() && it.value() == &E) FByNode.erase(it);
    if (FSelected == E.Node) FSelected = nullptr;
    for (auto& c : E.Children) Unindex(*c);
}

void TKXDataTreeModel::SyncChildren(TEntry& E, const QModelIndex& EIndex, TKVSubDataColl& Coll)
{
    std::vector<TKVSubData*> wanted;
    wanted.reserve(size_t(Coll.Count()));
    for (int32_t i = 0; i < Coll.Count(); ++i)
        if (DataTreeShowsNode(Coll.Items(i))) wanted.push_back(&Coll.Items(i));
    // Entries whose node is no longer a child here go first (their pointers are only
    // compared, never read).
    for (int r = int(E.Children.size()) - 1; r >= 0; --r) {
        if (std::find(wanted.begin(), wanted.end(), E.Children[size_t(r)]->Node) != wanted.end()) continue;
        beginRemoveRows(EIndex, r, r);
        Unindex(*E.Children[size_t(r)]);
        E.Children.erase(E.Children.begin() + r);
        endRemoveRows();
    }
    // Before step j, rows 0 to j-1 already match wanted. With rows A, B, C and wanted C, A, D: B
    // has gone above, C moves from row 1 to 0, A fits, and D is inserted at row 2.
    for (int j = 0; j < int(wanted.size()); ++j) {
        TKVSubData* node = wanted[size_t(j)];
        if (j < int(E.Children.size()) && E.Children[size_t(j)]->Node == node) continue;
        int k = -1;
        // The search can start at j + 1, as the rows before j are settled and row j was just
        // compared.
        for (int r = j + 1; r < int(E.Children.size()); ++r)
            if (E.Children[size_t(r)]->Node == node) {
                k = r;
                break;
            }
        if (k >= 0) {
            // The move always goes upward (j < k), so the destination row given to Qt is also the
            // final row. A move keeps the entry's address, and with it the views' persistent
            // indexes.
            beginMoveRows(EIndex, k, k, EIndex, j);
            std::unique_ptr<TEntry> moved = std::move(E.Children[size_t(k)]);
            E.Children.erase(E.Children.begin() + k);
            E.Children.insert(E.Children.begin() + j, std::move(moved));
            endMoveRows();
            continue;
        }
        beginInsertRows(EIndex, j, j);
        auto made = std::make_unique<TEntry>();
        made->Node = node;
        made->Parent = &E;
        TEntry* m = made.get();
        E.Children.insert(E.Children.begin() + j, std::move(made));
        FByNode.insert(node, m);
        // The look is read before endInsertRows, because views may ask for the data as soon as the
        // insertion is announced. The new entry's children follow in the loop below, with their
        // own signals.
        ReadLook(*m);
        endInsertRows();
    }
    // The rows now equal wanted, so each node here is a live one and may be read. Old looks are
    // saved first so that unchanged rows cause no repaint.
    for (int j = 0; j < int(E.Children.size()); ++j) {
        TEntry& c = *E.Children[size_t(j)];
        const QString text = c.Text;
        const bool bold = c.Bold, modified = c.Modified;
        const int status = c.StatusVal;
        ReadLook(c);
        const QModelIndex ci = createIndex(j, 0, &c);
        if (text != c.Text || bold != c.Bold || modified != c.Modified || status != c.StatusVal)
            emit dataChanged(ci, ci);
        SyncChildren(c, ci, c.Node->SubData());
    }
}

void TKXDataTreeModel::Release(TKVSubData* Node)
{
    TEntry* e = FByNode.value(Node);
    // An unknown node is ignored, so releasing a node that is hidden or already released does no
    // harm.
    if (!e || !e->Parent) return;
    TEntry* p = e->Parent;
    const int r = RowOf(e);
    beginRemoveRows(IndexOfEntry(p), r, r);
    // Must come before the erase, which destroys the entry and everything below it.
    Unindex(*e);
    p->Children.erase(p->Children.begin() + r);
    endRemoveRows();
}

void TKXDataTreeModel::NodeChanged(TKVSubData* Node)
{
    TEntry* e = FByNode.value(Node);
    if (!e) return;
    ReadLook(*e);
    const QModelIndex i = IndexOfEntry(e);
    emit dataChanged(i, i);
}

void TKXDataTreeModel::SetSelectedNode(TKVSubData* Node)
{
    TKVSubData* old = FSelected;
    // A node without an entry counts as no selection. The new value is set before the signals, so
    // views that ask back at once get the new images for both rows.
    FSelected = FByNode.contains(Node) ? Node : nullptr;
    for (TKVSubData* n : {old, FSelected})
        if (TEntry* e = n ? FByNode.value(n) : nullptr) {
            const QModelIndex i = IndexOfEntry(e);
            emit dataChanged(i, i, {StatusImageRole});
        }
}

QModelIndex TKXDataTreeModel::IndexOf(TKVSubData* Node) const
{
    TEntry* e = FByNode.value(Node);
    return e ? IndexOfEntry(e) : QModelIndex();
}

TKVSubData* TKXDataTreeModel::NodeOf(const QModelIndex& Index) const
{
    TEntry* e = EntryOf(Index);
    return e ? e->Node : nullptr;
}

int TKXDataTreeModel::RowOf(const TEntry* E) const
{
    // Needs an entry with a parent; IndexOfEntry and Release check that first. The row is searched
    // for instead of stored, so inserts and moves have no row numbers to update.
    const auto& kids = E->Parent->Children;
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i].get() == E) return int(i);
    return -1;
}

QModelIndex TKXDataTreeModel::IndexOfEntry(const TEntry* E) const
{
    // The root maps to the invalid index, which is how parent reports that an entry is at the top
    // level.
    if (!E || E == &FRoot || !E->Parent) return QModelIndex();
    return createIndex(RowOf(E), 0, const_cast<TEntry*>(E));
}

TKXDataTreeModel::TEntry* TKXDataTreeModel::EntryOf(const QModelIndex& Index) const
{
    return Index.isValid() ? static_cast<TEntry*>(Index.internalPointer()) : nullptr;
}

QModelIndex TKXDataTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const TEntry* p = parent.isValid() ? EntryOf(parent) : &FRoot;
    if (column != 0 || row < 0 || row >= int(p->Children.size())) return QModelIndex();
    return createIndex(row, 0, p->Children[size_t(row)].get());
}

QModelIndex TKXDataTreeModel::parent(const QModelIndex& child) const
{
    const TEntry* e = EntryOf(child);
    return e ? IndexOfEntry(e->Parent) : QModelIndex();
}

int TKXDataTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children. The invalid index has column -1 and so passes on to FRoot.
    if (parent.column() > 0) return 0;
    const TEntry* p = parent.isValid() ? EntryOf(parent) : &FRoot;
    return int(p->Children.size());
}

int TKXDataTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TKXDataTreeModel::data(const QModelIndex& index, int role) const
{
    const TEntry* e = EntryOf(index);
    if (!e) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return e->Text;
    case Qt::FontRole: {
        QFont f;
        f.setBold(e->Bold);
        f.setItalic(e->Modified);
        return f;
    }
    case Qt::ForegroundRole:
        if (e->Modified) return QColor(0, 0, 255);
        return QVariant();
    case NodeRole:
        return QVariant::fromValue(static_cast<void*>(e->Node));
    case StatusImageRole: {
        int img = 1;
        // While status checks are stopped or automatic updating is off, every entry gets 1, even
        // the selected one. Otherwise an entry with status 3 and root id 800 gets 3 + 4 = 7, and 4
        // when selected.
        if (!FAlt.FTempStopGetStatus && FAlt.FUpdateAutomatic) img = e->Node == FSelected ? 0 : e->StatusVal;
        return img + (e->RootID >= 751 ? 4 : 0);
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags TKXDataTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    const TEntry* e = EntryOf(index);
    // Nodes below the top can be renamed in place; the view starts no editor by itself.
    const bool renamable = e && e->Node && e->Node->GetOwner();
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | (renamable ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

bool TKXDataTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TEntry* e = EntryOf(index);
    if (role != Qt::EditRole || !e || !e->Node || !e->Node->GetOwner()) return false;
    const QString name = value.toString().trimmed();
    // An empty or unchanged name is refused before the document is touched; "  Pump " is trimmed
    // to "Pump" first.
    if (name.isEmpty() || name == e->Node->GetName()) return false;
    const bool renamed = FAlt.SetName(e->Node, name, false, true, true);
    // Re-reads the name from the node whether or not the rename succeeded, so the tree shows what
    // the document holds, not what was typed.
    NodeChanged(e->Node);
    return renamed;
}

}  // namespace kx
