/*
 * Builds a text table line by line and exports it to the clipboard or a file. Cells gather in
 * fCurLine until a commit moves them to fSL, and both exports read fSL only, so uncommitted cells
 * are left out. Each export first strips thousands separators in fSL itself, which changes the
 * stored lines for later readers too. Clipboard text passes through a process-wide hook or,
 * without one, into a string in memory; a single mutex guards both.
 */
#include "foundation/ReportClipBoardData.h"

#include "foundation/FoundationPrivate.h"
#include "foundation/axsDialogs.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QDir>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QRegularExpression>

namespace kx {

namespace {

QMutex& clipboardLock()
{
    static QMutex m;
    return m;
}
TSetClipboardTextFunc& clipboardHook()
{
    static TSetClipboardTextFunc hook;
    return hook;
}
QString& headlessClipboard()
{
    static QString text;
    return text;
}

// A grouped number in the given conventions: digits in groups of three
// after the first one to three, at least one separator, optionally a sign,
// a decimal part and surrounding blanks. Only such a cell loses its
// separators; "01.05.2024" or "1.5" (with "." as separator) do not match.
class TGroupedNumber {
public:
    explicit TGroupedNumber(const TFormatSettings& fs) : FFs(fs)
    {
        // With no usable separator FValid stays false and Strip returns every cell unchanged.
        const QChar ts = fs.ThousandSeparator;
        const QChar ds = fs.DecimalSeparator;
        if (ts.isNull() || ts == ds)
            return;
        const QString t = QRegularExpression::escape(QString(ts));
        const QString d = QRegularExpression::escape(QString(ds));
        // With "." and ",", "1.234.567,5" matches as "1", ".234", ".567" and ",5"; "1234.567"
        // fails because four digits precede the first separator. Both separators are escaped since
        // "." would otherwise match any character.
        FPattern.setPattern(QStringLiteral("^\\s*[+-]?[0-9]{1,3}(?:%1[0-9]{3})+(?:%2[0-9]*)?\\s*$").arg(t, d));
        FValid = FPattern.isValid();
    }

