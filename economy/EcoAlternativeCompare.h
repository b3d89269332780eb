// The key figures of the comparison reports: the monthly cash flows of each
// alternative less those of the reference (alternative 0), and the present value,
// internal rate of return and pay-back series of those differences. Each operation
// makes the alternatives current in turn and restores the current one, also when an
// error passes. Main thread only.
#pragma once

#include "economy/EcoKeyFigures.h"

#include <vector>

namespace kx {

// The current alternative's six monthly arrays less the reference's, Months long (-1:
// as long as the longer of the two). An alternative shorter than the other counts as
// zero in the months it lacks.
void InitializeMyArraysWithReference(TCashFlowArrays& A, int32_t Months);
// Per alternative after the reference: the present value of its difference, times the
// report's value factor.
std::vector<double> GetPresentValueAr(TPresentValueFlags Flags);
// Per alternative after the reference: the internal rate of return of its difference
// (All: with financing and taxes), on a monthly basis.
std::vector<double> GetIRRValueAr(bool All);
// Per alternative after the reference, per month m: the present value of the
// difference up to and including month m (All: every array; else revenues, operation
// expenditures and investments), times the value factor.
std::vector<std::vector<double>> GetPayBackValueAr(bool All);

}  // namespace kx
