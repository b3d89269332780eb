/*
 * Turns the engine model into JSON request and result documents for an external solver, and reads
 * result documents back. The readers parse a file into one root object and take members through
 * typed accessors that throw on a missing or wrong member. One reader collects name and value
 * pairs, the other checks the document against the engine model and stores the values in its
 * series. The writers append to one shared JSON writer, so the call order is the document order,
 * and CreateModel or CreateResult has to run before WriteFile. Both directions use periods 1 to N
 * - 1 and shorten a constant series to one element.
 */
#include "solvers/SolverCalcExternalJson.h"

#include "foundation/QELFileUtils.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

namespace {

// Callers count on this not returning. ExternalNumberValue ends with a call to it and has no
// return after it, and ReadSite uses pointers right after a null check that ends here.
[[noreturn]] void ExternalJsonError(const QString& Text)
{
    throw EConvertError(Text);
}

// Finds a member by its exact name. A member that is present but null passes here and is turned
// down by the type check of the calling accessor, so the two cases give different messages.
QJsonValue ExternalMember(const QJsonObject& O, const QString& Name)
{
    const auto it = O.constFind(Name);
    if (it == O.constEnd()) ExternalJsonError(QStringLiteral("JSON member \"%1\" is missing").arg(Name));
    return *it;
}

// The UTF-8 text of a file: a byte-order mark names the encoding; without one, bytes that
// are no valid UTF-8 are taken as Latin-1.
QByteArray ExternalUtf8(const QByteArray& Raw)
{
    // The JSON parser takes only UTF-8, so a UTF-16 or UTF-32 file has to be converted first. The
    // decoder drops the byte-order mark, which therefore does not reach the parser.
    if (std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(Raw)) {
        QStringDecoder decode(*bom);
        const QString text = decode(Raw);
        return text.toUtf8();
    }
    // The decoder does its work when its result is turned into a QString, so the text has to be
    // formed before hasError is asked. The text itself is not needed, as valid input is returned
    // as the raw bytes.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(Raw);
    if (!utf8.hasError()) return Raw;
    // Latin-1 maps each byte to the character of the same number, so this step cannot fail. A lone
    // byte 0xE9, which is no valid UTF-8, becomes the two bytes 0xC3 0xA9.
    return QString::fromLatin1(Raw).toUtf8();
}

}  // namespace

// Gives two kinds of error: EInOutError when the file cannot be opened, EConvertError when its
// content does not fit. The file name is stored first and the root last, so after a failure
// FFileName names the new file while FJsonRoot still holds what it held before.
void TKxSolverCalcExternalBaseJsonReader::LoadFromFile(const QString& FileName)
{
    FFileName = FileName;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    QJsonParseError error{};
    // The offset reported on a parse error counts bytes of the converted UTF-8 text. For a UTF-16
    // or Latin-1 file it can differ from the position in the file on disk.
    const QJsonDocument doc = QJsonDocument::fromJson(ExternalUtf8(f.readAll()), &error);
    if (error.error != QJsonParseError::NoError)
        ExternalJsonError(QStringLiteral("The file \"%1\" is no JSON document: %2 at offset %3")
                              .arg(FileName, error.errorString())
                              .arg(error.offset));
    // An array is a valid JSON document too, and its object() would come back empty, so it is
    // turned down here rather than later as a missing member.
    if (!doc.isObject()) ExternalJsonError(QStringLiteral("The root of \"%1\" is no JSON object").arg(FileName));
    FJsonRoot = doc.object();
}

QJsonObject TKxSolverCalcExternalBaseJsonReader::ObjectMember(const QJsonObject& O, const QString& Name)
{
    const QJsonValue v = ExternalMember(O, Name);
    // The type is checked first because toObject gives an empty object for any other type, which
    // would hide the error. An object that is really empty passes. The array, text and Boolean
    // accessors follow the same pattern.
    if (!v.isObject()) ExternalJsonError(QStringLiteral("JSON member \"%1\" is no object").arg(Name));
    return v.toObject();
}

QJsonArray TKxSolverCalcExternalBaseJsonReader::ArrayMember(const QJsonObject& O, const QString& Name)
{
    const QJsonValue v = ExternalMember(O, Name);
    if (!v.isArray()) ExternalJsonError(QStringLiteral("JSON member \"%1\" is no array").arg(Name));
    return v.toArray();
}

QString TKxSolverCalcExternalBaseJsonReader::StringMember(const QJsonObject& O, const QString& Name)
{
    const QJsonValue v = ExternalMember(O, Name);
    if (!v.isString()) ExternalJsonError(QStringLiteral("JSON member \"%1\" is no text").arg(Name));
    return v.toString();
}

namespace {

// A number, or one of the texts "NaN", "Infinity" and "-Infinity".
double ExternalNumberValue(const QJsonValue& v, const QString& Name)
{
    // JSON has no number literal for NaN or the infinities, hence the three texts. They are
    // compared exactly, so "nan" is an error, and so is a number in quotes such as "12.5".
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) {
        const QString s = v.toString();
        if (s == QLatin1String("NaN")) return std::numeric_limits<double>::quiet_NaN();
        if (s == QLatin1String("Infinity")) return std::numeric_limits<double>::infinity();
        if (s == QLatin1String("-Infinity")) return -std::numeric_limits<double>::infinity();
    }
    ExternalJsonError(QStringLiteral("JSON member \"%1\" is no number").arg(Name));
}

}  // namespace

double TKxSolverCalcExternalBaseJsonReader::NumberMember(const QJsonObject& O, const QString& Name)
{
    return ExternalNumberValue(ExternalMember(O, Name), Name);
}

bool TKxSolverCalcExternalBaseJsonReader::BoolMember(const QJsonObject& O, const QString& Name)
{
    const QJsonValue v = ExternalMember(O, Name);
    if (!v.isBool()) ExternalJsonError(QStringLiteral("JSON member \"%1\" is no Boolean").arg(Name));
    return v.toBool();
}

