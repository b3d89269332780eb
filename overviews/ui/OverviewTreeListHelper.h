// Small routines on an overview grid's tree list: finding and focusing the row of a
// data node, hiding empty columns, telling whether the rows have more than one level,
// and keeping the scroll position over a rebuild. They keep no state.
#pragma once

#include <utility>

namespace kx {

class TKVSubData;
class TKXOverviewTreeList;
struct TKXOverviewRow;

// The horizontal and vertical scroll positions.
using TScrollPosition = std::pair<int, int>;

bool CellHasText(const TKXOverviewTreeList& List, const TKXOverviewRow* Node, int Column);
// The row walks below start at the first row and visit every row in tree order,
// rows of collapsed groups included.
bool ColumnIsEmpty(const TKXOverviewTreeList& List, int Column);
TKXOverviewRow* FindNodeByData(const TKXOverviewTreeList& List, const TKVSubData* Data);
void FocusNodeByData(TKXOverviewTreeList& List, const TKVSubData* Data);
// Every column visible when its tag is 1 or it has text, hidden otherwise.
void HideEmptyColumns(TKXOverviewTreeList& List);
bool HasChildLevels(const TKXOverviewTreeList& List);
TScrollPosition GetScrollPosition(const TKXOverviewTreeList& List);
// Nothing when the list shows no row.
void RestoreScrollPosition(TKXOverviewTreeList& List, const TScrollPosition& Position);

}  // namespace kx
