/*
 * Runs a printed report from start to finish and draws what surrounds its body. RunPrintedReport
 * creates a report object, fills in title, description and orientation, and executes its report
 * system; the callbacks bound in the constructor lead back here. KXReportReportBefore stores the
 * starting margins and the fonts, and KXReportPageHeader lays out a page from them and ends by
 * giving the canvas to the row section. The preview callback builds the request a preview is shown
 * from. A modeless report object lives on in the shared list, while a modal one ends with its run.
 */
#include "reports/engine/BaseRPReport.h"

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "document/Setting.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELVerRegDm.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

#include <cmath>

namespace kx {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kMisc = QStringLiteral("Misc");

// Slot sizes as multiples of the base font size; slot 3 is the body text.
constexpr double kSlotFactor[5] = {0.6, 0.75, 1.0, 1.25, 1.5};

bool TradingModule()
{
    return Settings() && Settings()->MainApplication == maKaloriMARKT;
}

// Decides who owns the report object in RunPrintedReport: true keeps it local to the run, false
// hands it to the list. Without settings the run is modeless.
bool ModalPreview()
{
    const TSettings* s = Settings();
    return s && (s->ModalReports() || s->XMLModReport);
}

// Holds a pointer and not the list itself, so that FreeBaseRPReportList can destroy the list at a
// chosen moment instead of at program exit.
std::unique_ptr<TBaseRPReportList>& ListInstance()
{
    static std::unique_ptr<TBaseRPReportList> list;
    return list;
}

}  // namespace

// --- the report object -------------------------------------------------------------------------

TBaseRPReport::TBaseRPReport()
{
    TReportSystem& s = KXReportSystem;
    s.SetupOptions = ssAllowSetup | ssAllowCopies | ssAllowDestPreview | ssAllowDestPrinter | ssAllowDestFile |
                     ssAllowPrinterSetup | ssAllowPreviewSetup;
    s.SystemOptions = soShowStatus | soAllowPrintFromPreview | soAllowSaveFromPreview;
    s.PrinterMarginBottom = 15;
    s.PrinterMarginLeft = 17;
    s.PrinterMarginRight = 8;
    s.PrinterMarginTop = 15;
    s.PrinterOrientation = TPrinterOrientation::Default;
    s.PrinterTitle = QStringLiteral("ReportPrinter Report");
    // The callbacks that capture this need the object to stay at one address for as long as the
    // report system can call them. Passing the unique_ptr on to the list keeps that address.
    s.OnPrint = [this](TReportCanvas& c) { KXReportSystemPrint(c); };
    s.OverrideSetup = [](TReportSystem& sys, TReportOverrideMode mode) { ReportSetupRoutine(sys, mode); };
    s.OverrideStatus = [](TReportSystem& sys, TReportOverrideMode mode) { ReportStatusRoutine(sys, mode); };
    s.OverridePreview = [this](TReportSystem& sys, TReportOverrideMode mode) {
        KXReportSystemOverridePreview(sys, mode);
    };
    KXReport.OnReportBefore = [this](TReportCanvas& c) { KXReportReportBefore(c); };
    KXReport.OnPageHeader = [this](TReportCanvas& c, TReportShell& sh) { KXReportPageHeader(c, sh); };
    KXReport.OnPageAfter = [this](TReportCanvas& c) { KXReportPageAfter(c); };
}

TBaseRPReport::~TBaseRPReport() = default;

void TBaseRPReport::KXReportSystemPrint(TReportCanvas& ReportPrinter)
{
    ReportPrinter.ResetSection();
    KXReport.Execute(ReportPrinter);
}

