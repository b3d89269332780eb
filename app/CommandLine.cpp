/*
 * Sorts the words of the process's command line into switches, values and free words, and turns
 * them into the start-up flags, the trading test moment and the project and command file paths.
 * IsSwitchWord is the common test: the value reader, the project search and the position helpers
 * rely on it, so a change there shifts what each of them returns. The line is read anew on each
 * call.
 */
#include "app/CommandLine.h"

#include "platform/rtl/SysUtils.h"

#include <QtCore/QThread>

#include <cmath>

namespace kx {

// IsSwitchWord consults this list for "/" words only. A name left out of it still counts as a
// switch when written "-Name", but "/Name" is then taken for a path.
const QStringList& KnownSwitchNames()
{
    static const QStringList names{
        QStringLiteral("BaseRegKey"),      QStringLiteral("kmarkt"),          QStringLiteral("MoreStartBlocks"),
        QStringLiteral("Test"),            QStringLiteral("Beta"),            QStringLiteral("Debug"),
        QStringLiteral("ZEPU"),            QStringLiteral("XMLMod"),          QStringLiteral("OldUI"),
        QStringLiteral("DevRibbon"),       QStringLiteral("NoStartFormCMD"),  QStringLiteral("QuantTest"),
        QStringLiteral("FromQuantTester"), QStringLiteral("TestCalc"),        QStringLiteral("kmarkttestmode"),
        QStringLiteral("kmarktTestUseFileStamp")};
    return names;
}

bool IsSwitchWord(const QString& Word)
{
    if (Word.startsWith(QLatin1Char('-')))
        return true;
    if (!Word.startsWith(QLatin1Char('/')))
        return false;
    // The whole rest of the word has to match: "/debug" is a switch, while "/home/plant.kxpx"
    // leaves "home/plant.kxpx", matches nothing and stays a path.
    const QString name = Word.mid(1);
    for (const QString& known : KnownSwitchNames())
        if (name.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace {

bool HasCmdSwitch(const char* Name)
{
    return FindCmdLineSwitch(QString::fromLatin1(Name));
}

// The value that follows a switch as its own word (a switch word is no value).
bool CmdSwitchValue(const char* Name, QString& Value)
{
    const QString name = QString::fromLatin1(Name);
    const int count = ParamCount();
    for (int i = 1; i <= count; ++i) {
        const QString word = ParamStr(i);
        if (!IsSwitchWord(word) || word.mid(1).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // An empty Value with a true result means the switch stands last or before another switch;
        // when it is absent the result is false and Value is untouched. The first occurrence
        // decides.
        Value = i < count && !IsSwitchWord(ParamStr(i + 1)) ? ParamStr(i + 1) : QString();
        return true;
    }
    return false;
}

}  // namespace

bool DecodeKMarktTestDate(const QString& Text, TDateTime& Moment)
{
    const QStringList parts = Text.split(QLatin1Char(','));
    if (parts.size() != 5)
        return false;
    int values[5] = {};
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        const double v = parts[i].trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return false;
        // 2.5 becomes 2 and 3.5 becomes 4. The range is tested on the rounded number, so -0.4
        // still passes as 0.
        const double r = std::nearbyint(v);  // the platform rounds half to even
        if (r < 0 || r > 65535)
            return false;
        values[i] = int(r);
    }
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(values[0], values[1], values[2], date))
        return false;
    if (!TryEncodeTime(values[3], values[4], 0, 0, time))
        return false;
    // Moment is written only here, so a failed decode leaves the caller's value as it was.
    Moment = date + time;
    return true;
}

TKXCommandLineFlags ReadCommandLineFlags()
{
    TKXCommandLineFlags f;
    f.MoreStartBlocks = HasCmdSwitch("MoreStartBlocks");
    f.Test = HasCmdSwitch("Test");
    f.Beta = HasCmdSwitch("Beta");
    f.Debug = HasCmdSwitch("Debug");
    f.ZEPU = HasCmdSwitch("ZEPU");
    f.XMLMod = HasCmdSwitch("XMLMod");
    f.OldUI = HasCmdSwitch("OldUI");
    f.DevRibbon = HasCmdSwitch("DevRibbon");
    f.NoStartForm = HasCmdSwitch("NoStartFormCMD");
    f.FromQuantTester = HasCmdSwitch("FromQuantTester");
    f.QuantTest = HasCmdSwitch("QuantTest") || f.FromQuantTester;
    f.TestCalc = HasCmdSwitch("TestCalc");

    QString value;
    if (CmdSwitchValue("kmarkttestmode", value)) {
        if (f.FromQuantTester) {
            // The quantity tester names its runs "<name>_<y,m,d,h,n>.<ext>": the date is
            // the second "_" word of the last argument, up to its first ".".
            f.KMarktTestMode = true;
            // "plant_2024,5,1,10,30.kxpx" gives "2024,5,1,10,30". The first underscore of the
            // whole argument, folder included, has to be the one before the date. value() yields
            // an empty text for a missing part, which then fails to decode.
            const QString last = ParamStr(ParamCount());
            f.KMarktTestDateText = last.split(QLatin1Char('_')).value(1).split(QLatin1Char('.')).value(0);
        } else {
            // A bare switch leaves the test mode off, so no date is decoded and no error is set.
            f.KMarktTestMode = !value.isEmpty();
            f.KMarktTestDateText = value;
        }
        // The trading module's own start waits for a moment before it reads its clock.
        QThread::msleep(1000);
        if (f.KMarktTestMode) {
            // A date that fails to decode leaves KMarktTestMode on; readers have to check
            // KMarktTestDateValid before they use the date.
            f.KMarktTestDateValid = DecodeKMarktTestDate(f.KMarktTestDateText, f.KMarktTestDate);
            if (!f.KMarktTestDateValid)
                f.KMarktTestDateError = QStringLiteral("kMarktTestModeDate format is incorrect: ") + f.KMarktTestDateText;
        }
    }
    f.KMarktTestUseFileStamp = HasCmdSwitch("kmarktTestUseFileStamp");
    return f;
}

QString ProjectArgument()
{
    // A command-file run opens its project itself.
    if (HasCmdSwitch("XMLMod"))
        return QString();
    const int count = ParamCount();
    for (int i = 1; i <= count; ++i) {
        const QString word = ParamStr(i);
        if (!IsSwitchWord(word))
            return word;
        // The word after a switch that takes a value is that value, never the project.
        const QString name = word.mid(1);
        // With "-BaseRegKey Demo plant.kxpx" the extra step passes over "Demo" and the loop goes
        // on at "plant.kxpx". After other switches, as in "-Debug plant.kxpx", the next word is
        // the project itself.
        if (i < count && !IsSwitchWord(ParamStr(i + 1)) &&
            (name.compare(QLatin1String("BaseRegKey"), Qt::CaseInsensitive) == 0 ||
             name.compare(QLatin1String("kmarkttestmode"), Qt::CaseInsensitive) == 0))
            ++i;
    }
    return QString();
}

namespace {

// The position of the first of the switches, 0 when none is given.
int SwitchPosition(std::initializer_list<const char*> Names)
{
    // The order on the line decides, not the order in Names.
    const int count = ParamCount();
    for (int i = 1; i <= count; ++i) {
        const QString word = ParamStr(i);
        if (!IsSwitchWord(word)) continue;
        for (const char* name : Names)
            if (word.mid(1).compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return i;
    }
    return 0;
}

// The word at a position when it is there and no switch.
QString FreeWordAt(int Position)
{
    if (Position < 1 || Position > ParamCount()) return QString();
    const QString word = ParamStr(Position);
    return IsSwitchWord(word) ? QString() : word;
}

}  // namespace

QString TestCalcProjectArgument()
{
    const int at = SwitchPosition({"TestCalc", "QuantTest", "FromQuantTester"});
    // Without the test of at, an absent switch (0) would make the first word of the line the
    // project.
    return at ? FreeWordAt(at + 1) : QString();
}

QString XmlCommandFileArgument()
{
    const int at = SwitchPosition({"XMLMod"});
    return at ? FreeWordAt(at + 1) : QString();
}

QString XmlModeWordArgument()
{
    const int at = SwitchPosition({"XMLMod"});
    // The second word counts only when the first is a free word: in "-XMLMod -Debug nohide" the
    // mode word stays empty.
    return at && !FreeWordAt(at + 1).isEmpty() ? FreeWordAt(at + 2) : QString();
}

TKMarktTestSettings& KMarktTestSettings()
{
    static TKMarktTestSettings settings;
    return settings;
}

}  // namespace kx
