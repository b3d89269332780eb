/*
 * Edits the measuring units of one resource. GetData copies the item into the controls with their
 * signals blocked; from then on the change handlers keep the ratio column, the graph unit list and
 * the visible panels in step with the chosen unit. On the way back Entry gathers the controls into
 * a plain TFuelEntry, CheckFuelEntry judges it and StoreFuelEntry writes it to the item. SetData
 * and CheckDataBeforeClose share that check, so both refuse the same input. A small dialog for
 * replacing an unknown fuel name closes the code.
 */
#include "editors/ui/FuelsForm.h"

#include "document/FormDataRegister.h"
#include "document/KVSubData.h"
#include "document/Setting.h"
#include "document/ui/kALODataModule.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelsData.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <limits>

namespace kx {

namespace {

// Entry 0 of cbUnitStr, meaning a unit named by the user. OtherSelected recognises it by this
// text, so the inserted entry and the comparison must use the same constant.
const QString OtherText = QStringLiteral("Other");

const TUnitSelectionList& EnergyUnitList()
{
    // Static because the function returns a reference: the empty list has to outlive the call when
    // the data module has no such item.
    static const TUnitSelectionList none{QStringLiteral("cboEnergyRep"), {}};
    const TUnitSelectionList* l = kAloDM().UnitItem(QStringLiteral("cboEnergyRep"));
    return l ? *l : none;
}

QString SettingsFuelUnit()
{
    // Without settings the fuel unit falls back to MWh.
    const TSettings* s = Settings();
    return s ? s->euFuelStr : QStringLiteral("MWh");
}

// An energy-unit selector with the shared list, showing the stored unit (the first entry
// when the list has no such unit).
void FillEnergyUnitSelector(QComboBox* Combo, const QString& Stored)
{
    // Clearing and refilling would otherwise send index changes to the handlers while the list is
    // half built.
    const QSignalBlocker block(Combo);
    Combo->clear();
    InitUnitComboBox(Combo, EnergyUnitList(), Stored);
    if (Combo->currentIndex() < 0 && Combo->count() > 0) Combo->setCurrentIndex(0);
}

// The stored text of a selector's shown unit.
QString StoredUnit(const QComboBox* Combo)
{
    // The shown text itself is stored when SetConvAbbrev yields no key for it.
    const QString key = SetConvAbbrev(Combo, Combo->currentText());
    return key.isEmpty() ? Combo->currentText() : key;
}

QTableWidgetItem* Cell(const QString& Text, bool Editable)
{
    auto* c = new QTableWidgetItem(Text);
    if (!Editable) c->setFlags(c->flags() & ~Qt::ItemIsEditable);
    return c;
}

}  // namespace

// Returns the first problem found, or an empty string when the entry may be stored. The name and
// calorific value matter only for a user unit, and the value only while its box is ticked; further
// units are checked in either case.
QString CheckFuelEntry(const TFuelEntry& E)
{
    if (E.UseUserUnit && E.UnitName.trimmed().isEmpty()) return QStringLiteral("Please enter the name of the unit.");
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (E.UseUserUnit && E.HeatValueChecked && !(E.ThermalValue > 0))
        return QStringLiteral("The calorific value must be greater than 0.");
    QStringList seen;
    for (const auto& [name, value] : E.MoreUnits) {
        if (name.trimmed().isEmpty()) return QStringLiteral("A further unit has no name.");
        // Case is ignored, so "Litre" and "litre" count as the same name.
        if (seen.contains(name, Qt::CaseInsensitive))
            return QStringLiteral("The unit name \"%1\" is used twice.").arg(name);
        seen << name;
        // Entry passes NaN for a conversion value it could not read, and this comparison catches
        // it too.
        if (!(value > 0)) return QStringLiteral("The conversion value of \"%1\" must be greater than 0.").arg(name);
    }
    return QString();
}

// Writes an entry to the item without checking it, so callers run CheckFuelEntry first. The
// setters stand between StoreUnitSettings and UpdateIfChangedUnitSettings; a new setter belongs
// between them as well, or the closing call runs before its change is made.
void StoreFuelEntry(const TFuelEntry& E, TFuels& Item)
{
    Item.StoreUnitSettings();
    Item.SetUnitName(E.UnitName);
    Item.SetRestrictedTransmission(E.RestrictedTransmission);
    Item.SetThermalValue(E.ThermalValue);
    // The collection is built afresh and replaces the old one whole, so units deleted in the table
    // disappear from the item and an empty list stores an empty collection.
    auto more = std::make_unique<TFuelUnitCollection>();
    for (const auto& [name, value] : E.MoreUnits) {
        TFuelUnitItem& u = more->Add();
        u.NameStr = name;
        u.Value = value;
    }
    Item.SetMoreUnits(std::move(more));
    Item.SeteuHeatUnitStr(E.euHeatUnitStr);
    Item.SetUseUserUnit(E.UseUserUnit);
    Item.SeteuFuelEnergyStr(E.euFuelEnergyStr);
    Item.SetHeatValueChecked(E.HeatValueChecked);
    Item.SetGraphUnitStr(E.GraphUnitStr);
    Item.SeteuReportUnitStr(E.euReportUnitStr);
    Item.UpdateIfChangedUnitSettings();
}

TFuelsForm::TFuelsForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("FuelsForm"));
    paTopPanel->show();
    paColorBase->show();
    FNewLevel = false;
    DefName = QStringLiteral("Resource");
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TFuelsForm");
    DefDataClassName = QStringLiteral("TFuels");
    FileExt = QStringLiteral("fut");
    ShowAsGraphicsEnabled = ShowAsCarpetsEnabled = ShowAsDurationCurveEnabled = ShowFunctionListEnabled = false;

    auto* body = new QVBoxLayout();
    // The cast is unchecked: gboxBase must already carry a QVBoxLayout from the base form.
    static_cast<QVBoxLayout*>(gboxBase->layout())->addLayout(body, 1);

    auto* unitBox = new QGroupBox(QStringLiteral("Unit"), gboxBase);
    auto* unitForm = new QFormLayout(unitBox);
    cbUnitStr = new QComboBox(unitBox);
    cbUnitStr->setObjectName(QStringLiteral("cbUnitStr"));
    teUserUnit = new QLineEdit(QStringLiteral("M3"), unitBox);
    teUserUnit->setObjectName(QStringLiteral("teUserUnit"));
    auto* unitRow = new QHBoxLayout();
    unitRow->addWidget(cbUnitStr);
    unitRow->addWidget(teUserUnit);
    unitForm->addRow(QStringLiteral("Unit"), unitRow);
    body->addWidget(unitBox);

    auto* cal = new QWidget(gboxBase);
    gbCalorie = cal;
    cal->setObjectName(QStringLiteral("gbCalorie"));
    auto* calRow = new QHBoxLayout(cal);
    chbCalorieValue = new QCheckBox(QStringLiteral("Calorific Value:"), cal);
    chbCalorieValue->setObjectName(QStringLiteral("chbCalorieValue"));
    chbCalorieValue->setChecked(true);
    ovcHeatValue = new QDoubleSpinBox(cal);
    ovcHeatValue->setObjectName(QStringLiteral("ovcHeatValue"));
    ovcHeatValue->setDecimals(4);
    // Zero can be typed here, but CheckFuelEntry refuses it for a user unit with the calorific
    // value ticked.
    ovcHeatValue->setRange(0, 1e12);
    cbHeatUnit = new QComboBox(cal);
    cbHeatUnit->setObjectName(QStringLiteral("cbHeatUnit"));
    teHeatValWUnit = new QLineEdit(cal);
    teHeatValWUnit->setObjectName(QStringLiteral("teHeatValWUnit"));
    teHeatValWUnit->setReadOnly(true);
    calRow->addWidget(chbCalorieValue);
    calRow->addWidget(ovcHeatValue);
    calRow->addWidget(cbHeatUnit);
    calRow->addWidget(teHeatValWUnit, 1);
    body->addWidget(cal);

    auto* more = new QGroupBox(gboxBase);
    gbMoreUnits = more;
    more->setObjectName(QStringLiteral("gbMoreUnits"));
    auto* moreLayout = new QVBoxLayout(more);
    auto* moreTop = new QHBoxLayout();
    chbMoreUnits = new QCheckBox(QStringLiteral("More Units"), more);
    chbMoreUnits->setObjectName(QStringLiteral("chbMoreUnits"));
    imPlusButton = new QPushButton(QStringLiteral("+"), more);
    imPlusButton->setObjectName(QStringLiteral("imPlusButton"));
    imMinusButton = new QPushButton(QStringLiteral("-"), more);
    imMinusButton->setObjectName(QStringLiteral("imMinusButton"));
    moreTop->addWidget(chbMoreUnits);
    moreTop->addStretch(1);
    moreTop->addWidget(imPlusButton);
    moreTop->addWidget(imMinusButton);
    moreLayout->addLayout(moreTop);
    tlMoreUnits = new QTableWidget(0, 3, more);
    tlMoreUnits->setObjectName(QStringLiteral("tlMoreUnits"));
    tlMoreUnits->setHorizontalHeaderLabels(
        {QStringLiteral("Unit name"), QStringLiteral("Conversion value"), QStringLiteral("Conversion ratio")});
    tlMoreUnits->horizontalHeader()->setStretchLastSection(true);
    tlMoreUnits->setSelectionBehavior(QAbstractItemView::SelectRows);
    moreLayout->addWidget(tlMoreUnits);
    body->addWidget(more);

    auto* units = new QGroupBox(gboxBase);
    auto* unitsLayout = new QVBoxLayout(units);
    paReportUnit = new QWidget(units);
    auto* rl = new QFormLayout(paReportUnit);
    cbEUForReport = new QComboBox(paReportUnit);
    cbEUForReport->setObjectName(QStringLiteral("cbEUForReport"));
    rl->addRow(QStringLiteral("Select energy measuring unit for reports"), cbEUForReport);
    paGraphUnit = new QWidget(units);
    auto* gl = new QFormLayout(paGraphUnit);
    cbGraphUnit = new QComboBox(paGraphUnit);
    cbGraphUnit->setObjectName(QStringLiteral("cbGraphUnit"));
    gl->addRow(QStringLiteral("Measuring unit used in graph and export"), cbGraphUnit);
    // The report unit's row sits above the graph unit's.
    unitsLayout->addWidget(paReportUnit);
    unitsLayout->addWidget(paGraphUnit);
    body->addWidget(units);

    cbxRestrictedTransmission = new QCheckBox(QStringLiteral("Restricted transmission between sites"), gboxBase);
    cbxRestrictedTransmission->setObjectName(QStringLiteral("cbxRestrictedTransmission"));
    body->addWidget(cbxRestrictedTransmission);
    body->addStretch(1);

    // The selectors are filled before the signals are connected, so no handler runs on a
    // half-built form.
    FillEnergyUnitSelector(cbHeatUnit, QString());
    FillEnergyUnitSelector(cbEUForReport, QString());
    FillEnergyUnitSelector(cbUnitStr, QString());
    cbUnitStr->insertItem(0, OtherText);

    connect(cbUnitStr, &QComboBox::currentIndexChanged, this, [this] { UnitSelectorChanged(); });
    connect(cbHeatUnit, &QComboBox::currentIndexChanged, this, [this] { UnitSelectorChanged(); });
    connect(teUserUnit, &QLineEdit::textChanged, this, [this] { UserUnitChanged(); });
    connect(ovcHeatValue, &QDoubleSpinBox::valueChanged, this, [this] { UserUnitChanged(); });
    connect(chbCalorieValue, &QCheckBox::toggled, this, [this] { CalorieChanged(); });
    connect(chbMoreUnits, &QCheckBox::toggled, this, [this] { MoreUnitsChecked(); });
    connect(cbEUForReport, &QComboBox::currentIndexChanged, this, [this] { RebuildGraphUnits(); });
    // Two presses give two rows called "New Unit", which the check refuses until one of them is
    // renamed.
    connect(imPlusButton, &QPushButton::clicked, this, [this] { AddMoreUnitRow(QStringLiteral("New Unit"), 1.0); });
    connect(imMinusButton, &QPushButton::clicked, this, [this] { DeleteSelectedRows(); });
    connect(tlMoreUnits, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* I) {
        // Column 2 is derived from the name and the current unit, so a change there calls for no
        // refresh. Changes made while GetData fills the table are ignored too.
        if (GetDataInProgress || !I || I->column() == 2) return;
        RefreshRatios();
        RebuildGraphUnits();
    });
}

