/*
 * Builds the controls for the money settings and the key-figure table and moves their contents to
 * and from a TecoExtCondBaseData item. GetData fills the controls and rebuilds the table row by
 * row, and SetData writes everything back. Between the two the table alone holds the user's rows,
 * so adding or removing a line does not touch the item. Formulas are converted between their
 * storage form and the shown form at these two points, except in header rows, whose formula passes
 * through unchanged. The combo box of a row decides whether the row gets a Show check box.
 */
#include "ecoforms/ui/EconomyBase.h"

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "ecoforms/ui/Economy.h"
#include "economy/EcoExtCondBaseData.h"
#include "formula/FunctionList.h"
#include "formula/KVCUtils.h"
#include "foundation/QELDialogs.h"
#include "timeseries/ExtCondCalc.h"

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {

// The position of a text doubles as its TShowtype value: GetData indexes this list with the enum
// and SetData casts the position back. Reordering or inserting texts here without the same change
// in the enum would give stored figures another kind.
const QStringList& ShownAsTexts()
{
    static const QStringList t{QStringLiteral("Percentage"), QStringLiteral("Number"), QStringLiteral("Header")};
    return t;
}

bool IsHeader(const QString& Kind) { return Kind == QLatin1String("Header"); }

// A cell that was never given an item has a null item pointer; it reads as empty text.
QString CellText(const QTableWidget* T, int Row, int Col)
{
    const QTableWidgetItem* i = T->item(Row, Col);
    return i ? i->text() : QString();
}

}  // namespace

