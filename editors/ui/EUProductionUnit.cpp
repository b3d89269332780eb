/*
 * Fills the production unit editor from a TEnergyPlant, keeps load lines, units and ticked
 * carriers in a table while the user edits, and writes them back. Table row 0 holds the units and
 * row k + 1 shows load line k of the plant's first operating state. GetData ticks the carrier
 * lists, builds an input and an output column for each fuel, shows the ticked ones and then fills
 * the rows, so later steps rely on earlier ones. LocSetData goes the other way: it matches the
 * number of stored lines to the table, stores the cells, and then derives the input and output ids
 * from the first stored line. Formulas travel with a tab in place of the decimal separator, and
 * changes found while storing set the plant's calculation-changed mark.
 */
#include "editors/ui/EUProductionUnit.h"

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "document/ui/kALODataModule.h"
#include "editors/UnitEditorRules.h"
#include "editors/ui/CheckComboBox.h"
#include "editors/ui/FuelsForm.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <limits>

namespace kx {

namespace {

// Passed to the function list and the formula test, and to the function edits of the two ramp
// fields, so cells and ramp fields are handled in the same context.
constexpr int PowerCurveContext = 2;  // the formula context of power curves

// The position in this list is the stored type: GetData uses the number of ProductionUnitType as
// the index and LocSetData casts the index back. Texts may be reworded, but the order has to
// follow the enumeration, and a new type has to go in at its own number.
const QStringList& UnitTypeTexts()
{
    static const QStringList t = {QStringLiteral("CHP"),          QStringLiteral("Boiler"),
                                  QStringLiteral("Elec Boiler"),  QStringLiteral("Absorption Chiller"),
                                  QStringLiteral("Elec chiller"), QStringLiteral("User defined"),
                                  QStringLiteral("Heat Exchanger")};
    return t;
}

// Gives an empty list when the data module has no such unit list; the units cell then offers at
// most the fuel's own unit.
QStringList PowerUnits()
{
    QStringList l;
    if (const TUnitSelectionList* u = kAloDM().UnitItem(QStringLiteral("cboPowerRep")))
        for (const TUnitListItem& i : u->Items) l << i.Text;
    return l;
}

// The fallback unit for carriers that bring none of their own; an empty setting counts as missing,
// so the result is never an empty text.
QString SettingsFuelPowerUnit()
{
    const TSettings* s = Settings();
    return s && !s->puFuelStr.isEmpty() ? s->puFuelStr : QStringLiteral("MW");
}

// Returns nullptr both for an unknown id and when no fuel data exists, so callers test the result
// before using it.
TFuels* FuelOf(uint32_t Id)
{
    TFuelDataCalc* f = GetFuelDataCalc();
    return f ? f->GetDataUID(Id) : nullptr;
}

// A cell's number as shown: rounded to three decimals, in the local format.
QString NumberText(double V)
{
    // 0.92456 is shown as 0.925. StorePowerCurveCell calls this again to see whether a cell still
    // reads as it was filled, so filling and comparing must go on sharing this function.
    return FloatToStr(RoundTo(V, -3));
}

// An empty or blank text counts as the number 0 and succeeds, so clearing a cell is neither
// refused nor taken for a formula. V has a meaning only when the result is true.
bool ReadNumber(const QString& Text, double& V)
{
    const QString t = Text.trimmed();
    if (t.isEmpty()) {
        V = 0;
        return true;
    }
    return TryStrToFloat(t, V);
}

// A stored formula has a tab where the decimal separator belongs, which keeps it independent of
// the local format: 10/0<tab>92 is shown as 10/0.92 or 10/0,92, whichever the user's settings ask
// for.
QString ShownFormula(const QString& Stored)
{
    return QString(Stored).replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
}

// The reverse of ShownFormula. Text from a cell or ramp field has to pass through here before it
// reaches the plant or the formula test, or the local separator would end up in the stored
// formula.
QString StoredFormula(const QString& Shown)
{
    return QString(Shown).replace(FormatSettings().DecimalSeparator, QLatin1Char('\t'));
}

// The cell editors: the unit lists of the units row, a plain text edit for the load
// lines (numbers only while formulas are off).
class TPowerCurveDelegate : public QStyledItemDelegate {
public:
    // The form is also the delegate's parent and deletes it; the table itself does not take
    // ownership of a delegate.
    explicit TPowerCurveDelegate(TEUProductionUnit* Form) : QStyledItemDelegate(Form), FForm(Form) {}
    // Row 0 gets a list of units under carrier columns, other cells the standard editor. A carrier
    // with UnitTag 0 has its own unit per hour placed ahead of the common power units.
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& O, const QModelIndex& I) const override
    {
        const TEUProductionUnit::TCarrierColumn* c = FForm->Carrier(I.column());
        if (I.row() == 0 && c) {
            auto* box = new QComboBox(Parent);
            if (c->UnitTag == 0) box->addItem(c->AltCaption);
            box->addItems(PowerUnits());
            return box;
        }
        return QStyledItemDelegate::createEditor(Parent, O, I);
    }
    void setEditorData(QWidget* Editor, const QModelIndex& I) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(Editor)) {
            // findText gives -1 for a unit that is not in the list; raising it to 0 selects the
            // first entry, so the box does not open blank.
            box->setCurrentIndex(std::max(0, box->findText(I.data().toString())));
            return;
        }
        QStyledItemDelegate::setEditorData(Editor, I);
    }
    // Hands the text to SetCellText instead of writing to the model, so that typed values pass the
    // number check and a changed unit reaches the ramp labels. When the text is refused, the cell
    // keeps its former content.
    void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& I) const override
    {
        QString text;
        if (auto* box = qobject_cast<QComboBox*>(Editor))
            text = box->currentText();
        else if (auto* e = qobject_cast<QLineEdit*>(Editor))
            text = e->text();
        FForm->SetCellText(I.row(), I.column(), text);
    }

private:
    TEUProductionUnit* FForm;
};

// A table widget returns no item for a cell that was never set, so the item is made on first use.
// The table owns it from setItem on.
QTableWidgetItem* Cell(QTableWidget* T, int Row, int Col)
{
    QTableWidgetItem* i = T->item(Row, Col);
    if (!i) {
        i = new QTableWidgetItem();
        T->setItem(Row, Col, i);
    }
    return i;
}

// Changes just the editable flag and leaves the others, so a locked cell can still be selected.
// The empty brush gives an unlocked cell its normal text colour back.
void SetReadOnly(QTableWidgetItem* I, bool ReadOnly)
{
    I->setFlags(ReadOnly ? (I->flags() & ~Qt::ItemIsEditable) : (I->flags() | Qt::ItemIsEditable));
    I->setForeground(ReadOnly ? QBrush(Qt::gray) : QBrush());
}

}  // namespace

