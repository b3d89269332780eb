/*
 * Edits one CO2 or PEF intensity method: a method type, energy conversion units with their checked
 * carriers, import and export factors per carrier, demands, and a formula either generated from
 * these or typed by the user. GetData fills the lists from the project objects, lays the stored
 * item over them and then brings a private copy into line with the controls; SetData writes the
 * controls back to the item. The edit handlers update cells and factor rows and rebuild the
 * formula, and two flags keep them quiet while code fills the controls. A quick-fill dialog
 * supplies default choices, and a category form creates and loads methods.
 */
#include "ecoforms/ui/EnvironMethodsForm.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyServices.h"
#include "formula/FunctionList.h"
#include "formula/ui/ChartUtils.h"
#include "platform/rtl/NumFormat.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/FuelDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

#include <QtGui/QAction>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// Holds a cell's carrier checks as a text of '0' and '1', one character per carrier in the order
// of ColumnFuels. The role stays unset until a cell is first filled, which FuelStatesNull tells
// apart from a text without any '1'.
constexpr int kStatesRole = Qt::UserRole;
// Holds a factor at full precision beside the rounded cell text, so 0.27 is shown as 0.3 but still
// saved as 0.27.
constexpr int kNumberRole = Qt::UserRole + 1;
constexpr const char* PESPreviewText = "Pending implementation for preview";

bool Contains(const std::vector<uint32_t>& V, uint32_t X) { return std::find(V.begin(), V.end(), X) != V.end(); }

// Gives an empty name when there is no fuel object to ask; AddFactorRow relies on that to show a
// substitute.
QString FuelName(uint32_t Id)
{
    TFuelDataCalc* f = GetFuelDataCalc();
    return f ? f->UidToDataName(Id) : QString();
}

// Id 0 stands for no price index and gives an empty text; locsetdata turns an empty text back into
// 0, so the pair survives loading and saving.
QString IndexName(uint32_t Id)
{
    TExtCondCalc* e = GetExtCondCalc();
    return e && Id != 0 ? e->IndexUIDToName(Id) : QString();
}

QString FactorText(double V) { return FormatFloat(QStringLiteral("0.0;-0.0"), V); }

// The item-side form of a states text: the carriers at "1", or the single 0 that the
// item's readers take as an empty list.
void StatesToList(const QString& States, const std::vector<uint32_t>& Fuels, TLongintAr& List)
{
    // With States "101" and carriers {7, 8, 9} the list receives 7 and 9. The loop stops at the
    // shorter of the two, so surplus characters or carriers are ignored.
    std::vector<uint32_t> ids;
    for (int j = 0; j < States.size() && size_t(j) < Fuels.size(); ++j)
        if (States[j] == QLatin1Char('1')) ids.push_back(Fuels[size_t(j)]);
    SetIdList(List, ids);
}

// A drop-down of check boxes over the carriers of the row's unit.
class TFuelsCheckComboDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the form, because the editor needs the form's carrier lists and its
    // cell setter. The delegate is a child of a table inside that form.
    TFuelsCheckComboDelegate(TEnvironMethodsform& Form, QObject* Parent) : QStyledItemDelegate(Parent), FForm(Form) {}
    // Finds the unit through the hidden id column and adds one check item per carrier. Item order
    // is the order of ColumnFuels and gives each character of the states text its meaning, so the
    // items must not be sorted or filtered here.
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex& Index) const override
    {
        const uint32_t unit = FForm.gtvECUs->item(Index.row(), TEnvironMethodsform::colECUUIDs)->data(Qt::DisplayRole).toUInt();
        auto* box = new QComboBox(Parent);
        box->setObjectName(QStringLiteral("erFuelsCheckCombo"));
        auto* model = new QStandardItemModel(box);
        for (uint32_t f : FForm.ColumnFuels(unit, Index.column())) {
            auto* it = new QStandardItem(FuelName(f));
            // Checkable without being selectable: a click toggles the carrier and does not choose
            // it as the combo's current entry.
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            it->setData(Qt::Unchecked, Qt::CheckStateRole);
            model->appendRow(it);
        }
        box->setModel(model);
        return box;
    }
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override
    {
        auto* model = qobject_cast<QStandardItemModel*>(static_cast<QComboBox*>(Editor)->model());
        const QString states = FForm.FuelStates(Index.row(), Index.column());
        // A states text shorter than the list, such as the empty text of a cell never filled,
        // leaves the remaining carriers unchecked.
        for (int i = 0; model && i < model->rowCount(); ++i)
            model->item(i)->setData(i < states.size() && states[i] == QLatin1Char('1') ? Qt::Checked : Qt::Unchecked,
                                    Qt::CheckStateRole);
    }
    // Writes through SetFuelStates and not through the table model, so that the stored states, the
    // visible names, the factor rows and the formula change together.
    void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override
    {
        auto* model = qobject_cast<QStandardItemModel*>(static_cast<QComboBox*>(Editor)->model());
        QString states;
        for (int i = 0; model && i < model->rowCount(); ++i)
            states += model->item(i)->data(Qt::CheckStateRole).toInt() == Qt::Checked ? QLatin1Char('1')
                                                                                      : QLatin1Char('0');
        FForm.SetFuelStates(Index.row(), Index.column(), states);
    }

private:
    TEnvironMethodsform& FForm;
};

}  // namespace

