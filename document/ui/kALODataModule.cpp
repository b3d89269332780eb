/*
 * Builds a table of named editor items and unit lists once, in the TkAloDM constructor, and hands
 * out widgets and lookups from it. Each item is a copy of a style preset, changed by a small
 * adjusting function and stored under its own name. CreateEditor turns an item into a widget and
 * ties its validator to the end of an entry; the validator returns a TValidation, which decides
 * both the text left in the field and the message shown. The unit functions translate between the
 * key that is stored and the text that is shown, on a list or on a combo box filled from one.
 */
#include "document/ui/kALODataModule.h"

#include "foundation/QELDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

namespace kx {

namespace {

// Grouping marks are dropped wherever they stand, so with a comma as separator "1,234.5" is parsed
// as 1234.5. The result is for parsing; the validators give back the text as typed.
QString WithoutThousands(const QString& Typed, const TFormatSettings& Fs)
{
    QString s = Typed;
    s.remove(Fs.ThousandSeparator);
    return s;
}

// Error stays false although the value was refused: Replaced tells the caller to change the field,
// and Message tells the user why.
TValidation Replace(const QString& Value, const QString& ErrorText, const QString& Message)
{
    TValidation v;
    v.DisplayValue = Value;
    v.Replaced = true;
    v.ErrorText = ErrorText;
    v.Error = false;
    v.Message = Message;
    return v;
}

// Replaced keeps its default of false, so the editor's text is left untouched, grouping marks
// included.
TValidation Accept(const QString& Typed)
{
    TValidation v;
    v.DisplayValue = Typed;
    return v;
}

}  // namespace

TValidation ValidateFloat1(const QString& Typed, const TFormatSettings& Fs)
{
    double d = 0;
    if (TryStrToFloat(WithoutThousands(Typed, Fs), d, Fs)) return Accept(Typed);
    return Replace(QStringLiteral("0"), QString(),
                   Format(QStringLiteral("Invalid value: %s , only numbers allowed"), {Typed}));
}

// Zero passes, since the test is d < 0. Text that is no number and a negative number both become
// "0", but they differ in message, and the negative one also fills ErrorText.
TValidation ValidateFloat1PositiveOnly(const QString& Typed, const TFormatSettings& Fs)
{
    double d = 0;
    if (!TryStrToFloat(WithoutThousands(Typed, Fs), d, Fs))
        return Replace(QStringLiteral("0"), QString(), QStringLiteral("Invalid"));
    if (d < 0) {
        const QString text = QStringLiteral("Only positive value allowed");
        return Replace(QStringLiteral("0"), text, text);
    }
    return Accept(Typed);
}

// A value outside the range goes to the nearest bound: -5 becomes "0" and 150 becomes "100", while
// 0 and 100 themselves pass. Unlike the two validators above, this one parses the text without
// taking out grouping marks.
TValidation ValidatePercentage(const QString& Typed, const TFormatSettings& Fs)
{
    double d = 0;
    if (!TryStrToFloat(Typed, d, Fs)) return Replace(QStringLiteral("0"), QString(), QStringLiteral("Invalid"));
    if (d < 0) {
        const QString text = Format(QStringLiteral("Lower boundary of %s exceeded"), {QStringLiteral("0")});
        return Replace(QStringLiteral("0"), text, text);
    }
    if (d > 100) {
        const QString text = Format(QStringLiteral("Upper boundary of %s exceeded"), {QStringLiteral("100")});
        return Replace(QStringLiteral("100"), text, text);
    }
    return Accept(Typed);
}

// There is no substitute date, so a refused entry leaves the field empty.
TValidation ValidateDate(const QString& Typed, const TFormatSettings& Fs)
{
    TDateTime d = 0;
    if (TryStrToDate(Typed, d, Fs)) return Accept(Typed);
    const QString text = QStringLiteral("Invalid date");
    return Replace(QString(), text, text);
}

// This one warns and keeps the text. A formula that does not parse as a number passes silently; a
// plain number such as 3000000000 brings up the message but stays in the field.
TValidation ValidateFormulaText(const QString& Typed, const TFormatSettings& Fs)
{
    TValidation v = Accept(Typed);
    double d = 0;
    if (TryStrToFloat(Typed, d, Fs) && (d < -2147483647.0 || d > 2147483647.0))
        v.Message = QStringLiteral("Priority out of range");
    return v;
}

TkAloDM::TkAloDM()
{
    const TQELStylesDM& styles = TQELStylesDM::Instance();
    // Each item starts from the styles module's preset of its kind and decimals.
    auto add = [&](const char* Name, const char* Base, auto&& Adjust) {
        // The item is a fresh copy, so changes made by Adjust never reach the styles module. If
        // the base preset is missing, the item starts from a default one.
        TkAloEditItem item;
        if (const TQELEditPreset* p = styles.Preset(QLatin1String(Base))) item.Preset = *p;
        item.Preset.Name = QLatin1String(Name);
        Adjust(item);
        // std::move only casts here; the key is read before the map's assignment moves the item. A
        // name added twice would keep the later item.
        FItems[item.Preset.Name] = std::move(item);
    };
    // Returns an adjusting function, which is either passed to add as it is or called first inside
    // another one that then sets further fields such as ReadOnly.
    auto number = [](int Decimals, const char* Format, bool Nullable) {
        return [=](TkAloEditItem& I) {
            I.Preset.Decimals = Decimals;
            I.Preset.DisplayFormat = QLatin1String(Format);
            I.Preset.AllowEmpty = Nullable;
            I.Preset.Alignment = Qt::AlignRight | Qt::AlignVCenter;
        };
    };
    const auto none = [](TkAloEditItem&) {};
    // The base preset is read-only text, so it has to be made editable. In a Qt input mask "0"
    // stands for an optional digit, so the field takes up to three.
    add("eInt3", "QELTextRO", [](TkAloEditItem& I) {
        I.Preset.Kind = TQELEditKind::ekText;
        I.Preset.ReadOnly = false;
        I.Mask = QStringLiteral("000");
    });
    add("eFloat_2", "QELFloat2Dec", number(2, ",0.00; -,0.00", false));
    add("eInt", "QELFloat0Dec", number(0, ",0;-,0", false));
    add("eFloat_0", "QELFloat0Dec", number(0, ",0; -,0", false));
    add("eFloat_0_ReadOnly", "QELFloat0Dec", [&](TkAloEditItem& I) {
        number(0, ",0; -,0", false)(I);
        I.Preset.ReadOnly = true;
    });
    add("eFloat_1", "QELFloat1Dec", [&](TkAloEditItem& I) {
        number(1, "0.0;-0.0", false)(I);
        I.Validator = [](const QString& T) { return ValidateFloat1(T); };
    });
    add("eFloat_1_readonly", "QELFloat1Dec", [&](TkAloEditItem& I) {
        number(1, "0.0;-0.0", false)(I);
        I.Preset.ReadOnly = true;
    });
    add("eFloat_1_PositiveOnly", "QELFloat1Dec", [&](TkAloEditItem& I) {
        number(1, "0.0;-0.0", false)(I);
        I.Preset.MinValue = -1e-13;
        I.Validator = [](const QString& T) { return ValidateFloat1PositiveOnly(T); };
    });
    add("eFloat_1_Pct", "QELFloat1Dec", [&](TkAloEditItem& I) {
        number(1, "0.0;-0.0", true)(I);
        I.Preset.MinValue = 0;
        I.MaxValue = 100;
        I.Validator = [](const QString& T) { return ValidatePercentage(T); };
    });
    add("eFloat_4", "QELFloat4Dec", number(4, "0.0000;-,0.0000", false));
    add("eFloat2_readOnly", "QELFloat2Dec", [&](TkAloEditItem& I) {
        number(2, "0.00; -,0.00", true)(I);
        I.Preset.ReadOnly = true;
    });
    // The range is carried by the item's two bounds; no validator is attached.
    add("eIntPrio", "QELFloat0Dec", [&](TkAloEditItem& I) {
        number(0, "0;-0", true)(I);
        I.Preset.ThousandSeparator = false;
        I.Preset.MinValue = -2147483647.0;
        I.MaxValue = 2147483647.0;
    });
    add("xelaPrio", "QELTextRO", none);
    add("eCbx", "QELCheckBox", [](TkAloEditItem& I) { I.Preset.ImmediatePost = true; });
    add("eLabel", "QELRightAlignLabel", [](TkAloEditItem& I) { I.Preset.Alignment = Qt::AlignLeft | Qt::AlignVCenter; });
    add("eLabelR", "QELRightAlignLabel", none);
    add("kALODateEdit", "QELTextRO", [](TkAloEditItem& I) {
        I.Preset.Kind = TQELEditKind::ekText;
        I.Preset.ReadOnly = false;
        I.Validator = [](const QString& T) { return ValidateDate(T); };
    });
    add("eFormulaText", "QELTextRO", [](TkAloEditItem& I) {
        I.Preset.Kind = TQELEditKind::ekText;
        I.Preset.ReadOnly = false;
        I.Preset.Alignment = Qt::AlignLeft | Qt::AlignVCenter;
        I.Validator = [](const QString& T) { return ValidateFormulaText(T); };
    });
    add("eFormulaEdit2", "QELTextRO", [](TkAloEditItem& I) {
        I.Preset.Kind = TQELEditKind::ekText;
        I.Preset.ReadOnly = false;
        I.Preset.Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    });

    for (const char* name : {"cboEnergyRep", "cboPowerRep", "cboTemperatureRep", "cboDistanceRep", "cboAreaRep",
                             "cboVolumenRep", "cboSpeedRep", "cboinsulationThicknessRep", "cbSelectTemplate",
                             "cboConductivityRep", "cboMassRep", "cboPowerFuelRep", "cboPowerRep2", "cboPressure",
                             "cboPressureGradient", "cboEnergyFuelRep"}) {
        const QString n = QLatin1String(name);
        const TUnitSelectionList* list = FindUnitSelectionList(n);
        // A name without a list still gets an entry with no items, so UnitItem returns null just
        // for names that are not in this loop.
        FUnitItems[n] = list ? *list : TUnitSelectionList{n, {}};
    }
    // Index 0 is January, so a month number from 1 to 12 needs 1 taken off.
    FMonths = {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
               QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
               QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
               QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
}

// The pointer leads into the map, which is filled in the constructor alone, so it stays valid as
// long as the module lives.
const TkAloEditItem* TkAloDM::Item(const QString& Name) const
{
    const auto it = FItems.find(Name);
    return it == FItems.end() ? nullptr : &it->second;
}

const TUnitSelectionList* TkAloDM::UnitItem(const QString& Name) const
{
    const auto it = FUnitItems.find(Name);
    return it == FUnitItems.end() ? nullptr : &it->second;
}

// Mask and validator apply to line edits only; a widget of another kind is returned with just its
// preset and object name.
QWidget* TkAloDM::CreateEditor(const QString& Name, QWidget* Parent) const
{
    const TkAloEditItem* item = Item(Name);
    if (!item) return nullptr;
    QWidget* w = item->Preset.CreateEditor(Parent);
    w->setObjectName(Name);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (!item->Mask.isEmpty()) edit->setInputMask(item->Mask);
        if (item->Validator) {
            // The handler holds its own copy of the validator. With edit as the context object, Qt
            // drops the connection when the editor is destroyed.
            const TValidator validate = item->Validator;
            QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, validate] {
                const TValidation v = validate(edit->text());
                // The text is corrected before the message opens, so the user sees the new value
                // beside it. setText does not emit editingFinished.
                if (v.Replaced) edit->setText(v.DisplayValue);
                ShowValidationMessage(v);
            });
        }
    }
    return w;
}

