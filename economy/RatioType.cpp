/*
 * Declares which values of a ratio are streamed and tracks whether a ratio has been edited. The
 * setters here return early on an equal value, so writing back what is already there leaves the
 * change flag alone, while copying fills the fields directly. The collection asks for or sets the
 * flag of its ratios as a group.
 */
#include "economy/RatioType.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TRatioType, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TRatioTypeColl, TCollection)

void TRatioType::DeclareProperties(TPropertyDecl<TRatioType>& p)
{
    p.Prop("Name", &TRatioType::FName, &TRatioType::SetName);
    p.Prop("FormulaUnit", &TRatioType::FFormulaUnit, &TRatioType::SetFormulaUnit);
    p.Prop("Formula", &TRatioType::FFormula, &TRatioType::SetFormula);
    p.Prop("ShownAs", &TRatioType::FShownAs, &TRatioType::SetShownAs);
    p.Prop("ShowOnProdGraphics", &TRatioType::FShowOnProdGraphics, &TRatioType::SetShowOnProdGraphics);
}

void TRatioType::SetName(const QString& Value)
{
    if (Value == FName) return;
    FName = Value;
    FChanged = true;
}

void TRatioType::SetFormula(const QString& Value)
{
    if (Value == FFormula) return;
    // Compared before the assignment, while FFormula still holds the old text; going from "sum(a)"
    // to "SUM(A)" gives false.
    const bool differs = Value.compare(FFormula, Qt::CaseInsensitive) != 0;
    FFormula = Value;
    if (differs) FChanged = true;
}

void TRatioType::SetShownAs(TShowtype Value)
{
    if (Value == FShownAs) return;
    FShownAs = Value;
    FChanged = true;
}

void TRatioType::SetShowOnProdGraphics(bool Value)
{
    if (Value == FShowOnProdGraphics) return;
    FShowOnProdGraphics = Value;
    FChanged = true;
}

void TRatioType::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TRatioType*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);  // the assignment error for foreign classes
        return;
    }
    // Writing the fields instead of calling the setters leaves the change flag of the destination
    // as it was.
    d->FName = FName;
    d->FFormulaUnit = FFormulaUnit;
    d->FFormula = FFormula;
    d->FShownAs = FShownAs;
    d->FShowOnProdGraphics = FShowOnProdGraphics;
}

bool TRatioTypeColl::AnyChanged() const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).Changed()) return true;
    // An empty collection ends here too and counts as unchanged.
    return false;
}

void TRatioTypeColl::SetAllChanged(bool Value)
{
    for (int32_t i = 0; i < Count(); ++i) Items(i).SetChanged(Value);
}

}  // namespace kx