// Creates the widgets on pages and group boxes made by the base form and connects the signals
// last, so that the starting values set on the way do not run any handler. Nothing here reads a
// unit; carrier columns and values arrive with GetData.
TEUProductionUnit::TEUProductionUnit(QWidget* parent) : TProdUnitGenForm(parent)
{
    setObjectName(QStringLiteral("EUProductionUnit"));
    DefName = QStringLiteral("Production unit");
    DefNew = QStringLiteral("New");
    DefSubType = 0;
    DefDataClassName = QStringLiteral("TEnergyPlant");
    DefFormClassName = QStringLiteral("TEUProductionUnit");
    ShowAsGraphicsEnabled = ShowAsDurationCurveEnabled = true;
    ShowFunctionListEnabled = true;

    auto* tech = new QGridLayout(tsTech);
    auto* top = new QFormLayout();
    vProductionUnitType = new QComboBox(tsTech);
    vProductionUnitType->setObjectName(QStringLiteral("vProductionUnitType"));
    vProductionUnitType->addItems(UnitTypeTexts());
    top->addRow(QStringLiteral("Production unit type"), vProductionUnitType);
    ccbFuelInputs = new TCheckComboBox(tsTech);
    ccbFuelInputs->setObjectName(QStringLiteral("ccbFuelInputs"));
    top->addRow(QStringLiteral("Input(s)"), ccbFuelInputs);
    ccbFuelOutputs = new TCheckComboBox(tsTech);
    ccbFuelOutputs->setObjectName(QStringLiteral("ccbFuelOutputs"));
    top->addRow(QStringLiteral("Output(s)"), ccbFuelOutputs);
    tech->addLayout(top, 0, 0);

    auto* lc = new QVBoxLayout();
    cxCheckBoxLoadChange = new QCheckBox(QStringLiteral("Load change restrictions"), tsTech);
    cxCheckBoxLoadChange->setObjectName(QStringLiteral("cxCheckBoxLoadChange"));
    lc->addWidget(cxCheckBoxLoadChange);
    rgLoadChgRestriction = new QGroupBox(tsTech);
    rgLoadChgRestriction->setObjectName(QStringLiteral("rgLoadChgRestriction"));
    auto* rg = new QHBoxLayout(rgLoadChgRestriction);
    rbLoadLineTime = new QRadioButton(QStringLiteral("Time from one load line to the next"), rgLoadChgRestriction);
    rbTimestep = new QRadioButton(QStringLiteral("Maximum load change per timestep"), rgLoadChgRestriction);
    rbLoadLineTime->setChecked(true);
    rg->addWidget(rbLoadLineTime);
    rg->addWidget(rbTimestep);
    lc->addWidget(rgLoadChgRestriction);
    cxGroupBoxLoadChange = new QGroupBox(QStringLiteral("Load change restrictions"), tsTech);
    cxGroupBoxLoadChange->setObjectName(QStringLiteral("cxGroupBoxLoadChange"));
    auto* lcf = new QGridLayout(cxGroupBoxLoadChange);
    cbLoadChgEnergyType = new QComboBox(cxGroupBoxLoadChange);
    cbLoadChgEnergyType->setObjectName(QStringLiteral("cbLoadChgEnergyType"));
    lcf->addWidget(new QLabel(QStringLiteral("Energy type"), cxGroupBoxLoadChange), 0, 0);
    lcf->addWidget(cbLoadChgEnergyType, 0, 1, 1, 2);
    txtMaxRampUp = new QLineEdit(QStringLiteral("0"), cxGroupBoxLoadChange);
    txtMaxRampUp->setObjectName(QStringLiteral("txtMaxRampUp"));
    lblMaxRampUp = new QLabel(cxGroupBoxLoadChange);
    txtMaxRampDown = new QLineEdit(QStringLiteral("0"), cxGroupBoxLoadChange);
    txtMaxRampDown->setObjectName(QStringLiteral("txtMaxRampDown"));
    lblMaxRampDown = new QLabel(cxGroupBoxLoadChange);
    lcf->addWidget(new QLabel(QStringLiteral("Maximum ramp up"), cxGroupBoxLoadChange), 1, 0);
    lcf->addWidget(txtMaxRampUp, 1, 1);
    lcf->addWidget(lblMaxRampUp, 1, 2);
    lcf->addWidget(new QLabel(QStringLiteral("Maximum ramp down"), cxGroupBoxLoadChange), 2, 0);
    lcf->addWidget(txtMaxRampDown, 2, 1);
    lcf->addWidget(lblMaxRampDown, 2, 2);
    // Stays hidden until the restriction is ticked, the timestep mode is chosen and UseMilp holds;
    // GetData and the two load change handlers decide this.
    cxGroupBoxLoadChange->hide();
    lc->addWidget(cxGroupBoxLoadChange);
    lc->addStretch();
    tech->addLayout(lc, 0, 1);

    PCGroupBox = new QGroupBox(QStringLiteral(" Power curves"), tsTech);
    PCGroupBox->setObjectName(QStringLiteral("PCGroupBox"));
    auto* pc = new QVBoxLayout(PCGroupBox);
    auto* bar = new QHBoxLayout();
    btnAdd = new QPushButton(QStringLiteral("Add line"), PCGroupBox);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelete = new QPushButton(QStringLiteral("Delete line"), PCGroupBox);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    vEnableFormulars = new QCheckBox(QStringLiteral("Enable formulas in power curve"), PCGroupBox);
    vEnableFormulars->setObjectName(QStringLiteral("vEnableFormulars"));
    capAsGraphicsButton = new QPushButton(QStringLiteral("Graph"), PCGroupBox);
    capAsGraphicsButton->setObjectName(QStringLiteral("capAsGraphicsButton"));
    bar->addWidget(btnAdd);
    bar->addWidget(btnDelete);
    bar->addWidget(vEnableFormulars);
    bar->addStretch();
    bar->addWidget(capAsGraphicsButton);
    pc->addLayout(bar);
    tvPowerCurves = new QTableWidget(0, FirstCarrierColumn, PCGroupBox);
    tvPowerCurves->setObjectName(QStringLiteral("tvPowerCurves"));
    tvPowerCurves->setItemDelegate(new TPowerCurveDelegate(this));
    // Row numbers are the link between the table and the stored load lines, and row 0 must remain
    // the units row, so the rows may not be sorted.
    tvPowerCurves->setSortingEnabled(false);
    tvPowerCurves->horizontalHeader()->setSectionsMovable(false);
    tvPowerCurves->verticalHeader()->hide();
    tvPowerCurves->setTabKeyNavigation(true);
    tvPowerCurves->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
    pc->addWidget(tvPowerCurves, 1);
    tech->addWidget(PCGroupBox, 1, 0, 1, 2);
    tech->setRowStretch(1, 1);

    gbStartShut = new QGroupBox(gbTimeRestrictionLocal);
    gbStartShut->setObjectName(QStringLiteral("gbStartShut"));
    gbStartShut->setFlat(true);
    auto* ss = new QGridLayout(gbStartShut);
    auto minutes = [&](const char* Name) {
        auto* e = new QSpinBox(gbStartShut);
        e->setObjectName(QLatin1String(Name));
        // A spin box stops at 99 by default, which would cut longer periods down when they are
        // shown and then store the cut value.
        e->setRange(0, std::numeric_limits<int>::max());
        return e;
    };
    opfStartUpPeriod = minutes("opfStartUpPeriod");
    opfShutDownPeriod = minutes("opfShutDownPeriod");
    ss->addWidget(new QLabel(QStringLiteral("Starting up period:"), gbStartShut), 0, 0);
    ss->addWidget(opfStartUpPeriod, 0, 1);
    ss->addWidget(new QLabel(QStringLiteral("minutes"), gbStartShut), 0, 2);
    ss->addWidget(new QLabel(QStringLiteral("Shutting down period:"), gbStartShut), 1, 0);
    ss->addWidget(opfShutDownPeriod, 1, 1);
    ss->addWidget(new QLabel(QStringLiteral("minutes"), gbStartShut), 1, 2);
    // The cast relies on the base form having given this group box a vertical box layout; if that
    // layout changes type, this line must change with it.
    static_cast<QVBoxLayout*>(gbTimeRestrictionLocal->layout())->addWidget(gbStartShut);

    // The tag marks these fields as taking formulas. The table gets the same mark from
    // tvPowerCurvesCellClick, but just while a formula cell is selected.
    txtMaxRampUp->setProperty("tag", FormulaFieldTag);
    txtMaxRampDown->setProperty("tag", FormulaFieldTag);
    AddFunctionEdits({TFunctionEdit::Create(PowerCurveContext, txtMaxRampUp),
                      TFunctionEdit::Create(PowerCurveContext, txtMaxRampDown)});
    // The filter lets the form notice which of the two ramp fields last had the focus, which
    // CheckFormula needs after the focus has moved to a button.
    txtMaxRampUp->installEventFilter(this);
    txtMaxRampDown->installEventFilter(this);

    // activated is sent when the user picks an entry, not when code sets the index. Showing a unit
    // therefore does not run the presets and overwrite its carriers.
    connect(vProductionUnitType, &QComboBox::activated, this, &TEUProductionUnit::vProductionUnitTypeClick);
    connect(ccbFuelInputs, &TCheckComboBox::CheckedChanged, this, &TEUProductionUnit::FuelInputsChanged);
    connect(ccbFuelOutputs, &TCheckComboBox::CheckedChanged, this, &TEUProductionUnit::FuelOutputsChanged);
    connect(cxCheckBoxLoadChange, &QCheckBox::toggled, this, &TEUProductionUnit::cxCheckBoxLoadChangeClick);
    // One connection serves both radio buttons: they exclude each other within the group box, so
    // choosing either one toggles rbTimestep.
    connect(rbTimestep, &QRadioButton::toggled, this, &TEUProductionUnit::rgLoadChgRestrictionPropertiesChange);
    connect(cbLoadChgEnergyType, &QComboBox::currentIndexChanged, this, &TEUProductionUnit::cbLoadChgEnergyTypeChanged);
    connect(btnAdd, &QPushButton::clicked, this, &TEUProductionUnit::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TEUProductionUnit::btnDeleteClick);
    // clicked, unlike toggled, is not sent by setChecked. FillPowerCurveRows can therefore tick
    // the box for a loaded unit without vEnableFormularsClick converting or clearing cells.
    connect(vEnableFormulars, &QCheckBox::clicked, this, &TEUProductionUnit::vEnableFormularsClick);
    connect(tvPowerCurves, &QTableWidget::cellClicked, this, &TEUProductionUnit::tvPowerCurvesCellClick);
    connect(tvPowerCurves, &QTableWidget::cellDoubleClicked, this, &TEUProductionUnit::tvPowerCurvesCellDblClick);
    connect(capAsGraphicsButton, &QPushButton::clicked, this, &TEUProductionUnit::ShowAsGraphics);
}

