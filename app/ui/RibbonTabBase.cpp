/*
 * Joins ribbon items to the code that acts on them. A TKXBarEditItem wraps one editor widget and
 * keeps its value in FValue; input that is posted and values set by the program both pass through
 * SetEditValue, which converts, stores and shows the value and fires OnChange if it changed. A
 * control group finds the items of its ribbon group by name and attaches handlers to them; the
 * sync groups turn a change into a procedure run on entries of KVMainList. Tab instances own
 * control groups and enter themselves in a shared list, through which they are found by id and
 * deleted.
 */
#include "app/ui/RibbonTabBase.h"

#include "app/ui/KXRibbon.h"
#include "foundation/DateFormats.h"
#include "document/KVMain.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QAbstractItemView>

#include <algorithm>
#include <cmath>

namespace kx {

// --- edit items --------------------------------------------------------------------------

namespace {

bool IsNumberKind(TBarEditKind K) { return K == TBarEditKind::ekSpin || K == TBarEditKind::ekCurrency; }

// A typed text as a number when it reads as one, else the text itself.
QVariant ParsedNumber(const QString& Text)
{
    double v = 0;
    if (TryStrToFloat(Text.trimmed(), v)) return v;
    return Text;
}

}  // namespace

TKXBarEditItem::TKXBarEditItem(TBarEditKind Kind, const QString& Name, const QString& Caption, QWidget* parent)
    : QWidget(parent), FKind(Kind)
{
    setObjectName(Name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    if (Kind != TBarEditKind::ekCheckBox) {
        FCaption = new QLabel(Caption, this);
        // An empty caption takes no room in the row. A label item keeps its caption widget even
        // then, as it has no editor beside it.
        FCaption->setVisible(!Caption.isEmpty() || Kind == TBarEditKind::ekLabel);
        row->addWidget(FCaption);
    }
    switch (Kind) {
    case TBarEditKind::ekCheckBox:
        FCheck = new QCheckBox(Caption, this);
        FEditor = FCheck;
        // The start value already has the type that SetEditValue converts to for this kind, here
        // and in the cases below. Setting false on a new check box therefore counts as no change.
        FValue = false;
        // The signal clicked comes from the user only, not from setChecked, so ShowValue can set
        // the box without coming back here.
        connect(FCheck, &QCheckBox::clicked, this, [this](bool On) { SetEditValue(On); });
        break;
    case TBarEditKind::ekCombo:
        FCombo = new QComboBox(this);
        // Always editable underneath, so that a value outside the list can be shown; a
        // fixed list takes no typing.
        FCombo->setEditable(true);
        // Typed text must not be added to the widget's list by Enter: ShowValue compares that list
        // with the item's own texts and would rebuild it.
        FCombo->setInsertPolicy(QComboBox::NoInsert);
        FCombo->lineEdit()->setReadOnly(true);
        FEditor = FCombo;
        FValue = QString();
        connect(FCombo, &QComboBox::activated, this, [this](int Index) {
            if (!FShowing) UserChoseText(FCombo->itemText(Index));
        });
        // Leaving the field without a new text posts nothing, because the text is first compared
        // with the stored value.
        connect(FCombo->lineEdit(), &QLineEdit::editingFinished, this, [this] {
            if (!FShowing && !FCombo->lineEdit()->isReadOnly() && FCombo->currentText() != FValue.toString())
                UserChoseText(FCombo->currentText());
        });
        FCombo->installEventFilter(this);
        FCombo->lineEdit()->installEventFilter(this);
        break;
    case TBarEditKind::ekSpin:
    case TBarEditKind::ekCurrency:
        FLine = new QLineEdit(this);
        FEditor = FLine;
        FValue = 0.0;
        // Typing only announces itself here. The value changes when a handler calls
        // PostTypedValue, which BindItem arranges according to its PostMode.
        connect(FLine, &QLineEdit::textEdited, this, [this] { Fire(OnCurChange); });
        connect(FLine, &QLineEdit::editingFinished, this, [this] { Fire(OnExit); });
        FLine->installEventFilter(this);
        break;
    case TBarEditKind::ekDateTime:
        FDate = new QDateTimeEdit(this);
        // Zone-free: the project's times, never moved by the machine's clock changes.
        FDate->setTimeSpec(Qt::UTC);
        FDate->setCalendarPopup(true);
        FDate->setDisplayFormat(DateEditFormat(false));
        FEditor = FDate;
        FValue = 0.0;
        // Unlike clicked or textEdited, dateTimeChanged also fires when the program sets the date,
        // so FShowing has to keep ShowValue from posting its own output.
        connect(FDate, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& V) {
            if (!FShowing) SetEditValue(QDateTimeToDateTime(V));
        });
        break;
    case TBarEditKind::ekLabel: break;
    }
    if (FEditor) row->addWidget(FEditor);
    ShowValue();
}

QString TKXBarEditItem::Caption() const { return FCheck ? FCheck->text() : FCaption ? FCaption->text() : QString(); }

void TKXBarEditItem::SetCaption(const QString& Text)
{
    if (FCheck) FCheck->setText(Text);
    else if (FCaption) {
        FCaption->setText(Text);
        FCaption->setVisible(!Text.isEmpty() || FKind == TBarEditKind::ekLabel);
    }
}


// The one place where FValue changes after construction. OnChange comes last, so its handler
// already finds the new value stored and, unless typed text is being kept, shown.
void TKXBarEditItem::SetEditValue(const QVariant& Value)
{
    QVariant v = Value;
    switch (FKind) {
    case TBarEditKind::ekCheckBox: v = Value.toBool(); break;
    case TBarEditKind::ekCombo: v = Value.toString(); break;
    case TBarEditKind::ekDateTime: v = Value.toDouble(); break;
    case TBarEditKind::ekLabel: break;
    case TBarEditKind::ekSpin:
    case TBarEditKind::ekCurrency:
        if (v.typeId() == QMetaType::QString) v = ParsedNumber(v.toString());
        else v = v.toDouble();
        // Limits apply only when MaxValue lies above MinValue, so equal limits mean no limit. Text
        // that is no number stays text and is not clamped.
        if (v.typeId() == QMetaType::Double && MaxValue > MinValue)
            v = std::clamp(v.toDouble(), MinValue, MaxValue);
        break;
    }
    // The type is compared too, so going from a text to a number counts as a change.
    const bool same = v.typeId() == FValue.typeId() && v == FValue;
    // A posted text stays as typed ("0." goes on to "0.5"); a changed value shows itself.
    const bool keepTyped = FPostingTyped && v == ParsedNumber(FLine ? FLine->text() : QString());
    FPostingTyped = false;
    FValue = v;
    if (!keepTyped) ShowValue();
    if (!same) Fire(OnChange);
}

// Reads what the editor holds now, posted or not. An untouched line gives FValue instead of its
// text, since the display format may have dropped digits: 1.234 shown as "1.23" would otherwise
// come back as 1.23.
QVariant TKXBarEditItem::CurEditValue() const
{
    if (FCheck) return FCheck->isChecked();
    if (FCombo) return FCombo->currentText();
    if (FLine) return FLine->isModified() ? ParsedNumber(FLine->text()) : FValue;
    if (FDate) return QDateTimeToDateTime(FDate->dateTime());
    return FValue;
}

void TKXBarEditItem::PostTypedValue()
{
    // Only a line edit has half-typed text to protect. SetEditValue clears the flag again, so it
    // covers this one call.
    FPostingTyped = FLine != nullptr;
    SetEditValue(CurEditValue());
}

// A value that does not convert to a number, such as free text in a spin item, counts as 0.
double TKXBarEditItem::NumberValue() const
{
    bool ok = false;
    const double v = FValue.toDouble(&ok);
    return ok ? v : 0.0;
}

// The value itself stays. With no items of its own left, a combo falls back to the FRepository
// list if there is one.
void TKXBarEditItem::ClearItems()
{
    FItems.clear();
    FIds.clear();
    ShowValue();
}

void TKXBarEditItem::AddItem(const QString& Text, uint32_t Id)
{
    FItems << Text;
    FIds.push_back(Id);
    ShowValue();
}

void TKXBarEditItem::SetItems(const QStringList& Texts, const std::vector<uint32_t>& Ids)
{
    FItems = Texts;
    FIds = Ids;
    // Keeps one id per text: missing ids become 0 and surplus ones are dropped. Three texts with
    // the single id 7 give 7, 0, 0.
    FIds.resize(size_t(Texts.size()), 0);
    ShowValue();
}

// 0 stands both for an index out of range and for an item that was given no id.
uint32_t TKXBarEditItem::ItemId(int Index) const
{
    return Index >= 0 && size_t(Index) < FIds.size() ? FIds[size_t(Index)] : 0;
}

void TKXBarEditItem::SetEditable(bool Value)
{
    if (FCombo) FCombo->lineEdit()->setReadOnly(!Value);
}

void TKXBarEditItem::SetDisplayFormat(const QString& Format)
{
    FDisplayFormat = Format;
    // The search is case-sensitive, so only a lower-case "hh" in the format switches the editor's
    // own format.
    if (FDate) FDate->setDisplayFormat(DateEditFormat(Format.contains(QLatin1String("hh"))));
    ShowValue();
}

QString TKXBarEditItem::DisplayText() const
{
    if (FKind == TBarEditKind::ekDateTime)
        return FormatDateTime(FDisplayFormat.isEmpty() ? QStringLiteral("ddddd") : FDisplayFormat, FValue.toDouble());
    if (IsNumberKind(FKind)) {
        // A number format fits only a double; text that did not parse is returned as it is.
        if (FValue.typeId() != QMetaType::Double) return FValue.toString();
        return FDisplayFormat.isEmpty() ? FloatToStr(FValue.toDouble()) : FormatFloat(FDisplayFormat, FValue.toDouble());
    }
    return FValue.toString();
}

void TKXBarEditItem::SetEditWidth(int Width)
{
    FEditWidth = Width;
    if (FEditor) FEditor->setFixedWidth(Width);
}

// Brings the editor in line with FValue. FShowing is up meanwhile, so the signals this causes are
// not taken for user input.
void TKXBarEditItem::ShowValue()
{
    FShowing = true;
    if (FCheck) FCheck->setChecked(FValue.toBool());
    if (FCombo) {
        const QStringList& shown = FItems.isEmpty() && FRepository ? *FRepository : FItems;
        QStringList now;
        for (int i = 0; i < FCombo->count(); ++i) now << FCombo->itemText(i);
        // The widget's list is refilled only when the texts differ, which spares an unchanged list
        // a clear and refill on each new value.
        if (now != shown) {
            FCombo->clear();
            FCombo->addItems(shown);
        }
        const int i = shown.indexOf(FValue.toString());
        if (i >= 0) FCombo->setCurrentIndex(i);
        // Set after the index, because choosing an index also writes the edit text. This way a
        // value outside the list is still shown.
        FCombo->setEditText(FValue.toString());
    }
    if (FLine) {
        // A focused field shows the plain number for editing, an unfocused one the formatted text.
        FLine->setText(FLine->hasFocus() ? (FValue.typeId() == QMetaType::Double ? FloatToStr(FValue.toDouble())
                                                                                   : FValue.toString())
                                         : DisplayText());
        FLine->setModified(false);
    }
    if (FDate) FDate->setDateTime(DateTimeToQDateTime(FValue.toDouble()));
    FShowing = false;
}

// OnValidate can refuse the text by clearing accept. The editor then returns to the stored value,
// and OnChange does not fire.
void TKXBarEditItem::UserChoseText(const QString& Text)
{
    bool accept = true;
    if (OnValidate) OnValidate(this, Text, accept);
    if (!accept) {
        ShowValue();
        return;
    }
    SetEditValue(Text);
}

bool TKXBarEditItem::eventFilter(QObject* Watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && (Watched == FLine || Watched == FCombo)) {
        // Runs before the text is set, so a value changed by the OnEnter handler is the one shown
        // for editing.
        Fire(OnEnter);
        if (FLine && !FLine->isModified()) {
            FShowing = true;
            FLine->setText(FValue.typeId() == QMetaType::Double ? FloatToStr(FValue.toDouble()) : FValue.toString());
            FLine->setModified(false);
            FShowing = false;
        }
    } else if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) && FCombo &&
               Watched == FCombo->lineEdit() && FCombo->lineEdit()->isReadOnly() && FCombo->isEnabled() &&
               static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        // A fixed list opens on a click into its text as on its arrow: the text takes no
        // typing. Opened on the release: a release outside an open list closes it.
        if (e->type() == QEvent::MouseButtonRelease && !FCombo->view()->isVisible()) {
            FCombo->setFocus(Qt::MouseFocusReason);
            FCombo->showPopup();
        }
        // The press is swallowed along with the release, so the line edit never sees half a click.
        return true;
    } else if (e->type() == QEvent::FocusOut && Watched == FLine && !FLine->isModified()) {
        ShowValue();
    } else if (e->type() == QEvent::KeyPress && Watched == FLine) {
        // Up and down step the number as the spin buttons would.
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const double v = NumberValue() + (key == Qt::Key_Up ? Increment : -Increment);
            // Rounding to nine decimals removes binary residue: 0.2 stepped by 0.1 gives 0.3, not
            // 0.30000000000000004. SetEditValue then applies the limits.
            SetEditValue(std::round(v * 1e9) / 1e9);
            return true;
        }
    }
    return QWidget::eventFilter(Watched, e);
}

