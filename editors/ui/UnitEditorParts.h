// Small pieces the unit editors that build their unit's power curve themselves share:
// the carrier list (one entry per energy carrier in fuel-list order), carrier and power-unit
// combo boxes, the formula texts' decimal mark, and a compact signature of a unit's first
// operation state (what tells whether a store changed the curve).
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <vector>

class QComboBox;

namespace kx {

class TEnergyPlant;

// An entry of the carrier lists of the unit editors.
struct TStringKVPair {
    QString Key;     // the carrier's data name
    uint32_t Value = 0;  // its unique id
    bool HasDemandType = false;
    int32_t DType = 0;  // a TDemandType
};

// One entry per energy carrier of the current alternative, in fuel-list order.
std::vector<TStringKVPair> CarrierList();
// Fills Combo with the carriers' names (item data: the position in the list) and
// selects the carrier Id (none when not found).
void FillCarrierCombo(QComboBox* Combo, const std::vector<TStringKVPair>& List, uint32_t Id);
// The unique id of the selected carrier, 0 for none.
uint32_t SelectedCarrier(const QComboBox* Combo, const std::vector<TStringKVPair>& List);

// The texts of the shared power-unit list ("kW", "MW", ...).
QStringList PowerUnitTexts();
// Fills Combo with the power units and shows Unit (added when the list lacks it).
void FillPowerUnitCombo(QComboBox* Combo, const QString& Unit);

// Formula texts are stored with a tab for the decimal mark and shown with the local one.
QString FormulaShown(const QString& Stored);
QString FormulaStored(const QString& Shown);

// The first operation state's curve, carriers and switches as one text: equal texts
// mean an equal curve.
QString FirstStateSignature(const TEnergyPlant& Unit);

}  // namespace kx

namespace kx {

// Compiles the formula cells of Unit's first operation state with the unit's curve
// functions and writes each cell's value at At into its number (what the small charts
// of the editors read); a cell that does not evaluate reads 0. For a working copy only.
void EvaluateFirstStateCells(TEnergyPlant& Unit, double At);

}  // namespace kx
