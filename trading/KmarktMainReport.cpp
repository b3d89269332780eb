/*
 * Prints the trading bids as tables, one per day and traded unit, each with four heading rows and
 * 24 hour rows. GetData copies the choices from the shared specifier and can start the printing;
 * ReportRowPrint then draws the whole report in one call. The heading rows and the hour rows both
 * walk the Sections list in the same order, so a section must produce as many cells in an hour row
 * as in each of its headings. Kind 99 prints all sections side by side.
 */
#include "trading/KmarktMainReport.h"

#include "document/NeighbourServices.h"
#include "document/RepFormDataRegister.h"
#include "document/Setting.h"
#include "economy/EcoDataCalc.h"
#include "foundation/ReportClipBoardData.h"
#include "formula/KVCTimeValue.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "trading/DayAheadBlockBids.h"
#include "trading/KaloriMarktData.h"
#include "trading/KaloriMarktDataCalc.h"

#include <cmath>
#include <functional>

namespace kx {

namespace {

constexpr double kHour = 1.0 / 24.0;
// Hour starts are sums of whole hours: a few milliseconds decide nothing.
constexpr double kTimeTolerance = 1.0e-7;

// Decides the columns of a section: one for skPlanned, three for skDayAhead, four for skReserve. A
// new shape needs a case in the heading rows.
enum TSectionKind { skPlanned, skDayAhead, skReserve };

// Kind is the number that TitleOfKind and the switch of the hour rows go by; a kind added to the
// list needs a case in both.
struct TSection {
    int32_t Kind;
    TSectionKind Shape;
    const char* Up = "";    // reserve sections: "Up" or "Positive"
    const char* Down = "";  // and "Down" or "Negative"
};

// In the order of the table kinds.
const TSection Sections[] = {
    {0, skPlanned},
    {1, skDayAhead},
    {2, skDayAhead},
    {4, skReserve, "Up", "Down"},
    {5, skReserve, "Up", "Down"},
    {6, skReserve, "Positive", "Negative"},
    {7, skReserve, "Positive", "Negative"},
};

// One decimal with thousands separators, so 1234.56 reads 1,234.6 where the comma separates
// thousands.
QString Value1(double V) { return Format(QStringLiteral("%.1n"), {V}); }

}  // namespace

// One specifier shared by the process. It has to be filled before GetData runs, which copies its
// values into the form.
TReportSpecifier& KmarktReportSpecifier()
{
    static TReportSpecifier specifier;
    return specifier;
}

// An unknown kind gives an empty text, at which GetData keeps the title the form already has.
QString TkmarktMainReportForm::TitleOfKind(int32_t Kind)
{
    switch (Kind) {
        case 0: return QStringLiteral("Planned production");
        case 1: return QStringLiteral("Calculated day-ahead Bid");
        case 2: return QStringLiteral("Offered day-ahead Bid");
        case 4: return QStringLiteral("Calculated regulating bids");
        case 5: return QStringLiteral("Offered regulating bids");
        case 6: return QStringLiteral("Calculated primary reserve bids");
        case 7: return QStringLiteral("Offered primary reserve bids");
        case 99: return QStringLiteral("Bidding overview");
        default: return QString();
    }
}

double TkmarktMainReportForm::BlockBidAmountAt(const TDayAheadBlockBids& List, TDateTime t)
{
    double sum = 0;
    for (int32_t i = 0; i < List.Count(); ++i) {
        // A block counts from its start up to but not including its end. Blocks of 5 from 08 to 12
        // and 3 from 10 to 14 give 8 at 10:00 and 3 at 12:00. The tolerance is added to t on both
        // sides, so a start or end a few milliseconds off the full hour still falls on the right
        // side.
        const TDayAheadBlockBidItem& b = List.Items(i);
        if (b.StartTime() <= t + kTimeTolerance && t + kTimeTolerance < b.EndTime()) sum += b.Amount();
    }
    return sum;
}

QString TkmarktMainReportForm::CurrencyHeader()
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    // Without economy data the header is an empty pair of brackets.
    return QStringLiteral("[%1]").arg(eco ? eco->GetCurrency() : QString());
}

QString TkmarktMainReportForm::PowerUnitHeader()
{
    const TSettings* s = Settings();
    return s ? s->GetPowerUnitStrByDemandType(dtElectricity, QStringLiteral("[")) : QString();
}

