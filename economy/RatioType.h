// One key-figure ratio of the economy base data: a named formula evaluated per year and
// shown as a percentage, a number or a heading in the key-figure reports.
#pragma once

#include "document/KVBaseDataTypes.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QString>

namespace kx {

class TRatioType : public TPersistent {
    KX_STREAMED_CLASS(TRatioType)
public:
    const QString& Name() const { return FName; }
    void SetName(const QString& Value);
    const QString& FormulaUnit() const { return FFormulaUnit; }
    void SetFormulaUnit(const QString& Value) { FFormulaUnit = Value; }
    // Stored with a TAB for the decimal mark.
    const QString& Formula() const { return FFormula; }
    // Any different text is stored; only a change beyond letter case sets the flag.
    void SetFormula(const QString& Value);
    TShowtype ShownAs() const { return FShownAs; }
    void SetShownAs(TShowtype Value);
    bool ShowOnProdGraphics() const { return FShowOnProdGraphics; }
    void SetShowOnProdGraphics(bool Value);

    // Not streamed; true for a new ratio.
    bool Changed() const { return FChanged; }
    void SetChanged(bool Value) { FChanged = Value; }

protected:
    // Copies the five stored values; another class raises the assignment error.
    void AssignTo(TPersistent& Dest) const override;

private:
    QString FName;
    QString FFormulaUnit;
    QString FFormula;
    TShowtype FShownAs = TShowtype::Percentage;
    bool FShowOnProdGraphics = false;
    bool FChanged = true;
};

class TRatioTypeColl : public TCollectionOf<TRatioType> {
    KX_PERSISTENT_CLASS()
public:
    bool AnyChanged() const;
    void SetAllChanged(bool Value);
};

}  // namespace kx