TEconomyBase::TEconomyBase(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("EconomyBase"));
    paTopPanel->show();
    DefFormClassName = QStringLiteral("TEconomyBase");
    DefDataClassName = QStringLiteral("TEconomyData");
    DefName = QStringLiteral("Economy");
    FNewLevel = false;
    FileExt = QStringLiteral("eco");
    ShowFunctionListEnabled = true;

    // The cast takes for granted that the base form gave gboxBase a vertical box layout; another
    // layout type would make the calls below undefined.
    auto* body = static_cast<QVBoxLayout*>(gboxBase->layout());
    GroupBox1 = new QGroupBox(gboxBase);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QGridLayout(GroupBox1);
    lblCurrency = new QLabel(QStringLiteral("Currency:"), GroupBox1);
    edCurrency = new QLineEdit(GroupBox1);
    edCurrency->setObjectName(QStringLiteral("edCurrency"));
    lblInflation = new QLabel(QStringLiteral("Inflation:"), GroupBox1);
    cbInflation = new QComboBox(GroupBox1);
    cbInflation->setObjectName(QStringLiteral("cbInflation"));
    lblNominalDiscountRate = new QLabel(QStringLiteral("Nominal discount rate [%]:"), GroupBox1);
    opfNomCalcRate = new QDoubleSpinBox(GroupBox1);
    opfNomCalcRate->setObjectName(QStringLiteral("opfNomCalcRate"));
    opfNomCalcRate->setDecimals(1);
    opfNomCalcRate->setGroupSeparatorShown(true);
    opfNomCalcRate->setRange(-1e6, 1e6);
    opfNomCalcRate->setAlignment(Qt::AlignRight);
    opfNomCalcRate->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Without keyboard tracking a typed rate is taken over when the edit is finished, by Enter or
    // loss of focus, not after each digit.
    opfNomCalcRate->setKeyboardTracking(false);
    g->addWidget(lblCurrency, 0, 0);
    g->addWidget(edCurrency, 0, 1);
    g->addWidget(lblInflation, 1, 0);
    g->addWidget(cbInflation, 1, 1);
    g->addWidget(lblNominalDiscountRate, 2, 0);
    g->addWidget(opfNomCalcRate, 2, 1);
    g->setColumnStretch(2, 1);
    body->addWidget(GroupBox1);

    gboRatios = new QGroupBox(QStringLiteral("Key Figures"), gboxBase);
    gboRatios->setObjectName(QStringLiteral("gboRatios"));
    auto* rl = new QVBoxLayout(gboRatios);
    gboDefineRatios = new QWidget(gboRatios);
    gboDefineRatios->setObjectName(QStringLiteral("gboDefineRatios"));
    auto* dl = new QVBoxLayout(gboDefineRatios);
    dl->setContentsMargins(0, 0, 0, 0);
    chkboRatio = new QCheckBox(QStringLiteral("Define annual key figures"), gboDefineRatios);
    chkboRatio->setObjectName(QStringLiteral("chkboRatio"));
    cbShowOperationIncome = new QCheckBox(QStringLiteral("Show operation income on production graphic"), gboDefineRatios);
    cbShowOperationIncome->setObjectName(QStringLiteral("cbShowOperationIncome"));
    KeyFiguresGrid = new QTableWidget(0, 5, gboDefineRatios);
    KeyFiguresGrid->setObjectName(QStringLiteral("KeyFiguresGrid"));
    KeyFiguresGrid->setHorizontalHeaderLabels({QStringLiteral("Name of key figures"), QStringLiteral("[Unit]"),
                                               QStringLiteral("Formula for key figures"), QStringLiteral("Shown as"),
                                               QStringLiteral("Show")});
    // The header item exists only once the labels have been set, so the tool tip has to come after
    // them.
    KeyFiguresGrid->horizontalHeaderItem(colShowOnProdGraphics)->setToolTip(QStringLiteral("Show on production, graphic"));
    KeyFiguresGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    KeyFiguresGrid->verticalHeader()->setDefaultSectionSize(24);
    KeyFiguresGrid->setSortingEnabled(false);
    KeyFiguresGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::AnyKeyPressed);
    KeyFiguresGrid->setTabKeyNavigation(true);
    auto* buttons = new QHBoxLayout();
    bbuAdd = new QPushButton(QStringLiteral("Add line"), gboDefineRatios);
    bbuAdd->setObjectName(QStringLiteral("bbuAdd"));
    bbuRemove = new QPushButton(QStringLiteral("Remove line"), gboDefineRatios);
    bbuRemove->setObjectName(QStringLiteral("bbuRemove"));
    buttons->addWidget(bbuAdd);
    buttons->addWidget(bbuRemove);
    buttons->addStretch();
    dl->addWidget(chkboRatio);
    dl->addWidget(cbShowOperationIncome);
    dl->addWidget(KeyFiguresGrid, 1);
    dl->addLayout(buttons);
    rl->addWidget(gboDefineRatios);
    body->addWidget(gboRatios, 1);

    connect(chkboRatio, &QCheckBox::toggled, this, [this] { chkboRatioClick(); });
    connect(cbShowOperationIncome, &QCheckBox::toggled, this, [this] { chkboRatioClick(); });
    connect(bbuAdd, &QPushButton::clicked, this, [this] { bbuAddClick(); });
    connect(bbuRemove, &QPushButton::clicked, this, [this] { bbuRemoveClick(); });
    // The function list works on a line edit, which a table cell is not. A temporary one carries
    // the formula there, and its text goes back into the cell after the call. Other columns keep
    // the plain double-click editing.
    connect(KeyFiguresGrid, &QTableWidget::cellDoubleClicked, this, [this](int Row, int Col) {
        if (Col != colFormulaKeyFigures || !BaseFormHooks().ShowFunctionList) return;
        QLineEdit edit;
        edit.setText(CellText(KeyFiguresGrid, Row, Col));
        BaseFormHooks().ShowFunctionList(&edit, FlKeyFigures, Data());
        if (QTableWidgetItem* i = KeyFiguresGrid->item(Row, Col)) i->setText(edit.text());
    });
    // The base form finds formula fields by their tag.
    connect(KeyFiguresGrid, &QTableWidget::currentCellChanged, this, [this](int, int Col) {
        // The whole table is one widget, so its tag has to follow the current column: it counts as
        // a formula field only while the cursor stands in the formula column.
        KeyFiguresGrid->setProperty("tag", Col == colFormulaKeyFigures ? FormulaFieldTag : 0);
    });
}

// Null when the form has no data or data of another type; callers have to test for it.
TecoExtCondBaseData* TEconomyBase::Item() const { return dynamic_cast<TecoExtCondBaseData*>(Data()); }

// The Show column makes sense with the operation module selected or with trading as the main
// application. A missing project or an unset hook counts as no.
bool TEconomyBase::ShowColumnOffered() const
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    const TProjectID* pid = calc ? calc->GetData() : nullptr;
    const bool trading = KVMainHooks().TradingIsMainApplication && KVMainHooks().TradingIsMainApplication();
    return (pid && pid->OperationModuleSelected()) || trading;
}

