// The report canvas: the drawing surface every printed report of the program prints
// on, in millimetres. It keeps a print position, fonts (with numbered slots), tab
// stops with boxes and shading, a pen and a brush, and records what is printed into
// a TReportDocument page by page; nothing is drawn on a device here (the renderers do
// that from the record).
//
// Positions: XPos is the left end of the next text, YPos the baseline of the current
// line. A line occupies LineTop() = YPos - ascent to LineBottom() = LineTop() +
// LineHeight() of the current font. Tab positions are absolute (from the page's left
// edge), like XPos.
#pragma once

#include "platform/report/ReportDocument.h"

#include <QtGui/QImage>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QPicture;

namespace kx {

// Box lines of a tab cell.
enum : uint8_t {
    BOXLINENONE = 0,
    BOXLINELEFT = 1,
    BOXLINERIGHT = 2,
    BOXLINELEFTRIGHT = 3,
    BOXLINETOP = 4,
    BOXLINEBOTTOM = 8,
    BOXLINETOPBOTTOM = 12,
    BOXLINEALL = 15,
};

// The position of a tab stop that starts where the previous one ends.
inline constexpr double kTabAfterPrevious = -1.0e300;

struct TReportTab {
    double Pos = 0;
    TPrintJustify Justify = pjLeft;
    double Width = 0;
    double Margin = 0;   // text inset from the cell's edges
    uint8_t BoxLines = BOXLINENONE;
    int32_t Shade = 0;   // percent of the tab colour over white, 0 = none
    bool operator==(const TReportTab&) const = default;
};

class TReportCanvas {
public:
    TReportCanvas();
    ~TReportCanvas();
    TReportCanvas(const TReportCanvas&) = delete;
    TReportCanvas& operator=(const TReportCanvas&) = delete;

    // --- paper and pages ----------------------------------------------------------------
    // The paper as it stands in portrait (default A4, 210 x 297 mm).
    void SetPaperSize(QSizeF PortraitMM);
    QSizeF PaperSize() const { return FPaper; }
    // Applies from the next page on (the current page keeps its layout).
    void SetOrientation(TReportOrientation Value) { FOrientation = Value; }
    TReportOrientation Orientation() const { return FOrientation; }
    // The current page's size (after BeginDocument), else that of the next page.
    double PageWidth() const;
    double PageHeight() const;
    bool Landscape() const;
    int32_t CurrentPage() const { return int32_t(FDoc->Pages.size()); }

    // Opens page 1 (the shell calls it once per run).
    void BeginDocument();
    // Ends the current page and starts the next one; the tab stops, fonts, pen and
    // horizontal position stay, the vertical position goes to the top of the section.
    void NewPage();
    // Called after a page ends (before the next begins or the run ends) and after a
    // page begins (the page header).
    std::function<void()> OnPageEnded;
    std::function<void()> OnPageStarted;
    // In the body (between the page header and the page end) a new line that does not
    // fit on the page starts a new page first, so no text is printed off the page.
    bool AutoNewPage = false;

    // --- margins and section ---------------------------------------------------------------
    double MarginLeft() const { return FMargins[0]; }
    double MarginTop() const { return FMargins[1]; }
    double MarginRight() const { return FMargins[2]; }
    double MarginBottom() const { return FMargins[3]; }
    void SetMarginLeft(double v) { FMargins[0] = v; }
    void SetMarginTop(double v) { FMargins[1] = v; }
    void SetMarginRight(double v) { FMargins[2] = v; }
    void SetMarginBottom(double v) { FMargins[3] = v; }
    // The widths at the page's edges that the output device cannot print (0 for files).
    double LeftWaste() const { return FWaste[0]; }
    double TopWaste() const { return FWaste[1]; }
    double RightWaste() const { return FWaste[2]; }
    double BottomWaste() const { return FWaste[3]; }
    void SetWaste(double Left, double Top, double Right, double Bottom) { FWaste = {Left, Top, Right, Bottom}; }

