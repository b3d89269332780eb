/*
 * Extends the economy grid to emission data by adding a "Method" column for rows whose data is a
 * TEnvirMethodsData and hiding columns such as strategy, development and period. Showing and
 * applying a row run the economy form's code first and then handle the method cell, which is
 * matched to its enum value through EnvirMethodName. The add and load commands look up their
 * parent node below data level 750 at the moment of the click and do nothing when it is missing.
 */
#include "ecoforms/ui/KXDataOverviewEnvironmentForm.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "ecoforms/ui/EnvironmentForms.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeView>

namespace kx {

namespace {

// The methods in the order of the grid's list.
const TEnvirMethods kMethodOrder[] = {enmCO2Carnot,  enmCO2reference, enmCo2Credit,
                                      enmPEFCarnot, enmPEFreference, enmPEFCredit};

// Tells method rows from the rest by the dynamic type of their data. Null for a missing row, a row
// without data and data of another type, so callers can use the result as a test.
TEnvirMethodsData* MethodOf(const TKXOverviewRow* Row)
{
    return Row && Row->Data ? dynamic_cast<TEnvirMethodsData*>(Row->Data->BaseData()) : nullptr;
}

// Passed to AddNewData by AddMethod. The calculator takes in the new item before its editor is
// started; the observer is optional, and without one the node is simply left unopened.
void AfterNewMethod(TKVBaseData*, TKVSubData* Node, void*)
{
    if (TEconomyDataCalc* eco = GetEconomyDataCalc()) eco->UpdateInternalData(0, 0);
    if (DataTreeObservers().StartEdit) DataTreeObservers().StartEdit(Node);
}

}  // namespace

// The economy form's constructor has already created its columns, so this one can rename two of
// them and place its own relative to them.
TKXDataOverviewEnvironmentForm::TKXDataOverviewEnvironmentForm(QWidget* parent) : TKXDataOverviewEconomyForm(parent)
{
    setObjectName(QStringLiteral("TKXDataOverviewEnvironmentForm"));
    TKXOverviewModel* m = Grid()->Model();
    colMethod = AddColumn(QStringLiteral("colMethod"), QStringLiteral("Method"), &erCboEnvMethod);
    m->Column(colMethod).Width = 100;
    m->Column(colMethod).HeaderAlign = Qt::AlignHCenter | Qt::AlignBottom;
    m->Column(colPaymentConcerns).Caption = QStringLiteral("Emission concerns");
    m->Column(colPrice).Caption = QStringLiteral("Amount per unit");
    // "Method" stands first in the second band.
    QHeaderView* h = Grid()->header();
    // Moves the visual position alone: colMethod stays the logical index that values and changed
    // cells are stored under. Shown at position 20 with the concern column at 5, it goes to 5 and
    // those from 5 to 19 shift right by one.
    h->moveSection(h->visualIndex(colMethod), h->visualIndex(colPaymentConcerns));
    // Decides the editor per row: the method list for an editable method row, a blank cell for
    // emission types, emissions and category rows.
    m->Column(colMethod).GetEditProperties = [this](TKXOverviewRow* Row) -> const TKXEditorProps* {
        return MethodOf(Row) && NodeHasEditableData(Row) ? &erCboEnvMethod : &erBlankTextEdit;
    };
    for (TEnvirMethods k : kMethodOrder) erCboEnvMethod.Items << EnvirMethodName(k);
}

// Runs the base refill first and then hides the columns again, so that a refill cannot leave them
// showing.
void TKXDataOverviewEnvironmentForm::FillEditorLists()
{
    TKXDataOverviewEconomyForm::FillEditorLists();
    TKXOverviewModel* m = Grid()->Model();
    for (int c : {colIncludedInStrategy, colDevelopment, colPeriodFrom, colPeriodTo, colDelayed}) {
        // Hidden in the model and in the view, since each keeps its own visibility.
        m->Column(c).Visible = false;
        Grid()->setColumnHidden(c, true);
    }
    // Without the clear each refill would append the six names again, giving twelve entries after
    // the second pass.
    erCboEnvMethod.Items.clear();
    for (TEnvirMethods k : kMethodOrder) erCboEnvMethod.Items << EnvirMethodName(k);
}

void TKXDataOverviewEnvironmentForm::ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewEconomyForm::ShowDataInNode(Row, Data);
    TKXOverviewModel* m = Grid()->Model();
    // An editable row gets its method's name. The category row is recognised by its form class
    // instead, and its name cell shows a fixed caption.
    if (NodeHasEditableData(Row)) {
        if (const TEnvirMethodsData* e = MethodOf(Row)) m->SetValue(Row, colMethod, EnvirMethodName(e->EnvirMethod()));
    } else if (Data && Data->FormClassName.compare(QLatin1String("TEnvironMethodsBaseform"), Qt::CaseInsensitive) == 0) {
        m->SetValue(Row, colName, QStringLiteral("CO2 and PEF intensity calculation"));
    }
}

