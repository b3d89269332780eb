// WARNING: The following file is written by machine, DO NOT use it!
// If you wish to add tips to this file use the systems from RibbonScreentipData
// and the Dev ribbon. Screentips for the ribbon SHOULD NOT be manually added here.
#include "app/ui/RibbonScreentipStrings.h"

#include <QtCore/QCoreApplication>

namespace kx {

namespace {

// Each entry has three constants with the untranslated text. QT_TRANSLATE_NOOP only marks a text
// for Qt's translation tools and yields the literal unchanged; the translation itself waits until
// tipStrings() runs. The context named here must equal the one passed to translate() there, or no
// translation is found and the English text shows.
const char* const bbtSave_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Save");
// The description is the middle band. For bbtSave the tool tip is "Save" in bold, a line break,
// "Save the project", a horizontal rule and "Click to save" in italics.
const char* const bbtSave_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Save the project");
// The footer is the last band and comes after a rule; an empty footer would leave out the rule as
// well.
const char* const bbtSave_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Click to save");
// The part before "_HeaderStr" is the key: an item whose object name is exactly bbtClose gets this
// entry, as the search for "bbtClose_tip" is case-sensitive.
const char* const bbtClose_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Close");
const char* const bbtClose_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Close the project");
const char* const bbtClose_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Click to close");
// A new entry needs changes in three places that must agree: these constants, the struct that
// groups them and the row in tipStrings(). StringFileSource writes all three from one tip, which
// keeps them in step.
const char* const bbtQAOptimiser_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Optimiser");
const char* const bbtQAOptimiser_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Open the capacity optimiser of the current alternative");
// A question mark is ordinary text to the code, so the tip ends with a rule and an italic "?".
// Only an empty string would suppress the footer.
const char* const bbtQAOptimiser_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Header and description are independent bands; changing the header alters neither the key nor the
// caption on the button.
const char* const bbtProductionGraphic_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Production (graphic)");
const char* const bbtProductionGraphic_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Show the production of the plant as a graphic");
const char* const bbtProductionGraphic_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The header is a plain tip text and not used for matching, so it may equal the headers of other
// entries without confusion.
const char* const bbtQACalculate_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate");
const char* const bbtQACalculate_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate the current alternative and show its first report");
// Same source text as the footer of bbtCalculateAll. Qt finds translations by context and source
// text, so both footers share one translation.
const char* const bbtQACalculate_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Click to calculate");
const char* const bbtCalculateAll_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate all");
// The comma is harmless with the default separator, since the import splits a row at ";". Texts in
// this table hold neither a semicolon nor a double quote, the two characters the CSV reader gives
// a meaning to.
const char* const bbtCalculateAll_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate every alternative of the project, from the reference on");
const char* const bbtCalculateAll_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Click to calculate");
// The key has no common prefix with its neighbours; none is needed, as names are compared whole.
const char* const autoArrangeBarButton_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Auto arrange");
const char* const autoArrangeBarButton_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Arrange the components of the diagram automatically");
const char* const autoArrangeBarButton_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
const char* const showLabelsButton_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Show labels");
// The apostrophe needs no escape in a C++ string, and CppLiteral writes it through unchanged.
const char* const showLabelsButton_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Show or hide the labels of the diagram's components");
const char* const showLabelsButton_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Reached through an alias: the command is named acResetGUI, and TableKeyOfItem() leads from there
// to this key. Renaming the entry means changing the alias too.
const char* const bbtResetGUI_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Reset GUI");
const char* const bbtResetGUI_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Reset the graphical user interface of the diagram");
const char* const bbtResetGUI_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Each of these texts is one line. A line feed in a description would be written as \n in this
// source and shown as a line break in the tool tip.
const char* const zoomToFitBarButton_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Zoom to fit");
const char* const zoomToFitBarButton_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Zoom the diagram so that all of it fits into the window");
const char* const zoomToFitBarButton_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The key names an item that need not be a button. For an edit item or a label the tip is set on
// the widget itself, as there is no default action to carry it.
const char* const zoomEdit_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Zoom");
const char* const zoomEdit_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The zoom of the diagram in percent");
const char* const zoomEdit_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// A changed text loses its existing translation, because the English source is the lookup key;
// until it is translated again the new English text shows.
const char* const addNewBarButton_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Add new");
const char* const addNewBarButton_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Add a new component to the diagram");
const char* const addNewBarButton_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Shown for whichever item has this object name, on the ribbon, the quick access bar or a toolbar,
// as all of them are matched by the same ApplyTo.
const char* const copyBarButton_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Copy");
const char* const copyBarButton_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Copy the selected components");
const char* const copyBarButton_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// If no item has an entry's name, the entry does nothing: the walk goes over the items and looks
// up their names, never the other way round.
const char* const deleteBarButton_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Delete");
const char* const deleteBarButton_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Delete the selected components");
const char* const deleteBarButton_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// In the CSV file this text goes into the fifth column, after the quoted description, so a header
// can be edited there without touching the description.
const char* const copyAsBitmapBarButton_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Copy as bitmap");
const char* const copyAsBitmapBarButton_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Copy the diagram to the clipboard as a picture");
const char* const copyAsBitmapBarButton_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Header "Save" again, but here for the layout of the diagram, while bbtSave is about the project.
// The header's translation is shared with bbtSave; the descriptions are translated separately.
const char* const saveBarButton_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Save");
const char* const saveBarButton_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Save the diagram's layout");
const char* const saveBarButton_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Pairs with saveBarButton above: one entry speaks of saving the diagram's layout, the other of
// loading one.
const char* const loadBarButton_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Load");
const char* const loadBarButton_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Load a layout of the diagram");
const char* const loadBarButton_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The header is shorter than what the key suggests. That is allowed, as the key serves only to
// find the entry.
const char* const showSiteOverviewBarButton_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Site overview");
const char* const showSiteOverviewBarButton_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Show the overview of all sites");
const char* const showSiteOverviewBarButton_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The description says what the item shows, not what a click does. The code makes no difference
// between the two styles.
const char* const cbSiteSelection_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Site");
const char* const cbSiteSelection_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The site whose diagram is shown");
const char* const cbSiteSelection_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The spelling of the key has to stay as it is: the alias table leads from acDraftComparision to
// exactly this name, and a corrected spelling here alone would leave the command without a tip.
const char* const bbtDraftComparision_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Draft comparison");
// The visible texts are free to differ from the key's spelling, since only the key takes part in
// the search.
const char* const bbtDraftComparision_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Draft comparison of the key financial figures of the alternatives");
const char* const bbtDraftComparision_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The colon in the description below is plain text; nothing in the lookup or in the CSV reader
// gives it a meaning.
const char* const bcbCalcModule_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Module");
const char* const bcbCalcModule_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The calculation module: which parts of the plant and its economy are calculated");
const char* const bcbCalcModule_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The command for this entry is named acOpenProjectIDMeta, which has no letters in common order
// with the key; only the alias table connects the two.
const char* const bbtMetaData_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Meta data");
const char* const bbtMetaData_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Edit the meta data of the project");
const char* const bbtMetaData_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The header "Calculation period" is used by three entries, deFromDate, bcbToDate and deToDate,
// and has one translation. What tells them apart for the user is the description.
const char* const deFromDate_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculation period");
const char* const deFromDate_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The first day of the calculation period");
const char* const deFromDate_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// This entry and the two after it all deal with holidays, yet each is found on its own; there is
// no grouping in the table beyond the order of the rows.
const char* const bcbHolidays_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Holidays");
const char* const bcbHolidays_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The holiday calendar of the external conditions");
const char* const bcbHolidays_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The description separates the region from the calendar named in the entry before, so the two
// should be reworded together.
const char* const bcbHolidayArea_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Holiday area");
const char* const bcbHolidayArea_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The region whose holidays are used");
const char* const bcbHolidayArea_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Unlike the two entries before it, this one describes an action. Like them it refers to the
// external conditions or their holidays, and shares no text with them except the footer.
const char* const bbtEditHolidays_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Edit holidays");
const char* const bbtEditHolidays_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Edit the holidays of the external conditions");
const char* const bbtEditHolidays_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Covers both forms of the setting, a length or an end, while deToDate below speaks only of the
// last day.
const char* const bcbToDate_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculation period");
const char* const bcbToDate_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The length or the end of the calculation period");
const char* const bcbToDate_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Completes the period begun with deFromDate: first day there, last day here. A change of wording
// should be made in both.
const char* const deToDate_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculation period");
const char* const deToDate_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The last day of the calculation period");
const char* const deToDate_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The text applies to the time series of the whole project, so it should not be worded as a
// setting of one alternative.
const char* const bcbTimeZone_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Time zone");
const char* const bcbTimeZone_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The time zone of the project's time series");
const char* const bcbTimeZone_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// A short description is enough for a full tip; only an empty description would drop the middle
// band.
const char* const bcbCurrency_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Currency");
const char* const bcbCurrency_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The currency of the project");
const char* const bcbCurrency_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The unit, percent, stands only in the description. The tool tip is the place where the user can
// read it, as the header leaves it out.
const char* const spnDiscount_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Discount rate");
const char* const spnDiscount_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The discount rate of the economic calculation in percent");
const char* const spnDiscount_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The header says "Inflation" although the key reads differently. The visible texts describe the
// item; the key must still equal the item's object name.
const char* const bcbInterest_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Inflation");
const char* const bcbInterest_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The index used for the inflation of prices");
const char* const bcbInterest_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The header is written with capitals, "Define Key Figures", whereas bbtKeyFigures has "Key
// figures". These are different source texts and are translated separately.
const char* const bbtEcoKeyFigures_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Define Key Figures");
const char* const bbtEcoKeyFigures_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Choose the economic key figures to show");
const char* const bbtEcoKeyFigures_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Three entries, this one, lbCashAccountDate and ceCashAccount, carry the same texts, because each
// item is matched by its own name. To change the tip for all of them, change it three times.
const char* const cxBarEditItem14_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Cash account");
const char* const cxBarEditItem14_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The balance of the cash account at its date");
const char* const cxBarEditItem14_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Second of the three cash account entries. It needs no translation of its own, since context and
// source text are those of the entry before.
const char* const lbCashAccountDate_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Cash account");
const char* const lbCashAccountDate_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The balance of the cash account at its date");
const char* const lbCashAccountDate_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Third of the cash account entries. If its text is changed alone, this item shows a different tip
// from the other two and needs a new translation.
const char* const ceCashAccount_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Cash account");
const char* const ceCashAccount_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The balance of the cash account at its date");
const char* const ceCashAccount_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Shares its texts with spnAnulIntPos, so both items show the same tip.
const char* const cxBarEditItem15_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Interest paid");
const char* const cxBarEditItem15_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The annual interest paid on a positive cash balance in percent");
const char* const cxBarEditItem15_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The counterpart for a negative balance is spnAnulIntNeg. The two descriptions differ in "paid on
// a positive" and "charged on a negative", which is what the user has to tell apart.
const char* const spnAnulIntPos_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Interest paid");
const char* const spnAnulIntPos_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The annual interest paid on a positive cash balance in percent");
const char* const spnAnulIntPos_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Shares its texts with spnAnulIntNeg, in the same way as the pair for interest paid.
const char* const cxBarEditItem16_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Interest charged");
const char* const cxBarEditItem16_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The annual interest charged on a negative cash balance in percent");
const char* const cxBarEditItem16_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Keep this text equal to that of cxBarEditItem16 when either is edited; nothing in the code
// compares them.
const char* const spnAnulIntNeg_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Interest charged");
const char* const spnAnulIntNeg_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The annual interest charged on a negative cash balance in percent");
const char* const spnAnulIntNeg_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The key must keep this spelling, as it has to equal the object name of the item letter for
// letter.
const char* const bcbProjectMeassuringUnits_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Measuring units");
const char* const bcbProjectMeassuringUnits_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The measuring units the project shows its figures in");
const char* const bcbProjectMeassuringUnits_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Same texts as bcbProjectMeassuringUnits. The number at the end of the key is part of the name
// and has no meaning for the lookup.
const char* const cxBarEditItem13_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Measuring units");
const char* const cxBarEditItem13_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The measuring units the project shows its figures in");
const char* const cxBarEditItem13_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The description names the kind of problem solved, mixed-integer optimisation, as does the one of
// bbtMilpSettings; the two belong to the same subject and should use the same term.
const char* const bcbSolver_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Solver type");
const char* const bcbSolver_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The solver used for the mixed-integer optimisation");
const char* const bcbSolver_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The tip does not follow the state of the item: the same text shows whether the option is on or
// off.
const char* const bchbPrivateWire_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Private wire");
const char* const bchbPrivateWire_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate the plant with a private electricity wire");
const char* const bchbPrivateWire_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Same texts as bchbIgnoreWarn further down, with the two entries for the calculation time between
// them. Both have to be edited to keep the tips equal.
const char* const FillerLabelIgnore8_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Ignore warnings");
const char* const FillerLabelIgnore8_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate even when the data check gives warnings");
const char* const FillerLabelIgnore8_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The limit is in seconds and holds for one period, not for the whole calculation; the description
// is where the user learns both.
const char* const lbMaxCalcTime_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Max calc. time");
const char* const lbMaxCalcTime_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The longest time in seconds the solver may take for one period");
const char* const lbMaxCalcTime_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Repeats the texts of lbMaxCalcTime, so pointing at either item gives the same explanation.
const char* const spnMaxCalcTime_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Max calc. time");
const char* const spnMaxCalcTime_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The longest time in seconds the solver may take for one period");
const char* const spnMaxCalcTime_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Partner of FillerLabelIgnore8 above. Since the source texts are identical, a translator sees
// them once.
const char* const bchbIgnoreWarn_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Ignore warnings");
const char* const bchbIgnoreWarn_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate even when the data check gives warnings");
const char* const bchbIgnoreWarn_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The gap is given as relative and in percent; the header alone says neither, so both words should
// survive a rewording.
const char* const lbGap_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Gap");
const char* const lbGap_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The relative gap in percent at which the solver stops");
const char* const lbGap_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Repeats the texts of lbGap under a second key, because the search by name finds only one item
// name per entry.
const char* const ceGap_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Gap");
const char* const ceGap_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The relative gap in percent at which the solver stops");
const char* const ceGap_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The abbreviation appears only in the header, and the description spells out what it is about.
const char* const bbtMilpSettings_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "MILP Settings");
const char* const bbtMilpSettings_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Open the settings of the mixed-integer solvers");
const char* const bbtMilpSettings_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// First of a pair with bcbCalcLength. A calculation step is not the optimisation period of
// cxBarEditItem9, and the wording "one calculation step" keeps them apart.
const char* const cxBarEditItem8_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculation step");
const char* const cxBarEditItem8_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The length of one calculation step");
const char* const cxBarEditItem8_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Same texts as cxBarEditItem8, found under the name of the other item.
const char* const bcbCalcLength_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculation step");
const char* const bcbCalcLength_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The length of one calculation step");
const char* const bcbCalcLength_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The header is a short form and the description gives the condition for the warning, so the
// description should not be emptied: the import skips rows whose description is empty.
const char* const bchbAsyncWarn_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Async warning");
const char* const bchbAsyncWarn_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Warn when time series are not in step with the calculation");
const char* const bchbAsyncWarn_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// First of a pair with bcbOptimisationPeriod. Both descriptions speak of the length of one period,
// in parallel with the calculation step above.
const char* const cxBarEditItem9_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Optimisation period");
const char* const cxBarEditItem9_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The length of one optimisation period");
const char* const cxBarEditItem9_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Same texts as cxBarEditItem9. A translation made for one of them serves this entry too.
const char* const bcbOptimisationPeriod_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Optimisation period");
const char* const bcbOptimisationPeriod_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The length of one optimisation period");
const char* const bcbOptimisationPeriod_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// "Period" in the description is the same term as in the two entries before; a translation should
// use the same word in all three.
const char* const bchbTransStorage_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Transfer storage");
const char* const bchbTransStorage_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Carry the storage content over from one period to the next");
const char* const bchbTransStorage_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// First of a pair with spnExtendDays. The unit, days, is found only in the description.
const char* const cxBarEditItem10_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Extend time series");
const char* const cxBarEditItem10_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The days by which time series are extended past the calculation period");
const char* const cxBarEditItem10_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Same texts as cxBarEditItem10 under a second item name.
const char* const spnExtendDays_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Extend time series");
const char* const spnExtendDays_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The days by which time series are extended past the calculation period");
const char* const spnExtendDays_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The header is an abbreviated caption, and the longer wording in the description makes clear that
// the time is given for each calculation.
const char* const bchbShowCalcTime_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Show calc time");
const char* const bchbShowCalcTime_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Show the time each calculation took");
const char* const bchbShowCalcTime_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The header "Process heat" occurs again in bchbProcHeat, with another description. The headers
// share a translation, the descriptions do not.
const char* const bchbProcessHeat_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Process heat");
const char* const bchbProcessHeat_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate process heat");
const char* const bchbProcessHeat_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// "Start up" as header and "start-up" in the description are separate source texts, so each needs
// its own translation.
const char* const bchbStartUp_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Start up");
const char* const bchbStartUp_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate the start-up of the units");
const char* const bchbStartUp_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Fuel production here and the fuel demand of bchbFuel are different entries; the words
// "production" and "demand" carry the difference.
const char* const bchbFuelProduction_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Fuel production");
const char* const bchbFuelProduction_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate the production of fuels");
const char* const bchbFuelProduction_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// A single-line description such as this is exported between two quotes on one line, which the
// import takes as complete without looking at the next line.
const char* const bchbFixedPeriods_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Fixed periods");
const char* const bchbFixedPeriods_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate with fixed operation periods");
const char* const bchbFixedPeriods_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The description names the German law, the header does not; in a translated program the
// description is the band that keeps the reference clear.
const char* const bchbGerCHPLaw_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "CHP law");
const char* const bchbGerCHPLaw_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate the payments of the German CHP law");
const char* const bchbGerCHPLaw_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The header and the description use different words, "transmission" and "transmissions", and are
// looked up as two unrelated source texts.
const char* const bchbHydraulicTrans_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Hydraulic transmission");
const char* const bchbHydraulicTrans_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate the hydraulics of the transmissions");
const char* const bchbHydraulicTrans_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Begins five entries with the same pattern, from heat to fuel, each saying "Calculate the ...
// demand". They are independent texts, so a change of the pattern has to be made in each.
const char* const bchbHeat_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Heat");
const char* const bchbHeat_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate the heat demand");
const char* const bchbHeat_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Not the same as bchbProcessHeat: this key and description stand for the demand. As names are
// compared whole, the similar keys cannot be mixed up by the search.
const char* const bchbProcHeat_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Process heat");
const char* const bchbProcHeat_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate the process heat demand");
const char* const bchbProcHeat_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Follows the pattern of the demand entries; its question-mark footer shares one translation with
// every other footer of that text.
const char* const bchbCooling_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Cooling");
const char* const bchbCooling_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate the cooling demand");
const char* const bchbCooling_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The adjective-free form "electricity demand" matches the other demand entries, which makes the
// five tips read alike.
const char* const bchbElectricity_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Electricity");
const char* const bchbElectricity_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate the electricity demand");
const char* const bchbElectricity_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Last of the demand entries; the production side is described by bchbFuelProduction.
const char* const bchbFuel_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Fuel");
const char* const bchbFuel_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Calculate the fuel demand");
const char* const bchbFuel_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Belongs to the item bbtnOperationStrategy, which the alias table leads here. It describes
// editing the strategy, while the entry bbtOperationStrategy, one letter away from that item's
// name, describes the report.
const char* const bbtOperationalStrat_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Operation strategy");
const char* const bbtOperationalStrat_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Edit the operation strategy of the plant");
const char* const bbtOperationalStrat_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The text refers to the reference alternative, as do those of bbtCalculateAll and
// chbTSAllowCopyRef, so the term should be translated the same way in all three.
const char* const bchbSyncWithRef_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Synchronized");
const char* const bchbSyncWithRef_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Keep the settings of this alternative the same as the reference's");
const char* const bchbSyncWithRef_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The energy reports come in three forms, annual, summary and monthly, followed later by the same
// three for environment and cash flow. The parallel wording is kept by hand, entry by entry.
const char* const bbtEnergyAnnual_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Energy annual");
const char* const bbtEnergyAnnual_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The annual energy conversion report");
const char* const bbtEnergyAnnual_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// "Over all years" is what marks a summary in these report tips; the annual and monthly
// descriptions leave it out.
const char* const bbtEnergySummary_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Energy summary");
const char* const bbtEnergySummary_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The summary of the energy conversion over all years");
const char* const bbtEnergySummary_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Differs from the annual entry in a single word of the description, which is enough to make it a
// separate text for translation.
const char* const bbtEnergyMonthly_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Energy monthly");
const char* const bbtEnergyMonthly_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The monthly energy conversion report");
const char* const bbtEnergyMonthly_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// This key begins with "bbtn", unlike those around it. It must be kept, since a lookup of
// "bbtProductionPlan_tip" would not find this entry.
const char* const bbtnProductionPlan_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Production plan");
const char* const bbtnProductionPlan_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The production plan of the units");
const char* const bbtnProductionPlan_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Starts the three environment reports, worded like the energy ones.
const char* const bbtEnvironmentAnnual_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Environment annual");
const char* const bbtEnvironmentAnnual_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The annual environment report");
const char* const bbtEnvironmentAnnual_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The summary text speaks of "the environment report over all years", following the summary
// pattern of the energy report.
const char* const bbtEnvironmentSummary_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Environment summary");
const char* const bbtEnvironmentSummary_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The summary of the environment report over all years");
const char* const bbtEnvironmentSummary_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Last of the environment reports; the next entry changes to cash flow.
const char* const bbtEnvironmentMonthly_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Environment monthly");
const char* const bbtEnvironmentMonthly_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The monthly environment report");
const char* const bbtEnvironmentMonthly_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The header says "Cash flow annual" while the key has only "Cash"; the key is bound to the item's
// name, the header is not.
const char* const bbtCashAnnual_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Cash flow annual");
const char* const bbtCashAnnual_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The annual cash flow report");
const char* const bbtCashAnnual_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Same pattern as the other summaries, here for the cash flow.
const char* const bbtCashSummary_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Cash flow summary");
const char* const bbtCashSummary_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The summary of the cash flow over all years");
const char* const bbtCashSummary_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Closes the nine report entries formed from three subjects and three time spans.
const char* const bbtCashMonthly_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Cash flow monthly");
const char* const bbtCashMonthly_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The monthly cash flow report");
const char* const bbtCashMonthly_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The key figures of one investment; the comparison between alternatives is the entry
// bbtCompKeyFigures.
const char* const bbtKeyFigures_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Key figures");
const char* const bbtKeyFigures_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The key figures of the investment");
const char* const bbtKeyFigures_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// First of three comparison entries. Their descriptions end with "of the alternatives", which
// distinguishes them from the reports on a single one.
const char* const bbtCompEnergy_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Compare energy");
const char* const bbtCompEnergy_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Compare the energy conversion of the alternatives");
const char* const bbtCompEnergy_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The comparison counterpart of the cash flow reports above.
const char* const bbtCompCashFlow_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Compare cash flow");
const char* const bbtCompCashFlow_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Compare the cash flow of the alternatives");
const char* const bbtCompCashFlow_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Shares the words "key figures" with bbtKeyFigures but neither header nor description as a whole,
// so nothing of the translation is reused.
const char* const bbtCompKeyFigures_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Compare key figures");
const char* const bbtCompKeyFigures_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Compare the key figures of the alternatives");
const char* const bbtCompKeyFigures_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Here the summary comes before the annual statement, the reverse of the energy reports. The order
// has no effect, because the search is by name.
const char* const bbtIncomeStatementSummary_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Income statement summary");
const char* const bbtIncomeStatementSummary_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The summary of the income statement over all years");
const char* const bbtIncomeStatementSummary_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// This key is the beginning of bbtIncomeStatementSummary. The search compares whole names, so the
// longer one is never returned for the shorter.
const char* const bbtIncomeStatement_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Income statement");
const char* const bbtIncomeStatement_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The annual income statement");
const char* const bbtIncomeStatement_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Follows the income statement pair in both order and wording.
const char* const bbtBalanceSheetSummary_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Balance sheet summary");
const char* const bbtBalanceSheetSummary_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The summary of the balance sheet over all years");
const char* const bbtBalanceSheetSummary_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// As with the income statement, the shorter key stands for the annual report and the description
// says so.
const char* const bbtBalanceSheet_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Balance sheet");
const char* const bbtBalanceSheet_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The annual balance sheet");
const char* const bbtBalanceSheet_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The report on the operation strategy. Its header equals that of bbtOperationalStrat, where the
// strategy is edited, so only the descriptions tell the two tips apart.
const char* const bbtOperationStrategy_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Operation strategy");
const char* const bbtOperationStrategy_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The report of the operation strategy");
const char* const bbtOperationStrategy_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Pairs with bbtReportEconomic; the two descriptions differ only in the kind of assumptions.
const char* const bbtReportTechnical_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Technical assumptions");
const char* const bbtReportTechnical_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The report of the technical assumptions");
const char* const bbtReportTechnical_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The economic half of the pair begun with the technical assumptions.
const char* const bbtReportEconomic_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Economic assumptions");
const char* const bbtReportEconomic_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The report of the economic assumptions");
const char* const bbtReportEconomic_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Speaks of the report of the diagram, not of the diagram window itself, which the layout entries
// further up deal with.
const char* const bbtGraphicalLayout_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Graphical layout");
const char* const bbtGraphicalLayout_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The report of the plant's diagram");
const char* const bbtGraphicalLayout_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The word "calculated" tells the user that the charts show results, so it should stay in a
// reworded text.
const char* const bbtCharts_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Charts");
const char* const bbtCharts_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Show the production charts of the calculated plant");
const char* const bbtCharts_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Describes a choice that affects the printed reports, not a report of its own like the entries
// before it.
const char* const bbtReportLogo_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Report logo");
const char* const bbtReportLogo_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Choose the logo printed on the reports");
const char* const bbtReportLogo_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Singular in the header, plural in the key. Only the key has to agree with an object name.
const char* const bbtProjectReports_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Project report");
const char* const bbtProjectReports_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Edit and print the project report");
const char* const bbtProjectReports_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// An export of calculation results, unrelated to the export of the tips described by
// bbtExportTips.
const char* const bbtExportResults_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Export results");
const char* const bbtExportResults_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Export the results of the calculation");
const char* const bbtExportResults_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// This and the next entry form a pair for windows already open, one for graphical windows and one
// for reports.
const char* const bbtWindowsGraphical_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Graphical windows");
const char* const bbtWindowsGraphical_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The graphical windows already open");
const char* const bbtWindowsGraphical_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The second of the pair; the descriptions differ in one word and are translated separately.
const char* const bbtWindowsReports_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Report windows");
const char* const bbtWindowsReports_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The report windows already open");
const char* const bbtWindowsReports_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Reached through the alias of the command acDataProtection, so both places must be changed
// together.
const char* const bbtDataProtection_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Data protection policy");
const char* const bbtDataProtection_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Show the data protection policy and the consents given");
const char* const bbtDataProtection_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The visible texts speak of remote support in general terms. The key has to stay as the alias
// table has it, whatever the header says.
const char* const bbtTeamViewer_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Remote support");
const char* const bbtTeamViewer_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Start the remote support program");
const char* const bbtTeamViewer_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The command acManual is led here by the alias table. Were an entry named acManual added, that
// one would win, as the own name is tried first.
const char* const bbtManual_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Manual");
const char* const bbtManual_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Open the manual");
const char* const bbtManual_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Found through the alias of acTutorials. The description says "online", which the header does
// not.
const char* const bbtTutorials_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Tutorials");
const char* const bbtTutorials_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Open the online tutorials");
const char* const bbtTutorials_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Found through the alias of acCheckForUpdates. The word "now" sets this single check apart from
// the one at every start in the next entry.
const char* const bbtCheckForUpdates_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Check for updates");
const char* const bbtCheckForUpdates_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Check for updates of the program now");
const char* const bbtCheckForUpdates_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Has no alias, in contrast to bbtCheckForUpdates, so the item itself must bear this name.
const char* const bcbAutoCheckUpdates_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Check automatically");
const char* const bcbAutoCheckUpdates_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Check for updates of the program at every start");
const char* const bcbAutoCheckUpdates_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The last entry reached by an alias, from acAbout. The apostrophe in its description passes
// through the generator as it is.
const char* const bbtAbout_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "About");
const char* const bbtAbout_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Show the version of the program and the maker's contact details");
const char* const bbtAbout_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// From here on the entries describe the tools that maintain this table: export, import, folder,
// separator and source generation.
const char* const bbtExportTips_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Export Screen tips");
// The longest description in the table. It stays one line, as neither the generator nor the tool
// tip code wraps text; the tool tip may still wrap it on screen, as it is rich text.
const char* const bbtExportTips_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Exports screentips from the ribbon into a CSV file in which they can be edited separately from the code and program");
const char* const bbtExportTips_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// An import changes the tips of the running ribbon and fills CSVRibbonScreenTips. The table in
// this source changes only when it is generated again and compiled in.
const char* const bbtImportTips_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Import Screen tips");
const char* const bbtImportTips_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Imports screentips from a CSV file into the ribbon");
const char* const bbtImportTips_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
const char* const bteTipPath_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Path");
// The words in parentheses state what Folder() does: an empty path is replaced by the work folder.
// If that rule changes, this text has to follow.
const char* const bteTipPath_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The folder of the screen-tip file (empty: the work folder)");
const char* const bteTipPath_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// Describes opening the folder that holds the file, not the file itself.
const char* const bbtOpenTipPath_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Open");
const char* const bbtOpenTipPath_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Open the folder of the screen-tip file");
const char* const bbtOpenTipPath_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
const char* const bcbSplitSymbol_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Splitter");
// States the default used by both export and import, where an empty separator becomes ";". The
// text spells out "a semicolon" and so keeps the character itself out of the CSV field.
const char* const bcbSplitSymbol_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "The separator between the columns of the screen-tip file (empty: a semicolon)");
const char* const bcbSplitSymbol_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
const char* const bbtScreentipPAS_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Output To PAS format");
// What this text describes is done by OutputScreentipsToStringFile. It writes C++ source named
// RibbonScreentipStrings.cpp and reads the CSV with ";", regardless of any other separator used
// for the export.
const char* const bbtScreentipPAS_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Writes the source of the built-in screen-tip table from the CSV file in the folder");
const char* const bbtScreentipPAS_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");
// The last entry. Its key has a different beginning from the keys around it and, like the others,
// is matched as a whole.
const char* const chbTSAllowCopyRef_HeaderStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Copy from reference");
const char* const chbTSAllowCopyRef_TipStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "Allow time series to be copied from the reference alternative");
const char* const chbTSAllowCopyRef_FooterStr = QT_TRANSLATE_NOOP("RibbonScreentipStrings", "?");