// Remembers the ramp field and then passes the event on, so the base form still does its own
// filtering.
bool TEUProductionUnit::eventFilter(QObject* Watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && (Watched == txtMaxRampUp || Watched == txtMaxRampDown))
        LastFocussedTextEdit = static_cast<QLineEdit*>(Watched);
    return TProdUnitGenForm::eventFilter(Watched, e);
}

// --- columns --------------------------------------------------------------------------------

const TEUProductionUnit::TCarrierColumn* TEUProductionUnit::Carrier(int Column) const
{
    // Columns before FirstCarrierColumn and beyond the last carrier give nullptr, which callers
    // use to tell carrier cells from the label and ramp columns. The pointer leads into FColumns
    // and is no longer valid once BuildPowerCurveColumns has run again.
    const int i = Column - FirstCarrierColumn;
    return i >= 0 && size_t(i) < FColumns.size() ? &FColumns[size_t(i)] : nullptr;
}

// Looks up the key kept in the unit, such as a fuel name followed by _FuelCons, and gives -1 for a
// fuel that no longer has a column. Keys do not depend on the language, while captions do.
int TEUProductionUnit::ColumnOfKey(const QString& Key) const
{
    return PStringColnumDict.value(Key, -1);
}

// Ignores case and returns the first match, or -1 when the caption is empty or belongs to no
// carrier.
int TEUProductionUnit::ColumnOfCaption(const QString& Caption) const
{
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Caption.compare(Caption, Qt::CaseInsensitive) == 0) return int(i) + FirstCarrierColumn;
    return -1;
}

// Lays out all inputs first and then all outputs: for the fuels A and B the order is A input, B
// input, A output, B output. Column numbers shift when the fuel list changes, so both dictionaries
// are rebuilt here and the unit stores keys, not numbers.
void TEUProductionUnit::BuildPowerCurveColumns()
{
    PColnumStringDict.clear();
    PStringColnumDict.clear();
    FColumns.clear();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TObjectStringList names;
    if (fuels) fuels->FuelNames(names);
    // With the language code deu the fuel name and the word after it are joined without a space.
    const QString sep = LanguageCode() == QLatin1String("deu") ? QString() : QStringLiteral(" ");
    for (bool input : {true, false})
        for (int32_t i = 0; i < names.Count(); ++i) {
            TCarrierColumn c;
            c.FuelID = uint32_t(names.Objects[i]);
            c.FuelName = names.Strings[i];
            c.Input = input;
            c.Caption = c.FuelName + sep + (input ? QStringLiteral("input") : QStringLiteral("output"));
            c.Key = c.FuelName + (input ? QStringLiteral("_FuelCons") : QStringLiteral("_FuelProd"));
            if (TFuels* f = FuelOf(c.FuelID)) {
                c.AltCaption = f->GetUnitName() + QStringLiteral("/h");
                // The tag steers the units cell: 0 offers the fuel's own unit as an extra choice,
                // 1 (a user unit) makes the cell read-only in RefreshRampCells, and 2 offers the
                // common power units. A checked heat value takes precedence over a user unit.
                c.UnitTag = f->GetHeatValueChecked() ? 0 : f->UseUserUnit() ? 1 : 2;
            }
            FColumns.push_back(c);
        }
    // The columns must exist before the loop below can hide them. The three fixed headers have to
    // match FirstCarrierColumn, or the carrier captions would stand over the wrong columns.
    tvPowerCurves->setColumnCount(FirstCarrierColumn + int(FColumns.size()));
    QStringList headers = {QStringLiteral("Operation"), QStringLiteral("Load change restrictions\nRamp up to"),
                           QStringLiteral("Load change restrictions\nRamp down from")};
    for (size_t i = 0; i < FColumns.size(); ++i) {
        const int col = FirstCarrierColumn + int(i);
        PColnumStringDict.insert(col, FColumns[i].Key);
        PStringColnumDict.insert(FColumns[i].Key, col);
        headers << (FColumns[i].Input ? QStringLiteral("Power Curves Input\n") : QStringLiteral("Power Curves Output\n")) +
                       FColumns[i].Caption;
        tvPowerCurves->setColumnHidden(col, true);
    }
    tvPowerCurves->setHorizontalHeaderLabels(headers);
    // Wide enough for the band and the carrier's caption; a stored width comes with the rows.
    for (int col = 0; col < tvPowerCurves->columnCount(); ++col)
        tvPowerCurves->setColumnWidth(col, PowerCurveColumnWidth(col, 90));
}

int TEUProductionUnit::PowerCurveColumnWidth(int Column, int Wanted) const
{
    // Never narrower than the header's lines (the band "Power Curves Output" and the
    // carrier), whatever width a file stored or a new unit starts with.
    const QTableWidgetItem* h = tvPowerCurves->horizontalHeaderItem(Column);
    if (!h) return Wanted;
    QHeaderView* header = tvPowerCurves->horizontalHeader();
    QFont font = header->font();
    font.setBold(true);  // the style may draw a header in bold: count its wider letters
    const QFontMetrics fm(font);
    int w = Wanted;
    for (const QString& line : h->text().split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line) + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8);
    return w;
}

