/*
 * Translates colour names to 32-bit colour numbers and back by walking one constant table from the
 * top, and stops at the first match. Both directions use the same table and keep no other state,
 * so a name found for a number reads back as that number. When nothing matches, the result is
 * false and the output argument keeps its old value.
 */
#include "platform/stream/ColorIdents.h"

namespace kx {

namespace {
struct TColorIdent {
    int32_t Value;
    const char* Name;
};
// Fills the top byte and puts the index in the low bits: Sys(15) is 0xFF00000F, which is -16777201
// as an int32_t. System colours are therefore negative here, and a colour held unsigned must be
// cast to int32_t before it is looked up.
constexpr int32_t Sys(int index)
{
    return int32_t(0xFF000000u | uint32_t(index));
}
// In the order of the original table, so ColorToIdent finds the same name first.
constexpr TColorIdent Colors[] = {
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {Sys(10), "clActiveBorder"},
    {Sys(2), "clActiveCaption"},
    {Sys(12), "clAppWorkSpace"},
    {Sys(1), "clBackground"},
    {Sys(15), "clBtnFace"},
    {Sys(20), "clBtnHighlight"},
    {Sys(16), "clBtnShadow"},
    {Sys(18), "clBtnText"},
    {Sys(9), "clCaptionText"},
    {0x20000000, "clDefault"},
    {Sys(27), "clGradientActiveCaption"},
    {Sys(28), "clGradientInactiveCaption"},
    {Sys(17), "clGrayText"},
    {Sys(13), "clHighlight"},
    {Sys(14), "clHighlightText"},
    {Sys(26), "clHotLight"},
    {Sys(11), "clInactiveBorder"},
    {Sys(3), "clInactiveCaption"},
    {Sys(19), "clInactiveCaptionText"},
    {Sys(24), "clInfoBk"},
    {Sys(23), "clInfoText"},
    {Sys(4), "clMenu"},
    {Sys(30), "clMenuBar"},
    {Sys(29), "clMenuHighlight"},
    {Sys(7), "clMenuText"},
    {0x1FFFFFFF, "clNone"},
    {Sys(0), "clScrollBar"},
    {Sys(21), "cl3DDkShadow"},
    {Sys(22), "cl3DLight"},
    {Sys(5), "clWindow"},
    {Sys(6), "clWindowFrame"},
    {Sys(8), "clWindowText"},
};
}  // namespace

bool IdentToColor(const QString& Ident, int32_t& Color)
{
    for (const TColorIdent& c : Colors)
        if (Ident.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0) {
            Color = c.Value;
            return true;
        }
    return false;
}

// The whole number must match: 0x0000FF gives clRed, while 0x0000FE has no name and gives false,
// so the caller has to store the number itself.
bool ColorToIdent(int32_t Color, QString& Ident)
{
    for (const TColorIdent& c : Colors)
        if (c.Value == Color) {
            Ident = QLatin1String(c.Name);
            return true;
        }
    return false;
}

}  // namespace kx
