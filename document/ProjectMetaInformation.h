// The project's meta information as far as the project identification stores and
// fills it: the data record, the descriptive keys streamed inside the item, and the
// tag and static lists. The JSON entry of the project container builds on this.
#pragma once

#include "platform/rtl/DateUtils.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>

namespace kx {

struct TProjMetaInformationData {
    QString MetaVersion = QStringLiteral("1.1.1");
    QString ShortDesc, LongDesc;
    bool IsOnlineSample = false;
    QString OnlinePath, DownloadURL, Filename, MainModule;
    bool RegionsModule = false, CompareModule = false, MarketsModule = false, OptimizeModule = false;
    QString SolverName;
    QStringList EnergyTypes, StorageTypes, TransmissionTypes, EnergyConversionUnits, DemandTypes;
    bool HydraulicTransmissions = false, FixedPeriods = false, StartUp = false, FuelProduction = false,
         GermanCHPLaw = false;
    int32_t NumOfSites = 0, NumOfAlternatives = 0, NumOfYears = 0;
    QString PlanningPeriodStr;
    TDateTime StartPlanPeriod = 0, EndPlanPeriod = 0;
    int32_t CalculationStep = 0;
    QString OptimisationPeriod;
    bool StorageTransfer = false;
    QString MeassuringUnits, SaveVersion;
    TDateTime SaveDate = 0;
    QString Language;
    int32_t Solver = 0;
    int32_t ExtSolverHandle = 0;
    bool UsesMILP = false;
};

// One site picture: its entry name in the project file, its caption and the PNG bytes
// (empty: no picture).
struct TProjMetaImage {
    QString Filename, Description, URL;
    QByteArray PngImage;
};

// The value types of the static properties (no property of this version is a float).
enum TTypeHeader { headBool, headInt, headStr, headDT, headDbl };

// One static property: the field of the meta information's record it stands for, the
// key it is written under and its type. A default record (no field, empty name) is
// what GetStaticProperty answers for an unknown name.
struct TMetaProperty {
    std::variant<std::monostate, bool*, int32_t*, QString*, TDateTime*> PropertyValue;
    QString PropertyName;
    TTypeHeader PropertyType = headBool;
};

class TProjMetaInformation : public TPersistent {
    KX_STREAMED_CLASS(TProjMetaInformation)
public:
    TProjMetaInformationData Data;
    QStringList Tags, Statics;
    QList<TProjMetaImage> SiteImages;

    // The static properties in the order of the keys in the JSON entry.
    QList<TMetaProperty> StaticProperties();
    // The static property named exactly Name (letter case counts); a default record
    // when there is none.
    TMetaProperty GetStaticProperty(const QString& Name);

    // The JSON entry "MetaInformation.json" (sets MetaVersion to the format's version).
    QByteArray WriteToBytes();
    // Reads a JSON entry; a missing required member, a wrong type or invalid JSON
    // raises and leaves this object as it was.
    virtual void ReadFromBytes(const QByteArray& Bytes);

protected:
    void AssignTo(TPersistent& Dest) const override;
};

// Regenerates the tag and static lists from a record (the meta-information text
// generators of the main window; empty until they are installed).
extern std::function<void(const TProjMetaInformationData&, QStringList& Tags, QStringList& Statics)>
    OnGenerateProjMetaTexts;

class TZipFile;
// The site pictures and the JSON entry, added stored. Of pictures sharing a file name the
// last one is written; a name the archive holds already is not added again (entries
// cannot be taken out of an archive being written).
void AddMetaInformationToZip(TZipFile& Zip, TProjMetaInformation& Meta);
class TZipEntryList;
void AddMetaInformationToZip(TZipEntryList& Zip, TProjMetaInformation& Meta);
void ReadMetaInformationFromZip(TZipFile& Zip, TProjMetaInformation& Meta, bool WithImages);
// nullptr with ErrorText set when CatchErrors and the file cannot be read.
std::unique_ptr<TProjMetaInformation> LoadProjMetaInformationFromFile(const QString& FileName, bool CatchErrors,
                                                                      QString& ErrorText);

}  // namespace kx
