// Timing logs for developers who tune the project load: callers start and stop named
// entries of named controllers, every stop adds one measurement, and at the end of a
// load every controller is written as one JSON file into
// <work-folder root>/Timer Logging/<project name>/Timings_<controller>.JSON, after which
// the measurements are discarded. Off unless the registry switch
// "Experimental"/"OutputTimingLogFiles" is on (read once at start-up).
//
// Times come from a monotonic clock in whole milliseconds, so a step across midnight
// or a clock change measures what it took. Main thread only.
#pragma once

#include <QtCore/QString>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kx {

class TKVBaseData;
class TReferenceRegistry;

// Writes the timing files' JSON: objects and arrays indented by two blanks, or, inside
// a compact scope, on one line.
class TTimingJsonWriter {
public:
    void BeginArray();
    void EndArray();
    void BeginObject();
    void EndObject();
    void Key(const QString& Name);
    void Value(const QString& Text);
    void Value(double Number);
    void Value(bool Flag);
    // The next object or array and everything inside it on one line.
    void SetCompactNext() { FCompactNext = true; }
    const std::string& Text() const { return FText; }

private:
    struct TScope {
        bool Compact = false;
        bool Empty = true;
    };
    void BeforeValue();
    void Open(char C);
    void Close(char C);
    void NewLine(size_t Depth);
    std::string FText;
    std::vector<TScope> FScopes;
    bool FAfterKey = false;
    bool FCompactNext = false;
};

class TSerialzableLogItem {
public:
    virtual ~TSerialzableLogItem() = default;
    QString DataName;
    void addItemToWriter(TTimingJsonWriter& JSWriter) const;
    virtual void WriteProperties(TTimingJsonWriter& JSWriter) const = 0;
};

class TSerialTimedItem : public TSerialzableLogItem {
public:
    struct TEntryItem {
        double Time = 0;  // milliseconds
        // What the entry's data said at the stop (weather series: the flags below).
        bool HasSeriesFacts = false;
        bool ModifiedInAlternative = false;
        bool IsFunction = false;
        bool ContainsModifiedChildren = false;
        bool InOwnAlternative = false;  // an alternative holds this very series
    };

    void WriteProperties(TTimingJsonWriter& JSWriter) const override;
    virtual void WriteEntryData(TTimingJsonWriter& JSWriter, const TEntryItem& Data) const;
    // Adds the time since the last start; a stop without a start is ignored.
    virtual void StopEntry(TKVBaseData* EntryData);
    // A second start before a stop replaces the start time.
    void StartEntry();

    double TotalLoadingTime = 0;
    std::vector<TEntryItem> UpdateEntries;

protected:
    void WriteTotalAndEntries(TTimingJsonWriter& JSWriter) const;
    // Records the stop of one measurement of Elapsed milliseconds (tests drive it).
    TEntryItem& AddEntry(double Elapsed);

private:
    std::chrono::steady_clock::time_point FStart;
    bool FStarted = false;
};

class TTimedSerialWeatherItem : public TSerialTimedItem {
public:
    QString FuncFormular;
    void WriteProperties(TTimingJsonWriter& JSWriter) const override;
    void WriteEntryData(TTimingJsonWriter& JSWriter, const TEntryItem& Data) const override;
    // The series' facts are taken at the stop: the entry keeps no reference to a series
    // that a later update may free.
    void StopEntry(TKVBaseData* EntryData) override;
};

class TTimedItemController {
public:
    virtual ~TTimedItemController() = default;
    virtual std::unique_ptr<TSerialTimedItem> GenerateItemEntry(const QString& ItemEntryName, TKVBaseData* EntryData);
    void StartItemEntry(const QString& ItemEntryName, TKVBaseData* EntryData);
    void StopItemEntry(const QString& ItemEntryName, TKVBaseData* EntryData);
    // The controller's file: one array of the items' objects and a line break.
    void WriteEntryJSON(const QString& Filename) const;
    std::string EntryJSON() const;
    std::map<QString, std::unique_ptr<TSerialTimedItem>> Items;
};

class TTimedSerialWeatherItemController : public TTimedItemController {
public:
    std::unique_ptr<TSerialTimedItem> GenerateItemEntry(const QString& ItemEntryName, TKVBaseData* EntryData) override;
};

class TTimerHolder {
public:
    TTimerHolder();
    void AddController(const QString& ControllerName, std::unique_ptr<TTimedItemController> Controller);
    // A controller that does not exist yet is made (a plain one).
    void StartItemEntry(const QString& ControllerName, const QString& ItemEntryName, TKVBaseData* EntryData = nullptr);
    void StopItemEntry(const QString& ControllerName, const QString& ItemEntryName, TKVBaseData* EntryData = nullptr);
    // Writes every controller into Folder (made with its parents); raises
    // EInOutError when the folder or a file cannot be written.
    void WriteFiles(const QString& Folder) const;
    std::map<QString, std::unique_ptr<TTimedItemController>> Items;
};

// The switch, read at start-up (RegisterTimingLogs); tests may set it.
bool TimingLogsEnabled();
void SetTimingLogsEnabled(bool Enabled);

// The process-wide holder, made on first use with the controller "WeatherTimeseries".
TTimerHolder& GetTimerHolder();
// With the switch on: the holder's StartItemEntry/StopItemEntry; nothing otherwise.
void TimingStartItemEntry(const QString& ControllerName, const QString& ItemEntryName, TKVBaseData* EntryData = nullptr);
void TimingStopItemEntry(const QString& ControllerName, const QString& ItemEntryName, TKVBaseData* EntryData = nullptr);
// The folder of a project's timing files below a work-folder root.
QString TimingLogFolder(const QString& RootWorkDir, const QString& ProjectFilename);
// With the switch on: writes every controller for the current project below the
// settings' work-folder root and starts a fresh holder (also when writing fails, whose
// error is raised). Nothing with the switch off. The load calls it at its end.
void WriteEntryJSONs();
void WriteEntryJSONs(const QString& RootWorkDir, const QString& ProjectFilename);

// Whether an item that Series refers to (through its alternative's reference registry,
// following function series) is modified in its alternative; a cycle of function
// series ends the walk.
bool TimingSeriesContainsModifiedChildren(const TKVBaseData& Series, const TReferenceRegistry& Refs);

// Reads the switch (writing its default when missing), installs the time series'
// timing hook; FinalizeTimingLogs frees the holder.
void RegisterTimingLogs();
void FinalizeTimingLogs();

}  // namespace kx