// Groups the three untranslated texts of one entry. It holds only pointers to string literals,
// which live as long as the program, so copying or keeping it needs no ownership rules.
struct TResourceScreentipSource {
    // The member order header, description, footer decides what the initialisers below mean, as
    // they are filled by position.
    const char* HeaderStr;
    const char* TipStr;
    const char* FooterStr;
};

// All three members have the same type, so the compiler would accept them in a wrong order and the
// tip would show its bands exchanged. The constants must also be declared before this point.
const TResourceScreentipSource bbtSave_tip = {bbtSave_HeaderStr, bbtSave_TipStr, bbtSave_FooterStr};
const TResourceScreentipSource bbtClose_tip = {bbtClose_HeaderStr, bbtClose_TipStr, bbtClose_FooterStr};
const TResourceScreentipSource bbtQAOptimiser_tip = {bbtQAOptimiser_HeaderStr, bbtQAOptimiser_TipStr, bbtQAOptimiser_FooterStr};
const TResourceScreentipSource bbtProductionGraphic_tip = {bbtProductionGraphic_HeaderStr, bbtProductionGraphic_TipStr, bbtProductionGraphic_FooterStr};
// These structs hold constant addresses only, so they are ready before any code runs and need no
// QCoreApplication; that is needed only once the texts are translated.
const TResourceScreentipSource bbtQACalculate_tip = {bbtQACalculate_HeaderStr, bbtQACalculate_TipStr, bbtQACalculate_FooterStr};
const TResourceScreentipSource bbtCalculateAll_tip = {bbtCalculateAll_HeaderStr, bbtCalculateAll_TipStr, bbtCalculateAll_FooterStr};
const TResourceScreentipSource autoArrangeBarButton_tip = {autoArrangeBarButton_HeaderStr, autoArrangeBarButton_TipStr, autoArrangeBarButton_FooterStr};
const TResourceScreentipSource showLabelsButton_tip = {showLabelsButton_HeaderStr, showLabelsButton_TipStr, showLabelsButton_FooterStr};
// Named after the key plus "_tip", the same suffix the repository uses. The variable name itself
// is never searched; the string in tipStrings() is.
const TResourceScreentipSource bbtResetGUI_tip = {bbtResetGUI_HeaderStr, bbtResetGUI_TipStr, bbtResetGUI_FooterStr};
const TResourceScreentipSource zoomToFitBarButton_tip = {zoomToFitBarButton_HeaderStr, zoomToFitBarButton_TipStr, zoomToFitBarButton_FooterStr};
const TResourceScreentipSource zoomEdit_tip = {zoomEdit_HeaderStr, zoomEdit_TipStr, zoomEdit_FooterStr};
const TResourceScreentipSource addNewBarButton_tip = {addNewBarButton_HeaderStr, addNewBarButton_TipStr, addNewBarButton_FooterStr};
const TResourceScreentipSource copyBarButton_tip = {copyBarButton_HeaderStr, copyBarButton_TipStr, copyBarButton_FooterStr};
const TResourceScreentipSource deleteBarButton_tip = {deleteBarButton_HeaderStr, deleteBarButton_TipStr, deleteBarButton_FooterStr};
const TResourceScreentipSource copyAsBitmapBarButton_tip = {copyAsBitmapBarButton_HeaderStr, copyAsBitmapBarButton_TipStr, copyAsBitmapBarButton_FooterStr};
const TResourceScreentipSource saveBarButton_tip = {saveBarButton_HeaderStr, saveBarButton_TipStr, saveBarButton_FooterStr};
const TResourceScreentipSource loadBarButton_tip = {loadBarButton_HeaderStr, loadBarButton_TipStr, loadBarButton_FooterStr};
const TResourceScreentipSource showSiteOverviewBarButton_tip = {showSiteOverviewBarButton_HeaderStr, showSiteOverviewBarButton_TipStr, showSiteOverviewBarButton_FooterStr};
const TResourceScreentipSource cbSiteSelection_tip = {cbSiteSelection_HeaderStr, cbSiteSelection_TipStr, cbSiteSelection_FooterStr};
// The variable repeats the key's spelling, because the generator forms both from the same name.
const TResourceScreentipSource bbtDraftComparision_tip = {bbtDraftComparision_HeaderStr, bbtDraftComparision_TipStr, bbtDraftComparision_FooterStr};
const TResourceScreentipSource bcbCalcModule_tip = {bcbCalcModule_HeaderStr, bcbCalcModule_TipStr, bcbCalcModule_FooterStr};
// One struct serves one table key, even when the item has another name: the alias is resolved
// before the table is searched, so no second struct is needed.
const TResourceScreentipSource bbtMetaData_tip = {bbtMetaData_HeaderStr, bbtMetaData_TipStr, bbtMetaData_FooterStr};
const TResourceScreentipSource deFromDate_tip = {deFromDate_HeaderStr, deFromDate_TipStr, deFromDate_FooterStr};
const TResourceScreentipSource bcbHolidays_tip = {bcbHolidays_HeaderStr, bcbHolidays_TipStr, bcbHolidays_FooterStr};
const TResourceScreentipSource bcbHolidayArea_tip = {bcbHolidayArea_HeaderStr, bcbHolidayArea_TipStr, bcbHolidayArea_FooterStr};
const TResourceScreentipSource bbtEditHolidays_tip = {bbtEditHolidays_HeaderStr, bbtEditHolidays_TipStr, bbtEditHolidays_FooterStr};
const TResourceScreentipSource bcbToDate_tip = {bcbToDate_HeaderStr, bcbToDate_TipStr, bcbToDate_FooterStr};
const TResourceScreentipSource deToDate_tip = {deToDate_HeaderStr, deToDate_TipStr, deToDate_FooterStr};
const TResourceScreentipSource bcbTimeZone_tip = {bcbTimeZone_HeaderStr, bcbTimeZone_TipStr, bcbTimeZone_FooterStr};
const TResourceScreentipSource bcbCurrency_tip = {bcbCurrency_HeaderStr, bcbCurrency_TipStr, bcbCurrency_FooterStr};
const TResourceScreentipSource spnDiscount_tip = {spnDiscount_HeaderStr, spnDiscount_TipStr, spnDiscount_FooterStr};
const TResourceScreentipSource bcbInterest_tip = {bcbInterest_HeaderStr, bcbInterest_TipStr, bcbInterest_FooterStr};
const TResourceScreentipSource bbtEcoKeyFigures_tip = {bbtEcoKeyFigures_HeaderStr, bbtEcoKeyFigures_TipStr, bbtEcoKeyFigures_FooterStr};
// The three cash account structs hold equal texts but stay separate, because the generator writes
// one struct per name and does not merge equal tips.
const TResourceScreentipSource cxBarEditItem14_tip = {cxBarEditItem14_HeaderStr, cxBarEditItem14_TipStr, cxBarEditItem14_FooterStr};
const TResourceScreentipSource lbCashAccountDate_tip = {lbCashAccountDate_HeaderStr, lbCashAccountDate_TipStr, lbCashAccountDate_FooterStr};
const TResourceScreentipSource ceCashAccount_tip = {ceCashAccount_HeaderStr, ceCashAccount_TipStr, ceCashAccount_FooterStr};
const TResourceScreentipSource cxBarEditItem15_tip = {cxBarEditItem15_HeaderStr, cxBarEditItem15_TipStr, cxBarEditItem15_FooterStr};
const TResourceScreentipSource spnAnulIntPos_tip = {spnAnulIntPos_HeaderStr, spnAnulIntPos_TipStr, spnAnulIntPos_FooterStr};
const TResourceScreentipSource cxBarEditItem16_tip = {cxBarEditItem16_HeaderStr, cxBarEditItem16_TipStr, cxBarEditItem16_FooterStr};
const TResourceScreentipSource spnAnulIntNeg_tip = {spnAnulIntNeg_HeaderStr, spnAnulIntNeg_TipStr, spnAnulIntNeg_FooterStr};
const TResourceScreentipSource bcbProjectMeassuringUnits_tip = {bcbProjectMeassuringUnits_HeaderStr, bcbProjectMeassuringUnits_TipStr, bcbProjectMeassuringUnits_FooterStr};
const TResourceScreentipSource cxBarEditItem13_tip = {cxBarEditItem13_HeaderStr, cxBarEditItem13_TipStr, cxBarEditItem13_FooterStr};
const TResourceScreentipSource bcbSolver_tip = {bcbSolver_HeaderStr, bcbSolver_TipStr, bcbSolver_FooterStr};
const TResourceScreentipSource bchbPrivateWire_tip = {bchbPrivateWire_HeaderStr, bchbPrivateWire_TipStr, bchbPrivateWire_FooterStr};
// Equal in content to bchbIgnoreWarn_tip below; keeping both lets either tip be changed without
// the other.
const TResourceScreentipSource FillerLabelIgnore8_tip = {FillerLabelIgnore8_HeaderStr, FillerLabelIgnore8_TipStr, FillerLabelIgnore8_FooterStr};
const TResourceScreentipSource lbMaxCalcTime_tip = {lbMaxCalcTime_HeaderStr, lbMaxCalcTime_TipStr, lbMaxCalcTime_FooterStr};
const TResourceScreentipSource spnMaxCalcTime_tip = {spnMaxCalcTime_HeaderStr, spnMaxCalcTime_TipStr, spnMaxCalcTime_FooterStr};
const TResourceScreentipSource bchbIgnoreWarn_tip = {bchbIgnoreWarn_HeaderStr, bchbIgnoreWarn_TipStr, bchbIgnoreWarn_FooterStr};
const TResourceScreentipSource lbGap_tip = {lbGap_HeaderStr, lbGap_TipStr, lbGap_FooterStr};
const TResourceScreentipSource ceGap_tip = {ceGap_HeaderStr, ceGap_TipStr, ceGap_FooterStr};
const TResourceScreentipSource bbtMilpSettings_tip = {bbtMilpSettings_HeaderStr, bbtMilpSettings_TipStr, bbtMilpSettings_FooterStr};
const TResourceScreentipSource cxBarEditItem8_tip = {cxBarEditItem8_HeaderStr, cxBarEditItem8_TipStr, cxBarEditItem8_FooterStr};
const TResourceScreentipSource bcbCalcLength_tip = {bcbCalcLength_HeaderStr, bcbCalcLength_TipStr, bcbCalcLength_FooterStr};
const TResourceScreentipSource bchbAsyncWarn_tip = {bchbAsyncWarn_HeaderStr, bchbAsyncWarn_TipStr, bchbAsyncWarn_FooterStr};
const TResourceScreentipSource cxBarEditItem9_tip = {cxBarEditItem9_HeaderStr, cxBarEditItem9_TipStr, cxBarEditItem9_FooterStr};
const TResourceScreentipSource bcbOptimisationPeriod_tip = {bcbOptimisationPeriod_HeaderStr, bcbOptimisationPeriod_TipStr, bcbOptimisationPeriod_FooterStr};
const TResourceScreentipSource bchbTransStorage_tip = {bchbTransStorage_HeaderStr, bchbTransStorage_TipStr, bchbTransStorage_FooterStr};
const TResourceScreentipSource cxBarEditItem10_tip = {cxBarEditItem10_HeaderStr, cxBarEditItem10_TipStr, cxBarEditItem10_FooterStr};
const TResourceScreentipSource spnExtendDays_tip = {spnExtendDays_HeaderStr, spnExtendDays_TipStr, spnExtendDays_FooterStr};
const TResourceScreentipSource bchbShowCalcTime_tip = {bchbShowCalcTime_HeaderStr, bchbShowCalcTime_TipStr, bchbShowCalcTime_FooterStr};
const TResourceScreentipSource bchbProcessHeat_tip = {bchbProcessHeat_HeaderStr, bchbProcessHeat_TipStr, bchbProcessHeat_FooterStr};
const TResourceScreentipSource bchbStartUp_tip = {bchbStartUp_HeaderStr, bchbStartUp_TipStr, bchbStartUp_FooterStr};
const TResourceScreentipSource bchbFuelProduction_tip = {bchbFuelProduction_HeaderStr, bchbFuelProduction_TipStr, bchbFuelProduction_FooterStr};
const TResourceScreentipSource bchbFixedPeriods_tip = {bchbFixedPeriods_HeaderStr, bchbFixedPeriods_TipStr, bchbFixedPeriods_FooterStr};
const TResourceScreentipSource bchbGerCHPLaw_tip = {bchbGerCHPLaw_HeaderStr, bchbGerCHPLaw_TipStr, bchbGerCHPLaw_FooterStr};
const TResourceScreentipSource bchbHydraulicTrans_tip = {bchbHydraulicTrans_HeaderStr, bchbHydraulicTrans_TipStr, bchbHydraulicTrans_FooterStr};
const TResourceScreentipSource bchbHeat_tip = {bchbHeat_HeaderStr, bchbHeat_TipStr, bchbHeat_FooterStr};
const TResourceScreentipSource bchbProcHeat_tip = {bchbProcHeat_HeaderStr, bchbProcHeat_TipStr, bchbProcHeat_FooterStr};
const TResourceScreentipSource bchbCooling_tip = {bchbCooling_HeaderStr, bchbCooling_TipStr, bchbCooling_FooterStr};
const TResourceScreentipSource bchbElectricity_tip = {bchbElectricity_HeaderStr, bchbElectricity_TipStr, bchbElectricity_FooterStr};
const TResourceScreentipSource bchbFuel_tip = {bchbFuel_HeaderStr, bchbFuel_TipStr, bchbFuel_FooterStr};
// Easily confused with bbtOperationStrategy_tip further down: this one holds the texts for editing
// the strategy, the other those for its report.
const TResourceScreentipSource bbtOperationalStrat_tip = {bbtOperationalStrat_HeaderStr, bbtOperationalStrat_TipStr, bbtOperationalStrat_FooterStr};
const TResourceScreentipSource bchbSyncWithRef_tip = {bchbSyncWithRef_HeaderStr, bchbSyncWithRef_TipStr, bchbSyncWithRef_FooterStr};
const TResourceScreentipSource bbtEnergyAnnual_tip = {bbtEnergyAnnual_HeaderStr, bbtEnergyAnnual_TipStr, bbtEnergyAnnual_FooterStr};
const TResourceScreentipSource bbtEnergySummary_tip = {bbtEnergySummary_HeaderStr, bbtEnergySummary_TipStr, bbtEnergySummary_FooterStr};
const TResourceScreentipSource bbtEnergyMonthly_tip = {bbtEnergyMonthly_HeaderStr, bbtEnergyMonthly_TipStr, bbtEnergyMonthly_FooterStr};
const TResourceScreentipSource bbtnProductionPlan_tip = {bbtnProductionPlan_HeaderStr, bbtnProductionPlan_TipStr, bbtnProductionPlan_FooterStr};
const TResourceScreentipSource bbtEnvironmentAnnual_tip = {bbtEnvironmentAnnual_HeaderStr, bbtEnvironmentAnnual_TipStr, bbtEnvironmentAnnual_FooterStr};
const TResourceScreentipSource bbtEnvironmentSummary_tip = {bbtEnvironmentSummary_HeaderStr, bbtEnvironmentSummary_TipStr, bbtEnvironmentSummary_FooterStr};
const TResourceScreentipSource bbtEnvironmentMonthly_tip = {bbtEnvironmentMonthly_HeaderStr, bbtEnvironmentMonthly_TipStr, bbtEnvironmentMonthly_FooterStr};
const TResourceScreentipSource bbtCashAnnual_tip = {bbtCashAnnual_HeaderStr, bbtCashAnnual_TipStr, bbtCashAnnual_FooterStr};
const TResourceScreentipSource bbtCashSummary_tip = {bbtCashSummary_HeaderStr, bbtCashSummary_TipStr, bbtCashSummary_FooterStr};
const TResourceScreentipSource bbtCashMonthly_tip = {bbtCashMonthly_HeaderStr, bbtCashMonthly_TipStr, bbtCashMonthly_FooterStr};
const TResourceScreentipSource bbtKeyFigures_tip = {bbtKeyFigures_HeaderStr, bbtKeyFigures_TipStr, bbtKeyFigures_FooterStr};
const TResourceScreentipSource bbtCompEnergy_tip = {bbtCompEnergy_HeaderStr, bbtCompEnergy_TipStr, bbtCompEnergy_FooterStr};
const TResourceScreentipSource bbtCompCashFlow_tip = {bbtCompCashFlow_HeaderStr, bbtCompCashFlow_TipStr, bbtCompCashFlow_FooterStr};
const TResourceScreentipSource bbtCompKeyFigures_tip = {bbtCompKeyFigures_HeaderStr, bbtCompKeyFigures_TipStr, bbtCompKeyFigures_FooterStr};
const TResourceScreentipSource bbtIncomeStatementSummary_tip = {bbtIncomeStatementSummary_HeaderStr, bbtIncomeStatementSummary_TipStr, bbtIncomeStatementSummary_FooterStr};
const TResourceScreentipSource bbtIncomeStatement_tip = {bbtIncomeStatement_HeaderStr, bbtIncomeStatement_TipStr, bbtIncomeStatement_FooterStr};
const TResourceScreentipSource bbtBalanceSheetSummary_tip = {bbtBalanceSheetSummary_HeaderStr, bbtBalanceSheetSummary_TipStr, bbtBalanceSheetSummary_FooterStr};
const TResourceScreentipSource bbtBalanceSheet_tip = {bbtBalanceSheet_HeaderStr, bbtBalanceSheet_TipStr, bbtBalanceSheet_FooterStr};
const TResourceScreentipSource bbtOperationStrategy_tip = {bbtOperationStrategy_HeaderStr, bbtOperationStrategy_TipStr, bbtOperationStrategy_FooterStr};
const TResourceScreentipSource bbtReportTechnical_tip = {bbtReportTechnical_HeaderStr, bbtReportTechnical_TipStr, bbtReportTechnical_FooterStr};
const TResourceScreentipSource bbtReportEconomic_tip = {bbtReportEconomic_HeaderStr, bbtReportEconomic_TipStr, bbtReportEconomic_FooterStr};
const TResourceScreentipSource bbtGraphicalLayout_tip = {bbtGraphicalLayout_HeaderStr, bbtGraphicalLayout_TipStr, bbtGraphicalLayout_FooterStr};
const TResourceScreentipSource bbtCharts_tip = {bbtCharts_HeaderStr, bbtCharts_TipStr, bbtCharts_FooterStr};
const TResourceScreentipSource bbtReportLogo_tip = {bbtReportLogo_HeaderStr, bbtReportLogo_TipStr, bbtReportLogo_FooterStr};
const TResourceScreentipSource bbtProjectReports_tip = {bbtProjectReports_HeaderStr, bbtProjectReports_TipStr, bbtProjectReports_FooterStr};
const TResourceScreentipSource bbtExportResults_tip = {bbtExportResults_HeaderStr, bbtExportResults_TipStr, bbtExportResults_FooterStr};
const TResourceScreentipSource bbtWindowsGraphical_tip = {bbtWindowsGraphical_HeaderStr, bbtWindowsGraphical_TipStr, bbtWindowsGraphical_FooterStr};
const TResourceScreentipSource bbtWindowsReports_tip = {bbtWindowsReports_HeaderStr, bbtWindowsReports_TipStr, bbtWindowsReports_FooterStr};
const TResourceScreentipSource bbtDataProtection_tip = {bbtDataProtection_HeaderStr, bbtDataProtection_TipStr, bbtDataProtection_FooterStr};
const TResourceScreentipSource bbtTeamViewer_tip = {bbtTeamViewer_HeaderStr, bbtTeamViewer_TipStr, bbtTeamViewer_FooterStr};
const TResourceScreentipSource bbtManual_tip = {bbtManual_HeaderStr, bbtManual_TipStr, bbtManual_FooterStr};
const TResourceScreentipSource bbtTutorials_tip = {bbtTutorials_HeaderStr, bbtTutorials_TipStr, bbtTutorials_FooterStr};
const TResourceScreentipSource bbtCheckForUpdates_tip = {bbtCheckForUpdates_HeaderStr, bbtCheckForUpdates_TipStr, bbtCheckForUpdates_FooterStr};
const TResourceScreentipSource bcbAutoCheckUpdates_tip = {bcbAutoCheckUpdates_HeaderStr, bcbAutoCheckUpdates_TipStr, bcbAutoCheckUpdates_FooterStr};
const TResourceScreentipSource bbtAbout_tip = {bbtAbout_HeaderStr, bbtAbout_TipStr, bbtAbout_FooterStr};
const TResourceScreentipSource bbtExportTips_tip = {bbtExportTips_HeaderStr, bbtExportTips_TipStr, bbtExportTips_FooterStr};
const TResourceScreentipSource bbtImportTips_tip = {bbtImportTips_HeaderStr, bbtImportTips_TipStr, bbtImportTips_FooterStr};
const TResourceScreentipSource bteTipPath_tip = {bteTipPath_HeaderStr, bteTipPath_TipStr, bteTipPath_FooterStr};
const TResourceScreentipSource bbtOpenTipPath_tip = {bbtOpenTipPath_HeaderStr, bbtOpenTipPath_TipStr, bbtOpenTipPath_FooterStr};
const TResourceScreentipSource bcbSplitSymbol_tip = {bcbSplitSymbol_HeaderStr, bcbSplitSymbol_TipStr, bcbSplitSymbol_FooterStr};
// The texts in this struct are held in English, like all the others; a change of language never
// alters it, only the result of the next tipStrings() call.
const TResourceScreentipSource bbtScreentipPAS_tip = {bbtScreentipPAS_HeaderStr, bbtScreentipPAS_TipStr, bbtScreentipPAS_FooterStr};
const TResourceScreentipSource chbTSAllowCopyRef_tip = {chbTSAllowCopyRef_HeaderStr, chbTSAllowCopyRef_TipStr, chbTSAllowCopyRef_FooterStr};

}  // namespace

