/*
 * Edits a private copy of an item's operation restriction with a check box and two date editors.
 * LoadItem fills the copy and the widgets from the owner form's item; clicks and date changes then
 * write the copy, refresh the editor and tell the host through Changed; SetData commits the copy
 * to the same item. The two change handlers keep the start from passing the end and the end from
 * falling before the start. While fUpdatingData is set, a changed start keeps the copy's date and
 * ignores the one handed in.
 */
#include "overviews/ui/RestrictedPeriodControlsFrame.h"

#include "document/FormDataRegister.h"
#include "document/ui/KVBaseForm.h"
#include "foundation/DateFormats.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace kx {

namespace {

// 0 without a calculator, the same number that stands for a date not set.
TDateTime PlanStart()
{
    TExtCondCalc* ext = GetExtCondCalc();
    return ext ? ext->CalcStartTime() : 0;
}

TDateTime PlanEnd()
{
    TExtCondCalc* ext = GetExtCondCalc();
    return ext ? ext->CalcEndTime() : 0;
}

// A data form gives its own class name; other owners give Qt's, without the namespace: "kx::TFoo"
// becomes "TFoo", and a null owner reads "nil".
QString ClassNameOf(QObject* Owner)
{
    if (auto* form = dynamic_cast<TKVBaseForm*>(Owner)) return form->FormClassName();
    QString name = QString::fromLatin1(Owner ? Owner->metaObject()->className() : "nil");
    if (name.startsWith(QLatin1String("kx::"))) name.remove(0, 4);
    return name;
}

// The host's container, checked before anything of the frame is made.
QWidget* HostContainer(QObject* Owner)
{
    auto* host = dynamic_cast<IPeriodRestrictedUI*>(Owner);
    if (!host)
        throw Exception(QStringLiteral("Unsupported interface \"IPeriodRestrictedUI\" in UI \"%1\"").arg(ClassNameOf(Owner)));
    return host->GetOperationRestrictionControlParent();
}

// An end that is not set (0: no restriction) shows the planning period's, where a
// switch-on starts it; the editor's own default would be 1 January 2000.
void SetEditor(QDateEdit* Editor, TDateTime Value, TDateTime Unset)
{
    // setDate would emit dateChanged, and the change handler could write the shown date into the
    // copy as if the user had entered it. A value of 0 would so turn into the planning period's
    // date just by being displayed.
    const QSignalBlocker block(Editor);
    Editor->setDate(DateTimeToQDate(Value != 0 ? Value : Unset));
}

}  // namespace

// Two separate base classes carry a record. The pointer leads to the item's own record, so a
// commit through it changes the item, and it must not outlive the item.
TOperationRestrictionData* OperationRestrictionOf(TKVBaseData* Item)
{
    if (auto* unit = dynamic_cast<TPeriodRestrictedBaseData*>(Item)) return &unit->RestrictionRecord();
    if (auto* carrierBound = dynamic_cast<TPeriodRestrictedEUnitData*>(Item)) return &carrierBound->RestrictionRecord();
    return nullptr;
}