void TBaseRPReport::KXReportReportBefore(TReportCanvas& c)
{
    // Makes sure there is at least one status line, if only an empty one.
    if (c.StatusText.isEmpty())
        c.StatusText << QString();
    // The page header starts from these stored values on each page. Starting from the canvas
    // margins instead would add the frame, title line and footer room again with every page.
    MarginLeft0 = c.MarginLeft();
    MarginRight0 = c.MarginRight();
    MarginTop0 = c.MarginTop();
    MarginBottom0 = c.MarginBottom();
    // The longer side of the section decides, so turning the page hardly changes the type size. A
    // section of 180 x 280 gives 280 / 35 = 8 points.
    BaseFontSize = std::max(c.SectionHeight() / 35.0, c.SectionWidth() / 35.0);
    // Slots count from 1, the factor table from 0. With a base size of 8 the slots 1 to 5 become
    // 4.8, 6, 8, 10 and 12 points.
    for (int32_t slot = 1; slot <= 5; ++slot) {
        TReportFontSpec f;
        f.Name = QStringLiteral("Arial");
        f.Size = kSlotFactor[slot - 1] * BaseFontSize;
        c.SetFont(f);
        c.SaveFont(slot);
    }
    // Leaves the body font active; without this the last slot saved, the largest, would stay in
    // use.
    c.RestoreFont(3);
    WebAddress = kReportWebAddress;
    BottomVersion = TradingModule() ? QStringLiteral("KaloriMARKT") : (Settings() ? Settings()->ProductVersion() : QString());
}

