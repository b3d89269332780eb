// The units' and storages' parts of the lists of functions of formula fields and of the
// symbols their formula test registers (formula/FunctionList.h).
#pragma once

namespace kx {

class TFunctionListRows;
class TPersistent;

// The unit list between the external conditions and the standard functions: the
// demands' symbols, the carriers, the conversion units.
void AddUnitListSections(TFunctionListRows& Rows);
// "Cycles"; the storage-content variables; the heat-storage loss variables.
void AddCyclesSection(TFunctionListRows& Rows);
void AddStorageContentSection(TFunctionListRows& Rows);
void AddHeatStorageLossSection(TFunctionListRows& Rows);
// Adds the parts to the kinds (called when the units register).
void RegisterUnitsFunctionList();

}  // namespace kx
