// The symbols the carriers and demands give the formula test of formula fields, by kind
// of field (formula/FunctionList.h).
#pragma once

namespace kx {

// Adds the set-ups to the kinds (called when the sites register).
void RegisterSitesFunctionList();

}  // namespace kx
