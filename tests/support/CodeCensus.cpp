#include "tests/support/CodeCensus.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>

namespace kx::test {

// Text with every comment and the inside of every string and character literal (raw strings
// included) blanked, line breaks kept: what is left is code.
QString CodeOnly(const QString& Text)
{
    QString out = Text;
    const qsizetype n = Text.size();
    const auto blank = [&out](qsizetype From, qsizetype To) {
        for (qsizetype i = From; i < To; ++i)
            if (out[i] != u'\n') out[i] = u' ';
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Text[i];
        const QChar next = i + 1 < n ? Text[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            qsizetype end = Text.indexOf(u'\n', i);
            if (end < 0) end = n;
            blank(i, end);
            i = end;
        } else if (c == u'/' && next == u'*') {
            qsizetype end = Text.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            blank(i, end);
            i = end;
        } else if (c == u'"' && i > 0 && Text[i - 1] == u'R') {
            // R"delim( ... )delim"
            const qsizetype open = Text.indexOf(u'(', i);
            const QString close = u')' + Text.mid(i + 1, open - i - 1) + u'"';
            qsizetype end = open < 0 ? -1 : Text.indexOf(close, open);
            end = end < 0 ? n : end + close.size();
            blank(i + 1, end - 1);
            i = end;
        } else if (c == u'"' || c == u'\'') {
            // A ' inside a number is a digit separator (1'000), not a character literal.
            if (c == u'\'') {
                qsizetype t = i;
                while (t > 0 && (Text[t - 1].isLetterOrNumber() || Text[t - 1] == u'_')) --t;
                if (t < i && Text[t].isDigit()) {
                    ++i;
                    continue;
                }
            }
            qsizetype j = i + 1;
            while (j < n && Text[j] != c && Text[j] != u'\n') j += Text[j] == u'\\' ? 2 : 1;
            blank(i + 1, std::min(j, n));
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// The program's sources below Root (relative, "/"-separated) as code; tests and build folders
// are not the program's code.
std::map<QString, QString> ProgramCode(const QString& Root)
{
    std::map<QString, QString> code;
    const QDir root(Root);
    QDirIterator it(Root, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.c"), QStringLiteral("*.cc")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = root.relativeFilePath(it.next());
        const QString top = path.section(u'/', 0, 0);
        if (top == QLatin1String("tests") || top.startsWith(QLatin1String("build")) || top.startsWith(u'.') ||
            path.contains(QLatin1String("/node_modules/")))
            continue;
        QFile f(it.filePath());
        if (f.open(QIODevice::ReadOnly)) code[path] = CodeOnly(QString::fromUtf8(f.readAll()));
    }
    return code;
}

int LineOf(const QString& Code, qsizetype At)
{
    return int(Code.left(At).count(u'\n')) + 1;
}

// The word that ends just before At (spaces passed over), or empty.
QString WordBefore(const QString& Code, qsizetype At)
{
    qsizetype end = At;
    while (end > 0 && Code[end - 1].isSpace()) --end;
    qsizetype start = end;
    while (start > 0 && (Code[start - 1].isLetterOrNumber() || Code[start - 1] == u'_')) --start;
    return Code.mid(start, end - start);
}


void WriteScratchSource(const QString& Root, const QString& Name, const QByteArray& Text)
{
    QDir().mkpath(QFileInfo(Root + u'/' + Name).absolutePath());
    QFile f(Root + u'/' + Name);
    if (f.open(QIODevice::WriteOnly)) f.write(Text);
}

}  // namespace kx::test