// Inverse of StatesIds: unit carriers {7, 8, 9} and Ids {9, 7} give "101". The order of Ids does
// not matter, and an id the unit does not carry is dropped.
QString FuelStatesText(const std::vector<uint32_t>& UnitFuels, const std::vector<uint32_t>& Ids)
{
    QString s;
    for (uint32_t f : UnitFuels) s += Contains(Ids, f) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

TEnvironMethodsform::TEnvironMethodsform(QWidget* parent)
    : TKVBaseSiteForm(parent), FMylocData(std::make_unique<TEnvirMethodsData>())
{
    setObjectName(QStringLiteral("EnvironMethodsform"));
    paTopPanel->show();
    FNewLevel = true;
    DefFormClassName = QStringLiteral("TEnvironMethodsform");
    DefDataClassName = QStringLiteral("TEnvirMethodsData");
    FileExt = QStringLiteral("enm");
    DefName = QStringLiteral("CO2 and PEF intensity calculation");
    DefNew = QStringLiteral("New");
    ShowFunctionListEnabled = true;

    auto* body = new QWidget(gboxBase);
    body->setObjectName(QStringLiteral("panBody"));
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    cxComboBox1 = new QComboBox(body);
    cxComboBox1->setObjectName(QStringLiteral("cxComboBox1"));
    bl->addWidget(cxComboBox1);

    auto* quick = new QWidget(body);
    quick->setObjectName(QStringLiteral("panQuickSettings"));
    auto* ql = new QHBoxLayout(quick);
    ql->setContentsMargins(0, 0, 0, 0);
    cbUserDefined = new QCheckBox(QStringLiteral("Is Userdefined"), quick);
    cbUserDefined->setObjectName(QStringLiteral("cbUserDefined"));
    ql->addWidget(cbUserDefined);
    ql->addStretch();
    ql->addWidget(new QLabel(QStringLiteral("Quick Fill:"), quick));
    bbtQuickFillDirect = new QPushButton(QStringLiteral("Quick Fill Directly"), quick);
    bbtQuickFillDirect->setObjectName(QStringLiteral("bbtQuickFillDirect"));
    bbtQuickFillDirect->setToolTip(bbtQuickFillDirect->text());
    bbtQuickFillWindow = new QPushButton(QStringLiteral("Open Window"), quick);
    bbtQuickFillWindow->setObjectName(QStringLiteral("bbtQuickFillWindow"));
    bbtQuickFillWindow->setToolTip(bbtQuickFillWindow->text());
    ql->addWidget(bbtQuickFillDirect);
    ql->addWidget(bbtQuickFillWindow);
    bl->addWidget(quick);

    panWizardControls = new QWidget(body);
    panWizardControls->setObjectName(QStringLiteral("panWizardControls"));
    auto* wl = new QVBoxLayout(panWizardControls);
    wl->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, panWizardControls);
    gtvECUs = new QTableWidget(0, 6, split);
    gtvECUs->setObjectName(QStringLiteral("gtvECUs"));
    gtvECUs->setHorizontalHeaderLabels({QString(), QStringLiteral("Energy Conversion Unit"), QStringLiteral("Fuel inputs"),
                                        QStringLiteral("Electricity inputs"), QStringLiteral("Electricity outputs"),
                                        QString()});
    // The hidden id is the key of a row. Units are looked up by it, since a row number need not
    // equal the unit's index in the plant object.
    gtvECUs->setColumnHidden(colECUUIDs, true);
    gtvECUs->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    gtvECUs->horizontalHeader()->setSectionResizeMode(colEnabled, QHeaderView::Fixed);
    gtvECUs->setColumnWidth(colEnabled, 35);
    gtvECUs->verticalHeader()->hide();
    gtvECUs->setMinimumHeight(147);
    auto* delegate = new TFuelsCheckComboDelegate(*this, gtvECUs);
    // One delegate serves the three carrier columns; it tells them apart by the column of the
    // index it is given.
    for (int c : {int(colFuelInput), int(colElecInput), int(colElecOutput)}) gtvECUs->setItemDelegateForColumn(c, delegate);
    gtvECUs->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                             QAbstractItemView::EditKeyPressed);

    auto* lower = new QWidget(split);
    auto* lowl = new QHBoxLayout(lower);
    lowl->setContentsMargins(0, 0, 0, 0);
    auto* factors = new QWidget(lower);
    factors->setMinimumWidth(320);
    auto* fl = new QVBoxLayout(factors);
    fl->setContentsMargins(0, 0, 0, 0);
    lbFactors = new QLabel(factors);
    lbFactors->setObjectName(QStringLiteral("lbFactors"));
    QFont lf = lbFactors->font();
    lf.setPixelSize(13);
    lbFactors->setFont(lf);
    gtvFactors = new QTableWidget(0, 6, factors);
    gtvFactors->setObjectName(QStringLiteral("gtvFactors"));
    // The three bands of the factors: the column headers are the bands' captions.
    gtvFactors->setHorizontalHeaderLabels({QStringLiteral("Resources"), QStringLiteral("Import Factor"),
                                           QStringLiteral("Developing over time"), QStringLiteral("Export Factor"),
                                           QStringLiteral("Developing over time"), QString()});
    // The hidden columns still carry data: the names of the two price indexes and the carrier id,
    // which locsetdata reads back when it writes the factors.
    for (int c : {int(colImportDevelopment), int(colExportDevelopment), int(colFuelUID)}) gtvFactors->setColumnHidden(c, true);
    gtvFactors->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    gtvFactors->verticalHeader()->hide();
    fl->addWidget(lbFactors);
    fl->addWidget(gtvFactors);
    lowl->addWidget(factors, 1);
    gbDemands = new QGroupBox(QStringLiteral("Heating or cooling demands"), lower);
    auto* dl = new QVBoxLayout(gbDemands);
    clbHeatAndCoolDemands = new QListWidget(gbDemands);
    clbHeatAndCoolDemands->setObjectName(QStringLiteral("clbHeatAndCoolDemands"));
    dl->addWidget(clbHeatAndCoolDemands);
    lowl->addWidget(gbDemands, 1);
    wl->addWidget(split, 1);

    pcExtraSettings = new QStackedWidget(panWizardControls);
    pcExtraSettings->setObjectName(QStringLiteral("pcExtraSettings"));
    pcExtraSettings->setMaximumHeight(132);
    pcExtraSettings->setMinimumWidth(320);
    // Makes a whole-number field. A value set from an item is rounded to an integer and clamped to
    // Lo and Hi, and locsetdata later reads that adjusted value.
    auto spin = [](QWidget* Parent, const char* Name, double Lo, double Hi) {
        auto* s = new QDoubleSpinBox(Parent);
        s->setObjectName(QLatin1String(Name));
        s->setDecimals(0);
        s->setRange(Lo, Hi);
        return s;
    };
    tsTemperatures = new QWidget(pcExtraSettings);
    tsTemperatures->setObjectName(QStringLiteral("tsTemperatures"));
    auto* tl = new QFormLayout(tsTemperatures);
    edInletTemp = spin(tsTemperatures, "edInletTemp", -273, 10000);
    edOutletTemp = spin(tsTemperatures, "edOutletTemp", -273, 10000);
    edAmbientTemp = spin(tsTemperatures, "edAmbientTemp", -273, 10000);
    edCarnotFactor = new QLineEdit(tsTemperatures);
    edCarnotFactor->setObjectName(QStringLiteral("edCarnotFactor"));
    edCarnotFactor->setReadOnly(true);
    auto withUnit = [](QWidget* Edit, const QString& Unit) {
        auto* w = new QWidget(Edit->parentWidget());
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(Edit);
        l->addWidget(new QLabel(Unit, w));
        l->addStretch();
        return w;
    };
    tl->addRow(QStringLiteral("Return temperature of system"), withUnit(edInletTemp, QStringLiteral("°C")));
    tl->addRow(QStringLiteral("Flow temperature of system"), withUnit(edOutletTemp, QStringLiteral("°C")));
    tl->addRow(QStringLiteral("Ambient temperature"), withUnit(edAmbientTemp, QStringLiteral("°C")));
    tl->addRow(QStringLiteral("Carnot factor (CF)"), edCarnotFactor);
    tsCHPSettings = new QWidget(pcExtraSettings);
    tsCHPSettings->setObjectName(QStringLiteral("tsCHPSettings"));
    auto* cl = new QFormLayout(tsCHPSettings);
    edRefCHPth = spin(tsCHPSettings, "edRefCHPth", 0, 1000);
    edRefCHPel = spin(tsCHPSettings, "edRefCHPel", 0, 1000);
    edPES = new QLineEdit(tsCHPSettings);
    edPES->setObjectName(QStringLiteral("edPES"));
    edPES->setEnabled(false);
    PESInfo = new QToolButton(tsCHPSettings);
    PESInfo->setObjectName(QStringLiteral("PESInfo"));
    PESInfo->setText(QStringLiteral("i"));
    auto* pes = new QWidget(tsCHPSettings);
    auto* pl = new QHBoxLayout(pes);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(edPES);
    pl->addWidget(PESInfo);
    cl->addRow(QStringLiteral("Reference efficiency CHPth"), withUnit(edRefCHPth, QStringLiteral("%")));
    cl->addRow(QStringLiteral("Reference efficiency CHPel"), withUnit(edRefCHPel, QStringLiteral("%")));
    cl->addRow(QStringLiteral("Primary Energy Saving"), pes);
    pcExtraSettings->addWidget(tsTemperatures);
    pcExtraSettings->addWidget(tsCHPSettings);
    wl->addWidget(pcExtraSettings);
    bl->addWidget(panWizardControls, 1);

    reMethodFormula = new QPlainTextEdit(body);
    reMethodFormula->setObjectName(QStringLiteral("reMethodFormula"));
    reMethodFormula->setProperty("tag", FormulaFieldTag);
    reMethodFormula->setFixedHeight(85);
    // Mouse events of a text edit arrive at its viewport, so the filter is installed there and not
    // on the editor itself.
    reMethodFormula->viewport()->installEventFilter(this);
    bl->addWidget(reMethodFormula);
    static_cast<QVBoxLayout*>(gboxBase->layout())->addWidget(body, 1);
    PaintFactorHeader();

    // QComboBox::activated and QCheckBox::clicked fire on user action and not on setCurrentIndex
    // or setChecked. Loading therefore does not run these handlers, and GetData calls
    // cxComboBox1Click itself.
    connect(cxComboBox1, &QComboBox::activated, this, [this] { cxComboBox1Click(); });
    connect(cbUserDefined, &QCheckBox::clicked, this, [this] { cbUserDefinedClick(); });
    // Unlike the signals above, cellChanged and itemChanged also fire when code changes a cell.
    // Code that fills these lists has to set FFilling first, or each cell would start its own
    // formula rebuild.
    connect(gtvECUs, &QTableWidget::cellChanged, this, [this](int R, int C) { UnitCellChanged(R, C); });
    connect(gtvFactors, &QTableWidget::cellChanged, this, [this](int R, int C) { FactorCellChanged(R, C); });
    connect(clbHeatAndCoolDemands, &QListWidget::itemChanged, this, [this] {
        if (FFilling) return;
        UpdatePESPreview();
        RefreshFormula();
    });
    // valueChanged also fires when GetData sets the values; UpdatePESPreview returns at once then
    // because GetdataInProgress is set.
    for (QDoubleSpinBox* e : {edAmbientTemp, edOutletTemp, edRefCHPel})
        connect(e, &QDoubleSpinBox::valueChanged, this, [this] { UpdatePESPreview(); });
    connect(bbtQuickFillDirect, &QPushButton::clicked, this, [this] { imQuickFillClick(false); });
    connect(bbtQuickFillWindow, &QPushButton::clicked, this, [this] { imQuickFillClick(true); });
}