// Brings the visible columns in line with the ticked carriers and the load change choices, then
// rebuilds the list of energy types from what is visible. Values in a hidden column stay in the
// table, so unticking a carrier and ticking it again before storing brings them back.
void TEUProductionUnit::UpdatePowerCurveColumns()
{
    for (size_t i = 0; i < FColumns.size(); ++i) {
        const TCarrierColumn& c = FColumns[i];
        TCheckComboBox* list = c.Input ? ccbFuelInputs : ccbFuelOutputs;
        const int at = list->IndexOfText(c.FuelName);
        tvPowerCurves->setColumnHidden(FirstCarrierColumn + int(i), !(at >= 0 && list->Checked(at)));
    }
    // The minutes columns belong to the mode that gives the time from one load line to the next;
    // in the timestep mode the two ramp fields take their place.
    const bool ramps = cxCheckBoxLoadChange->isChecked() && rbLoadLineTime->isChecked() && UseMilp();
    tvPowerCurves->setColumnHidden(colLoadChgRampUpToMinutes, !ramps);
    tvPowerCurves->setColumnHidden(colLoadChgRampDownFromMinutes, !ramps);
    // Clearing the list loses the selection, so it is found again by its text; if that column is
    // now hidden, nothing is selected. Signals are blocked because the half-built list would
    // otherwise update the ramp labels.
    const QString before = cbLoadChgEnergyType->currentText();
    const QSignalBlocker block(cbLoadChgEnergyType);
    cbLoadChgEnergyType->clear();
    for (int col = 1; col < tvPowerCurves->columnCount(); ++col) {
        if (tvPowerCurves->isColumnHidden(col)) continue;
        const QString caption = Carrier(col) ? Carrier(col)->Caption : tvPowerCurves->horizontalHeaderItem(col)->text();
        // The column number goes along as item data, from which LocSetData looks up the key to
        // store.
        cbLoadChgEnergyType->addItem(caption, col);
    }
    cbLoadChgEnergyType->setCurrentIndex(cbLoadChgEnergyType->findText(before));
}

// Puts the unit from row 0 of the column together with the length of a timestep. A negative
// column, meaning no energy type is chosen, clears both labels, and a table without rows leaves
// them as they are.
void TEUProductionUnit::UpdateRampUnitLabels(int Column)
{
    if (Column < 0) {
        lblMaxRampUp->clear();
        lblMaxRampDown->clear();
        return;
    }
    if (tvPowerCurves->rowCount() == 0) return;
    const QString t = CellText(0, Column) + StepMinutesText(QStringLiteral(" / %d "), StepMinutes(), LanguageCode());
    lblMaxRampUp->setText(t);
    lblMaxRampDown->setText(t);
}

// --- rows -------------------------------------------------------------------------------------

int TEUProductionUnit::LoadLineCount() const
{
    // The units row is not a load line; the lower bound of 0 covers a table that has no rows yet.
    return std::max(0, tvPowerCurves->rowCount() - 1);
}

// With four lines the labels read Max., 2, 3, Min. A single line is both first and last, so the
// test for Linear has to come before the other two.
QString TEUProductionUnit::LineLabel(int Row) const
{
    const int n = LoadLineCount();
    if (Row == 0) return QStringLiteral("Performance");
    if (n == 1) return QStringLiteral("Linear");
    if (Row == 1) return QStringLiteral("Max.");
    if (Row == n) return QStringLiteral("Min.");
    return QString::number(Row);
}

QString TEUProductionUnit::CellText(int Row, int Column) const
{
    const QTableWidgetItem* i = tvPowerCurves->item(Row, Column);
    return i ? i->text() : QString();
}

// The entry point for values typed by the user or taken from the function list. Returns false,
// with the cell unchanged, for a position outside the table or a refused value. Code that fills or
// resets cells writes to the items directly and skips the check.
bool TEUProductionUnit::SetCellText(int Row, int Column, const QString& Text)
{
    if (Row < 0 || Row >= tvPowerCurves->rowCount() || Column < 0 || Column >= tvPowerCurves->columnCount())
        return false;
    QString t = Text;
    // Without formulas a load-line cell takes only a non-negative number; anything else is
    // refused aloud and the cell keeps what it held.
    if (Row > 0 && Carrier(Column) && !FUseTextEdit) {
        // With formulas off, "-1" and "10/0.92" are refused, while an empty text passes as 0. The
        // units row and the ramp columns are not checked here, nor is any cell while formulas are
        // on.
        double v = 0;
        TValidation refused;
        refused.Replaced = true;
        if (!ReadNumber(t, v))
            refused.Message = Format(QStringLiteral("Invalid value: %s , only numbers allowed. A formula such as "
                                                    "10/0.92 is taken with \"Enable formulas in power curve\" ticked."),
                                     {t.trimmed()});
        else if (v < 0)
            refused.Message = QStringLiteral("Only positive value allowed");
        if (!refused.Message.isEmpty()) {
            ShowFieldValidationMessage(PowerCurveCellName(Row, Column), refused);
            return false;
        }
    }
    Cell(tvPowerCurves, Row, Column)->setText(t);
    // The ramp labels quote the units cell of the selected energy type, so editing that column has
    // to refresh them.
    if (cbLoadChgEnergyType->count() > 0 && Carrier(Column) &&
        Carrier(Column)->Caption.compare(cbLoadChgEnergyType->currentText(), Qt::CaseInsensitive) == 0)
        UpdateRampUnitLabels(Column);
    return true;
}

// Builds the name used in the refusal message, such as "Power Curves Output, Heat output, Max."; a
// column without a carrier gives the line label alone.
QString TEUProductionUnit::PowerCurveCellName(int Row, int Column) const
{
    const TCarrierColumn* c = Carrier(Column);
    const QString band = c && c->Input ? QStringLiteral("Power Curves Input") : QStringLiteral("Power Curves Output");
    return c ? band + QStringLiteral(", ") + c->Caption + QStringLiteral(", ") + LineLabel(Row) : LineLabel(Row);
}

// Has to run after a row is added or removed, because the labels depend on the number of lines:
// adding a second line turns Linear into Max. and gives the new row Min.
void TEUProductionUnit::RefreshLineLabels()
{
    tvPowerCurves->setHorizontalHeaderItem(colNum, new QTableWidgetItem(QStringLiteral("Operation")));
    for (int r = 0; r < tvPowerCurves->rowCount(); ++r) {
        QTableWidgetItem* i = Cell(tvPowerCurves, r, colNum);
        i->setText(LineLabel(r));
        SetReadOnly(i, true);
    }
}

// The last load line has no next line to ramp to, so its two minutes cells are set to 0 and
// locked. When another line is added below it, they are unlocked and still read 0. Row 0 shows the
// word for minutes and is locked as well.
void TEUProductionUnit::RefreshRampCells()
{
    const int last = tvPowerCurves->rowCount() - 1;
    for (int r = 0; r <= last; ++r)
        for (int c : {int(colLoadChgRampUpToMinutes), int(colLoadChgRampDownFromMinutes)}) {
            QTableWidgetItem* i = Cell(tvPowerCurves, r, c);
            if (r == 0) i->setText(MinutesWord(LanguageCode()));
            if (r == last && r > 0) i->setText(QStringLiteral("0"));
            SetReadOnly(i, r == 0 || r == last);
        }
    for (int c = FirstCarrierColumn; c < tvPowerCurves->columnCount(); ++c)
        if (const TCarrierColumn* cc = Carrier(c); cc && tvPowerCurves->rowCount() > 0)
            SetReadOnly(Cell(tvPowerCurves, 0, c), cc->UnitTag == 1);
}

// Needs the units row to be there already, since the appended row is meant as a load line. Label
// column 0 is left to RefreshLineLabels, and the zeros go to hidden carrier columns too, so a
// carrier ticked later starts at 0.
void TEUProductionUnit::AddLineRow()
{
    const int row = tvPowerCurves->rowCount();
    tvPowerCurves->insertRow(row);
    for (int c = 1; c < tvPowerCurves->columnCount(); ++c) Cell(tvPowerCurves, row, c)->setText(QStringLiteral("0"));
    RefreshLineLabels();
    RefreshRampCells();
}