TkAloDM& kAloDM()
{
    static TkAloDM module;
    return module;
}

// An item that has a key is matched by key alone, even if its text equals the argument. With the
// item "MWh" under the key "E2", "e2" gives "MWh" and "MWh" gives nothing.
QString GetConvAbbrev(const TUnitSelectionList& Item, const QString& AConvUnitStr)
{
    QString result;
    for (const TUnitListItem& i : Item.Items) {
        if (!i.ObjectKey.isEmpty()) {
            if (i.ObjectKey.compare(AConvUnitStr, Qt::CaseInsensitive) == 0) result = i.Text;
        } else if (i.Text == AConvUnitStr) {
            result = i.Text;
        }
    }
    return result;
}

QString SetConvAbbrev(const TUnitSelectionList& Item, const QString& AEditStr)
{
    QString result;
    for (const TUnitListItem& i : Item.Items) {
        if (!i.ObjectKey.isEmpty()) {
            if (i.Text.compare(AEditStr, Qt::CaseInsensitive) == 0) result = i.ObjectKey;
        } else if (i.Text == AEditStr) {
            result = AEditStr;
        }
    }
    return result;
}

namespace {

// An item without data yields an empty key, which the lookups treat as unkeyed. A null combo box
// gives an empty list, hence an empty result.
TUnitSelectionList ListOf(const QComboBox* Combo)
{
    TUnitSelectionList l;
    for (int i = 0; Combo && i < Combo->count(); ++i)
        l.Items.push_back({Combo->itemText(i), Combo->itemData(i).toString()});
    return l;
}

}  // namespace