TEnvironMethodsform::~TEnvironMethodsform() = default;

void TEnvironMethodsform::PaintFactorHeader()
{
    // Header lines in the skin's container border colour (the palette's when no skin).
    QColor c = ChartUtilityHooks().SkinColor ? ChartUtilityHooks().SkinColor(QStringLiteral("ContainerBorderColor"))
                                             : QColor();
    if (!c.isValid()) c = palette().color(QPalette::Mid);
    gtvFactors->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { border: 0px; border-right: 1px solid %1; border-bottom: 1px solid %1; "
                       "font-size: 8pt; text-align: left; padding-left: 2px; }")
            .arg(c.name()));
}

void TEnvironMethodsform::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    // These two entries belong to the category form, which shows LoadItem again for itself. An
    // entry the menu does not have is skipped.
    for (const char* name : {"AddItem", "LoadItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
}

// --- the selection ------------------------------------------------------------------------------

TEnvirMethods TEnvironMethodsform::SelectedMethod() const
{
    // The item data is the enum value that FillSelectionLists stored. Without a current entry, as
    // when a stored method is not in the list, the form works as enmCO2Carnot.
    const QVariant v = cxComboBox1->currentData();
    return v.isValid() ? TEnvirMethods(v.toInt()) : enmCO2Carnot;
}

// Returns -1 when the unit has no row, for instance because it was removed from the project after
// the method was saved.
int TEnvironMethodsform::RowOfUnit(uint32_t Unit) const
{
    for (int r = 0; r < gtvECUs->rowCount(); ++r)
        if (const QTableWidgetItem* i = gtvECUs->item(r, colECUUIDs); i && i->data(Qt::DisplayRole).toUInt() == Unit)
            return r;
    return -1;
}

// Finds the first factor row of a carrier, or -1. Callers that add rows for checked carriers ask
// this first, which keeps them from adding a second row for the same carrier.
int TEnvironMethodsform::FactorRowOfFuel(uint32_t Fuel) const
{
    for (int r = 0; r < gtvFactors->rowCount(); ++r)
        if (const QTableWidgetItem* i = gtvFactors->item(r, colFuelUID); i && i->data(Qt::DisplayRole).toUInt() == Fuel)
            return r;
    return -1;
}

// Defines what each position of a states text means. Both input columns use the same list of the
// unit's inputs, and only the output column uses its outputs. Reading and writing a cell must go
// through this list; if the unit's carriers change order between the two, the checks move to other
// carriers.
std::vector<uint32_t> TEnvironMethodsform::ColumnFuels(uint32_t Unit, int Col) const
{
    TEnergyPlantCalc* p = GetEnergyPlantCalc();
    if (!p) return {};
    return Col == colElecOutput ? p->OutputFuelsFromUID(Unit) : p->InputFuelsFromUID(Unit);
}

// An empty text can mean a cell never filled or a unit without carriers; use FuelStatesNull where
// the difference matters.
QString TEnvironMethodsform::FuelStates(int Row, int Col) const
{
    const QTableWidgetItem* i = gtvECUs->item(Row, Col);
    return i ? i->data(kStatesRole).toString() : QString();
}

// True only while nothing was ever stored in the cell. "000" counts as filled, and so does the
// empty text of a unit without carriers once SetFuelStates has run.
bool TEnvironMethodsform::FuelStatesNull(int Row, int Col) const
{
    const QTableWidgetItem* i = gtvECUs->item(Row, Col);
    return !i || !i->data(kStatesRole).isValid();
}

// Ids come in table order. With IncludeDisabled false, just the units whose check box is set are
// returned.
std::vector<uint32_t> TEnvironMethodsform::ECUList(bool IncludeDisabled) const
{
    std::vector<uint32_t> r;
    for (int row = 0; row < gtvECUs->rowCount(); ++row)
        if (IncludeDisabled || gtvECUs->item(row, colEnabled)->checkState() == Qt::Checked)
            r.push_back(gtvECUs->item(row, colECUUIDs)->data(Qt::DisplayRole).toUInt());
    return r;
}

// A unit counts as CHP when it is enabled, has a checked electricity output and delivers at least
// one carrier that a checked demand asks for. The result thus depends on the demand list: clearing
// the last matching demand moves the unit to BoilerList.
std::vector<uint32_t> TEnvironMethodsform::CHPList() const
{
    std::vector<uint32_t> r;
    for (uint32_t u : ECUList(false))
        if (!ElecOutputIDs(u).empty() && !FuelOutputIDs(u).empty()) r.push_back(u);
    return r;
}

// Takes every enabled unit that CHPList leaves out, including one with no carriers checked. The
// two lists never share a unit and together make up ECUList(false).
std::vector<uint32_t> TEnvironMethodsform::BoilerList() const
{
    const std::vector<uint32_t> chp = CHPList();
    std::vector<uint32_t> r;
    for (uint32_t u : ECUList(false))
        if (!Contains(chp, u)) r.push_back(u);
    return r;
}

// Turns the checks of one cell back into carrier ids: "011" over {7, 8, 9} gives 8 and 9. A unit
// without a row and a cell never filled both give an empty list.
std::vector<uint32_t> TEnvironMethodsform::StatesIds(uint32_t Unit, int Col) const
{
    const int row = RowOfUnit(Unit);
    if (row < 0 || FuelStatesNull(row, Col)) return {};
    const QString states = FuelStates(row, Col);
    const std::vector<uint32_t> fuels = ColumnFuels(Unit, Col);
    std::vector<uint32_t> r;
    for (int j = 0; j < states.size() && size_t(j) < fuels.size(); ++j)
        if (states[j] == QLatin1Char('1')) r.push_back(fuels[size_t(j)]);
    return r;
}

std::vector<uint32_t> TEnvironMethodsform::FuelInputIDs(uint32_t Unit) const { return StatesIds(Unit, colFuelInput); }
std::vector<uint32_t> TEnvironMethodsform::ElecInputIDs(uint32_t Unit) const { return StatesIds(Unit, colElecInput); }
std::vector<uint32_t> TEnvironMethodsform::ElecOutputIDs(uint32_t Unit) const { return StatesIds(Unit, colElecOutput); }

// Collects the ids kept behind the checked entries, in list order. DemandedFuelIDs relies on this
// order.
std::vector<uint32_t> TEnvironMethodsform::DemandIDs() const
{
    std::vector<uint32_t> r;
    for (int i = 0; i < clbHeatAndCoolDemands->count(); ++i)
        if (clbHeatAndCoolDemands->item(i)->checkState() == Qt::Checked)
            r.push_back(clbHeatAndCoolDemands->item(i)->data(Qt::UserRole).toUInt());
    return r;
}

// Gives one carrier per checked demand, at the same position as in DemandIDs. Duplicates stay, and
// a demand that cannot be looked up yields 0 instead of being left out, so the two lists keep
// equal length.
std::vector<uint32_t> TEnvironMethodsform::DemandedFuelIDs() const
{
    std::vector<uint32_t> r;
    const auto& lookup = EconomyServices().DemandFromUID;
    for (uint32_t id : DemandIDs()) {
        QString name;
        uint32_t fuel = 0;
        // Resets the carrier, since a failed lookup might already have written to it.
        if (!lookup || !lookup(id, name, fuel)) fuel = 0;
        r.push_back(fuel);
    }
    return r;
}

// Intersects the unit's outputs with the demanded carriers. Outputs {4, 5, 6} with demands for 6,
// 4 and 6 give 4 and 6: plant order, without duplicates. The checks in the electricity output
// column play no part here.
std::vector<uint32_t> TEnvironMethodsform::FuelOutputIDs(uint32_t Unit) const
{
    const std::vector<uint32_t> demanded = DemandedFuelIDs();
    std::vector<uint32_t> r;
    TEnergyPlantCalc* p = GetEnergyPlantCalc();
    if (!p) return r;
    for (uint32_t f : p->OutputFuelsFromUID(Unit))
        if (Contains(demanded, f) && !Contains(r, f)) r.push_back(f);
    return r;
}

QString TEnvironMethodsform::CO2orPEFStr() const { return EnvirMethodKindText(SelectedMethod()); }

// In user-defined mode the typed text is returned unchanged, so callers may put the result back
// into the editor in either mode. Otherwise the builder gets the form itself and works from its
// current selections.
QString TEnvironMethodsform::BuildMethodFormula() const
{
    if (cbUserDefined->isChecked()) return reMethodFormula->toPlainText();
    return BuildEnvirMethodFormula(SelectedMethod(), *this);
}

// Safe to call after any edit in the sense that a user-defined text is left alone; a generated
// text is replaced as a whole.
void TEnvironMethodsform::RefreshFormula()
{
    if (!cbUserDefined->isChecked()) reMethodFormula->setPlainText(BuildMethodFormula());
}

// --- the user's edits ---------------------------------------------------------------------------------------

void TEnvironMethodsform::SetUnitEnabled(int Row, bool On)
{
    // Changing the check state raises cellChanged, so outside of filling UnitCellChanged follows
    // and makes the carrier cells editable or read-only and rebuilds the formula.
    if (QTableWidgetItem* i = gtvECUs->item(Row, colEnabled)) i->setCheckState(On ? Qt::Checked : Qt::Unchecked);
}

// The common way to change a carrier cell, used by the drop-down, by loading and by quick fill. It
// keeps the states and the comma-separated names in step. Row must exist, as its items are used
// without a check.
void TEnvironMethodsform::SetFuelStates(int Row, int Col, const QString& States)
{
    const uint32_t unit = gtvECUs->item(Row, colECUUIDs)->data(Qt::DisplayRole).toUInt();
    const std::vector<uint32_t> fuels = ColumnFuels(unit, Col);
    QStringList names;
    for (int j = 0; j < States.size() && size_t(j) < fuels.size(); ++j)
        if (States[j] == QLatin1Char('1')) names << FuelName(fuels[size_t(j)]);
    // The previous value is restored, not simply cleared, because callers such as quick fill are
    // already filling and must stay so afterwards. Without the flag, setData and setText would
    // each raise a cellChanged that rebuilds the formula.
    const bool was = FFilling;
    FFilling = true;
    QTableWidgetItem* i = gtvECUs->item(Row, Col);
    i->setData(kStatesRole, States);
    i->setText(names.join(QStringLiteral(", ")));
    FFilling = was;
    // While loading or quick filling, the caller adds the factor rows itself: loading takes them
    // from the item, quick fill from the dialog's choices. Adding them here during a load would
    // produce second rows beside the stored ones.
    if (FFilling || GetdataInProgress) return;
    AddFactorRowsOfCell(Row, Col);
    RefreshFormula();
}

void TEnvironMethodsform::SetDemandChecked(int Ndx, bool On)
{
    // An index outside the list is ignored. The resulting itemChanged signal refreshes the formula
    // unless FFilling is set.
    if (QListWidgetItem* i = clbHeatAndCoolDemands->item(Ndx)) i->setCheckState(On ? Qt::Checked : Qt::Unchecked);
}

void TEnvironMethodsform::AddFactorRowsOfCell(int Row, int Col)
{
    // A carrier checked in any column gets one factor row; unchecking removes none.
    const uint32_t unit = gtvECUs->item(Row, colECUUIDs)->data(Qt::DisplayRole).toUInt();
    // A new row starts with import and export factor 1 and no price index. An existing row keeps
    // the values the user gave it.
    for (uint32_t f : StatesIds(unit, Col))
        if (FactorRowOfFuel(f) < 0) AddFactorRow(f, 1, 1, QString(), QString());
}

// Appends a row without looking for one of the same carrier; callers that need uniqueness test
// FactorRowOfFuel beforehand. FFilling is held throughout, since each setItem raises cellChanged.
void TEnvironMethodsform::AddFactorRow(uint32_t Fuel, double Import, double Export, const QString& ImportIndex,
                                       const QString& ExportIndex)
{
    const bool was = FFilling;
    FFilling = true;
    const int r = gtvFactors->rowCount();
    gtvFactors->insertRow(r);
    // A carrier without a name is shown as "0". Its id is still stored in the hidden column, so
    // the row is written back with the right carrier.
    auto* name = new QTableWidgetItem(FuelName(Fuel).isEmpty() ? QStringLiteral("0") : FuelName(Fuel));
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    gtvFactors->setItem(r, colResourceName, name);
    for (auto [col, v] : {std::pair<int, double>{colImportFactor, Import}, {colExportFactor, Export}}) {
        auto* it = new QTableWidgetItem(FactorText(v));
        // The text alone would lose digits, so the number goes into its own role, which
        // FactorCellChanged and locsetdata read.
        it->setData(kNumberRole, v);
        it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gtvFactors->setItem(r, col, it);
    }
    gtvFactors->setItem(r, colImportDevelopment, new QTableWidgetItem(ImportIndex));
    gtvFactors->setItem(r, colExportDevelopment, new QTableWidgetItem(ExportIndex));
    auto* id = new QTableWidgetItem();
    id->setData(Qt::DisplayRole, Fuel);
    gtvFactors->setItem(r, colFuelUID, id);
    FFilling = was;
}

void TEnvironMethodsform::UnitCellChanged(int Row, int Col)
{
    // Programmatic changes stop here; those who make them set the flags and rebuild the formula on
    // their own.
    if (FFilling || GetdataInProgress) return;
    if (Col == colEnabled) {
        // A disabled unit shows its texts read-only.
        const bool on = gtvECUs->item(Row, colEnabled)->checkState() == Qt::Checked;
        for (int c : {int(colFuelInput), int(colElecInput), int(colElecOutput)})
            if (QTableWidgetItem* i = gtvECUs->item(Row, c)) {
                const bool was = FFilling;
                FFilling = true;
                // setFlags raises cellChanged as well, which would come straight back into this
                // handler without FFilling.
                i->setFlags(on ? i->flags() | Qt::ItemIsEditable : i->flags() & ~Qt::ItemIsEditable);
                FFilling = was;
            }
    }
    // Reached for a change in any column, as both the set of enabled units and their carriers feed
    // the generated formula.
    RefreshFormula();
}

void TEnvironMethodsform::FactorCellChanged(int Row, int Col)
{
    if (FFilling || (Col != colImportFactor && Col != colExportFactor)) return;
    QTableWidgetItem* i = gtvFactors->item(Row, Col);
    double v = 0;
    QString t = i->text().trimmed();
    // Grouping marks are removed before parsing: with ',' as the thousands separator, "1,234.5" is
    // read as 1234.5.
    t.remove(FormatSettings().ThousandSeparator);
    // Infinity and NaN are refused along with text that does not parse.
    const bool ok = TryStrToFloat(t, v) && std::isfinite(v);
    const bool was = FFilling;
    FFilling = true;
    // A text that is no number keeps the factor it had.
    if (ok) i->setData(kNumberRole, v);
    // The cell is redrawn from the stored number in both cases: after typing 0.27 it shows 0.3,
    // and after typing "abc" it shows the previous factor again.
    i->setText(FactorText(i->data(kNumberRole).toDouble()));
    FFilling = was;
}

// --- loading and writing ---------------------------------------------------------------------------------------

void TEnvironMethodsform::FillSelectionLists()
{
    // Rebuilds the method list, the unit table and the demand list from the current project
    // objects, with everything unchecked, and empties the factor table. GetData then lays the
    // stored choices over this state, so the order of the two cannot be swapped.
    const bool was = FFilling;
    FFilling = true;
    gtvECUs->setRowCount(0);
    gtvFactors->setRowCount(0);
    cxComboBox1->clear();
    // Each entry carries its enum value as item data. Selection and loading go by that value, not
    // by position or text.
    for (int m = 0; m < 6; ++m) cxComboBox1->addItem(EnvirMethodName(TEnvirMethods(m)), m);
    clbHeatAndCoolDemands->clear();
    if (TEnergyPlantCalc* p = GetEnergyPlantCalc())
        for (int32_t i = 0; i < p->DataCount(); ++i) {
            const TEnergyPlant* unit = p->GetData(i);
            // Gaps in the plant object get no row, which is one reason why rows are matched by id.
            if (!unit) continue;
            const int r = gtvECUs->rowCount();
            gtvECUs->insertRow(r);
            auto* on = new QTableWidgetItem();
            on->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            on->setCheckState(Qt::Unchecked);
            gtvECUs->setItem(r, colEnabled, on);
            auto* name = new QTableWidgetItem(unit->GetDataName());
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            gtvECUs->setItem(r, colECUs, name);
            for (int c : {int(colFuelInput), int(colElecInput), int(colElecOutput)}) {
                auto* cell = new QTableWidgetItem();
                // Carrier cells start read-only. They become editable when their unit is enabled,
                // by the user, by loading or by quick fill.
                cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                gtvECUs->setItem(r, c, cell);
            }
            auto* id = new QTableWidgetItem();
            id->setData(Qt::DisplayRole, unit->UniqueID());
            gtvECUs->setItem(r, colECUUIDs, id);
        }
    if (TDemandCalc* d = GetDemandCalc())
        for (uint32_t fuel : {kHeatFuelID, kProcHeatFuelID, kCoolingFuelID}) {
            TObjectStringList names;
            d->DemandNames(fuel, names);
            // Name and demand come from two calls and are paired by j, so DemandNames and GetData
            // must count the demands of a carrier in the same order.
            for (int j = 0; j < names.Strings.size(); ++j) {
                const TDemandData* demand = d->GetData(fuel, j);
                auto* it = new QListWidgetItem(names.Strings[j], clbHeatAndCoolDemands);
                it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                it->setCheckState(Qt::Unchecked);
                // Id 0 marks an entry whose demand could not be fetched.
                it->setData(Qt::UserRole, demand ? demand->UniqueID() : 0u);
            }
        }
    FFilling = was;
}

void TEnvironMethodsform::GetData()
{
    TKVSubData* node = KVSubData();
    (void)node;
    TKVBaseSiteForm::GetData();
    // From here on the handlers skip their work on the private copy and the preview, because the
    // controls hold a mix of old and new values until loading ends.
    GetdataInProgress = true;
    TopPanelUpDate(0, false, true);
    auto* item = dynamic_cast<TEnvirMethodsData*>(Data());
    if (item) {
        reMethodFormula->setPlainText(item->envMethodFormula());
        cbUserDefined->setChecked(item->IsUserdefined());
        panWizardControls->setVisible(!item->IsUserdefined());
        reMethodFormula->setEnabled(item->IsUserdefined());
    }
    // Rows and entries must exist before the stored choices can be applied to them.
    FillSelectionLists();
    if (item) {
        cxComboBox1->setCurrentIndex(cxComboBox1->findData(int(item->EnvirMethod())));
        // A user-defined method lives in its text, so its tables stay as FillSelectionLists left
        // them.
        if (!item->IsUserdefined()) {
            const bool was = FFilling;
            FFilling = true;
            const TECUEnvironUnitColl& units = item->ECUEnvironIDs();
            for (int32_t k = 0; k < units.Count(); ++k) {
                const TECUEnvironUnit& e = units[k];
                const int r = RowOfUnit(e.ECUUID);
                // A unit that no longer exists is not shown (and so not written back).
                if (r < 0) continue;
                gtvECUs->item(r, colEnabled)->setCheckState(Qt::Checked);
                for (int c : {int(colFuelInput), int(colElecInput), int(colElecOutput)}) {
                    const TLongintAr& list =
                        c == colFuelInput ? e.FuelInputArr : c == colElecInput ? e.ElecInputArr : e.ElecOutputArr;
                    // Translates stored ids into checks for the carriers the unit has now. An id
                    // the unit no longer carries disappears from the cell and from what is written
                    // back.
                    SetFuelStates(r, c, FuelStatesText(ColumnFuels(e.ECUUID, c), IdListOf(list)));
                    gtvECUs->item(r, c)->setFlags(gtvECUs->item(r, c)->flags() | Qt::ItemIsEditable);
                }
            }
            const TEnvironFactorCollection& factors = item->EnvironFactors();
            for (int32_t k = 0; k < factors.Count(); ++k) {
                const TEnvironFactor& f = factors[k];
                // Stored factors are shown as they are, one row each in stored order, whether or
                // not an enabled unit uses the carrier.
                AddFactorRow(f.FuelID, f.ImportFactor, f.ExportFactor, IndexName(f.ImportIndex),
                             IndexName(f.ExportIndex));
            }
            const std::vector<uint32_t> demands = item->HeatAndCoolDemandIDs();
            for (int i = 0; i < clbHeatAndCoolDemands->count(); ++i)
                if (Contains(demands, clbHeatAndCoolDemands->item(i)->data(Qt::UserRole).toUInt()))
                    clbHeatAndCoolDemands->item(i)->setCheckState(Qt::Checked);
            FFilling = was;
        }
        // Sets the caption, the page of extra settings and the formula for the loaded method. The
        // numeric fields still hold earlier values at this point, so the call leaves the private
        // copy alone while loading.
        cxComboBox1Click();
        edOutletTemp->setValue(item->OutletTemp());
        edInletTemp->setValue(item->InletTemp());
        edAmbientTemp->setValue(item->AmbientTemp());
        edRefCHPth->setValue(item->RefCHPth());
        edRefCHPel->setValue(item->RefCHPel());
        // Assign first brings over everything the item holds, then locsetdata overwrites what the
        // controls show. The copy ends up equal to the screen, without units that no longer exist,
        // for example.
        FMylocData->Assign(*item);
        // After Assign the copy carries id 1, whichever item was loaded.
        FMylocData->SetUniqueID(1);
        locsetdata(*FMylocData);
        // Repeats the calculation that cxComboBox1Click made from the previous content of the
        // copy; only now does the copy hold the loaded temperatures.
        ShowCarnotFactor();
        reMethodFormula->setPlainText(BuildMethodFormula());
    }
    GetdataInProgress = false;
    // Must come after the flag is cleared, since the preview does nothing while it is set.
    UpdatePESPreview();
}

// Writes the controls into ED, which is either the private copy or the edited item. The unit,
// factor and demand lists are built anew and replace the old ones completely, so what is not on
// screen does not survive.
void TEnvironMethodsform::locsetdata(TEnvirMethodsData& ED)
{
    ED.SetEnvirMethod(SelectedMethod());
    ED.SetOutletTemp(edOutletTemp->value());
    ED.SetInletTemp(edInletTemp->value());
    ED.SetAmbientTemp(edAmbientTemp->value());
    ED.SetRefCHPth(edRefCHPth->value());
    ED.SetRefCHPel(edRefCHPel->value());
    TECUEnvironUnitColl units;
    for (int r = 0; r < gtvECUs->rowCount(); ++r) {
        // A disabled unit is not stored, and the carriers checked for it go with it.
        if (gtvECUs->item(r, colEnabled)->checkState() != Qt::Checked) continue;
        TECUEnvironUnit& e = units.Add();
        e.ECUUID = gtvECUs->item(r, colECUUIDs)->data(Qt::DisplayRole).toUInt();
        for (int c : {int(colFuelInput), int(colElecInput), int(colElecOutput)}) {
            // A cell never edited leaves the list at its default (empty).
            if (FuelStatesNull(r, c)) continue;
            TLongintAr& list = c == colFuelInput ? e.FuelInputArr : c == colElecInput ? e.ElecInputArr : e.ElecOutputArr;
            StatesToList(FuelStates(r, c), ColumnFuels(e.ECUUID, c), list);
        }
    }
    ED.SetECUEnvironIDs(units);
    TEnvironFactorCollection factors;
    TExtCondCalc* ext = GetExtCondCalc();
    for (int r = 0; r < gtvFactors->rowCount(); ++r) {
        // Every row is stored, including rows of carriers that no unit has checked any more; their
        // factors are there again when the carrier is next chosen.
        TEnvironFactor& f = factors.Add();
        f.FuelID = gtvFactors->item(r, colFuelUID)->data(Qt::DisplayRole).toUInt();
        // Read from the number role, not from the text, which is rounded to one decimal.
        f.ImportFactor = gtvFactors->item(r, colImportFactor)->data(kNumberRole).toDouble();
        f.ExportFactor = gtvFactors->item(r, colExportFactor)->data(kNumberRole).toDouble();
        const QString imp = gtvFactors->item(r, colImportDevelopment)->text();
        const QString exp = gtvFactors->item(r, colExportDevelopment)->text();
        // The cell holds an index name while the item wants an id. An empty name, or no object to
        // resolve it, gives 0, meaning no index.
        f.ImportIndex = imp.isEmpty() || !ext ? 0 : ext->IndexNameToUID(imp);
        f.ExportIndex = exp.isEmpty() || !ext ? 0 : ext->IndexNameToUID(exp);
    }
    ED.SetEnvironFactors(factors);
    ED.SetHeatAndCoolDemandIDs(DemandIDs());
    // Stores the text as it stands in the editor. In generated mode it is as recent as the last
    // RefreshFormula or setPlainText.
    ED.SetenvMethodFormula(reMethodFormula->toPlainText());
    ED.SetIsUserdefined(cbUserDefined->isChecked());
}

void TEnvironMethodsform::SetData()
{
    TKVBaseSiteForm::SetData();
    // Checked after the base call, as the flag is a base member; when it is set, the item is left
    // untouched.
    if (_Exit) return;
    if (auto* item = dynamic_cast<TEnvirMethodsData*>(Data())) locsetdata(*item);
}

// --- method, user-defined switch, previews --------------------------------------------------------------------

void TEnvironMethodsform::ShowCarnotFactor()
{
    // Equal temperatures give their own logarithmic mean (the core's rule), so the factor
    // stays finite; a value that is not is shown empty.
    const double cf = FMylocData->CalcCarnotFactor();
    // The factor is computed from the private copy, not from the spin boxes. Callers that want the
    // values on screen must run locsetdata on the copy first.
    edCarnotFactor->setText(std::isfinite(cf) ? FormatFloat(QStringLiteral("0.00; -,0.00"), cf) : QString());
}

void TEnvironMethodsform::UpdatePESPreview()
{
    if (GetdataInProgress) return;
    edPES->setText(QString::fromLatin1(PESPreviewText));
    edPES->setToolTip(QString::fromLatin1(PESPreviewText));
    PESInfo->setToolTip(QString::fromLatin1(PESPreviewText));
}

void TEnvironMethodsform::cxComboBox1Click()
{
    UpdatePESPreview();
    const TEnvirMethods m = SelectedMethod();
    lbFactors->setText(QStringLiteral("%1 factors %2").arg(EnvirMethodKindText(m), EnvirMethodUnitText(m)));
    // The Carnot methods need temperatures and the reference methods need CHP efficiencies, so
    // each pair gets its own page. The remaining methods have no extra settings and the whole area
    // is hidden.
    if (m == enmCO2Carnot || m == enmPEFCarnot) {
        pcExtraSettings->setCurrentWidget(tsTemperatures);
        pcExtraSettings->show();
    } else if (m == enmCO2reference || m == enmPEFreference) {
        pcExtraSettings->setCurrentWidget(tsCHPSettings);
        pcExtraSettings->show();
    } else {
        pcExtraSettings->hide();
    }
    // Comes before ShowCarnotFactor, which reads the copy. It is skipped while loading, when the
    // fields do not yet belong to the new item.
    if (!GetdataInProgress) locsetdata(*FMylocData);
    ShowCarnotFactor();
    reMethodFormula->setPlainText(BuildMethodFormula());
    UpdatePESPreview();
}

void TEnvironMethodsform::cbUserDefinedClick()
{
    // Switching to user-defined keeps the generated formula as the text to start from. Switching
    // back discards the typed text and generates the formula again.
    const bool user = cbUserDefined->isChecked();
    panWizardControls->setVisible(!user);
    // Relies on the check box being cleared already, which it is when clicked arrives; otherwise
    // BuildMethodFormula would just return the typed text.
    if (!user) reMethodFormula->setPlainText(BuildMethodFormula());
    reMethodFormula->setEnabled(user);
}

void TEnvironMethodsform::ShowFunctionList()
{
    TKVBaseSiteForm::ShowFunctionList();
    // Without a registered function list the editor keeps its text.
    if (!BaseFormHooks().ShowFunctionList) return;
    // The function list edits a line; what it gives back is the formula.
    QLineEdit edit;
    edit.setText(reMethodFormula->toPlainText());
    // The line edit is a local object, so the hook has to be finished with it on return; the
    // private copy goes along as the data the list works on.
    BaseFormHooks().ShowFunctionList(&edit, flEnvMethods, FMylocData.get());
    reMethodFormula->setPlainText(edit.text());
}

void TEnvironMethodsform::CheckFormula()
{
    TKVBaseSiteForm::CheckFormula();
    // Tests the text shown in the editor, generated or typed, against the private copy rather than
    // the stored item.
    TestFormulaText(flEnvMethods, reMethodFormula->toPlainText(), FMylocData.get());
}

// --- quick fill --------------------------------------------------------------------------------------------------

void TEnvironMethodsform::imQuickFillClick(bool Window)
{
    // Building the dialog already computes the default checks, so filling directly reads them from
    // a dialog that is never shown.
    TEnvironMethodsQuickFillForm dialog(this);
    if (Window) {
        // Closing the window in any other way than accepting it leaves the form unchanged.
        if (dialog.exec() != QDialog::Accepted) return;
    }
    const std::vector<uint32_t> units = dialog.ECUList();
    const std::vector<uint32_t> fuels = dialog.FuelList();
    const std::vector<uint32_t> electricity = dialog.ElectricityList();
    const std::vector<uint32_t> heating = dialog.DemandFuelList();
    const bool was = FFilling;
    FFilling = true;
    for (int r = 0; r < gtvECUs->rowCount(); ++r) {
        const uint32_t unit = gtvECUs->item(r, colECUUIDs)->data(Qt::DisplayRole).toUInt();
        // Quick fill adds units but never disables one. A unit the user had enabled before stays
        // enabled and also gets its carriers refilled below.
        if (Contains(units, unit)) gtvECUs->item(r, colEnabled)->setCheckState(Qt::Checked);
        if (gtvECUs->item(r, colEnabled)->checkState() != Qt::Checked) continue;
        // Replaces the earlier checks of the row. The dialog's choice is reduced to what the unit
        // has: with inputs {7, 8} and chosen fuels {8, 9} the cell becomes "01".
        SetFuelStates(r, colFuelInput, FuelStatesText(ColumnFuels(unit, colFuelInput), fuels));
        SetFuelStates(r, colElecInput, FuelStatesText(ColumnFuels(unit, colElecInput), electricity));
        // The same electricity choice serves inputs and outputs; ColumnFuels decides which of them
        // the unit has on either side.
        SetFuelStates(r, colElecOutput, FuelStatesText(ColumnFuels(unit, colElecOutput), electricity));
        // Enabling a unit normally unlocks its cells in UnitCellChanged, but that handler is
        // silent during filling, so the flag is set here.
        for (int c : {int(colFuelInput), int(colElecInput), int(colElecOutput)})
            gtvECUs->item(r, c)->setFlags(gtvECUs->item(r, c)->flags() | Qt::ItemIsEditable);
    }
    // SetFuelStates adds no factor rows while filling. They are added here for each chosen
    // carrier, even one that no unit uses, and existing rows keep their factors.
    std::vector<uint32_t> factorFuels = fuels;
    factorFuels.insert(factorFuels.end(), electricity.begin(), electricity.end());
    for (uint32_t f : factorFuels)
        if (FactorRowOfFuel(f) < 0) AddFactorRow(f, 1, 1, QString(), QString());
    const auto& lookup = EconomyServices().DemandFromUID;
    for (int i = 0; i < clbHeatAndCoolDemands->count(); ++i) {
        QString name;
        uint32_t fuel = 0;
        // Demands are matched by their carrier and only ever checked; a demand the user checked
        // earlier stays checked. Without the lookup service no demand is touched.
        if (lookup && lookup(clbHeatAndCoolDemands->item(i)->data(Qt::UserRole).toUInt(), name, fuel) &&
            Contains(heating, fuel))
            clbHeatAndCoolDemands->item(i)->setCheckState(Qt::Checked);
    }
    FFilling = was;
    // One rebuild covers the whole fill, after the many single changes were kept quiet.
    RefreshFormula();
}

namespace {

// Builds a drop-down of check boxes. Items beyond the end of Checked start unchecked. The model
// belongs to the box and the box to Parent, so the caller has nothing to delete.
QComboBox* CheckCombo(QWidget* Parent, const char* Name, const QStringList& Items, const std::vector<bool>& Checked)
{
    auto* box = new QComboBox(Parent);
    box->setObjectName(QLatin1String(Name));
    auto* model = new QStandardItemModel(box);
    for (int i = 0; i < Items.size(); ++i) {
        auto* it = new QStandardItem(Items[i]);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        it->setData(size_t(i) < Checked.size() && Checked[size_t(i)] ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        model->appendRow(it);
    }
    box->setModel(model);
    return box;
}

}  // namespace

// Prepares four check lists with sensible defaults, in two steps: first the units, whose inputs
// are gathered by name, then the fuels, whose default checks depend on those names. The order of
// the steps therefore matters.
TEnvironMethodsQuickFillForm::TEnvironMethodsQuickFillForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("EnvironMethodsQuickFillForm"));
    setWindowTitle(QStringLiteral("Quick Fill"));
    resize(418, 291);
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    // The production units of all sites; CHP units and boilers are checked, with their inputs.
    QStringList units;
    std::vector<bool> unitOn;
    QStringList inputNames;
    if (TEnergyPlantCalc* p = GetEnergyPlantCalc()) {
        TObjectStringList names;
        p->EnergyPlantNames(names, -1);
        for (int i = 0; i < names.Strings.size(); ++i) {
            const QString& name = names.Strings[i];
            const uint32_t uid = uint32_t(p->DataNameToUid(name));
            TEnergyPlant* unit = nullptr;
            // The name list has its own numbering, so the unit is found by its id and not by i.
            for (int32_t k = 0; k < p->DataCount(); ++k)
                if (p->GetData(k) && p->GetData(k)->UniqueID() == uid) unit = p->GetData(k);
            if (!unit || unit->EnergyPlantType() != eptProdUnit) continue;
            units << name;
            // Only units with State0 set that are CHP units or boilers are preselected. Other
            // production units are listed but unchecked, and their inputs do not count towards the
            // fuel defaults.
            const bool on = unit->State0() && (unit->PUType() == puCHP || unit->PUType() == puBoiler);
            unitOn.push_back(on);
            if (on)
                for (const TFuelColorPair& pair : unit->GetInputFuels())
                    if (!inputNames.contains(pair.FuelName)) inputNames << pair.FuelName;
        }
    }
    // Gives the name of the built-in carrier of a demand type, or an empty text when there is
    // none.
    auto builtIn = [](TDemandType T) {
        const TFuels* f = GetDemandTypeFuel(T);
        return f ? f->GetDataName() : QString();
    };
    const QStringList heating{builtIn(dtHeat), builtIn(dtCooling), builtIn(dtProcHeat)};
    const QString electricity = builtIn(dtElectricity);
    QStringList fuels;
    std::vector<bool> fuelOn, elecOn, heatOn;
    if (TFuelDataCalc* fc = GetFuelDataCalc()) {
        TObjectStringList names;
        fc->FuelNames(names);
        // The three vectors get one entry per fuel, in step with the names. The fuel, electricity
        // and heating boxes all list the same fuels and differ only in their checks.
        for (const QString& n : names.Strings) {
            fuels << n;
            fuelOn.push_back(inputNames.contains(n));
            elecOn.push_back(n == electricity);
            heatOn.push_back(heating.contains(n));
        }
    }
    auto* l = new QVBoxLayout(this);
    auto group = [&](const QString& Caption, QComboBox* Box) {
        auto* g = new QGroupBox(Caption, this);
        auto* gl = new QVBoxLayout(g);
        gl->addWidget(Box);
        l->addWidget(g);
    };
    ccbECUs = CheckCombo(this, "ccbECUs", units, unitOn);
    ccbFuels = CheckCombo(this, "ccbFuels", fuels, fuelOn);
    ccbElectricity = CheckCombo(this, "ccbElectricity", fuels, elecOn);
    ccbHeating = CheckCombo(this, "ccbHeating", fuels, heatOn);
    group(QStringLiteral("Included Energy Conversion Units"), ccbECUs);
    group(QStringLiteral("Fuel resources"), ccbFuels);
    group(QStringLiteral("Electricity resources"), ccbElectricity);
    group(QStringLiteral("Heating or cooling resources"), ccbHeating);
    cxButton1 = new QPushButton(QStringLiteral("Fill information"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    l->addWidget(cxButton1);
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);
    // Quick fill directly takes the defaults without showing the dialog.
    setResult(QDialog::Accepted);
}

QStringList TEnvironMethodsQuickFillForm::Items(const QComboBox* Box)
{
    QStringList r;
    for (int i = 0; i < Box->count(); ++i) r << Box->itemText(i);
    return r;
}

// False for a row outside the list and for a box whose model is not a standard item model.
bool TEnvironMethodsQuickFillForm::Checked(const QComboBox* Box, int Ndx)
{
    auto* model = qobject_cast<QStandardItemModel*>(Box->model());
    return model && model->item(Ndx) && model->item(Ndx)->checkState() == Qt::Checked;
}

void TEnvironMethodsQuickFillForm::SetChecked(QComboBox* Box, int Ndx, bool On)
{
    if (auto* model = qobject_cast<QStandardItemModel*>(Box->model()); model && model->item(Ndx))
        model->item(Ndx)->setCheckState(On ? Qt::Checked : Qt::Unchecked);
}

// The box holds names, so each checked name is resolved to its id again when asked. Without a
// plant object the list is empty.
std::vector<uint32_t> TEnvironMethodsQuickFillForm::ECUList() const
{
    std::vector<uint32_t> r;
    TEnergyPlantCalc* p = GetEnergyPlantCalc();
    for (int i = 0; p && i < ccbECUs->count(); ++i)
        if (Checked(ccbECUs, i)) r.push_back(uint32_t(p->DataNameToUid(ccbECUs->itemText(i))));
    return r;
}

namespace {
// Uses the box row directly as fuel index. This holds because the boxes are filled in the order of
// FuelNames, which must match the numbering of NdxToUid, and because the fuels do not change while
// the dialog exists.
std::vector<uint32_t> FuelIdsOf(const QComboBox* Box)
{
    std::vector<uint32_t> r;
    TFuelDataCalc* f = GetFuelDataCalc();
    for (int i = 0; f && i < Box->count(); ++i)
        if (TEnvironMethodsQuickFillForm::Checked(Box, i)) r.push_back(f->NdxToUid(i));
    return r;
}
}  // namespace

std::vector<uint32_t> TEnvironMethodsQuickFillForm::FuelList() const { return FuelIdsOf(ccbFuels); }
std::vector<uint32_t> TEnvironMethodsQuickFillForm::ElectricityList() const { return FuelIdsOf(ccbElectricity); }
std::vector<uint32_t> TEnvironMethodsQuickFillForm::DemandFuelList() const { return FuelIdsOf(ccbHeating); }

// --- the category --------------------------------------------------------------------------------------------------

TEnvironMethodsBaseForm::TEnvironMethodsBaseForm(QWidget* parent) : TSitesBaseForm(parent)
{
    setObjectName(QStringLiteral("EnvironMethodsBaseForm"));
    paTopPanel->show();
    FNewLevel = true;
    // These name the editor and data class that new and loaded methods get; AddItemClick and
    // LoadItemClick pass them on.
    DefFormClassName = QStringLiteral("TEnvironMethodsform");
    DefDataClassName = QStringLiteral("TEnvirMethodsData");
    FileExt = QStringLiteral("enm");
    DefName = QStringLiteral("CO2 and PEF intensity calculation");
    DefNew = QStringLiteral("New");
}

void TEnvironMethodsBaseForm::GetData()
{
    TSitesBaseForm::GetData();
    TopPanelUpDate(0, false, true);
}

// Calls the grandparent's version on purpose of scope: whatever TSitesBaseForm does in SetData is
// bypassed for this category.
void TEnvironMethodsBaseForm::SetData() { TKVBaseSiteForm::SetData(); }

void TEnvironMethodsBaseForm::SetUpMenuLocal()
{
    TSitesBaseForm::SetUpMenuLocal();
    // Loading a method from a file is offered here, at the category, while the form of a single
    // method hides the entry.
    if (QAction* a = MenuItem(QStringLiteral("LoadItem"))) a->setVisible(true);
}

void TEnvironMethodsBaseForm::AddItemClick()
{
    TKVMain* alt = Alternative();
    // Without an alternative or a tree node there is nowhere to put a new method, so the click
    // does nothing.
    if (!alt || !KVSubData()) return;
    // The callback is handed to NewData so that the economy object is refreshed as part of the
    // creation, ahead of StartEditInDlg below.
    TKVBaseData* made = alt->NewData(KVSubData(), 0, FNewLevel, QStringLiteral("New"), DefName, DefDataClassName,
                                     DefFormClassName, [](TKVBaseData*, TKVSubData*, void*) {
                                         // The economy object lists the new method before it is edited.
                                         if (TEconomyDataCalc* eco = GetEconomyDataCalc()) eco->UpdateInternalData(0, 0);
                                     });
    // The dialog opens only if an item was made and its node can be found.
    if (TKVSubData* n = made ? alt->GetSubData(made) : nullptr) alt->StartEditInDlg(n);
}

void TEnvironMethodsBaseForm::LoadItemClick()
{
    // The pieces join to the filter "CO2 and PEF intensity calculation|*.enm|" and the third
    // argument "Saveenm", so changing FileExt alters the filter, the extension and that name
    // together.
    Load(DefName + QStringLiteral("|*.") + FileExt + QStringLiteral("|"), FileExt, QStringLiteral("Save") + FileExt,
         FNewLevel, true, DefDataClassName, DefFormClassName, nullptr);
}

}  // namespace kx