// Replaces the Show cell with a fresh one that fits the row's kind; the table deletes the old item
// in setItem. The kind is read from the row's combo box, so that widget must already be in place.
void TEconomyBase::UpdateShowCell(int Row, bool Show)
{
    auto* cell = new QTableWidgetItem();
    // A row without a combo box yields an empty kind, which is not in the list, and so it gets the
    // plain cell just as a header does.
    if (IsHeader(ShownAsText(Row)) || !ShownAsTexts().contains(ShownAsText(Row))) {
        cell->setFlags(Qt::ItemIsEnabled);
    } else {
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        cell->setCheckState(Show ? Qt::Checked : Qt::Unchecked);
    }
    KeyFiguresGrid->setItem(Row, colShowOnProdGraphics, cell);
}

QString TEconomyBase::ShownAsText(int Row) const
{
    const auto* box = qobject_cast<QComboBox*>(KeyFiguresGrid->cellWidget(Row, colShownAsKeyFigures));
    return box ? box->currentText() : QString();
}

void TEconomyBase::SetShownAs(int Row, const QString& Text)
{
    if (auto* box = qobject_cast<QComboBox*>(KeyFiguresGrid->cellWidget(Row, colShownAsKeyFigures)))
        box->setCurrentText(Text);
}

// Appends one row with its texts, kind selector and Show cell. Formula is expected in the shown
// form, since SetData converts it to storage later.
void TEconomyBase::AddRow(const QString& Name, const QString& Unit, const QString& Formula, const QString& Kind, bool Show)
{
    const int row = KeyFiguresGrid->rowCount();
    KeyFiguresGrid->insertRow(row);
    KeyFiguresGrid->setItem(row, colNameKeyFigure, new QTableWidgetItem(Name));
    auto* unit = new QTableWidgetItem(Unit);
    unit->setTextAlignment(Qt::AlignCenter);
    KeyFiguresGrid->setItem(row, colKeyUnit, unit);
    KeyFiguresGrid->setItem(row, colFormulaKeyFigures, new QTableWidgetItem(Formula));
    auto* kind = new QComboBox(KeyFiguresGrid);
    kind->addItems(ShownAsTexts());
    // The kind is chosen before the change handler is connected, so filling a row does not trigger
    // it.
    kind->setCurrentText(Kind);
    // The combo box goes in before UpdateShowCell, which asks it for the kind; in the other order
    // every row would be treated as having none and lose its check box.
    KeyFiguresGrid->setCellWidget(row, colShownAsKeyFigures, kind);
    UpdateShowCell(row, Show);
    // The handler finds its row by comparing widgets, because a row number captured here would be
    // wrong after a line above is removed. The tick survives a change from Percentage to Number,
    // but a header cell has no check state: going from a ticked Number to Header and back gives an
    // unticked box.
    connect(kind, &QComboBox::currentTextChanged, this, [this, kind] {
        for (int r = 0; r < KeyFiguresGrid->rowCount(); ++r)
            if (KeyFiguresGrid->cellWidget(r, colShownAsKeyFigures) == kind) {
                const QTableWidgetItem* show = KeyFiguresGrid->item(r, colShowOnProdGraphics);
                UpdateShowCell(r, show && show->checkState() == Qt::Checked);
            }
    });
}

