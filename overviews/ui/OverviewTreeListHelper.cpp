/*
 * Reads and drives a tree list through the rows of its model, so the answers depend on the data
 * and not on what is expanded on screen. The test of a cell feeds the test of a column, which
 * decides the hiding of columns; focusing a row rests on the search by data pointer.
 */
#include "overviews/ui/OverviewTreeListHelper.h"

#include "overviews/ui/KXOverviewGrid.h"

#include <QtWidgets/QScrollBar>

namespace kx {

bool CellHasText(const TKXOverviewTreeList& List, const TKXOverviewRow* Node, int Column)
{
    if (!Node) return false;
    const TKXOverviewModel* m = List.Model();
    const QVariant v = Node->Value(Column);
    if (OverviewValueIsEmpty(v)) return false;
    // EditProps takes a non-const row, hence the cast.
    const TKXEditorProps* p = m->EditProps(const_cast<TKXOverviewRow*>(Node), Column);
    // A check box has text when it holds a value at all.
    if (p && (p->Kind == TKXEditorKind::Check || p->Kind == TKXEditorKind::ReadOnlyCheck)) return true;
    return !v.toString().isEmpty();
}

// A list without rows has nothing in any column, so the answer is true and HideEmptyColumns then
// keeps only the columns with tag 1.
bool ColumnIsEmpty(const TKXOverviewTreeList& List, int Column)
{
    for (const TKXOverviewRow* r : List.Model()->AllRows())
        if (CellHasText(List, r, Column)) return false;
    return true;
}

TKXOverviewRow* FindNodeByData(const TKXOverviewTreeList& List, const TKVSubData* Data)
{
    for (TKXOverviewRow* r : List.Model()->AllRows())
        if (r->Data == Data) return r;
    return nullptr;
}

void FocusNodeByData(TKXOverviewTreeList& List, const TKVSubData* Data)
{
    TKXOverviewRow* r = FindNodeByData(List, Data);
    if (!r) return;
    // An index needs a real column: with none focused (a negative number) the row is focused in
    // column 0.
    const QModelIndex i = List.Model()->IndexOf(r, List.FocusedColumn() >= 0 ? List.FocusedColumn() : 0);
    List.setCurrentIndex(i);
    List.scrollTo(i);
}

void HideEmptyColumns(TKXOverviewTreeList& List)
{
    TKXOverviewModel* m = List.Model();
    for (size_t i = 0; i < m->Columns.size(); ++i) {
        TKXOverviewColumn& c = m->Columns[i];
        c.Visible = c.Tag == 1 || !ColumnIsEmpty(List, int(i));
        List.setColumnHidden(int(i), !c.Visible);
    }
}

bool HasChildLevels(const TKXOverviewTreeList& List)
{
    for (const TKXOverviewRow* r : List.Model()->AllRows())
        if (r->Level() > 0) return true;
    return false;
}

TScrollPosition GetScrollPosition(const TKXOverviewTreeList& List)
{
    return {List.horizontalScrollBar()->value(), List.verticalScrollBar()->value()};
}

void RestoreScrollPosition(TKXOverviewTreeList& List, const TScrollPosition& Position)
{
    if (List.Model()->rowCount() == 0) return;
    List.horizontalScrollBar()->setValue(Position.first);
    List.verticalScrollBar()->setValue(Position.second);
}

}  // namespace kx