void TBaseRPReport::KXReportPageHeader(TReportCanvas& c, TReportShell& shell)
{
    // 1. Margins: those of the report start, kept clear of what the device cannot
    //    print, and at least the minimum margins.
    c.SetMarginLeft(std::max({MarginLeft0, c.LeftWaste() + 2, double(FLeftMargin)}));
    // Each margin is the largest of three values. With a starting margin of 15, a waste of 4 and a
    // minimum of 0 the result is max(15, 6, 0) = 15; a waste of 20 would make it 22.
    c.SetMarginTop(std::max({MarginTop0, c.TopWaste() + 2, double(FTopMargin)}));
    c.SetMarginRight(std::max({MarginRight0, c.RightWaste() + 2, double(FRightMargin)}));
    c.SetMarginBottom(std::max({MarginBottom0, c.BottomWaste() + 2, double(FBottomMargin)}));
    // 2. The description column.
    c.ResetSection();
    c.RestoreFont(3);
    c.SetBold(true);
    for (const QString& line : ProjectID)
        XPos1 = std::max(XPos1, c.TextWidth(line));
    XPos1 += 2;
    // 3. Line heights and the right-hand header block.
    c.RestoreFont(5);
    HeaderLineHeight = c.LineHeight();
    c.RestoreFont(3);
    const QString startText = DateTimeToStr(StartTime);
    // Width of the right-hand block, which later limits the size of the logo. It is measured again
    // for each page because the page number is part of the text.
    XPos2 = c.TextWidth(startText + QStringLiteral(" / ") + QString::number(c.CurrentPage())) + 5;
    HeaderFraction = 8.3;
    BottomFraction = 6.1;
    c.RestoreFont(2);
    BottomLineHeight = c.LineHeight();
    // 4. Room for the frame, the title line and the footer.
    c.SetMarginLeft(c.MarginLeft() + FFrameWidth);
    c.SetMarginRight(c.MarginRight() + FFrameWidth);
    c.SetMarginTop(c.MarginTop() + HeaderLineHeight);
    // Uses the line height of slot 2, measured just above, so the font steps have to come before
    // the margins are widened.
    c.SetMarginBottom(c.MarginBottom() + 1 + FFrameWidth + BottomLineHeight);
    // 5. The body and group-header areas.
    const double pageW = c.PageWidth();
    const double pageH = c.PageHeight();
    // Taken after the margins have grown, from the longer page side in either orientation. With L
    // = 240 the body starts 240 / (8.3 * 0.95) = 30.4 mm plus 1 mm and the frame width below the
    // top margin.
    const double L = std::max(pageH, pageW) - c.MarginBottom() - c.MarginTop();
    PrintAreaX = c.MarginLeft();
    PrintAreaY = c.MarginTop() + 1 + FFrameWidth + L / (HeaderFraction * 0.95);
    PrintAreaW = pageW - PrintAreaX - c.MarginRight();
    PrintAreaH = pageH - PrintAreaY - c.MarginBottom();
    GroupHeaderAreaY = c.MarginTop() + L / (HeaderFraction * 0.95);
    // With L = 240 this is 240 / 6.1 - 240 / 8.3 = 39.3 - 28.9, about 10.4 mm.
    GroupHeaderAreaH = L / BottomFraction - L / HeaderFraction;
    // 6.
    c.SetSection(c.MarginLeft(), c.MarginTop(), pageW - c.MarginRight(), pageH - c.MarginBottom());
    // 7. Footer, below the section: web address and page number, then the version.
    c.RestoreFont(3);
    // This position lies outside the section, in the bottom margin, so the footer takes no room
    // from the body.
    c.SetYPos(c.SectionBottom() + c.LineHeight() + 1);
    c.CarriageReturn();
    c.ClearTabs();
    c.SetTab(c.SectionLeft(), pjLeft, 50);
    c.SetTab(kTabAfterPrevious, pjRight, c.SectionWidth() - 50);
    c.SetFontColor(QColor(84, 84, 84));
    c.SetUnderline(true);
    c.Print(QStringLiteral("\t") + WebAddress);
    c.SetUnderline(false);
    c.Print(QStringLiteral("\tPage ") + QString::number(c.CurrentPage()));
    c.NewLine();
    c.Print(QStringLiteral("\t") + BottomVersion);
    c.NewLine();
    c.SetFontColor(Qt::black);
    // 8. The product image at the foot.
    {
        const double x = (c.SectionRight() - c.SectionLeft()) / 2 + 5;
        // The picture is 6 mm high and 6 * 991 / 221 = 26.9 mm wide, the same ratio
        // ReportProductImage draws in, so it is not distorted.
        c.StretchDraw(QRectF(QPointF(x, c.SectionBottom()), QPointF(x + 6.0 * 991.0 / 221.0, c.SectionBottom() + 6)),
                      ReportProductImage(TradingModule()));
    }
    // 9. The header band.
    c.SetSectionBottom(c.SectionTop() + std::max(c.SectionHeight(), c.SectionWidth()) / HeaderFraction);
    // 10. Date and time, title.
    c.RestoreFont(4);
    c.SetBold(false);
    c.Home();
    c.PrintLeft(startText, c.SectionLeft());
    c.NewLine();
    c.RestoreFont(5);
    c.SetBold(true);
    c.PrintLeft(lTitle, c.SectionLeft());
    c.RestoreFont(3);
    c.ClearTabs();
    c.NewLine();
    // 11. Page 1: the project file name and the description.
    if (c.CurrentPage() == 1) {
        c.NewLine();
        c.RestoreFont(4);
        c.SetBold(true);
        c.SetTab(c.SectionLeft(), pjLeft, c.Landscape() ? 215 : 150);
        try {
            const QString name = QFileInfo(KXAppContext().CurrentFile()).fileName();
            // Long names are wrapped at 200 characters in landscape and 95 in portrait. Only the
            // first two lines are printed; a name that needs more is cut off there.
            const QStringList lines = WrapText(name, kCrLf, QStringLiteral(" \t-."), c.Landscape() ? 200 : 95).split(kCrLf);
            if (!lines.value(0).isEmpty())
                c.Print(QStringLiteral("\t") + lines[0]);
            if (lines.size() > 1) {
                c.NewLine();
                c.Print(QStringLiteral("\t") + lines[1]);
            }
        } catch (const Exception&) {
            // The header goes on without the file name.
        }
        c.SetBold(false);
        c.NewLine();
        c.ClearTabs();
        // The tab is as wide as the description column measured in step 2.
        c.SetTab(c.SectionLeft(), pjLeft, XPos1);
        c.RestoreFont(3);
        for (const QString& line : ProjectID)
            if (!line.isEmpty()) {
                c.Print(QStringLiteral("\t") + line);
                c.NewLine();
            }
    }
    // 12. The user's logo at the top right.
    if (TQELVerReg* reg = QELVerRegOrNil()) {
        const QString path = reg->AXReadString(kMisc, QStringLiteral("RepLogoPath"), QString(), true);
        const bool enabled = reg->AXReadBoolean(kMisc, QStringLiteral("RepLogoEnabled"), true, true);
        c.RestoreFont(3);
        if (enabled && !path.isEmpty() && QFileInfo(path).isFile()) {
            const bool stretch = reg->AXReadBoolean(kMisc, QStringLiteral("RepLogoStretch"), true, true);
            const int32_t horz = reg->AXReadInteger(kMisc, QStringLiteral("RepLogoHorzAl"), 1, true);
            const int32_t vert = reg->AXReadInteger(kMisc, QStringLiteral("RepLogoVertAl"), 1, true);
            // A square, because the logo bitmap is always square; a different shape would distort
            // it. The 4 mm leave a border of 2 mm on each side, and a side of 0 or less prints no
            // logo.
            const double side = std::min(XPos2 - 4, c.SectionHeight() - 4);
            const QImage logo = LoadReportLogoBitmap(path, stretch, horz, vert);
            if (!logo.isNull() && side > 0)
                c.StretchDraw(QRectF(c.SectionRight() - XPos2 + 2, c.SectionTop() + 2, side, side), logo);
        }
    }
    // 13.
    WebAddress = kReportWebAddress;
    // 14. The body inside the row section.
    shell.RowSection = TReportSectionRect{PrintAreaX, PrintAreaY, PrintAreaW, PrintAreaH};
    shell.GroupHeaderSection = TReportSectionRect{PrintAreaX, GroupHeaderAreaY, PrintAreaW, GroupHeaderAreaH};
    // Has to come last: until now the section is the header band, and this moves the canvas to the
    // body area set just above.
    shell.ApplyRowSection(c);
}