void TKXDataOverviewEnvironmentForm::ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data)
{
    // The name cell of every row (the base), the economy columns of an emission; the
    // economy grid leaves emission types and methods alone beyond their names.
    TKXDataOverviewEconomyForm::ApplyNodeToData(Row, Data);
    if (!NodeHasEditableData(Row)) return;
    TEnvirMethodsData* e = MethodOf(Row);
    // Writes the method just when its cell was edited; untouched rows keep their stored value.
    if (!e || !ChangedCells().HasItem(Row->AbsoluteIndex, colMethod)) return;
    const QString text = Row->Value(colMethod).toString();
    // The cell holds the display text, so the enum value is found by comparing names. A text that
    // matches none of the six leaves the method as it was.
    for (TEnvirMethods k : kMethodOrder)
        if (EnvirMethodName(k) == text) {
            e->SetEnvirMethod(k);
            break;
        }
}

// Looks the root up afresh on each call, so it follows the current alternative. Null without an
// alternative or without an item at level 750.
TKVSubData* TKXDataOverviewEnvironmentForm::RootNode() const
{
    TKVMain* alt = Alternative();
    TKVBaseData* root = alt ? alt->GetDataLevel0(750) : nullptr;
    return root ? alt->GetSubData(root) : nullptr;
}

TKVSubData* TKXDataOverviewEnvironmentForm::MethodsNode() const
{
    // The category node is the root's first child when it was made before any emission
    // type; otherwise it is found by its base id or window.
    TKVSubData* root = RootNode();
    // Null while the root has no children, so AddMethod and LoadMethod have no effect until
    // something exists below it.
    if (!root || root->SubData().Count() == 0) return nullptr;
    for (int32_t i = 0; i < root->SubData().Count(); ++i) {
        TKVSubData& n = root->SubData().Items(i);
        if (n.BaseID() == 760 || n.FormClassName == QLatin1String("TEnvironMethodsBaseForm")) return &n;
    }
    // Nothing matched by id or form class, so the first child is taken as the category.
    return &root->SubData().Items(0);
}

// An empty root gets the whole standard set, and the grid is refreshed here if that succeeded.
// Once the root has a child, a single new emission type is added instead.
void TKXDataOverviewEnvironmentForm::AddEmissionType()
{
    TKVMain* alt = Alternative();
    TKVSubData* root = RootNode();
    if (!alt || !root) return;
    if (root->SubData().Count() > 0)
        AddNewData(root, 3, QStringLiteral("Emission type"), QStringLiteral("TEnvironmentdata"),
                   QStringLiteral("TEnvironmentfrm"));
    else if (CreateStandardEmissionTypes(*alt, root))
        RefreshData(nullptr);
}

// Hands over AfterNewMethod, so a new method is calculated and opened for editing, which
// AddEmissionType does not ask for.
void TKXDataOverviewEnvironmentForm::AddMethod()
{
    if (TKVSubData* node = MethodsNode())
        AddNewData(node, 0, QStringLiteral("CO2 and PEF intensity calculation"), QStringLiteral("TEnvirMethodsData"),
                   QStringLiteral("TEnvironMethodsform"), &AfterNewMethod);
}

void TKXDataOverviewEnvironmentForm::LoadEmissionType()
{
    if (TKVSubData* root = RootNode())
        LoadDataFromFile(QStringLiteral("Emission type"), QStringLiteral("env"), QStringLiteral("TEnvironmentdata"),
                         QStringLiteral("TEnvironmentfrm"), root);
}

void TKXDataOverviewEnvironmentForm::LoadMethod()
{
    if (TKVSubData* node = MethodsNode())
        LoadDataFromFile(QStringLiteral("CO2 and PEF intensity calculation"), QStringLiteral("enm"),
                         QStringLiteral("TEnvirMethodsData"), QStringLiteral("TEnvironMethodsform"), node);
}

// The captions serve as button texts under the two groups "Add new" and "Load"; the last argument
// numbers the four buttons from 0 to 3.
void TKXDataOverviewEnvironmentForm::AddOwnRibbonItems()
{
    const QString type = QStringLiteral("Emission type"), method = QStringLiteral("CO2 and PEF intensity calculation");
    AddRibbonButton(QStringLiteral("Add new"), type, [this] { AddEmissionType(); }, true, 0);
    AddRibbonButton(QStringLiteral("Add new"), method, [this] { AddMethod(); }, true, 1);
    AddRibbonButton(QStringLiteral("Load"), type, [this] { LoadEmissionType(); }, true, 2);
    AddRibbonButton(QStringLiteral("Load"), method, [this] { LoadMethod(); }, true, 3);
}

}  // namespace kx