bool TFuelsForm::OtherSelected() const { return cbUnitStr->currentText() == OtherText; }

QString TFuelsForm::CurrentUnitName() const
{
    return OtherSelected() ? teUserUnit->text() : cbUnitStr->currentText();
}

// Builds the text beside the calorific value, for example "10.5 MWh/M3" for 10.5, MWh and the user
// unit M3. Trailing zeros are dropped and at most four decimals are shown.
QString TFuelsForm::HeatValueText() const
{
    return FormatFloat(QStringLiteral("0.####"), ovcHeatValue->value()) + QLatin1Char(' ') + cbHeatUnit->currentText() +
           QLatin1Char('/') + teUserUnit->text();
}

void TFuelsForm::GetData()
{
    TKVBaseSiteForm::GetData();
    auto* item = dynamic_cast<TFuels*>(Data());
    if (!item) return;
    // While this is set RebuildGraphUnits returns at once. The calls made during filling therefore
    // cannot replace the stored graph unit before all other controls hold their values.
    GetDataInProgress = true;
    TopPanelUpDate(0, false, true);
    {
        const QSignalBlocker b1(cbUnitStr), b2(cbHeatUnit), b3(teUserUnit), b4(ovcHeatValue), b5(chbCalorieValue),
            b6(chbMoreUnits), b7(cbEUForReport), b8(tlMoreUnits), b9(cbGraphUnit);
        cbxRestrictedTransmission->setChecked(item->RestrictedTransmission());
        FillEnergyUnitSelector(cbHeatUnit, item->euHeatUnitStr());
        FillEnergyUnitSelector(cbUnitStr, item->GeteuFuelEnergyStr());
        FillEnergyUnitSelector(cbEUForReport, item->GeteuReportUnitStr());
        cbGraphUnit->clear();
        // The stored graph unit goes in as the sole entry, so the rebuild at the end finds it as
        // the current text and keeps it if it is still on offer.
        cbGraphUnit->addItem(item->GetGraphUnitStr());
        // Refilling the selector cleared "Other" as well, so it is put back on top. The shown unit
        // stays selected unless the item uses a user unit, in which case entry 0 is chosen.
        cbUnitStr->insertItem(0, OtherText);
        if (item->UseUserUnit()) cbUnitStr->setCurrentIndex(0);
        teUserUnit->setText(item->GetUserUnitString());
        ovcHeatValue->setValue(item->StoredThermalValue());
        chbCalorieValue->setChecked(item->GetHeatValueChecked());
        // Emptied first, since a repeated GetData would otherwise append the item's units a second
        // time.
        tlMoreUnits->setRowCount(0);
        if (item->GetUseMoreUnits())
            for (int32_t i = 0; i < item->MoreUnits().Count(); ++i)
                AddMoreUnitRow(item->MoreUnits().GetItems(i).NameStr, item->MoreUnits().GetItems(i).Value);
        chbMoreUnits->setChecked(item->GetUseMoreUnits());
    }
    // The blocked signals did not run the handlers, so they are called by hand to set visibility
    // and texts. The graph list has to wait until the flag is cleared.
    UnitSelectorChanged();
    CalorieChanged();
    GetDataInProgress = false;
    RebuildGraphUnits();
    UpdateUnitPanels();
}