// Builds a new list at every call, with the texts translated into the language installed at that
// time. LoadScreentipsFromStringFile adds "_tip" to each key and copies the texts into
// ribbonScreentips, so a later change of language shows only after loading and applying again.
std::vector<std::pair<QString, TResourceScreentipString>> tipStrings()
{
    // The context must be spelled as in the QT_TRANSLATE_NOOP marks above. Without a matching
    // translation translate() returns the source text, so an entry never becomes blank for lack of
    // one.
    const auto tr = [](const char* Text) { return QCoreApplication::translate("RibbonScreentipStrings", Text); };
    const auto tip = [&tr](const TResourceScreentipSource& S) {
        // The result is filled with the description first and the header second, unlike the source
        // struct, which begins with the header. Both are positional, so this line is where the
        // order is turned round; copying the source order would exchange the two bands.
        return TResourceScreentipString{tr(S.TipStr), tr(S.HeaderStr), tr(S.FooterStr)};
    };
    // The keys are object names without "_tip" and each occurs once; were one repeated, Find would
    // return the earlier row. Apart from that the order of the rows has no effect on which item
    // gets which tip. A struct without a row here is compiled but never reaches the ribbon.
    return {
        {QStringLiteral("bbtSave"), tip(bbtSave_tip)},
        {QStringLiteral("bbtClose"), tip(bbtClose_tip)},
        {QStringLiteral("bbtQAOptimiser"), tip(bbtQAOptimiser_tip)},
        {QStringLiteral("bbtProductionGraphic"), tip(bbtProductionGraphic_tip)},
        {QStringLiteral("bbtQACalculate"), tip(bbtQACalculate_tip)},
        {QStringLiteral("bbtCalculateAll"), tip(bbtCalculateAll_tip)},
        {QStringLiteral("autoArrangeBarButton"), tip(autoArrangeBarButton_tip)},
        {QStringLiteral("showLabelsButton"), tip(showLabelsButton_tip)},
        {QStringLiteral("bbtResetGUI"), tip(bbtResetGUI_tip)},
        {QStringLiteral("zoomToFitBarButton"), tip(zoomToFitBarButton_tip)},
        {QStringLiteral("zoomEdit"), tip(zoomEdit_tip)},
        {QStringLiteral("addNewBarButton"), tip(addNewBarButton_tip)},
        {QStringLiteral("copyBarButton"), tip(copyBarButton_tip)},
        {QStringLiteral("deleteBarButton"), tip(deleteBarButton_tip)},
        {QStringLiteral("copyAsBitmapBarButton"), tip(copyAsBitmapBarButton_tip)},
        {QStringLiteral("saveBarButton"), tip(saveBarButton_tip)},
        {QStringLiteral("loadBarButton"), tip(loadBarButton_tip)},
        {QStringLiteral("showSiteOverviewBarButton"), tip(showSiteOverviewBarButton_tip)},
        {QStringLiteral("cbSiteSelection"), tip(cbSiteSelection_tip)},
        {QStringLiteral("bbtDraftComparision"), tip(bbtDraftComparision_tip)},
        {QStringLiteral("bcbCalcModule"), tip(bcbCalcModule_tip)},
        {QStringLiteral("bbtMetaData"), tip(bbtMetaData_tip)},
        {QStringLiteral("deFromDate"), tip(deFromDate_tip)},
        {QStringLiteral("bcbHolidays"), tip(bcbHolidays_tip)},
        {QStringLiteral("bcbHolidayArea"), tip(bcbHolidayArea_tip)},
        {QStringLiteral("bbtEditHolidays"), tip(bbtEditHolidays_tip)},
        {QStringLiteral("bcbToDate"), tip(bcbToDate_tip)},
        {QStringLiteral("deToDate"), tip(deToDate_tip)},
        {QStringLiteral("bcbTimeZone"), tip(bcbTimeZone_tip)},
        {QStringLiteral("bcbCurrency"), tip(bcbCurrency_tip)},
        {QStringLiteral("spnDiscount"), tip(spnDiscount_tip)},
        {QStringLiteral("bcbInterest"), tip(bcbInterest_tip)},
        {QStringLiteral("bbtEcoKeyFigures"), tip(bbtEcoKeyFigures_tip)},
        {QStringLiteral("cxBarEditItem14"), tip(cxBarEditItem14_tip)},
        {QStringLiteral("lbCashAccountDate"), tip(lbCashAccountDate_tip)},
        {QStringLiteral("ceCashAccount"), tip(ceCashAccount_tip)},
        {QStringLiteral("cxBarEditItem15"), tip(cxBarEditItem15_tip)},
        {QStringLiteral("spnAnulIntPos"), tip(spnAnulIntPos_tip)},
        {QStringLiteral("cxBarEditItem16"), tip(cxBarEditItem16_tip)},
        {QStringLiteral("spnAnulIntNeg"), tip(spnAnulIntNeg_tip)},
        {QStringLiteral("bcbProjectMeassuringUnits"), tip(bcbProjectMeassuringUnits_tip)},
        {QStringLiteral("cxBarEditItem13"), tip(cxBarEditItem13_tip)},
        {QStringLiteral("bcbSolver"), tip(bcbSolver_tip)},
        {QStringLiteral("bchbPrivateWire"), tip(bchbPrivateWire_tip)},
        {QStringLiteral("FillerLabelIgnore8"), tip(FillerLabelIgnore8_tip)},
        {QStringLiteral("lbMaxCalcTime"), tip(lbMaxCalcTime_tip)},
        {QStringLiteral("spnMaxCalcTime"), tip(spnMaxCalcTime_tip)},
        {QStringLiteral("bchbIgnoreWarn"), tip(bchbIgnoreWarn_tip)},
        {QStringLiteral("lbGap"), tip(lbGap_tip)},
        {QStringLiteral("ceGap"), tip(ceGap_tip)},
        {QStringLiteral("bbtMilpSettings"), tip(bbtMilpSettings_tip)},
        {QStringLiteral("cxBarEditItem8"), tip(cxBarEditItem8_tip)},
        {QStringLiteral("bcbCalcLength"), tip(bcbCalcLength_tip)},
        {QStringLiteral("bchbAsyncWarn"), tip(bchbAsyncWarn_tip)},
        {QStringLiteral("cxBarEditItem9"), tip(cxBarEditItem9_tip)},
        {QStringLiteral("bcbOptimisationPeriod"), tip(bcbOptimisationPeriod_tip)},
        {QStringLiteral("bchbTransStorage"), tip(bchbTransStorage_tip)},
        {QStringLiteral("cxBarEditItem10"), tip(cxBarEditItem10_tip)},
        {QStringLiteral("spnExtendDays"), tip(spnExtendDays_tip)},
        {QStringLiteral("bchbShowCalcTime"), tip(bchbShowCalcTime_tip)},
        {QStringLiteral("bchbProcessHeat"), tip(bchbProcessHeat_tip)},
        {QStringLiteral("bchbStartUp"), tip(bchbStartUp_tip)},
        {QStringLiteral("bchbFuelProduction"), tip(bchbFuelProduction_tip)},
        {QStringLiteral("bchbFixedPeriods"), tip(bchbFixedPeriods_tip)},
        {QStringLiteral("bchbGerCHPLaw"), tip(bchbGerCHPLaw_tip)},
        {QStringLiteral("bchbHydraulicTrans"), tip(bchbHydraulicTrans_tip)},
        {QStringLiteral("bchbHeat"), tip(bchbHeat_tip)},
        {QStringLiteral("bchbProcHeat"), tip(bchbProcHeat_tip)},
        {QStringLiteral("bchbCooling"), tip(bchbCooling_tip)},
        {QStringLiteral("bchbElectricity"), tip(bchbElectricity_tip)},
        {QStringLiteral("bchbFuel"), tip(bchbFuel_tip)},
        {QStringLiteral("bbtOperationalStrat"), tip(bbtOperationalStrat_tip)},
        {QStringLiteral("bchbSyncWithRef"), tip(bchbSyncWithRef_tip)},
        {QStringLiteral("bbtEnergyAnnual"), tip(bbtEnergyAnnual_tip)},
        {QStringLiteral("bbtEnergySummary"), tip(bbtEnergySummary_tip)},
        {QStringLiteral("bbtEnergyMonthly"), tip(bbtEnergyMonthly_tip)},
        {QStringLiteral("bbtnProductionPlan"), tip(bbtnProductionPlan_tip)},
        {QStringLiteral("bbtEnvironmentAnnual"), tip(bbtEnvironmentAnnual_tip)},
        {QStringLiteral("bbtEnvironmentSummary"), tip(bbtEnvironmentSummary_tip)},
        {QStringLiteral("bbtEnvironmentMonthly"), tip(bbtEnvironmentMonthly_tip)},
        {QStringLiteral("bbtCashAnnual"), tip(bbtCashAnnual_tip)},
        {QStringLiteral("bbtCashSummary"), tip(bbtCashSummary_tip)},
        {QStringLiteral("bbtCashMonthly"), tip(bbtCashMonthly_tip)},
        {QStringLiteral("bbtKeyFigures"), tip(bbtKeyFigures_tip)},
        {QStringLiteral("bbtCompEnergy"), tip(bbtCompEnergy_tip)},
        {QStringLiteral("bbtCompCashFlow"), tip(bbtCompCashFlow_tip)},
        {QStringLiteral("bbtCompKeyFigures"), tip(bbtCompKeyFigures_tip)},
        {QStringLiteral("bbtIncomeStatementSummary"), tip(bbtIncomeStatementSummary_tip)},
        {QStringLiteral("bbtIncomeStatement"), tip(bbtIncomeStatement_tip)},
        {QStringLiteral("bbtBalanceSheetSummary"), tip(bbtBalanceSheetSummary_tip)},
        {QStringLiteral("bbtBalanceSheet"), tip(bbtBalanceSheet_tip)},
        {QStringLiteral("bbtOperationStrategy"), tip(bbtOperationStrategy_tip)},
        {QStringLiteral("bbtReportTechnical"), tip(bbtReportTechnical_tip)},
        {QStringLiteral("bbtReportEconomic"), tip(bbtReportEconomic_tip)},
        {QStringLiteral("bbtGraphicalLayout"), tip(bbtGraphicalLayout_tip)},
        {QStringLiteral("bbtCharts"), tip(bbtCharts_tip)},
        {QStringLiteral("bbtReportLogo"), tip(bbtReportLogo_tip)},
        {QStringLiteral("bbtProjectReports"), tip(bbtProjectReports_tip)},
        {QStringLiteral("bbtExportResults"), tip(bbtExportResults_tip)},
        {QStringLiteral("bbtWindowsGraphical"), tip(bbtWindowsGraphical_tip)},
        {QStringLiteral("bbtWindowsReports"), tip(bbtWindowsReports_tip)},
        {QStringLiteral("bbtDataProtection"), tip(bbtDataProtection_tip)},
        {QStringLiteral("bbtTeamViewer"), tip(bbtTeamViewer_tip)},
        {QStringLiteral("bbtManual"), tip(bbtManual_tip)},
        {QStringLiteral("bbtTutorials"), tip(bbtTutorials_tip)},
        {QStringLiteral("bbtCheckForUpdates"), tip(bbtCheckForUpdates_tip)},
        {QStringLiteral("bcbAutoCheckUpdates"), tip(bcbAutoCheckUpdates_tip)},
        {QStringLiteral("bbtAbout"), tip(bbtAbout_tip)},
        {QStringLiteral("bbtExportTips"), tip(bbtExportTips_tip)},
        {QStringLiteral("bbtImportTips"), tip(bbtImportTips_tip)},
        {QStringLiteral("bteTipPath"), tip(bteTipPath_tip)},
        {QStringLiteral("bbtOpenTipPath"), tip(bbtOpenTipPath_tip)},
        {QStringLiteral("bcbSplitSymbol"), tip(bcbSplitSymbol_tip)},
        {QStringLiteral("bbtScreentipPAS"), tip(bbtScreentipPAS_tip)},
        {QStringLiteral("chbTSAllowCopyRef"), tip(chbTSAllowCopyRef_tip)},
    };
}

}  // namespace kx
