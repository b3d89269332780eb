// The text parts of the assumptions reports: the project description and one block per
// payment item (what is paid, at which price, how the price develops, in which period,
// with which delay and missing payment at the opening), printed straight to the report
// canvas and the copy table, and the fixed tab layouts those reports select by number.
#pragma once

#include <QtCore/QString>

#include <cstdint>

namespace kx {

class TReportCanvas;
class TEconomyData;

void PrintProjectDescription(TReportCanvas& Canvas, int32_t HeadingNumber, int32_t SubNumber);
// Mode 0: amounts and prices; mode 1: the payment formula. A group prints its name
// (Name at depth 0) and then its children's blocks one level deeper.
void PrintPaymentAssumptions(TEconomyData& Item, TReportCanvas& Canvas, const QString& Name, int32_t Mode);
// Tab set 0 to 13 of the assumptions reports; another number clears the tabs only.
void SetTabsForTabsType(TReportCanvas& Canvas, int32_t TabsType);
// Lines of at most MaxCol characters, broken after a blank, hyphen or tab where the
// line allows it; the text's own line breaks are kept.
QStringList WrapTextAtColumn(const QString& Text, int32_t MaxCol);

}  // namespace kx
