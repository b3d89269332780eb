/*
 * Stores the recent project files as text lines of the form "path%date" in the per-user settings
 * and turns them back into items. Reading joins the current and the older list, drops entries
 * whose file is gone and parses the dates; writing caps the list and replaces the current one
 * only. IsoLocalText and DateOfText are the two ends of the date format and have to change
 * together.
 */
#include "app/MRUReaderWriter.h"

#include "foundation/QELVerRegDm.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

namespace kx {

namespace {

QString PathOfLine(const QString& Line)
{
    const qsizetype at = Line.indexOf(QLatin1Char('%'));
    return at < 0 ? Line : Line.left(at);
}

TDateTime DateOfLine(const QString& Line)
{
    // Exactly one "%" is expected; with none, or with more than one, the date is unknown.
    const QStringList parts = Line.split(QLatin1Char('%'));
    return parts.size() == 2 ? TMRUReaderWriter::DateOfText(parts[1]) : TMRUReaderWriter::UnknownDate();
}

// An entry stays listed while its file exists, or while the volume it lies on is not
// there to tell (a drive letter of another system, an unmounted share).
bool EntryShown(const QString& Path)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList parts = Path.split(separators, Qt::SkipEmptyParts);
    if (parts.isEmpty()) return false;
    if (QFileInfo(Path).isFile()) return true;
    // "/mnt/share/a.kxpx" is judged by "/mnt": if that folder exists, the missing file counts as
    // gone. "D:\a.kxpx" on Linux is judged by "D:", which is normally no folder there, so the
    // entry stays.
    const QString top = (Path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString()) + parts.front();
    return !QFileInfo(top).isDir();
}

void StoreLines(const QStringList& Lines)
{
    QELVerReg()->WriteStringList(QLatin1String(TMRUReaderWriter::ListName), Lines);
}

}  // namespace

TDateTime TMRUReaderWriter::UnknownDate() { return EncodeDateTime(1900, 1, 1, 12, 0, 0, 0); }

QString TMRUReaderWriter::IsoLocalText(const QDateTime& Local)
{
    const QDate d = Local.date();
    const QTime t = Local.time();
    QString text = QString::asprintf("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3d", d.year(), d.month(), d.day(), t.hour(),
                                     t.minute(), t.second(), t.msec());
    const int offset = Local.offsetFromUtc() / 60;
    if (offset == 0) return text + QLatin1Char('Z');
    // The sign is split off first, because / and % both keep it: -210 minutes would give -3 and
    // -30, where "-03:30" is wanted.
    const int a = offset < 0 ? -offset : offset;
    return text + QString::asprintf("%c%.2d:%.2d", offset < 0 ? '-' : '+', a / 60, a % 60);
}

TDateTime TMRUReaderWriter::DateOfText(const QString& Text)
{
    const QString s = Text.trimmed();
    for (Qt::DateFormat f : {Qt::ISODateWithMs, Qt::ISODate}) {
        const QDateTime iso = QDateTime::fromString(s, f);
        if (iso.isValid()) {
            // A time with "Z" or an offset is read in local time; one without is local.
            const QDateTime local = iso.timeSpec() == Qt::LocalTime ? iso : iso.toLocalTime();
            // TDateTime carries no zone, so only the local clock reading is kept: 12:00 with
            // "+02:00", read on a machine at UTC+1, gives 11:00.
            return QDateTimeToDateTime(QDateTime(local.date(), local.time()));
        }
    }
    TDateTime regional = 0;
    if (TryStrToDateTime(s, regional)) return regional;
    return UnknownDate();
}

std::vector<TMRUItem> TMRUReaderWriter::GetMRUItems() const
{
    TQELVerReg* reg = QELVerReg();
    QStringList lines;
    reg->ReadStringList(QLatin1String(ListName), lines);
    QStringList older;
    reg->ReadStringList(QLatin1String(OlderListName), older);
    for (const QString& o : std::as_const(older)) {
        const QString path = PathOfLine(o);
        bool present = false;
        // The path match catches an entry whose date differs between the lists. lines grows with
        // each addition, so repeats within the older list are caught too.
        for (const QString& l : std::as_const(lines))
            if (l.compare(o, Qt::CaseInsensitive) == 0 || PathOfLine(l) == path) {
                present = true;
                break;
            }
        if (!present) lines << o;
    }
    std::vector<TMRUItem> items;
    for (const QString& line : std::as_const(lines)) {
        const QString path = PathOfLine(line);
        if (!EntryShown(path)) continue;
        static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
        // Splitting at both separators finds the file name of a Windows path on Linux too.
        items.push_back({path.split(separators).last(), DateOfLine(line), path});
    }
    return items;
}

void TMRUReaderWriter::WriteMRUItems(QStringList& Files, QStringList& Dates, const QString& NewFile) const
{
    // Files and Dates belong together by index, so the entry is taken out of both. Only the first
    // match is removed.
    for (qsizetype i = 0; i < Files.size(); ++i)
        if (Files[i].compare(NewFile, Qt::CaseInsensitive) == 0) {
            Files.removeAt(i);
            if (i < Dates.size()) Dates.removeAt(i);
            break;
        }
    // With an empty NewFile nothing is added, but the lists are still trimmed and stored.
    if (!NewFile.isEmpty()) {
        Files.prepend(NewFile);
        Dates.prepend(IsoLocalText(QDateTime::currentDateTime()));
    }
    while (Files.size() > MaxItems) Files.removeLast();
    while (Dates.size() > Files.size()) Dates.removeLast();
    QStringList lines;
    // value() gives an empty date where Dates is shorter than Files.
    for (qsizetype i = 0; i < Files.size(); ++i) lines << Files[i] + QLatin1Char('%') + Dates.value(i);
    StoreLines(lines);
}

void TMRUReaderWriter::WriteMRUItems(const std::vector<TMRUItem>& Items) const
{
    QStringList lines;
    for (const TMRUItem& item : Items) {
        if (item.Location.isEmpty()) continue;
        // Counts the lines written, not the items seen, so skipped entries take none of the 50
        // places.
        if (lines.size() == MaxItems) break;
        // The item's date is local time, as every reader of the list takes it back:
        // written with its offset it comes back unchanged (a final "Z" alone would
        // move it by the offset at each import).
        lines << item.Location + QLatin1Char('%') + IsoLocalText(DateTimeToLocalQDateTime(item.Date));
    }
    StoreLines(lines);
}

}  // namespace kx
