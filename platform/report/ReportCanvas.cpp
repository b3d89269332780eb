/*
 * Turns print and draw calls into operations stored page by page in a TReportDocument, with all
 * positions in millimetres. Text from Print is split at tabs, FitLine may break the page first,
 * and PrintSegment or PrintTabCell works out the place before AddText appends the operation to
 * Page(). Page changes go through NewPage and StartPage, which run the page events and give the
 * body its state back. Measuring and line positions depend on the current FFont, so the font has
 * to be selected before anything is measured or placed. A cancelled run surfaces as EAbort from
 * CheckAborted, at a page break or status update.
 */
#include "platform/report/ReportCanvas.h"

#include "platform/report/ReportFonts.h"
#include "platform/rtl/SysUtils.h"

#include <QtGui/QPicture>

#include <cmath>

namespace kx {

namespace {

// Slack for rounding in sums of millimetres, so that a line or word that fits exactly is not
// rejected.
constexpr double kEps = 1e-9;

// Blends each channel linearly from white (0) to the full colour (100). Black at shade 25 gives
// 255 - 255 * 0.25 = 191.25, rounded to 191. The result is opaque whatever the alpha of Color.
QRgb ShadeColor(QRgb Color, int32_t Shade)
{
    const double f = std::clamp(Shade, 0, 100) / 100.0;
    auto mix = [f](int c) { return int(std::lround(255.0 - (255.0 - c) * f)); };
    return qRgb(mix(qRed(Color)), mix(qGreen(Color)), mix(qBlue(Color)));
}

// What a page event may change and the body must get back: the tab stops, fonts,
// colours and pen that the body had set.
struct TBodyState {
    // StartPage and NewPage fill this struct by position, so the order of the members must match
    // their initialiser lists. The section, font slots and stacks are not covered: what an event
    // changes there stays changed.
    TReportFontSpec Font;
    std::vector<TReportTab> Tabs;
    QRgb TabColor, BoxLineColor, Brush;
    bool Filled;
    TReportPen Pen;
};

}  // namespace

TReportCanvas::TReportCanvas() : FDoc(std::make_unique<TReportDocument>()) {}

TReportCanvas::~TReportCanvas() = default;

void TReportCanvas::SetPaperSize(QSizeF PortraitMM)
{
    // Written as a negated test so that NaN sizes are rejected too.
    if (!(PortraitMM.width() > 0 && PortraitMM.height() > 0))
        throw ERangeError(QStringLiteral("A report page needs a positive width and height"));
    FPaper = PortraitMM;
}

QSizeF TReportCanvas::NextPageSize() const
{
    // Sorting the sides makes the orientation alone decide the layout: paper set as 297 x 210
    // still gives a 210 x 297 portrait page.
    const double a = std::min(FPaper.width(), FPaper.height());
    const double b = std::max(FPaper.width(), FPaper.height());
    return FOrientation == TReportOrientation::Landscape ? QSizeF(b, a) : QSizeF(a, b);
}

double TReportCanvas::PageWidth() const
{
    return FDoc->Pages.empty() ? NextPageSize().width() : FDoc->Pages.back().Width;
}

double TReportCanvas::PageHeight() const
{
    return FDoc->Pages.empty() ? NextPageSize().height() : FDoc->Pages.back().Height;
}

bool TReportCanvas::Landscape() const
{
    return FDoc->Pages.empty() ? FOrientation == TReportOrientation::Landscape
                               : FDoc->Pages.back().Orientation == TReportOrientation::Landscape;
}

TReportPage& TReportCanvas::Page()
{
    // Printing without BeginDocument opens page 1 here, which also runs OnPageStarted. The
    // returned reference is good only until the next page is added.
    if (FDoc->Pages.empty())
        BeginDocument();
    return FDoc->Pages.back();
}

void TReportCanvas::BeginDocument()
{
    FDoc->Pages.clear();
    FDoc->Aborted = false;
    // An Abort() made before the run starts is forgotten here. Fonts, tabs, margins and section
    // carry over from before.
    FAborted = false;
    StartPage();
}

void TReportCanvas::StartPage()
{
    const QSizeF size = NextPageSize();
    TReportPage page;
    page.Width = size.width();
    page.Height = size.height();
    page.Orientation = FOrientation;
    FDoc->Pages.push_back(std::move(page));
    // The page is already in the list and the position at the top, so the status line counts this
    // page and the header event prints onto it.
    Home();
    try {
        UpdateStatus();
    } catch (const EAbort&) {
        // A cancelled page is not part of the report.
        FDoc->Pages.pop_back();
        throw;
    }
    if (OnPageStarted) {
        // On later pages the body goes on with the state it had before the break; on
        // page 1 it starts with what the page header left (its body font).
        const bool restore = FDoc->Pages.size() > 1;
        const TBodyState saved{FFont, FTabs, FTabColor, FBoxLineColor, FBrush, FFilled, FPen};
        // While this flag is set FitLine does nothing, so an overlong header or footer cannot
        // start another page from inside the event.
        TFlagScope inEvent(FInPageEvent, true);
        OnPageStarted();
        if (restore) {
            FFont = saved.Font;
            FTabs = saved.Tabs;
            FTabColor = saved.TabColor;
            FBoxLineColor = saved.BoxLineColor;
            FBrush = saved.Brush;
            FFilled = saved.Filled;
            FPen = saved.Pen;
        }
        // The event moved the print position and may have changed the section; the baseline is
        // computed again from the font now in force.
        Home();
    }
}

void TReportCanvas::NewPage()
{
    // Checked before OnPageEnded, so a cancelled run prints no further page end.
    CheckAborted();
    if (FDoc->Pages.empty()) {
        BeginDocument();
        return;
    }
    if (OnPageEnded) {
        const TBodyState saved{FFont, FTabs, FTabColor, FBoxLineColor, FBrush, FFilled, FPen};
        {
            TFlagScope inEvent(FInPageEvent, true);
            OnPageEnded();
        }
        // Restored before StartPage, which takes its own copy: otherwise the footer's font and
        // tabs would be saved there as the body's.
        FFont = saved.Font;
        FTabs = saved.Tabs;
        FTabColor = saved.TabColor;
        FBoxLineColor = saved.BoxLineColor;
        FBrush = saved.Brush;
        FFilled = saved.Filled;
        FPen = saved.Pen;
    }
    StartPage();
}

void TReportCanvas::ResetSection()
{
    // Uses the current page's size, or the next page's when none is open. StartPage does not call
    // this, so after a change of orientation the section keeps its old edges until it is set
    // again.
    FSection = {MarginLeft(), MarginTop(), PageWidth() - MarginRight(), PageHeight() - MarginBottom()};
}

void TReportCanvas::Home()
{
    FX = SectionLeft();
    // FY is a baseline: with the section top at 20 and an ascent of 4 it becomes 24, and LineTop()
    // gives 20 again.
    FY = SectionTop() + FontAscent();
    FTabIndex = 0;
}

double TReportCanvas::LineTop() const
{
    return FY - FontAscent();
}

double TReportCanvas::LineHeight() const
{
    return TReportTextMetrics::Instance().LineHeight(FFont);
}

double TReportCanvas::LineBottom() const
{
    return LineTop() + LineHeight();
}

void TReportCanvas::CarriageReturn()
{
    FX = SectionLeft();
    FTabIndex = 0;
}

void TReportCanvas::LineFeed()
{
    FY += LineHeight();
}

void TReportCanvas::NewLine()
{
    CarriageReturn();
    LineFeed();
}

int32_t TReportCanvas::LinesLeft() const
{
    const double lh = LineHeight();
    if (!(lh > 0))
        return 0;
    // With 17 mm left and lines of 5 mm, 3.4 is rounded down to 3. A position below the section
    // gives a negative number, returned as 0, and the upper cap keeps the conversion to int32_t in
    // range.
    const double n = std::floor((SectionBottom() - LineTop()) / lh + kEps);
    return n < 0 ? 0 : int32_t(std::min(n, 1.0e6));
}

void TReportCanvas::SaveFont(int32_t Slot)
{
    if (Slot < 1 || Slot > FontSlotCount)
        throw ERangeError(QStringLiteral("The report has no font slot %1").arg(Slot));
    FSlots[size_t(Slot - 1)] = FFont;
    FSlotSet[size_t(Slot - 1)] = true;
}

const TReportFontSpec& TReportCanvas::SavedFont(int32_t Slot) const
{
    // The range is tested first, so FSlotSet is never indexed with a bad slot.
    if (Slot < 1 || Slot > FontSlotCount || !FSlotSet[size_t(Slot - 1)])
        throw ERangeError(QStringLiteral("No font has been saved in slot %1 of the report").arg(Slot));
    return FSlots[size_t(Slot - 1)];
}

void TReportCanvas::RestoreFont(int32_t Slot)
{
    FFont = SavedFont(Slot);
}

void TReportCanvas::PushFont()
{
    FFontStack.push_back(FFont);
}

void TReportCanvas::PopFont()
{
    if (FFontStack.empty())
        throw EListError(QStringLiteral("The report's font stack is empty"));
    FFont = FFontStack.back();
    FFontStack.pop_back();
}

double TReportCanvas::FontAscent() const
{
    return TReportTextMetrics::Instance().Ascent(FFont);
}

double TReportCanvas::FontDescent() const
{
    return TReportTextMetrics::Instance().Descent(FFont);
}

double TReportCanvas::TextWidth(const QString& Text) const
{
    QString t = Text;
    t.remove(QLatin1Char('\t'));
    return TReportTextMetrics::Instance().Width(FFont, t);
}

QStringList TReportCanvas::WrapToWidth(const QString& Text, double Width) const
{
    QStringList lines;
    QString text = Text;
    // The pair is replaced before the single return; the other way round, each "\r\n" would count
    // as two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        const QStringList words = paragraph.split(QLatin1Char(' '));
        for (int i = 0; i < words.size(); ++i) {
            QString word = words[i];
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // Consecutive blanks yield empty words. The second condition accepts them at the start
            // of a line whatever the width, so blanks that begin a line are dropped, while those
            // inside it are kept.
            if (TextWidth(candidate) <= Width + kEps || (line.isEmpty() && word.isEmpty())) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty()) {
                lines << line;
                line.clear();
            }
            // A word wider than the whole width is broken between characters.
            while (!word.isEmpty() && TextWidth(word) > Width + kEps) {
                // At least one character is taken even if it is wider than Width; without that the
                // outer loop would never end.
                int n = 1;
                while (n < word.size() && TextWidth(word.left(n + 1)) <= Width + kEps)
                    ++n;
                lines << word.left(n);
                word.remove(0, n);
            }
            // The rest of a broken word starts the next line, and following words may still join
            // it.
            line = word;
        }
        // Added even when empty, so blank lines survive and an empty text gives one empty line.
        lines << line;
    }
    return lines;
}