// --- control groups -------------------------------------------------------------------------

TRibbonControlsGroup::TRibbonControlsGroup(TKXRibbonGroup* RibbonGroup, TNotifyEvent OnChanged)
    : onChanged(std::move(OnChanged)), FRibbonGroup(RibbonGroup)
{
}

TRibbonControlsGroup::~TRibbonControlsGroup()
{
    // Items outlive the group when the ribbon stays; they must not call into it any more.
    if (!FRibbonGroup) return;
    for (QWidget* w : FRibbonGroup->Items())
        if (auto* e = qobject_cast<TKXBarEditItem*>(w)) {
            // The stored handler may hold a pointer to the group, as the one made by
            // TSyncRibbonControlsGroup does.
            e->OnChange = nullptr;
            e->OnCurChange = nullptr;
            e->OnExit = nullptr;
            e->OnEnter = nullptr;
            e->OnValidate = nullptr;
        }
}

void TRibbonControlsGroup::EnableItems(bool Enable)
{
    if (!FRibbonGroup) return;
    for (QWidget* w : FRibbonGroup->Items()) w->setEnabled(Enable);
}

// Names match without regard to case and the first match wins. A missing item gives null here,
// while NeedItem throws.
QWidget* TRibbonControlsGroup::FindItem(const QString& Name) const
{
    if (!FRibbonGroup) return nullptr;
    for (QWidget* w : FRibbonGroup->Items())
        if (w->objectName().compare(Name, Qt::CaseInsensitive) == 0) return w;
    return nullptr;
}