void TEUProductionUnit::btnAddClick()
{
    // An empty table gets its units row first; otherwise the new line would land in row 0 and be
    // treated as units.
    if (tvPowerCurves->rowCount() == 0) tvPowerCurves->insertRow(0);
    AddLineRow();
}

void TEUProductionUnit::btnDeleteClick()
{
    // The units row stays: it holds the unit texts of every line.
    const int row = tvPowerCurves->currentRow();
    // Covers the units row (0) and no current cell (-1). The stored load lines are not touched
    // until LocSetData runs.
    if (row <= 0) return;
    tvPowerCurves->removeRow(row);
    RefreshLineLabels();
    RefreshRampCells();
}

// Switching on rewrites the numbers in their usual form, so an empty cell becomes 0, and leaves
// other texts alone. Switching off keeps the numbers and replaces what cannot be read as one, so
// 10/0.92 becomes 0 and ticking the box again does not bring it back.
void TEUProductionUnit::vEnableFormularsClick()
{
    const bool on = vEnableFormulars->isChecked();
    for (int r = 1; r < tvPowerCurves->rowCount(); ++r)
        for (int c = FirstCarrierColumn; c < tvPowerCurves->columnCount(); ++c) {
            QTableWidgetItem* i = Cell(tvPowerCurves, r, c);
            double v = 0;
            const bool number = ReadNumber(i->text(), v);
            if (on)
                i->setText(number ? NumberText(v) : i->text());
            else if (!number)
                i->setText(QStringLiteral("0"));  // formulas are lost
        }
    FUseTextEdit = on;
}

// Notes the cell for ShowFunctionList and CheckFormula and marks the table as a formula field. The
// mark is removed first, so a click on the label column or with formulas off leaves the table
// unmarked.
void TEUProductionUnit::tvPowerCurvesCellClick(int Row, int Col)
{
    tvPowerCurves->setProperty("tag", 0);
    if (!FUseTextEdit) return;
    FSelectedCellRow = Row;
    FSelectedCellCol = Carrier(Col) ? ColumnOfCaption(Carrier(Col)->Caption) : Col;
    if (FSelectedCellCol > 0) tvPowerCurves->setProperty("tag", FormulaFieldTag);
}

void TEUProductionUnit::tvPowerCurvesCellDblClick(int Row, int Col)
{
    tvPowerCurvesCellClick(Row, Col);
    if (!FUseTextEdit || Row < 1 || FSelectedCellCol <= 0 || !BaseFormHooks().ShowFunctionList) return;
    // The function list works on a line edit, so the cell's text is lent to a temporary one and
    // the result is written back through SetCellText. The temporary field lives until the end of
    // this method, so the call must be finished with it on return.
    QLineEdit edit(CellText(Row, FSelectedCellCol));
    BaseFormHooks().ShowFunctionList(&edit, PowerCurveContext, Data());
    SetCellText(Row, FSelectedCellCol, edit.text());
}

// After the base form's own handling, a selected load line cell is treated as if it had been
// double-clicked; row 0 and the label column are left out.
void TEUProductionUnit::ShowFunctionList()
{
    TProdUnitGenForm::ShowFunctionList();
    if (FSelectedCellRow >= 1 && FSelectedCellCol > 0) tvPowerCurvesCellDblClick(FSelectedCellRow, FSelectedCellCol);
}

void TEUProductionUnit::CheckFormula()
{
    TProdUnitGenForm::CheckFormula();
    if (!BaseFormHooks().TestFormula) return;
    QString text;
    // A ramp field that has had the focus goes before the selected cell, and GetData forgets it
    // when a unit is loaded. The text is tested in its stored form, with tabs for the decimal
    // separator.
    if (LastFocussedTextEdit)
        text = LastFocussedTextEdit->text();
    else if (FSelectedCellRow >= 1 && FSelectedCellCol > 0)
        text = CellText(FSelectedCellRow, FSelectedCellCol);
    else
        return;
    BaseFormHooks().TestFormula(StoredFormula(text), PowerCurveContext, Data());
}

// Needs the columns from BuildPowerCurveColumns and an existing State0. Dropping to zero rows
// first discards the items of the unit shown before, so no old text or lock is left over.
void TEUProductionUnit::FillPowerCurveRows()
{
    TEnergyPlant* u = Unit();
    TOperState& s = *u->State0();
    FUseTextEdit = s.EnableFormulars();
    vEnableFormulars->setChecked(FUseTextEdit);
    tvPowerCurves->setRowCount(0);
    const int32_t lines = s.PowerCurve().Count();
    tvPowerCurves->setRowCount(lines + 1);
    for (int32_t k = 0; k < lines; ++k) {
        TPowerCurve& line = s.PowerCurve().Items(k);
        for (size_t i = 0; i < FColumns.size(); ++i) {
            const TCarrierColumn& c = FColumns[i];
            const int col = FirstCarrierColumn + int(i);
            TenergyType* t = line.energyTypes().getItemByTypeName(c.FuelName);
            TFuels* fuel = FuelOf(c.FuelID);
            // The unit shown when the load line has no entry for the carrier or an entry without a
            // unit text.
            const QString defUnit = fuel ? fuel->GetDefaultPowerUnit() : SettingsFuelPowerUnit();
            if (t) {
                const TPowerCurveElement& e = c.Input ? t->Input() : t->Output();
                // There is one units row for all load lines, so each line writes over the text of
                // the one before and the last line's unit remains. Storing then gives that unit to
                // the carrier in all lines.
                Cell(tvPowerCurves, 0, col)->setText(e.puAsString().isEmpty() ? defUnit : e.puAsString());
                Cell(tvPowerCurves, k + 1, col)
                    ->setText(e.UseEX() ? ShownFormula(e.StoredValueEx()) : NumberText(e.Value()));
                // The first load line alone decides the column width, and PowerCurveColumnWidth
                // widens it if the header needs more room.
                if (k == 0 && e.ColWidth() > 0) tvPowerCurves->setColumnWidth(col, PowerCurveColumnWidth(col, e.ColWidth()));
            } else {
                Cell(tvPowerCurves, 0, col)->setText(defUnit);
                Cell(tvPowerCurves, k + 1, col)->setText(QStringLiteral("0"));
            }
        }
        Cell(tvPowerCurves, k + 1, colLoadChgRampUpToMinutes)->setText(ShownFormula(line.LoadChgMaxUp()));
        Cell(tvPowerCurves, k + 1, colLoadChgRampDownFromMinutes)->setText(ShownFormula(line.LoadChgMaxDown()));
    }
    // A unit without load lines starts with one line of zeros, labelled Linear; it becomes a
    // stored line when LocSetData runs.
    if (lines == 0) {
        AddLineRow();
        for (int c = 0; c < tvPowerCurves->columnCount(); ++c) tvPowerCurves->setColumnWidth(c, PowerCurveColumnWidth(c, 90));
    }
    RefreshLineLabels();
    RefreshRampCells();
}