void TReportCanvas::SetTab(double Pos, TPrintJustify Justify, double Width, double Margin, uint8_t BoxLines,
                           int32_t Shade)
{
    TReportTab tab;
    // Resolved once, at this call: after a stop at 20 with width 30 the new one starts at 50, and
    // later changes to the section do not move it.
    if (Pos == kTabAfterPrevious)
        tab.Pos = FTabs.empty() ? SectionLeft() : FTabs.back().Pos + FTabs.back().Width;
    else
        tab.Pos = Pos;
    tab.Justify = Justify;
    tab.Width = Width;
    tab.Margin = Margin;
    tab.BoxLines = BoxLines;
    tab.Shade = Shade;
    FTabs.push_back(tab);
}

void TReportCanvas::ClearTabs()
{
    FTabs.clear();
    FTabIndex = 0;
}

void TReportCanvas::PushTabs()
{
    FTabStack.push_back(FTabs);
}

void TReportCanvas::PopTabs()
{
    if (FTabStack.empty())
        throw EListError(QStringLiteral("The report's tab stack is empty"));
    FTabs = FTabStack.back();
    FTabStack.pop_back();
    // The index belonged to the replaced stops, so the next tab starts again at the first one.
    FTabIndex = 0;
}

void TReportCanvas::CheckAborted()
{
    if (FAborted)
        throw EAbort();
}

