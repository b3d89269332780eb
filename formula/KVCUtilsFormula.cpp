// Formula-text, symbol and name utilities of KVCUtils.
#include "formula/KVCUtils.h"

#include "formula/ArtFormula.h"
#include "foundation/QELUtils.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QRandomGenerator>

namespace kx {

// The semicolon has to stay last: RenameSymbolInFormula walks these characters in order and keeps
// only what it found for the final one.
const QString FormulaSeparatorChars = QString::fromUtf16(u"@+-*/%\\^><=&\u00FC\u00F9\u00FA\u00F7 ();");

namespace {

// Case mapping unit by unit, so positions stay where they were.
QString LowerUnits(const QString& s)
{
    QString r = s;
    for (QChar& ch : r)
        ch = ch.toLower();
    return r;
}

// A single pass from left to right over a copy; text just inserted is not searched again, so
// callers that need that loop themselves.
QString ReplaceAllIgnoringCase(const QString& text, const QString& oldText, const QString& newText)
{
    QString r = text;
    r.replace(oldText, newText, Qt::CaseInsensitive);
    return r;
}

bool ContainsIgnoringCase(const QString& text, const QString& part)
{
    return LowerUnits(text).contains(LowerUnits(part));
}

bool IsUnicodeLetter(QChar ch) { return ch.isLetter(); }
bool IsUnicodeDigit(QChar ch) { return ch.category() == QChar::Number_DecimalDigit; }

}  // namespace

// Replaces the separator wherever it occurs, not just inside numbers; FormulaFromStorage turns
// every TAB back.
QString FormulaToStorage(const QString& S)
{
    QString r = S;
    r.replace(FormatSettings().DecimalSeparator, QLatin1Char('\t'));
    return r;
}

// Uses the separator in force now, whichever one was in force at storing: 1, TAB, 5 is shown as
// 1,5 in one locale and as 1.5 in another.
QString FormulaFromStorage(const QString& S)
{
    QString r = S;
    r.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
    return r;
}

// The TABs go back to the separator first, because the number is read in the process's format.
bool IsNumericFormula(const QString& S)
{
    double v = 0;
    return TryStrToFloat(FormulaFromStorage(S), v, FormatSettings());
}

double NumericFormulaValue(const QString& S)
{
    double v = 0;
    return TryStrToFloat(FormulaFromStorage(S), v, FormatSettings()) ? v : 0.0;
}

// S is read as it stands, without turning TABs back, so it takes the shown form of a number and
// not the stored one.
bool NumberTextInRange(const QString& S, double Min, double Max)
{
    double v = 0;
    if (!TryStrToFloat(S, v, FormatSettings()))
        return true;
    // Both ends belong to the range: with 0 to 100, 100 passes and 101 does not. Written as a
    // negation, the test also lets NaN pass.
    return !(v < Min || v > Max);
}

bool FormulaUsesSymbol(const QString& Formula, const QString& Symbol)
{
    const QString f = UpperCaseUnits(Formula);
    const qsizetype p = f.indexOf(UpperCaseUnits(Symbol) + QStringLiteral("(_"));
    if (p < 0)
        return false;
    if (p == 0)
        return true;
    // p is at least 1 here, so there is a character before the symbol. For Gas, 3*GAS(_) has p = 2
    // and the separator * before it; BIOGAS(_) has p = 3 and the letter O, so it does not count.
    return FormulaSeparatorChars.contains(f[p - 1]);
}

// The bracket in the search text keeps SUM from matching SUMX(, but a longer name that ends in it,
// such as XSUM(, does match.
bool FormulaUsesAnyFunction(const QString& Formula, const QStringList& Names)
{
    const QString f = UpperCaseUnits(Formula);
    for (const QString& n : Names)
        if (f.contains(UpperCaseUnits(n) + QLatin1Char('(')))
            return true;
    return false;
}

// Blanks are not skipped, so a name counts only when it touches the bracket or semicolon on both
// sides. A middle element is left to NameInFormulaList.
bool NameInSelectList(const QString& Text, const QString& Name)
{
    const QString t = UpperCaseUnits(Text);
    const QString n = UpperCaseUnits(Name);
    return t.contains(QLatin1Char('(') + n + QLatin1Char(';')) || t.contains(QLatin1Char('(') + n + QLatin1Char(')')) ||
           t.contains(QLatin1Char(';') + n + QLatin1Char(')'));
}

bool NameInFormulaList(const QString& Text, const QString& Name)
{
    // An empty name would otherwise match every empty pair of brackets.
    if (Name.isEmpty()) return false;
    return NameInSelectList(Text, Name) ||
           UpperCaseUnits(Text).contains(QLatin1Char(';') + UpperCaseUnits(Name) + QLatin1Char(';'));
}

QString RenameSymbolInFormula(const QString& Formula, const QString& OldName, const QString& NewName)
{
    QString result = Formula;
    const qsizetype first = LowerUnits(result).indexOf(LowerUnits(OldName));
    if (first < 0)
        return result;
    // Only the form with "(_" is renamed. For Gas to Oil, 2*Gas(_)+BioGas(_) becomes
    // 2*Oil(_)+BioGas(_), as the Gas in BioGas follows a letter and not a separator.
    const QString oldCall = OldName + QStringLiteral("(_");
    const QString newCall = NewName + QStringLiteral("(_");
    if (first == 0)
        result = ReplaceAllIgnoringCase(result, oldCall, newCall);
    // A new name that holds the old one would be renamed again on every pass.
    const bool once = ContainsIgnoringCase(NewName, OldName);
    for (;;) {
        bool semicolonFound = false;
        const QString before = result;
        for (QChar c : FormulaSeparatorChars) {
            const QString from = c + oldCall;
            const bool found = result.contains(from, Qt::CaseInsensitive);
            if (found)
                result = ReplaceAllIgnoringCase(result, from, c + newCall);
            // Overwritten for each character, so after the loop it tells only whether the
            // semicolon, the last one, was found.
            semicolonFound = found && c == QLatin1Char(';');
        }
        // Another pass over an unchanged text would find the same again.
        if (!semicolonFound || once || result == before)
            break;
    }
    return result;
}

QString ReplaceUntilGone(const QString& Text, const QString& OldText, const QString& NewText)
{
    QString result = Text;
    // An empty text is found at every position, so the loop below would have no end.
    if (OldText.isEmpty())
        return result;
    const QString lowOld = LowerUnits(OldText);
    if (LowerUnits(result).indexOf(lowOld) == 0)
        result = ReplaceAllIgnoringCase(result, OldText, NewText);
    const bool once = ContainsIgnoringCase(NewText, OldText);
    // Any occurrence after the first position; one there was handled above.
    while (LowerUnits(result).indexOf(lowOld, 1) >= 0) {
        // A replacement can form the old text anew, hence the loop: replacing aa by a turns xaaaa
        // into xaa and then into xa.
        result = ReplaceAllIgnoringCase(result, OldText, NewText);
        if (once)
            break;
    }
    return result;
}

QString ValidateDataName(const QString& Name, bool Loose)
{
    // Trims blanks and control characters, TAB and line breaks included, before the check, so that
    // index 0 below is the first character that stays.
    qsizetype b = 0, e = Name.size();
    while (b < e && Name[b].unicode() <= 32)
        ++b;
    while (e > b && Name[e - 1].unicode() <= 32)
        --e;
    QString result = Name.mid(b, e - b);
    bool reported = false;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar ch = result[i];
        bool ok;
        // The loose rule is the same at every position; the strict one treats the first character
        // apart, so "2nd unit" becomes "_nd unit" there and stays unchanged here.
        if (Loose)
            ok = IsUnicodeLetter(ch) || IsUnicodeDigit(ch) || ch == QLatin1Char(' ') || ch == QLatin1Char('.') ||
                 ch == QLatin1Char('_');
        else if (i == 0)
            ok = IsUnicodeLetter(ch) || ch == QLatin1Char('_');
        else
            ok = IsUnicodeLetter(ch) || IsUnicodeDigit(ch) || ch == QLatin1Char(' ') || ch == QLatin1Char('_');
        if (ok)
            continue;
        // Set on any thread, so a name with several illegal characters gives at most one message,
        // about the first of them.
        if (!reported) {
            reported = true;
            // Names are also mended while reading data on worker threads.
            if (IsMainThread())
                axsShowMessage(QStringLiteral("Illegal character in dataname found") + QStringLiteral(": ") + ch +
                               QLatin1Char('\r') + QStringLiteral("It will be replaced by _"));
        }
        result[i] = QLatin1Char('_');
    }
    return result;
}