    QString Strip(const QString& cell) const
    {
        if (!FValid || !cell.contains(FFs.ThousandSeparator) || !FPattern.match(cell).hasMatch())
            return cell;
        QString result = cell;
        result.remove(FFs.ThousandSeparator);
        double value = 0;
        // The parse only confirms that the stripped text is a number; its value is dropped.
        // Trimming applies to the parse alone, so surrounding blanks stay in the returned cell.
        return TryStrToFloat(result.trimmed(), value, FFs) ? result : cell;
    }

private:
    // Held by reference, so the settings must outlive this object.
    const TFormatSettings& FFs;
    QRegularExpression FPattern;
    bool FValid = false;
};

}  // namespace

void SetClipboardTextHook(TSetClipboardTextFunc hook)
{
    QMutexLocker lock(&clipboardLock());
    clipboardHook() = std::move(hook);
}

bool ClipboardTextHookInstalled()
{
    QMutexLocker lock(&clipboardLock());
    return bool(clipboardHook());
}

void SetClipboardText(const QString& text)
{
    // The hook is copied under the lock and called after its release. The mutex is not recursive,
    // so a hook that calls back into these functions would deadlock if the lock were still held.
    TSetClipboardTextFunc hook;
    {
        QMutexLocker lock(&clipboardLock());
        hook = clipboardHook();
        if (!hook) {
            headlessClipboard() = text;
            return;
        }
    }
    hook(text);
}

QString HeadlessClipboardText()
{
    QMutexLocker lock(&clipboardLock());
    return headlessClipboard();
}

std::unique_ptr<TReportClipBoardData> TReportClipBoardData::Clone() const
{
    // Creates this base type even when called on a derived object, so an overridden
    // ReportFileProblem is not carried over.
    auto copy = std::make_unique<TReportClipBoardData>();
    copy->delim = delim;
    copy->fCurLine = fCurLine;
    copy->fSL = fSL;
    return copy;
}

void TReportClipBoardData::AddLine(const QString& line)
{
    fSL.append(line);
    fCurLine.clear();
}

void TReportClipBoardData::AddTabsToCurrentLine(int count)
{
    for (int i = 0; i < count; ++i)
        fCurLine += QLatin1String("  ");
}

void TReportClipBoardData::AddCell(const QString& cell)
{
    fCurLine += cell;
    fCurLine += delim;
}

void TReportClipBoardData::AddCell(double cell)
{
    fCurLine += FloatToStr(cell);
    fCurLine += delim;
}

void TReportClipBoardData::AddEmptyCells(int count)
{
    for (int i = 0; i < count; ++i)
        fCurLine += delim;
}

void TReportClipBoardData::CommitLine()
{
    // With no cells added this commits an empty line.
    fSL.append(fCurLine);
    fCurLine.clear();
}

void TReportClipBoardData::CommitStrToCells(const QString& line)
{
    // Replaces any cells not yet committed. As nothing is cleared afterwards, a following AddCell
    // extends this text until AddLine or CommitLine empties it.
    fCurLine = line;
    fCurLine.replace(QLatin1Char('\t'), delim);
    fSL.append(fCurLine);
}

QString TReportClipBoardData::RemoveThousandSeparatorsFromCell(const QString& cell)
{
    return TGroupedNumber(FormatSettings()).Strip(cell);
}

void TReportClipBoardData::RemoveThousandseparators()
{
    // Built once here, so the pattern is not set up again for each cell.
    const TGroupedNumber grouped(FormatSettings());
    const QString sep(delim);
    for (QString& line : fSL) {
        if (line.isEmpty())
            continue;
        // With delim ";" and "." as thousands separator, "1.234", a tab and "A" become "1234;A".
        const QStringList parts = line.split(QLatin1Char('\t'));
        QString joined;
        joined.reserve(line.size());
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                joined += sep;
            joined += grouped.Strip(parts[i]);
        }
        line = joined;
    }
}

void TReportClipBoardData::CopyToClipBoard()
{
    RemoveThousandseparators();
    QString text;
    // The last line gets its CR LF too; without committed lines the clipboard text is set to
    // empty.
    for (const QString& line : fSL) {
        text += line;
        text += QLatin1String("\r\n");
    }
    SetClipboardText(text);
}

void TReportClipBoardData::CopytoTextFile(const QString& FN)
{
    const qsizetype slash = FN.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) {
        ReportFileProblem(QStringLiteral("File path is empty"));
        return;
    }
    // Keeping the slash makes the folder of "/a.txt" the root instead of an empty string.
    const QString folder = FN.left(slash + 1);
    // mkpath also succeeds when the folder already exists, so only a real failure ends here.
    if (!QDir().mkpath(folder)) {
        ReportFileProblem(QStringLiteral("File path is invalid: ") + folder);
        return;
    }
    // Written to a temporary file and renamed over the old one, so a reader
    // never sees a half-written log.
    RemoveThousandseparators();
    const bool replaceTabs = delim != QLatin1Char('\t');
    QByteArray bytes;
    for (const QString& line : fSL) {
        if (replaceTabs && line.contains(QLatin1Char('\t'))) {
            QString l = line;
            l.replace(QLatin1Char('\t'), delim);
            bytes += l.toLocal8Bit();
        } else {
            bytes += line.toLocal8Bit();
        }
        bytes += "\r\n";
    }
    try {
        WriteWholeFile(FN, bytes);
    } catch (const EWholeFileError& e) {
        ReportFileProblem(QStringLiteral("Not able to save file: %1 (%2)").arg(FN, e.Reason()));
    }
}

void TReportClipBoardData::ReportFileProblem(const QString& text)
{
    try {
        axsShowMessage(text);
    } catch (const Exception& e) {
        foundation_private::TestLog(QStringLiteral("TReportClipBoardData: ") + e.Message());
    }
}

}  // namespace kx
