// What a read gave back, counted: each node of a tree with its item's class and its
// children, and for every stored series, collection, vector, matrix and text list of the
// item how many points, items, elements or lines it holds. Values and names are left out: a
// damaged byte may change a value and still load. A damaged file that loads must give the
// census of the sound one; a read that loses points or items with success shows here.
#pragma once

#include "document/KVBaseData.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/PersistentObjectList.h"
#include "formula/KVCTimeValue.h"
#include "platform/stream/TypInfo.h"
#include "platform/systools/StContainer.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace kx::test {

inline void CensusOfObject(TPersistent& Obj, const QString& Path, QStringList& Lines, int Depth = 0)
{
    if (Depth > 16) return;
    if (auto* series = dynamic_cast<TTimeValue*>(&Obj)) {
        Lines << QStringLiteral("%1: %2 points").arg(Path).arg(series->Count());
        return;
    }
    if (auto* array = dynamic_cast<TStLArray*>(&Obj)) {
        Lines << QStringLiteral("%1: %2 elements").arg(Path).arg(array->Count());
        return;
    }
    if (auto* matrix = dynamic_cast<TStLMatrix*>(&Obj)) {
        Lines << QStringLiteral("%1: %2 x %3 cells").arg(Path).arg(matrix->Rows()).arg(matrix->Cols());
        return;
    }
    if (auto* list = dynamic_cast<TPersistentObjectList*>(&Obj))
        Lines << QStringLiteral("%1: %2 objects").arg(Path).arg(list->Count());
    if (auto* coll = dynamic_cast<TCollection*>(&Obj)) {
        // The tree's own nodes are counted by the walk over the nodes.
        if (dynamic_cast<TKVSubDataColl*>(coll)) return;
        Lines << QStringLiteral("%1: %2 items").arg(Path).arg(coll->Count());
        for (int32_t i = 0; i < coll->Count(); ++i)
            CensusOfObject(coll->Item(i), QStringLiteral("%1[%2]").arg(Path).arg(i), Lines, Depth + 1);
    }
    for (const auto& p : Obj.ClassType().Properties()) {
        // The project's meta information comes from an entry of its own, found through the
        // project identification's base id (a value).
        if (!p->IsStored(Obj) || p->Name == QLatin1String("ProjMetaInfo")) continue;
        const QString path = Path + QLatin1Char('.') + p->Name;
        if (p->Kind == TPropKind::pkStrings) {
            Lines << QStringLiteral("%1: %2 lines").arg(path).arg(p->GetStrings(Obj)->size());
        } else if (p->Kind == TPropKind::pkObject || p->Kind == TPropKind::pkCollection) {
            if (TPersistent* child = p->GetObj(Obj)) CensusOfObject(*child, path, Lines, Depth + 1);
        }
    }
}

// The census of a tree from Root: its nodes in pre-order, numbered from Node on, each with
// its item's counts.
inline void CensusOfNodes(TKVSubData& Root, int32_t& Node, QStringList& Lines)
{
    ForEachNodePreOrder(Root, [&](TKVSubData& N) {
        TKVBaseData* item = N.BaseData();
        const QString at = QStringLiteral("node %1").arg(Node++);
        Lines << QStringLiteral("%1: %2, %3 children").arg(at, item ? item->ClassName() : QStringLiteral("no item")).arg(N.SubData().Count());
        if (item) CensusOfObject(*item, at, Lines);
    });
}

inline QStringList CensusOfTree(TKVSubData& Root)
{
    QStringList lines;
    int32_t node = 0;
    CensusOfNodes(Root, node, lines);
    return lines;
}

inline QStringList CensusOfAlternative(TKVMain& Alt)
{
    QStringList lines;
    lines << QStringLiteral("%1 root nodes").arg(Alt.Root().Count());
    int32_t node = 0;
    for (int32_t i = 0; i < Alt.Root().Count(); ++i) CensusOfNodes(Alt.Root().Items(i), node, lines);
    return lines;
}

// Every alternative of the open project.
inline QStringList CensusOfProject()
{
    QStringList lines;
    for (int32_t i = 0; i < KVMainList().Count(); ++i) lines << CensusOfAlternative(*KVMainList().Items(i));
    return lines;
}

// Whether the last project load told of keys it passed over or values it refused: such a
// load names what it did not take (a newer version's data, or damage of that form).
inline bool LoadToldOfPassedOverData()
{
    return !KVMainList().UnknownDataFieldsRead().isEmpty() || !KVMainList().RejectedValuesRead().isEmpty();
}

// What a read lost against the sound read: its first line that differs, unless that line
// holds more than the sound one (a damaged file may hold a repeated item, which a read
// gives back); empty when nothing was lost.
inline QString CensusLoss(const QStringList& Sound, const QStringList& Read)
{
    for (qsizetype i = 0; i < std::max(Sound.size(), Read.size()); ++i) {
        const QString a = Sound.value(i), b = Read.value(i);
        if (a == b) continue;
        const qsizetype colon = a.lastIndexOf(QStringLiteral(": "));
        if (colon > 0 && b.startsWith(a.left(colon + 2)) && b.mid(colon + 2).section(' ', 0, 0).toLongLong() >
                                                                 a.mid(colon + 2).section(' ', 0, 0).toLongLong())
            return {};
        return QStringLiteral("\"%1\" read as \"%2\"").arg(a, b.isNull() ? QStringLiteral("nothing") : b);
    }
    return {};
}

}  // namespace kx::test