// The length is kept and an empty text stays empty. Different texts can give the same identifier:
// "a b" and "a-b" both become a_b.
QString MakeValidIdentifier(const QString& Text)
{
    QString result = Text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar ch = result[i];
        const bool ok = i == 0 ? IsUnicodeLetter(ch)
                               : (IsUnicodeLetter(ch) || IsUnicodeDigit(ch) || ch == QLatin1Char('_'));
        if (!ok)
            result[i] = QLatin1Char('_');
    }
    return result;
}

QString MakeValidSymbolName(const QString& Text)
{
    // The number lies between 0 and 9999 and is not checked against names in use, so two calls can
    // give the same name.
    if (Text.isEmpty())
        return QStringLiteral("_rev_") + QString::number(QRandomGenerator::global()->bounded(10000));
    QString result = Text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar ch = result[i];
        const bool ok = IsUnicodeLetter(ch) || ch == QLatin1Char(' ') || ch == QLatin1Char('_') ||
                        (i > 0 && IsUnicodeDigit(ch));
        if (!ok)
            result[i] = QLatin1Char('_');
    }
    // The loop has already turned a leading digit into "_", so the digit is taken from Text:
    // "2nd-unit" is first "_nd_unit" and then "Rev_2nd_unit". Only 0 to 9 get the prefix; other
    // leading digits stay "_".
    const char16_t c0 = Text[0].unicode();
    if (c0 >= '0' && c0 <= '9')
        result = QStringLiteral("Rev_") + Text[0] + result.mid(1);
    return result;
}

}  // namespace kx