void TkmarktMainReportForm::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    const TReportSpecifier& spec = KmarktReportSpecifier();
    TradeBids = spec.TradeBids;
    // Cut to midnight, because the hour rows add whole hours to this date.
    dtBegin = std::floor(spec.Date);
    Days = spec.Days;
    // The overview has 23 value columns and the time column, 240 wide at a width of 10, and so
    // takes landscape. A single section has at most five columns in all, 100 wide at 20.
    FStartOrientation = TradeBids == 99 ? poLandScape : poPortrait;
    const QString title = TitleOfKind(TradeBids);
    if (!title.isEmpty()) FReportTitle = title;
    // Has to come last: the row printing reads the fields set above.
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

void TkmarktMainReportForm::ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportForm::ReportRowPrint(ReportPrinter, ReportShell, Valid);
    // Everything is drawn in this one call, so no further row is announced.
    Valid = false;
    TReportCanvas& c = ReportPrinter;
    TReportClipBoardData* clip = ClipBoardData();
    // Sends the same tabbed line to the paper and, if there is one, to the clipboard data, so both
    // have the same cells.
    const auto println = [&c, clip](const QString& Line) {
        c.Println(Line);
        if (clip) clip->AddLine(Line);
    };
    const int32_t headingShade = 15;
    double w = 10;
    const double left = c.SectionLeft() + 5;
    const bool all = TradeBids == 99;
    const auto printed = [this, all](const TSection& S) { return all || S.Kind == TradeBids; };
    const QString power = PowerUnitHeader();
    const QString currency = CurrencyHeader();

    TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc();
    // Without a calculation object there are no units and nothing is printed.
    const int32_t units = calc ? calc->TradedUnitCount() : 0;
    TExtCondCalc* ext = GetExtCondCalc();
    for (int32_t d = 0; d < Days; ++d) {
        const TDateTime D = dtBegin + d;
        for (int32_t u = 0; u < units; ++u) {
            const TKmTradedUnit& unit = *calc->TradedUnit(u);
            // The unit's title line.
            c.ClearTabs();
            c.SetTab(left, pjLeft, w);
            c.NewLine();
            c.SetBold(true);
            println(QLatin1Char('\t') + unit.GetDataName() + QStringLiteral("  ") + FormatDateTime(QStringLiteral("dd-mm-yy"), D));
            c.SetBold(false);
            c.NewLine();
            c.NewLine();
            c.SetFontSize(all ? 6 : 9);
            w = all ? 10 : 20;

            TDayAheadBlockBids calcBlocks, offeredBlocks;
            // Copies the blocks of the whole report period; BlockBidAmountAt later picks those
            // that cover the hour.
            unit.CalcDayAheadData.BlockBids().CopyItemsInPeriod(dtBegin, dtBegin + Days, calcBlocks);
            unit.PlannedDayAheadData.BlockBids().CopyItemsInPeriod(dtBegin, dtBegin + Days, offeredBlocks);

            // Four heading rows.
            for (int r = 0; r < 4; ++r) {
                // Tab stops are set anew for each row, together with the text. Each stop needs its
                // tab character in the text, which is why the helper below adds both at once.
                c.ClearTabs();
                c.SetTab(left, pjLeft, w, 0, BOXLINENONE, headingShade);
                QString text = QStringLiteral("\t");
                if (r == 3) text += QStringLiteral("Time");
                const auto tab = [&](TPrintJustify J, double Width, const QString& Cell) {
                    c.SetTab(kTabAfterPrevious, J, Width, 0, BOXLINENONE, headingShade);
                    text += QLatin1Char('\t') + Cell;
                };
                for (const TSection& s : Sections) {
                    if (!printed(s)) continue;
                    const QString title = TitleOfKind(s.Kind);
                    switch (s.Shape) {
                        case skPlanned:
                            tab(pjRight, w, r == 0 ? QStringLiteral("Planned prod.") : r == 3 ? power : QString());
                            break;
                        case skDayAhead:
                            if (r == 0) {
                                // The title spans three columns with one wide stop. The two empty
                                // cells of no width keep the cell count at three, so the columns
                                // that follow stay in line with the rows below, in the copied text
                                // as well.
                                tab(pjCenter, 3 * w, title);
                                tab(pjLeft, 0, QString());
                                tab(pjLeft, 0, QString());
                            } else {
                                const QString heads[] = {QStringLiteral("Price indep."), QStringLiteral("Block bid"),
                                                         QStringLiteral("Combined")};
                                for (const QString& h : heads) tab(pjRight, w, r == 1 ? QString() : r == 2 ? h : power);
                            }
                            break;
                        case skReserve:
                            if (r == 0) {
                                tab(pjCenter, 4 * w, title);
                                for (int k = 0; k < 3; ++k) tab(pjLeft, 0, QString());
                            } else if (r == 1) {
                                // Two wide cells, each followed by an empty one, again make four
                                // cells for the section.
                                tab(pjCenter, 2 * w, QLatin1String(s.Up));
                                tab(pjLeft, 0, QString());
                                tab(pjCenter, 2 * w, QLatin1String(s.Down));
                                tab(pjLeft, 0, QString());
                            } else if (r == 2) {
                                for (const char* h : {"Amount", "Price", "Amount", "Price"}) tab(pjRight, w, QLatin1String(h));
                            } else {
                                for (const QString& h : {power, currency, power, currency}) tab(pjRight, w, h);
                            }
                            break;
                    }
                }
                println(text);
            }

            // The planned production series (a unit without one shows empty cells).
            const TExtCondWeather* planned = ext ? ext->GetWeatherUID(unit.FData.TSPlannedElProd) : nullptr;
            // A missing series leaves the cells empty, which keeps it apart from a planned
            // production of 0.
            const TTimeValue* plannedValues = planned ? &planned->WeatherData() : nullptr;
            // 24 hour rows.
            for (int h = 0; h < 24; ++h) {
                const TDateTime H = D + h * kHour;
                const int32_t shade = h % 2 == 1 ? 10 : 0;
                c.ClearTabs();
                c.SetTab(left, pjLeft, w, 0, BOXLINENONE, shade);
                // The label gives the start and end hour; the last row reads 23-00, as its end is
                // the next midnight.
                QString text = QLatin1Char('\t') + FormatDateTime(QStringLiteral("hh"), H) + QLatin1Char('-') +
                               FormatDateTime(QStringLiteral("hh"), H + kHour);
                const auto cell = [&](const QString& V) {
                    c.SetTab(kTabAfterPrevious, pjRight, w, 0, BOXLINENONE, shade);
                    text += QLatin1Char('\t') + V;
                };
                // Two cells in the order of the headings, amount before price, both read at the
                // start of the hour.
                const auto pair = [&](const TPriceAmountData& A) {
                    cell(Value1(A.Amount().Value(H)));
                    cell(Value1(A.Price().Value(H)));
                };
                for (const TSection& s : Sections) {
                    if (!printed(s)) continue;
                    switch (s.Kind) {
                        // The planned production is averaged over the hour, unlike the bids, which
                        // are read at its start.
                        case 0: cell(plannedValues ? Value1(plannedValues->MeanValue(H, H + kHour)) : QString()); break;
                        case 1:
                        case 2: {
                            const TDayAheadData& data = s.Kind == 1 ? unit.CalcDayAheadData : unit.PlannedDayAheadData;
                            const double hourly = data.HourlyBids().Amount().Value(H);
                            // The block sum must come from the same side as the hourly bids,
                            // calculated or offered, since the third cell adds the two: 10 hourly
                            // and 8 in blocks give 18.
                            const double block = BlockBidAmountAt(s.Kind == 1 ? calcBlocks : offeredBlocks, H);
                            cell(Value1(hourly));
                            cell(Value1(block));
                            cell(Value1(hourly + block));
                            break;
                        }
                        case 4: pair(unit.CalcRegUpData); pair(unit.CalcRegDownData); break;
                        case 5: pair(unit.PlannedRegUpData); pair(unit.PlannedRegDownData); break;
                        case 6: pair(unit.CalcPrimPosData); pair(unit.CalcPrimNegData); break;
                        case 7: pair(unit.PlannedPrimPosData); pair(unit.PlannedPrimNegData); break;
                    }
                }
                println(text);
            }
            // No break follows the last day: one unit over three days gives two breaks and no
            // empty page at the end.
            if (d < Days - 1) c.NewPage();
        }
    }
}

bool KmarktReportVisible()
{
    // The report is offered only when there is at least one traded unit to print.
    const TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc();
    return calc && calc->TradedUnitCount() > 0;
}

void RegisterKmarktMainReport()
{
    // The class name is the key in both registers, and FinalizeKmarktMainReport has to use the
    // same text to remove the entries.
    RegisterReportFormClass(QStringLiteral("TkmarktMainReportForm"), [] { return std::make_unique<TkmarktMainReportForm>(); });
    ReportVisibilityConditions()[QStringLiteral("TkmarktMainReportForm")] = &KmarktReportVisible;
}

void FinalizeKmarktMainReport()
{
    UnregisterReportFormClass(QStringLiteral("TkmarktMainReportForm"));
    ReportVisibilityConditions().remove(QStringLiteral("TkmarktMainReportForm"));
}

}  // namespace kx
