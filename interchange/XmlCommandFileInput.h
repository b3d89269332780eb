// The "InputDataElements" of a command file: each data element changes one property of
// one data item (through the item's XML form, "BaseData" / property), or, marked by a
// sub-data type, a power-curve point, a non-availability period, a series or time
// cycle from a file, the project's text lines, an investment or a loan amount.
#pragma once

#include "interchange/XmlCommandFile.h"

#include <QtCore/QString>

namespace kx {

class TKVBaseData;
class TKVMain;
class TDemandData;

// What an element's group asks for once every element is applied.
struct TXmlInputFollowUps {
    bool FullTimeSeriesUpdate = false;
    bool CollateDemands = false;
};

// The base id of a data group name (any letter case), -1 when the table lacks it; a
// known name raises its follow-up flag in FollowUps.
int32_t DataGroupNameToBaseID(const QString& Name, TXmlInputFollowUps* FollowUps = nullptr);

// The core of an element's definition.
struct TDataDef {
    int32_t BaseID = -1;
    QString DataName;
    QString SubDataType;
};

// One data element as it is applied.
struct TXmlDataElement : TDataDef {
    QString SiteName;
    QString PropertyPath;
    int32_t ElementIndex = 0;
    QString EnergyTypeName;
    QString ValueText;
    QString SeriesFileName;
    QString SeriesFileType;
    QChar FieldDelimiter;
    QString ElementXml;
    QString ValueNodeName;           // the element of "BaseData" that holds the value
    TKVMain* Alternative = nullptr;  // made current by the conversion
    TKVBaseData* TargetItem = nullptr;
    int Position = 0;                // 1 for the first data element
    int Line = 0;                    // its line in the command file
    QString FileName;                // the command file's name (without its folder)
};

// How the application of the input section went.
struct TXmlInputOutcome {
    int Elements = 0;        // data elements met (comments not counted)
    int Applied = 0;         // applied without an error
    int Failed = 0;          // elements that logged an error
    bool Stopped = false;    // an alternative, a group or an item was not found
};

// Applies the section to the open project, in document order (a first pass sets the
// calculation period). Every failure goes to Report as an error naming the element's
// position and line; unknown property names as warnings. The closing pass (period to
// whole minutes, series update or demand collation) always runs. Raises when the file
// cannot be read or has no "InputDataElements"; answers true otherwise.
bool ApplyConvertAndSaveXml(const QString& XMLFileName, const TXmlJobReport& Report, TXmlInputOutcome* Outcome = nullptr);
bool ApplyConvertAndSaveXml(const QDomDocument& Doc, const QString& XMLFileName, const TXmlJobReport& Report,
                            TXmlInputOutcome* Outcome = nullptr);

// The calculation start and end of the alternative's external conditions to whole
// minutes (seconds dropped; 59 seconds round up to the next minute).
void AlignCalcPeriodToMinutes(TKVMain& Alternative);
TDateTime AlignToMinute(TDateTime Value);

// An annual amount spread over the twelve months from DemandFrom by the days of each
// month.
void DistributeAnnualDemand(TDemandData& Demand);

}  // namespace kx
