// The built-in screen-tip table: per ribbon or toolbar control (by component name) the
// header, description and footer of its screen tip. Each text is a translatable string
// of its own (context "RibbonScreentipStrings"); RibbonScreentipStrings.cpp is written
// by the "Dev" tab's "Output To PAS format" from the screen-tip CSV file.
#pragma once

#include <QtCore/QString>

#include <utility>
#include <vector>

namespace kx {

struct TResourceScreentipString {
    QString TipStr;     // the description
    QString HeaderStr;  // the header
    QString FooterStr;  // the footer
};

// The table in its order, translated into the current language.
std::vector<std::pair<QString, TResourceScreentipString>> tipStrings();

}  // namespace kx