void TBaseRPReport::KXReportSystemOverridePreview(TReportSystem& System, TReportOverrideMode Mode)
{
    switch (Mode) {
    case omCreate: {
        FPreview = std::make_unique<TReportPreviewRequest>();
        TReportPreviewRequest& p = *FPreview;
        p.Document = System.Generated();
        p.Renderers = System.CloneRenderers();
        p.Caption = System.PrinterTitle + QStringLiteral(" - ") +
                    QFileInfo(KXAppContext().CurrentFile()).completeBaseName() + QStringLiteral(" - ") +
                    DateTimeToStr(Now());
        p.ReportSystemId = System.Id();
        p.Modal = System.PreviewModal;
        // A run without a report window leaves these fields of the request at their defaults.
        if (FRepForm) {
            p.YearNdx = FRepForm->YearNdx();
            p.Source = FRepForm->Identity();
            p.ReportID = RepFormDataRegister().GetRootNodeIDByFormClassName(FRepForm->ClassName());
            p.EcoSetupVisible = FRepForm->NeedEcoSetup();
            p.StrategySetupVisible = FRepForm->ClassName() == QLatin1String("TEcoNPCStrategyForm");
            p.ResourceSelectVisible = FRepForm->ClassName() == QLatin1String("TProductionPlan");
            if (FRepForm->ClipBoardData())
                p.ClipData = FRepForm->ClipBoardData()->Clone();
        }
        break;
    }
    case omShow:
        // Showing without a request from omCreate does nothing.
        if (!FPreview)
            break;
        // In the XML mode no preview window is shown. The document goes to the named file instead,
        // and nothing is written when the name is empty or no document was generated.
        if (!(Settings() && Settings()->XMLModReport)) {
            if (const auto& show = ReportWindowHooks().ShowPreview)
                show(*FPreview);
        } else if (!ReportPreviewInputFileName().isEmpty() && FPreview->Document) {
            SaveReportFromXML(*FPreview->Document, FPreview->Renderers, ReportPreviewInputFileName());
        }
        break;
    case omWait:
        break;
    case omFree:
        // Ends the time in which PreviewRequest() returns something; what was shown must not rely
        // on the request object after this.
        FPreview.reset();
        break;
    }
}

// --- the list of open report objects ------------------------------------------------------------

void TBaseRPReportList::Add(std::unique_ptr<TBaseRPReport> Report)
{
    if (Report)
        FItems.push_back(std::move(Report));
}

bool TBaseRPReportList::Contains(const TBaseRPReport* Report) const
{
    return std::any_of(FItems.begin(), FItems.end(), [&](const auto& r) { return r.get() == Report; });
}

void TBaseRPReportList::DeleteBasedOnReportSystem(uint64_t ReportSystemId)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if ((*it)->KXReportSystem.Id() == ReportSystemId) {
            // Taken out of the list before it is destroyed, so the destructor runs when the list
            // no longer holds the entry. The return matters too, as erase has made the iterator
            // invalid.
            std::unique_ptr<TBaseRPReport> gone = std::move(*it);
            FItems.erase(it);
            return;
        }
}

void TBaseRPReportList::HandleNewProject()
{
    // Removes one entry at a time, so that the list is in order whenever a report object is being
    // destroyed.
    while (!FItems.empty()) {
        std::unique_ptr<TBaseRPReport> gone = std::move(FItems.back());
        FItems.pop_back();
    }
}

