#include "interchange/VersionConversion.h"

#include "interchange/ConversionSteps.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondCalc.h"
#include "units/StorageLegacyConversion.h"

#include <limits>

namespace kx {

namespace {

// A group of the version text as an integer: blanks and control characters around it
// do not count, anything else that is no integer raises.
int64_t VersionGroup(const QString& Word)
{
    QString w = Word;
    while (!w.isEmpty() && w.front() <= QLatin1Char(' ')) w.remove(0, 1);
    while (!w.isEmpty() && w.back() <= QLatin1Char(' ')) w.chop(1);
    bool ok = false;
    const qlonglong v = w.toLongLong(&ok, 10);
    if (!ok || w.isEmpty() || v < 0 || w.front() == QLatin1Char('+'))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Word));
    return v;
}

QString Padded(int64_t Value)
{
    return QString::number(Value).rightJustified(3, QLatin1Char('0'));
}

}  // namespace

double VersionToNumber(const QString& Version)
{
    QString part = Version;
    const qsizetype dash = part.indexOf(QLatin1Char('-'));
    if (dash >= 0) part.truncate(dash);
    const qsizetype dots = part.count(QLatin1Char('.'));
    const QStringList words = part.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // The major number is the run of digits that ends the first word ("Kalorimax 10"):
    // the whole number, so that a version 10 is not read as version 0.
    const QString first = words.value(0);
    qsizetype start = first.size();
    while (start > 0 && first.at(start - 1).isDigit() && first.at(start - 1).unicode() < 128) --start;
    if (start == first.size()) return -1;
    QString digits = first.mid(start);
    digits += Padded(VersionGroup(words.value(1)));
    digits += Padded(VersionGroup(words.value(2)));
    if (dots == 2) digits += QStringLiteral("000");
    else if (dots == 3) digits += Padded(VersionGroup(words.value(3)));
    return digits.toDouble();
}

bool TVersionConversion::IsStepSkipped(double Threshold, bool NodeApplicable) const
{
    return Saved > Threshold || (Node && !NodeApplicable);
}

bool& IconsConvertedFromData()
{
    static bool converted = false;
    return converted;
}

TVersionConversion ConvertProjectVersion(TKVSubData* Node, bool FinalPass)
{
    return ConvertProjectVersionWith(ConversionSteps(), Node, FinalPass);
}

TVersionConversion ConvertProjectVersionWith(const std::vector<TConversionStep>& Steps, TKVSubData* Node,
                                             bool FinalPass)
{
    TVersionConversion c;
    TSettings* settings = Settings();
    c.Running = VersionToNumber(settings ? settings->ProductVersion() : QString());
    c.Node = Node;
    c.FinalPass = FinalPass;
    c.Alt = CurrentKVMain();
    TExtCondCalc* ext = GetExtCondCalc();
    if (ext) {
        ext->VersionConversionInprogress = true;
        ext->VersionConversionInprogressDoNotRunCalcstatus = false;
    }
    TFinally reset([] {
        if (TExtCondCalc* e = GetExtCondCalc()) {
            e->VersionConversionInprogress = false;
            e->VersionConversionInprogressDoNotRunCalcstatus = false;
        }
        if (TProjectIDCalc* calc = GetProjectIDCalc())
            if (TProjectID* pid = calc->GetData()) pid->CalcDoneOneYear = false;
        IconsConvertedFromData() = false;
    });
    TProjectID* pid = nullptr;
    if (TProjectIDCalc* calc = GetProjectIDCalc()) pid = calc->GetData();
    const QString saved = Node ? Node->SaveVersionData : (settings ? settings->SaveVersion : QString());
    try {
        c.Saved = saved.isEmpty() ? 0 : VersionToNumber(saved);
    } catch (const Exception&) {
        // Every step would change data that may well be current: none runs, and the
        // project counts as not calculated.
        c.Saved = std::numeric_limits<double>::infinity();
        if (!Node) {
            if (settings) settings->PVersionDifferSversion = true;
            if (pid) pid->SetCalcDone(false);
        }
        axsShowMessage(QStringLiteral("error converting version numbers"));
    }
    if (!Node && c.Saved != std::numeric_limits<double>::infinity()) {
        const bool same = c.Running == c.Saved;
        const bool done = pid && pid->CalcDone();
        if (settings) settings->PVersionDifferSversion = !(same && done);
        if (pid) pid->SetCalcDone(same && done);
    }
    const auto run = [&c](const TConversionStep& s) {
        if (s.After && !(c.Saved > VersionToNumber(QString::fromLatin1(s.After)))) return;
        if (c.IsStepSkipped(VersionToNumber(QString::fromLatin1(s.Threshold)), s.NodeApplicable)) return;
        c.Ran << QString::fromLatin1(s.Threshold);
        if (!s.Action) return;
        try {
            s.Action(c);
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("The data saved by version %1 could not be converted: %2")
                                .arg(QString::fromLatin1(s.Threshold), e.Message()));
        } catch (const std::exception& e) {
            throw Exception(QStringLiteral("The data saved by version %1 could not be converted: %2")
                                .arg(QString::fromLatin1(s.Threshold), QString::fromLocal8Bit(e.what())));
        }
    };
    if (FinalPass) {
        // The closing step acts on a node of its own only.
        if (Node) run(FinalPassStep());
    } else {
        for (const TConversionStep& s : Steps) run(s);
    }
    // The category and group ids of the alternatives are made one once every
    // alternative is converted.
    if (FinalPass) run(UnifyIdsStep());
    // An older storage becomes a general storage whatever the version, read as an item
    // of its own or in a project: the calculation knows the general class only.
    if (Node) ConvertLegacyStorageNode(*Node);
    else if (!FinalPass && c.Alt) ConvertLegacyStorages(*c.Alt);
    return c;
}

void RegisterVersionConversion()
{
    NeighbourServices().ConvertProjectVersion = [](TKVSubData* Node, bool FinalPass) {
        ConvertProjectVersion(Node, FinalPass);
    };
}

void UnregisterVersionConversion()
{
    NeighbourServices().ConvertProjectVersion = {};
}

}  // namespace kx