void TEUProductionUnit::FillFuelLists()
{
    TEnergyPlant* u = Unit();
    TOperState& s = *u->State0();
    // Ticking entries would otherwise run the change handlers while the table still has the
    // columns of the unit shown before.
    const QSignalBlocker b1(ccbFuelInputs), b2(ccbFuelOutputs);
    ccbFuelInputs->Clear();
    ccbFuelOutputs->Clear();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TObjectStringList names;
    if (fuels) fuels->FuelNames(names);
    // The id 0 never matches, because StoreFuelInputOutputIDs writes a single 0 to stand for an
    // empty list.
    auto has = [](const TLongWordAr& L, uint32_t Id) {
        for (int32_t i = 0; i < L.Count(); ++i)
            if (L.GetItem(i) == Id && Id != 0) return true;
        return false;
    };
    // A unit opened while its file is loaded takes its carriers from its first load line, by
    // name: the ids it was saved with belong to another project.
    const bool fromFile = MainWindowState().LoadDataObjectInProgressFirst && s.PowerCurve().Count() > 0;
    for (int32_t i = 0; i < names.Count(); ++i) {
        const auto id = uint32_t(names.Objects[i]);
        ccbFuelInputs->AddEntry(names.Strings[i], id, !fromFile && has(s.FuelInputIDs(), id));
        ccbFuelOutputs->AddEntry(names.Strings[i], id, !fromFile && has(s.FuelOutputIDs(), id));
    }
    if (!fromFile) return;
    u->UpdateEnergyTypeFuelDic(true);
    QStringList known;
    for (int32_t i = 0; i < names.Count(); ++i) known << names.Strings[i];
    TPowerCurve& first = s.PowerCurve().GetItems(0);
    for (int32_t e = 0; e < first.energyTypes().Count(); ++e) {
        TenergyType& t = first.energyTypes().GetItems(e);
        if (!t.IsFuel()) continue;
        // With at least two known fuels, an unknown name is put to the user, and the answer
        // replaces the name in the first load line. The fuel dictionary is refreshed at once,
        // since the checks for input and output below search by that name.
        if (names.Count() > 1) {
            const int k = ccbFuelInputs->IndexOfText(t.eName());
            const QString name = k >= 0 ? ccbFuelInputs->Text(k) : AskForKnownFuelName(known, t.eName());
            // The dictionary lookups below go by the exact name.
            if (name != t.eName()) {
                t.SeteName(name);
                u->UpdateEnergyTypeFuelDic(false);
            }
        }
        const int in = ccbFuelInputs->IndexOfText(t.eName());
        if (in >= 0 && first.CanUseThisInputType(t.eName())) ccbFuelInputs->SetChecked(in, true);
        const int out = ccbFuelOutputs->IndexOfText(t.eName());
        if (out >= 0 && first.CanUseThisOutputType(t.eName())) ccbFuelOutputs->SetChecked(out, true);
    }
    u->UpdateEnergyTypeFuelDic(false);
}

// The order matters: carrier lists, columns, load change choices, visibility, rows, and at the end
// the energy type, which can be selected only among visible columns. A plant without an operating
// state gets one here, so the rest can rely on State0.
void TEUProductionUnit::GetData()
{
    TProdUnitGenForm::GetData();
    TEnergyPlant* u = Unit();
    if (!u) return;
    if (!u->State0()) u->OperState().Add();
    TOperState& s = *u->State0();
    capAsGraphicsButton->hide();
    LastFocussedTextEdit = nullptr;
    FSelectedCellRow = FSelectedCellCol = -1;
    FillFuelLists();
    // The set-up table was filled before the output list held this unit's carriers.
    UpdateStoreTransmissionRows();
    {
        const QSignalBlocker block(vProductionUnitType);
        const int type = int(s.ProductionUnitType());
        // A type this editor does not offer is shown as none and stored unchanged.
        vProductionUnitType->setCurrentIndex(type < UnitTypeTexts().size() ? type : -1);
    }
    TProjectIDCalc* pid = GetProjectIDCalc();
    const bool startUp = pid && pid->GetData() && pid->GetData()->StartingUPSelected();
    gbStartShut->setVisible(startUp);
    opfStartUpPeriod->setEnabled(startUp);
    opfShutDownPeriod->setEnabled(startUp);
    // Shown as 0 while the project does not use starting up periods. LocSetData tests the same
    // condition before storing, so these zeros do not replace the periods kept in the unit.
    opfStartUpPeriod->setValue(startUp ? u->StartUpPeriod() : 0);
    opfShutDownPeriod->setValue(startUp ? u->ShutDownPeriod() : 0);
    BuildPowerCurveColumns();
    {
        // The handlers of these boxes would rebuild visibility and the energy type list in
        // between; the calls below do it once with all choices in place.
        const QSignalBlocker b1(cxCheckBoxLoadChange), b2(rbTimestep), b3(rbLoadLineTime);
        cxCheckBoxLoadChange->setChecked(s.LoadChangeRestrictionChecked());
        (s.LoadChangeRestriction() == pTimestep ? rbTimestep : rbLoadLineTime)->setChecked(true);
    }
    UpdatePowerCurveColumns();
    FillPowerCurveRows();
    txtMaxRampUp->setText(ShownFormula(s.LoadChgMaxRampUp()));
    txtMaxRampDown->setText(ShownFormula(s.LoadChgMaxRampDown()));
    // A neutral text for the time until an energy type is selected; cbLoadChgEnergyTypeChanged
    // then replaces it with that column's unit.
    const QString ramp =
        QStringLiteral("Unit") + StepMinutesText(QStringLiteral(" / %d "), StepMinutes(), LanguageCode());
    lblMaxRampUp->setText(ramp);
    lblMaxRampDown->setText(ramp);
    const bool milp = UseMilp();
    cxCheckBoxLoadChange->setVisible(milp);
    rgLoadChgRestriction->setVisible(milp && cxCheckBoxLoadChange->isChecked());
    cxGroupBoxLoadChange->setVisible(cxCheckBoxLoadChange->isChecked() && rbTimestep->isChecked() && milp);
    for (QWidget* w : std::initializer_list<QWidget*>{cbLoadChgEnergyType, txtMaxRampUp, txtMaxRampDown})
        w->setEnabled(cxCheckBoxLoadChange->isChecked());
    if (milp) {
        UpdatePowerCurveColumns();
        // A single visible column is selected without asking. Otherwise the stored key leads to a
        // column and its caption to a list entry; a fuel that is gone or unticked leaves nothing
        // selected.
        if (cbLoadChgEnergyType->count() == 1) {
            cbLoadChgEnergyType->setCurrentIndex(0);
        } else {
            const int col = ColumnOfKey(s.LoadChgEnergyType());
            cbLoadChgEnergyType->setCurrentIndex(Carrier(col) ? cbLoadChgEnergyType->findText(Carrier(col)->Caption) : -1);
        }
        // Called directly because the signal is not sent when the index stays the same, and the
        // labels still have to be set.
        cbLoadChgEnergyTypeChanged();
    }
    // Both lists are held as copies in the form and written back by LocSetData, so changes to the
    // copies do not reach the unit before then.
    LocPPDepControlFlags.clear();
    for (int32_t i = 0; i < s.PPDepControlFlags().Count(); ++i) LocPPDepControlFlags.push_back(s.PPDepControlFlags()[i]);
    LocPriorities.clear();
    for (int32_t i = 0; i < s.PrioritiesNew().Count(); ++i) LocPriorities.push_back(s.PrioritiesNew()[i]);
}

// Reads the ticks in the list, not the ids in the unit, so the result follows choices that have
// not been stored yet.
std::vector<uint32_t> TEUProductionUnit::GetOutputFuelIDs() const
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < ccbFuelOutputs->Count(); ++i)
        if (ccbFuelOutputs->Checked(i)) ids.push_back(ccbFuelOutputs->Tag(i));
    return ids;
}

void TEUProductionUnit::FuelInputsChanged()
{
    // While the presets run, each changed tick arrives here; skipping them avoids rebuilding the
    // columns with the presets half applied.
    if (FPresetsRunning) return;
    UpdatePowerCurveColumns();
}

void TEUProductionUnit::FuelOutputsChanged()
{
    if (FPresetsRunning) return;
    UpdatePowerCurveColumns();
    UpdateStoreTransmissionRows();
}

