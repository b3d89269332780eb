/*
 * Adds operation-dependency and time-restriction controls to the base editor's Operational page
 * and moves their values between the widgets and the edited plant. The constructor builds the
 * widgets once, GetData fills them from the unit, CheckDataBeforeClose can refuse the input, and
 * LocSetData writes it back. GetData and LocSetData both run the base version first and stop there
 * when there is no unit or no first operating state. Whether fixed periods apply is asked anew
 * from the project through AllowFixedPeriods at each step, so the check box counts only while the
 * project permits it.
 */
#include "editors/ui/ProdUnitGenFrm.h"

#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "editors/UnitEditorRules.h"
#include "editors/ui/CheckComboBox.h"
#include "foundation/axsDialogs.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <limits>

namespace kx {

namespace {

// Copies the list into a vector so that callers can search it with std::find and compare whole
// lists with one operator; order counts in that comparison.
std::vector<int32_t> IdsOf(const TLongintAr& L)
{
    std::vector<int32_t> v;
    for (int32_t i = 0; i < L.Count(); ++i) v.push_back(L.GetItem(i));
    return v;
}

// The count is set before the items, so every index written exists and a formerly longer list
// keeps no old tail.
void WriteIds(TLongintAr& L, const std::vector<int32_t>& Ids)
{
    L.SetCount(int32_t(Ids.size()));
    for (size_t i = 0; i < Ids.size(); ++i) L.SetItem(int32_t(i), Ids[i]);
}

// The range has to be set because a QSpinBox otherwise stops at 99 and would clamp longer step
// counts. Zero is the lowest value, so negative periods cannot be entered.
QSpinBox* StepsEdit(QWidget* Parent, const char* Name)
{
    auto* e = new QSpinBox(Parent);
    e->setObjectName(QLatin1String(Name));
    e->setRange(0, std::numeric_limits<int>::max());
    e->setGroupSeparatorShown(true);
    return e;
}

}  // namespace

TProdUnitGenForm::TProdUnitGenForm(QWidget* parent) : TEnergyUnits(parent)
{
    setObjectName(QStringLiteral("ProdUnitGenForm"));
    // The cast is unchecked: the base form must already have given this group box a QVBoxLayout,
    // and the same holds for the time-restriction box further down.
    auto* dep = static_cast<QVBoxLayout*>(gbOperationalSetuplocal->layout());
    vOperationDep = new QCheckBox(QStringLiteral("Operation dependent on other unit"), gbOperationalSetuplocal);
    vOperationDep->setObjectName(QStringLiteral("vOperationDep"));
    dep->addWidget(vOperationDep);
    PCDepGroupBox = new QWidget(gbOperationalSetuplocal);
    PCDepGroupBox->setObjectName(QStringLiteral("PCDepGroupBox"));
    auto* form = new QFormLayout(PCDepGroupBox);
    laAllowedOnlyWhenProduction = new QLabel(QStringLiteral(" - allowed only when production on unit:"), PCDepGroupBox);
    ChkBoxComboWhenProduction = new TCheckComboBox(PCDepGroupBox);
    ChkBoxComboWhenProduction->setObjectName(QStringLiteral("ChkBoxComboWhenProduction"));
    form->addRow(laAllowedOnlyWhenProduction, ChkBoxComboWhenProduction);
    laAllowedOnlyWhenNOProduction =
        new QLabel(QStringLiteral(" - allowed only when no production on unit: "), PCDepGroupBox);
    chkBoxComboWhenNoProduction = new TCheckComboBox(PCDepGroupBox);
    chkBoxComboWhenNoProduction->setObjectName(QStringLiteral("chkBoxComboWhenNoProduction"));
    form->addRow(laAllowedOnlyWhenNOProduction, chkBoxComboWhenNoProduction);
    dep->addWidget(PCDepGroupBox);
    // Hidden to match the unticked check box, since no toggled signal has fired yet to bring the
    // two into step.
    PCDepGroupBox->hide();

    auto* times = new QFormLayout();
    static_cast<QVBoxLayout*>(gbTimeRestrictionLocal->layout())->addLayout(times);
    // Builds one caption, spin box and unit label row. The pointers are taken by reference, so the
    // call itself fills the form's member fields; the unit label stays empty until GetData sets
    // its text.
    auto row = [&](QLabel*& Caption, const char* Text, QSpinBox*& Edit, const char* Name, QLabel*& Unit,
                   const char* UnitName) {
        Caption = new QLabel(QLatin1String(Text), gbTimeRestrictionLocal);
        Edit = StepsEdit(gbTimeRestrictionLocal, Name);
        Unit = new QLabel(gbTimeRestrictionLocal);
        Unit->setObjectName(QLatin1String(UnitName));
        auto* h = new QHBoxLayout();
        h->addWidget(Edit);
        h->addWidget(Unit);
        times->addRow(Caption, h);
    };
    row(laMinOperational, "An operation period shall min. be", opfMinOperatingTime, "opfMinOperatingTime",
        lblMinOperatingPeriod, "lblMinOperatingPeriod");
    row(laNonMinOperational, "A non operation period shall min. be", edMinNonOperatingTime, "edMinNonOperatingTime",
        lblMinNonOperatingPeriod, "lblMinNonOperatingPeriod");
    row(lblMinLoadChangePeriodText, "Change load no more frequently than", opfMaxLoadChangeFrequency,
        "opfMaxLoadChangeFrequency", lblMinLoadChangePeriod, "lblMinLoadChangePeriod");
    cbOperationInFixedPeriods = new QCheckBox(QStringLiteral("Operation in fixed periods"), gbTimeRestrictionLocal);
    cbOperationInFixedPeriods->setObjectName(QStringLiteral("cbOperationInFixedPeriods"));
    times->addRow(cbOperationInFixedPeriods);

    connect(vOperationDep, &QCheckBox::toggled, this, &TProdUnitGenForm::vOperationDepClick);
    connect(cbOperationInFixedPeriods, &QCheckBox::toggled, this,
            &TProdUnitGenForm::cbOperationInFixedPeriodsPropertiesChange);
}

bool TProdUnitGenForm::AllowFixedPeriods()
{
    TProjectIDCalc* p = GetProjectIDCalc();
    return p && p->GetData() && p->GetData()->AllowOperationInFixedPeriods();
}

void TProdUnitGenForm::vOperationDepClick()
{
    PCDepGroupBox->setVisible(vOperationDep->isChecked());
}

// Ticking the box copies the operating minimum into the non-operating one and locks that field;
// with a minimum of 4 it shows 4. Unticking only unlocks it and leaves the copied number. Later
// edits of the operating minimum are not mirrored here, but LocSetData reads that field afresh.
void TProdUnitGenForm::cbOperationInFixedPeriodsPropertiesChange()
{
    if (!AllowFixedPeriods()) return;
    if (cbOperationInFixedPeriods->isChecked()) edMinNonOperatingTime->setValue(opfMinOperatingTime->value());
    edMinNonOperatingTime->setEnabled(!cbOperationInFixedPeriods->isChecked());
}

void TProdUnitGenForm::GetData()
{
    TEnergyUnits::GetData();
    TEnergyPlant* u = Unit();
    if (!u || !u->State0()) return;
    TOperState& s = *u->State0();
    // A dependency counts as on when either list holds an id; the check box itself has no stored
    // value.
    vOperationDep->setChecked(IdListHoldsId(s.OperOnlyProdIDs()) || IdListHoldsId(s.OperOnlyNoProdIDs()));
    // Called directly because toggled fires only on a change: if the box already had this state,
    // the panel would not be refreshed.
    vOperationDepClick();
    ChkBoxComboWhenProduction->Clear();
    chkBoxComboWhenNoProduction->Clear();
    if (TEnergyPlantCalc* calc = GetEnergyPlantCalc()) {
        TObjectStringList names;
        calc->EnergyPlantNames(names, -1);
        const std::vector<int32_t> prod = IdsOf(s.OperOnlyProdIDs()), noProd = IdsOf(s.OperOnlyNoProdIDs());
        // An id of 0 never matches, because LocSetData writes a single 0 to stand for an empty
        // selection.
        auto has = [](const std::vector<int32_t>& L, uint32_t Id) {
            return Id != 0 && std::find(L.begin(), L.end(), int32_t(Id)) != L.end();
        };
        for (int32_t i = 0; i < names.Count(); ++i) {
            // The edited unit is left out of both boxes, so it cannot be made dependent on itself.
            if (names.Strings[i] == u->GetDataName()) continue;
            const auto id = uint32_t(names.Objects[i]);
            ChkBoxComboWhenProduction->AddEntry(names.Strings[i], id, has(prod, id));
            chkBoxComboWhenNoProduction->AddEntry(names.Strings[i], id, has(noProd, id));
        }
    }
    const bool fixed = AllowFixedPeriods();
    {
        // Signals are blocked so that loading does not run the change handler, which would
        // overwrite the non-operating field. The box starts unticked and stays so when the project
        // does not allow fixed periods.
        const QSignalBlocker block(cbOperationInFixedPeriods);
        cbOperationInFixedPeriods->setChecked(false);
    }
    cbOperationInFixedPeriods->setVisible(fixed);
    opfMinOperatingTime->setValue(int(u->MinimumOperatingTime()));
    opfMaxLoadChangeFrequency->setValue(u->LoadChangeFrequency());
    const QString unit = StepMinutesText(QStringLiteral("x %d "), StepMinutes(), LanguageCode());
    for (QLabel* l : {lblMinOperatingPeriod, lblMinNonOperatingPeriod, lblMinLoadChangePeriod}) l->setText(unit);
    if (fixed) {
        const QSignalBlocker block(cbOperationInFixedPeriods);
        cbOperationInFixedPeriods->setChecked(u->OperationInFixedPeriods());
    }
    // The load-change row is only hidden, not skipped: its value is loaded above and saved by
    // LocSetData either way, so it survives an edit made without the mixed-integer method.
    const bool milp = UseMilp();
    for (QWidget* w : std::initializer_list<QWidget*>{lblMinLoadChangePeriodText, opfMaxLoadChangeFrequency,
                                                      lblMinLoadChangePeriod})
        w->setVisible(milp);
    // The field's enabled state is set in both branches because the blocked signal above kept the
    // handler from doing it. With fixed periods the 0 is display only, as LocSetData stores the
    // operating minimum instead.
    if (cbOperationInFixedPeriods->isChecked()) {
        edMinNonOperatingTime->setValue(0);
        edMinNonOperatingTime->setEnabled(false);
    } else {
        edMinNonOperatingTime->setValue(u->MinimumNonOperatingTime());
        edMinNonOperatingTime->setEnabled(true);
    }
}

// The base check goes first, and the fixed-period test runs only if that passed, so its message
// never follows a base refusal.
bool TProdUnitGenForm::CheckDataBeforeClose()
{
    bool ok = TEnergyUnits::CheckDataBeforeClose();
    if (ok && Unit() && AllowFixedPeriods() && cbOperationInFixedPeriods->isChecked() &&
        !FixedPeriodsMinimumFits(opfMinOperatingTime->value(), StepMinutes())) {
        axsShowMessage(QString::fromLatin1(FixedPeriodsRefusal));
        ok = false;
    }
    return ok;
}

void TProdUnitGenForm::LocSetData()
{
    TEnergyUnits::LocSetData();
    TEnergyPlant* u = Unit();
    if (!u || !u->State0()) return;
    TOperState& s = *u->State0();
    std::vector<int32_t> p, n;
    // With the box unticked both vectors stay empty, so ticks left in the hidden panel are dropped
    // on saving.
    if (vOperationDep->isChecked()) {
        for (int i = 0; i < ChkBoxComboWhenProduction->Count(); ++i)
            if (ChkBoxComboWhenProduction->Checked(i)) p.push_back(int32_t(ChkBoxComboWhenProduction->Tag(i)));
        for (int i = 0; i < chkBoxComboWhenNoProduction->Count(); ++i)
            if (chkBoxComboWhenNoProduction->Checked(i)) n.push_back(int32_t(chkBoxComboWhenNoProduction->Tag(i)));
    }
    // An empty selection is stored as one 0. Ticking units 3 and 7 in the first box and none in
    // the second gives {3, 7} and {0}.
    if (p.empty()) p.push_back(0);
    if (n.empty()) n.push_back(0);
    // Must come before the lists are written, since afterwards old and new would always be equal
    // and the change would go unmarked.
    if (p != IdsOf(s.OperOnlyProdIDs()) || n != IdsOf(s.OperOnlyNoProdIDs())) u->SetCalcChanged(true);
    WriteIds(s.OperOnlyProdIDs(), p);
    WriteIds(s.OperOnlyNoProdIDs(), n);
    u->SetMinimumOperatingTime(float(opfMinOperatingTime->value()));
    u->SetLoadChangeFrequency(opfMaxLoadChangeFrequency->value());
    if (AllowFixedPeriods() && cbOperationInFixedPeriods->isChecked()) {
        u->SetOperationInFixedPeriods(true);
        // Takes the operating minimum itself, not the locked field, which may show 0 or an earlier
        // copy.
        u->SetMinimumNonOperatingTime(opfMinOperatingTime->value());
    } else {
        u->SetMinimumNonOperatingTime(edMinNonOperatingTime->value());
        u->SetOperationInFixedPeriods(false);
    }
}

}  // namespace kx
