/*
 * Applies the input changes of a command file to the loaded alternatives. A converter turns each
 * element into a record with its target and a small "BaseData" document; a search then finds the
 * item in the alternative's tree, and the item reads that document or gets its curve point, period
 * or series set directly. The calculation period is set in a pass of its own before the other
 * changes. Follow-up flags gathered while group names are resolved decide which update runs for
 * the alternatives at the end. The current alternative changes during the run and is restored by a
 * guard.
 */
#include "interchange/XmlCommandFileInput.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/XmlPersistent.h"
#include "economy/EcoInvestData.h"
#include "economy/EconomyFinancingData.h"
#include "interchange/XmlCommandFileSeries.h"
#include "platform/rtl/NumFormat.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/TransmissionData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "units/EnergyPlant.h"
#include "units/StStorageBaseData.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSet>

#include <cmath>

namespace kx {

namespace {

// One group name of the command files with the number its node is searched by. The two flags name
// the follow-up work that a change in the group asks for; they are passed on when the name is
// looked up.
struct TGroupRow {
    const char* Name;
    int32_t BaseID;
    bool FullUpdate;
    bool Collate;
};

// Rows are matched by name, so several names may share a number, as the four rows with 800 do.
// Names must stay unique, because the first match ends the search.
constexpr TGroupRow Groups[] = {
    {"ProjectIdentificationData", 100, true, false},
    {"ProjectReportData", 110, false, false},
    {"ExternalConditionData", 200, true, false},
    {"TimeSeriesData", 205, true, false},
    {"TimeSeriesFunctionData", 210, true, false},
    {"IndexData", 215, true, false},
    {"SiteData", 350, false, false},
    {"TransmissionData", 375, false, false},
    {"FuelData", 400, false, false},
    {"DemandData", 500, false, true},
    {"EnergyConversionUnitData", 600, false, false},
    {"StorageData", 650, false, false},
    {"ElectricityMarketData", 690, false, false},
    {"PrognosisData", 695, false, false},
    {"OperationStrategyData", 700, false, false},
    {"EnvironmentData", 750, false, false},
    {"EconomyData", 800, false, false},
    {"RevenueData", 800, false, false},
    {"OperationExpenditureData", 800, false, false},
    {"TaxationData", 800, false, false},
    {"InvestmentData", 840, false, false},
    {"FinancingData", 850, false, false},
};

bool ContainsWord(const QString& Path, const char* Word)
{
    // Finds the word anywhere in the path, not only as a whole part: "PowerCurve" is also found in
    // "PowerCurveETypeInput". Tests for such pairs have to ask for the longer word first.
    return Path.contains(QLatin1String(Word), Qt::CaseInsensitive);
}

QString SecondPart(const QString& Path)
{
    // "Investment.Value.x" gives "Value". A path without a dot gives an empty text, which AddChild
    // refuses with an error.
    return Path.section(QLatin1Char('.'), 1, 1);
}

QString ChildText(const QDomElement& E, const char* Name, bool* Present = nullptr)
{
    // An absent child and an empty one both give an empty text; Present is the way to tell them
    // apart.
    const QDomElement c = E.firstChildElement(QLatin1String(Name));
    if (Present) *Present = !c.isNull();
    return c.text();
}

// The error of one element, with its place in the command file.
QString AtElement(const QString& Text, const TXmlDataElement& D)
{
    // The place is formatted separately and then appended, so a "%1" that happens to stand in Text
    // is not replaced.
    return Text + QStringLiteral(" (data element %1, line %2)").arg(D.Position).arg(D.Line);
}

// A conversion error of one element (logged as "error ConvertAndSaveXML").
class EElementConversion : public Exception {
public:
    using Exception::Exception;
};

// The definition of one data element and its "BaseData" document.
class TElementConverter {
public:
    // The follow-ups and the report function are held by reference and must outlive the converter.
    // CommandFolder has to end with "/", because bare file names are appended to it as they are.
    TElementConverter(const QString& CommandFolder, TXmlInputFollowUps& FollowUps, const TXmlJobReport& Report)
        : FCommandFolder(CommandFolder), FFollowUps(FollowUps), FReport(Report)
    {
    }

