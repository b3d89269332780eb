// What the external-conditions items ask of the project around them: the selected
// calculation module, the index items of the current alternative and the symbols in
// use. The project's calculation objects install these; with none installed the
// answers are those of a project without such objects.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <functional>

namespace kx {

class TIndexData;

struct TExtCondServices {
    std::function<bool()> OperationModuleSelected;
    std::function<bool()> InvestOrBudgetModuleSelected;
    // The index items of the current alternative.
    std::function<int32_t()> IndexCount;
    std::function<TIndexData*(int32_t)> GetIndexData;
    // The value of the index with that unique id at a date-time, 0 when none.
    std::function<double(uint32_t, double)> IndexValue;
    std::function<double()> CalcStartTime;
    // The prefix or prefix + 1, 2, ... that no series or index uses (except Except).
    std::function<QString(const QString& Prefix, uint32_t Except)> CreateUniqueSymbol;
};

TExtCondServices& ExtCondServices();

}  // namespace kx
