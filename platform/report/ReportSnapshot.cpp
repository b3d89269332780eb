/*
 * Turns a recorded report into one byte stream and rebuilds it from such a stream. The stream
 * carries no field names, so writer and reader must go through the same fields in the same order
 * and with the same stream settings. Reading goes through TSnapshotReader, which checks each value
 * as it arrives and raises EReportSnapshotError at the first bad one. Saving and loading only add
 * the file access around these two conversions.
 */
#include "platform/report/ReportSnapshot.h"

#include "platform/files/WholeFile.h"

#include <QtCore/QBuffer>
#include <QtCore/QDataStream>
#include <QtCore/QFile>

#include <cmath>

namespace kx {

namespace {

const QByteArray kMagic("KXNDR", 5);

// These numbers are stored in the file, so an existing one must keep its meaning; a new kind of
// operation needs a new number.
enum TOpTag : uint8_t { tagText = 1, tagLine = 2, tagRect = 3, tagImage = 4, tagPicture = 5 };

// A text op takes at least this many bytes, so a stored count above the bytes left
// is damage, found before anything is allocated.
constexpr qint64 kMinOpBytes = 1 + 8 * 3;
// Width and height take 8 bytes each, the orientation 1 and the operation count 4, so even an
// empty page takes 21 bytes.
constexpr qint64 kMinPageBytes = 8 * 2 + 1 + 4;
// The length in front of the name takes 4 bytes, the size 8, the flags 1 and the colour 4: 17
// bytes for a font with an empty name.
constexpr qint64 kMinFontBytes = 4 + 8 + 1 + 4;
// Pages beyond 10 m in either direction are no report.
constexpr double kMaxPageMM = 10000.0;

void WritePen(QDataStream& s, const TReportPen& p)
{
    s << quint32(p.Color) << p.Width << quint8(p.Style);
}

void WriteRect(QDataStream& s, const QRectF& r)
{
    s << r.x() << r.y() << r.width() << r.height();
}

QByteArray Png(const QImage& img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

class TSnapshotReader {
public:
    TSnapshotReader(QDataStream& S, const QString& Name) : s(S), FName(Name) {}

    // Both texts go into one arg call, so a "%2" inside a file name is not taken for a
    // placeholder.
    [[noreturn]] void Damaged(const QString& What) const
    {
        throw EReportSnapshotError(QStringLiteral("The report snapshot \"%1\" is damaged (%2)").arg(FName, What));
    }
    // A failed QDataStream read leaves a zero or empty value, so the status is tested after each
    // read, before that value can pass as data.
    void Check(const char* What) const
    {
        if (s.status() != QDataStream::Ok)
            Damaged(QString::fromLatin1(What));
    }
    qint64 Left() const { return s.device()->bytesAvailable(); }
    // Infinity and NaN are refused here because NaN makes every comparison false and would slip
    // through a test such as Width < 0.
    double Number(const char* What)
    {
        double v = 0;
        s >> v;
        Check(What);
        if (!std::isfinite(v))
            Damaged(QString::fromLatin1(What));
        return v;
    }
    // The product is formed in 64 bits, so a huge count cannot wrap round to a small one. With 17
    // bytes per font and 100 bytes left, a count of 5 passes (85) and 6 is damage (102).
    quint32 Count(qint64 MinBytesEach, const char* What)
    {
        quint32 n = 0;
        s >> n;
        Check(What);
        if (qint64(n) * MinBytesEach > Left())
            Damaged(QString::fromLatin1(What));
        return n;
    }
    QString Text(const char* What)
    {
        QString v;
        s >> v;
        Check(What);
        return v;
    }
    QByteArray Bytes(const char* What)
    {
        QByteArray v;
        s >> v;
        Check(What);
        return v;
    }
    template <class T>
    T Int(const char* What)
    {
        T v{};
        s >> v;
        Check(What);
        return v;
    }
    TReportPen Pen()
    {
        TReportPen p;
        p.Color = Int<quint32>("pen");
        p.Width = Number("pen");
        p.Style = Int<quint8>("pen");
        if (p.Width < 0 || p.Style > 6)
            Damaged(QStringLiteral("pen"));
        return p;
    }
    // Separate declarators are read strictly from left to right; as constructor arguments the four
    // reads could run in any order and mix up the values.
    QRectF Rect()
    {
        const double x = Number("rectangle"), y = Number("rectangle"), w = Number("rectangle"),
                     h = Number("rectangle");
        return QRectF(x, y, w, h);
    }

private:
    QDataStream& s;
    QString FName;
};

}  // namespace

// The casts to fixed-width types set how many bytes each field takes in the file, so they must
// match the types the reader asks for.
QByteArray ReportSnapshotBytes(const TReportDocument& Doc)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream s(&buffer);
    // The pinned version fixes how strings and byte arrays are encoded, whichever Qt the program
    // is built with. The reader sets the same three options.
    s.setVersion(QDataStream::Qt_6_4);
    s.setByteOrder(QDataStream::BigEndian);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
    // Raw data gets no length in front, so the file begins with the magic bytes themselves, as the
    // reader's startsWith test expects.
    s.writeRawData(kMagic.constData(), int(kMagic.size()));
    s << quint16(kReportSnapshotVersion);
    s << Doc.Title << bool(Doc.Aborted);
    s << quint32(Doc.Fonts.size());
    for (const TReportFontSpec& f : Doc.Fonts) {
        // One bit for each style: bold and underlined gives 1 | 4 = 5.
        const quint8 flags = quint8((f.Bold ? 1 : 0) | (f.Italic ? 2 : 0) | (f.Underline ? 4 : 0) | (f.Strikeout ? 8 : 0));
        s << f.Name << f.Size << flags << quint32(f.Color);
    }
    s << quint32(Doc.Pages.size());
    for (const TReportPage& page : Doc.Pages) {
        s << page.Width << page.Height << quint8(page.Orientation) << quint32(page.Ops.size());
        for (const TReportOp& op : page.Ops) {
            // The operation count is already written, so each operation must add its tag and
            // fields. A new operation type needs a branch here and a case in the reader.
            if (const auto* t = std::get_if<TReportTextOp>(&op)) {
                s << quint8(tagText) << t->X << t->Y << t->Width << t->Text << qint32(t->Font) << quint8(t->Justify);
            } else if (const auto* l = std::get_if<TReportLineOp>(&op)) {
                s << quint8(tagLine) << l->X1 << l->Y1 << l->X2 << l->Y2;
                WritePen(s, l->Pen);
            } else if (const auto* r = std::get_if<TReportRectOp>(&op)) {
                s << quint8(tagRect);
                WriteRect(s, r->Rect);
                WritePen(s, r->Pen);
                s << bool(r->Filled) << quint32(r->Fill);
            } else if (const auto* i = std::get_if<TReportImageOp>(&op)) {
                s << quint8(tagImage);
                WriteRect(s, i->Rect);
                s << Png(i->Image);
            } else if (const auto* p = std::get_if<TReportPictureOp>(&op)) {
                s << quint8(tagPicture);
                WriteRect(s, p->Rect);
                s << p->Data;
            }
        }
    }
    return bytes;
}

// Returns a complete document or throws; the unique_ptr frees a partly filled one on the way out.
std::unique_ptr<TReportDocument> ReportFromSnapshotBytes(const QByteArray& Bytes, const QString& Name)
{
    if (!Bytes.startsWith(kMagic))
        throw EReportSnapshotError(QStringLiteral("\"%1\" is not a report snapshot").arg(Name));
    QBuffer buffer;
    buffer.setData(Bytes);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(kMagic.size());
    QDataStream s(&buffer);
    s.setVersion(QDataStream::Qt_6_4);
    s.setByteOrder(QDataStream::BigEndian);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
    TSnapshotReader rd(s, Name);
    // The version is judged before any other field, since the layout of the rest depends on it.
    const auto version = rd.Int<quint16>("header");
    if (version > kReportSnapshotVersion)
        throw EReportSnapshotError(
            QStringLiteral("The report snapshot \"%1\" was written by a newer version of the program (format %2)")
                .arg(Name)
                .arg(version));
    if (version == 0)
        rd.Damaged(QStringLiteral("header"));
    auto doc = std::make_unique<TReportDocument>();
    doc->Title = rd.Text("title");
    doc->Aborted = rd.Int<bool>("title");
    const quint32 fonts = rd.Count(kMinFontBytes, "font table");
    for (quint32 i = 0; i < fonts; ++i) {
        TReportFontSpec f;
        f.Name = rd.Text("font table");
        f.Size = rd.Number("font table");
        const auto flags = rd.Int<quint8>("font table");
        f.Bold = flags & 1;
        f.Italic = flags & 2;
        f.Underline = flags & 4;
        f.Strikeout = flags & 8;
        f.Color = rd.Int<quint32>("font table");
        if (!(f.Size > 0) || f.Size > 1000)
            rd.Damaged(QStringLiteral("font table"));
        doc->Fonts.push_back(f);
    }
    const quint32 pages = rd.Count(kMinPageBytes, "page count");
    for (quint32 pi = 0; pi < pages; ++pi) {
        TReportPage page;
        page.Width = rd.Number("page");
        page.Height = rd.Number("page");
        const auto orientation = rd.Int<quint8>("page");
        if (!(page.Width > 0 && page.Height > 0 && page.Width <= kMaxPageMM && page.Height <= kMaxPageMM) ||
            orientation > 1)
            rd.Damaged(QStringLiteral("page %1").arg(pi + 1));
        page.Orientation = TReportOrientation(orientation);
        const quint32 ops = rd.Count(kMinOpBytes, "page contents");
        // Count has already limited the number to one operation per 25 bytes left, so a damaged
        // count cannot ask for an unbounded reservation.
        page.Ops.reserve(ops);
        for (quint32 oi = 0; oi < ops; ++oi) {
            const auto tag = rd.Int<quint8>("drawing operation");
            switch (tag) {
            case tagText: {
                TReportTextOp t;
                t.X = rd.Number("text");
                t.Y = rd.Number("text");
                t.Width = rd.Number("text");
                t.Text = rd.Text("text");
                t.Font = rd.Int<qint32>("text");
                const auto justify = rd.Int<quint8>("text");
                // Font is an index into the table read above: with 3 fonts, 0 to 2 pass. The
                // negative test comes first, as the cast would turn -1 into a huge number.
                if (t.Font < 0 || quint32(t.Font) >= fonts || justify > pjRight)
                    rd.Damaged(QStringLiteral("text"));
                t.Justify = TPrintJustify(justify);
                page.Ops.emplace_back(std::move(t));
                break;
            }
            case tagLine: {
                TReportLineOp l;
                l.X1 = rd.Number("line");
                l.Y1 = rd.Number("line");
                l.X2 = rd.Number("line");
                l.Y2 = rd.Number("line");
                l.Pen = rd.Pen();
                page.Ops.emplace_back(l);
                break;
            }
            case tagRect: {
                TReportRectOp r;
                r.Rect = rd.Rect();
                r.Pen = rd.Pen();
                r.Filled = rd.Int<bool>("rectangle");
                r.Fill = rd.Int<quint32>("rectangle");
                page.Ops.emplace_back(r);
                break;
            }
            case tagImage: {
                TReportImageOp i;
                i.Rect = rd.Rect();
                const QByteArray png = rd.Bytes("picture");
                if (!i.Image.loadFromData(png, "PNG"))
                    rd.Damaged(QStringLiteral("picture"));
                // The PNG loader picks the pixel format from the file, so the conversion gives all
                // loaded pictures the same one.
                i.Image = i.Image.convertToFormat(QImage::Format_ARGB32);
                page.Ops.emplace_back(std::move(i));
                break;
            }
            case tagPicture: {
                TReportPictureOp p;
                p.Rect = rd.Rect();
                // The bytes are kept as stored; whether they form a valid picture is not tested
                // here.
                p.Data = rd.Bytes("vector picture");
                page.Ops.emplace_back(std::move(p));
                break;
            }
            default:
                // Operations carry no length, so an unknown one cannot be skipped and reading must
                // stop.
                rd.Damaged(QStringLiteral("unknown drawing operation %1").arg(tag));
            }
        }
        doc->Pages.push_back(std::move(page));
    }
    // Bytes left over mean that the counts and the contents disagree, even though every read
    // succeeded.
    if (!buffer.atEnd())
        rd.Damaged(QStringLiteral("data after the last page"));
    return doc;
}

void SaveReportSnapshot(const TReportDocument& Doc, const QString& FileName)
{
    WriteWholeFile(FileName, ReportSnapshotBytes(Doc));
}

// A file that cannot be opened raises EInOutError, while bad contents raise EReportSnapshotError,
// so callers can tell the two apart.
std::unique_ptr<TReportDocument> LoadReportSnapshot(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("The report snapshot \"%1\" could not be opened: %2").arg(FileName, f.errorString()));
    return ReportFromSnapshotBytes(f.readAll(), FileName);
}

}  // namespace kx
