// The three stored keys of an input given either as a number or as a formula (the
// number, the formula text, the switch between them). Their setters act on each other
// (a text zeroes the number and switches the formula on, a number empties the text), so
// a reader keeps what it read and the item applies it from Loaded() in the order the
// keys are declared: any order of the keys in a stream then gives what that order gives.
#pragma once

#include <QtCore/QString>

#include <optional>

namespace kx {

template <class N>
struct TNumberOrFormulaKeys {
    std::optional<N> Number;
    std::optional<QString> Formula;
    std::optional<bool> Use;

    // The keys read, number first, then the text, then the switch; forgets them.
    template <class SetNumber, class SetFormula, class SetUse>
    void Apply(SetNumber&& setNumber, SetFormula&& setFormula, SetUse&& setUse)
    {
        const TNumberOrFormulaKeys read = *this;
        *this = {};
        if (read.Number) setNumber(*read.Number);
        if (read.Formula) setFormula(*read.Formula);
        if (read.Use) setUse(*read.Use);
    }
};

}  // namespace kx
