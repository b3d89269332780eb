/*
 * Lays out the economy reports on a TReportCanvas. Rows arrive as tab-separated text with an
 * optional format; PrintReportLines walks them in order, picks tabs, font and colours for each,
 * decides on page breaks and repeats a table's head after a break. Column layouts come from the
 * row format or from the report kind. Kind, year span and copy table are read from the shared
 * EcoReportState(), so that state has to be set before anything is printed. The header line,
 * headings and bold lines go straight to the canvas and can feed the copy table at the same time.
 */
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
    // Returning before ClearTabs leaves the stops already on the canvas in force.
    default: return;  // ttRepDef, ttNoformat, ttMonthly: the report kind's tabs
    }
    C.ClearTabs();
    for (size_t i = 0; i < stops.size(); ++i)
        C.SetTab(i == 0 ? C.SectionLeft() : kTabAfterPrevious, stops[i].J, stops[i].W, 2, box, kPrintShade);
}

// At least 1, because SetKindTabs divides the free section width by it.
int32_t PrintAlternatives() { return std::max(KVMainList().Count(), 1); }

// Replaces the canvas's stops by the layout of the current report kind; the kinds that return
// early are left with no stops at all. The number of stops has to keep in step with the cells the
// row builders write.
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
    // The same kinds as in RowsAnnualKind. Twelve stops in all: AddValueRow puts the total of such
    // a row in cell 12, which is the last stop, 15 wide.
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
        // Shared evenly, but not below 35. With a section width of 270, four alternatives get 200
        // / 4 = 50 each; eight would get 25, are held at 35 and run past the section.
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
        // The loop below sets n + 1 value stops, so kind 6 can count one less: with span 20 it
        // gets 21, for the opening column and 20 years. Short spans are filled up to 12, which
        // keeps their columns from growing too wide.
        n = std::max(k == 6 ? span : span + 1, 12);
        if (Plain && n > 12) second = 28;
    }
    // For kind 3 and a section width of 270, span 20 gives n = 21 and columns of 210 / 21 = 10,
    // while span 5 gives n = 12 and 200 / 12, about 16.7.
    const double w = n > 12 ? (width - 40 - 20) / n : (width - 50 - 20) / n;
    first(2);
    next(pjLeft, second);
    for (int32_t i = 0; i <= n; ++i) next(pjRight, w);
}

