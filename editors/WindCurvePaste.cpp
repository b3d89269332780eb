/*
 * Turns pasted text into wind speed and power pairs, reading both columns through one strict
 * number check. Unreadable lines are skipped until the first numeric wind speed; after that the
 * first unreadable field ends the import, and the points read so far are kept.
 */
#include "editors/WindCurvePaste.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace kx {

bool WindCurveFieldNumber(const QString& Field, double& Value, const TFormatSettings& Fs)
{
    QString t = Field.trimmed();
    if (t.isEmpty()) {
        Value = 0;
        return true;
    }
    // Only the first separator is replaced, so with a decimal comma "1,2,3" becomes "1.2,3" and
    // fails the pattern.
    if (const qsizetype at = t.indexOf(Fs.DecimalSeparator); at >= 0) t[at] = QLatin1Char('.');
    // Only plain decimals: no thousands grouping, no hexadecimal, no infinities.
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!plain.match(t).hasMatch()) return false;
    bool ok = false;
    Value = t.toDouble(&ok);
    // A number that fits the pattern but overflows, such as "1e999", is refused here.
    return ok;
}

std::vector<TWindCurvePoint> ParseWindCurvePaste(const QString& Text, const TFormatSettings& Fs)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    static const QRegularExpression fieldBreak(QStringLiteral("[;\t]"));
    std::vector<TWindCurvePoint> points;
    bool started = false;
    for (const QString& line : Text.split(lineBreak)) {
        if (line.trimmed().isEmpty()) continue;
        const QStringList fields = line.split(fieldBreak);
        TWindCurvePoint p;
        if (!WindCurveFieldNumber(fields.value(0), p.WindSpeed, Fs)) {
            if (started) break;
            continue;  // a heading line
        }
        started = true;
        QString power = fields.value(1);
        // This must precede the number check: with a point for thousands and a decimal comma,
        // "1.234,5" becomes "1234,5" and then 1234.5. A line without a second field gives an empty
        // text, hence power 0.
        if (const qsizetype at = power.indexOf(Fs.ThousandSeparator); at >= 0) power.remove(at, 1);
        if (!WindCurveFieldNumber(power, p.Power, Fs)) break;
        points.push_back(p);
    }
    return points;
}

}  // namespace kx