    // False: no item will be found for the element (alternative or group unknown).
    bool Convert(const QDomElement& E, TXmlDataElement& D)
    {
        // Each value of an element once, and no text between them: two elements run together
        // (the end of one and the start of the next damaged) would apply only the first.
        QSet<QString> seen;
        for (QDomNode c = E.firstChild(); !c.isNull(); c = c.nextSibling()) {
            if (c.isText() && !c.nodeValue().trimmed().isEmpty())
                throw EElementConversion(QStringLiteral("the element holds the text \"%1\" between its values")
                                             .arg(c.nodeValue().trimmed().left(40)));
            if (!c.isElement()) continue;
            const QString tag = c.toElement().tagName();
            if (seen.contains(tag))
                throw EElementConversion(QStringLiteral("the element holds \"%1\" twice").arg(tag));
            seen.insert(tag);
        }
        // A new document for each element, so that no node of the element before can reach the
        // next item.
        FDoc = QDomDocument();
        FDoc.appendChild(FDoc.createProcessingInstruction(QStringLiteral("xml"),
                                                          QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        FRoot = FDoc.createElement(QStringLiteral("BaseData"));
        FDoc.appendChild(FRoot);
        QDomElement valueNode;
        // 2
        D.Alternative = FindAlternativeByName(ChildText(E, "AltName"), [&](const QString& T, TEventType K) {
            FReport(AtElement(T, D), K);
        });
        // The lookup has already reported the unknown name, so nothing is added here. False makes
        // the caller end its loop, unlike an exception, which costs just this element.
        if (!D.Alternative) return false;
        // Stays switched after the return, so that finding and changing the item also run with
        // this alternative as the current one.
        SetCurrentKVMain(D.Alternative);
        // 3
        bool hasBaseId = false, hasName = false;
        const QString baseIdText = ChildText(E, "BaseID", &hasBaseId).trimmed();
        const QString elementName = ChildText(E, "DataElementName", &hasName);
        if (hasBaseId) {
            int32_t n = 0;
            // A number is taken as it stands; a name goes through the group table, which also
            // raises the follow-up flags.
            D.BaseID = TryStrToInt(baseIdText, n) ? n : DataGroupNameToBaseID(baseIdText, &FFollowUps);
            // With a "BaseID" the whole name is the property path; no group prefix is taken off.
            D.PropertyPath = elementName;
        } else {
            if (!hasName || elementName.isEmpty())
                throw EElementConversion(QStringLiteral("\"DataElementName\" is missing (and there is no \"BaseID\")"));
            const QString group = elementName.section(QLatin1Char('.'), 0, 0);
            D.BaseID = DataGroupNameToBaseID(group, &FFollowUps);
            D.PropertyPath = elementName;
            // Removes the group and its dot: "SiteData.Height" becomes base ID 350 with the path
            // "Height". A name without a dot has no such prefix and stays whole.
            const qsizetype p = D.PropertyPath.indexOf(group + QLatin1Char('.'), 0, Qt::CaseInsensitive);
            if (p >= 0) D.PropertyPath.remove(p, group.size() + 1);
        }
        if (D.BaseID == -1) {
            FReport(AtElement(QStringLiteral("BASEID Name not found"), D), etError);
            return false;
        }
        // 4
        bool hasDataName = false;
        const QString dataName = ChildText(E, "DataName", &hasDataName);
        // The part before the dot narrows the search to a site: "North.Boiler" looks for "Boiler"
        // at "North". Only the first two parts count, so an item whose own name holds a dot cannot
        // be named this way.
        if (hasDataName && dataName.contains(QLatin1Char('.'))) {
            D.SiteName = dataName.section(QLatin1Char('.'), 0, 0);
            D.DataName = dataName.section(QLatin1Char('.'), 1, 1);
        } else {
            D.DataName = dataName;
        }
        // 5
        D.SubDataType.clear();
        // "TimeSeries" and "FixedProfile" need no second part (they have no value node):
        // "DemandData.TimeSeries" loads the file too instead of naming no property.
        const bool fileKind = D.PropertyPath.compare(QLatin1String("TimeSeries"), Qt::CaseInsensitive) == 0 ||
                              D.PropertyPath.compare(QLatin1String("FixedProfile"), Qt::CaseInsensitive) == 0;
        // A dot marks a property inside a part of the item, which may need handling of its own. A
        // path without one is a direct property and becomes the single child of the root.
        if (D.PropertyPath.contains(QLatin1Char('.')) || fileKind) {
            valueNode = ClassifyPropertyPath(E, D);
            bool hasDelimiter = false;
            const QString delimiter = ChildText(E, "DataDelimiter", &hasDelimiter);
            // "#" stands for a tab, and of a longer text only the first character counts. Without
            // a delimiter "txt" means tab and "csv" means ";"; other file types keep the value the
            // record started with.
            if (hasDelimiter && !delimiter.isEmpty())
                D.FieldDelimiter = delimiter.at(0) == QLatin1Char('#') ? QLatin1Char('\t') : delimiter.at(0);
            else if (D.SeriesFileType.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
                D.FieldDelimiter = QLatin1Char('\t');
            else if (D.SeriesFileType.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
                D.FieldDelimiter = QLatin1Char(';');
        } else {
            if (D.PropertyPath.isEmpty()) throw EElementConversion(QStringLiteral("\"DataElementName\" names no property"));
            valueNode = AddChild(FRoot, D.PropertyPath);
        }
        // 6
        bool hasIndex = false;
        const QString index = ChildText(E, "DataElementIndex", &hasIndex).trimmed();
        D.ElementIndex = 0;
        if (hasIndex) {
            // Only the lower bound can be checked here. The upper one depends on the item and is
            // tested where the curve point or the period is picked.
            if (!TryStrToInt(index, D.ElementIndex) || D.ElementIndex < 0)
                throw EElementConversion(QStringLiteral("'%1' is not a valid \"DataElementIndex\"").arg(index));
        }
        D.EnergyTypeName = ChildText(E, "DataElementEnergyType");
        // 7
        bool hasValue = false, hasTime = false;
        const QString value = ChildText(E, "DataElementValue", &hasValue);
        const QString timeValue = ChildText(E, "DataElementTimeValue", &hasTime);
        if (hasValue || hasTime) {
            QString text = value;
            // When both are present, "DataElementValue" wins and the time value is not even read.
            if (!hasValue) {
                bool hasFormat = false;
                const QString format = ChildText(E, "DateTimeFormat", &hasFormat);
                TFormatSettings fs = FormatSettings();
                // The element's format changes a copy of the settings, so later elements are read
                // with the user's own format again.
                if (hasFormat && !format.isEmpty()) fs.ShortDateFormat = format;
                const TDateTime t = XmlValueToDateTime(timeValue, hasFormat ? format : QString(), fs, FormatSettings());
                // A date travels on as its day number with "." decimals: noon on 2030-01-01
                // becomes "47484.5".
                text = FloatToStr(t, XmlInvariantFormat());
            }
            if (valueNode.isNull() && !D.SubDataType.isEmpty() && D.SubDataType != QLatin1String("TimeSeries") &&
                D.SubDataType != QLatin1String("FixedProfile"))
                throw EElementConversion(QStringLiteral("\"%1\" takes no value").arg(D.PropertyPath));
            // The path had a dot, but no case of the classification took it, as with "Height.Unit"
            // in group 350. Without this error the value would be dropped unnoticed.
            if (valueNode.isNull() && D.SubDataType.isEmpty())
                throw EElementConversion(QStringLiteral("no change of \"%1\" is known").arg(D.PropertyPath));
            if (!valueNode.isNull()) valueNode.appendChild(FDoc.createTextNode(text));
        }
        // The name is kept for the step that applies the element: warnings quote it, and the
        // periods of non-availability find their value by it.
        if (!valueNode.isNull()) D.ValueNodeName = valueNode.tagName();
        // 8
        D.ElementXml = FDoc.toString(-1);
        return true;
    }

private:
    // Parent is a handle to a shared node, so appending to the copy changes the document itself.
    QDomElement AddChild(QDomElement Parent, const QString& Name)
    {
        if (Name.isEmpty()) throw EElementConversion(QStringLiteral("the property path has no second part"));
        QDomElement e = FDoc.createElement(Name);
        if (e.tagName().isEmpty()) throw EElementConversion(QStringLiteral("'%1' is no element name").arg(Name));
        Parent.appendChild(e);
        return e;
    }
    QDomElement KindAndPart(const QString& Kind, const QString& Path)
    {
        // Builds two levels: "HeatPump" with the path "HeatPump.Power" gives a "Power" element
        // inside a "HeatPump" element, and the inner one is returned to take the value.
        return AddChild(AddChild(FRoot, Kind), SecondPart(Path));
    }

    // Decides by base ID and the words in the path how the element will be applied, and notes that
    // in SubDataType. The returned node takes the value. It is null for series files, which need
    // none, and for paths that no case knows; an empty SubDataType tells the second from the
    // first.
    QDomElement ClassifyPropertyPath(const QDomElement& E, TXmlDataElement& D)
    {
        const QString& path = D.PropertyPath;
        QDomElement valueNode;
        switch (D.BaseID) {
        case 100:
            if (ContainsWord(path, "Strings")) {
                D.SubDataType = QStringLiteral("Strings");
                bool has = false;
                D.ValueText = ChildText(E, "DataElementValue", &has);
                if (!has) throw EElementConversion(QStringLiteral("\"Strings\" needs a \"DataElementValue\""));
                valueNode = KindAndPart(QStringLiteral("Strings"), path);
            }
            break;
        case 205:
        case 215:
        case 400:
        case 500:
            if (!ContainsWord(path, "TimeSeries") && !ContainsWord(path, "FixedProfile")) break;
            // "TimeSeries" wins when a path holds both words. A fixed profile exists for demands
            // (500) only; for the other groups SubDataType stays empty, so that Convert refuses
            // the element once it carries a value.
            if (ContainsWord(path, "TimeSeries"))
                D.SubDataType = QStringLiteral("TimeSeries");
            else if (D.BaseID == 500)
                D.SubDataType = QStringLiteral("FixedProfile");
            {
                QString file = ChildText(E, "TimeSeriesFileName");
                // A bare file name is looked for beside the command file; one with a folder part
                // is used as written.
                if (!file.isEmpty() && FolderPart(file).isEmpty()) file = FCommandFolder + file;
                D.SeriesFileName = file;
                D.SeriesFileType = ChildText(E, "TimeSeriesFileType").trimmed();
            }
            break;
        case 375:
        case 600:
        case 650: {
            QString kind;
            // The loop has no early end, so the last word of the list that occurs in the path
            // decides.
            for (const char* k : {"SolarUnit", "Electrolyzer", "HeatPump", "WindFarm", "RejectionData"})
                if (ContainsWord(path, k)) kind = QLatin1String(k);
            if (!kind.isEmpty()) {
                D.SubDataType = kind;
                valueNode = KindAndPart(kind, path);
            }
            QString curve;
            // The two longer names come first because "PowerCurve" is part of both; tested first,
            // it would hide them.
            if (ContainsWord(path, "PowerCurveETypeInput"))
                curve = QStringLiteral("PowerCurveETypeInput");
            else if (ContainsWord(path, "PowerCurveETypeOutPut"))
                curve = QStringLiteral("PowerCurveETypeOutPut");
            else if (ContainsWord(path, "PowerCurve"))
                curve = QStringLiteral("PowerCurve");
            // Overrides a curve found above, so a path that holds both words is treated as a
            // period.
            if (ContainsWord(path, "NonAvailableTimes")) curve = QStringLiteral("NonAvailableTimes");
            if (!curve.isEmpty()) {
                D.SubDataType = curve;
                // The value node alone: the point (or period) reads it as its own property.
                while (!FRoot.firstChild().isNull()) FRoot.removeChild(FRoot.firstChild());
                // "PowerCurve.Power" therefore gives "Power" directly below the root, while a unit
                // kind keeps its two levels.
                valueNode = AddChild(FRoot, SecondPart(path));
            }
            break;
        }
        case 840:
            if (ContainsWord(path, "Investment")) {
                D.SubDataType = QStringLiteral("Investment");
                // The amount is applied from ValueText as a number and not read from the document.
                // A missing value leaves the text empty and shows up as a conversion error when
                // the element is applied.
                D.ValueText = ChildText(E, "DataElementValue");
                valueNode = KindAndPart(D.SubDataType, path);
            }
            break;
        case 850:
            if (ContainsWord(path, "Disbursement")) {
                D.SubDataType = QStringLiteral("Disbursement");
                D.ValueText = ChildText(E, "DataElementValue");
                valueNode = KindAndPart(D.SubDataType, path);
            }
            break;
        default:
            break;
        }
        return valueNode;
    }

    QString FCommandFolder;
    TXmlInputFollowUps& FFollowUps;
    const TXmlJobReport& FReport;
    // Both belong to the element being converted and are replaced at the start of each Convert;
    // what outlives the call is the text in ElementXml.
    QDomDocument FDoc;
    QDomElement FRoot;
};

// The site of a node: an owner node that is a site, or the site the item names.
bool LiesBelowSite(TKVMain& Alt, TKVSubData& Node, const QString& SiteName)
{
    // Walks up from the owner; the node itself is not tested. The first owner that is a site (350)
    // of that name ends the walk.
    for (TKVSubData* o = Node.GetOwner(); o; o = o->GetOwner())
        if (o->BaseID() == 350 && o->BaseData() && o->BaseData()->GetDataName().compare(SiteName, Qt::CaseInsensitive) == 0)
            return true;
    // An item that does not lie below the site in the tree may still name it by its ID, so that is
    // resolved within the same alternative.
    const auto* sited = dynamic_cast<const ISiteBasedData*>(Node.BaseData());
    if (!sited) return false;
    TKVBaseData* site = Alt.GetDataByID(Alt.GetDataLevel0(350), sited->GetSiteID());
    return site && site->GetDataName().compare(SiteName, Qt::CaseInsensitive) == 0;
}

TKVBaseData* FindByName(TKVMain& Alt, TKVSubData& Node, const QString& Name, const QString& SiteName)
{
    // Depth first, the node before its children: among items of the same name the first in tree
    // order is taken, and the site name is what can tell them apart. An empty site name accepts
    // all of them.
    if (TKVBaseData* bd = Node.BaseData())
        if (bd->GetDataName().compare(Name, Qt::CaseInsensitive) == 0 &&
            (SiteName.isEmpty() || LiesBelowSite(Alt, Node, SiteName)))
            return bd;
    for (int32_t i = 0; i < Node.SubData().Count(); ++i)
        if (TKVBaseData* hit = FindByName(Alt, Node.SubData().Items(i), Name, SiteName)) return hit;
    return nullptr;
}

TKVSubData* SearchRoot(TKVMain& Alt, int32_t BaseID)
{
    // Some groups have no node of their own to start from. Those of the time series lie below 200;
    // investment and financing are the third and fourth child of 800 (positions 2 and 3), so this
    // depends on the order of these children. Null when the node or the child does not exist.
    switch (BaseID) {
    case 205:
    case 210:
    case 215:
        return Alt.SubDataById(200);
    case 840:
    case 850: {
        TKVSubData* economy = Alt.SubDataById(800);
        const int32_t pos = BaseID == 840 ? 2 : 3;
        return economy && economy->SubData().Count() > pos ? &economy->SubData().Items(pos) : nullptr;
    }
    default:
        return Alt.SubDataById(BaseID);
    }
}

TKVBaseData* FindTargetDataItem(TXmlDataElement& D, const TXmlJobReport& Report)
{
    TKVMain& alt = *D.Alternative;
    TKVBaseData* item = nullptr;
    try {
        // An element without a data name means the group's top item; a named one is searched for
        // in the tree.
        if (!D.DataName.isEmpty()) {
            if (TKVSubData* root = SearchRoot(alt, D.BaseID)) item = FindByName(alt, *root, D.DataName, D.SiteName);
            if (item && (D.BaseID == 205 || D.BaseID == 210 || D.BaseID == 215)) item->SetUpdateTimeseries(true);
            // For a series file the search is repeated without the site and replaces the first
            // result, so the first item of that name in tree order gets the file.
            if (D.SubDataType == QLatin1String("TimeSeries")) {
                TKVSubData* root = (D.BaseID == 205 || D.BaseID == 215) ? alt.SubDataById(200) : alt.SubDataById(D.BaseID);
                item = root ? FindByName(alt, *root, D.DataName, QString()) : nullptr;
            }
        } else {
            item = alt.GetDataLevel0(D.BaseID);
        }
    } catch (const Exception&) {
        // An exception during the search counts as "not found" and leads to the same report below.
        item = nullptr;
    }
    if (!item) Report(AtElement(QStringLiteral("Error reading: ") + D.DataName, D), etError);
    return item;
}

// The item read from the element's document. An element that names no property of the
// item changes nothing: a warning says so.
bool ReadElementInto(const TXmlDataElement& D, TPersistent& Target, const QString& ErrorText, const TXmlJobReport& Report)
{
    try {
        LoadObjectFromXmlText(D.ElementXml, Target, QStringLiteral("BaseData"));
        return true;
    } catch (const EPropertyError& e) {
        // A name the item does not know is a warning and still answers true, so the element counts
        // as applied. This handler has to stand before the general one, which would make it a
        // failure.
        Report(AtElement(QStringLiteral("Nothing changed: \"%1\" is no property of %2 (%3)")
                             .arg(D.ValueNodeName, D.DataName.isEmpty() ? QStringLiteral("the group's item") : D.DataName,
                                  e.Message()),
                         D),
               etWarning);
        return true;
    } catch (const Exception& e) {
        Report(AtElement(ErrorText + D.DataName + QStringLiteral(": ") + e.Message(), D), etError);
        return false;
    }
}

bool ApplyDataElementXml(TXmlDataElement& D, TKVBaseData& Item, const TXmlJobReport& Report)
{
    const bool ok = ReadElementInto(D, Item, QStringLiteral("Error reading: "), Report);
    // The monthly amounts follow from the annual demand and its start, so they are computed again
    // after a change. Weather-dependent demands are left out.
    if (ok && D.BaseID == 500)
        if (auto* demand = dynamic_cast<TDemandData*>(&Item); demand && !demand->WeatherDependend())
            DistributeAnnualDemand(*demand);
    return ok;
}

// A number with "." as decimal separator; else the element's error.
double ElementNumber(const QString& Text, const TXmlDataElement& D)
{
    double v = 0;
    // The error is raised, not reported: the caller adds the place in the command file. D only
    // supplies the kind of element for the text.
    if (!TryStrToFloat(Text.trimmed(), v, XmlInvariantFormat()))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value (%2)").arg(Text, D.SubDataType));
    return v;
}

void ReplaceBySingleEntry(TTimeValue& Series, double Value)
{
    TDateTime t = 0;
    double old = 0;
    // An empty series gets its entry at the start of the current year (it has no
    // former first entry to keep the time of).
    if (!Series.First(t, old)) t = StartOfTheYear(Now());
    Series.Clear();
    Series.InsertTimeValue(t, Value);
}

TNonAvailableTimesData* NonAvailabilityOf(TKVBaseData& Item)
{
    // The answer points into the item, which keeps ownership, so changes made through it reach the
    // item directly. Null for kinds of item without such periods.
    if (auto* u = dynamic_cast<TEnergyPlant*>(&Item)) return &u->NonAvailableTimes();
    if (auto* t = dynamic_cast<TTransmissionData*>(&Item)) return &t->NonAvailableTimes();
    if (auto* s = dynamic_cast<TStStorageBaseData*>(&Item)) return &s->NonAvailableTimes();
    return nullptr;
}

// The element's value node text from its document.
QString ValueNodeText(const TXmlDataElement& D)
{
    // Parses the element's own document again and takes the first element of that name; the text
    // is empty when there is none.
    QDomDocument doc;
    doc.setContent(D.ElementXml);
    return doc.documentElement().elementsByTagName(D.ValueNodeName).item(0).toElement().text();
}

// Applies an element of a sub-data type; false when one of its steps logged an error.
bool ApplySubDataType(TXmlDataElement& D, TKVBaseData& Item, const TXmlJobReport& Report)
{
    // The numbered blocks each test the kind themselves. Errors go through fail, which clears ok
    // but does not leave the method, so a block has to return or throw where it cannot go on.
    bool ok = true;
    const QString& kind = D.SubDataType;
    auto fail = [&](const QString& Text) {
        Report(AtElement(Text, D), etError);
        ok = false;
    };
    // 1 (no guard: a text that is no number ends the element as a conversion error)
    if (kind == QLatin1String("Disbursement"))
        if (auto* f = dynamic_cast<TFinancingData*>(&Item)) ReplaceBySingleEntry(f->Disbursement(), ElementNumber(D.ValueText, D));
    if (kind == QLatin1String("Investment"))
        if (auto* inv = dynamic_cast<TInvestmentData*>(&Item)) ReplaceBySingleEntry(inv->Investment(), ElementNumber(D.ValueText, D));
    // 2
    if (kind.startsWith(QLatin1String("PowerCurve"))) {
        try {
            auto* unit = dynamic_cast<TEnergyPlant*>(&Item);
            // The curve belongs to production units only, and it is the curve of the first
            // operation state that is changed.
            if (!unit || unit->EnergyPlantType() != eptProdUnit)
                throw EConvertError(QStringLiteral("the item is no production unit"));
            if (unit->OperState().Count() == 0) throw EConvertError(QStringLiteral("the unit has no operation state"));
            TPowerCurveColl& curve = unit->OperState().Items(0).PowerCurve();
            // The index counts from 0: a curve with 3 points takes 0 to 2. Points are never added
            // here, unlike the periods below.
            if (D.ElementIndex >= curve.Count())
                throw EConvertError(QStringLiteral("the power curve has no point %1").arg(D.ElementIndex));
            TPowerCurve& point = curve.Items(D.ElementIndex);
            // The value goes to the point itself, or for the two energy type kinds to the point's
            // input or output entry of the named type. Such an entry has to exist already.
            TPersistent* target = &point;
            if (kind == QLatin1String("PowerCurveETypeInput"))
                target = point.energyTypes().getInputelementByType(D.EnergyTypeName);
            else if (kind == QLatin1String("PowerCurveETypeOutPut"))
                target = point.energyTypes().getOutputelementByType(D.EnergyTypeName);
            if (!target) throw EConvertError(QStringLiteral("the point has no entry of \"%1\"").arg(D.EnergyTypeName));
            if (!ReadElementInto(D, *target, QStringLiteral("Error reading: PowerCurve "), Report)) ok = false;
            point.SetLChanged(true);
        } catch (const Exception& e) {
            fail(QStringLiteral("Error reading: PowerCurve ") + D.DataName + QStringLiteral(": ") + e.Message());
        }
    }
    // 3
    if (kind == QLatin1String("NonAvailableTimes")) {
        try {
            TNonAvailableTimesData* na = NonAvailabilityOf(Item);
            if (!na) throw EConvertError(QStringLiteral("the item has no periods of non-availability"));
            // Times and period count may differ, so the larger one is used, and the repeat
            // patterns are filled up with rpNone until every period has one.
            const int32_t periods = std::max<int32_t>(int32_t(na->StartEndTimes().Rows()), na->PeriodCount());
            while (na->RepeatPattern().Count() < periods) na->RepeatPattern().SetItem(na->RepeatPattern().Count(), rpNone);
            const int32_t i = D.ElementIndex;
            // An index one past the end adds a period: with 2 periods, 2 creates the third and 3
            // is refused. A gap can therefore not arise.
            if (i > periods) throw EConvertError(QStringLiteral("there is no period %1 (%2 periods)").arg(i).arg(periods));
            if (i == periods) na->SetPeriod(i, 0, 0, rpNone);
            const QString text = ValueNodeText(D);
            const QString name = D.ValueNodeName;
            if (name == QLatin1String("StartTime")) {
                const double v = ElementNumber(text, D);
                // SetPeriod takes start, end and pattern together, so the two that do not change
                // are read back and passed again. A value of zero or less leaves the period as it
                // is.
                if (v > 0) na->SetPeriod(i, v, na->PeriodEnd(i), na->GetRepeatFrequency(i));
            } else if (name == QLatin1String("EndTime")) {
                const double v = ElementNumber(text, D);
                if (v > 0) na->SetPeriod(i, na->PeriodStart(i), v, na->GetRepeatFrequency(i));
            } else if (name == QLatin1String("Occurrence")) {
                // The position of a word is its TNonAvailRepeatPattern value, so the list must
                // keep the order of that enumeration: "monthly" becomes 2. A word not in the list
                // changes nothing.
                static const char* const words[] = {"once", "yearly", "monthly", "weekly", "daily"};
                const QString w = text.trimmed().toLower();
                for (int p = 0; p < 5; ++p)
                    if (w == QLatin1String(words[p])) na->SetRepeatFrequency(i, TNonAvailRepeatPattern(p));
            } else {
                Report(AtElement(QStringLiteral("Nothing changed: a period has no \"%1\"").arg(name), D), etWarning);
            }
            na->NonAvailChanged = true;
            if (auto* unit = dynamic_cast<TEnergyPlant*>(&Item)) {
                // na refers to the unit's own periods, so the setter is given a separate copy
                // instead of the object it is about to replace.
                TNonAvailableTimesData copy(na->DataOwner());
                copy.Assign(*na);
                unit->SetNonAvailableTimes(copy);
            }
        } catch (const Exception& e) {
            fail(QStringLiteral("Error reading: NonAvailableTimes ") + D.DataName + QStringLiteral(": ") + e.Message());
        }
    }
    // 4
    for (const char* k : {"SolarUnit", "WindFarm", "HeatPump", "RejectionData", "Electrolyzer"})
        if (kind == QLatin1String(k) &&
            !ReadElementInto(D, Item, QStringLiteral("Error reading: ") + QLatin1String(k) + QLatin1Char(' '), Report))
            ok = false;
    // 5
    if (kind == QLatin1String("Strings")) {
        try {
            auto* pid = dynamic_cast<TProjectID*>(&Item);
            if (!pid) throw EConvertError(QStringLiteral("the item is no project identification"));
            // The value fills the first of four entries; the other three are passed as empty
            // texts.
            pid->SetID(QStringList{D.ValueText, QString(), QString(), QString()});
        } catch (const Exception& e) {
            fail(QStringLiteral("Error reading: Strings ") + D.DataName + QStringLiteral(": ") + e.Message());
        }
    }
    // 6
    if (kind == QLatin1String("TimeSeries") || kind == QLatin1String("FixedProfile")) {
        if (D.SeriesFileName.isEmpty() || !QFileInfo(D.SeriesFileName).isFile()) {
            fail(QStringLiteral("File not found: ") + D.SeriesFileName);
            // Leaves before the item is marked for a series update, since nothing was read.
            return ok;
        }
        const QString type = D.SeriesFileType.toLower();
        // The readers can report errors without throwing. Passing their messages through here adds
        // the element's place and makes such an error fail the element.
        auto inner = [&](const QString& T, TEventType K) {
            if (K == etError) ok = false;
            Report(AtElement(T, D), K);
        };
        // Names the format for the message of the handler below and is set before each read for
        // that reason.
        QString what;
        try {
            if (kind == QLatin1String("TimeSeries")) {
                if (type == QLatin1String("kxw")) {
                    what = QStringLiteral("kxw-file");
                    ReadSingleItemTimeSeriesFile(Item, D.BaseID, D.SeriesFileName, inner);
                } else if (type == QLatin1String("xml")) {
                    what = QStringLiteral("xml-file");
                    ReadXmlTimeSeriesFile(Item, D.BaseID, D.SeriesFileName, inner);
                } else if (type == QLatin1String("csv") || type == QLatin1String("txt")) {
                    what = QStringLiteral("csv-file / txt-file");
                    ReadTextTimeSeriesFile(Item, D.BaseID, D.SeriesFileName, D.FieldDelimiter, inner);
                } else {
                    fail(QStringLiteral("Unknown TimeSeriesFileType \"%1\" for %2").arg(D.SeriesFileType, D.SeriesFileName));
                }
            } else {
                what = QStringLiteral("csv-file / txt-file");
                auto* demand = dynamic_cast<TDemandData*>(&Item);
                if (!demand) throw EConvertError(QStringLiteral("the item is no demand"));
                if (type != QLatin1String("csv") && type != QLatin1String("txt"))
                    fail(QStringLiteral("Unknown TimeSeriesFileType \"%1\" for %2").arg(D.SeriesFileType, D.SeriesFileName));
                else
                    ReadDemandTimeCycleFile(*demand, D.SeriesFileName, D.FieldDelimiter, inner);
            }
        } catch (const Exception& e) {
            fail(Item.GetDataName() + QStringLiteral(":") + QStringLiteral("Error reading: ") + what + QStringLiteral(": ") +
                 e.Message());
        }
        // Also reached when a read failed or the file type is unknown, because part of the series
        // may already have been replaced.
        Item.SetUpdateTimeseries(true);
    }
    return ok;
}

}  // namespace

int32_t DataGroupNameToBaseID(const QString& Name, TXmlInputFollowUps* FollowUps)
{
    for (const TGroupRow& g : Groups) {
        // Blanks around the name and its letter case do not matter.
        if (Name.trimmed().compare(QLatin1String(g.Name), Qt::CaseInsensitive) != 0) continue;
        if (FollowUps) {
            // The flags are only ever raised, so one element of a group is enough to ask for the
            // update, whatever follows it. A null FollowUps looks up the number alone.
            FollowUps->FullTimeSeriesUpdate |= g.FullUpdate;
            FollowUps->CollateDemands |= g.Collate;
        }
        return g.BaseID;
    }
    return -1;
}

TDateTime AlignToMinute(TDateTime Value)
{
    uint16_t h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(Value, h, m, s, ms);
    // Seconds are dropped, except that 59 counts as the next full minute: 10:14:58 gives 10:14 and
    // 10:14:59 gives 10:15. IncMinute carries over the day, so 23:59:59 becomes midnight of the
    // following day.
    const TDateTime whole = std::floor(Value + 1e-12) + EncodeTime(h, m, 0, 0);
    return s == 59 ? IncMinute(whole, 1) : whole;
}

void AlignCalcPeriodToMinutes(TKVMain& Alternative)
{
    auto* ext = dynamic_cast<TExtCond*>(Alternative.GetDataLevel0(200));
    // Without external conditions there is no calculation period to align.
    if (!ext) return;
    ext->SetCalcStart(AlignToMinute(ext->StoredCalcStart()));
    ext->SetCalcEnd(AlignToMinute(ext->StoredCalcEnd()));
}

void DistributeAnnualDemand(TDemandData& Demand)
{
    const TDateTime start = Demand.DemandFrom();
    const TDateTime end = IncMonth(start, 12);
    // The twelve months from the start have 365 or 366 days. An annual demand of 3650 from
    // 2030-01-01 gives 10 a day, so 310 for January and 280 for February.
    const double days = std::floor(end) - std::floor(start);
    if (days <= 0) return;
    const double daily = Demand.Demand() / days;
    for (int k = 0;; ++k) {
        // Counted from the start each time and not from the step before: from 31 January the steps
        // are 28 February and 31 March, while a running step would stay on the 28th.
        const TDateTime step = IncMonth(start, k);
        if (!(step < end)) break;
        // Stored by calendar month, not by distance from the start: a demand that begins in March
        // writes index 2 first.
        Demand.MonthlyAmounts().SetItem(MonthOf(step) - 1, float(daily * DaysInMonth(step)));
    }
}

bool ApplyConvertAndSaveXml(const QDomDocument& Doc, const QString& XMLFileName, const TXmlJobReport& Report,
                            TXmlInputOutcome* Outcome)
{
    TXmlInputOutcome local;
    TXmlInputOutcome& out = Outcome ? *Outcome : local;
    const QDomElement section = CommandSection(Doc, QStringLiteral("InputDataElements"));
    if (section.isNull())
        throw EXmlCommandError(QStringLiteral("\"%1\" has no element \"InputDataElements\"").arg(XMLFileName));
    TKVMainList& list = KVMainList();
    if (list.Count() == 0) return true;
    // 1
    TCurrentKVMainGuard restoreCurrent;
    SetCurrentKVMain(list.Items(0));
    // Taken from the first alternative before anything changes; the closing loop sets this value
    // in all alternatives.
    const bool statusChecksBefore = list.Items(0)->FTempStopGetStatus;
    // 2: the calculation period first, so that every later element sees it.
    if (auto* ext = dynamic_cast<TExtCond*>(list.Items(0)->GetDataLevel0(200))) {
        // The last value that was read as a number of days (a year written alone is one),
        // to say so when the period it gives is empty.
        struct TDayNumber {
            QString Name, Text;
            int Element = 0, Line = 0;
        } dayNumber;
        int n = 0;
        for (QDomElement e = section.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            // Counts the elements as the main loop does, so that a message from either pass names
            // the same position.
            ++n;
            const QString name = ChildText(e, "DataElementName");
            bool hasTime = false;
            const QString time = ChildText(e, "DataElementTimeValue", &hasTime);
            if (!hasTime) continue;
            // Looks for the bare names, without a group. The elements stay in the section, and the
            // main loop meets them again.
            const bool isStart = name.compare(QLatin1String("CalcStart"), Qt::CaseInsensitive) == 0;
            if (!isStart && name.compare(QLatin1String("CalcEnd"), Qt::CaseInsensitive) != 0) continue;
            TDateTime value = 0;
            try {
                value = XmlValueToDateTime(time, QString());
            } catch (const EConvertError& ex) {
                // Which value of which element gave no date.
                throw EConvertError(QStringLiteral("%1 '%2': %3 (data element %4, line %5)")
                                        .arg(name, time, ex.Message())
                                        .arg(n)
                                        .arg(e.lineNumber()));
            }
            isStart ? ext->SetCalcStart(value) : ext->SetCalcEnd(value);
            double days = 0;
            // A real date does not parse as a plain number, so only texts such as "2030" are
            // noted. That one means day 2030, which lies in July 1905.
            if (TryStrToFloat(time.trimmed(), days, XmlInvariantFormat()) && days == value)
                dayNumber = {name, time, n, e.lineNumber()};
        }
        const TDateTime start = ext->StoredCalcStart(), end = ext->StoredCalcEnd();
        // Tested after the loop, when both ends have their final values. An empty period alone
        // raises nothing here; a day number must have been read as well.
        if (!dayNumber.Name.isEmpty() && !(start < end)) {
            auto shown = [](TDateTime t) {
                // Values outside the range of dates are shown as plain numbers instead of being
                // formatted.
                return t >= MinDateTime && t <= MaxDateTime ? FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), t)
                                                            : QString::number(t, 'g', 17);
            };
            throw EConvertError(QStringLiteral("%1 '%2' is read as a number of days since 1899-12-30; the calculation "
                                               "period from %3 to %4 it gives is empty (write a date, such as "
                                               "2030-01-01) (data element %5, line %6)")
                                    .arg(dayNumber.Name, dayNumber.Text, shown(start), shown(end))
                                    .arg(dayNumber.Element)
                                    .arg(dayNumber.Line));
        }
    }
    // 3
    TXmlInputFollowUps followUps;
    TElementConverter converter(QFileInfo(XMLFileName).absolutePath() + QLatin1Char('/'), followUps, Report);
    int position = 0;
    for (QDomNode n = section.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement()) continue;  // comments and stray text
        const QDomElement e = n.toElement();
        TXmlDataElement d;
        d.Position = ++position;
        d.Line = e.lineNumber();
        ++out.Elements;
        list.StopEditFormsAll();
        bool found = false;
        try {
            found = converter.Convert(e, d);
        } catch (const Exception& ex) {
            // A faulty element costs only itself: it is counted, and the loop goes on with the
            // next one.
            Report(AtElement(QStringLiteral("error ConvertAndSaveXML: ") + ex.Message(), d), etError);
            ++out.Failed;
            continue;
        }
        // An unknown alternative or group ends the loop, and the elements after it are neither
        // applied nor counted. The closing updates still run for what was changed before.
        if (!found) {
            out.Stopped = true;
            ++out.Failed;
            break;
        }
        TKVMain& alt = *d.Alternative;
        // Paired with RestoreDataChanged: each way out of the loop body from here on has to call
        // it, which is why exceptions while applying are caught below.
        alt.BackupDataChanged();
        d.TargetItem = FindTargetDataItem(d, Report);
        if (!d.TargetItem) {
            alt.RestoreDataChanged({});
            out.Stopped = true;
            ++out.Failed;
            break;
        }
        bool ok = false;
        try {
            // Without a sub-data type the item reads the prepared document as a whole; otherwise
            // the kind decides which part of it is changed.
            ok = d.SubDataType.isEmpty() ? ApplyDataElementXml(d, *d.TargetItem, Report)
                                         : ApplySubDataType(d, *d.TargetItem, Report);
        } catch (const Exception& ex) {
            Report(AtElement(QStringLiteral("error ConvertAndSaveXML: ") + ex.Message(), d), etError);
        }
        // Done for a failed element as well, since a step may have changed part of the item before
        // its error, such as a period that was added before its time proved to be no number.
        d.TargetItem->SetCalcChanged(true);
        alt.RestoreDataChanged({});
        ok ? ++out.Applied : ++out.Failed;
    }
    // 4: also after an early end.
    for (int32_t i = 0; i < list.Count(); ++i) {
        TKVMain& alt = *list.Items(i);
        // The calculation objects below are fetched without naming an alternative, so the current
        // one has to be set first.
        SetCurrentKVMain(&alt);
        try {
            AlignCalcPeriodToMinutes(alt);
            alt.FTempStopGetStatus = true;
            // The full update takes precedence: demands are collated by themselves only when no
            // changed group asked for it. Both flags hold for the whole job, so all alternatives
            // are treated alike.
            if (followUps.FullTimeSeriesUpdate) {
                alt.FFullUpdateTimeseriesFlag = true;
                if (TExtCondCalc* ext = GetExtCondCalc()) ext->TimeSeriesFullUpdate();
            } else if (followUps.CollateDemands) {
                if (TDemandCalc* demands = GetDemandCalc()) demands->CollateDemands(-1);
            }
        } catch (const Exception& ex) {
            // A failure here is reported, and the next alternative still gets its turn. It raises
            // the failure count too, so applied and failed together can exceed the number of
            // elements.
            Report(QStringLiteral("Updating the alternative \"%1\" after the changes failed: %2").arg(alt.GetAltName(), ex.Message()),
                   etError);
            ++out.Failed;
        }
        // Stands after the handler so that the flag is set back even when the update threw.
        alt.FTempStopGetStatus = statusChecksBefore;
    }
    // True even when elements failed or the loop stopped early; how the run went is told by the
    // outcome record and the reports.
    return true;
}

bool ApplyConvertAndSaveXml(const QString& XMLFileName, const TXmlJobReport& Report, TXmlInputOutcome* Outcome)
{
    // A file that cannot be opened or parsed raises EXmlCommandError here, before any alternative
    // is touched.
    return ApplyConvertAndSaveXml(LoadCommandDocument(XMLFileName), XMLFileName, Report, Outcome);
}

}  // namespace kx
