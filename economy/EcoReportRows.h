// The rows of the economy, environment and comparison reports: each report first
// collects its rows as lines of a list (cells separated by tabs, an optional row
// format, "\r" as a page break), then prints the list on the report canvas and copies
// it cell by cell into the report's copy table. These are the shared row helpers:
// the row format, the header line with the year or month columns, the amount
// captions, bold lines and the value row that adds a total, and the copy-table rules.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace kx {

class TReportClipBoardData;

enum TBoxType : uint8_t { btNone, btBottom, btTopBottom };
enum TTabsType : uint8_t {
    ttRepDef,
    ttECAEEG,
    ttECAElStores,
    ttFuelTable,
    ttNoformat,
    ttMonthly,
    ttKeyFigures,
    ttMarketExchange,
    ttMarketExchangeGroup
};
enum TEcoAbbrevationUnit : uint8_t { eauFull, eauThousands, eauMillions, eauBillions };

// The format of one report row.
class TStrFormatItem {
public:
    TStrFormatItem(bool lBold, int32_t lFontSize, int32_t lIndent, TBoxType lBoxType, TTabsType lTabsType)
        : FBold(lBold), FFontsize(lFontSize), FIndent(lIndent), FBoxType(lBoxType), FTabsType(lTabsType)
    {
    }
    bool FBold;
    // 1 to 10: the font saved under that number (3 body, 5 heading); else the current.
    int32_t FFontsize;
    // Two blanks per level in front of the first cell.
    int32_t FIndent;
    TBoxType FBoxType;
    TTabsType FTabsType;
};

// One row of a report list: its text (cells after tabs; the text before the first tab
// is not printed) and the format it carries, if any.
struct TEcoReportLine {
    QString Text;
    std::unique_ptr<TStrFormatItem> Format;
};

class TEcoReportList {
public:
    int32_t Count() const { return int32_t(FLines.size()); }
    const TEcoReportLine& Line(int32_t i) const { return FLines.at(size_t(i)); }
    TEcoReportLine& Line(int32_t i) { return FLines.at(size_t(i)); }
    void Add(const QString& Text) { FLines.push_back({Text, nullptr}); }
    void AddObject(const QString& Text, std::unique_ptr<TStrFormatItem> Format)
    {
        FLines.push_back({Text, std::move(Format)});
    }
    void Clear() { FLines.clear(); }
    QStringList Texts() const;

private:
    std::vector<TEcoReportLine> FLines;
};

// The year label of year index i: "2024", or "2024-2025" when the fiscal year does not
// start in January.
QString EcoReportYearLabel(int32_t i);
// " ", "1000 " or "1.000.000 " by the value factor (rounded half to even); empty for
// any other factor.
QString EcoReportScaleText();
// "(All amounts in <scale><currency>)"; in the net-production-cost report the
// currency per unit of heat.
QString ReportUnitCaption();
void AddReportUnitCaption(TEcoReportList& List);
// The currency, "(1000 <currency>)" or "(1.000.000 <currency>)".
QString ScaledCurrencyText();
// The column-header line of the current report kind as a bold row (none for kinds
// without one).
void AddReportHeaderLine(TEcoReportList& List);
// The header titles of the current report kind (for printing and the copy table).
QStringList ReportHeaderTitles();
// "\t" + text as a bold row; none while an XML command file is being run.
void AddBoldLine(TEcoReportList& List, const QString& Text, int32_t Size, TTabsType Tabs);
// Adds Sign x Values to the running total and a result row of the running total, or
// a total row of the section total (after adding the values to it); then the values
// and the section total are 0. Sign 999 takes the last column as the row's total
// (and, in the annual kinds, the section total as the shown total).
void AddValueRow(TEcoReportList& List, const QString& Caption, bool ResultRow, int32_t Sign,
                 std::vector<double>& RunningTotal, std::vector<double>& SectionTotal, std::vector<double>& Values);
// Result[i] = A[i] + Factor * B[i] over A; then B is 0 (unless B is Result itself,
// which keeps the sum).
void AddScaledArrayAndClear(std::vector<double>& Result, int32_t Factor, const std::vector<double>& A,
                            std::vector<double>& B);
// The decimals (0 to 3) that show x without losing digits up to three places.
int32_t SignificantDecimals(double x);
QString IndentText(const QString& Text, int32_t n);
QString AppendZeroCell(const QString& Text);
// An amount as the value cells show it: "%.0n" of value x value factor.
QString EcoReportAmount(double Value);
// Every line of the list into the copy table (the annual kinds leave out their layout
// cells and split the quantity cell).
void AddReportLinesToClipBoard(const TEcoReportList& List, uint8_t ReportKind, TReportClipBoardData& ClipBoard);

}  // namespace kx
