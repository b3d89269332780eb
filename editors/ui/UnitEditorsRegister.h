// The unit editors' registration: the form classes, their entries in the form/data
// register, the units' set-data hooks and what the units overview grid asks of them.
#pragma once

namespace kx {

void RegisterUnitEditors();

}  // namespace kx
