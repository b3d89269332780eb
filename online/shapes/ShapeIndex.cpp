/*
 * Declares the streamed properties of the grid index's cells and positions, and copies one object
 * of either kind into another.
 */
#include "online/shapes/ShapeIndex.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TShapeIndexPosition, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TShapeIndexItem, TPersistent)

void TShapeIndexPosition::DeclareProperties(TPropertyDecl<TShapeIndexPosition>& p)
{
    p.Prop("Value", &TShapeIndexPosition::FValue);
}

void TShapeIndexPosition::AssignTo(TPersistent& dest) const
{
    // The cast accepts a target of the same class or one derived from it; for other targets the
    // base class takes over.
    if (auto* d = dynamic_cast<TShapeIndexPosition*>(&dest)) {
        d->FValue = FValue;
        return;
    }
    TPersistent::AssignTo(dest);
}

void TShapeIndexItem::DeclareProperties(TPropertyDecl<TShapeIndexItem>& p)
{
    // The box edges lie inside FData, so each is reached through a pair of small functions, while
    // ShapeIndices names its member directly.
    p.Prop("xMin", [](const TShapeIndexItem& i) { return i.FData.xMin; }, [](TShapeIndexItem& i, double v) { i.FData.xMin = v; });
    p.Prop("xMax", [](const TShapeIndexItem& i) { return i.FData.xMax; }, [](TShapeIndexItem& i, double v) { i.FData.xMax = v; });
    p.Prop("yMin", [](const TShapeIndexItem& i) { return i.FData.yMin; }, [](TShapeIndexItem& i, double v) { i.FData.yMin = v; });
    p.Prop("yMax", [](const TShapeIndexItem& i) { return i.FData.yMax; }, [](TShapeIndexItem& i, double v) { i.FData.yMax = v; });
    p.Prop("ShapeIndices", &TShapeIndexItem::FShapeIndices);
}

void TShapeIndexItem::AssignTo(TPersistent& dest) const
{
    if (auto* d = dynamic_cast<TShapeIndexItem*>(&dest)) {
        d->FData = FData;
        d->FShapeIndices.Assign(FShapeIndices);
        return;
    }
    TPersistent::AssignTo(dest);
}

}  // namespace kx
