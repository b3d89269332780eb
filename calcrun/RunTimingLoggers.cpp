/*
 * Measures how long named items take to load and writes the measurements as JSON files, one per
 * controller. A start or stop call goes from the process-wide functions through the timer holder
 * to a controller found by name, and from there to the item that keeps the clock and the list of
 * entries. Weather series have their own item type, which also records the formula and whether the
 * series or what it refers to was modified in the alternative. Everything hangs on one switch:
 * while it is off, the process-wide start, stop and write functions do nothing. Writing hands the
 * collected data over and empties the holder, so each load begins afresh.
 */
#include "calcrun/RunTimingLoggers.h"

#include "document/KVMain.h"
#include "document/ReferenceRegistry.h"
#include "foundation/QELVerRegDm.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <charconv>
#include <cstdio>
#include <cmath>
#include <set>

namespace kx {

namespace {

bool GTimingLogsEnabled = false;
std::unique_ptr<TTimerHolder> GTimerHolder;

// Serves as the controller's key, as part of its file name and as the group name that the hook in
// RegisterTimingLogs compares with, so the three must stay the same text.
const QString WeatherControllerName = QStringLiteral("WeatherTimeseries");

void AppendJsonString(std::string& Out, const QString& Text)
{
    Out += '"';
    for (const char C : Text.toStdString()) {
        // char may be signed, and the UTF-8 bytes of a letter such as é would then be negative and
        // pass the test for control characters below. The unsigned copy prevents that.
        const auto U = static_cast<unsigned char>(C);
        switch (C) {
            case '"': Out += "\\\""; break;
            case '\\': Out += "\\\\"; break;
            case '\n': Out += "\\n"; break;
            case '\r': Out += "\\r"; break;
            case '\t': Out += "\\t"; break;
            default:
                if (U < 0x20) {
                    char Buf[8];
                    std::snprintf(Buf, sizeof Buf, "\\u%04x", U);
                    Out += Buf;
                } else {
                    Out += C;  // UTF-8 passes as it is
                }
        }
    }
    Out += '"';
}

// The item that a weather series entry was made for, in the alternative that holds
// this very object under its unique id; nullptr when none does.
TKVMain* TimingOwnerAlternative(const TExtCondWeather& Series)
{
    TKVMainList& List = KVMainList();
    for (int32_t I = 0; I < List.Count(); ++I) {
        TKVMain* Alt = List.Items(I);
        auto* Calc = dynamic_cast<TExtCondCalc*>(Alt->RootDataRegister().GetFromId(ridExtCondCalc));
        // Compares addresses as well as ids, so a different object found under the same id in
        // another alternative does not count.
        if (Calc && Calc->GetWeatherUID(Series.UniqueID()) == &Series)
            return Alt;
    }
    return nullptr;
}

bool TimingModifiedChildWalk(const TKVBaseData& Item, const TReferenceRegistry& Refs,
                             std::set<const TKVBaseData*>& Visited)
{
    // Marking the item before looking at its references ends circular formulas: with A using B and
    // B using A, the second visit to A returns false. It also spares a series used by several
    // others a second walk.
    if (!Visited.insert(&Item).second)
        return false;
    for (const TKVBaseData* Ref : Refs.GetReferences(&Item)) {
        if (!Ref)
            continue;
        // Only the references are tested, not the item the walk began with; that one's own state
        // is recorded separately by the weather item.
        if (Ref->ModifiedInAlternative())
            return true;
        const auto* W = dynamic_cast<const TExtCondWeather*>(Ref);
        // The walk goes deeper only through function series. If A uses the function B and B uses a
        // modified C, the answer for A is true although B itself is unmodified.
        if (W && W->WeatherDataType() == wdtTSFunctions && TimingModifiedChildWalk(*W, Refs, Visited))
            return true;
    }
    return false;
}

// The time series' timing points name a weather series by its data name; its entry
// data is the series of the current alternative of that name.
TKVBaseData* TimingWeatherByName(const QString& Name)
{
    // The first series with the name wins; no calculation object or no match gives nullptr.
    if (TExtCondCalc* Calc = GetExtCondCalc())
        for (int32_t I = 0; I < Calc->GetWeatherCount(); ++I)
            if (TExtCondWeather* W = Calc->GetWeather(I); W && W->GetDataName() == Name)
                return W;
    return nullptr;
}

}  // namespace

// --- JSON ---------------------------------------------------------------------------

void TTimingJsonWriter::NewLine(size_t Depth)
{
    FText += '\n';
    FText.append(2 * Depth, ' ');
}

// Runs before every value, key and opening bracket, and settles the comma and the line break in
// one place. A value right after its key needs neither, since the key has already been through
// here.
void TTimingJsonWriter::BeforeValue()
{
    if (FAfterKey) {
        FAfterKey = false;
        return;
    }
    if (FScopes.empty())
        return;
    TScope& S = FScopes.back();
    if (!S.Empty)
        FText += ',';
    S.Empty = false;
    // The scope being written into is already on the stack, so its size is the right depth:
    // members of the outermost array are indented by two blanks.
    if (!S.Compact)
        NewLine(FScopes.size());
}

void TTimingJsonWriter::Open(char C)
{
    BeforeValue();
    // Compactness is inherited, so that nothing nested in a one-line object can break the line.
    // The request itself holds for one opening only and is cleared below.
    const bool Compact = FCompactNext || (!FScopes.empty() && FScopes.back().Compact);
    FCompactNext = false;
    FText += C;
    FScopes.push_back({Compact, true});
}

void TTimingJsonWriter::Close(char C)
{
    // Needs an open scope: each End call must match an earlier Begin.
    const TScope S = FScopes.back();
    FScopes.pop_back();
    // The scope is already popped, so the closing bracket lines up with the line that opened it.
    // An empty scope closes on the same line, as [].
    if (!S.Compact && !S.Empty)
        NewLine(FScopes.size());
    FText += C;
}

void TTimingJsonWriter::BeginArray() { Open('['); }
void TTimingJsonWriter::EndArray() { Close(']'); }
void TTimingJsonWriter::BeginObject() { Open('{'); }
void TTimingJsonWriter::EndObject() { Close('}'); }

void TTimingJsonWriter::Key(const QString& Name)
{
    BeforeValue();
    AppendJsonString(FText, Name);
    // Reads the innermost scope, so a key may only be written inside an open object.
    FText += FScopes.back().Compact ? ":" : ": ";
    FAfterKey = true;
}

void TTimingJsonWriter::Value(const QString& Text)
{
    BeforeValue();
    AppendJsonString(FText, Text);
}

void TTimingJsonWriter::Value(double Number)
{
    BeforeValue();
    if (!std::isfinite(Number)) {
        FText += "null";  // JSON has no infinities
        return;
    }
    char Buf[32];
    // std::to_chars writes the shortest text that reads back as the same number, with a point
    // whatever the locale: 12 for 12.0, 0.5 for a half. The longest double fits the buffer, so the
    // error code is not looked at.
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, Number);
    FText.append(Buf, R.ptr);
}

