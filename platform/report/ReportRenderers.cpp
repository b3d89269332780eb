/*
 * Turns the recorded document into painted pages, PDF, page images, HTML and RTF. PaintReportPage
 * is the shared painter: page images and the PDF both go through it, each with its own k, the
 * device units per millimetre. HTML and RTF walk the operations themselves, since they write
 * positions as millimetres and twips instead of painting; vector pictures are rasterised for them
 * first. The PDF, HTML and RTF methods call EnsureReportFonts themselves and the image renderer
 * reaches it through RenderReportPageImage, but PaintReportPage leaves it to its caller.
 */
#include "platform/report/ReportRenderers.h"

#include "platform/files/WholeFile.h"
#include "platform/report/ReportFonts.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtGui/QImageWriter>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QPicture>
#include <QtGui/QTextLayout>

#include <cmath>
#include <map>

namespace kx {

namespace {

constexpr double kRendererMmPerInch = 25.4;

QPen QtPen(const TReportPen& p, double DotsPerMM)
{
    // Qt draws a pen of width 0 as a one-pixel line, so a missing width has to become NoPen. The
    // negated test also catches NaN.
    if (!(p.Width > 0))
        return QPen(Qt::NoPen);
    QPen pen(QColor::fromRgba(p.Color), p.Width * DotsPerMM, Qt::PenStyle(p.Style));
    return pen;
}

QRectF DeviceRect(const QRectF& r, double k)
{
    return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
}

bool IsOpaque(const QImage& img)
{
    if (!img.hasAlphaChannel())
        return true;
    // A format with an alpha channel may still hold only opaque pixels, so they are looked at one
    // by one. Converting to ARGB32 first makes every scan line an array of QRgb, whatever the
    // source format.
    const QImage a = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

// An opaque picture as the JPEG of that quality would show it.
QImage AtQuality(const QImage& img, int32_t Quality)
{
    // JPEG has no alpha, so a picture with any transparent pixel is kept as it is, like every
    // picture at quality 100 or more. Other pictures are encoded and decoded anew on each call;
    // when either step fails, the original is used.
    if (Quality >= 100 || !IsOpaque(img))
        return img;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(Quality, 1, 100));
    if (!writer.write(img.convertToFormat(QImage::Format_RGB32)))
        return img;
    QImage back;
    return back.loadFromData(bytes, "JPEG") ? back : img;
}

void PaintPicture(QPainter& p, const QByteArray& Data, const QRectF& Target)
{
    QPicture pic;
    pic.setData(Data.constData(), uint(Data.size()));
    if (pic.isNull())
        return;
    const QRect bounds = pic.boundingRect();
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return;
    p.save();
    p.translate(Target.topLeft());
    // Bounds of 200 x 100 stretched into a target of 400 x 300 scale by 2 and 3: each axis is
    // fitted by itself. The early return above keeps both divisors above 0.
    p.scale(Target.width() / bounds.width(), Target.height() / bounds.height());
    // A picture plays itself scaled from its own resolution to the device's; the
    // stretch above already fits it, so that scaling is taken back.
    if (const QPaintDevice* device = p.device(); device && device->logicalDpiX() > 0 && device->logicalDpiY() > 0)
        p.scale(double(pic.logicalDpiX()) / device->logicalDpiX(), double(pic.logicalDpiY()) / device->logicalDpiY());
    p.translate(-bounds.topLeft());
    p.drawPicture(0, 0, pic);
    p.restore();
}

QImage PictureImage(const QByteArray& Data, const QRectF& RectMM, int32_t Dpi)
{
    const double k = Dpi / kRendererMmPerInch;
    // 100 mm at 150 dpi is 590.55, so 591 pixels. At least 1 pixel each way, because a QImage
    // without size is null and cannot be painted on.
    QImage img(std::max(1, int(std::lround(RectMM.width() * k))), std::max(1, int(std::lround(RectMM.height() * k))),
               QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    PaintPicture(p, Data, QRectF(0, 0, img.width(), img.height()));
    p.end();
    return img;
}

QByteArray PngBytes(const QImage& img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

// --- painting ----------------------------------------------------------------------------

void PaintReportPage(QPainter& Painter, const TReportDocument& Doc, int32_t PageIndex, double k,
                     int32_t ImageQuality)
{
    const TReportPage& page = Doc.Pages.at(size_t(PageIndex));
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing, true);
    Painter.setRenderHint(QPainter::TextAntialiasing, true);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Operations paint in recorded order, so later ones cover earlier ones. Stored coordinates are
    // millimetres and are multiplied by k here. The save and restore around the loop give the
    // caller back its own pen, brush and render hints.
    for (const TReportOp& op : page.Ops) {
        if (const auto* t = std::get_if<TReportTextOp>(&op)) {
            const TReportFontSpec& f = Doc.FontOf(*t);
            DrawReportText(Painter, f, t->Text, t->X * k, t->Y * k, k);
        } else if (const auto* l = std::get_if<TReportLineOp>(&op)) {
            if (!(l->Pen.Width > 0))
                continue;
            Painter.setPen(QtPen(l->Pen, k));
            Painter.drawLine(QPointF(l->X1 * k, l->Y1 * k), QPointF(l->X2 * k, l->Y2 * k));
        } else if (const auto* r = std::get_if<TReportRectOp>(&op)) {
            Painter.setPen(QtPen(r->Pen, k));
            Painter.setBrush(r->Filled ? QBrush(QColor::fromRgba(r->Fill)) : QBrush(Qt::NoBrush));
            Painter.drawRect(DeviceRect(r->Rect, k));
            Painter.setBrush(Qt::NoBrush);
        } else if (const auto* i = std::get_if<TReportImageOp>(&op)) {
            Painter.drawImage(DeviceRect(i->Rect, k), AtQuality(i->Image, ImageQuality));
        } else if (const auto* pic = std::get_if<TReportPictureOp>(&op)) {
            PaintPicture(Painter, pic->Data, DeviceRect(pic->Rect, k));
        }
    }
    Painter.restore();
}

QImage RenderReportPageImage(const TReportDocument& Doc, int32_t PageIndex, int32_t Dpi)
{
    EnsureReportFonts();
    const TReportPage& page = Doc.Pages.at(size_t(PageIndex));
    const double k = Dpi / kRendererMmPerInch;
    QImage img(std::max(1, int(std::lround(page.Width * k))), std::max(1, int(std::lround(page.Height * k))),
               QImage::Format_RGB32);
    // The resolution has to be set before painting, because PaintPicture reads the device's
    // logical dpi. 96 dpi gives 3780 dots per metre.
    const int dpm = int(std::lround(Dpi / kRendererMmPerInch * 1000.0));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    PaintReportPage(p, Doc, PageIndex, k);
    p.end();
    return img;
}

// --- PDF -------------------------------------------------------------------------------------

void TReportPdfRenderer::Render(const TReportDocument& Doc)
{
    // Comes before the file writer is created, so that a program without a graphical application
    // object fails before the output is touched.
    EnsureReportFonts();
    TWholeFileWriter file(OutputFileName);
    {
        // The enclosing block ends the writer's life before Commit(), so that it has nothing left
        // to write to the device by then. An exception while painting leaves without reaching
        // Commit().
        QPdfWriter writer(&file.Device());
        const int dpi = std::max(300, MetafileDPI);
        writer.setResolution(dpi);
        writer.setCreator(Creator);
        writer.setTitle(Doc.Title);
        // The document information's producer is Qt's; the metadata stream names ours.
        writer.setDocumentXmpMetadata(
            QStringLiteral("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                           "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
                           "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><pdf:Producer>%1</pdf:Producer>"
                           "<xmp:CreatorTool>%2</xmp:CreatorTool></rdf:Description></rdf:RDF></x:xmpmeta>"
                           "<?xpacket end=\"w\"?>")
                .arg(Producer.toHtmlEscaped(), Creator.toHtmlEscaped())
                .toUtf8());
        auto layoutOf = [](const TReportPage& page) {
            const bool landscape = page.Orientation == TReportOrientation::Landscape;
            // QPageSize takes the upright size and the Landscape orientation turns it: a page
            // stored as 297 x 210 is handed over as 210 x 297 and comes out 297 wide again. Zero
            // margins keep the origin at the paper's corner, where the operations are measured
            // from.
            const QSizeF portrait = landscape ? QSizeF(page.Height, page.Width) : QSizeF(page.Width, page.Height);
            return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                               landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                               QPageLayout::Millimeter);
        };
        // begin() opens the first page by itself, so that page's layout must be set before it; the
        // loop calls newPage() only from the second page on.
        if (!Doc.Pages.empty())
            writer.setPageLayout(layoutOf(Doc.Pages.front()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw EInOutError(QStringLiteral("The report could not be written to \"%1\"").arg(OutputFileName));
        const double k = dpi / kRendererMmPerInch;
        for (int32_t i = 0; i < Doc.PageCount(); ++i) {
            if (i > 0) {
                // A layout set now counts for the next page begun, so it has to come before
                // newPage().
                writer.setPageLayout(layoutOf(Doc.Pages[size_t(i)]));
                writer.newPage();
            }
            PaintReportPage(painter, Doc, i, k, ImageQuality);
        }
        painter.end();
    }
    file.Commit();
}

// --- page images ---------------------------------------------------------------------------------

QString TReportImageRenderer::PageFileName(const QString& FileName, int32_t PageIndex)
{
    // For "out.png" the pages go to "out.png", "out_2.png", "out_3.png"; a name without a suffix
    // just gets the number at its end. QFileInfo looks for the suffix in the last path part only,
    // so a dot in a folder name is not taken for one.
    if (PageIndex == 0)
        return FileName;
    const QFileInfo fi(FileName);
    const QString suffix = fi.suffix();
    const QString base = suffix.isEmpty() ? FileName : FileName.left(FileName.size() - suffix.size() - 1);
    return base + QStringLiteral("_") + QString::number(PageIndex + 1) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

void TReportImageRenderer::Render(const TReportDocument& Doc)
{
    const QString suffix = QFileInfo(OutputFileName).suffix().toLower();
    const QByteArray format = (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) ? "JPEG" : "PNG";
    for (int32_t i = 0; i < Doc.PageCount(); ++i) {
        const QImage img = RenderReportPageImage(Doc, i, Dpi);
        // Each page is encoded in memory first, so an encoding failure raises before that page's
        // file is written; the pages before it have been written by then. A document without pages
        // writes nothing.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        if (format == "JPEG")
            writer.setQuality(std::clamp(Quality, 1, 100));
        if (!writer.write(img))
            throw EInOutError(QStringLiteral("The page image could not be made: %1").arg(writer.errorString()));
        WriteWholeFile(PageFileName(OutputFileName, i), bytes);
    }
}

// --- HTML -----------------------------------------------------------------------------------------

namespace {

QString Mm(double v)
{
    // QString::number writes a decimal point whatever the locale, as CSS requires.
    return QString::number(v, 'f', 2) + QStringLiteral("mm");
}

QString CssColor(QRgb c)
{
    return QColor::fromRgb(c).name(QColor::HexRgb);
}

QString FontCss(const TReportFontSpec& f)
{
    // The name stands in single quotes inside a double-quoted attribute: its own single quotes are
    // removed, and the escaping takes care of the double ones.
    QString s = QStringLiteral("font-family:'%1',Arial,'Liberation Sans',sans-serif;font-size:%2pt;")
                    .arg(QString(f.Name).remove(QLatin1Char('\'')).toHtmlEscaped(), QString::number(f.Size, 'f', 2));
    if (f.Bold)
        s += QStringLiteral("font-weight:bold;");
    if (f.Italic)
        s += QStringLiteral("font-style:italic;");
    if (f.Underline || f.Strikeout)
        s += QStringLiteral("text-decoration:%1;")
                 .arg(f.Underline && f.Strikeout ? QStringLiteral("underline line-through")
                      : f.Underline              ? QStringLiteral("underline")
                                                 : QStringLiteral("line-through"));
    if (QColor::fromRgba(f.Color).rgb() != qRgb(0, 0, 0))
        s += QStringLiteral("color:%1;").arg(CssColor(f.Color));
    return s;
}

}  // namespace

QByteArray TReportHtmlRenderer::ToHtml(const TReportDocument& Doc)
{
    EnsureReportFonts();
    TReportTextMetrics& m = TReportTextMetrics::Instance();
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                        "<meta name=\"generator\" content=\"Kalorimax\">\n<title>");
    h += Doc.Title.toHtmlEscaped();
    h += QStringLiteral(
        "</title>\n<style>\n"
        "body{background:#808080;margin:0;padding:8mm 0}\n"
        ".page{position:relative;overflow:hidden;background:#fff;margin:0 auto 8mm auto;page-break-after:always}\n"
        ".t{position:absolute;white-space:pre;margin:0;padding:0}\n"
        ".g{position:absolute;margin:0;padding:0;box-sizing:border-box}\n"
        "@media print{body{background:#fff;padding:0}.page{margin:0}}\n"
        "</style>\n</head>\n<body>\n");
    for (int32_t pi = 0; pi < Doc.PageCount(); ++pi) {
        const TReportPage& page = Doc.Pages[size_t(pi)];
        h += QStringLiteral("<div class=\"page\" id=\"page%1\" style=\"width:%2;height:%3\">\n")
                 .arg(QString::number(pi + 1), Mm(page.Width), Mm(page.Height));
        for (const TReportOp& op : page.Ops) {
            if (const auto* t = std::get_if<TReportTextOp>(&op)) {
                const TReportFontSpec& f = Doc.FontOf(*t);
                const double asc = m.Ascent(f), desc = m.Descent(f), lh = m.LineHeight(f);
                // CSS puts half of the leading above the text. With Y 50, ascent 3.2, descent 0.7
                // and line height 4.1 the leading is 0.2, so top is 50 - 3.2 - 0.1 = 46.7 and the
                // baseline lands on Y.
                const double top = t->Y - asc - (lh - asc - desc) / 2;
                QString pos;
                // A browser's text width may differ from the measured one, so the run is held at
                // its anchor. A right-aligned run at X 150 with Width 30 on a 210 mm page gets
                // right:30mm. A centred one at X 100 with Width 20 gets a box from 90 to 130,
                // twice its width, whose middle is the anchor, 110.
                if (t->Justify == pjRight)
                    pos = QStringLiteral("right:%1;text-align:right;").arg(Mm(page.Width - t->X - t->Width));
                else if (t->Justify == pjCenter)
                    pos = QStringLiteral("left:%1;width:%2;text-align:center;")
                              .arg(Mm(t->X - t->Width / 2), Mm(2 * t->Width));
                else
                    pos = QStringLiteral("left:%1;").arg(Mm(t->X));
                // One arg() call fills all places in a single pass, so a "%1" inside the report's
                // text stays as it is.
                h += QStringLiteral("<span class=\"t\" style=\"%1top:%2;line-height:%3;%4\">%5</span>\n")
                         .arg(pos, Mm(top), Mm(lh), FontCss(f), t->Text.toHtmlEscaped());
            } else if (const auto* l = std::get_if<TReportLineOp>(&op)) {
                if (!(l->Pen.Width > 0))
                    continue;
                const double w = l->Pen.Width;
                const QString col = CssColor(l->Pen.Color);
                if (std::abs(l->Y1 - l->Y2) < 1e-6) {
                    // The box reaches half the pen width past each end, like the square cap of
                    // Qt's default pen: from 10 to 60 mm with a 1 mm pen it starts at 9.5 and is
                    // 51 wide. A line of zero length lands here too, as a square dot.
                    h += QStringLiteral("<div class=\"g\" style=\"left:%1;top:%2;width:%3;height:%4;background:%5\"></div>\n")
                             .arg(Mm(std::min(l->X1, l->X2) - w / 2), Mm(l->Y1 - w / 2),
                                  Mm(std::abs(l->X2 - l->X1) + w), Mm(w), col);
                } else if (std::abs(l->X1 - l->X2) < 1e-6) {
                    h += QStringLiteral("<div class=\"g\" style=\"left:%1;top:%2;width:%3;height:%4;background:%5\"></div>\n")
                             .arg(Mm(l->X1 - w / 2), Mm(std::min(l->Y1, l->Y2) - w / 2), Mm(w),
                                  Mm(std::abs(l->Y2 - l->Y1) + w), col);
                } else {
                    // A level bar starting at (X1, Y1) is turned about the middle of its left
                    // edge, which is that very point. From (10, 10) to (40, 50) it is 50 mm long
                    // and turned by 53.130 degrees; with Y growing downwards, positive angles turn
                    // clockwise in both atan2 and CSS.
                    const double len = std::hypot(l->X2 - l->X1, l->Y2 - l->Y1);
                    const double deg = std::atan2(l->Y2 - l->Y1, l->X2 - l->X1) * 180.0 / M_PI;
                    h += QStringLiteral("<div class=\"g\" style=\"left:%1;top:%2;width:%3;height:%4;background:%5;"
                                        "transform-origin:0 50%;transform:rotate(%6deg)\"></div>\n")
                             .arg(Mm(l->X1), Mm(l->Y1 - w / 2), Mm(len), Mm(w), col, QString::number(deg, 'f', 3));
                }
            } else if (const auto* r = std::get_if<TReportRectOp>(&op)) {
                QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                    .arg(Mm(r->Rect.x()), Mm(r->Rect.y()), Mm(r->Rect.width()), Mm(r->Rect.height()));
                if (r->Pen.Width > 0)
                    style += QStringLiteral("border:%1 %2 %3;")
                                 .arg(Mm(r->Pen.Width), r->Pen.Style == 1 ? QStringLiteral("solid") : QStringLiteral("dashed"),
                                      CssColor(r->Pen.Color));
                if (r->Filled)
                    style += QStringLiteral("background:%1;").arg(CssColor(r->Fill));
                h += QStringLiteral("<div class=\"g\" style=\"%1\"></div>\n").arg(style);
            } else {
                // What is left is an image or a vector picture. Either goes in as base64 PNG data,
                // so the HTML needs no picture files beside it.
                QRectF rect;
                QImage img;
                if (const auto* i = std::get_if<TReportImageOp>(&op)) {
                    rect = i->Rect;
                    img = i->Image;
                } else if (const auto* pic = std::get_if<TReportPictureOp>(&op)) {
                    rect = pic->Rect;
                    img = PictureImage(pic->Data, pic->Rect, 150);
                }
                h += QStringLiteral("<img class=\"g\" alt=\"\" style=\"left:%1;top:%2;width:%3;height:%4\" "
                                    "src=\"data:image/png;base64,%5\">\n")
                         .arg(Mm(rect.x()), Mm(rect.y()), Mm(rect.width()), Mm(rect.height()),
                              QString::fromLatin1(PngBytes(img).toBase64()));
            }
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body>\n</html>\n");
    return h.toUtf8();
}

void TReportHtmlRenderer::Render(const TReportDocument& Doc)
{
    WriteWholeFile(OutputFileName, ToHtml(Doc));
}

// --- RTF ------------------------------------------------------------------------------------------

namespace {

int Twips(double mm)
{
    // 1440 twips make an inch: 210 mm gives 11905.5, so 11906.
    return int(std::lround(mm * 1440.0 / kRendererMmPerInch));
}

QByteArray RtfText(const QString& s)
{
    QByteArray out;
    for (const QChar c : s) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u < 0x20) {
            // Control characters, tabs and line breaks among them, become spaces; an RTF reader
            // would drop a raw line break and join the words around it.
            out += ' ';
        } else {
            out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
        }
    }
    return out;
}

QByteArray RtfPictureShape(const QImage& img, const QRectF& r, int z)
{
    const QByteArray png = PngBytes(img);
    QByteArray s;
    s += "{\\shp{\\*\\shpinst\\shpleft" + QByteArray::number(Twips(r.left())) + "\\shptop" +
         QByteArray::number(Twips(r.top())) + "\\shpright" + QByteArray::number(Twips(r.right())) + "\\shpbottom" +
         QByteArray::number(Twips(r.bottom())) +
         "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt0\\shpz" +
         QByteArray::number(z) + "\\shplid" + QByteArray::number(1025 + z) +
         "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw" +
         QByteArray::number(img.width()) + "\\pich" + QByteArray::number(img.height()) + "\\picwgoal" +
         QByteArray::number(Twips(r.width())) + "\\pichgoal" + QByteArray::number(Twips(r.height())) + "\n";
    const QByteArray hex = png.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 128)
        s += hex.mid(i, 128) + '\n';
    // Closes the five groups still open: \pict, \sv, \sp, \shpinst and \shp.
    s += "}}}}}";
    return s;
}

}  // namespace

QByteArray TReportRtfRenderer::ToRtf(const TReportDocument& Doc)
{
    EnsureReportFonts();
    TReportTextMetrics& m = TReportTextMetrics::Instance();
    // Tables of the font families and text colours in use.
    QStringList families;
    std::vector<QRgb> colours{qRgb(0, 0, 0)};
    // Both tables are filled from Doc.Fonts before any text is written. FontOf returns only
    // entries of that list, so the later lookups of family and colour find their entry.
    for (const TReportFontSpec& f : Doc.Fonts) {
        if (!families.contains(f.Name))
            families << f.Name;
        const QRgb c = QColor::fromRgba(f.Color).rgb();
        if (std::find(colours.begin(), colours.end(), c) == colours.end())
            colours.push_back(c);
    }
    if (families.isEmpty())
        families << QStringLiteral("Arial");
    QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < families.size(); ++i)
        r += "{\\f" + QByteArray::number(i) + "\\fswiss\\fcharset0 " + RtfText(families[i]) + ";}";
    // The lone semicolon leaves entry 0 to the automatic colour, so black, at colours[0], is \cf1
    // and the lookup below adds 1.
    r += "}\n{\\colortbl;";
    for (QRgb c : colours)
        r += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue" +
             QByteArray::number(qBlue(c)) + ";";
    r += "}\n{\\info{\\title " + RtfText(Doc.Title) + "}{\\doccomm Kalorimax}}\n";
    if (!Doc.Pages.empty())
        r += "\\paperw" + QByteArray::number(Twips(Doc.Pages[0].Width)) + "\\paperh" +
             QByteArray::number(Twips(Doc.Pages[0].Height)) + "\\margl0\\margr0\\margt0\\margb0\n";
    // Counts pictures through the whole document, not per page, so the shape ids made from it stay
    // distinct.
    int z = 0;
    for (int32_t pi = 0; pi < Doc.PageCount(); ++pi) {
        const TReportPage& page = Doc.Pages[size_t(pi)];
        // \sect ends the section of the page before. Each page is a section of its own so that it
        // can have its own size and orientation.
        if (pi > 0)
            r += "\\sect";
        r += "\\sectd\\sbkpage\\pgwsxn" + QByteArray::number(Twips(page.Width)) + "\\pghsxn" +
             QByteArray::number(Twips(page.Height)) + "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0";
        if (page.Orientation == TReportOrientation::Landscape)
            r += "\\lndscpsxn";
        r += "\n";
        // Pictures stand at their place on the page, anchored to its first paragraph.
        QByteArray shapes;
        // Pictures are gathered before the text because the first paragraph has to carry them all.
        // Line and rectangle operations are not written to RTF.
        for (const TReportOp& op : page.Ops) {
            if (const auto* i = std::get_if<TReportImageOp>(&op))
                shapes += RtfPictureShape(i->Image, i->Rect, ++z);
            else if (const auto* pic = std::get_if<TReportPictureOp>(&op))
                shapes += RtfPictureShape(PictureImage(pic->Data, pic->Rect, 150), pic->Rect, ++z);
        }
        const std::vector<TReportLine> lines = Doc.Lines(pi);
        double cursor = 0;  // the bottom of the previous paragraph on this page
        // A page without text still needs a paragraph to carry its pictures.
        if (lines.empty())
            r += "\\pard\\plain " + shapes + "\\par\n";
        for (size_t li = 0; li < lines.size(); ++li) {
            const TReportLine& line = lines[li];
            double asc = 0, lh = 0;
            for (const TReportTextOp* t : line.Runs) {
                const TReportFontSpec& f = Doc.FontOf(*t);
                asc = std::max(asc, m.Ascent(f));
                lh = std::max(lh, m.LineHeight(f));
            }
            const double top = line.Y - asc;
            // RTF paragraphs flow, so absolute positions become gaps. With ascent 3 and height 4,
            // a line at Y 20 gets top 17, a gap of 17 and cursor 21; the next at Y 25 gets top 22
            // and a gap of 1. A line that would start above the cursor gets no gap.
            const double before = std::max(0.0, top - cursor);
            cursor += before + lh;
            // A negative \sl fixes the line height exactly; it is at least 1, since 0 would mean
            // automatic height.
            QByteArray para = "\\pard\\plain\\ql\\li0\\ri0\\sa0\\sb" + QByteArray::number(Twips(before)) + "\\sl-" +
                              QByteArray::number(std::max(1, Twips(lh))) + "\\slmult0";
            QByteArray runs;
            int lastStop = -1;
            for (const TReportTextOp* t : line.Runs) {
                const TReportFontSpec& f = Doc.FontOf(*t);
                const int stop = Twips(t->Anchor());
                // Each stop has to lie right of the one before. The run's \tab leads to a stop at
                // its anchor, and the stop's alignment does the justification: a right-aligned run
                // at X 100 with Width 20 gets its stop at 120 mm, 6803 twips.
                if (stop > lastStop) {
                    if (t->Justify == pjRight)
                        para += "\\tqr";
                    else if (t->Justify == pjCenter)
                        para += "\\tqc";
                    para += "\\tx" + QByteArray::number(stop);
                    runs += "\\tab";
                    lastStop = stop;
                } else {
                    runs += ' ';  // overlapping runs: no tab stop left to go to
                }
                const QRgb c = QColor::fromRgba(f.Color).rgb();
                const int colour = int(std::find(colours.begin(), colours.end(), c) - colours.begin()) + 1;
                // \fs counts half points, so 10.5 pt is \fs21. The braces confine font, styles and
                // colour to this run.
                runs += "{\\f" + QByteArray::number(families.indexOf(f.Name)) + "\\fs" +
                        QByteArray::number(std::max(1, int(std::lround(f.Size * 2)))) + (f.Bold ? "\\b" : "") +
                        (f.Italic ? "\\i" : "") + (f.Underline ? "\\ul" : "") + (f.Strikeout ? "\\strike" : "") +
                        "\\cf" + QByteArray::number(colour) + " " + RtfText(t->Text) + "}";
            }
            r += para + " " + (li == 0 ? shapes : QByteArray()) + runs + "\\par\n";
        }
    }
    r += "}\n";
    return r;
}

void TReportRtfRenderer::Render(const TReportDocument& Doc)
{
    WriteWholeFile(OutputFileName, ToRtf(Doc));
}

}  // namespace kx