// Switches the form between a listed unit and a user unit. For a listed unit the calorific value,
// further units and report panels are hidden, and the report unit is set to MWh if the list has it
// and locked.
void TFuelsForm::UnitSelectorChanged()
{
    teHeatValWUnit->setText(HeatValueText());
    const bool other = OtherSelected();
    // The enabled state does more than lock the control: RebuildGraphUnits reads it to decide
    // whether the report unit belongs in the graph list.
    cbEUForReport->setEnabled(other);
    if (!other) {
        const QSignalBlocker block(cbEUForReport);
        const int at = cbEUForReport->findText(QStringLiteral("MWh"));
        if (at >= 0) cbEUForReport->setCurrentIndex(at);
    }
    teUserUnit->setVisible(other);
    gbCalorie->setVisible(other);
    gbMoreUnits->setVisible(other);
    // The parent is the group box around both unit panels; UpdateUnitPanels then decides about the
    // panels inside it.
    paGraphUnit->parentWidget()->setVisible(other);
    MoreUnitsChecked();
    UpdateUnitPanels();
}

// The user unit's name appears in the calorific text, in each ratio and in the graph list, so all
// three are refreshed.
void TFuelsForm::UserUnitChanged()
{
    teHeatValWUnit->setText(HeatValueText());
    RefreshRatios();
    RebuildGraphUnits();
}