void TTimingJsonWriter::Value(bool Flag)
{
    BeforeValue();
    FText += Flag ? "true" : "false";
}

// --- items --------------------------------------------------------------------------

void TSerialzableLogItem::addItemToWriter(TTimingJsonWriter& JSWriter) const
{
    JSWriter.BeginObject();
    WriteProperties(JSWriter);
    JSWriter.EndObject();
}

void TSerialTimedItem::WriteProperties(TTimingJsonWriter& JSWriter) const
{
    JSWriter.Key(QStringLiteral("DataName"));
    JSWriter.Value(DataName);
    WriteTotalAndEntries(JSWriter);
}

void TSerialTimedItem::WriteTotalAndEntries(TTimingJsonWriter& JSWriter) const
{
    JSWriter.Key(QStringLiteral("TotalLoadingTime"));
    JSWriter.Value(TotalLoadingTime);
    JSWriter.Key(QStringLiteral("UpdateEntries"));
    JSWriter.BeginArray();
    for (const TEntryItem& E : UpdateEntries) {
        // Must come directly before BeginObject, as the next opening bracket uses it up. Each
        // entry then takes a single line, however many entries there are.
        JSWriter.SetCompactNext();
        JSWriter.BeginObject();
        JSWriter.Key(QStringLiteral("Time"));
        JSWriter.Value(E.Time);
        WriteEntryData(JSWriter, E);
        JSWriter.EndObject();
    }
    JSWriter.EndArray();
}