void TEconomyBase::GetData()
{
    const int32_t module = SelectedModuleCode();
    setProperty("helpContext", InvestOrBudgetModule(module) ? 15118 : 0);
    TKVBaseSiteForm::GetData();
    TKVMain* alt = Alternative();
    // lEnabled is recalculated at every load and gates the currency, the index and the discount
    // rate; the key figures stay editable in each alternative.
    lEnabled = alt && alt->IsReference();
    // Hidden first, so that the key figures stay out of sight when the return below finds no
    // suitable item.
    gboRatios->hide();
    TecoExtCondBaseData* item = Item();
    if (!item) return;
    // Only the module codes 2 and 5 show the discount rate and inflation controls; the currency is
    // shown for every module.
    const bool money = InvestOrBudgetModule(module);
    for (QWidget* w : std::initializer_list<QWidget*>{lblNominalDiscountRate, opfNomCalcRate, lblInflation, cbInflation})
        w->setVisible(money);
    edCurrency->clear();
    opfNomCalcRate->setValue(0);
    TopPanelUpDate(0, false, true);
    edCurrency->setText(item->Currency());
    edCurrency->setEnabled(lEnabled);
    // Emptying the list first means UpdateInflationIndexItems sees no earlier choice and does not
    // carry one over from the item shown before. The item's own index is selected next.
    cbInflation->clear();
    UpdateInflationIndexItems();
    // An index ID that is not in the list gives -1, which qMax turns into entry 0, the "(Select
    // index)" line.
    cbInflation->setCurrentIndex(qMax(0, cbInflation->findData(item->IndexID())));
    cbInflation->setEnabled(lEnabled);
    opfNomCalcRate->setValue(item->CalcRate());
    opfNomCalcRate->setEnabled(lEnabled);

    gboRatios->show();
    gboDefineRatios->show();
    chkboRatio->setChecked(item->Ratiochecked());
    // Called directly because setChecked emits toggled only when the state really changes; without
    // it the table could keep a visibility that does not match the box.
    chkboRatioClick();
    KeyFiguresGrid->setColumnHidden(colShowOnProdGraphics, !ShowColumnOffered());
    KeyFiguresGrid->setUpdatesEnabled(false);
    KeyFiguresGrid->setRowCount(0);
    const TRatioTypeColl& ratios = item->Ratios();
    // An item without key figures starts with one default line instead of an empty table. The loop
    // below then has nothing to add.
    if (ratios.Count() == 0) bbuAddClick();
    for (int32_t i = 0; i < ratios.Count(); ++i) {
        const TRatioType& r = ratios.Items(i);
        const bool header = r.ShownAs() == TShowtype::Header;
        // A header's formula field is free text and would be damaged by a conversion, so only
        // percentages and numbers go through FormulaFromStorage.
        AddRow(r.Name(), r.FormulaUnit(), header ? r.Formula() : FormulaFromStorage(r.Formula()),
               ShownAsTexts().at(int(r.ShownAs())), r.ShowOnProdGraphics());
    }
    KeyFiguresGrid->setUpdatesEnabled(true);
    TProjectIDCalc* calc = GetProjectIDCalc();
    const TProjectID* pid = calc ? calc->GetData() : nullptr;
    // Narrower than the rule for the Show column: trading as the main application does not bring
    // up this box.
    cbShowOperationIncome->setVisible(pid && pid->OperationModuleSelected());
    cbShowOperationIncome->setChecked(item->ShowOperationIncomeProductionGraphic());
}

void TEconomyBase::UpdateInflationIndexItems()
{
    const uint32_t chosen = cbInflation->currentIndex() >= 0 ? cbInflation->currentData().toUInt() : 0;
    // Clearing and refilling would otherwise emit index changes for selections that exist only for
    // a moment.
    const QSignalBlocker block(cbInflation);
    cbInflation->clear();
    cbInflation->addItem(QStringLiteral("(Select index)"), 0u);
    // Without the calculation object the list holds only the "(Select index)" entry with ID 0.
    if (TExtCondCalc* ext = GetExtCondCalc()) {
        TObjectStringList sl;
        ext->IndexNames(sl);
        for (int32_t i = 0; i < sl.Count(); ++i) cbInflation->addItem(sl.Strings[i], uint32_t(sl.Objects[i]));
    }
    cbInflation->setCurrentIndex(qMax(0, cbInflation->findData(chosen)));
}