void TFuelsForm::CalorieChanged()
{
    const bool on = chbCalorieValue->isChecked();
    ovcHeatValue->setVisible(on);
    cbHeatUnit->setVisible(on);
    teHeatValWUnit->setVisible(on);
    RebuildGraphUnits();
    UpdateUnitPanels();
}

// Unticking only hides the table. Its rows stay and return when the box is ticked again, but Entry
// and the graph list leave them out meanwhile.
void TFuelsForm::MoreUnitsChecked()
{
    const bool on = chbMoreUnits->isChecked();
    tlMoreUnits->setVisible(on);
    imPlusButton->setVisible(on);
    imMinusButton->setVisible(on);
    RefreshRatios();
    RebuildGraphUnits();
}

// Grows the table with its contents: three rows ask for at least 20 * 3 + 35 = 95 pixels.
void TFuelsForm::ResizeTable() { tlMoreUnits->setMinimumHeight(20 * tlMoreUnits->rowCount() + 35); }

void TFuelsForm::AddMoreUnitRow(const QString& Name, double Value)
{
    const QSignalBlocker block(tlMoreUnits);
    const int r = tlMoreUnits->rowCount();
    tlMoreUnits->insertRow(r);
    tlMoreUnits->setItem(r, 0, Cell(Name, true));
    tlMoreUnits->setItem(r, 1, Cell(FormatFloat(QStringLiteral("#,##0.00##"), Value), true));
    // Keeps the exact number behind the rounded text: 0.123456 is shown with four decimals, and
    // Entry can still return the full value as long as the text is untouched.
    tlMoreUnits->item(r, 1)->setData(Qt::UserRole, Value);
    tlMoreUnits->setItem(r, 2, Cell(Name + QLatin1Char('/') + CurrentUnitName(), false));
    ResizeTable();
    RebuildGraphUnits();
}