    double SectionLeft() const { return FSection[0]; }
    double SectionTop() const { return FSection[1]; }
    double SectionRight() const { return FSection[2]; }
    double SectionBottom() const { return FSection[3]; }
    double SectionWidth() const { return FSection[2] - FSection[0]; }
    double SectionHeight() const { return FSection[3] - FSection[1]; }
    void SetSectionLeft(double v) { FSection[0] = v; }
    void SetSectionTop(double v) { FSection[1] = v; }
    void SetSectionRight(double v) { FSection[2] = v; }
    void SetSectionBottom(double v) { FSection[3] = v; }
    void SetSection(double Left, double Top, double Right, double Bottom) { FSection = {Left, Top, Right, Bottom}; }
    // The section becomes the page less the margins.
    void ResetSection();

    // --- print position ------------------------------------------------------------------
    double XPos() const { return FX; }
    double YPos() const { return FY; }
    void SetXPos(double v) { FX = v; }
    void SetYPos(double v) { FY = v; }
    // To the section's left edge, with the current line's top at the section's top.
    void Home();
    double LineTop() const;
    double LineBottom() const;
    double LineHeight() const;
    // The line height follows the font; kept for reports that ask for it explicitly.
    void ResetLineHeight() {}
    // Back to the section's left edge and before the first tab stop.
    void CarriageReturn();
    // Down one line (the current font's line height).
    void LineFeed();
    void NewLine();
    void CrLf() { NewLine(); }
    // How many lines of the current font, the current one included, still fit above
    // the section's bottom.
    int32_t LinesLeft() const;

    // --- fonts -----------------------------------------------------------------------------
    const TReportFontSpec& Font() const { return FFont; }
    void SetFont(const TReportFontSpec& Value) { FFont = Value; }
    void SetFontName(const QString& v) { FFont.Name = v; }
    void SetFontSize(double Points) { FFont.Size = Points; }
    double FontSize() const { return FFont.Size; }
    void SetBold(bool v) { FFont.Bold = v; }
    bool Bold() const { return FFont.Bold; }
    void SetItalic(bool v) { FFont.Italic = v; }
    void SetUnderline(bool v) { FFont.Underline = v; }
    void SetStrikeout(bool v) { FFont.Strikeout = v; }
    void SetFontColor(QColor v) { FFont.Color = v.rgba(); }
    // Numbered font slots 1 to 10.
    static constexpr int32_t FontSlotCount = 10;
    void SaveFont(int32_t Slot);
    // Selects the font saved in the slot; raises for an empty or unknown slot.
    void RestoreFont(int32_t Slot);
    const TReportFontSpec& SavedFont(int32_t Slot) const;
    void PushFont();
    void PopFont();
    double FontAscent() const;
    double FontDescent() const;
    // The advance of the text in the current font (a tab counts as nothing).
    double TextWidth(const QString& Text) const;
    // The text broken into lines no wider than Width in the current font: at blanks
    // where possible, inside a word only when the word alone is wider; line breaks in
    // the text are kept.
    QStringList WrapToWidth(const QString& Text, double Width) const;

    // --- tabs ------------------------------------------------------------------------------
    // Pos kTabAfterPrevious: where the previous stop ends (the section's left edge for
    // the first).
    void SetTab(double Pos, TPrintJustify Justify, double Width, double Margin = 0,
                uint8_t BoxLines = BOXLINENONE, int32_t Shade = 0);
    void ClearTabs();
    void PushTabs();
    void PopTabs();
    const std::vector<TReportTab>& Tabs() const { return FTabs; }
    void SetTabs(const std::vector<TReportTab>& Value) { FTabs = Value; }
    int32_t TabIndex() const { return FTabIndex; }
    // The colour that shading blends with white, and the colour of the box lines.
    void SetTabColor(QColor v) { FTabColor = v.rgba(); }
    QRgb TabColor() const { return FTabColor; }
    void SetBoxLineColor(QColor v) { FBoxLineColor = v.rgba(); }
    QRgb BoxLineColor() const { return FBoxLineColor; }
    // Moves to the next tab stop and prints the text in its cell (box and shading are
    // drawn also for an empty text).
    void PrintTab(const QString& Text);
    void Tab() { PrintTab(QString()); }

