// The grid index of a shape-file set's polygons: cells with the positions of the
// polygons that overlap them, streamed as an object stream (".shapeIndex" files).
#pragma once

#include "platform/stream/Persistent.h"
#include "platform/stream/TypInfo.h"

#include <cstdint>

namespace kx {

struct TShapeIndexItemData {
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;
};

// One position of a polygon in the container's shape list.
class TShapeIndexPosition : public TPersistent {
    KX_STREAMED_CLASS(TShapeIndexPosition)
public:
    int32_t Value() const { return FValue; }
    void SetValue(int32_t v) { FValue = v; }

protected:
    void AssignTo(TPersistent& dest) const override;

private:
    int32_t FValue = 0;
};

class TShapeIndexPositions : public TCollectionOf<TShapeIndexPosition> {
public:
    void AddInteger(int32_t value) { Add().SetValue(value); }
    int32_t GetValue(int32_t index) const { return Items(index).Value(); }
};

class TShapeIndexItem : public TPersistent {
    KX_STREAMED_CLASS(TShapeIndexItem)
public:
    TShapeIndexItemData FData;
    TShapeIndexPositions FShapeIndices;

    bool Contains(double x, double y) const
    {
        return x >= FData.xMin && x <= FData.xMax && y >= FData.yMin && y <= FData.yMax;
    }

protected:
    void AssignTo(TPersistent& dest) const override;
};

class TShapeIndex : public TCollectionOf<TShapeIndexItem> {};

}  // namespace kx