void TFuelsForm::DeleteSelectedRows()
{
    QList<int> rows;
    for (const QModelIndex& i : tlMoreUnits->selectionModel()->selectedRows()) rows << i.row();
    // Rows are removed from the bottom up because each removal shifts those below. With rows 1 and
    // 3 selected, removing 1 first would make 3 point at the former row 4.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int r : rows) tlMoreUnits->removeRow(r);
    ResizeTable();
    RebuildGraphUnits();
}

void TFuelsForm::RefreshRatios()
{
    const QSignalBlocker block(tlMoreUnits);
    for (int r = 0; r < tlMoreUnits->rowCount(); ++r) {
        const QString name = tlMoreUnits->item(r, 0) ? tlMoreUnits->item(r, 0)->text() : QString();
        if (!tlMoreUnits->item(r, 2)) tlMoreUnits->setItem(r, 2, Cell(QString(), false));
        tlMoreUnits->item(r, 2)->setText(name + QLatin1Char('/') + CurrentUnitName());
    }
}

// Collects the names the graph unit can take, without duplicates and in a fixed order. A user unit
// M3 with the further unit Litre and report unit MWh gives M3, Litre, MWh; a listed GWh gives GWh
// alone, as the report selector is then disabled.
void TFuelsForm::RebuildGraphUnits()
{
    if (GetDataInProgress) return;
    QStringList names;
    auto add = [&names](const QString& N) {
        if (!N.isEmpty() && !names.contains(N)) names << N;
    };
    add(CurrentUnitName());
    if (OtherSelected() && chbMoreUnits->isChecked())
        for (int r = 0; r < tlMoreUnits->rowCount(); ++r)
            if (tlMoreUnits->item(r, 0)) add(tlMoreUnits->item(r, 0)->text());
    if (cbEUForReport->isEnabled()) add(cbEUForReport->currentText());
    const QSignalBlocker block(cbGraphUnit);
    QString keep = cbGraphUnit->currentText();
    // When the shown unit is no longer on offer, say after its row was renamed, the item's stored
    // graph unit is tried next and then the first name.
    if (!names.contains(keep))
        if (auto* item = dynamic_cast<TFuels*>(Data())) keep = item->GetGraphUnitStr();
    cbGraphUnit->clear();
    cbGraphUnit->addItems(names);
    const int at = int(names.indexOf(keep));
    cbGraphUnit->setCurrentIndex(at >= 0 ? at : (names.isEmpty() ? -1 : 0));
    // With a single name there is nothing to choose.
    cbGraphUnit->setEnabled(names.size() > 1);
}

