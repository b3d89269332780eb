#include "economy/EcoReportPrint.h"

#include "document/KVMain.h"
#include "economy/EcoReportState.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"

#include <QtCore/QCoreApplication>

#include <algorithm>

namespace kx {

namespace {
constexpr int32_t kPrintShade = 30;

// The tabs of a row format; every stop follows the previous, with a margin of 2.
void SetFormatTabs(TReportCanvas& C, TTabsType T)
{
    struct TStop {
        TPrintJustify J;
        double W;
    };
    std::vector<TStop> stops;
    uint8_t box = BOXLINENONE;
    auto rights = [&stops](int n, double w) {
        for (int i = 0; i < n; ++i) stops.push_back({pjRight, w});
    };
    switch (T) {
    case ttECAEEG:
        stops.push_back({pjLeft, 60});
        rights(3, 20);
        break;
    case ttECAElStores:
        stops.push_back({pjLeft, 65});
        for (double w : {16, 19, 27, 13, 19, 23}) stops.push_back({pjRight, w});
        box = BOXLINEALL;
        break;
    case ttFuelTable:
        stops.push_back({pjLeft, 40});
        for (int i = 0; i < 4; ++i) {
            stops.push_back({pjRight, 20});
            stops.push_back({pjLeft, 12});
        }
        break;
    case ttKeyFigures:
        stops.push_back({pjLeft, 60});
        rights(6, 20);
        break;
    case ttMarketExchange:
        stops.push_back({pjLeft, 126});
        rights(2, 28);
        box = BOXLINELEFTRIGHT;
        break;
    case ttMarketExchangeGroup:
        stops.push_back({pjLeft, 126});
        rights(2, 28);
        box = BOXLINELEFTRIGHT | BOXLINETOP;
        break;
    default: return;  // ttRepDef, ttNoformat, ttMonthly: the report kind's tabs
    }
    C.ClearTabs();
    for (size_t i = 0; i < stops.size(); ++i)
        C.SetTab(i == 0 ? C.SectionLeft() : kTabAfterPrevious, stops[i].J, stops[i].W, 2, box, kPrintShade);
}

int32_t PrintAlternatives() { return std::max(KVMainList().Count(), 1); }

void SetKindTabs(TReportCanvas& C, uint8_t Box, int32_t Shade, bool Plain)
{
    const TEcoReportState& st = EcoReportState();
    const uint8_t k = st.ReportKind;
    C.ClearTabs();
    auto first = [&](double W) { C.SetTab(C.SectionLeft() + 5, pjLeft, W, 0, Box, Shade); };
    auto next = [&](TPrintJustify J, double W) { C.SetTab(kTabAfterPrevious, J, W, 0, Box, Shade); };
    const double width = C.SectionWidth();
    const int32_t span = int32_t(st.LastYear) - int32_t(st.FirstYear);
    if (k == 1 || k == 12 || k == 19 || k >= 21) return;
    if (k == 2 || k == 4 || k == 5 || k == 20) {
        first(2);
        next(pjLeft, 43);
        for (double w : {6, 10, 5, 20, 6, 20, 6, 20, 20, 15}) next(pjRight, w);
        return;
    }
    if (k == 11) {
        first(2);
        next(pjLeft, 35);
        for (int i = 0; i < 25; ++i) next(pjRight, 17);
        return;
    }
    if (k == 15 || k == 16 || k == 17) {
        const int32_t n = PrintAlternatives();
        const double w = std::max(35.0, (width - 50 - 20) / n);
        first(55);
        next(pjRight, 10);
        for (int32_t i = 0; i < n; ++i) next(pjRight, w);
        return;
    }
    int32_t n = 0;
    double second = 43;
    if (k == 13 || k == 14) {
        n = span > 10 ? span + 1 : 12;
        second = n > 12 ? 28 : 43;
    } else {
        n = std::max(k == 6 ? span : span + 1, 12);
        if (Plain && n > 12) second = 28;
    }
    const double w = n > 12 ? (width - 40 - 20) / n : (width - 50 - 20) / n;
    first(2);
    next(pjLeft, second);
    for (int32_t i = 0; i <= n; ++i) next(pjRight, w);
}

void CopyTable(const QStringList& Cells, int32_t Empty)
{
    TReportClipBoardData* cb = EcoReportState().ClipBoard;
    if (!cb) return;
    cb->AddEmptyCells(Empty);
    for (const QString& c : Cells) cb->AddCell(c);
    cb->CommitLine();
}
}  // namespace

void SetReportTabs(TReportCanvas& Canvas, uint8_t BoxLines) { SetKindTabs(Canvas, BoxLines, kPrintShade, false); }

void SetReportTabsPlain(TReportCanvas& Canvas, uint8_t BoxLines) { SetKindTabs(Canvas, BoxLines, 0, true); }

void NewReportPageIfNeeded(TReportCanvas& Canvas, int32_t MinLines, const QString& Title)
{
    if (MinLines != 0 && Canvas.LinesLeft() >= MinLines) return;
    const TReportPen pen = Canvas.Pen();
    const double x = Canvas.XPos();
    const std::vector<TReportTab> tabs = Canvas.Tabs();
    const TReportFontSpec font = Canvas.Font();
    Canvas.NewPage();
    Canvas.SetPenRecord(pen);
    Canvas.SetXPos(x);
    Canvas.SetTabs(tabs);
    Canvas.SetFont(font);
    if (!Title.isEmpty()) {
        Canvas.Print(Title);
        Canvas.LineFeed();
        Canvas.LineFeed();
    }
}

void PrintReportLines(TEcoReportList& List, TReportCanvas& Canvas)
{
    const uint8_t kind = EcoReportState().ReportKind;
    Canvas.RestoreFont(3);
    Canvas.SetPen(Qt::white, Qt::SolidLine);
    Canvas.SetBoxLineColor(Qt::white);
    for (int32_t i = 0; i < List.Count(); ++i) {
        TEcoReportLine& line = List.Line(i);
        const int32_t rest = List.Count() - i - 1;
        if (line.Text == QLatin1String("\r")) {
            Canvas.NewPage();
            continue;
        }
        const QStringList cells = line.Text.split(QLatin1Char('\t'));
        Canvas.SetBold(false);
        int32_t indent = 0;
        uint8_t box = BOXLINENONE;
        if (line.Format) {
            const TStrFormatItem& f = *line.Format;
            SetFormatTabs(Canvas, f.FTabsType);
            if (f.FBold && cells.size() > 2 && Canvas.LinesLeft() < rest)
                NewReportPageIfNeeded(Canvas, 5);  // keeps a bold row with the rows after it
            else if (!(f.FBold && Canvas.LinesLeft() > rest))
                NewReportPageIfNeeded(Canvas, 1);
            Canvas.SetBoxLineColor(Qt::white);
            Canvas.SetTabColor(f.FTabsType == ttNoformat ? QColor(Qt::white)
                               : f.FBold                  ? QColor(159, 196, 123)
                                                          : QColor(192, 192, 192));
            if (f.FFontsize >= 1 && f.FFontsize <= 10) Canvas.RestoreFont(f.FFontsize);
            Canvas.SetBold(f.FBold);
            Canvas.ResetLineHeight();
            indent = f.FIndent;
            box = f.FBoxType == btTopBottom ? uint8_t(BOXLINETOPBOTTOM) : uint8_t(BOXLINENONE);
            line.Format.reset();
        } else {
            NewReportPageIfNeeded(Canvas, 1);
        }
        if (kind != 16 && kind != 17 && kind != 21) SetReportTabs(Canvas, box);
        for (qsizetype c = 1; c < cells.size(); ++c) {
            QString text = cells[c];
            if (c == 1) {
                text.prepend(QString(2 * std::max(indent, 0), QLatin1Char(' ')));
                if (kind == 13 || kind == 16 || kind == 17) {
                    const int32_t alts = KVMainList().Count();
                    if (alts > 8)
                        Canvas.SetFontSize(6);
                    else if (alts >= 7)
                        Canvas.SetFontSize(6.5);
                }
            }
            Canvas.PrintTab(text);
        }
        Canvas.NewLine();
    }
}

void PrintReportHeaderLine(TReportCanvas& Canvas, bool WithCopy)
{
    TEcoReportState& st = EcoReportState();
    const uint8_t k = st.ReportKind;
    const bool has = k == 0 || k == 18 || k == 3 || k == 7 || k == 8 || k == 9 || k == 10 || k == 13 || k == 17 || k == 6;
    if (!has) return;
    st.TextColumnCount = k == 10 || k == 13 ? 3 : 1;
    const QStringList titles = ReportHeaderTitles();
    Canvas.Print((k == 7 ? QStringLiteral("\t\t\t") : QStringLiteral("\t\t")) + titles.join(QLatin1Char('\t')));
    Canvas.NewLine();
    if (WithCopy) CopyTable(titles, st.TextColumnCount);
}

void PrintNumberedHeading(TReportCanvas& Canvas, const QString& Title, int32_t Level, int32_t Number,
                          int32_t SubNumber)
{
    TReportClipBoardData* cb = EcoReportState().ClipBoard;
    Canvas.LineFeed();
    if (cb) cb->AddLine(QString());
    Canvas.ClearTabs();
    Canvas.SetTab(Canvas.SectionLeft() + 5, pjLeft, Level == 1 ? 170 : 150);
    Canvas.RestoreFont(5);
    Canvas.SetBold(true);
    Canvas.SetItalic(true);
    QString text = Title;
    switch (Level) {
    case 1: text = QString::number(Number) + QLatin1Char(' ') + Title; break;
    case 2: text = QStringLiteral("%1.%2 %3").arg(Number).arg(SubNumber).arg(Title); break;
    default: break;
    }
    Canvas.SetFontSize(Level == 1 || Level == 3 ? 12 : 10);
    Canvas.PrintTab(text);
    // A chapter's wide stop would otherwise become the first column of what follows it.
    if (Level == 1) Canvas.ClearTabs();
    if (cb) cb->AddCell(text);
    Canvas.SetBold(false);
    Canvas.SetItalic(false);
    Canvas.RestoreFont(3);
    Canvas.NewLine();
    if (cb) cb->CommitLine();
}

void PrintBoldLine(TReportCanvas& Canvas, const QString& Text, int32_t Size)
{
    Canvas.PushFont();
    Canvas.SetBold(true);
    if (Size == -11)
        Canvas.SetFontSize(Canvas.FontSize() * 1.2);
    else if (Size > 0)
        Canvas.SetFontSize(Size);
    Canvas.Print(QStringLiteral("\t") + Text);
    if (TReportClipBoardData* cb = EcoReportState().ClipBoard) cb->AddCell(Text);
    Canvas.PopFont();
}

}  // namespace kx
