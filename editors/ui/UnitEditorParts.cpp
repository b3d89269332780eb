/*
 * Helpers that move carriers, power units and formula texts between a unit's data and the editor
 * controls, and that read or evaluate the first operation state of a unit. A carrier combo stores
 * positions in a carrier list, so filling it and reading it back need the same list. The signature
 * only reads the unit, while the evaluation overwrites cell numbers in the unit it is given.
 */
#include "editors/ui/UnitEditorParts.h"

#include "document/ui/kALODataModule.h"
#include "platform/rtl/FormatSettings.h"
#include "sites/FuelDataCalc.h"
#include "units/EnergyPlant.h"
#include "units/UnitFormulaRefresh.h"

#include <QtWidgets/QComboBox>

#include <cmath>

namespace kx {

std::vector<TStringKVPair> CarrierList()
{
    std::vector<TStringKVPair> list;
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!fuels) return list;
    TObjectStringList names;
    fuels->FuelNames(names);
    for (int32_t i = 0; i < names.Count(); ++i) {
        TStringKVPair p;
        p.Key = names.Strings[i];
        p.Value = uint32_t(names.Objects[i]);
        p.DType = int32_t(dtHeat);
        list.push_back(p);
    }
    return list;
}

void FillCarrierCombo(QComboBox* Combo, const std::vector<TStringKVPair>& List, uint32_t Id)
{
    // Blocked so that clearing and refilling does not reach slots connected to the combo's index
    // change.
    const QSignalBlocker block(Combo);
    Combo->clear();
    int at = -1;
    for (size_t i = 0; i < List.size(); ++i) {
        Combo->addItem(List[i].Key, int(i));
        // Id 0 stands for no carrier and never matches; index -1 then leaves the combo without a
        // selection.
        if (Id != 0 && List[i].Value == Id) at = int(i);
    }
    Combo->setCurrentIndex(at);
}

uint32_t SelectedCarrier(const QComboBox* Combo, const std::vector<TStringKVPair>& List)
{
    const int i = Combo->currentIndex();
    if (i < 0) return 0;
    const int pos = Combo->itemData(i).toInt();
    // The range check covers a list shorter than the one the combo was filled from, which reads as
    // no carrier.
    return pos >= 0 && size_t(pos) < List.size() ? List[size_t(pos)].Value : 0;
}

QStringList PowerUnitTexts()
{
    QStringList l;
    if (const TUnitSelectionList* u = kAloDM().UnitItem(QStringLiteral("cboPowerRep")))
        for (const TUnitListItem& i : u->Items) l << i.Text;
    return l;
}

void FillPowerUnitCombo(QComboBox* Combo, const QString& Unit)
{
    const QSignalBlocker block(Combo);
    Combo->clear();
    Combo->addItems(PowerUnitTexts());
    int at = Combo->findText(Unit);
    // A unit outside the shared list is appended, so the stored text stays visible and selectable;
    // an empty unit selects nothing.
    if (at < 0 && !Unit.isEmpty()) {
        Combo->addItem(Unit);
        at = Combo->count() - 1;
    }
    Combo->setCurrentIndex(at);
}

QString FormulaShown(const QString& Stored)
{
    // With a comma as local mark, a stored "0", tab, "5" shows as "0,5"; FormulaStored turns it
    // back.
    return QString(Stored).replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
}

QString FormulaStored(const QString& Shown)
{
    return QString(Shown).replace(FormatSettings().DecimalSeparator, QLatin1Char('\t'));
}

QString FirstStateSignature(const TEnergyPlant& Unit)
{
    const TOperState* s = const_cast<TEnergyPlant&>(Unit).State0();
    if (!s) return {};
    QStringList t;
    auto ids = [&t](const TLongWordAr& L) {
        QStringList l;
        for (int32_t i = 0; i < L.Count(); ++i) l << QString::number(L.GetItem(i));
        t << l.join(QLatin1Char(','));
    };
    ids(s->FuelInputIDs());
    ids(s->FuelOutputIDs());
    t << QString::number(int(s->ProductionUnitType())) << QString::number(int(s->EnableFormulars()))
      << QString::number(int(s->PowerCurveType()));
    auto cell = [](const TPowerCurveElement& E) {
        return QStringLiteral("%1/%2/%3/%4").arg(E.Value()).arg(E.StoredValueEx()).arg(int(E.UseEX())).arg(E.puAsString());
    };
    auto& pc = const_cast<TOperState*>(s)->PowerCurve();
    for (int32_t r = 0; r < pc.Count(); ++r) {
        const TPowerCurve& row = pc.Items(r);
        // Marks the start of a row, so two rows with one carrier each give a different text from
        // one row with both carriers.
        t << QStringLiteral("#");
        for (int32_t i = 0; i < row.energyTypes().Count(); ++i) {
            const TenergyType& e = const_cast<TPowerCurve&>(row).energyTypes().Items(i);
            t << e.eName() + QLatin1Char(':') + e.eType() + QLatin1Char(':') + cell(e.Input()) + QLatin1Char(':') +
                     cell(e.Output());
        }
    }
    return t.join(QLatin1Char('|'));
}

}  // namespace kx

namespace kx {

void EvaluateFirstStateCells(TEnergyPlant& Unit, double At)
{
    TOperState* s = Unit.State0();
    if (!s) return;
    QString msg;
    // Has to come before the loop, which evaluates the expressions held in the cells. The message
    // text is not passed on to the caller.
    CompileUnitCurveFormulas(Unit, msg, true);
    for (int32_t r = 0; r < s->PowerCurve().Count(); ++r) {
        TPowerCurve& pc = s->PowerCurve().Items(r);
        for (int32_t i = 0; i < pc.energyTypes().Count(); ++i)
            for (TPowerCurveElement* c : {&pc.energyTypes().Items(i).Input(), &pc.energyTypes().Items(i).Output()}) {
                // Cells holding a plain number keep it; only formula cells are overwritten.
                if (!c->UseEX()) continue;
                double v = 0;
                if (c->PCElemExpr) {
                    try {
                        v = pc.GetPowerValue(*c, At, c->PCElemExpr.get());
                    } catch (const std::exception&) {
                        v = 0;
                    }
                }
                // A missing expression, an exception and an infinite or NaN result all end as 0,
                // so the charts get finite numbers from formula cells.
                c->SetValue(std::isfinite(v) ? v : 0);
            }
    }
}

}  // namespace kx