void TFuelsForm::UpdateUnitPanels()
{
    // Entry uses the same condition for UnitRowsShown; the two must stay alike, or values would be
    // taken from selectors the user cannot see.
    const bool shown = OtherSelected() && chbCalorieValue->isChecked();
    paGraphUnit->setVisible(shown);
    paReportUnit->setVisible(shown);
}

// Reads the controls without judging them: unreadable or missing values are passed on in a form
// CheckFuelEntry refuses. Names are trimmed here, so the duplicate check compares them without
// outer blanks.
TFuelEntry TFuelsForm::Entry() const
{
    TFuelEntry e;
    const bool other = OtherSelected();
    e.UseUserUnit = other;
    e.UnitName = other ? teUserUnit->text().trimmed() : StoredUnit(cbUnitStr);
    e.RestrictedTransmission = cbxRestrictedTransmission->isChecked();
    // A listed unit is itself an energy unit, so its factor is 1 whatever the hidden field holds.
    e.ThermalValue = other ? float(ovcHeatValue->value()) : 1.0f;
    if (chbMoreUnits->isChecked())
        for (int r = 0; r < tlMoreUnits->rowCount(); ++r) {
            const QString name = tlMoreUnits->item(r, 0) ? tlMoreUnits->item(r, 0)->text().trimmed() : QString();
            const QTableWidgetItem* v = tlMoreUnits->item(r, 1);
            double value = 0;
            if (v) {
                // An edited cell holds text; an untouched one its number.
                bool ok = false;
                value = v->data(Qt::UserRole).toDouble(&ok);
                const QString shown = FormatFloat(QStringLiteral("#,##0.00##"), value);
                // The cell counts as edited when its text differs from the formatted stored
                // number. An unedited 0.123456 thus keeps all its digits, while a typed "1,500.5"
                // loses its thousand separator, if that is the comma, and is read anew.
                if (!ok || v->text() != shown) {
                    QString t = v->text();
                    t.remove(FormatSettings().ThousandSeparator);
                    if (!TryStrToFloat(t, value)) value = std::numeric_limits<double>::quiet_NaN();
                }
            }
            e.MoreUnits.emplace_back(name, value);
        }
    e.euHeatUnitStr = StoredUnit(cbHeatUnit);
    // For a user unit the energy unit comes from the report selector, for a listed one it is the
    // unit itself.
    e.euFuelEnergyStr = other ? StoredUnit(cbEUForReport) : StoredUnit(cbUnitStr);
    e.HeatValueChecked = chbCalorieValue->isChecked();
    e.UnitRowsShown = other && chbCalorieValue->isChecked();
    if (e.UnitRowsShown) {
        e.GraphUnitStr = cbGraphUnit->currentText();
        e.euReportUnitStr = StoredUnit(cbEUForReport);
    } else {
        // With the rows hidden their selectors are not read: the graph unit comes from the user
        // unit's field and the report unit from the settings.
        e.GraphUnitStr = teUserUnit->text().trimmed();
        e.euReportUnitStr = SettingsFuelUnit();
    }
    return e;
}

