// Steps many journeys share, written as a person takes them.
#pragma once

#include "platform/rtl/DateUtils.h"
#include "tests/journeys/Person.h"

namespace kx::journey {

// A journey's text, as the program shows it (UTF-8 in the sources).
inline QString S(const char* Text) { return QString::fromUtf8(Text); }

// The data-protection policy of the first start read and accepted page by page.
void AcceptDataProtection(TPerson& P);
// The first start of a new user: the data-protection policy accepted, then the start
// page's "New".
void BeginNewProject(TPerson& P);
// The program closed with its window's close button (Alt+F4), its question answered and
// any offer to save declined.
void EndProgram(TPerson& P);
// The first day of the open project's calculation period, as the program has it.
TDateTime FirstDay(TPerson& P);

// A click on the ribbon tab of that caption, or on the leftmost enabled button of it (the
// ribbon's first group, not a group caption of the same text).
void ClickTab(TPerson& P, const QString& Text);
void ClickButton(TPerson& P, const QString& Text);
// The planning period set to Years in the external-conditions window of Project Setup;
// waits until the program has brought the series up to it and its ribbon answers again.
void PlanYears(TPerson& P, const QString& Years);
// "Calculate" on the Home tab, without waiting for the run.
void StartCalculation(TPerson& P);
// The text of the field labelled Label in the ribbon group of that caption on the shown
// tab, read from the group's drop-down while the group is collapsed.
QString RibbonFieldText(TPerson& P, const QString& Group, const QString& Label);
// "Calculate" on the Home tab; waits until the run's notice or its results show and gives
// the notice's text (empty without one).
QString Calculate(TPerson& P);
// The annual energy-conversion report opened from the Reports tab and copied with its
// "Edit" menu's "Copy as Data"; gives the copied text, its preview closed again.
QString CopyAnnualReport(TPerson& P);
// The same for the report of the Reports tab's button Button; its screenshot is Shot.
QString CopyReport(TPerson& P, const QString& Button, const QString& Shot);
// The project saved with Home > "Save as" under File (a full path), replacing one there.
void SaveProjectAs(TPerson& P, const QString& File);
// The open project closed with Home > "Close" and File (a full path) opened with Home > "Open".
void ReopenProject(TPerson& P, const QString& File);
// A plant's first steps in a new project: the hourly spot price "Spot price" (symbol
// SPOT, EUR/MWh) imported from Csv with the time-series editor's Paste Wizard; the
// resource "Gas" with the market the program offers for it ("Gas Market"); the day-ahead
// market "Dayahead" of electricity on the spot price.
void AddSpotSeries(TPerson& P, const QString& Csv);
// The same series' editor with the imported values, before its OK.
void ImportSpotSeries(TPerson& P, const QString& Csv);
void AddGasAndItsMarket(TPerson& P);
void AddDayAhead(TPerson& P);
// A copy of the example project Name in the journey's output folder: journeys that run at
// once do not open one file together (the second would be asked about the first's lock).
QString ExampleCopy(TPerson& P, const QString& Name);
// The same into the folder Dir, before the program starts; empty when it cannot be made.
QString ExampleCopyIn(const QString& Dir, const QString& Name);
// The start page's "Open", the file named in the dialog.
void OpenProject(TPerson& P, const QString& File);
// The middle of the shown list of a folder's items (a row below a category of the category
// list, the trading set-up's "Traded units"): a right click there opens the folder's menu.
QPoint FolderItemList(TPerson& P);
// Every window whose title starts with Title closed with its close key (Alt+F4).
void CloseWindows(TPerson& P, const QString& Title);
// The text of the message box (question) in front, read before its button Button is
// clicked.
QString Answer(TPerson& P, const QString& Button);

}  // namespace kx::journey
