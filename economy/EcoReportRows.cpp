/*
 * Builds the rows of the economy reports as tab-separated text, so that one list can serve both
 * the canvas and the copy table. Header, caption and value-row helpers append to a TEcoReportList,
 * and AddReportLinesToClipBoard later splits the same text into cells. The report kind decides how
 * many cells stand before the values and how many values follow, so these helpers and the tab
 * layouts used for printing have to change together. Kind, years and value factor come from the
 * shared EcoReportState().
 */
#include "economy/EcoReportRows.h"

#include "document/KVMain.h"
#include "document/Setting.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyServices.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QCoreApplication>

#include <cmath>
#include <algorithm>
#include <utility>

namespace kx {

namespace {
QString RowsTr(const char* Text) { return QCoreApplication::translate("EcoReportRows", Text); }

// The kinds whose rows use the twelve-stop layout in SetKindTabs; both lists have to name the same
// kinds.
bool RowsAnnualKind(uint8_t Kind) { return Kind == 2 || Kind == 4 || Kind == 5 || Kind == 20; }

QString RowsCurrency()
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    return eco ? eco->GetCurrency() : QString();
}

// No minimum of 1 as in PrintAlternatives, since this is only a loop bound: without alternatives a
// row simply gets no value cells.
int32_t RowsAlternatives() { return KVMainList().Count(); }
}  // namespace

QStringList TEcoReportList::Texts() const
{
    QStringList r;
    for (const TEcoReportLine& l : FLines) r << l.Text;
    return r;
}

QString EcoReportYearLabel(int32_t i)
{
    const QString y = QString::number(YearOf(EcoYearNdxToTime(i)));
    if (EcoReportState().StartMonth < 2) return y;
    // The second year is the one in which index i + 1 starts.
    return y + QLatin1Char('-') + QString::number(YearOf(EcoYearNdxToTime(i + 1)));
}

QString EcoReportScaleText()
{
    const double f = EcoReportState().ValueFactor;
    // Rounding before the comparison absorbs floating-point error in the factor. For 0.001 the
    // first test rounds to 0 and fails, and the second gives 1 and picks "1000 ".
    if (std::nearbyint(f) == 1) return QStringLiteral(" ");
    if (std::nearbyint(1000 * f) == 1) return QStringLiteral("1000 ");
    if (std::nearbyint(1000000 * f) == 1) return QStringLiteral("1.000.000 ");
    return QString();
}

QString ReportUnitCaption()
{
    // Kind 11 names no scale, only the currency per heat unit. Without settings or an economy
    // service the unit or the currency is left empty.
    if (EcoReportState().ReportKind == 11) {
        const TSettings* s = Settings();
        return QStringLiteral("(") + RowsTr("All amounts in") + QLatin1Char(' ') + RowsCurrency() +
               QStringLiteral("/%1-heat").arg(s ? s->euHeatStr : QString()) + QLatin1Char(')');
    }
    return QStringLiteral("(") + RowsTr("All amounts in") + QLatin1Char(' ') + EcoReportScaleText() + RowsCurrency() +
           QLatin1Char(')');
}

void AddReportUnitCaption(TEcoReportList& List)
{
    // With a single printed cell this bold row is not taken for a table head when printed, and the
    // empty row after it closes it off from the table that follows.
    List.AddObject(QStringLiteral("\t") + ReportUnitCaption(),
                   std::make_unique<TStrFormatItem>(true, -1, 0, btNone, ttNoformat));
    List.Add(QString());
}

QString ScaledCurrencyText()
{
    const double f = EcoReportState().ValueFactor;
    if (std::nearbyint(1000 * f) == 1) return QStringLiteral("(1000 ") + RowsCurrency() + QLatin1Char(')');
    if (std::nearbyint(1000000 * f) == 1) return QStringLiteral("(1.000.000 ") + RowsCurrency() + QLatin1Char(')');
    return RowsCurrency();
}

QStringList ReportHeaderTitles()
{
    const TEcoReportState& st = EcoReportState();
    QStringList t;
    // The last year is not included: FirstYear 2 and LastYear 7 give five labels, for indexes 0 to
    // 4. The labels count from 0 and not from FirstYear.
    const int32_t years = int32_t(st.LastYear) - int32_t(st.FirstYear);
    switch (st.ReportKind) {
    case 0:
    case 18:
        t << RowsTr("Total");
        for (const QString& m : st.MonthNames) t << m;
        break;
    case 3:
    case 7:
    case 8:
    case 9:
    case 10:
    case 13:
    case 17:
        for (int32_t i = 0; i < years; ++i) t << EcoReportYearLabel(i);
        break;
    case 6:
        t << RowsTr("Opening");
        for (int32_t i = 0; i < years; ++i) t << EcoReportYearLabel(i);
        break;
    default: break;
    }
    return t;
}