QWidget* TRibbonControlsGroup::NeedItem(const QString& Name) const
{
    QWidget* w = FindItem(Name);
    if (!w)
        throw ERibbonItemMissing(QStringLiteral("The ribbon group \"%1\" has no item \"%2\"")
                                     .arg(FRibbonGroup ? FRibbonGroup->Caption() : QString(), Name));
    return w;
}

// Attaches the group's handler to an edit item; other widgets are returned unbound. PostMode 1
// posts at each keystroke, 2 when editing ends: typing "12" into an empty spin item posts 1 and
// then 12 in the first mode, only 12 in the second.
QWidget* TRibbonControlsGroup::BindItem(const QString& Name, bool BindEditEvents, int PostMode)
{
    QWidget* w = NeedItem(Name);
    auto* e = qobject_cast<TKXBarEditItem*>(w);
    if (!e) return w;
    // The handler is copied at this moment, so onChanged must be set before items are bound. A
    // later change to it does not reach them.
    if (onChanged) e->OnChange = [h = onChanged](TKXBarEditItem* Sender) { h(Sender); };
    else e->OnChange = nullptr;
    if (onChanged && BindEditEvents) {
        if (PostMode == 1) e->OnCurChange = &TRibbonControlsGroup::PostCurrentEditValue;
        else if (PostMode == 2) e->OnExit = &TRibbonControlsGroup::PostCurrentEditValue;
    }
    if (e->Kind() == TBarEditKind::ekCombo) e->ImmediateDropDownWhenActivated = true;
    return w;
}