TBaseRPReportList& BaseRPReportList()
{
    auto& list = ListInstance();
    if (!list)
        list = std::make_unique<TBaseRPReportList>();
    return *list;
}

void FreeBaseRPReportList()
{
    // Does nothing when no list was ever created. A later call of BaseRPReportList() would create
    // a new one.
    auto& list = ListInstance();
    if (list)
        list->HandleNewProject();
    list.reset();
}

// --- the run ----------------------------------------------------------------------------------------

namespace {
TBaseRPReport* GRunningReport = nullptr;
}  // namespace

TBaseRPReport* RunningPrintedReport() { return GRunningReport; }

void RunPrintedReport(const QString& Title, TReportRowPrintEvent RowPrint, TOrientation Orientation,
                      TKVBaseReportForm* RepForm, bool DirectPreview)
{
    // No printer is needed here: the preview and the files work without one, and
    // only printing asks for it.
    auto owned = std::make_unique<TBaseRPReport>();
    // This plain pointer stays good after owned has been moved into the list, since only the
    // ownership moves and not the object.
    TBaseRPReport* rep = owned.get();
    rep->FRepForm = RepForm;
    rep->StartTime = Now();
    // Sets the title between two empty lines in the clipboard table, before any rows are added by
    // the run.
    if (RepForm && RepForm->ClipBoardData()) {
        RepForm->ClipBoardData()->AddLine(QString());
        RepForm->ClipBoardData()->AddLine(Title);
        RepForm->ClipBoardData()->AddLine(QString());
    }
    rep->lTitle = Title;
    TProjectIDCalc* pid = GetProjectIDCalc();
    TProjectID* id = pid ? pid->GetData() : nullptr;
    // The prefix appears in the page header only; the printer title and the clipboard table keep
    // the plain title.
    if (id && id->LastCalculatiedInOptiStr == QLatin1String("OPTIMIZE"))
        rep->lTitle = QStringLiteral("OPTIMIZE  ") + Title;
    if (id) {
        // Wrapped at 110 characters and cut to seven lines, which bounds the room the description
        // takes on page 1. An empty description leaves the list empty and prints nothing.
        const QString desc = id->ProjMetaInfo().Data.ShortDesc;
        if (!desc.isEmpty())
            rep->ProjectID = WrapText(desc, kCrLf, QStringLiteral(" -\t"), 110).split(kCrLf).mid(0, 7);
    }
    TReportSystem& sys = rep->KXReportSystem;
    if (DirectPreview) {
        sys.DefaultDest = rdPreview;
        sys.SetupOptions &= ~uint32_t(ssAllowSetup);
    }
    sys.PrinterTitle = Title;
    rep->KXReport.OnRowPrint = std::move(RowPrint);
    // Read once and kept, because the hand-over to the list and the clean-up below have to agree
    // on who owns the object even if the settings change during the run.
    const bool modal = ModalPreview();
    sys.PreviewModal = modal;
    if (!modal)
        BaseRPReportList().Add(std::move(owned));
    // Any other value leaves the default orientation from the constructor.
    if (Orientation == poPortrait)
        sys.PrinterOrientation = TPrinterOrientation::Portrait;
    else if (Orientation == poLandScape)
        sys.PrinterOrientation = TPrinterOrientation::Landscape;
    // Guards end in reverse order: first GRunningReport is restored, then this clean-up runs, and
    // last a modal run's object is freed. The clean-up reads sys, so the object has to outlive it.
    TFinally done([&] {
        if (RepForm)
            RepForm->SetReportPrinter(nullptr);
        // A modal run's object goes now (it is owned here); a modeless one stays in the
        // list until its preview closes, unless no preview came of the run.
        if (!modal && (sys.Cancelled() || !sys.Generated() || sys.DefaultDest != rdPreview))
            BaseRPReportList().DeleteBasedOnReportSystem(sys.Id());
    });
    // Keeps the report of an enclosing run, so that a run started inside another one gives the
    // outer report back when it ends.
    TBaseRPReport* outer = GRunningReport;
    GRunningReport = rep;
    TFinally running([outer] { GRunningReport = outer; });
    // Everything the callbacks read, such as title, description and row printer, has to be set
    // before this call.
    sys.Execute();
}

// --- pictures ---------------------------------------------------------------------------------------