void AddReportHeaderLine(TEcoReportList& List)
{
    const uint8_t k = EcoReportState().ReportKind;
    const bool has = k == 0 || k == 18 || k == 3 || k == 7 || k == 8 || k == 9 || k == 10 || k == 13 || k == 17 || k == 6;
    if (!has) return;
    // Above the value columns: the value rows hold an empty cell and the caption before
    // their values (the environment comparison's rows only the caption).
    const QString lead = k == 17 ? QStringLiteral("\t\t") : QStringLiteral("\t\t\t");
    // Being bold with more than two cells, this row becomes a table head in PrintReportLines and
    // is printed again when its table goes on to a new page.
    List.AddObject(lead + ReportHeaderTitles().join(QLatin1Char('\t')),
                   std::make_unique<TStrFormatItem>(true, -1, 0, btNone, ttRepDef));
}

void AddBoldLine(TEcoReportList& List, const QString& Text, int32_t Size, TTabsType Tabs)
{
    const TSettings* s = Settings();
    if (s && s->XMLModCMD()) return;
    // A size below 1 becomes -1, which keeps the current font. A tab inside Text makes a second
    // printed cell, and the row can then count as a table head.
    List.AddObject(QStringLiteral("\t") + Text,
                   std::make_unique<TStrFormatItem>(true, Size >= 1 ? Size : -1, 0, btNone, Tabs));
}

QString EcoReportAmount(double Value)
{
    return Format(QStringLiteral("%.0n"), {Value * EcoReportState().ValueFactor});
}

void AddValueRow(TEcoReportList& List, const QString& Caption, bool ResultRow, int32_t Sign,
                 std::vector<double>& RunningTotal, std::vector<double>& SectionTotal, std::vector<double>& Values)
{
    // Example with a running total of 100, a section total of 50, Values of 30 and Sign -1: the
    // running total becomes 70 either way. A result row shows 70; a total row first raises the
    // section total to 80 and shows that.
    const uint8_t kind = EcoReportState().ReportKind;
    if (RunningTotal.size() < Values.size()) RunningTotal.resize(Values.size(), 0.0);
    if (SectionTotal.size() < Values.size()) SectionTotal.resize(Values.size(), 0.0);
    // Sign multiplies here even when it is 999, so the running total keeps its amounts in that
    // case only if Values holds zeros.
    for (size_t i = 0; i < Values.size(); ++i) RunningTotal[i] += Sign * Values[i];
    if (!ResultRow)
        for (size_t i = 0; i < Values.size(); ++i) SectionTotal[i] += Values[i];
    const std::vector<double>& shown = ResultRow ? RunningTotal : SectionTotal;
    // Missing columns read as 0, so a short array still fills every month, year or alternative
    // cell.
    auto at = [&shown](size_t i) { return i < shown.size() ? shown[i] : 0.0; };

    QString row = QStringLiteral("\t") + (ResultRow ? Caption : RowsTr("Total") + QLatin1Char(' ') + Caption);
    // In kinds 15 to 17 the caption is the first printed cell; in the others an empty cell comes
    // before it.
    if (kind != 15 && kind != 16 && kind != 17) row.prepend(QLatin1Char('\t'));
    const TEcoReportState& st = EcoReportState();
    const int32_t years = int32_t(st.LastYear) - int32_t(st.FirstYear);
    switch (kind) {
    case 0:
    case 1:
    case 18: {
        double total = 0;
        for (size_t i = 0; i < 12; ++i) total += at(i);
        // With 999 the twelfth column stands as the total instead of the sum of the months.
        if (Sign == 999) total = at(11);
        row += QLatin1Char('\t') + EcoReportAmount(total);
        for (size_t i = 0; i < 12; ++i) row += QLatin1Char('\t') + EcoReportAmount(at(i));
        break;
    }
    case 2:
    case 4:
    case 5:
    case 20: {
        const std::vector<double>& summed = Sign == 999 ? SectionTotal : shown;
        double total = 0;
        for (double v : summed) total += v;
        // Ten tabs after the caption in cell 2 put the total in cell 12, the last stop of the
        // annual layout.
        row += QStringLiteral("\t\t\t\t\t\t\t\t\t\t") + EcoReportAmount(total);
        break;
    }
    case 3:
    case 8:
    case 9:
    case 6: {
        // Kind 6 has one more column, for the opening value in front of the years.
        const int32_t n = kind == 6 ? years + 1 : years;
        for (int32_t i = 0; i < n; ++i) row += QLatin1Char('\t') + EcoReportAmount(at(size_t(i)));
        break;
    }
    case 11:
        if (st.ClipBoard) st.ClipBoard->AddEmptyCells(5);
        // Three empty cells follow the caption, so the first value stands in cell 6.
        row += QStringLiteral("\t\t\t");
        for (double v : shown) row += QLatin1Char('\t') + Format(QStringLiteral("%.2n"), {v * st.ValueFactor});
        break;
    case 15:
    case 16:
    case 17:
        for (int32_t i = 0; i < RowsAlternatives(); ++i) row += QLatin1Char('\t') + EcoReportAmount(at(size_t(i)));
        break;
    default: break;
    }
    List.AddObject(row, std::make_unique<TStrFormatItem>(true, -1, 0, ResultRow ? btTopBottom : btNone, ttRepDef));
    // The empty row ends the table for PrintReportLines, so the head above is not repeated for
    // what comes next.
    List.Add(QString());
    // Cleared only now, because shown may refer to SectionTotal while the row is being built. The
    // running total is kept for the next section.
    std::fill(Values.begin(), Values.end(), 0.0);
    std::fill(SectionTotal.begin(), SectionTotal.end(), 0.0);
}