TKXBarEditItem* TRibbonControlsGroup::BindEditItem(const QString& Name, bool BindEditEvents, int PostMode)
{
    auto* e = qobject_cast<TKXBarEditItem*>(BindItem(Name, BindEditEvents, PostMode));
    if (!e) throw ERibbonItemMissing(QStringLiteral("The ribbon item \"%1\" is no edit item").arg(Name));
    return e;
}

void TRibbonControlsGroup::PostCurrentEditValue(TKXBarEditItem* Sender)
{
    if (Sender) Sender->PostTypedValue();
}

TSyncRibbonControlsGroup::TSyncRibbonControlsGroup(TKXRibbonGroup* RibbonGroup, TKVMainSyncProcedure OnChangeProcedure)
    : TRibbonControlsGroup(RibbonGroup), onChangeProcedure(std::move(OnChangeProcedure))
{
    // Set in the constructor body, before any item can be bound. The lambda keeps this, so the
    // group must stay at its address.
    onChanged = [this](QObject* Sender) { ItemChanged(Sender); };
}

void TSyncRibbonControlsGroup::ItemChanged(QObject*)
{
    if (!onChangeProcedure) return;
    TKVMainList& list = KVMainList();
    for (int32_t i = 0; i < list.Count(); ++i) onChangeProcedure(*list.Items(i));
}