// Sets the ticks for heat, electricity and cooling to suit the chosen type and leaves other fuels
// alone. For CHP, the heat and electricity outputs are ticked, and the cooling output and all
// three inputs are unticked. An electric boiler gets electricity as input and heat as output. User
// defined changes no ticks, and a carrier missing from a list is skipped.
void TEUProductionUnit::vProductionUnitTypeClick()
{
    const int type = vProductionUnitType->currentIndex();
    FPresetsRunning = true;
    try {
        if (type != puUserDefined) {
            struct TPreset {
                int32_t Demand;
                std::vector<int> InputTypes, OutputTypes;
            };
            const std::vector<TPreset> presets = {
                {int32_t(dtHeat), {puAbsorpCool}, {puCHP, puBoiler, puElecboiler, puHeatExchanger}},
                {int32_t(dtElectricity), {puElecboiler, puElectricalCool}, {puCHP}},
                {int32_t(dtCooling), {}, {puAbsorpCool, puElectricalCool}},
            };
            for (const TPreset& p : presets) {
                const uint32_t id = DemandTypeToFuelId(p.Demand);
                auto in = [type](const std::vector<int>& L) { return std::find(L.begin(), L.end(), type) != L.end(); };
                if (int at = ccbFuelInputs->IndexOfTag(id); at >= 0) ccbFuelInputs->SetChecked(at, in(p.InputTypes));
                if (int at = ccbFuelOutputs->IndexOfTag(id); at >= 0) ccbFuelOutputs->SetChecked(at, in(p.OutputTypes));
            }
        }
    } catch (...) {
        // Without this reset, an exception would leave the flag set and later ticks would no
        // longer change the columns.
        FPresetsRunning = false;
        throw;
    }
    FPresetsRunning = false;
    UpdatePowerCurveColumns();
}

void TEUProductionUnit::cxCheckBoxLoadChangeClick()
{
    const bool on = cxCheckBoxLoadChange->isChecked();
    rgLoadChgRestriction->setVisible(on);
    cxGroupBoxLoadChange->setVisible(on && rbTimestep->isChecked() && UseMilp());
    for (QWidget* w : std::initializer_list<QWidget*>{cbLoadChgEnergyType, txtMaxRampUp, txtMaxRampDown})
        w->setEnabled(on);
    UpdatePowerCurveColumns();
}

void TEUProductionUnit::rgLoadChgRestrictionPropertiesChange()
{
    cxGroupBoxLoadChange->setVisible(rbTimestep->isChecked() && UseMilp() && cxCheckBoxLoadChange->isChecked());
    UpdatePowerCurveColumns();
}

// An empty selection gives column -1, which clears the labels. While the restriction is unticked
// they stay as they are.
void TEUProductionUnit::cbLoadChgEnergyTypeChanged()
{
    if (!cxCheckBoxLoadChange->isChecked()) return;
    UpdateRampUnitLabels(ColumnOfCaption(cbLoadChgEnergyType->currentText()));
}

bool TEUProductionUnit::CheckDataBeforeClose()
{
    const bool ok = TProdUnitGenForm::CheckDataBeforeClose();
    // A notice that does not stop the form from closing: the result remains that of the base
    // check. With a load change frequency of 3, a minimum operating time of 2 is enough to raise
    // it, whatever the non-operating time is.
    if (ok && Unit() && UseMilp() &&
        (opfMaxLoadChangeFrequency->value() > opfMinOperatingTime->value() ||
         opfMaxLoadChangeFrequency->value() > edMinNonOperatingTime->value()))
        axsMessageDlg(QStringLiteral("Please notice that the load change frequency is longer than either Operation or "
                                     "Non-operation period. The Operation or Non-operation period will be overruled "
                                     "by the load change frequency."),
                      mtWarning, {mbOK}, 0);
    return ok;
}

void TEUProductionUnit::SetData()
{
    // Calls TKVBaseSiteForm directly and not TProdUnitGenForm; the latter's part is stored through
    // the LocSetData call below. With _Exit set after that call, nothing more is written to the
    // unit.
    TKVBaseSiteForm::SetData();
    if (!_Exit) LocSetData();
}

void TEUProductionUnit::ShowAsGraphics()
{
    // The graph reads the unit itself, so the entries are stored first. They remain in the unit
    // after the graph is closed, and also when no graph hook is installed.
    LocSetData();
    TExtCondCalc* ext = GetExtCondCalc();
    if (BaseFormHooks().ShowTimeSeriesGraph && Unit())
        BaseFormHooks().ShowTimeSeriesGraph(Unit(), nullptr, ext ? ext->CalcStartTime() : 0,
                                            ext ? ext->CalcEndTime() : 0, ctLines, true);
}

void TEUProductionUnit::ShowAsDurationCurve()
{
    // As with ShowAsGraphics, the entries are stored before drawing; the period falls back to 0 to
    // 0 when there are no external conditions.
    LocSetData();
    TExtCondCalc* ext = GetExtCondCalc();
    if (BaseFormHooks().ShowTimeSeriesGraph && Unit())
        BaseFormHooks().ShowTimeSeriesGraph(Unit(), nullptr, ext ? ext->CalcStartTime() : 0,
                                            ext ? ext->CalcEndTime() : 0, ctDurationCurve, true);
}

// Stores one cell as a number or a formula. A value of 0.92456 shown as 0.925 and left alone stays
// 0.92456, while typing 0.93 stores 0.93. Text that is not a number becomes a formula with the
// value 0. The column width is kept in each case.
void TEUProductionUnit::StorePowerCurveCell(int Row, int Column, TPowerCurveElement& E)
{
    const QString text = CellText(Row, Column).trimmed();
    // A number left as it was shown keeps all its digits: opening a unit and leaving it
    // changes none of its values.
    if (!E.UseEX() && text == NumberText(E.Value())) {
        E.SetColWidth(tvPowerCurves->columnWidth(Column));
        return;
    }
    double v = 0;
    if (ReadNumber(text, v)) {
        E.SetValue(RoundTo(v, -3));
        E.SetUseEX(false);
    } else {
        E.SetValue(0);
        E.SetUseEX(true);
        E.SetValueEx(StoredFormula(text));
    }
    E.SetColWidth(tvPowerCurves->columnWidth(Column));
}

