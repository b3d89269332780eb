// The steps a user takes in the program's windows, with the keyboard and the mouse as
// Qt's test input gives them: a unit added from the units grid's "Production unit" menu
// and entered in the editor the program opens for it, its fields typed, OK pressed. The
// example projects and the window tests share them. A step that cannot be taken (a
// field missing, a number the field does not take, a window that does not come or asks
// something) throws, naming the step and the field.
#pragma once

#include "document/KVMain.h"

#include <QtCore/QString>

#include <functional>
#include <utility>
#include <vector>

class QAbstractButton;
class QAbstractSpinBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QWidget;

namespace kx {
class TCheckComboBox;
class TEnergyUnits;
class TEUProductionUnit;
}  // namespace kx

namespace kx::examples {

// Runs Enter on the modal window that Open shows (Open returns when the window has
// closed). Throws when no window came within the wait, when Enter threw (the window
// is closed then), when the window stayed open after Enter, or when another window
// showed up in front of it (a message, a question): its text is the reason.
void InModalWindow(const std::function<void()>& Open, const std::function<void(QWidget*)>& Enter,
                   const QString& What);

// The field's text replaced by Text as typed: a click into the field, select all, the
// keys, Tab to leave it.
void TypeInto(QLineEdit* Field, const QString& Text, const QString& FieldName);
// A number field: Text typed so; throws unless the field then holds Value.
void TypeNumber(QDoubleSpinBox* Field, const QString& Text, double Value, const QString& FieldName);
// The entry Text chosen in a drop-down with the keyboard (Home, then Down).
void ChooseEntry(QComboBox* Box, const QString& Text, const QString& FieldName);
// A mouse click on a button, a radio button or a check box.
void ClickOn(QAbstractButton* Button, const QString& FieldName);
// The entries of a list of check boxes checked (a click on each in the open list).
void CheckEntry(TCheckComboBox* Box, const QString& Text, const QString& FieldName);
// The button captioned Text of a window (with or without its "&"), clicked.
void ClickButtonOf(QWidget* Window, const QString& Text);

// A new production unit as a user adds it: the units grid opened from the side menu,
// Entry chosen in its "Production unit" menu ("Boiler", "CHP", "Electric Heat Pump",
// "Flat Plate Solar Collector" ...), the new item's dialog named Name, its editor
// (whatever class, found in the dialog) entered by Enter, OK pressed. Gives the unit.
TEnergyPlant& AddUnitInEditor(TKVMain& Alt, const QString& Entry, const QString& Name,
                              const std::function<void(QWidget* Editor)>& Enter);

// The production-unit editor's entry of a unit burning a fuel: the carrier Input in,
// heat (and with ElecOut > 0 electricity) out, the one load line typed: In (MW, a
// number, or a formula such as "12/0.92" with the power curve's formulas enabled
// first), Heat and ElecOut MW. A typed number keeps the three decimals the table shows.
// HeatToStore and HeatToLines check the setup table's boxes (AllowHeatTo).
void EnterFuelUnit(TEUProductionUnit& Editor, const QString& Input, const QString& In, double Heat, double ElecOut,
                   bool HeatToStore = false, bool HeatToLines = false);
// The production-unit editor's entry of any kind's one load line: each carrier of In
// checked in its inputs and of Out in its outputs (what the kind presets stays), then
// each one's cell typed (a number as the table shows it).
void EnterCurveUnit(TEUProductionUnit& Editor, const std::vector<std::pair<QString, QString>>& In,
                    const std::vector<std::pair<QString, QString>>& Out);
// A unit editor's setup table: the boxes "Production to Heat store allowed" (Store) and
// "Production to Heat transmission allowed" (Lines) checked.
void AllowHeatTo(TEnergyUnits& Editor, bool Store, bool Lines);

}  // namespace kx::examples
