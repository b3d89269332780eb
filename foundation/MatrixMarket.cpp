/*
 * Writes a matrix, supplied cell by cell through a callback, as a sparse Matrix Market text file.
 * The line with the sizes and the entry count stands before the entries, so WriteMatrixMarketFile
 * goes through the cells twice: once to count and once to write. Lines pass through TLineFile,
 * which converts and buffers them, and the file is complete only after its Commit.
 */
#include "foundation/MatrixMarket.h"

#include "foundation/QELUtils.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QFile>

namespace kx {

namespace {

// The maker's public sites are not known to this build; reserved example
// domains keep the line's layout without pointing at somebody else's site.
const char* const MakerSites[] = {"https://www.qel.example", "https://kalorimax.example"};
const char* const FormatDescriptionUrl = "https://math.nist.gov/MatrixMarket/formats.html";
constexpr int LineWidth = 83;

// Fills up with blanks to LineWidth; a longer line stays as it is and is not cut.
QString Padded(QString line)
{
    if (line.size() < LineWidth) line += QString(LineWidth - line.size(), QLatin1Char(' '));
    return line;
}

QString RuleLine()
{
    // 1 + 81 + 1 characters make 83, the same as LineWidth, so rules and padded lines end in the
    // same column.
    return QLatin1Char('%') + QString(81, QLatin1Char('=')) + QLatin1Char(' ');
}

// Collects converted lines and hands them to the file writer in blocks. The destructor does not
// flush, so an exception before Commit drops what is still in the buffer.
class TLineFile {
public:
    explicit TLineFile(const QString& name) : FFile(name) {}
    void Line(const QString& text)
    {
        // The files are 8-bit text in the Windows code page with CR LF line ends.
        FBuffer += StringToCodePage(TCodePage::cp1252, text);
        FBuffer += "\r\n";
        // The shift binds tighter than the comparison: the limit is 65536 bytes, and the last line
        // may take the buffer past it.
        if (FBuffer.size() >= 1 << 16) Flush();
    }
    void Flush()
    {
        if (FBuffer.isEmpty()) return;
        FFile.Write(FBuffer);
        FBuffer.clear();
    }
    // The file in place, whole.
    void Commit()
    {
        Flush();
        FFile.Commit();
    }

private:
    TWholeFileWriter FFile;
    QByteArray FBuffer;
};

}  // namespace

QString MtxValueText(double value)
{
    // Fixed settings keep the decimal sign independent of the user's locale. With 15 significant
    // digits, 0.1 + 0.2 (0.30000000000000004 as a double) gives the same text as 0.3.
    static const TFormatSettings enUS = GetEnUSFormatSettings();
    return FloatToStrF(value, ffExponent, 15, 0, enUS);
}

// Cell takes 0-based indices and must return the same value for the same cell in both passes, or
// the announced count will not match the entries. Description has to be a single line, since only
// its beginning gets the '%'.
bool WriteMatrixMarketFile(const QString& FileName, const QString& Description, bool IsArray,
                           const QStringList* Variables, uint32_t Rows, uint32_t Cols,
                           const std::function<double(uint32_t, uint32_t)>& Cell)
{
    {
        // The inner block destroys the writer before the check for the file at the end.
        TLineFile f(FileName);
        f.Line(QStringLiteral("%%MatrixMarket matrix coordinate real general"));
        f.Line(RuleLine());
        f.Line((IsArray ? QStringLiteral("% This array is: ") : QStringLiteral("% This matrix is: ")) + Description);
        f.Line(Padded(QStringLiteral("% It was created using AeroLux, see ") + QLatin1String(MakerSites[0]) +
                      QStringLiteral(" or ") + QLatin1String(MakerSites[1])));
        // A null pointer leaves the whole block out; an empty list still writes the two "%" lines.
        if (Variables) {
            f.Line(QStringLiteral("%"));
            for (const QString& v : *Variables) f.Line(QStringLiteral("%QEL ") + v);
            f.Line(QStringLiteral("%"));
        }
        f.Line(RuleLine());
        static const char* const Explanation[] = {
            "% This ASCII file represents a sparse MxN matrix with L",
            "% nonzeros in the following Matrix Market format:",
            "%",
            "% +----------------------------------------------+",
            "% |%%MatrixMarket matrix coordinate real general | <--- header line",
            "% |%                                             | <--+",
            "% |% comments                                    |    |-- 0 or more comment lines",
            "% |%                                             | <--+",
            "% |    M  N  L                                   | <--- rows, columns, entries",
            "% |    I1  J1  A(I1, J1)                         | <--+",
            "% |    I2  J2  A(I2, J2)                         |    |",
            "% |    I3  J3  A(I3, J3)                         |    |-- L lines",
            "% |        . . .                                 |    |",
            "% |    IL JL  A(IL, JL)                          | <--+",
            "% +----------------------------------------------+",
            "%",
            "% Indices are 1-based, i.e. A(1,1) is the first element.",
        };
        for (const char* line : Explanation) f.Line(Padded(QLatin1String(line)));
        f.Line(Padded(QStringLiteral("% See ") + QLatin1String(FormatDescriptionUrl) +
                      QStringLiteral(" for details on this format and software")));
        f.Line(Padded(QStringLiteral("% to process the MTX files.")));
        f.Line(RuleLine());

        // 64 bits, because a full 70000 x 70000 matrix has 4.9 billion entries, more than 32 bits
        // hold.
        uint64_t nonZero = 0;
        for (uint32_t r = 0; r < Rows; ++r)
            for (uint32_t c = 0; c < Cols; ++c)
                if (Cell(r, c) != 0.0) ++nonZero;  // a NaN is unequal to 0 and counts
        f.Line(QStringLiteral("%1 %2 %3").arg(Rows).arg(Cols).arg(nonZero));
        for (uint32_t r = 0; r < Rows; ++r)
            for (uint32_t c = 0; c < Cols; ++c) {
                const double v = Cell(r, c);
                // This must stay the same test as in the counting pass. Negative zero equals 0 and
                // is left out; a value at r = 0, c = 2 is written as "1 3" and its number.
                if (v != 0.0)
                    f.Line(QString::number(uint64_t(r) + 1) + QLatin1Char(' ') + QString::number(uint64_t(c) + 1) +
                           QLatin1Char(' ') + MtxValueText(v));
            }
        // Commit also flushes the rest of the buffer, so it has to follow the last line.
        f.Commit();
    }
    return QFile::exists(FileName);
}

}  // namespace kx