// Expects LocSetData to have matched the number of stored lines to the table, since table row k
// writes to line k - 1 by position. After a line is deleted in the middle, the lines below it thus
// move up into the earlier stored ones.
void TEUProductionUnit::StorePowerCurveRows()
{
    TEnergyPlant* u = Unit();
    TOperState& s = *u->State0();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TObjectStringList names;
    if (fuels) fuels->FuelNames(names);
    const int rows = tvPowerCurves->rowCount();
    for (int k = 1; k < rows; ++k) {
        TPowerCurve& L = s.PowerCurve().Items(k - 1);
        // The mark is cleared before writing and read at the end of the loop, so that an old mark
        // does not count as a change made by this pass.
        L.SetLChanged(false);
        // Removes carriers whose fuel is no longer in the list. The loop runs from the end because
        // deleting an entry shifts the ones after it.
        for (int32_t i = L.energyTypes().Count(); i-- > 0;)
            if (!names.Strings.contains(L.energyTypes().Items(i).eName())) {
                L.energyTypes().Delete(i);
                u->SetCalcChanged(true);
            }
        // The last line's ramp cells are fixed at 0 in the table and are not stored; that line
        // keeps the ramp values it has.
        if (k != rows - 1) {
            L.SetLoadChgMaxUp(StoredFormula(CellText(k, colLoadChgRampUpToMinutes).trimmed()));
            L.SetLoadChgMaxDown(StoredFormula(CellText(k, colLoadChgRampDownFromMinutes).trimmed()));
        }
        // Inputs go first because the removal of an unused carrier is tied to the input pass. In
        // the output pass such a carrier has no entry left, so nothing happens for it.
        for (bool input : {true, false})
            for (size_t i = 0; i < FColumns.size(); ++i) {
                const TCarrierColumn& c = FColumns[i];
                if (c.Input != input) continue;
                const int col = FirstCarrierColumn + int(i);
                const int other = ColumnOfKey(c.FuelName + (input ? QStringLiteral("_FuelProd") : QStringLiteral("_FuelCons")));
                const bool shown = !tvPowerCurves->isColumnHidden(col);
                const bool otherShown = other >= 0 && !tvPowerCurves->isColumnHidden(other);
                TenergyType* t = L.energyTypes().getItemByTypeName(c.FuelName);
                // A carrier ticked neither as input nor as output loses its entry in this load
                // line, including duplicates of the same name.
                if (input && !shown && !otherShown) {
                    if (t) {
                        for (int32_t j = L.energyTypes().Count(); j-- > 0;)
                            if (L.energyTypes().Items(j).eName() == c.FuelName) L.energyTypes().Delete(j);
                        u->SetCalcChanged(true);
                    }
                    continue;
                }
                // A carrier new to this line gets an entry with the general fuel unit on both
                // sides; the side being stored then takes the unit from the units row. If the
                // other side is not ticked, its unit stays general and its value is set to 0.
                if (shown) {
                    if (!t) {
                        t = &L.energyTypes().Add();
                        t->SeteName(c.FuelName);
                        t->Input().SetpuAsString(SettingsFuelPowerUnit());
                        t->Output().SetpuAsString(SettingsFuelPowerUnit());
                        u->SetCalcChanged(true);
                    }
                    t->SeteType(kEnergyTypeFuel);
                    TPowerCurveElement& e = input ? t->Input() : t->Output();
                    const QString unit = CellText(0, col);
                    TFuels* fuel = FuelOf(c.FuelID);
                    t->SetLChanged(false);
                    e.SetLChanged(false);
                    e.SetpuAsString(unit);
                    // False when the cell shows the fuel's own user unit per hour, true for any
                    // other unit text or when the fuel is not found.
                    e.SetUsepuAsString(!(fuel && unit == fuel->GetUserUnitString() + QStringLiteral("/h")));
                    StorePowerCurveCell(k, col, e);
                    t->SeteName(c.FuelName);
                    if (t->LChanged() || e.LChanged()) u->SetCalcChanged(true);
                } else if (t) {
                    TPowerCurveElement& e = input ? t->Input() : t->Output();
                    e.SetValue(0);
                    e.SetValueEx(QStringLiteral("0"));
                    e.SetUseEX(false);
                    e.SetpuAsString(SettingsFuelPowerUnit());
                }
            }
        if (L.LChanged()) u->SetCalcChanged(true);
    }
}

// Runs after StorePowerCurveRows, because a tick counts only if the first stored load line can use
// the carrier in that direction. Without load lines, both lists end up empty.
void TEUProductionUnit::StoreFuelInputOutputIDs()
{
    TEnergyPlant* u = Unit();
    TOperState& s = *u->State0();
    std::vector<uint32_t> in, out;
    const TEnergyTypesColl* types = s.PowerCurve().Count() > 0 ? &s.PowerCurve().Items(0).energyTypes() : nullptr;
    for (int i = 0; i < ccbFuelInputs->Count(); ++i)
        if (ccbFuelInputs->Checked(i) && types && types->CanUseThisInputType(ccbFuelInputs->Text(i)))
            in.push_back(ccbFuelInputs->Tag(i));
    for (int i = 0; i < ccbFuelOutputs->Count(); ++i)
        if (ccbFuelOutputs->Checked(i) && types && types->CanUseThisOutputType(ccbFuelOutputs->Text(i)))
            out.push_back(ccbFuelOutputs->Tag(i));
    // An empty list is stored as a single 0, which FillFuelLists does not match to any fuel. Going
    // from ids 3 and 5 to 3 alone marks the calculation as changed and shortens the list to one
    // item; an identical list is rewritten without the mark.
    auto store = [u](TLongWordAr& L, std::vector<uint32_t> Ids) {
        if (Ids.empty()) Ids.push_back(0);
        std::vector<uint32_t> old;
        for (int32_t i = 0; i < L.Count(); ++i) old.push_back(L.GetItem(i));
        if (old != Ids) u->SetCalcChanged(true);
        L.SetCount(int32_t(Ids.size()));
        for (size_t i = 0; i < Ids.size(); ++i) L.SetItem(int32_t(i), Ids[i]);
    };
    store(s.FuelInputIDs(), in);
    store(s.FuelOutputIDs(), out);
}

// StoreOldSiteID comes before the base form stores its entries and MoveDiagramComponentToNewSite
// comes last, so the two calls have to stay at the ends. The load lines are counted, then filled,
// then read for the carrier ids, and the fuel dictionary is refreshed after that.
void TEUProductionUnit::LocSetData()
{
    TEnergyPlant* u = Unit();
    if (!u) return;
    StoreOldSiteID(*u);
    TProdUnitGenForm::LocSetData();
    if (!u->State0()) {
        u->OperState().Add();
        u->SetCalcChanged(true);
    }
    TOperState& s = *u->State0();
    if (vProductionUnitType->currentIndex() >= 0)
        s.SetProductionUnitType(TProductionUnitType(vProductionUnitType->currentIndex()));
    s.SetEnableFormulars(vEnableFormulars->isChecked());
    // Each list keeps at least one item even when the form's copy is empty; in that case the loop
    // writes nothing to it.
    s.PPDepControlFlags().SetCount(std::max<int32_t>(1, int32_t(LocPPDepControlFlags.size())));
    for (size_t i = 0; i < LocPPDepControlFlags.size(); ++i) s.PPDepControlFlags().SetItem(int32_t(i), LocPPDepControlFlags[i]);
    s.PrioritiesNew().SetCount(std::max<int32_t>(1, int32_t(LocPriorities.size())));
    for (size_t i = 0; i < LocPriorities.size(); ++i) s.PrioritiesNew().SetItem(int32_t(i), LocPriorities[i]);
    s.SetLoadChangeRestrictionChecked(cxCheckBoxLoadChange->isChecked());
    s.SetLoadChangeRestriction(rbTimestep->isChecked() ? pTimestep : pLoadLineTime);
    s.SetLoadChgMaxRampUp(StoredFormula(txtMaxRampUp->text()));
    s.SetLoadChgMaxRampDown(StoredFormula(txtMaxRampDown->text()));
    // With nothing selected, the stored energy type is left alone. Otherwise the column number
    // held as item data is turned into the key, which stays valid when columns move.
    if (cbLoadChgEnergyType->count() > 0 && cbLoadChgEnergyType->currentIndex() >= 0)
        s.SetLoadChgEnergyType(PColnumStringDict.value(cbLoadChgEnergyType->currentData().toInt()));
    const int32_t lines = std::max(0, tvPowerCurves->rowCount() - 1);
    // Lines are added and removed at the end only, and StorePowerCurveRows then rewrites the
    // contents by position. With three stored lines and two in the table, the third is dropped and
    // the first two take the table's values.
    while (s.PowerCurve().Count() < lines) {
        s.PowerCurve().Add();
        u->SetCalcChanged(true);
    }
    while (s.PowerCurve().Count() > lines) {
        s.PowerCurve().Delete(s.PowerCurve().Count() - 1);
        u->SetCalcChanged(true);
    }
    TProjectIDCalc* pid = GetProjectIDCalc();
    if (pid && pid->GetData() && pid->GetData()->StartingUPSelected()) {
        u->SetStartUpPeriod(opfStartUpPeriod->value());
        u->SetShutDownPeriod(opfShutDownPeriod->value());
    }
    StorePowerCurveRows();
    StoreFuelInputOutputIDs();
    u->UpdateEnergyTypeFuelDic(false);
    MoveDiagramComponentToNewSite(*u);
}

}  // namespace kx
