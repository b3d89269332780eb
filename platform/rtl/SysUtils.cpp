/*
 * Keeps the process's command line in one shared list, searches it for switches, and offers text
 * comparison and line wrapping. SetCommandLine fills the list; until then ParamCount gives 0 and
 * ParamStr an empty string. The switch searches read through those two functions, which take the
 * lock for each call, so a search does not hold it from start to end. SameText and WrapText work
 * on their arguments alone.
 */
#include "platform/rtl/SysUtils.h"

#include "platform/files/FileNames.h"

#include <QtCore/QMutex>

#include <algorithm>

namespace kx {

namespace {

// Not recursive: a function holding this lock must not call another that takes it.
QMutex& commandLineLock()
{
    static QMutex lock;
    return lock;
}

QStringList& commandLineStore()
{
    static QStringList args;
    return args;
}

// The empty check comes first because front() needs at least one character.
bool startsWithOneOf(const QString& text, const QString& chars)
{
    return !text.isEmpty() && chars.contains(text.front());
}

}  // namespace

bool SameText(const QString& a, const QString& b) noexcept
{
    if (a.size() != b.size())
        return false;
    const QChar* p = a.constData();
    const QChar* q = b.constData();
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Only a-z are folded, by the fixed distance of 32 to A-Z; an accented letter matches only
        // itself.
        char16_t x = p[i].unicode(), y = q[i].unicode();
        if (x >= 'a' && x <= 'z')
            x = char16_t(x - 32);
        if (y >= 'a' && y <= 'z')
            y = char16_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

void SetCommandLine(const QStringList& args)
{
    QMutexLocker locker(&commandLineLock());
    commandLineStore() = args;
}

void SetCommandLine(int argc, const char* const* argv)
{
    QStringList args;
    args.reserve(argc);
    // Arguments name files: a byte that is no UTF-8 is kept, so the file is found by its
    // name's bytes (platform/files/FileNames.h).
    for (int i = 0; i < argc; ++i)
        args << FileNameFromBytes(QByteArray(argv[i]));
    // The overload takes the lock itself, so the list is built before it and without it.
    SetCommandLine(args);
}

const QStringList& CommandLine()
{
    return commandLineStore();
}

int ParamCount()
{
    QMutexLocker locker(&commandLineLock());
    // The program name at index 0 is not counted; the clamp turns the -1 of an empty list into 0.
    return std::max<int>(0, int(commandLineStore().size()) - 1);
}

QString ParamStr(int index)
{
    QMutexLocker locker(&commandLineLock());
    const QStringList& args = commandLineStore();
    // The result is a copy made while the lock is held, so it stays valid when the list is
    // replaced.
    return index >= 0 && index < args.size() ? args.at(index) : QString();
}

bool FindCmdLineSwitch(const QString& name, bool ignoreCase, const QString& chars)
{
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int i = 1; i <= ParamCount(); ++i) {
        const QString arg = ParamStr(i);
        // The whole rest of the argument must equal the name; the first character is dropped
        // whichever of chars it is.
        if (startsWithOneOf(arg, chars) && arg.mid(1).compare(name, cs) == 0)
            return true;
    }
    return false;
}

bool FindCmdLineSwitch(const QString& name, QString& value, bool ignoreCase, const QString& chars)
{
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const int count = ParamCount();
    for (int i = 1; i <= count; ++i) {
        const QString arg = ParamStr(i);
        // A prefix is enough here, since the value may follow directly: for the name "port",
        // "-port8080" and "-port:8080" both give "8080".
        if (!startsWithOneOf(arg, chars) || !arg.mid(1).startsWith(name, cs))
            continue;
        QString rest = arg.mid(1 + name.size());
        if (rest.isEmpty()) {
            const QString next = ParamStr(i + 1);
            // The switch counts as found even without a value: in "-port -v" the value is empty,
            // because "-v" begins with a switch character. With the default chars, a separate "-5"
            // is not taken as a value either.
            value = (i < count && !startsWithOneOf(next, chars)) ? next : QString();
            return true;
        }
        // The value may be appended to the name, after an optional ":".
        value = rest.front() == QLatin1Char(':') ? rest.mid(1) : rest;
        return true;
    }
    return false;
}

QString WrapText(const QString& Line, const QString& BreakStr, const QString& BreakChars, int MaxCol)
{
    // The clamp also protects the division in the reserve below.
    if (MaxCol < 1)
        MaxCol = 1;
    const qsizetype n = Line.size();
    QString result;
    result.reserve(n + n / qsizetype(MaxCol) * BreakStr.size() + 1);
    qsizetype lineStart = 0;
    qsizetype lastBreak = -1;  // the last break character of the current line
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    for (qsizetype i = 0; i < n; ++i) {
        // An existing break is copied with its line, and i stops on its last character so that the
        // loop's increment lands on the new line's start. An empty BreakStr is excluded because it
        // would match everywhere.
        if (!BreakStr.isEmpty() && QStringView(Line).mid(i).startsWith(BreakStr)) {
            result += QStringView(Line).mid(lineStart, i + BreakStr.size() - lineStart);
            i += BreakStr.size() - 1;
            lineStart = i + 1;
            lastBreak = -1;
            continue;
        }
        const bool isBreak = BreakChars.contains(Line[i]);
        // With MaxCol 5 and a space as break character, "ab cd ef" passes the limit at index 5;
        // the cut falls after index 2, giving "ab ", BreakStr, "cd ef".
        if (i - lineStart + 1 > MaxCol) {
            // Too long: break after the last break character that fits; without one,
            // after the first that comes.
            const qsizetype cut = lastBreak >= lineStart ? lastBreak : isBreak ? i : -1;
            if (cut >= 0) {
                result += QStringView(Line).mid(lineStart, cut + 1 - lineStart);
                lineStart = cut + 1;
                while (lineStart < n && isBlank(Line[lineStart]))
                    ++lineStart;
                // When only blanks followed the cut, nothing is left to put on a new line, so no
                // break is added at the end.
                if (lineStart < n)
                    result += BreakStr;
                lastBreak = -1;
                for (qsizetype k = lineStart; k < i; ++k)
                    if (BreakChars.contains(Line[k]))
                        lastBreak = k;
                // The skipped blanks reached past i; scanning resumes at the new line's first
                // character, so that they are neither counted nor remembered as a break.
                if (lineStart > i) {
                    i = lineStart - 1;
                    continue;
                }
            }
        }
        if (isBreak)
            lastBreak = i;
    }
    // The last line has had no cut, so it is still to be copied; after a closing BreakStr nothing
    // remains.
    if (lineStart < n)
        result += QStringView(Line).mid(lineStart);
    return result;
}

}  // namespace kx