QString GetConvAbbrev(const QComboBox* Combo, const QString& AConvUnitStr)
{
    return GetConvAbbrev(ListOf(Combo), AConvUnitStr);
}

QString SetConvAbbrev(const QComboBox* Combo, const QString& AEditStr) { return SetConvAbbrev(ListOf(Combo), AEditStr); }

// The handler is connected last, so filling the box and selecting the first item do not call it.
// Each call with a handler adds another connection, so pass one once per combo box.
void InitUnitComboBox(QComboBox* Combo, const TUnitSelectionList& Item, const QString& AConvUnitStr,
                      const std::function<void()>& OnChange)
{
    if (!Combo) return;
    Combo->clear();
    Combo->setEditable(false);
    for (const TUnitListItem& i : Item.Items) Combo->addItem(i.Text, i.ObjectKey);
    const QString shown = GetConvAbbrev(Item, AConvUnitStr);
    const int at = Combo->findText(shown, Qt::MatchExactly);
    // An unknown key falls back to the first item; -1, no selection, is left for an empty list.
    Combo->setCurrentIndex(at >= 0 ? at : (Combo->count() > 0 ? 0 : -1));
    if (OnChange) QObject::connect(Combo, &QComboBox::currentIndexChanged, Combo, [OnChange](int) { OnChange(); });
}

// The message alone decides, not Replaced or Error, so the formula warning is shown too.
void ShowValidationMessage(const TValidation& V)
{
    if (V.Message.isEmpty()) return;
    GetQelDialogs()->ShowMessage(V.Message, QString(), false);
}

// simplified() also joins a caption broken over lines: "Price\n per  Unit" becomes "Price per
// Unit".
QString FieldValidationMessage(const QString& Field, const QString& Message)
{
    const QString field = Field.simplified();
    return field.isEmpty() ? Message : field + QStringLiteral(": ") + Message;
}

void ShowFieldValidationMessage(const QString& Field, const TValidation& V)
{
    // Tested before the field name is added, because afterwards the text would no longer be empty.
    if (V.Message.isEmpty()) return;
    GetQelDialogs()->ShowMessage(FieldValidationMessage(Field, V.Message), QString(), false);
}

}  // namespace kx
