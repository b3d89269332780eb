/*
 * Builds the grid columns for resources and keeps the cells of a row consistent while the user
 * edits them. ShowDataInNode copies a TFuels object into its row, and ApplyNodeToData later writes
 * the changed cells back after ValidateChangedCells has looked at them. In between, edits live in
 * the row alone: CellEdited passes three deciding columns to their handlers, which fill dependent
 * cells through SetChanged so that those are marked changed as well. The column editors are
 * members handed out by address, so refilling their Items changes what the combos offer. Units are
 * shown as abbreviations and turned back into stored texts on writing.
 */
#include "editors/ui/KXDataOverviewFuelsForm.h"

#include "document/ConversionUnits.h"
#include "document/KVSubData.h"
#include "document/Setting.h"
#include "document/ui/kALODataModule.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelsData.h"

#include <QtGui/QPainter>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>

namespace kx {

namespace {

const QString GridOtherText = QStringLiteral("Other");

// Callers hold the result by reference, so the empty fallback is static and outlives the call.
// With it the unit combos have no energy entries, and no caller has to test for null.
const TUnitSelectionList& GridEnergyUnits()
{
    static const TUnitSelectionList none{QStringLiteral("cboEnergyRep"), {}};
    const TUnitSelectionList* l = kAloDM().UnitItem(QStringLiteral("cboEnergyRep"));
    return l ? *l : none;
}

// The shown text of a stored unit; the stored text itself when the list lacks it.
QString ShownUnit(const QString& Stored)
{
    const QString t = GetConvAbbrev(GridEnergyUnits(), Stored);
    return t.isEmpty() ? Stored : t;
}

// The stored text of a shown unit.
QString StoredUnit(const QString& ShownText)
{
    const QString k = SetConvAbbrev(GridEnergyUnits(), ShownText);
    return k.isEmpty() ? ShownText : k;
}

// The unit in the result is a stored text, so callers pass it through ShownUnit before they put it
// in a cell.
QString GridSettingsFuelUnit()
{
    const TSettings* s = Settings();
    return s ? s->euFuelStr : QStringLiteral("MWh");
}

// QVariant converts a string by C rules, so "1.5" succeeds at once, while a text it refuses, such
// as "1,5", gets a second try in the local number format. A failure returns 0.0, which looks like
// a real zero; a caller that must tell them apart passes Ok.
double CellNumber(const QVariant& V, bool* Ok = nullptr)
{
    bool ok = false;
    double d = V.toDouble(&ok);
    if (!ok) ok = TryStrToFloat(V.toString().trimmed(), d);
    if (Ok) *Ok = ok;
    return ok ? d : 0.0;
}

}  // namespace

// The order matters: the constructor takes the second entry as the default unit of a heat value.
QStringList EnergyUnitTexts()
{
    QStringList out;
    for (const TUnitListItem& i : GridEnergyUnits().Items) out << i.Text;
    return out;
}

// FormCreate comes before the first use of Grid() and AddColumn. Each AddColumn result is kept in
// a member, because the editors, drawing hooks and edit handlers below all identify their column
// by that index.
TKXDataOverviewFuelsForm::TKXDataOverviewFuelsForm(QWidget* parent) : TKXDataOverviewBaseForm(parent)
{
    setObjectName(QStringLiteral("TKXDataOverviewFuelsForm"));
    FormCreate();
    const QStringList units = EnergyUnitTexts();
    // QStringList::value returns an empty string when the list has fewer than two entries, so a
    // short or absent unit list does no harm here.
    FUnitDefaultValue = units.value(1);
    erUnitCombo.Items = QStringList{GridOtherText} + units;
    erEnergyUnitCombo.Items = units;
    TKXOverviewModel* m = Grid()->Model();
    colRestrictedTransmission = AddColumn(QStringLiteral("colRestrictedTransmission"),
                                          QStringLiteral("Restricted transmission\nbetween sites"), &erCheck);
    colUnit = AddColumn(QStringLiteral("colUnit"), QStringLiteral("Unit"), &erUnitCombo);
    m->Column(colUnit).Tag = 1;
    colUserUnit = AddColumn(QStringLiteral("colUserUnit"), QStringLiteral("User defined unit"), &erTextEdit);
    colUseHeatValue = AddColumn(QStringLiteral("colUseHeatValue"), QString(), &erCheck);
    colHeatValue = AddColumn(QStringLiteral("colHeatValue"), QStringLiteral("Heat value"), &erHeatValueEdit);
    colHeatValueUnit = AddColumn(QStringLiteral("colHeatValueUnit"), QString(), &erEnergyUnitCombo);
    colReportUnit = AddColumn(QStringLiteral("colReportUnit"), QStringLiteral("Unit in reports"), &erEnergyUnitCombo);
    colGraphAndExportUnit = AddColumn(QStringLiteral("colGraphAndExportUnit"),
                                      QStringLiteral("Unit in graph\nand export"), &erGraphUnitCombo);

    // Wraps a per-column choice with the two rules common to these columns: a row without a TFuels
    // gets the blank editor, and NotEditableWhenBold has the last word. F is therefore called with
    // a row that has a resource. It is captured by value, since the column keeps the lambda after
    // the constructor has returned.
    auto chooser = [this, m](int Col, std::function<const TKXEditorProps*(TKXOverviewRow*)> F) {
        m->Column(Col).GetEditProperties = [this, F](TKXOverviewRow* Row) {
            return NotEditableWhenBold(Row, FuelOf(Row) ? F(Row) : &erBlankTextEdit);
        };
    };
    chooser(colRestrictedTransmission, [this](TKXOverviewRow*) { return &erCheck; });
    chooser(colUnit, [this](TKXOverviewRow* Row) {
        FLatestEditNode = Row;
        FLatestEditColumn = colUnit;
        return &erUnitCombo;
    });
    // The choosers read the cells and not the stored resource, so picking "Other" opens this cell
    // before anything has been applied.
    chooser(colUserUnit, [this](TKXOverviewRow* Row) { return IsOther(Row) ? &erTextEdit : &erBlankTextEdit; });
    chooser(colUseHeatValue, [this](TKXOverviewRow* Row) {
        if (!IsOther(Row)) return &erBlankTextEdit;
        FLatestEditNode = Row;
        FLatestEditColumn = colUseHeatValue;
        return &erCheck;
    });
    // While the heat value is off, the cell gets a Blank editor with the same right alignment as
    // the currency editor, so its text does not jump when the switch changes.
    chooser(colHeatValue,
            [this](TKXOverviewRow* Row) { return IsOther(Row) && HeatValueOn(Row) ? &erHeatValueEdit : &erHeatValueShown; });
    // Both units can be chosen only when a heat value links the user's own unit to an energy unit.
    // Otherwise the report unit simply follows the unit text, as UnitChanged and UserUnitChanged
    // arrange.
    for (int c : {colHeatValueUnit, colReportUnit})
        chooser(c, [this](TKXOverviewRow* Row) {
            return IsOther(Row) && HeatValueOn(Row) ? &erEnergyUnitCombo : &erBlankTextEdit;
        });
    chooser(colGraphAndExportUnit, [this](TKXOverviewRow* Row) { return GraphUnitEditor(Row); });

    // The heat-value columns are drawn plainly, their headers as one block with left-aligned captions.
    FPlainDelegate = new QStyledItemDelegate(this);
    // Returning false leaves the cell to the grid's normal painting. The background is filled
    // first, because the delegate then paints the cell content on top of it.
    Grid()->OnCustomDrawCell = [this](QPainter* Painter, const QStyleOptionViewItem& Option,
                                      const QModelIndex& Index) {
        if (Index.column() != colUseHeatValue && Index.column() != colHeatValue) return false;
        Painter->fillRect(Option.rect, Grid()->Colors().ContentEven);
        FPlainDelegate->paint(Painter, Option, Index);
        return true;
    };
    Grid()->OnCustomDrawHeader = [this](QPainter* Painter, const QRect& Rect, int Col) {
        if (Col != colUseHeatValue && Col != colHeatValue) return false;
        Painter->fillRect(Rect, Grid()->Colors().ContentOddOtherBand);
        QFont f(QStringLiteral("Verdana"));
        f.setPointSize(8);
        f.setBold(true);
        Painter->setFont(f);
        Painter->setPen(Grid()->Colors().BoldText);
        const QString text = Grid()->Model()->headerData(Col, Qt::Horizontal, Qt::DisplayRole).toString();
        Painter->drawText(Rect.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        return true;
    };

    // The cells a choice decides follow each edit at once.
    std::function<void(TKXOverviewRow*, int)> record = m->OnValueEdited;
    // Replaces the handler already set on the model but calls that one first, so its work is done
    // before dependent cells are filled. The test is needed because calling an empty std::function
    // throws.
    m->OnValueEdited = [this, record](TKXOverviewRow* Row, int Col) {
        if (record) record(Row, Col);
        CellEdited(Row, Col);
    };
}

// Gives null for a missing row, a row without data and data of another class, so callers need one
// test for all three.
TFuels* TKXDataOverviewFuelsForm::FuelOf(const TKXOverviewRow* Row)
{
    return Row && Row->Data ? dynamic_cast<TFuels*>(Row->Data->BaseData()) : nullptr;
}

// Judges by the text in the Unit cell, which may be an edit still waiting to be applied, and not
// by UseUserUnit() of the resource.
bool TKXDataOverviewFuelsForm::IsOther(const TKXOverviewRow* Row) const
{
    return Row && Row->Value(colUnit).toString() == GridOtherText;
}

bool TKXDataOverviewFuelsForm::HeatValueOn(const TKXOverviewRow* Row) const
{
    return Row && Row->Value(colUseHeatValue).toBool();
}

// Refills the one shared combo for the row asked about, so the list is valid for the latest
// request alone. With user unit "t", a further unit "kg" and report unit "MWh" it offers those
// three; if all sources say "t", one entry remains, there is nothing to choose, and the blank
// editor is returned.
const TKXEditorProps* TKXDataOverviewFuelsForm::GraphUnitEditor(TKXOverviewRow* Row) const
{
    if (!IsOther(Row)) return &erBlankTextEdit;
    // The row's user unit, the resource's further units and the report unit, each once.
    QStringList list;
    auto add = [&list](const QString& S) {
        if (!S.isEmpty() && !list.contains(S)) list << S;
    };
    add(Row->Value(colUserUnit).toString());
    if (const TFuels* f = FuelOf(Row))
        for (int32_t i = 0; i < f->MoreUnits().Count(); ++i) add(f->MoreUnits().GetItems(i).NameStr);
    add(Row->Value(colReportUnit).toString());
    if (list.size() <= 1) return &erBlankTextEdit;
    erGraphUnitCombo.Items = list;
    return &erGraphUnitCombo;
}

// Reloads the lists from the shared units and drops the remembered row pointer, so that no pointer
// to an earlier row is kept.
void TKXDataOverviewFuelsForm::FillEditorLists()
{
    TKXDataOverviewBaseForm::FillEditorLists();
    const QStringList units = EnergyUnitTexts();
    erUnitCombo.Items = QStringList{GridOtherText} + units;
    erEnergyUnitCombo.Items = units;
    FLatestEditNode = nullptr;
    FLatestEditColumn = -1;
}

// Heat value cells are filled only for a user unit whose heat value is on. Elsewhere they stay
// empty, and UnitChanged relies on that emptiness to decide whether a default has to be put in.
void TKXDataOverviewFuelsForm::ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ShowDataInNode(Row, Data);
    TFuels* f = FuelOf(Row);
    if (!f || Data->HasBoldData()) return;
    TKXOverviewModel* m = Grid()->Model();
    m->SetValue(Row, colColor, f->Color());
    m->SetValue(Row, colRestrictedTransmission, f->RestrictedTransmission());
    m->SetValue(Row, colGraphAndExportUnit, f->GetGraphUnitStr());
    m->SetValue(Row, colReportUnit, ShownUnit(f->UIReportEUStr()));
    if (f->UseUserUnit()) {
        m->SetValue(Row, colUnit, GridOtherText);
        m->SetValue(Row, colUserUnit, f->GetUnitName());
        m->Column(colUserUnit).Tag = 1;
        m->SetValue(Row, colUseHeatValue, f->GetHeatValueChecked());
        m->Column(colHeatValue).Tag = 1;
        if (f->GetHeatValueChecked()) {
            m->SetValue(Row, colHeatValue, double(f->GetThermalValue()));
            m->SetValue(Row, colHeatValueUnit, ShownUnit(f->euHeatUnitStr()));
        }
    } else {
        m->SetValue(Row, colUnit, ShownUnit(f->GeteuFuelEnergyStr()));
    }
}

// Marking the cell matters as much as filling it: ApplyNodeToData skips most cells that are not in
// ChangedCells, so a value set through the model alone would be shown but not stored. The row's
// AbsoluteIndex is the key in both places.
void TKXDataOverviewFuelsForm::SetChanged(TKXOverviewRow* Row, int Col, const QVariant& V)
{
    Grid()->Model()->SetValue(Row, Col, V);
    ChangedCells().AddRowCol(Row->AbsoluteIndex, Col, Row);
}

// Columns that decide nothing else return before the repaint. The handlers read the new value from
// the row, so they must run after it has been set there.
void TKXDataOverviewFuelsForm::CellEdited(TKXOverviewRow* Row, int Col)
{
    if (!Row) return;
    if (Col == colUnit)
        UnitChanged(Row);
    else if (Col == colUseHeatValue)
        HeatValueSwitchChanged(Row);
    else if (Col == colUserUnit)
        UserUnitChanged(Row);
    else
        return;
    Grid()->viewport()->update();
    UpdateControls();
}

// Choosing "Other" makes the columns it needs visible and fills empty cells, keeping what the row
// already has. On a row that held "MWh" the switch becomes false, the heat cells are emptied, and
// report and graph unit take the still empty user unit; typing "t" afterwards fills both through
// UserUnitChanged.
void TKXDataOverviewFuelsForm::UnitChanged(TKXOverviewRow* Row)
{
    TKXOverviewModel* m = Grid()->Model();
    if (IsOther(Row)) {
        for (int c : {colUseHeatValue, colHeatValue, colHeatValueUnit, colReportUnit, colUserUnit}) {
            m->Column(c).Visible = true;
            Grid()->setColumnHidden(c, false);
        }
        if (OverviewValueIsEmpty(Row->Value(colUseHeatValue))) SetChanged(Row, colUseHeatValue, false);
        if (HeatValueOn(Row)) {
            if (OverviewValueIsEmpty(Row->Value(colHeatValue))) SetChanged(Row, colHeatValue, 1.0);
            if (OverviewValueIsEmpty(Row->Value(colHeatValueUnit))) SetChanged(Row, colHeatValueUnit, FUnitDefaultValue);
        } else {
            SetChanged(Row, colHeatValue, QVariant());
            SetChanged(Row, colHeatValueUnit, QVariant());
        }
        const QVariant user = Row->Value(colUserUnit);
        SetChanged(Row, colReportUnit, user);
        SetChanged(Row, colGraphAndExportUnit, user);
    } else {
        // An energy unit needs no heat value or name of its own, so those cells are emptied and
        // marked. Choosing "GWh" then puts "GWh" in the report and graph cells too.
        for (int c : {colUseHeatValue, colHeatValue, colHeatValueUnit, colUserUnit}) SetChanged(Row, c, QVariant());
        const QVariant unit = Row->Value(colUnit);
        SetChanged(Row, colReportUnit, unit);
        SetChanged(Row, colGraphAndExportUnit, unit);
    }
}

// Switching on starts from a heat value of 1.0 in the default unit and reports in the unit of the
// settings, leaving the graph unit alone. Switching off returns both the report and the graph unit
// to the user's own unit.
void TKXDataOverviewFuelsForm::HeatValueSwitchChanged(TKXOverviewRow* Row)
{
    TKXOverviewModel* m = Grid()->Model();
    if (HeatValueOn(Row)) {
        for (int c : {colHeatValue, colHeatValueUnit}) {
            m->Column(c).Visible = true;
            Grid()->setColumnHidden(c, false);
        }
        SetChanged(Row, colHeatValue, 1.0);
        SetChanged(Row, colHeatValueUnit, FUnitDefaultValue);
        SetChanged(Row, colReportUnit, ShownUnit(GridSettingsFuelUnit()));
    } else {
        SetChanged(Row, colHeatValue, QVariant());
        SetChanged(Row, colHeatValueUnit, QVariant());
        const QVariant user = Row->Value(colUserUnit);
        SetChanged(Row, colReportUnit, user);
        SetChanged(Row, colGraphAndExportUnit, user);
    }
}

// The report cell is updated first because the graph test compares against it. With the heat value
// off, typing "t" puts "t" in both. With it on, report "MWh" stays; a graph unit "MWh" stays as
// well since it equals the report unit, while an older "kg" is replaced by "t".
void TKXDataOverviewFuelsForm::UserUnitChanged(TKXOverviewRow* Row)
{
    const QString text = Row->Value(colUserUnit).toString();
    if (!HeatValueOn(Row) && Row->Value(colReportUnit).toString() != text) SetChanged(Row, colReportUnit, text);
    const QString graph = Row->Value(colGraphAndExportUnit).toString();
    if (graph != Row->Value(colReportUnit).toString() && graph != text) SetChanged(Row, colGraphAndExportUnit, text);
}

void TKXDataOverviewFuelsForm::ValidateChangedCells()
{
    TKXDataOverviewBaseForm::ValidateChangedCells();
    // What the resource editor refuses, the grid refuses: a user's unit needs a name and
    // a calorific value above 0.
    QList<int32_t> seen;
    // One choice can mark several of these cells in the same row. The seen list makes each row
    // count once, so a row changed in both Unit and Heat value does not repeat its messages.
    for (int c : {colUnit, colUserUnit, colUseHeatValue, colHeatValue}) {
        for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(c)) {
            if (seen.contains(cell.RowNdx)) continue;
            seen << cell.RowNdx;
            TKXOverviewRow* row = RowAt(cell.RowNdx);
            if (!row || !IsOther(row)) continue;
            if (row->Value(colUserUnit).toString().trimmed().isEmpty())
                AddCellError(QStringLiteral("'%1' : Please enter the name of the unit in the 'User defined unit' column.")
                                 .arg(RowName(cell.RowNdx)));
            bool ok = false;
            const double v = CellNumber(row->Value(colHeatValue), &ok);
            // Both parts are needed: a text that is no number yields 0.0 with ok false, and a
            // readable 0 or negative number is refused by the comparison.
            if (HeatValueOn(row) && !(ok && v > 0))
                AddCellError(QStringLiteral("'%1' : The heat value must be greater than 0.").arg(RowName(cell.RowNdx)));
        }
    }
}