void TReportCanvas::AddText(double X, const QString& Text, TPrintJustify Justify, double Width)
{
    if (Text.isEmpty())
        return;
    TReportTextOp op;
    // X is the left end of the text for every justification; the callers have already applied the
    // alignment, and Justify and Width are recorded beside it.
    op.X = X;
    op.Y = FY;
    op.Width = Width;
    op.Text = Text;
    op.Font = FDoc->FontIndex(FFont);
    op.Justify = Justify;
    Page().Ops.emplace_back(std::move(op));
}

void TReportCanvas::PrintSegment(const QString& Text)
{
    const double w = TextWidth(Text);
    AddText(FX, Text, pjLeft, w);
    FX += w;
}

void TReportCanvas::PrintTabCell(const TReportTab& Tab, const QString& Text)
{
    const double top = LineTop();
    const double bottom = LineBottom();
    const double left = Tab.Pos;
    const double right = Tab.Pos + Tab.Width;
    // Shading is recorded before the box lines and the text, so that in the order of the record it
    // lies beneath them.
    if (Tab.Shade > 0 && Tab.Width > 0) {
        TReportRectOp shade;
        shade.Rect = QRectF(QPointF(left, top), QPointF(right, bottom));
        shade.Pen.Width = 0;
        shade.Filled = true;
        shade.Fill = ShadeColor(FTabColor, Tab.Shade);
        Page().Ops.emplace_back(shade);
    }
    if (Tab.BoxLines != BOXLINENONE) {
        TReportPen pen = FPen;
        pen.Color = FBoxLineColor;
        auto line = [&](double x1, double y1, double x2, double y2) {
            // Recorded directly and not through Line(), which would move the pen position used by
            // LineTo.
            Page().Ops.emplace_back(TReportLineOp{x1, y1, x2, y2, pen});
        };
        if (Tab.BoxLines & BOXLINELEFT)
            line(left, top, left, bottom);
        if (Tab.BoxLines & BOXLINERIGHT)
            line(right, top, right, bottom);
        if (Tab.BoxLines & BOXLINETOP)
            line(left, top, right, top);
        if (Tab.BoxLines & BOXLINEBOTTOM)
            line(left, bottom, right, bottom);
    }
    const double w = TextWidth(Text);
    const double innerLeft = left + Tab.Margin;
    const double innerRight = right - Tab.Margin;
    // For a cell at 20, 30 wide with margin 1, the inner edges are 21 and 49. A text 8 wide starts
    // at 21 on the left, 41 on the right and 31 centred. Wider text is not clipped here and runs
    // past the cell.
    double x = innerLeft;
    if (Tab.Justify == pjRight)
        x = innerRight - w;
    else if (Tab.Justify == pjCenter)
        x = innerLeft + (innerRight - innerLeft - w) / 2;
    AddText(x, Text, Tab.Justify, w);
}