// Plain items add nothing to an entry; the weather item overrides this to append its facts after
// the time.
void TSerialTimedItem::WriteEntryData(TTimingJsonWriter&, const TEntryItem&) const {}

// A second start without a stop in between moves the start time, and the earlier one is lost.
void TSerialTimedItem::StartEntry()
{
    FStart = std::chrono::steady_clock::now();
    FStarted = true;
}

// The returned reference points into the vector and holds only until the next entry is added.
TSerialTimedItem::TEntryItem& TSerialTimedItem::AddEntry(double Elapsed)
{
    TEntryItem E;
    E.Time = Elapsed;
    UpdateEntries.push_back(E);
    TotalLoadingTime += Elapsed;
    return UpdateEntries.back();
}

void TSerialTimedItem::StopEntry(TKVBaseData*)
{
    // A stop without a start adds no entry, which TTimedSerialWeatherItem::StopEntry relies on.
    if (!FStarted)
        return;
    FStarted = false;
    // The duration is cut to whole milliseconds, so 4.9 ms counts as 4 and anything under one as
    // 0. The total adds up these cut values.
    const auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FStart);
    AddEntry(static_cast<double>(Ms.count()));
}

void TTimedSerialWeatherItem::WriteProperties(TTimingJsonWriter& JSWriter) const
{
    JSWriter.Key(QStringLiteral("DataName"));
    JSWriter.Value(DataName);
    JSWriter.Key(QStringLiteral("FuncFormular"));
    JSWriter.Value(FuncFormular);
    WriteTotalAndEntries(JSWriter);
}

void TTimedSerialWeatherItem::WriteEntryData(TTimingJsonWriter& JSWriter, const TEntryItem& Data) const
{
    if (!Data.HasSeriesFacts)
        return;
    JSWriter.Key(QStringLiteral("ModifiedInAlternative"));
    JSWriter.Value(Data.ModifiedInAlternative);
    // The key appears only for function series whose alternative was found; for others the
    // question was never examined, and a false would read like an answer.
    if (Data.IsFunction && Data.InOwnAlternative) {
        JSWriter.Key(QStringLiteral("ContainsModifiedChildren"));
        JSWriter.Value(Data.ContainsModifiedChildren);
    }
}

void TTimedSerialWeatherItem::StopEntry(TKVBaseData* EntryData)
{
    const size_t Before = UpdateEntries.size();
    TSerialTimedItem::StopEntry(EntryData);
    const auto* W = dynamic_cast<const TExtCondWeather*>(EntryData);
    // The base class gives no sign of whether it added an entry, so the count is compared. Without
    // this test a stray stop would write the facts onto the previous entry, or onto none.
    if (UpdateEntries.size() == Before || !W)
        return;
    TEntryItem& E = UpdateEntries.back();
    E.HasSeriesFacts = true;
    E.ModifiedInAlternative = W->ModifiedInAlternative();
    E.IsFunction = W->WeatherDataType() == wdtTSFunctions;
    if (E.IsFunction)
        if (TKVMain* Alt = TimingOwnerAlternative(*W)) {
            E.InOwnAlternative = true;
            E.ContainsModifiedChildren = TimingSeriesContainsModifiedChildren(*W, Alt->DataReferenceRegistry());
        }
}

