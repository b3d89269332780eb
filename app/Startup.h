// The program's start-up: the units' initialisation in their fixed order, the
// main block and the first steps of the main window, and the shutdown.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kx {

class TKXVerRegUnit;
class TLocalizer;

// Each unit of the program that has work to do at start-up registers it here
// and is finalised in reverse order when the program ends.
class TUnitList {
public:
    using TFinalizer = std::function<void()>;
    void Add(const QString& name, TFinalizer finalize);
    const QStringList& Names() const { return FNames; }
    void FinalizeAll();
    ~TUnitList() { FinalizeAll(); }

private:
    QStringList FNames;
    std::vector<TFinalizer> FFinalizers;
};

class TStartup {
public:
    // Where event lines go until the event message log exists.
    using TEventSink = std::function<void(const QString& line)>;

    explicit TStartup(TEventSink sink = {});
    ~TStartup();

    // Step 1: the initialisation of every unit, in order.
    void InitUnits();
    // The main block: the memory-leak settings, the application's title, the choice of
    // the trading module and the start line; then MainLoop (the main window and the
    // message loop) when there is one. Returns the exit code.
    using TMainLoop = std::function<int(TStartup&)>;
    int Run(const TMainLoop& MainLoop = {});

    // The foundation's windows behind the core's dialog, status, cursor and clipboard
    // hooks, registered at their place in the foundation's order; set by the program's
    // windows layer before InitUnits (empty: headless answers).
    std::function<void(TUnitList& Units)> FoundationWindows;
    // The core units of the folders that build on this one (the trading set-up, the
    // market data providers, the online data client), registered after the result views
    // and before the printed reports; set by the program's composition root before
    // InitUnits (empty: a start-up of the lower folders alone).
    std::function<void(TUnitList& Units)> UpperCoreUnits;

    const TUnitList& Units() const { return FUnits; }
    // The windows layer adds its units after InitUnits; they finalise first.
    TUnitList& UnitList() { return FUnits; }
    bool ReportMemoryLeaksOnShutdown() const { return FReportLeaks; }
    QString MemoryLeakLogFileName() const { return FLeakLogFileName; }
    QString ApplicationTitle() const { return FApplicationTitle; }
    bool TradingModuleIsMainApplication() const { return FTrading; }

private:
    void RegisterFoundation();
    void RegisterFormula();
    void RegisterDocument();
    void RegisterTimeseries();
    void RegisterSites();
    void RegisterUnits();
    void RegisterEconomy();
    void RegisterBridge();
    void RegisterCalcRun();
    void RegisterResults();
    void RegisterPrintedReports();
    void RegisterMainWindowUnits();

    TEventSink FSink;
    TUnitList FUnits;
    std::unique_ptr<TKXVerRegUnit> FVerReg;
    std::unique_ptr<TLocalizer> FLocalizer;
    QString FApplicationTitle;
    bool FTrading = false;
    bool FReportLeaks = false;
    QString FLeakLogFileName;
};

// True when the command line selects the trading module as main application:
// the switch "kmarkt", or a last parameter that names an existing file whose
// name contains ".kmp".
bool TradingModuleRequested();

}  // namespace kx
