// The data forms of each alternative: one page per form/data register entry in the
// data main window's page control, the form of an entry made on first use. A node is
// shown by pointing its form at it and filling it (StartEdit); the category operations
// ask the form of a category to add, load or delete items.
#pragma once

#include <QtCore/QString>

#include <cstdint>

class QObject;
class QStackedWidget;
class QWidget;

namespace kx {

class TKVBaseData;
class TKVBaseForm;
class TKVBaseReportForm;
class TKVMain;
class TKVSubData;

// One empty page per register entry in PageControl (tabs are never shown).
void InsertDataForms(TKVMain& Alt, QStackedWidget* PageControl);
// Forgets the alternative's pages and forms (its data window is going).
void ReleaseDataForms(const TKVMain& Alt);
// The form of a form class, made in its page on first use; null when the class has no
// page or no factory.
TKVBaseForm* GetOrCreateDataForm(TKVMain& Alt, const QString& FormClassName);
// The form at a register index (null when not made yet); an index outside the register
// raises a range error.
TKVBaseForm* GetDataForm(TKVMain& Alt, int32_t Ndx);
// The form that edits the node: its form class, else the first register entry of its
// data class that has a form.
TKVBaseForm* FormOfNode(TKVMain& Alt, TKVSubData* SD);
// The form class that edits the node (as FormOfNode finds it); empty when no window of
// the program edits it.
QString DataFormClassOfNode(const TKVSubData* SD);
// The page control's current form of the alternative (null when none).
TKVBaseForm* ActiveDataForm(TKVMain& Alt);

// Shows the node in its form: the form's node, the page made active (sites always; the
// data view also for the nodes it opens), then GetData with DuringShow false.
void StartEdit(TKVSubData* SD, bool ActivatePage = false);
// Menu refresh of the node's form.
void UpdateMenus(TKVSubData* SD);
// The forms take over their pending edits (SetData while their page is still the active
// one), then the calculation-side objects refresh their data.
void StopEditForms(TKVMain& Alt);
// Before SD and the nodes below it are freed: the forms showing them forget them.
void ReleaseDataFormNodes(TKVMain& Alt, TKVSubData* SD);
// The form of the node reads it again when it shows it.
void RefreshDataForm(TKVSubData* SD);

// Category operations.
TKVBaseData* AddBasedOnBaseID(TKVMain& Alt, int32_t BaseID);
void LoadBasedOnBaseID(TKVMain& Alt, int32_t BaseID);
void DeleteBasedOnData(TKVMain& Alt, TKVSubData* Data);

// The alternative whose tree holds the node (the current one when none does).
TKVMain* AlternativeOf(const TKVSubData* SD);

// The page of an alternative's report window just made, in its report page control (the
// page's kReportPageProperty is the register index).
void AddReportPage(TKVMain& Alt, QObject* PageControl, int32_t Ndx, TKVBaseReportForm& Form);

// Fills the document's hooks of the data forms (EditNodeInForm, RefreshDataForm,
// StopEditForms, the tree observers' StartEdit, AddReportPage), the data dialog
// (RunDataDialog: TKVBaseFormDialog, see RegisterDocumentUi's comment) and the formula
// fields' list of functions and test; UnregisterDocumentUi empties them.
void RegisterDocumentUi();
void UnregisterDocumentUi();

}  // namespace kx
