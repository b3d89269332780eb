// Data saved by an older version of the program are brought up to date right after
// loading: the version that saved them is compared with the running one and an ordered
// list of conversion steps runs, each acting only on data saved by its threshold
// version or an older one. Nothing here writes a file.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace kx {

class TKVMain;
class TKVSubData;

// A version text ("Kalorimax 5.1.341", "4.6.768", "5.1.297-beta") as a number that
// orders versions: the major number followed by the minor, release and build numbers in
// groups of (at least) three digits. -1 when the major number cannot be read;
// EConvertError when a further group is no integer.
double VersionToNumber(const QString& Version);

// One call of the conversion: what it compares with and what it converts.
struct TVersionConversion {
    double Running = 0;
    double Saved = 0;
    TKVSubData* Node = nullptr;  // nullptr: the whole current alternative
    bool FinalPass = false;
    TKVMain* Alt = nullptr;  // the current alternative
    // The thresholds of the entries whose run rule held, in the order they ran.
    QStringList Ran;

    // True when a step of this threshold does not apply: the data are newer, or a
    // single node is converted and the step is not written for nodes.
    bool IsStepSkipped(double Threshold, bool NodeApplicable) const;
};

using TConversionAction = void (*)(TVersionConversion&);

// One entry of the driver's fixed list. An entry with After runs only for data saved
// after that version (a range); an entry without an action has nothing to do yet.
struct TConversionStep {
    const char* Threshold;
    bool NodeApplicable;
    TConversionAction Action;
    const char* After = nullptr;
};
const std::vector<TConversionStep>& ConversionSteps();

// Converts the current alternative (Node nullptr) or one loaded node. A final pass runs
// only the closing steps. Raises, with the failing step's threshold in the message,
// when a step fails; the in-progress flags are reset in every case.
TVersionConversion ConvertProjectVersion(TKVSubData* Node, bool FinalPass);
// The same with Steps in place of the driver's list.
TVersionConversion ConvertProjectVersionWith(const std::vector<TConversionStep>& Steps, TKVSubData* Node,
                                             bool FinalPass);

// Set while a step derives the diagram icons from the data; cleared after every run.
bool& IconsConvertedFromData();

// Fills the neighbour service that the loads call, and empties it again.
void RegisterVersionConversion();
void UnregisterVersionConversion();

}  // namespace kx
