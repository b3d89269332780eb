// The external conditions' parts of the lists of functions of formula fields and of the
// symbols their formula test registers (formula/FunctionList.h).
#pragma once

namespace kx {

class TFunctionListRows;

// "External conditions": every series with a symbol, as "SYMBOL(_)" with its unit and
// name; nothing while no series has a symbol.
void AddExternalConditionsSection(TFunctionListRows& Rows);
// The functions of time-series functions; "TSSum" and the German cost functions only in
// German.
void AddTimeSeriesFunctionsSection(TFunctionListRows& Rows);
// Adds the parts to the kinds (called when the external conditions register).
void RegisterExtCondFunctionList();

}  // namespace kx