// Expects the status members directly in "SimulationResult", not in a "ProjectResults" list as
// TKxSolverCalcExternalResultReader does. The members are stored one after the other, so an error
// part of the way leaves the earlier ones already set.
void TKxSolverCalcExternalLpResultReader::ReadResult(const QString& FileName)
{
    LoadFromFile(FileName);
    const QJsonObject result = ObjectMember(FJsonRoot, QStringLiteral("SimulationResult"));
    const QJsonObject version = ObjectMember(result, QStringLiteral("Version"));
    FData.CalculatorName = StringMember(version, QStringLiteral("CalculatorName"));
    FData.CalculatorVersion = StringMember(version, QStringLiteral("CalculatorVersion"));
    FData.SolverStatus = StringMember(result, QStringLiteral("SolverStatus"));
    FData.ResultGap = NumberMember(result, QStringLiteral("ResultGap"));
    FData.ResultObjective = NumberMember(result, QStringLiteral("ResultObjective"));
    FData.SolverOutput = StringMember(result, QStringLiteral("SolverOutput"));
    FData.StoppedOnTimeLimit = BoolMember(result, QStringLiteral("StoppedOnTimeLimit"));
    // With another status the header data is kept and the variables are left alone, so such a
    // document need not have a "Variables" member at all.
    if (FData.SolverStatus != QLatin1String(ExternalStatusOk)) return;
    const QJsonArray vars = ArrayMember(result, QStringLiteral("Variables"));
    // New pairs go behind those already in FVariables, which is why the reserved size includes the
    // present count. With 10 entries held and 5 read, room is made for 15.
    FVariables.reserve(FVariables.size() + size_t(vars.size()));
    for (const QJsonValue& item : vars) {
        if (!item.isObject()) ExternalJsonError(QStringLiteral("An element of \"Variables\" is no object"));
        const QJsonObject o = item.toObject();
        FVariables.push_back({StringMember(o, QStringLiteral("Name")), NumberMember(o, QStringLiteral("Value"))});
    }
}

// --- the JSON text writer ------------------------------------------------------------------