TRestrictedPeriodControlsFrame::TRestrictedPeriodControlsFrame(QObject* Owner)
    : QWidget(HostContainer(Owner)), fControlInterface(dynamic_cast<IPeriodRestrictedUI*>(Owner))
{
    fUpdatingData = true;
    fPeriodSettings = std::make_unique<TOperationRestrictionData>();
    setObjectName(QStringLiteral("RestrictedPeriodControlsFrame"));
    resize(412, 101);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    chbEnabled = new QCheckBox(QStringLiteral("Restricted period"), this);
    chbEnabled->setObjectName(QStringLiteral("chbEnabled"));
    l->addWidget(chbEnabled);
    panBody = new QWidget(this);
    panBody->setObjectName(QStringLiteral("panBody"));
    auto* g = new QGridLayout(panBody);
    g->setContentsMargins(0, 0, 0, 0);
    cxLabel1 = new QLabel(QStringLiteral("From"), panBody);
    deFrom = new QDateEdit(panBody);
    deFrom->setObjectName(QStringLiteral("deFrom"));
    deFrom->setCalendarPopup(true);
    deFrom->setDisplayFormat(DateEditFormat());
    chbFrom = new QCheckBox(QStringLiteral("Use start of planning period"), panBody);
    chbFrom->setObjectName(QStringLiteral("chbFrom"));
    cxLabel2 = new QLabel(QStringLiteral("To"), panBody);
    deTo = new QDateEdit(panBody);
    deTo->setObjectName(QStringLiteral("deTo"));
    deTo->setCalendarPopup(true);
    deTo->setDisplayFormat(DateEditFormat());
    chbTo = new QCheckBox(QStringLiteral("Use end of planning period"), panBody);
    chbTo->setObjectName(QStringLiteral("chbTo"));
    g->addWidget(cxLabel1, 0, 0);
    g->addWidget(deFrom, 0, 1);
    g->addWidget(chbFrom, 1, 1);
    g->addWidget(cxLabel2, 0, 2);
    g->addWidget(deTo, 0, 3);
    g->addWidget(chbTo, 1, 3);
    l->addWidget(panBody);
    panBody->setVisible(false);

    // The container takes the frame's height through its layout, also while the body
    // shows and hides.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (QWidget* container = parentWidget()) {
        if (container->layout()) container->layout()->addWidget(this);
        container->show();
    }
    fOwnerForm = dynamic_cast<TKVBaseForm*>(Owner);
    // Both calls reach the host through Changed before the item is loaded and before the
    // constructor returns. The first keeps the copy's start because fUpdatingData is set; the
    // second does not look at the flag and takes at least the planning period's end, which stays
    // when LoadItem finds no record.
    deFromPropertiesChange(PlanStart());
    deToPropertiesChange(PlanEnd());
    LoadItem();
    fUpdatingData = false;

    // clicked is not emitted by setChecked, so the setters can set the boxes without running these
    // handlers again.
    connect(chbEnabled, &QCheckBox::clicked, this, [this] { chbEnabledClick(); });
    connect(chbFrom, &QCheckBox::clicked, this, [this] { chbFromClick(); });
    connect(chbTo, &QCheckBox::clicked, this, [this] { chbToClick(); });
    connect(deFrom, &QDateEdit::dateChanged, this, [this](QDate d) { deFromPropertiesChange(QDateToDateTime(d)); });
    connect(deTo, &QDateEdit::dateChanged, this, [this](QDate d) { deToPropertiesChange(QDateToDateTime(d)); });
}

// Closing the form without its write (Cancel) leaves the item as it was: the copy
// goes with the frame.
TRestrictedPeriodControlsFrame::~TRestrictedPeriodControlsFrame() = default;

TKVBaseData* TRestrictedPeriodControlsFrame::OwnerItem() const { return fOwnerForm ? fOwnerForm->Data() : nullptr; }

// An item without a record leaves the widgets and the copy as they are; the null fData then makes
// SetData do nothing.
void TRestrictedPeriodControlsFrame::LoadItem()
{
    fDataItem = OwnerItem();
    fData = OperationRestrictionOf(fDataItem);
    if (!fData) {
        fDataItem = nullptr;
        return;
    }
    fData->AssignTo(*fPeriodSettings);
    panBody->setVisible(fPeriodSettings->GetRestrictionEnabled());
    chbEnabled->setChecked(fPeriodSettings->GetRestrictionEnabled());
    chbFrom->setChecked(fPeriodSettings->GetOperationalFromPlanPeriod());
    chbTo->setChecked(fPeriodSettings->GetOperationalToPlanPeriod());
    deFrom->setEnabled(!fPeriodSettings->GetOperationalFromPlanPeriod());
    deTo->setEnabled(!fPeriodSettings->GetOperationalToPlanPeriod());
    ShowFrom(fPeriodSettings->GetOperationalFrom());
    ShowTo(fPeriodSettings->GetOperationalTo());
}

void TRestrictedPeriodControlsFrame::FormShowsData()
{
    fUpdatingData = true;
    LoadItem();
    fUpdatingData = false;
}

// FFromValue keeps the raw date, also 0, while the editor shows the planning period's start in its
// place.
void TRestrictedPeriodControlsFrame::ShowFrom(TDateTime Value)
{
    FFromValue = Value;
    SetEditor(deFrom, Value, PlanStart());
}

void TRestrictedPeriodControlsFrame::ShowTo(TDateTime Value)
{
    FToValue = Value;
    SetEditor(deTo, Value, PlanEnd());
}

void TRestrictedPeriodControlsFrame::Changed()
{
    if (fControlInterface) fControlInterface->OnOperationRestrictionsChanged(this);
}

const TOperationRestrictionData& TRestrictedPeriodControlsFrame::PeriodSettings()
{
    if (!fPeriodSettings->GetRestrictionEnabled()) {
        fPeriodSettings->SetOperationalFrom(0);
        fPeriodSettings->SetOperationalTo(0);
    }
    return *fPeriodSettings;
}

