// Wildcard patterns of the formula language's LIKE operator: "*", "?" and
// character sets "[...]" / "[!...]", compared code unit by code unit without
// any case folding.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QString>

#include <bitset>
#include <cstdint>
#include <vector>

namespace kx {

// A pattern that cannot be compiled.
class EMaskException : public Exception {
public:
    using Exception::Exception;
};

class TMask {
public:
    // Compiles the pattern; raises EMaskException for a malformed one and
    // ERangeError when it needs more than 129 states.
    explicit TMask(const QString& MaskValue);
    bool Matches(const QString& Filename) const;

private:
    // The end state matches only at the end of the text. Two-unit literals of
    // double-byte code pages do not occur: there are no lead units here.
    enum class Kind : uint8_t { Literal, AnyChar, Set, End };
    struct State {
        bool skip = false;
        Kind kind = Kind::Literal;
        bool negate = false;
        char16_t literal = 0;
        std::bitset<256> set;
    };
    // Scans the pattern; with fill off it only counts the states.
    int BuildMaskStates(const QString& mask, bool fill);
    static bool Holds(const State& s, const QString& text, int k);

    std::vector<State> FMask;
    int FSize = 0;
};

// Whether Filename matches the pattern MaskValue.
bool MatchWildcard(const QString& Filename, const QString& MaskValue);

}  // namespace kx