bool TimingSeriesContainsModifiedChildren(const TKVBaseData& Series, const TReferenceRegistry& Refs)
{
    std::set<const TKVBaseData*> Visited;
    return TimingModifiedChildWalk(Series, Refs, Visited);
}

// --- controllers --------------------------------------------------------------------

std::unique_ptr<TSerialTimedItem> TTimedItemController::GenerateItemEntry(const QString& ItemEntryName, TKVBaseData*)
{
    auto Item = std::make_unique<TSerialTimedItem>();
    Item->DataName = ItemEntryName;
    return Item;
}

std::unique_ptr<TSerialTimedItem> TTimedSerialWeatherItemController::GenerateItemEntry(const QString& ItemEntryName,
                                                                                      TKVBaseData* EntryData)
{
    auto Item = std::make_unique<TTimedSerialWeatherItem>();
    Item->DataName = ItemEntryName;
    // The formula is read once, when the item is made on its first start; later entries under the
    // same name do not refresh it.
    if (const auto* W = dynamic_cast<const TExtCondWeather*>(EntryData))
        Item->FuncFormular = W->FuncFormular();
    return Item;
}

void TTimedItemController::StartItemEntry(const QString& ItemEntryName, TKVBaseData* EntryData)
{
    auto It = Items.find(ItemEntryName);
    if (It == Items.end())
        It = Items.emplace(ItemEntryName, GenerateItemEntry(ItemEntryName, EntryData)).first;
    // The item is made before its clock starts, so creating it is not part of the measured time.
    It->second->StartEntry();
}

void TTimedItemController::StopItemEntry(const QString& ItemEntryName, TKVBaseData* EntryData)
{
    // A stop for a name that was never started is ignored and creates no item.
    if (auto It = Items.find(ItemEntryName); It != Items.end())
        It->second->StopEntry(EntryData);
}

std::string TTimedItemController::EntryJSON() const
{
    TTimingJsonWriter W;
    W.BeginArray();
    for (const auto& [Name, Item] : Items)
        Item->addItemToWriter(W);
    W.EndArray();
    return W.Text() + '\n';
}

void TTimedItemController::WriteEntryJSON(const QString& Filename) const
{
    // The whole text is built before the file is touched, so a failure while building it leaves an
    // existing file as it was.
    const std::string Text = EntryJSON();
    try {
        WriteWholeFile(Filename, QByteArray::fromStdString(Text));
    } catch (const EWholeFileError& e) {
        throw EInOutError(QStringLiteral("Cannot write the timing file \"%1\". %2").arg(Filename, e.Reason()));
    }
}

TTimerHolder::TTimerHolder()
{
    // The weather controller is put in place up front, because StartItemEntry creates a plain
    // controller for a name it does not know, and the weather facts would then be missing.
    AddController(WeatherControllerName, std::make_unique<TTimedSerialWeatherItemController>());
}

void TTimerHolder::AddController(const QString& ControllerName, std::unique_ptr<TTimedItemController> Controller)
{
    // A controller already held under this name is replaced, together with its measurements.
    Items[ControllerName] = std::move(Controller);
}

void TTimerHolder::StartItemEntry(const QString& ControllerName, const QString& ItemEntryName, TKVBaseData* EntryData)
{
    auto It = Items.find(ControllerName);
    if (It == Items.end())
        It = Items.emplace(ControllerName, std::make_unique<TTimedItemController>()).first;
    It->second->StartItemEntry(ItemEntryName, EntryData);
}

void TTimerHolder::StopItemEntry(const QString& ControllerName, const QString& ItemEntryName, TKVBaseData* EntryData)
{
    if (auto It = Items.find(ControllerName); It != Items.end())
        It->second->StopItemEntry(ItemEntryName, EntryData);
}

