// What the main window asks of the windows and services that other folders build
// (backstage, update check, command-file runs, diagram, quick-access bar, screen
// tips, the trading module, the data forms). Each folder fills its members when it
// registers; every member may stay empty, and the main window then leaves that step
// out (a start without those parts shows the window without them).
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>

class QColor;
class QWidget;

namespace kx {

class TKVMain;
class TKXMainForm;
class TKXDataMainWindowBase;

struct TMainFormServices {
    // --- first showing -----------------------------------------------------------------
    // The backstage view of the new user interface: set up on the window, opened at start.
    std::function<void(TKXMainForm& Form)> SetupBackstage;
    std::function<void(TKXMainForm& Form)> OpenBackstage;
    // The update check: its worker started at creation; the silent run of a "Test"
    // start; the automatic check (asks once whether to check automatically).
    std::function<void(TKXMainForm& Form)> StartUpdateCheck;
    std::function<void()> SilentUpdateRun;
    std::function<void()> AutomaticUpdateCheck;
    // The skin of the new user interface ("UI"/"KXSkinID").
    std::function<void(TKXMainForm& Form, const QString& SkinId)> LoadSkin;
    // The ribbon tabs of project identification, economy and external conditions take
    // their controls; the ribbon fields are refreshed from the data.
    std::function<void(TKXMainForm& Form)> AssignRibbonControls;
    std::function<void(TKXMainForm& Form)> RefreshRibbonFields;
    std::function<void(TKXMainForm& Form, const QString& IniName)> LoadQuickAccessBar;
    std::function<void(TKXMainForm& Form)> ApplyScreenTips;
    // --- the diagram -----------------------------------------------------------------
    std::function<void(TKVMain& Alt)> PrepareGraphical;    // before the first site is added
    std::function<void(TKVMain& Alt)> ArrangeGraphical;    // after it
    std::function<void(TKVMain& Alt)> CreateDiagram;       // components and connections
    std::function<void(bool aForceOverview)> ShowMainDiagram;
    // --- the data view ---------------------------------------------------------------
    // The data main window of an alternative, made for its tab (parent: the tab pages).
    // Empty: an empty page stands in (TKXDataMainWindowBase).
    std::function<TKXDataMainWindowBase*(TKVMain& Alt, TKXMainForm& Form, QWidget* Parent)> CreateDataMainWindow;
    // The alternative's data forms and reports go into its data main window.
    std::function<void(TKVMain& Alt, QWidget* DataMainWindow)> InsertDataForms;
    // A colour of the current skin by name ("ErrorColor", "GeneralText", ...); an
    // invalid colour (or no skin) leaves the window's own colour.
    std::function<QColor(const QString& Name)> SkinColor;
    // --- error and warning lists ---------------------------------------------------------
    // Opens the error list window (Warnings: the warnings); refreshes it when it is open.
    std::function<void(TKXMainForm& Form, bool Warnings)> ShowErrorList;
    std::function<void(TKXMainForm& Form)> RefreshErrorList;
    // --- reports ----------------------------------------------------------------------
    // A report button of the ribbon was clicked (the report's id in the report register).
    std::function<void(TKXMainForm& Form, int32_t ReportID)> OpenReport;
    // --- further instances --------------------------------------------------------------
    // Starts the program again with these arguments; empty: the program's own executable
    // is started detached.
    std::function<bool(const QStringList& Args)> LaunchInstance;
    // --- command files ---------------------------------------------------------------
    // Runs an XML command file with its mode word (the main window's side of the run).
    std::function<void(TKXMainForm& Form, const QString& XmlFile, const QString& ModeWord)> RunXMLCommandFile;
};
TMainFormServices& MainFormServices();

}  // namespace kx