void TEconomyBase::SetData()
{
    TKVBaseSiteForm::SetData();
    // The base SetData can raise _Exit, and nothing may be written to the item after that.
    if (_Exit) return;
    TecoExtCondBaseData* item = Item();
    if (!item) return;
    item->SetCurrency(edCurrency->text());
    item->SetIndexID(cbInflation->currentIndex() < 0 ? 0 : cbInflation->currentData().toUInt());
    item->SetCalcRate(opfNomCalcRate->value());
    TRatioTypeColl& ratios = item->Ratios();
    const int rows = KeyFiguresGrid->rowCount();
    // Rows and stored figures are matched by position. With equal counts each figure is
    // overwritten in place and reports its own change; with three stored and two shown, all are
    // dropped and built again, and the item is marked as changed at once.
    if (rows != ratios.Count()) {
        ratios.Clear();
        item->SetChanged(true);
    }
    if (chkboRatio->isChecked()) {
        item->SetRatiochecked(true);
        bool changed = false;
        for (int r = 0; r < rows; ++r) {
            TRatioType& k = r < ratios.Count() ? ratios.Items(r) : ratios.Add();
            k.SetName(CellText(KeyFiguresGrid, r, colNameKeyFigure));
            k.SetFormulaUnit(CellText(KeyFiguresGrid, r, colKeyUnit));
            const qsizetype kind = ShownAsTexts().indexOf(ShownAsText(r));
            // The kind is set before the formula and the Show flag, since both steps below ask
            // k.ShownAs() for the new kind. An unknown text leaves the figure's kind as it was.
            if (kind >= 0) k.SetShownAs(TShowtype(kind));
            const QString formula = CellText(KeyFiguresGrid, r, colFormulaKeyFigures);
            // An empty formula stays empty and does not pass through FormulaToStorage; header text
            // is stored as typed.
            k.SetFormula(formula.isEmpty() ? QString()
                         : k.ShownAs() == TShowtype::Header ? formula
                                                            : FormulaToStorage(formula));
            // Headers have no check box, so their stored Show flag is left alone instead of being
            // overwritten with false.
            if (k.ShownAs() != TShowtype::Header) {
                const QTableWidgetItem* show = KeyFiguresGrid->item(r, colShowOnProdGraphics);
                k.SetShowOnProdGraphics(show && (show->flags() & Qt::ItemIsUserCheckable) &&
                                        show->checkState() == Qt::Checked);
            }
            // One changed figure is enough to mark the item; the flag is collected here so that
            // SetChanged is called once after the loop.
            changed = changed || k.Changed();
        }
        if (changed) item->SetChanged(true);
    } else {
        item->SetRatiochecked(false);
    }
    item->SetShowOperationIncomeProductionGraphic(cbShowOperationIncome->isChecked());
}

void TEconomyBase::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    // The names are looked up one at a time, and a name for which the menu has no action is passed
    // over.
    for (const char* hidden : {"meOverview", "AddItem", "CopyItem", "RenameItem", "DeleteItem", "LoadItem", "SaveItem"})
        if (QAction* a = MenuItem(QLatin1String(hidden))) a->setVisible(false);
    if (QAction* open = MenuItem(QStringLiteral("Open1"))) open->setVisible(true);
}

// Only shows or hides the table and its buttons. The rows remain in the table while the box is
// off, so ticking it again brings them back.
void TEconomyBase::chkboRatioClick()
{
    const bool on = chkboRatio->isChecked();
    KeyFiguresGrid->setVisible(on);
    bbuAdd->setVisible(on);
    bbuRemove->setVisible(on);
}

// The new line is a Number with formula 0, which gives it a Show check box, unticked.
void TEconomyBase::bbuAddClick() { AddRow(QString(), QString(), QStringLiteral("0"), QStringLiteral("Number"), false); }

void TEconomyBase::bbuRemoveClick()
{
    const int row = KeyFiguresGrid->currentRow();
    // currentRow is -1 when the table is empty or no cell has been entered.
    if (row < 0) {
        GetQelDialogs()->ShowMessage(QStringLiteral("No line selected"), QString(), false);
        return;
    }
    KeyFiguresGrid->removeRow(row);
}

// The menu command edits the formula of the current row whatever column the cursor is in, unlike
// the double click. Without a current row or a hook only the base behaviour runs.
void TEconomyBase::ShowFunctionList()
{
    TKVBaseSiteForm::ShowFunctionList();
    const int row = KeyFiguresGrid->currentRow();
    if (row < 0 || !BaseFormHooks().ShowFunctionList) return;
    QLineEdit edit;
    edit.setText(CellText(KeyFiguresGrid, row, colFormulaKeyFigures));
    BaseFormHooks().ShowFunctionList(&edit, FlKeyFigures, Data());
    if (QTableWidgetItem* i = KeyFiguresGrid->item(row, colFormulaKeyFigures)) i->setText(edit.text());
}

// Tests the formula as shown in the table, not its storage form, so a line can be checked before
// it is saved.
void TEconomyBase::CheckFormula()
{
    TKVBaseSiteForm::CheckFormula();
    const int row = KeyFiguresGrid->currentRow();
    if (row < 0 || !BaseFormHooks().TestFormula) return;
    BaseFormHooks().TestFormula(CellText(KeyFiguresGrid, row, colFormulaKeyFigures), FlKeyFigures,
                                Data());
}

}  // namespace kx