// StoreUnitSettings is called before the first setter and UpdateIfChangedUnitSettings after the
// last, so a new unit setter belongs between the two.
void TKXDataOverviewFuelsForm::ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ApplyNodeToData(Row, Data);
    TFuels* f = FuelOf(Row);
    if (!f) return;
    const int32_t r = Row->AbsoluteIndex;
    auto changed = [&](int c) { return ChangedCells().HasItem(r, c); };
    f->StoreUnitSettings();
    if (changed(colColor)) f->SetColor(Row->Value(colColor).toInt());
    const bool other = IsOther(Row);
    if (changed(colUnit)) {
        f->SetUseUserUnit(other);
        if (!other) {
            f->SeteuFuelEnergyStr(StoredUnit(Row->Value(colUnit).toString()));
            f->SetUnitName(QString());
        }
    }
    // Switching away from "Other" empties and marks this cell too, so this step then writes an
    // empty name and false, in agreement with the step above.
    if (changed(colUserUnit)) {
        f->SetUnitName(Row->Value(colUserUnit).toString().trimmed());
        f->SetUseUserUnit(other);
    }
    if (changed(colRestrictedTransmission)) f->SetRestrictedTransmission(Row->Value(colRestrictedTransmission).toBool());
    if (other) {
        if (changed(colUseHeatValue)) f->SetHeatValueChecked(Row->Value(colUseHeatValue).toBool());
        // Asks the resource after the switch has been written, so a heat value turned on in this
        // same pass is stored with its unit.
        if (f->GetHeatValueChecked()) {
            f->SetThermalValue(float(CellNumber(Row->Value(colHeatValue))));
            f->SeteuHeatUnitStr(StoredUnit(Row->Value(colHeatValueUnit).toString()));
        }
    }
    const QString graph = Row->Value(colGraphAndExportUnit).toString();
    if (changed(colGraphAndExportUnit) && !graph.isEmpty()) f->SetGraphUnitStr(graph);
    const QString report = Row->Value(colReportUnit).toString();
    if (changed(colReportUnit) && !report.isEmpty() && f->GetHeatValueChecked()) f->SeteuReportUnitStr(StoredUnit(report));
    // With an energy unit the report and graph units are that same unit, written whether or not
    // their cells are marked.
    if (!other) {
        const QString unit = StoredUnit(Row->Value(colUnit).toString());
        f->SeteuReportUnitStr(unit);
        f->SetGraphUnitStr(unit);
    }
    f->UpdateIfChangedUnitSettings();
    TKXOverviewModel* m = Grid()->Model();
    m->Column(colUserUnit).Tag = 0;
    m->Column(colHeatValue).Tag = 0;
}

void TKXDataOverviewFuelsForm::UpdateControls()
{
    TKXDataOverviewBaseForm::UpdateControls();
    if (!Grid()) return;
    // The program's standard energy types cannot be deleted.
    const TFuels* f = FuelOf(Grid()->FocusedRow());
    // Can disable the button but never enables it, so it has to run after the base class has set
    // the button states.
    if (!f || !f->IsStandardEnergyType()) return;
    for (QToolButton* b : SelectedButtons())
        if (b->text() == QLatin1String("Delete")) {
            b->setEnabled(false);
            break;
        }
}

}  // namespace kx
