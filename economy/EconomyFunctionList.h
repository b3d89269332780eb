// The economy's parts of the lists of functions of formula fields and of the symbols
// their formula test registers (formula/FunctionList.h).
#pragma once

namespace kx {

class TFunctionListRows;

// The economy list of payment and environment formulas, or its key-figure form, up to
// the standard functions.
void AddEconomyListSections(TFunctionListRows& Rows, bool KeyFigures);
// Adds the parts to the kinds (called when the economy registers).
void RegisterEconomyFunctionList();

}  // namespace kx