// Writes one line of the copy table: Empty blank cells for the caption columns, then the cells.
// Does nothing when no copy table is set.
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
    // Taken before NewPage and put back after it, so that a caller can go on in the middle of
    // setting up a row. The tab colour is not among them, so setUp in PrintReportLines sets it
    // after its page break.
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
    // A table is its bold head rows and the rows after them, up to an empty row or a page
    // break: a table that goes on to a new page prints its head there again, and no row
    // draws a cell past the head's columns.
    struct THeadRow {
        QStringList Cells;
        TStrFormatItem Format;
    };
    std::vector<THeadRow> head;
    qsizetype columns = 0;
    bool inBody = false;
    // Sets a row's tabs, font and colours; may start a new page. Gives the indent and box.
    auto setUp = [&](const TStrFormatItem* F, const QStringList& Cells, int32_t Rest, bool MayBreak, bool KeepBold) {
        Canvas.SetBold(false);
        int32_t indent = 0;
        uint8_t box = BOXLINENONE;
        if (F) {
            SetFormatTabs(Canvas, F->FTabsType);
            // When the rows after a bold row with two or more printed cells do not fit on this
            // page, the row needs five free lines: with 20 rows to come, 4 free lines move it and
            // 6 let it stay. Other rows need one line, and a bold row is not checked when there
            // are more free lines than rows to come.
            if (MayBreak && F->FBold && Cells.size() > 2 && Canvas.LinesLeft() < Rest) {
                if (KeepBold) NewReportPageIfNeeded(Canvas, 5);  // keeps a bold row with the rows after it
            } else if (MayBreak && !(F->FBold && Canvas.LinesLeft() > Rest))
                NewReportPageIfNeeded(Canvas, 1);
            Canvas.SetBoxLineColor(Qt::white);
            Canvas.SetTabColor(F->FTabsType == ttNoformat ? QColor(Qt::white)
                               : F->FBold                  ? QColor(159, 196, 123)
                                                           : QColor(192, 192, 192));
            if (F->FFontsize >= 1 && F->FFontsize <= 10) Canvas.RestoreFont(F->FFontsize);
            Canvas.SetBold(F->FBold);
            Canvas.ResetLineHeight();
            indent = F->FIndent;
            box = F->FBoxType == btTopBottom ? uint8_t(BOXLINETOPBOTTOM) : uint8_t(BOXLINENONE);
        } else if (MayBreak) {
            NewReportPageIfNeeded(Canvas, 1);
        }
        // This replaces the stops SetFormatTabs has just set, so a format's own tabs last only in
        // kinds 16, 17 and 21. The box type is used only here and has no effect in those three.
        if (kind != 16 && kind != 17 && kind != 21) SetReportTabs(Canvas, box);
        return indent;
    };
    auto print = [&](const QStringList& Cells, int32_t Indent) {
        for (qsizetype c = 1; c < Cells.size(); ++c) {
            QString text = Cells[c];
            if (c == 1) {
                text.prepend(QString(2 * std::max(Indent, 0), QLatin1Char(' ')));
                // The size is changed before the first cell is printed, so the whole row shares
                // it: 6.5 for 7 or 8 alternatives, 6 for more.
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
    };
    for (int32_t i = 0; i < List.Count(); ++i) {
        TEcoReportLine& line = List.Line(i);
        const int32_t rest = List.Count() - i - 1;
        if (line.Text == QLatin1String("\r")) {
            Canvas.NewPage();
            head.clear();
            columns = 0;
            inBody = false;
            continue;
        }
        QStringList cells = line.Text.split(QLatin1Char('\t'));
        // A row without a tab has no cell to print. It only feeds a line and ends the table, so
        // the head is not repeated on later pages.
        if (cells.size() <= 1) {
            head.clear();
            columns = 0;
            inBody = false;
        }
        const std::unique_ptr<TStrFormatItem> format = std::move(line.Format);  // used once
        // Bold rows count as head only until the first other row. A bold total further down finds
        // inBody set and is printed as part of the body.
        const bool isHead = format && format->FBold && cells.size() > 2 && !inBody;
        if (!isHead && !head.empty()) {
            inBody = true;
            while (cells.size() > columns && cells.last().trimmed().isEmpty()) cells.removeLast();
        }
        // Read before setUp, which may start a new page; the comparison further down tells whether
        // the head must be repeated.
        const int32_t page = Canvas.CurrentPage();
        // A table's head goes to a new page with its first row rather than apart.
        if (isHead && head.empty()) {
            // Counts this row and the bold rows directly after it. Two head rows give rows = 2 and
            // ask for 3 free lines, the head and one row. If nothing follows the head, rest is
            // below rows and it stays where it is.
            int32_t rows = 1;
            for (int32_t j = i + 1; j < List.Count(); ++j, ++rows) {
                const TEcoReportLine& next = List.Line(j);
                if (!next.Format || !next.Format->FBold || next.Text.count(QLatin1Char('\t')) < 2) break;
            }
            if (rest >= rows) NewReportPageIfNeeded(Canvas, rows + 1);
        }
        // Later head rows pass KeepBold as false: the first one has already asked for room for the
        // whole head, and the five-line check could tear it apart.
        int32_t indent = setUp(format.get(), cells, rest, true, !(isHead && !head.empty()));
        // Catches the rows for which setUp made no check, such as a second head row. The 0 forces
        // the new page.
        if (!head.empty() && Canvas.LinesLeft() < 1) NewReportPageIfNeeded(Canvas, 0);
        if (!head.empty() && Canvas.CurrentPage() != page) {
            // Printing the head changes tabs, font and tab colour. They are put back before setUp
            // runs again because a row without a format takes its font and colour from whatever
            // the canvas holds.
            const std::vector<TReportTab> tabs = Canvas.Tabs();
            const TReportFontSpec font = Canvas.Font();
            const QRgb shade = Canvas.TabColor();
            for (const THeadRow& h : head) print(h.Cells, setUp(&h.Format, h.Cells, rest, false, false));
            Canvas.SetTabs(tabs);
            Canvas.SetFont(font);
            Canvas.SetTabColor(QColor::fromRgba(shade));
            indent = setUp(format.get(), cells, rest, false, false);
        }
        if (isHead) {
            // Stored only after the repeat above, so a head row that moved to the new page itself
            // is not printed twice.
            head.push_back({cells, *format});
            columns = std::max(columns, cells.size());
        }
        print(cells, indent);
    }
}

void PrintReportHeaderLine(TReportCanvas& Canvas, bool WithCopy)
{
    // TextColumnCount is set even when nothing is copied and stays in the shared state after the
    // call. Here it is the number of empty cells in front of the titles. Kinds without a header
    // line leave it unchanged.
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
    // The copy table gets the same blank line and heading text as the canvas. The heading's tab
    // stop stays set afterwards except at level 1, while the font goes back to number 3.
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
    // Number 3 and SubNumber 1 give "3.1 Title". The title is filled in last, so a percent sign
    // with a digit inside it is not taken for a placeholder.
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
    // The push and pop confine bold and size to this text: with Size -11 a 10 point font prints at
    // 12 and is 10 again afterwards. Neither the canvas line nor the copy-table line is ended
    // here; that is left to the caller.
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