QRect ReportLogoRect(int PictureWidth, int PictureHeight, bool Stretch, int32_t HorzAl, int32_t VertAl)
{
    constexpr int W = 600, H = 600;
    int a = PictureWidth, b = PictureHeight;
    // Without Stretch, a picture of 300 x 200 skips this block and keeps its size, while one of
    // 1200 x 400 is reduced in any case.
    if (Stretch || a > W || b > H) {
        // A picture without width or height has no aspect ratio; it gets the full square, which
        // also avoids a division by zero.
        if (a < 1 || b < 1) {
            a = W;
            b = H;
        } else {
            const double c = double(a) / double(b);
            if (b < a) {
                // For a wide picture the width fills the square: 1200 x 400 has the ratio 3 and
                // becomes 600 x 200.
                b = int(std::trunc(W / c));
                a = W;
                if (H < b) {
                    a = int(std::trunc(H * c));
                    b = H;
                }
            } else {
                // For a tall or square picture the height fills the square: 450 x 900 has the
                // ratio 0.5 and becomes 300 x 600.
                a = int(std::trunc(H * c));
                b = H;
                if (W < a) {
                    a = W;
                    b = int(std::trunc(W / c));
                }
            }
        }
    }
    QRect r(0, 0, a, b);
    // Values other than 1 and 2 leave the picture at the left or top edge. A result of 600 x 200
    // centred vertically moves down by 200.
    if (HorzAl == 1) r.translate((W - a) / 2, 0);
    else if (HorzAl == 2) r.translate(W - a, 0);
    if (VertAl == 1) r.translate(0, (H - b) / 2);
    else if (VertAl == 2) r.translate(0, H - b);
    return r;
}

QImage BuildReportLogoBitmap(const QString& FileName, bool Stretch, int32_t HorzAl, int32_t VertAl)
{
    QImage result(600, 600, QImage::Format_ARGB32);
    // A new QImage has undefined content, so the fill is needed both around a smaller picture and
    // for the early return below.
    result.fill(Qt::white);
    QImageReader reader(FileName);
    // Applies the orientation stored in the file. It has to be set before read(), so that width
    // and height below are those of the turned picture.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) return result;
    const QRect target = ReportLogoRect(picture.width(), picture.height(), Stretch, HorzAl, VertAl);
    QPainter p(&result);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(target, picture);
    p.end();
    return result;
}

QImage LoadReportLogoBitmap(const QString& FileName, bool Stretch, int32_t HorzAl, int32_t VertAl)
{
    // canRead() checks only whether the file looks like a supported format. If decoding fails
    // after that, the result is the white square and not a null image.
    if (!QImageReader(FileName).canRead()) return QImage();
    return BuildReportLogoBitmap(FileName, Stretch, HorzAl, VertAl);
}

QImage ReportProductImage(bool TradingModule)
{
    // Drawn, not loaded: a band in the product's colour; the width to height ratio is
    // that of the foot rectangle (991 : 221).
    static QImage images[2];
    // One cached picture per product, drawn at the first request; later calls return the stored
    // one.
    QImage& img = images[TradingModule ? 1 : 0];
    if (img.isNull()) {
        // Integer division makes this 495 x 110 pixels.
        img = QImage(991 / 2, 221 / 2, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        QLinearGradient g(0, 0, img.width(), 0);
        g.setColorAt(0, TradingModule ? QColor(0, 90, 140) : QColor(170, 30, 30));
        g.setColorAt(1, TradingModule ? QColor(90, 170, 210) : QColor(240, 140, 40));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(0, 0, img.width(), img.height()), 18, 18);
        p.setBrush(QColor(255, 255, 255, 200));
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(40 + i * 34, img.height() / 2.0), 12, 12);
        p.end();
    }
    return img;
}

void RegisterReports()
{
    // Called for its side effect: the first call creates the list.
    BaseRPReportList();
    ReportServices().ExecutePrintedReport = [](const QString& Title, TReportRowPrintEvent RowPrint,
                                               TOrientation Orientation, TKVBaseReportForm* RepForm,
                                               bool DirectPreview) {
        RunPrintedReport(Title, std::move(RowPrint), Orientation, RepForm, DirectPreview);
    };
}

void FinalizeReports()
{
    // The hook is emptied first, so that no new run can start through it once the list is gone.
    ReportServices().ExecutePrintedReport = nullptr;
    FreeBaseRPReportList();
}

}  // namespace kx