void TReportCanvas::FitLine()
{
    if (FInPageEvent || !AutoNewPage || LineBottom() <= SectionBottom() + kEps)
        return;
    // NewPage sends the position back to the left edge and the first stop. Putting both back lets
    // a row interrupted between two cells go on in the same column.
    const double x = FX;
    const int32_t tabIndex = FTabIndex;
    NewPage();
    FX = x;
    FTabIndex = tabIndex;
}

void TReportCanvas::PrintTab(const QString& Text)
{
    FitLine();
    if (FTabIndex < int32_t(FTabs.size())) {
        // A copy, because PrintTabCell may open page 1, and its OnPageStarted may change FTabs.
        const TReportTab tab = FTabs[size_t(FTabIndex)];
        ++FTabIndex;
        PrintTabCell(tab, Text);
        FX = tab.Pos + tab.Width;
        return;
    }
    ++FTabIndex;
    FX += TextWidth(QStringLiteral(" "));
    PrintSegment(Text);
}

void TReportCanvas::Print(const QString& Text)
{
    const QStringList parts = Text.split(QLatin1Char('\t'));
    // An empty text never breaks the page, so a blank Println at the bottom only moves down and
    // the next real text starts the new page.
    if (!Text.isEmpty())
        FitLine();
    PrintSegment(parts.front());
    for (int i = 1; i < parts.size(); ++i)
        PrintTab(parts[i]);
}

void TReportCanvas::Println(const QString& Text)
{
    Print(Text);
    NewLine();
}