namespace {

// The offset of a local time as "+01:00".
QString ExternalIsoOffset(const QDateTime& dt)
{
    // Qt gives the offset in seconds, and the division makes it minutes. The sign is split off
    // before hours and minutes are formed, as both would otherwise be negative: -12600 seconds are
    // -210 minutes, so a is 210 and the text is "-03:30". An offset of zero gives "+00:00".
    const int offset = dt.offsetFromUtc() / 60;
    const int a = offset < 0 ? -offset : offset;
    return QStringLiteral("%1%2:%3")
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

QString ExternalIsoTimestamp(TDateTime Value)
{
    // The offset is taken from the same QDateTime as the date, so it is the one in force at that
    // moment, with daylight saving time included. The milliseconds are written because
    // CheckSimulationSetup compares start times to the millisecond.
    const QDateTime dt = DateTimeToLocalQDateTime(Value);
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + ExternalIsoOffset(dt);
}

// Equal as the documents compare series values.
bool ExternalSameValue(double a, double b)
{
    // This test also settles two equal infinities, whose difference would be NaN and fail the
    // comparison below.
    if (a == b) return true;
    // Two NaN count as the same, unlike with ==, so that a series made up of NaN alone is still
    // written as one element.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    // The tolerance is relative to the smaller magnitude but at least 1e-12. Around 1000 it is
    // 1e-9, so 1000 and 1000.0000000005 are the same; for 0 and 1e-13 the lower bound of 1e-12
    // applies, and they are the same too.
    const double tol = std::max(1e-12 * std::min(std::fabs(a), std::fabs(b)), 1e-12);
    return std::fabs(a - b) <= tol;
}

// A number as the documents carry it, read back (what a peer sees of the value).
double ExternalWrittenValue(double v)
{
    // Only finite values take the way through text and back, which can change their last digits.
    // NaN and the infinities are returned as they came.
    return std::isfinite(v) ? TKxJsonTextWriter::FormatNumber(v).toDouble() : v;
}

}  // namespace

// Saves the text that is there and builds nothing itself. With an empty name it makes up a unique
// one in the temporary directory, so the caller needs the returned name to find the file.
QString TKxSolverCalcExternalJsonBaseWriter::WriteFile(const QString& FileName)
{
    const QString fn = FileName.isEmpty()
                           ? GetUniqueFileName(GetTempDirectory(), QStringLiteral("kxsolver"), QStringLiteral(".json"))
                           : FileName;
    WriteWholeFile(fn, Text());
    return fn;
}

// --- what both documents list ----------------------------------------------------------------

template <class F>
void TKxSolverCalcExternalBaseWriter::WriteSeries(const QString& Key, const F& Get)
{
    // Entry 0 is the state before the first period and is not part of the written series. Where
    // the request needs it, it has a member of its own: "DeltaBeforeStart" for units and
    // "StartContent" for storages.
    const int32_t last = FCalcEngine->NumberOfPeriods() - 1;  // entries 1 .. N - 1
    FJsonWriter.Key(Key);
    FJsonWriter.StartArray();
    // Each entry is compared with entry 1, not with its neighbour, so a slow drift of tiny steps
    // is not taken for a constant. The values 5, 5, 5 are written as [5], and 5, 5, 6 as [5,5,6].
    // With a single period the loop does not run and that one value is written. Get is called
    // again when writing, so it has to give the same answer for the same period.
    bool constant = true;
    for (int32_t k = 2; k <= last && constant; ++k) constant = ExternalSameValue(Get(int32_t(1)), Get(k));
    // Without a period, Get is not called and the array stays empty. The key is written all the
    // same.
    if (last >= 1) {
        if (constant)
            FJsonWriter.Number(Get(int32_t(1)));
        else
            for (int32_t k = 1; k <= last; ++k) FJsonWriter.Number(Get(k));
    }
    FJsonWriter.EndArray();
}

// Handles stored vectors by passing a lookup to the template above. The index is the engine
// period, so element 0 is skipped: with N = 4, the vector {9, 4} gives the entries 4, 0, 0.
void TKxSolverCalcExternalBaseWriter::WriteSeries(const QString& Key, const std::vector<double>& Values)
{
    // A series of another length counts as cut or padded with zeros.
    WriteSeries(Key, [&Values](int32_t k) { return size_t(k) < Values.size() ? Values[size_t(k)] : 0.0; });
}

void TKxSolverCalcExternalBaseWriter::WriteBoolSeries(const QString& Key, const std::vector<uint8_t>& Values)
{
    const int32_t last = FCalcEngine->NumberOfPeriods() - 1;
    // Entries beyond the end count as false, and any nonzero byte counts as true. The constant
    // test below compares these Booleans and not the bytes, so 1 and 2 are the same.
    auto at = [&Values](int32_t k) { return size_t(k) < Values.size() && Values[size_t(k)] != 0; };
    FJsonWriter.Key(Key);
    FJsonWriter.StartArray();
    bool constant = true;
    for (int32_t k = 2; k <= last && constant; ++k) constant = at(k) == at(1);
    if (last >= 1) {
        if (constant)
            FJsonWriter.Boolean(at(1));
        else
            for (int32_t k = 1; k <= last; ++k) FJsonWriter.Boolean(at(k));
    }
    FJsonWriter.EndArray();
}

// Adds two members to the object that is open at the moment, so the caller has to have started
// one. WriteNameUidRef puts the same pair into an object of its own under a key.
void TKxSolverCalcExternalBaseWriter::WriteNameUid(const TeEngBase& Item)
{
    FJsonWriter.Key(QStringLiteral("Name"));
    FJsonWriter.String(Item.Name());
    FJsonWriter.Key(QStringLiteral("UID"));
    FJsonWriter.Integer(Item.UID());
}

void TKxSolverCalcExternalBaseWriter::WriteNameUidRef(const QString& Key, const TeEngBase& Item)
{
    FJsonWriter.Key(Key);
    FJsonWriter.StartObject();
    WriteNameUid(Item);
    FJsonWriter.EndObject();
}

void TKxSolverCalcExternalBaseWriter::WriteSimulationSetup()
{
    FJsonWriter.Key(QStringLiteral("SimulationSetup"));
    FJsonWriter.StartObject();
    FJsonWriter.Key(QStringLiteral("StartTimestamp"));
    FJsonWriter.String(ExternalIsoTimestamp(FCalcEngine->CalcStartTime()));
    FJsonWriter.Key(QStringLiteral("PeriodLength"));
    FJsonWriter.Number(FCalcEngine->PeriodLength());
    FJsonWriter.Key(QStringLiteral("NumberOfPeriods"));
    // The document counts the values in a full series, one less than the engine's count, which
    // includes entry 0. An engine with 25 periods writes 24, and CheckSimulationSetup adds the 1
    // again before it compares.
    FJsonWriter.Integer(FCalcEngine->NumberOfPeriods() - 1);
    FJsonWriter.EndObject();
}

// Fixes the frame and the order of the list, while the derived writer supplies the content of each
// unit. The request and the result thus list the same units in the same order.
void TKxSolverCalcExternalBaseWriter::WriteUnitList(TeEngNode* Node)
{
    FJsonWriter.Key(QStringLiteral("EnergyConversionUnits"));
    FJsonWriter.StartArray();
    const TeEngEnergyConversionUnitList& units = Node->EnergyConversionUnits();
    for (int32_t i = 0; i < units.Count(); ++i) WriteEnergyConversionUnit(units.Items(i));
    FJsonWriter.EndArray();
}

// The entries are walked once for each list because the JSON text can only grow at its end. An
// energy type with both a supply and a storage shows up in both lists.
void TKxSolverCalcExternalBaseWriter::WriteSupplyDumpStorageLists(TeEngNode* Node)
{
    const TeEngNodeEnergyTypeSpecificList& entries = Node->EnergyTypes();
    FJsonWriter.Key(QStringLiteral("Supplies"));
    FJsonWriter.StartArray();
    for (int32_t i = 0; i < entries.Count(); ++i)
        if (entries.Items(i)->SupplyDefined()) WriteSupply(entries.Items(i));
    FJsonWriter.EndArray();
    FJsonWriter.Key(QStringLiteral("Dumps"));
    FJsonWriter.StartArray();
    for (int32_t i = 0; i < entries.Count(); ++i)
        if (entries.Items(i)->DumpDefined()) WriteDump(entries.Items(i));
    FJsonWriter.EndArray();
    FJsonWriter.Key(QStringLiteral("Storages"));
    FJsonWriter.StartArray();
    for (int32_t i = 0; i < entries.Count(); ++i) {
        TeEngNodeEnergyTypeSpecific* e = entries.Items(i);
        if (!e->StorageDefined()) continue;
        // The number s starts at 0 again for each energy type. It identifies a storage only
        // together with the energy type, and ReadSite looks the storage up by that pair.
        for (int32_t s = 0; s < e->Storages().Count(); ++s) WriteStorage(e, e->Storages().Items(s), s);
    }
    FJsonWriter.EndArray();
}

// --- the request ------------------------------------------------------------------------------

void TKxSolverCalcExternalRequestWriter::CreateModel(bool SetupModel)
{
    // With SetupModel false the model has to be set up already. WriteEnergyConversionUnit throws
    // for a unit that has no delta values or no row of maximum deltas.
    if (SetupModel) FCalcEngine->SetupCalculation(true);
    // Drops the text of an earlier call, so that one writer object can build several documents in
    // turn.
    FJsonWriter.Clear();
    TKxJsonTextWriter& w = FJsonWriter;
    w.StartObject();
    w.Key(QStringLiteral("SimulationRequest"));
    w.StartObject();
    w.Key(QStringLiteral("Version"));
    w.StartObject();
    w.Key(QStringLiteral("DocumentVersion"));
    w.String(QStringLiteral("1.0"));
    w.Key(QStringLiteral("ClientName"));
    w.String(FClientName);
    w.Key(QStringLiteral("ClientVersion"));
    w.String(FClientVersion);
    w.EndObject();
    w.Key(QStringLiteral("SolverSetup"));
    w.StartObject();
    w.Key(QStringLiteral("SolverGap"));
    w.Number(FSolverGap);
    w.Key(QStringLiteral("SolverMaxSec"));
    w.Integer(FSolverMaxSec);
    w.EndObject();
    WriteSimulationSetup();
    w.Key(QStringLiteral("ProjectSetup"));
    w.StartObject();
    w.Key(QStringLiteral("EnergyTypes"));
    w.StartArray();
    for (int32_t i = 0; i < FCalcEngine->EnergyTypes().Count(); ++i) {
        const TeEngEnergyType* et = FCalcEngine->EnergyTypes().Items(i);
        w.StartObject();
        WriteNameUid(*et);
        w.EndObject();
    }
    w.EndArray();
    w.Key(QStringLiteral("Sites"));
    w.StartArray();
    for (int32_t i = 0; i < FCalcEngine->Nodes().Count(); ++i) WriteSite(FCalcEngine->Nodes().Items(i));
    w.EndArray();
    w.Key(QStringLiteral("Transmissions"));
    w.StartArray();
    for (int32_t i = 0; i < FCalcEngine->Transmissions().Count(); ++i)
        WriteTransmission(FCalcEngine->Transmissions().Items(i));
    w.EndArray();
    w.EndObject();
    // The list is written with no elements, so the request describes just the one project above
    // it.
    w.Key(QStringLiteral("Variations"));
    w.StartArray();
    w.EndArray();
    w.EndObject();
    w.EndObject();
}

// Demands appear in the request only; the result's WriteSite has no such list. An energy type
// without a demand at this site is passed over and gets no empty element.
void TKxSolverCalcExternalRequestWriter::WriteSite(TeEngNode* Node)
{
    TKxJsonTextWriter& w = FJsonWriter;
    w.StartObject();
    WriteNameUid(*Node);
    WriteUnitList(Node);
    const TeEngNodeEnergyTypeSpecificList& entries = Node->EnergyTypes();
    w.Key(QStringLiteral("Demands"));
    w.StartArray();
    for (int32_t i = 0; i < entries.Count(); ++i) {
        TeEngNodeEnergyTypeSpecific* e = entries.Items(i);
        if (!e->DemandDefined()) continue;
        w.StartObject();
        WriteNameUidRef(QStringLiteral("EnergyType"), *e->EnergyType());
        WriteSeries(QStringLiteral("Values"), e->Demand()->ValueArr());
        w.EndObject();
    }
    w.EndArray();
    WriteSupplyDumpStorageLists(Node);
    w.EndObject();
}

void TKxSolverCalcExternalRequestWriter::WriteSupply(TeEngNodeEnergyTypeSpecific* Entry)
{
    TeEngSupply* su = Entry->Supply();
    FJsonWriter.StartObject();
    WriteNameUidRef(QStringLiteral("EnergyType"), *Entry->EnergyType());
    WriteSeries(QStringLiteral("Values"), su->ValueArr());
    // The cost is asked for period by period instead of being taken from a vector, so this goes
    // through the template form of WriteSeries. Periods with one common cost still shrink to a
    // single element.
    WriteSeries(QStringLiteral("Cost"), [su](int32_t k) { return su->GetCost(k); });
    FJsonWriter.EndObject();
}

void TKxSolverCalcExternalRequestWriter::WriteDump(TeEngNodeEnergyTypeSpecific* Entry)
{
    TeEngDump* du = Entry->Dump();
    FJsonWriter.StartObject();
    WriteNameUidRef(QStringLiteral("EnergyType"), *Entry->EnergyType());
    WriteSeries(QStringLiteral("Values"), du->ValueArr());
    WriteSeries(QStringLiteral("Cost"), [du](int32_t k) { return du->GetCost(k); });
    FJsonWriter.EndObject();
}

void TKxSolverCalcExternalRequestWriter::WriteStorage(TeEngNodeEnergyTypeSpecific* Entry, TeEngStorage* Storage,
                                                      int32_t Index)
{
    TKxJsonTextWriter& w = FJsonWriter;
    w.StartObject();
    WriteNameUidRef(QStringLiteral("EnergyType"), *Entry->EnergyType());
    w.Key(QStringLiteral("Index"));
    w.Integer(Index);
    w.Key(QStringLiteral("StartContent"));
    // Entry 0 holds the content before the first period. The test for an empty array keeps
    // GetSTu(0) from being called when there is no such entry, and 0 is written instead.
    w.Number(Storage->STuArr().empty() ? 0.0 : Storage->GetSTu(0));
    w.Key(QStringLiteral("UltimoMaxDesired"));
    w.Number(Storage->UltimoMaxDesired());
    WriteSeries(QStringLiteral("Capacity"), Storage->ValueArr());
    // Without a defined loss both members are left out rather than written as zeros.
    if (Storage->LossDefined()) {
        WriteSeries(QStringLiteral("LossAtEmptyStorage"), Storage->LossEmptyStorageArr());
        WriteSeries(QStringLiteral("LossAtFullStorage"), Storage->LossFullStorageArr());
    }
    w.EndObject();
}

void TKxSolverCalcExternalRequestWriter::WriteTransmission(TeEngTransmission* Tr)
{
    TKxJsonTextWriter& w = FJsonWriter;
    w.StartObject();
    WriteNameUid(*Tr);
    WriteNameUidRef(QStringLiteral("EnergyType"), *Tr->EnergyType());
    WriteNameUidRef(QStringLiteral("SiteFrom"), *Tr->NodeFrom());
    WriteNameUidRef(QStringLiteral("SiteTo"), *Tr->NodeTo());
    WriteSeries(QStringLiteral("Capacity"), Tr->ValueArr());
    // "Loss" is there only when the transmission defines one, whereas "Capacity" and "Cost" are
    // written in either case.
    if (Tr->LossDefined()) WriteSeries(QStringLiteral("Loss"), Tr->LossArr());
    WriteSeries(QStringLiteral("Cost"), [Tr](int32_t k) { return Tr->GetCost(k); });
    w.EndObject();
}

void TKxSolverCalcExternalRequestWriter::WriteEnergyConversionUnit(TeEngEnergyConversionUnit* Unit)
{
    // A model readied for a solver run has every one of these; a peer cannot do
    // without them.
    if (Unit->DeltaArr().empty() || Unit->MaxDeltaMatrix().RowCount() == 0)
        throw Exception(QStringLiteral("The unit \"%1\" is not set up for a solver run").arg(Unit->Name()));
    TKxJsonTextWriter& w = FJsonWriter;
    w.StartObject();
    WriteNameUid(*Unit);
    w.Key(QStringLiteral("PartialLoadAllowed"));
    w.Boolean(Unit->AllowPartialLoad());
    w.Key(QStringLiteral("DeltaBeforeStart"));
    // The unit's state before period 1, which the series written below leave out. The check at the
    // top makes sure that the delta array is not empty.
    w.Number(Unit->GetDelta(0));
    w.Key(QStringLiteral("AllowBlocksAcrossMidnight"));
    w.Boolean(Unit->AllowBlocksAcrossMidnight());
    w.Key(QStringLiteral("UnitChangeFrequency"));
    w.Integer(Unit->UnitChangeFrequency());
    WriteSeries(QStringLiteral("UnitChangeCost"), Unit->UnitChangeCost());
    w.Key(QStringLiteral("MinTimeBetweenStarts"));
    w.Integer(Unit->MinTimeBetweenStarts());
    // The engine takes a unit without start groups as one of single steps.
    w.Key(QStringLiteral("MinimumStartTime"));
    w.Integer(Unit->StartGroupLengths().empty() ? 1 : Unit->StartGroupLengths().front());
    w.Key(QStringLiteral("StartupPeriodInIntervals"));
    w.Integer(Unit->StartupPeriodInIntervals());
    w.Key(QStringLiteral("ShutdownPeriodInIntervals"));
    w.Integer(Unit->ShutdownPeriodInIntervals());
    WriteBoolSeries(QStringLiteral("AllowSingleIntervalStart"), Unit->AllowSingleIntervalStartArr());
    WriteBoolSeries(QStringLiteral("UserLocked"), Unit->UserLockedArr());
    // Only the first row of the matrix goes into the document. The row count check at the top of
    // this method is what makes Row(0) exist.
    WriteSeries(QStringLiteral("MaxDelta"), Unit->MaxDeltaMatrix().Row(0).Values());
    WriteSeries(QStringLiteral("MinDelta"), Unit->MinDeltaArr());
    WriteBoolSeries(QStringLiteral("MustRun"), Unit->MustRun());
    w.Key(QStringLiteral("IsMarket"));
    w.Boolean(Unit->IsMarket());
    TeEngECUDependencyItemList& deps = Unit->DependencyList();
    // Without dependencies the whole member is left out, while "Inputs" and "Outputs" are written
    // even when they stay empty.
    if (deps.Count() > 0) {
        w.Key(QStringLiteral("Dependencies"));
        w.StartArray();
        for (int32_t i = 0; i < deps.Count(); ++i) {
            const TeEngECUDependencyItem* d = deps.Items(i);
            w.StartObject();
            WriteNameUid(*d->DependencyECU());
            w.Key(QStringLiteral("Relation"));
            // Only the sign of the relation counts: -1 and -3 both give "Less than", and 0 gives
            // "Equals".
            w.String(d->RelationShip() < 0   ? QStringLiteral("Less than")
                     : d->RelationShip() > 0 ? QStringLiteral("Greater than")
                                             : QStringLiteral("Equals"));
            w.EndObject();
        }
        w.EndArray();
    }
    WriteSeries(QStringLiteral("OnCost"), Unit->OnCostArr());
    WriteSeries(QStringLiteral("StartCost"), Unit->StartCost());
    WriteSeries(QStringLiteral("StopCost"), Unit->StopCost());
    // The same parts are walked twice, once for each direction. A part that defines both an input
    // and an output is listed in both, each time with the loads that its GetLoads returns.
    const TeEngECUEnergyTypeSpecificList& parts = Unit->EnergyTypes();
    w.Key(QStringLiteral("Inputs"));
    w.StartArray();
    for (int32_t i = 0; i < parts.Count(); ++i) {
        TeEngECUEnergyTypeSpecific* p = parts.Items(i);
        if (!p->InputDefined()) continue;
        w.StartObject();
        WriteNameUidRef(QStringLiteral("EnergyType"), *p->EnergyType());
        WriteLoads(p->GetLoads());
        w.EndObject();
    }
    w.EndArray();
    w.Key(QStringLiteral("Outputs"));
    w.StartArray();
    for (int32_t i = 0; i < parts.Count(); ++i) {
        TeEngECUEnergyTypeSpecific* p = parts.Items(i);
        if (!p->OutputDefined()) continue;
        w.StartObject();
        WriteNameUidRef(QStringLiteral("EnergyType"), *p->EnergyType());
        w.Key(QStringLiteral("ProductionToStoreAllowed"));
        w.Boolean(p->Output()->ProductionToStoreAllowed());
        w.Key(QStringLiteral("TransmitToOtherSitesAllowed"));
        w.Boolean(p->Output()->TransmitToOthersAllowed());
        WriteLoads(p->GetLoads());
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

// Writes members without braces of its own, so it has to be called while the object of an input or
// output is open.
void TKxSolverCalcExternalRequestWriter::WriteLoads(TeEngBaseDataLoads* Loads)
{
    WriteSeries(QStringLiteral("Cost"), [Loads](int32_t k) { return Loads->GetCost(k); });
    WriteSeries(QStringLiteral("SelfUseCost"), [Loads](int32_t k) { return Loads->GetSelfUseCost(k); });
    WriteSeries(QStringLiteral("MarketCost"), [Loads](int32_t k) { return Loads->GetMarketCost(k); });
    WriteSeries(QStringLiteral("MaxLoadChangeUp"), [Loads](int32_t k) { return Loads->GetMaxLoadChangeUp(k); });
    WriteSeries(QStringLiteral("MaxLoadChangeDown"), [Loads](int32_t k) { return Loads->GetMaxLoadChangeDown(k); });
    // Lines with value providers are recomputed first, so that the peer sees the loads
    // the model would use.
    const int32_t rows = std::min(Loads->RowCount(), FCalcEngine->NumberOfPeriods() + 1);
    // GetValue is called for its effect on the stored rows, and its result is dropped. The rows
    // are limited to what the calculation covers: with 100 rows and 25 periods, min(100, 26)
    // recomputes rows 0 to 25.
    if (Loads->HasProviders())
        for (int32_t k = 0; k < rows; ++k) Loads->GetValue(k);
    // Rows that do not exist and rows with too few loads both read as 0. The first test has to
    // come before StoredRow, so that no row past the limit is asked for.
    auto point = [Loads, rows](int32_t k, int32_t j) {
        if (k >= rows) return 0.0;
        const std::span<const double> row = Loads->StoredRow(k);
        return size_t(j) < row.size() ? row[size_t(j)] : 0.0;
    };
    FJsonWriter.Key(QStringLiteral("LoadLines"));
    FJsonWriter.StartArray();
    // The model stores one row for each period, the document one line for each load, so the table
    // is turned round here. With N = 3, row 1 = {0, 50} and row 2 = {0, 60}, load 0 is written as
    // [0] and load 1 as [50,60].
    for (int32_t j = 0; j < Loads->NumberOfLoads(); ++j) {
        FJsonWriter.StartObject();
        WriteSeries(QStringLiteral("Values"), [&point, j](int32_t k) { return point(k, j); });
        WriteSeries(QStringLiteral("RampTimeMinutesUp"),
                    [Loads, j](int32_t k) { return Loads->GetRampTimeMinutesUp(k, j); });
        WriteSeries(QStringLiteral("RampTimeMinutesDown"),
                    [Loads, j](int32_t k) { return Loads->GetRampTimeMinutesDown(k, j); });
        FJsonWriter.EndObject();
    }
    FJsonWriter.EndArray();
}

// --- the result -------------------------------------------------------------------------------

void TKxSolverCalcExternalResultWriter::CreateResult()
{
    // FData and the engine's result series have to be filled before this call, as nothing is
    // calculated here. The sites are written whatever the solver status is; the reader leaves them
    // aside when the status is not the good one.
    FJsonWriter.Clear();
    TKxJsonTextWriter& w = FJsonWriter;
    w.StartObject();
    w.Key(QStringLiteral("SimulationResult"));
    w.StartObject();
    w.Key(QStringLiteral("Version"));
    w.StartObject();
    w.Key(QStringLiteral("DocumentVersion"));
    w.String(QStringLiteral("1.0"));
    w.Key(QStringLiteral("CalculatorName"));
    w.String(FData.CalculatorName);
    w.Key(QStringLiteral("CalculatorVersion"));
    w.String(FData.CalculatorVersion);
    w.EndObject();
    WriteSimulationSetup();
    w.Key(QStringLiteral("ProjectResults"));
    // The list gets exactly one element, which is also the only count that
    // TKxSolverCalcExternalResultReader::ReadResult accepts.
    w.StartArray();
    w.StartObject();
    w.Key(QStringLiteral("VariationName"));
    w.String(QStringLiteral("Base"));
    w.Key(QStringLiteral("VariationIndex"));
    w.Integer(-1);
    w.Key(QStringLiteral("SolverStatus"));
    w.String(FData.SolverStatus);
    w.Key(QStringLiteral("ResultGap"));
    w.Number(FData.ResultGap);
    w.Key(QStringLiteral("ResultObjective"));
    w.Number(FData.ResultObjective);
    w.Key(QStringLiteral("SolverOutput"));
    w.String(FData.SolverOutput);
    w.Key(QStringLiteral("StoppedOnTimeLimit"));
    w.Boolean(FData.StoppedOnTimeLimit);
    w.Key(QStringLiteral("Sites"));
    w.StartArray();
    for (int32_t i = 0; i < FCalcEngine->Nodes().Count(); ++i) WriteSite(FCalcEngine->Nodes().Items(i));
    w.EndArray();
    w.Key(QStringLiteral("Transmissions"));
    w.StartArray();
    for (int32_t i = 0; i < FCalcEngine->Transmissions().Count(); ++i)
        WriteTransmission(FCalcEngine->Transmissions().Items(i));
    w.EndArray();
    w.EndObject();
    w.EndArray();
    w.EndObject();
    w.EndObject();
}

// The sites go out in the model's order, and ReadSite depends on that order because it picks the
// node for the units by position.
void TKxSolverCalcExternalResultWriter::WriteSite(TeEngNode* Node)
{
    FJsonWriter.StartObject();
    WriteNameUid(*Node);
    WriteUnitList(Node);
    WriteSupplyDumpStorageLists(Node);
    FJsonWriter.EndObject();
}

void TKxSolverCalcExternalResultWriter::WriteEnergyConversionUnit(TeEngEnergyConversionUnit* Unit)
{
    FJsonWriter.StartObject();
    WriteNameUid(*Unit);
    // Entry 0 is not written, and a constant series becomes one element. ReadSite therefore takes
    // either one value or one for each period.
    WriteSeries(QStringLiteral("Values"), Unit->DeltaArr());
    FJsonWriter.EndObject();
}

void TKxSolverCalcExternalResultWriter::WriteSupply(TeEngNodeEnergyTypeSpecific* Entry)
{
    FJsonWriter.StartObject();
    WriteNameUidRef(QStringLiteral("EnergyType"), *Entry->EnergyType());
    // "Values" means something else than in the request: there it holds the ValueArr series of the
    // supply, here the UsedArr series. Dumps, storages and transmissions likewise put their result
    // series under this key.
    WriteSeries(QStringLiteral("Values"), Entry->Supply()->UsedArr());
    FJsonWriter.EndObject();
}

void TKxSolverCalcExternalResultWriter::WriteDump(TeEngNodeEnergyTypeSpecific* Entry)
{
    FJsonWriter.StartObject();
    WriteNameUidRef(QStringLiteral("EnergyType"), *Entry->EnergyType());
    WriteSeries(QStringLiteral("Values"), Entry->Dump()->DUapArr());
    FJsonWriter.EndObject();
}

void TKxSolverCalcExternalResultWriter::WriteStorage(TeEngNodeEnergyTypeSpecific* Entry, TeEngStorage* Storage,
                                                     int32_t Index)
{
    FJsonWriter.StartObject();
    WriteNameUidRef(QStringLiteral("EnergyType"), *Entry->EnergyType());
    FJsonWriter.Key(QStringLiteral("Index"));
    FJsonWriter.Integer(Index);
    // The content before the first period is not in this list. The request carries it as
    // "StartContent", and reading the result back leaves entry 0 of the model as it is.
    WriteSeries(QStringLiteral("Values"), Storage->STuArr());
    FJsonWriter.EndObject();
}

void TKxSolverCalcExternalResultWriter::WriteTransmission(TeEngTransmission* Tr)
{
    // No name or UID of the transmission itself is written. ReadTransmission finds it again by the
    // energy type and the two sites, so these three references are its key.
    FJsonWriter.StartObject();
    WriteNameUidRef(QStringLiteral("EnergyType"), *Tr->EnergyType());
    WriteNameUidRef(QStringLiteral("SiteFrom"), *Tr->NodeFrom());
    WriteNameUidRef(QStringLiteral("SiteTo"), *Tr->NodeTo());
    WriteSeries(QStringLiteral("Values"), Tr->TRapArr());
    FJsonWriter.EndObject();
}

// --- reading a result into the engine model ---------------------------------------------------

int32_t TKxSolverCalcExternalBaseReader::IntegerMember(const QJsonObject& O, const QString& Name)
{
    const QJsonValue v = ExternalMember(O, Name);
    // A value that is no number becomes NaN here, and NaN fails the range test below because its
    // comparisons are false. The range is tested before the cast, since converting a double
    // outside the int32_t range is undefined. So 24.0 passes, while 24.5 and 3000000000 are
    // errors.
    const double d = v.toDouble(std::numeric_limits<double>::quiet_NaN());
    if (!v.isDouble() || !(d >= INT32_MIN && d <= INT32_MAX) || d != std::floor(d))
        ExternalJsonError(QStringLiteral("JSON member \"%1\" is no whole number").arg(Name));
    return int32_t(d);
}

// UID and name both have to match. An unknown energy type gives a null pointer and no exception,
// and ReadTransmission reports it together with unknown sites.
TeEngEnergyType* TKxSolverCalcExternalBaseReader::GetEnergyType(const QJsonObject& O) const
{
    const int32_t uid = IntegerMember(O, QStringLiteral("UID"));
    const QString name = StringMember(O, QStringLiteral("Name"));
    for (int32_t i = 0; i < FCalcEngine->EnergyTypes().Count(); ++i) {
        TeEngEnergyType* et = FCalcEngine->EnergyTypes().Items(i);
        if (et->UID() == uid && et->Name() == name) return et;
    }
    return nullptr;
}

void TKxSolverCalcExternalBaseReader::ReadValues(const QJsonArray& A, TeStepArray& Series) const
{
    const int32_t last = FCalcEngine->NumberOfPeriods() - 1;
    // Without a period there is nothing to store, so the array is not looked at and may even be
    // empty.
    if (last < 1) return;
    // A single value stands for all periods. A longer list than needed is accepted and its tail is
    // ignored: with 24 periods, 1 or at least 24 values pass, and 0 or 23 are errors.
    if (A.size() != 1 && A.size() < last)
        ExternalJsonError(QStringLiteral("A series holds %1 values where 1 or %2 are expected").arg(A.size()).arg(last));
    if (Series.Size() < size_t(last) + 1)
        ExternalJsonError(QStringLiteral("A series of the engine model holds fewer than %1 periods").arg(last + 1));
    const QString name = QStringLiteral("Values");
    // Element 0 of the list belongs to period 1, hence k - 1. With three periods, [7] sets entries
    // 1 to 3 to 7, and [7,8,9] sets them in turn. Entry 0 keeps its value. Elements are checked as
    // they are stored, so a bad one stops the loop with the earlier entries already changed.
    for (int32_t k = 1; k <= last; ++k) Series.Set(k, ExternalNumberValue(A.at(A.size() == 1 ? 0 : k - 1), name));
}

void TKxSolverCalcExternalBaseReader::ReadBoolValues(const QJsonArray& A, std::vector<uint8_t>& Series) const
{
    const int32_t last = FCalcEngine->NumberOfPeriods() - 1;
    if (last < 1) return;
    if (A.size() != 1 && A.size() < last)
        ExternalJsonError(QStringLiteral("A series holds %1 values where 1 or %2 are expected").arg(A.size()).arg(last));
    // A vector that is too short is extended with false, whereas ReadValues treats a series that
    // is too short as an error. A new entry 0 stays false, as the loop starts at 1.
    if (Series.size() < size_t(last) + 1) Series.resize(size_t(last) + 1, 0);
    for (int32_t k = 1; k <= last; ++k) {
        const QJsonValue v = A.at(A.size() == 1 ? 0 : k - 1);
        if (!v.isBool()) ExternalJsonError(QStringLiteral("A value of a Boolean series is no Boolean"));
        Series[size_t(k)] = v.toBool() ? 1 : 0;
    }
}

namespace {

// List elements have no name of their own, so the message names the list they come from.
QJsonObject ExternalElementObject(const QJsonValue& v, const QString& List)
{
    if (!v.isObject()) ExternalJsonError(QStringLiteral("An element of \"%1\" is no object").arg(List));
    return v.toObject();
}

}  // namespace

// Does not return null: an energy type that the site lacks ends in an exception, so callers use
// the result at once. It says nothing about whether a supply, dump or storage is defined there,
// which they still have to test.
TeEngNodeEnergyTypeSpecific* TKxSolverCalcExternalResultReader::VerifyEnergyTypeUsedInSite(const QJsonObject& O,
                                                                                           TeEngNode* Node) const
{
    const QJsonObject ref = ObjectMember(O, QStringLiteral("EnergyType"));
    const int32_t uid = IntegerMember(ref, QStringLiteral("UID"));
    const QString name = StringMember(ref, QStringLiteral("Name"));
    const TeEngNodeEnergyTypeSpecificList& entries = Node->EnergyTypes();
    for (int32_t i = 0; i < entries.Count(); ++i) {
        TeEngNodeEnergyTypeSpecific* e = entries.Items(i);
        if (e->EnergyType()->UID() == uid && e->EnergyType()->Name() == name) return e;
    }
    throw EConvertError(QStringLiteral("EnergyType ") + name + QStringLiteral(" is not defined in site ") +
                        Node->Name());
}

void TKxSolverCalcExternalResultReader::ReadResult(const QString& FileName)
{
    LoadFromFile(FileName);
    const QJsonObject result = ObjectMember(FJsonRoot, QStringLiteral("SimulationResult"));
    const QJsonObject version = ObjectMember(result, QStringLiteral("Version"));
    // The value is not used. The call just demands that the member is there and is a text, so any
    // document version is accepted.
    StringMember(version, QStringLiteral("DocumentVersion"));
    FData.CalculatorName = StringMember(version, QStringLiteral("CalculatorName"));
    FData.CalculatorVersion = StringMember(version, QStringLiteral("CalculatorVersion"));
    const QJsonArray projects = ArrayMember(result, QStringLiteral("ProjectResults"));
    // More than one result and no result at all get messages of their own. After both tests,
    // element 0 exists.
    if (projects.size() > 1) ExternalJsonError(QStringLiteral("Only one result supported"));
    if (projects.isEmpty()) ExternalJsonError(QStringLiteral("JSON member \"ProjectResults\" holds no result"));
    const QJsonObject project = ExternalElementObject(projects.at(0), QStringLiteral("ProjectResults"));
    FData.SolverStatus = StringMember(project, QStringLiteral("SolverStatus"));
    FData.ResultGap = NumberMember(project, QStringLiteral("ResultGap"));
    FData.ResultObjective = NumberMember(project, QStringLiteral("ResultObjective"));
    FData.SolverOutput = StringMember(project, QStringLiteral("SolverOutput"));
    FData.StoppedOnTimeLimit = BoolMember(project, QStringLiteral("StoppedOnTimeLimit"));
    // A run that ended with another status leaves the engine model untouched. FData is already
    // filled, so the caller can still see the status and the solver's output.
    if (FData.SolverStatus != QLatin1String(ExternalStatusOk)) return;

    // The time frame is checked before the first series is written, so that a result for another
    // start, period length or period count does not change the model.
    CheckSimulationSetup(ObjectMember(result, QStringLiteral("SimulationSetup")));
    const QJsonArray sites = ArrayMember(project, QStringLiteral("Sites"));
    if (sites.size() != FCalcEngine->Nodes().Count())
        ExternalJsonError(QStringLiteral("Mismatch in JSON Node count and engine node count"));
    for (qsizetype j = 0; j < sites.size(); ++j)
        ReadSite(ExternalElementObject(sites.at(j), QStringLiteral("Sites")), int32_t(j));
    // The number of transmissions is not compared with the model, unlike that of the sites. A
    // transmission that is not in the list keeps the values it had.
    for (const QJsonValue& tr : ArrayMember(project, QStringLiteral("Transmissions")))
        ReadTransmission(ExternalElementObject(tr, QStringLiteral("Transmissions")));
}

void TKxSolverCalcExternalResultReader::CheckSimulationSetup(const QJsonObject& Setup) const
{
    const QString stamp = StringMember(Setup, QStringLiteral("StartTimestamp"));
    const QDateTime when = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (!when.isValid()) ExternalJsonError(QStringLiteral("\"%1\" is no valid date and time").arg(stamp));
    // The instants are compared, not the texts: 2024-01-01T00:00:00+01:00 and 2023-12-31T23:00:00Z
    // are the same start. The time is made local first because the engine's start time is a local
    // one. Whole milliseconds keep rounding in the fractional day number from making equal times
    // differ.
    if (DateTimeToMilliseconds(QDateTimeToDateTime(when.toLocalTime())) !=
        DateTimeToMilliseconds(FCalcEngine->CalcStartTime()))
        ExternalJsonError(QStringLiteral("JSON calc start time differs from the engine start time"));
    // The period length as the documents carry it (15 digits) also matches: a 10-minute
    // step is no 15-digit number.
    const double length = NumberMember(Setup, QStringLiteral("PeriodLength"));
    if (length != FCalcEngine->PeriodLength() && length != ExternalWrittenValue(FCalcEngine->PeriodLength()))
        ExternalJsonError(QStringLiteral("The length of periods differ between JSON res file and calc engine"));
    // The sum is formed in 64 bits because IntegerMember may return INT32_MAX, and adding 1 to
    // that would overflow an int32_t.
    if (int64_t(IntegerMember(Setup, QStringLiteral("NumberOfPeriods"))) + 1 != FCalcEngine->NumberOfPeriods())
        ExternalJsonError(QStringLiteral("The number of periods differ between JSON res file and calc engine"));
}

void TKxSolverCalcExternalResultReader::ReadSite(const QJsonObject& Site, int32_t Position)
{
    const int32_t uid = IntegerMember(Site, QStringLiteral("UID"));
    TeEngNode* node = FCalcEngine->Nodes().GetNodeFromUID(uid);
    if (!node) ExternalJsonError(QStringLiteral("Node not found with UID: ") + QString::number(uid));
    // Units are matched within the node at the same place in the model's order.
    TeEngNode* unitsNode = FCalcEngine->Nodes().Items(Position);
    const QJsonArray units = ArrayMember(Site, QStringLiteral("EnergyConversionUnits"));
    // The counts have to agree, and below each unit of the document has to be found by its UID.
    if (units.size() != unitsNode->EnergyConversionUnits().Count())
        ExternalJsonError(QStringLiteral("Difference in amount of ECUs on site ") +
                          StringMember(Site, QStringLiteral("Name")));
    const int32_t periods = FCalcEngine->NumberOfPeriods() - 1;
    for (const QJsonValue& item : units) {
        const QJsonObject u = ExternalElementObject(item, QStringLiteral("EnergyConversionUnits"));
        const int32_t ecuUid = IntegerMember(u, QStringLiteral("UID"));
        TeEngEnergyConversionUnit* ecu = unitsNode->EnergyConversionUnits().GetECUFromUID(ecuUid);
        if (!ecu) ExternalJsonError(QStringLiteral("ECU not found with UID: ") + QString::number(ecuUid));
        const QJsonArray values = ArrayMember(u, QStringLiteral("Values"));
        // Stricter than ReadValues, which would let a longer list pass. With 24 periods only 1 or
        // 24 values are accepted for a unit.
        if (values.size() != 1 && values.size() != periods)
            ExternalJsonError(QStringLiteral("Delta values are neither constant or correspond to the number of "
                                             "periods on ECU ") +
                              QString::number(ecuUid));
        ReadValues(values, ecu->DeltaSteps());
    }
    // Ends in an exception, so the statements after its calls can use the supply, dump or storage
    // without a further test.
    auto missing = [node](const char* what, const TeEngNodeEnergyTypeSpecific* e) {
        ExternalJsonError(QString::fromLatin1(what) + e->EnergyType()->Name() + QStringLiteral(" defined in site ") +
                          node->Name());
    };
    for (const QJsonValue& item : ArrayMember(Site, QStringLiteral("Supplies"))) {
        const QJsonObject o = ExternalElementObject(item, QStringLiteral("Supplies"));
        // From here on the node found by UID is used, not the one at the given position. The site
        // in the document has to define the same energy types as that node.
        TeEngNodeEnergyTypeSpecific* e = VerifyEnergyTypeUsedInSite(o, node);
        if (!e->SupplyDefined() || !e->Supply()) missing("No supply of ", e);
        ReadValues(ArrayMember(o, QStringLiteral("Values")), e->Supply()->UsedSteps());
    }
    for (const QJsonValue& item : ArrayMember(Site, QStringLiteral("Dumps"))) {
        const QJsonObject o = ExternalElementObject(item, QStringLiteral("Dumps"));
        TeEngNodeEnergyTypeSpecific* e = VerifyEnergyTypeUsedInSite(o, node);
        if (!e->DumpDefined() || !e->Dump()) missing("No dump of ", e);
        ReadValues(ArrayMember(o, QStringLiteral("Values")), e->Dump()->DUapSteps());
    }
    for (const QJsonValue& item : ArrayMember(Site, QStringLiteral("Storages"))) {
        const QJsonObject o = ExternalElementObject(item, QStringLiteral("Storages"));
        TeEngNodeEnergyTypeSpecific* e = VerifyEnergyTypeUsedInSite(o, node);
        if (!e->StorageDefined() || e->Storages().Count() == 0) missing("No storage of ", e);
        const int32_t index = IntegerMember(o, QStringLiteral("Index"));
        // The index comes from the file and counts within this energy type only, so it is checked
        // against that count before it picks a storage.
        if (index < 0 || index >= e->Storages().Count())
            ExternalJsonError(QStringLiteral("No storage with index %1 of %2 defined in site %3")
                                  .arg(index)
                                  .arg(e->EnergyType()->Name(), node->Name()));
        ReadValues(ArrayMember(o, QStringLiteral("Values")), e->Storages().Items(index)->STuSteps());
    }
}

void TKxSolverCalcExternalResultReader::ReadTransmission(const QJsonObject& Tr)
{
    const TeEngEnergyType* et = GetEnergyType(ObjectMember(Tr, QStringLiteral("EnergyType")));
    const QJsonObject from = ObjectMember(Tr, QStringLiteral("SiteFrom"));
    const QJsonObject to = ObjectMember(Tr, QStringLiteral("SiteTo"));
    const TeEngNode* nodeFrom = FCalcEngine->Nodes().GetNodeFromUID(IntegerMember(from, QStringLiteral("UID")));
    const TeEngNode* nodeTo = FCalcEngine->Nodes().GetNodeFromUID(IntegerMember(to, QStringLiteral("UID")));
    // The lookup runs only when the energy type and both sites are known. An unknown part and a
    // connection that the model lacks both give a null pointer, so the one message below covers
    // them all.
    TeEngTransmission* tr =
        et && nodeFrom && nodeTo ? FCalcEngine->Transmissions().Get(et, nodeFrom, nodeTo) : nullptr;
    if (!tr)
        ExternalJsonError(QStringLiteral("Mismatch in transmissions between ") +
                          StringMember(from, QStringLiteral("Name")) + QStringLiteral(" and ") +
                          StringMember(to, QStringLiteral("Name")));
    ReadValues(ArrayMember(Tr, QStringLiteral("Values")), tr->TRapSteps());
}

}  // namespace kx