TOptionalSyncControlsGroup::TOptionalSyncControlsGroup(TKXRibbonGroup* RibbonGroup,
                                                       TKVMainSyncProcedure OnChangeProcedure,
                                                       TDataModInAltFunc ModInAlt)
    : TSyncRibbonControlsGroup(RibbonGroup, std::move(OnChangeProcedure)), ModInAltFunc(std::move(ModInAlt))
{
}

// Suppose A, B and C are listed and ModInAltFunc holds only for C. With C current, the procedure
// runs on C alone; with A current, or with none, it runs on A and B.
void TOptionalSyncControlsGroup::ItemChanged(QObject* Sender)
{
    if (!onChangeProcedure) return;
    if (!ModInAltFunc) {
        TSyncRibbonControlsGroup::ItemChanged(Sender);
        return;
    }
    TKVMain* current = CurrentKVMain();
    if (current && ModInAltFunc(*current)) {
        onChangeProcedure(*current);
        return;
    }
    TKVMainList& list = KVMainList();
    for (int32_t i = 0; i < list.Count(); ++i)
        if (!ModInAltFunc(*list.Items(i))) onChangeProcedure(*list.Items(i));
}

// --- tab instances -----------------------------------------------------------------------------

namespace {

// Created on first use, so it exists before the first instance enters itself, even one built
// during static initialization.
std::vector<TRibbonTabInstance*>& TabInstances()
{
    static std::vector<TRibbonTabInstance*> list;
    return list;
}

}  // namespace

TRibbonTabInstance::TRibbonTabInstance() { TabInstances().push_back(this); }

// The groups go first, while the instance is still listed, and then it takes itself off the list.
TRibbonTabInstance::~TRibbonTabInstance()
{
    ReleaseControlGroups();
    auto& list = TabInstances();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The returned index stays valid until ReleaseControlGroups, since groups are only appended and
// never removed singly.
int32_t TRibbonTabInstance::AddControlGroup(std::unique_ptr<TRibbonControlsGroup> Group)
{
    FControlGroups.push_back(std::move(Group));
    return int32_t(FControlGroups.size()) - 1;
}

void TRibbonTabInstance::ReleaseControlGroups()
{
    // In array order, as they were added.
    for (auto& g : FControlGroups) g.reset();
    FControlGroups.clear();
}

// The search runs to the end, so the newest of several instances with the same id is returned, or
// null if there is none.
TRibbonTabInstance* FindRibbonTabInstance(int32_t Id)
{
    TRibbonTabInstance* found = nullptr;
    for (TRibbonTabInstance* t : TabInstances())
        if (t->TabID() == Id) found = t;
    return found;
}

// Deletes the newest instance first. Each destructor takes its own entry off the list, which is
// what ends the loop, so the listed instances must have been made with new.
void FreeRibbonTabInstances()
{
    auto& list = TabInstances();
    while (!list.empty()) delete list.back();
}

}  // namespace kx