void TTimerHolder::WriteFiles(const QString& Folder) const
{
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(Folder))
        throw EInOutError(QStringLiteral("Cannot create the folder \"%1\"").arg(Folder));
    // The first file that cannot be written ends the loop with an exception, and the controllers
    // after it are not written. The weather data goes to Timings_WeatherTimeseries.JSON.
    for (const auto& [Name, Controller] : Items)
        Controller->WriteEntryJSON(QDir(Folder).filePath(QStringLiteral("Timings_%1.JSON").arg(Name)));
}

// --- process-wide -------------------------------------------------------------------

bool TimingLogsEnabled() { return GTimingLogsEnabled; }
void SetTimingLogsEnabled(bool Enabled) { GTimingLogsEnabled = Enabled; }

TTimerHolder& GetTimerHolder()
{
    // Made on first use, and again on the first use after WriteEntryJSONs or FinalizeTimingLogs
    // has emptied the pointer.
    if (!GTimerHolder)
        GTimerHolder = std::make_unique<TTimerHolder>();
    return *GTimerHolder;
}

void TimingStartItemEntry(const QString& ControllerName, const QString& ItemEntryName, TKVBaseData* EntryData)
{
    if (GTimingLogsEnabled)
        GetTimerHolder().StartItemEntry(ControllerName, ItemEntryName, EntryData);
}

void TimingStopItemEntry(const QString& ControllerName, const QString& ItemEntryName, TKVBaseData* EntryData)
{
    if (GTimingLogsEnabled)
        GetTimerHolder().StopItemEntry(ControllerName, ItemEntryName, EntryData);
}

QString TimingLogFolder(const QString& RootWorkDir, const QString& ProjectFilename)
{
    // completeBaseName drops only the last extension: a project file Plant.v2.prj is logged under
    // Timer Logging/Plant.v2.
    return QDir(RootWorkDir).filePath(QStringLiteral("Timer Logging/") + QFileInfo(ProjectFilename).completeBaseName());
}

void WriteEntryJSONs(const QString& RootWorkDir, const QString& ProjectFilename)
{
    if (!GTimingLogsEnabled)
        return;
    // The measurements go with this load, written or not.
    std::unique_ptr<TTimerHolder> Holder = std::move(GTimerHolder);
    // Nothing measured means no holder, and then no folder or file is made.
    if (Holder)
        Holder->WriteFiles(TimingLogFolder(RootWorkDir, ProjectFilename));
}

void WriteEntryJSONs()
{
    if (!GTimingLogsEnabled)
        return;
    TQELVerReg* Reg = QELVerRegOrNil();
    WriteEntryJSONs(Reg ? Reg->RootWorkDirFromReg() : QString(), KVMainList().FCurFilename);
}

void RegisterTimingLogs()
{
    if (TQELVerReg* Reg = QELVerRegOrNil())
        GTimingLogsEnabled =
            Reg->AXReadBoolean(QStringLiteral("Experimental"), QStringLiteral("OutputTimingLogFiles"), false, true);
    TExtCondServices& Ext = ExtCondServices();
    // A hook that is already set is kept, so registering again does not replace it.
    if (!Ext.TimingLog)
        Ext.TimingLog = [](const QString& Group, const QString& Item, bool Start) {
            // The hook is installed even when the logs are off, so the switch is read at every
            // call and can be changed later. Returning here also saves the search by name below.
            if (!GTimingLogsEnabled)
                return;
            // Other groups are timed without entry data; for them only the times are recorded.
            TKVBaseData* Data = Group == WeatherControllerName ? TimingWeatherByName(Item) : nullptr;
            if (Start)
                TimingStartItemEntry(Group, Item, Data);
            else
                TimingStopItemEntry(Group, Item, Data);
        };
}

// Drops measurements not yet written without writing them.
void FinalizeTimingLogs() { GTimerHolder.reset(); }

}  // namespace kx