void TReportCanvas::PrintLeft(const QString& Text, double X)
{
    FX = X;
    Print(Text);
}

void TReportCanvas::PrintRight(const QString& Text, double X)
{
    FitLine();
    const double w = TextWidth(Text);
    AddText(X - w, Text, pjRight, w);
    FX = X;
}

void TReportCanvas::PrintCenter(const QString& Text, double X)
{
    FitLine();
    const double w = TextWidth(Text);
    AddText(X - w / 2, Text, pjCenter, w);
    // X is the middle: a text 40 wide centred at 105 runs from 85 to 125, where printing
    // continues.
    FX = X + w / 2;
}

void TReportCanvas::PrintMemo(const QString& Text, double Left, double Right)
{
    // Each line goes through Print and so may break the page on its own. An empty text still takes
    // up one line.
    for (const QString& line : WrapToWidth(Text, Right - Left)) {
        PrintLeft(line, Left);
        NewLine();
    }
}

QString TReportCanvas::StatusLine() const
{
    auto expandPage = [this](QString s) {
        return s.replace(QStringLiteral("%p"), QString::number(CurrentPage()));
    };
    QString line = expandPage(StatusFormat);
    for (int i = 0; i <= 9; ++i) {
        const QString macro = QLatin1Char('%') + QString::number(i);
        if (line.contains(macro))
            line.replace(macro, i < StatusText.size() ? expandPage(StatusText[i]) : QString());
    }
    return line.trimmed();
}

void TReportCanvas::UpdateStatus()
{
    // The flag stays set after the exception, so later page breaks raise EAbort as well until
    // BeginDocument clears it.
    if (OnStatus && !OnStatus(StatusLine()))
        FAborted = true;
    CheckAborted();
}

void TReportCanvas::SetPen(QColor Color, Qt::PenStyle Style, double WidthMM)
{
    FPen.Color = Color.rgba();
    FPen.Style = uint8_t(Style);
    FPen.Width = WidthMM;
}

void TReportCanvas::LineTo(double X, double Y)
{
    Line(FPenX, FPenY, X, Y);
}

void TReportCanvas::Line(double X1, double Y1, double X2, double Y2)
{
    Page().Ops.emplace_back(TReportLineOp{X1, Y1, X2, Y2, FPen});
    // The end point becomes the pen position, so successive LineTo calls join up.
    FPenX = X2;
    FPenY = Y2;
}

void TReportCanvas::Rectangle(double X1, double Y1, double X2, double Y2)
{
    TReportRectOp op;
    // Normalised so that the two corners may be given in any order.
    op.Rect = QRectF(QPointF(X1, Y1), QPointF(X2, Y2)).normalized();
    op.Pen = FPen;
    op.Filled = FFilled;
    op.Fill = FBrush;
    Page().Ops.emplace_back(op);
}

void TReportCanvas::FillRect(double X1, double Y1, double X2, double Y2, QColor Color)
{
    TReportRectOp op;
    op.Rect = QRectF(QPointF(X1, Y1), QPointF(X2, Y2)).normalized();
    op.Pen.Width = 0;
    op.Filled = true;
    op.Fill = Color.rgba();
    Page().Ops.emplace_back(op);
}

void TReportCanvas::StretchDraw(const QRectF& Rect, const QImage& Image)
{
    if (Image.isNull())
        return;
    Page().Ops.emplace_back(TReportImageOp{Rect.normalized(), Image.convertToFormat(QImage::Format_ARGB32)});
}

void TReportCanvas::DrawPicture(const QRectF& Rect, const QPicture& Picture)
{
    if (Picture.isNull())
        return;
    // The byte array copies the picture's data, so the record does not depend on the caller's
    // QPicture staying alive.
    Page().Ops.emplace_back(TReportPictureOp{Rect.normalized(), QByteArray(Picture.data(), int(Picture.size()))});
}

std::unique_ptr<TReportDocument> TReportCanvas::TakeDocument()
{
    auto doc = std::move(FDoc);
    // FDoc must never be null, since Page() and CurrentPage() use it unchecked. The canvas is back
    // at no pages, but keeps its fonts, tabs and pen.
    FDoc = std::make_unique<TReportDocument>();
    return doc;
}

}  // namespace kx