// Takes the date as given: no limit against the end and no call to the host, unlike
// deFromPropertiesChange.
void TRestrictedPeriodControlsFrame::SetFromDate(TDateTime Value)
{
    fPeriodSettings->SetOperationalFrom(Value);
    ShowFrom(Value);
}

void TRestrictedPeriodControlsFrame::SetToDate(TDateTime Value)
{
    fPeriodSettings->SetOperationalTo(Value);
    ShowTo(Value);
}

void TRestrictedPeriodControlsFrame::SetRestrictionEnabled(bool Value)
{
    fPeriodSettings->SetRestrictionEnabled(Value);
    panBody->setVisible(Value);
    chbEnabled->setChecked(Value);
}

void TRestrictedPeriodControlsFrame::SetUsePlanPeriodStart(bool Value)
{
    fPeriodSettings->SetOperationalFromPlanPeriod(Value);
    chbFrom->setChecked(Value);
    deFrom->setEnabled(!Value);
    // The date moves through the change handler, so the host hears of it there; chbFromClick then
    // tells it once more.
    if (Value) deFromPropertiesChange(PlanStart());
}

void TRestrictedPeriodControlsFrame::SetUsePlanPeriodEnd(bool Value)
{
    fPeriodSettings->SetOperationalToPlanPeriod(Value);
    chbTo->setChecked(Value);
    deTo->setEnabled(!Value);
    if (Value) deToPropertiesChange(PlanEnd());
}

// A start after the end is pulled back to it: with the end on 20 March, 25 March becomes 20 March.
void TRestrictedPeriodControlsFrame::deFromPropertiesChange(TDateTime Entered)
{
    const TDateTime value =
        fUpdatingData ? fPeriodSettings->GetOperationalFrom() : std::min(Entered, fPeriodSettings->GetOperationalTo());
    ShowFrom(value);
    fPeriodSettings->SetOperationalFrom(value);
    Changed();
}

// An end before the start moves up to it: with the start on 10 March, 5 March becomes 10 March.
// The start counts both as the copy holds it and as the editor last got it.
void TRestrictedPeriodControlsFrame::deToPropertiesChange(TDateTime Entered)
{
    const TDateTime value = std::max({Entered, fPeriodSettings->GetOperationalFrom(), FFromValue});
    ShowTo(value);
    fPeriodSettings->SetOperationalTo(value);
    Changed();
}

void TRestrictedPeriodControlsFrame::chbEnabledClick()
{
    SetRestrictionEnabled(chbEnabled->isChecked());
    if (RestrictionEnabled()) {
        // The body was hidden: it shows the copy's dates before the planning period moves in.
        ShowFrom(fPeriodSettings->GetOperationalFrom());
        ShowTo(fPeriodSettings->GetOperationalTo());
        if (fPeriodSettings->GetOperationalFrom() == fPeriodSettings->GetOperationalTo()) {
            // The end goes first. With both dates at 0, a start entered now would be cut to
            // min(start, 0) = 0; once the end is the planning period's, the start fits below it.
            deToPropertiesChange(PlanEnd());
            deFromPropertiesChange(PlanStart());
        } else {
            // Differing dates keep their end and only the start moves, at most up to that end.
            deFromPropertiesChange(PlanStart());
        }
    }
    Changed();
}

void TRestrictedPeriodControlsFrame::chbFromClick()
{
    SetUsePlanPeriodStart(chbFrom->isChecked());
    Changed();
}

void TRestrictedPeriodControlsFrame::chbToClick()
{
    SetUsePlanPeriodEnd(chbTo->isChecked());
    Changed();
}

void TRestrictedPeriodControlsFrame::SetData()
{
    // The form may show another item by now: only the one loaded takes the copy.
    TKVBaseData* item = OwnerItem();
    // The last test compares addresses, so a record replaced since loading is not written either.
    if (!fData || !item || item != fDataItem || OperationRestrictionOf(item) != fData) return;
    fPeriodSettings->CommitTo(*fData);
}

void RegisterRestrictedPeriodFrame()
{
    FormDataRegister().RegisterInterfacedUI(
        {QStringLiteral("TRestrictedPeriodControlsFrame"), QStringLiteral("IOperationRestrictionData"),
         [](TKVBaseData* Item) { return OperationRestrictionOf(Item) != nullptr; },
         [](QObject* Owner) -> QObject* { return new TRestrictedPeriodControlsFrame(Owner); }});
}

}  // namespace kx