void AddScaledArrayAndClear(std::vector<double>& Result, int32_t Factor, const std::vector<double>& A,
                            std::vector<double>& B)
{
    // Summed aside: the reports add a section into a running total in place, so Result
    // may be A or B, and neither may be cleared before it is read nor after it is written.
    std::vector<double> sum(A.size(), 0.0);
    // The result has the length of A: A = {10, 20}, B = {3} and Factor -1 give {7, 20}. Entries of
    // B beyond A are not added but are still cleared.
    for (size_t i = 0; i < A.size(); ++i) sum[i] = A[i] + Factor * (i < B.size() ? B[i] : 0.0);
    std::fill(B.begin(), B.end(), 0.0);
    Result = std::move(sum);
}

int32_t SignificantDecimals(double x)
{
    const double a = std::fabs(x);
    if (!std::isfinite(a) || a * 1000 > 9.2e18) return 0;  // beyond the integer range
    // Rounded half to even, as the report's number forms round.
    auto r = [](double v) { return std::nearbyint(v); };
    // Each test asks whether the last digit at that precision is 0. For 2.5, 2500 equals 10 * 250
    // and 250 equals 10 * 25, but 25 differs from 10 * 2, so one decimal is needed. For 0.125, 125
    // differs from 10 * 12 and the answer is 3. A value like 0.0004 rounds to 0 throughout and
    // gives 0.
    if (r(1000 * a) != 10 * r(100 * a)) return 3;
    if (r(100 * a) != 10 * r(10 * a)) return 2;
    if (r(10 * a) != 10 * r(a)) return 1;
    return 0;
}

QString IndentText(const QString& Text, int32_t n)
{
    // Here n counts single blanks, unlike FIndent, which counts two per level. A negative n gives
    // none.
    return QStringLiteral("\t") + QString(std::max(n, 0), QLatin1Char(' ')) + Text;
}

QString AppendZeroCell(const QString& Text) { return Text + QStringLiteral("\t0"); }

// Reads only the texts and no formats, so it works before or after PrintReportLines has used the
// formats up. A row without a tab, a page break included, adds no cell but still commits a line.
void AddReportLinesToClipBoard(const TEcoReportList& List, uint8_t ReportKind, TReportClipBoardData& ClipBoard)
{
    for (int32_t l = 0; l < List.Count(); ++l) {
        // A run of tabs at the end shrinks to one, so trailing layout cells leave a single empty
        // cell at most.
        QString line = List.Line(l).Text;
        while (line.endsWith(QStringLiteral("\t\t"))) line.chop(1);
        const QStringList cells = line.split(QLatin1Char('\t'));
        for (qsizetype c = 1; c < cells.size(); ++c) {
            const QString& cell = cells[c];
            if (RowsAnnualKind(ReportKind)) {
                // Cells 1 and 2 are the narrow and the wide caption column; whichever is empty is
                // dropped, so that captions line up in the copy.
                if ((c == 1 || c == 2) && cell.isEmpty()) continue;
                if (c >= 3 && c <= 5) continue;
                if (c == 6) {
                    // Splits at the first blank: "12.5 MWh" becomes "12.5" and "MWh". Without a
                    // blank an empty second cell is added, which keeps the later columns in place.
                    const qsizetype blank = cell.indexOf(QLatin1Char(' '));
                    ClipBoard.AddCell(blank < 0 ? cell : cell.left(blank));
                    ClipBoard.AddCell(blank < 0 ? QString() : cell.mid(blank + 1));
                    continue;
                }
            }
            ClipBoard.AddCell(cell);
        }
        ClipBoard.CommitLine();
    }
}

}  // namespace kx