    // --- text ------------------------------------------------------------------------------
    // Prints at the print position; every tab character moves to the next tab stop and
    // the text after it is printed in that stop's cell. Past the last stop a tab leaves
    // the width of a blank.
    void Print(const QString& Text);
    void Println(const QString& Text);
    void PrintLeft(const QString& Text, double X);
    void PrintRight(const QString& Text, double X);
    void PrintCenter(const QString& Text, double X);
    // Prints the text wrapped between Left and Right, one line after the other, and ends
    // on a new line.
    void PrintMemo(const QString& Text, double Left, double Right);

    // --- status and cancelling ----------------------------------------------------------------
    // "%p" stands for the current page; "%0" .. "%9" for the lines of StatusText.
    QString StatusFormat = QStringLiteral("Generating page %p");
    QStringList StatusText;
    double StatusFontSize = 8.0;
    QString StatusLine() const;
    // Sends StatusLine to OnStatus; when it answers false the run is cancelled.
    void UpdateStatus();
    std::function<bool(const QString& Line)> OnStatus;
    // Cancels the run: the next page break or status update raises EAbort.
    void Abort() { FAborted = true; }
    bool Aborted() const { return FAborted; }

    // --- pen, brush and drawing ------------------------------------------------------------------
    void SetPen(QColor Color, Qt::PenStyle Style = Qt::SolidLine, double WidthMM = 0.25);
    const TReportPen& Pen() const { return FPen; }
    void SetPenRecord(const TReportPen& Value) { FPen = Value; }
    void SetBrush(QColor Color) { FBrush = Color.rgba(); FFilled = true; }
    void ClearBrush() { FFilled = false; }
    void MoveTo(double X, double Y) { FPenX = X; FPenY = Y; }
    void LineTo(double X, double Y);
    void Line(double X1, double Y1, double X2, double Y2);
    // Outlined with the pen, filled with the brush when one is set.
    void Rectangle(double X1, double Y1, double X2, double Y2);
    // Filled with the colour, no outline.
    void FillRect(double X1, double Y1, double X2, double Y2, QColor Color);
    void StretchDraw(const QRectF& Rect, const QImage& Image);
    void DrawPicture(const QRectF& Rect, const QPicture& Picture);

    // --- the record ----------------------------------------------------------------------------
    const TReportDocument& Document() const { return *FDoc; }
    TReportDocument& Document() { return *FDoc; }
    std::unique_ptr<TReportDocument> TakeDocument();

private:
    void StartPage();
    void CheckAborted();
    // In the body: a line below the section's bottom moves to a new page first.
    void FitLine();
    TReportPage& Page();
    void AddText(double X, const QString& Text, TPrintJustify Justify, double Width);
    void PrintSegment(const QString& Text);
    void PrintTabCell(const TReportTab& Tab, const QString& Text);
    QSizeF NextPageSize() const;

    std::unique_ptr<TReportDocument> FDoc;
    QSizeF FPaper{210, 297};
    TReportOrientation FOrientation = TReportOrientation::Portrait;
    std::array<double, 4> FMargins{0, 0, 0, 0};
    std::array<double, 4> FWaste{0, 0, 0, 0};
    std::array<double, 4> FSection{0, 0, 210, 297};
    double FX = 0, FY = 0;
    TReportFontSpec FFont;
    std::array<TReportFontSpec, FontSlotCount> FSlots;
    std::array<bool, FontSlotCount> FSlotSet{};
    std::vector<TReportFontSpec> FFontStack;
    std::vector<TReportTab> FTabs;
    std::vector<std::vector<TReportTab>> FTabStack;
    int32_t FTabIndex = 0;
    QRgb FTabColor = 0xFF000000;
    QRgb FBoxLineColor = 0xFF000000;
    TReportPen FPen;
    QRgb FBrush = 0xFFFFFFFF;
    bool FFilled = false;
    double FPenX = 0, FPenY = 0;
    bool FAborted = false;
    bool FInPageEvent = false;
};

}  // namespace kx