void TFuelsForm::SetData()
{
    TKVBaseSiteForm::SetData();
    // Read after the base has run; when it is set, the units are left unstored.
    if (_Exit) return;
    auto* item = dynamic_cast<TFuels*>(Data());
    if (!item) return;
    // All or nothing: an entry that fails its checks is reported and leaves the item alone.
    const TFuelEntry e = Entry();
    const QString problem = CheckFuelEntry(e);
    if (!problem.isEmpty()) {
        axsMessageDlg(item->GetDataName() + QStringLiteral(": ") + problem + QStringLiteral(" The units were not stored."),
                      mtError, {mbOK}, 0);
        return;
    }
    StoreFuelEntry(e, *item);
}

// Only checks and stores nothing. A refusal by the base comes first, and a form without an item
// may close.
bool TFuelsForm::CheckDataBeforeClose()
{
    if (!TKVBaseSiteForm::CheckDataBeforeClose()) return false;
    if (!Data()) return true;
    const QString problem = CheckFuelEntry(Entry());
    if (problem.isEmpty()) return true;
    axsMessageDlg(problem, mtError, {mbOK}, 0);
    return false;
}

void TFuelsForm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    if (DefName.isEmpty()) return;
    MenuItem(QStringLiteral("AddItem"))->setVisible(false);
    MenuItem(QStringLiteral("LoadItem"))->setVisible(false);
    // Standard energy types cannot be deleted from this menu.
    if (auto* item = dynamic_cast<TFuels*>(Data()))
        if (item->IsStandardEnergyType()) MenuItem(QStringLiteral("DeleteItem"))->setVisible(false);
}

void TFuelsForm::FormShow()
{
    TKVBaseSiteForm::FormShow();
    // Cleared after the base call, so a value set there does not remain.
    LastFocussedTextEdit = nullptr;
}

// The labels and the list stay empty here; AskForKnownFuelName fills them before showing the
// dialog.
TCorrectFuelForm::TCorrectFuelForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CorrectFuelForm"));
    setWindowTitle(QStringLiteral("Correct Fuels "));
    auto* l = new QVBoxLayout(this);
    laUnknownFuelFound = new QLabel(this);
    laUnknownFuelFound->setObjectName(QStringLiteral("laUnknownFuelFound"));
    laPleaseSelect = new QLabel(this);
    laPleaseSelect->setObjectName(QStringLiteral("laPleaseSelect"));
    cbFuels = new QComboBox(this);
    cbFuels->setObjectName(QStringLiteral("cbFuels"));
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    l->addWidget(laUnknownFuelFound);
    l->addWidget(laPleaseSelect);
    l->addWidget(cbFuels);
    l->addWidget(btOK, 0, Qt::AlignRight);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
}

QString AskForKnownFuelName(const QStringList& Names, const QString& Missing)
{
    TCorrectFuelForm dlg(QApplication::activeWindow());
    dlg.laUnknownFuelFound->setText(QStringLiteral("The fuel \"%1\" is not found in the project").arg(Missing));
    dlg.laPleaseSelect->setText(QStringLiteral("Please select one found in the project"));
    dlg.cbFuels->addItems(Names);
    dlg.cbFuels->setCurrentIndex(Names.isEmpty() ? -1 : 0);
    // The result is not looked at: closing the dialog without OK also returns the entry shown at
    // that moment. With no names to offer, the returned text is empty, which callers must expect.
    dlg.exec();
    return dlg.cbFuels->currentText();
}

}  // namespace kx
