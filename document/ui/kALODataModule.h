// The shared editor items of the data windows (kAloDM): named number, date and text
// editors on the styles module's presets, the validators some of them carry, the unit
// selection lists shown in combo boxes and the months list. The validators are plain
// functions so that grids and tests call them the same way.
#pragma once

#include "document/ConversionUnits.h"
#include "foundation/ui/QELStyleDM.h"
#include "platform/rtl/FormatSettings.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <optional>

class QComboBox;
class QWidget;

namespace kx {

// What a validator makes of a typed value: the value to show instead (when replaced),
// the error text, the error flag after the check, and the message the user is shown
// (empty: none).
struct TValidation {
    QString DisplayValue;
    bool Replaced = false;
    QString ErrorText;
    bool Error = false;
    QString Message;
};
using TValidator = std::function<TValidation(const QString& Typed)>;

TValidation ValidateFloat1(const QString& Typed, const TFormatSettings& Fs = FormatSettings());
TValidation ValidateFloat1PositiveOnly(const QString& Typed, const TFormatSettings& Fs = FormatSettings());
TValidation ValidatePercentage(const QString& Typed, const TFormatSettings& Fs = FormatSettings());
TValidation ValidateDate(const QString& Typed, const TFormatSettings& Fs = FormatSettings());
TValidation ValidateFormulaText(const QString& Typed, const TFormatSettings& Fs = FormatSettings());

// One editor item: a preset of the styles module with this item's settings, and its
// validator (empty for none).
struct TkAloEditItem {
    TQELEditPreset Preset;
    std::optional<double> MaxValue;
    QString Mask;
    TValidator Validator;
};

class TkAloDM {
public:
    TkAloDM();
    // An item by name ("eFloat_1", ...); null when unknown.
    const TkAloEditItem* Item(const QString& Name) const;
    // A unit selection list by name ("cboTemperatureRep", ...); null when unknown.
    // "cbSelectTemplate" and "cboPowerRep2" are empty.
    const TUnitSelectionList* UnitItem(const QString& Name) const;
    // "January" to "December".
    const QStringList& Months() const { return FMonths; }
    // An editor of the item, owned by Parent; its validator runs when the entry is done
    // and shows its message.
    QWidget* CreateEditor(const QString& Name, QWidget* Parent) const;

private:
    std::map<QString, TkAloEditItem> FItems;
    std::map<QString, TUnitSelectionList> FUnitItems;
    QStringList FMonths;
};

// The process-wide module, made at the first call.
TkAloDM& kAloDM();

// The text shown for a unit key: an item with a key equal to it (case ignored) gives
// its text, an item without a key whose text equals it exactly gives that text; the
// last match wins; empty when none.
QString GetConvAbbrev(const TUnitSelectionList& Item, const QString& AConvUnitStr);
// The unit key of a shown text: the reverse (texts of keyed items compared without case).
QString SetConvAbbrev(const TUnitSelectionList& Item, const QString& AEditStr);
// Gives a combo box the items of a unit list (each text with its key as item data),
// the change handler when given, and selects the key's item (the first when none).
void InitUnitComboBox(QComboBox* Combo, const TUnitSelectionList& Item, const QString& AConvUnitStr,
                      const std::function<void()>& OnChange = {});
// The same lookups on a combo box filled by InitUnitComboBox.
QString GetConvAbbrev(const QComboBox* Combo, const QString& AConvUnitStr);
QString SetConvAbbrev(const QComboBox* Combo, const QString& AEditStr);

// Shows a validator's message (when it has one) in a message box.
void ShowValidationMessage(const TValidation& V);
// The same for the entry of a named field: the message says which field refused it
// ("Price per Unit: Invalid value: abc , only numbers allowed"). Windows that keep the
// previous value on a refusal show it this way, so the user knows what was not taken.
QString FieldValidationMessage(const QString& Field, const QString& Message);
void ShowFieldValidationMessage(const QString& Field, const TValidation& V);

}  // namespace kx
