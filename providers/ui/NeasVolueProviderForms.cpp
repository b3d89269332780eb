/*
 * Implements one web-service window shared by the NEAS and Volue providers: address, login, one
 * extra field, a connection test and a grid of traded units. The shared class builds the widgets
 * and converts between grid rows and plain row records, while the two derived classes move those
 * records to and from their own provider. GetData empties and refills the grid; SetData rebuilds
 * the provider's unit list from it, matching existing units by their day-ahead UID. Edits in the
 * grid stay there until SetData runs, and the test works on a temporary provider.
 */
#include "providers/ui/NeasVolueProviderForms.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include "document/FormDataRegister.h"
#include "providers/ui/ProviderFormParts.h"
#include "providers/web/DataProviderNEAS.h"
#include "providers/web/DataProviderVolue.h"

namespace kx {

namespace {

// Column positions in the grid. The order must match the header labels set in the constructor;
// counting starts at 0, so colCount comes out as 5, the number of real columns.
enum TWsUnitColumn { colProdSched, colDayAhead, colName, colUnitId, colConsumption, colCount };

}  // namespace

// The derived classes pass in all that differs in the layout: the class names, the display name
// and the label of the extra field.
TWsProviderForm::TWsProviderForm(const QString& FormClass, const QString& DataClass, const QString& Name,
                                 const QString& ExtraLabel, QWidget* parent)
    : TDataProviderBaseDataForm(parent), FFormClass(FormClass)
{
    // Drops the leading T: "TDataProviderNEASForm" gives the object name "DataProviderNEASForm".
    setObjectName(FormClass.mid(1));
    DefFormClassName = FormClass;
    DefDataClassName = DataClass;
    DefName = Name;

    auto* setup = new QGroupBox(QStringLiteral("Web service setup"), gboxBase);
    setup->setObjectName(QStringLiteral("gbWebService"));
    auto* fl = new QFormLayout(setup);
    // The parameter Name is the object name of the edit and hides the constructor's own Name
    // inside the lambda.
    auto edit = [setup](const char* Name) { return NewProviderEdit(setup, Name); };
    teURL = edit("teURL");
    teURL->setMinimumWidth(360);  // an https address with its path stays readable
    teUser = edit("teUser");
    tePassword = edit("tePassword");
    tePassword->setEchoMode(QLineEdit::Password);
    teExtra = edit("teExtra");
    fl->addRow(QStringLiteral("URL:"), teURL);
    fl->addRow(QStringLiteral("Username:"), teUser);
    fl->addRow(QStringLiteral("Password:"), tePassword);
    auto* testRow = new QHBoxLayout;
    btTest = NewProviderButton(setup, "btTest", QStringLiteral("Test"));
    lbTestResult = new QLabel(setup);
    lbTestResult->setObjectName(QStringLiteral("lbTestResult"));
    // An error from the service can be long: it wraps inside the window, and the user can select
    // it with the mouse to copy it.
    lbTestResult->setWordWrap(true);
    lbTestResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    testRow->addWidget(btTest);
    testRow->addWidget(lbTestResult, 1);
    fl->addRow(QString(), testRow);
    fl->addRow(ExtraLabel, teExtra);
    Body()->addWidget(setup);

    auto* units = new QGroupBox(QStringLiteral("Traded units"), gboxBase);
    units->setObjectName(QStringLiteral("gbTradedUnits"));
    auto* column = new QVBoxLayout(units);
    grUnits = new QTableWidget(0, colCount, units);
    grUnits->setObjectName(QStringLiteral("grUnits"));
    grUnits->setHorizontalHeaderLabels({QStringLiteral("ProdSchedUID"), QStringLiteral("DayAheadUID"),
                                        QStringLiteral("Name"), QStringLiteral("Unit ID"),
                                        QStringLiteral("Consumption unit")});
    grUnits->horizontalHeader()->setStretchLastSection(true);
    grUnits->verticalHeader()->hide();
    grUnits->setSelectionBehavior(QAbstractItemView::SelectRows);
    grUnits->setMinimumSize(560, 110);
    column->addWidget(grUnits, 1);
    auto* buttons = new QHBoxLayout;
    btAdd = NewProviderButton(units, "btAdd", QStringLiteral("Add"));
    btDelete = NewProviderButton(units, "btDelete", QStringLiteral("Delete"));
    buttons->addWidget(btAdd);
    buttons->addWidget(btDelete);
    buttons->addStretch(1);
    column->addLayout(buttons);
    Body()->addWidget(units, 1);

    connect(btAdd, &QPushButton::clicked, this, [this] { btAddClick(); });
    connect(btDelete, &QPushButton::clicked, this, [this] { btDeleteClick(); });
    // btTestClick calls the virtual TestConnection, so this one connection serves both derived
    // windows.
    connect(btTest, &QPushButton::clicked, this, [this] { btTestClick(); });
}

// Appends one row and fills all five cells. Rows() reads each cell without a null check, so a
// column added to the grid needs its item created here as well.
void TWsProviderForm::AddRow(uint32_t ProdSchedUID, uint32_t DayAheadUID, const QString& Name, const QString& UnitId,
                             bool Cons)
{
    const int row = grUnits->rowCount();
    grUnits->insertRow(row);
    // The UIDs are shown but can't be edited, since SetData uses the day-ahead UID to find the
    // unit a row came from.
    auto fixed = [](uint32_t v) {
        auto* item = new QTableWidgetItem(QString::number(v));
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        return item;
    };
    grUnits->setItem(row, colProdSched, fixed(ProdSchedUID));
    grUnits->setItem(row, colDayAhead, fixed(DayAheadUID));
    grUnits->setItem(row, colName, new QTableWidgetItem(Name));
    grUnits->setItem(row, colUnitId, new QTableWidgetItem(UnitId));
    auto* cons = new QTableWidgetItem;
    // The cell is a check box only: it can be ticked, but no text can be typed into it.
    cons->setFlags((cons->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    cons->setCheckState(Cons ? Qt::Checked : Qt::Unchecked);
    grUnits->setItem(row, colConsumption, cons);
}

// Reads the grid from top to bottom, so the order of the rows becomes the order of the units.
// Names and unit ids lose surrounding blanks; the UID texts written by AddRow turn back into the
// same numbers.
QList<TWsProviderForm::TRow> TWsProviderForm::Rows() const
{
    QList<TRow> rows;
    for (int r = 0; r < grUnits->rowCount(); ++r) {
        TRow row;
        row.ProdSchedUID = grUnits->item(r, colProdSched)->text().toUInt();
        row.DayAheadUID = grUnits->item(r, colDayAhead)->text().toUInt();
        row.Name = grUnits->item(r, colName)->text().trimmed();
        row.UnitId = grUnits->item(r, colUnitId)->text().trimmed();
        row.Consumption = grUnits->item(r, colConsumption)->checkState() == Qt::Checked;
        rows << row;
    }
    return rows;
}

void TWsProviderForm::btAddClick()
{
    // Both UIDs start at 0, which marks a row without an existing unit. The name is worked out
    // before the row is inserted: with two rows present it is "Unit 3".
    AddRow(0, 0, QStringLiteral("Unit %1").arg(grUnits->rowCount() + 1), QString(), false);
    // Here the count already includes the new row, so with three rows the index is 2. The name
    // cell becomes current, ready for typing.
    grUnits->setCurrentCell(grUnits->rowCount() - 1, colName);
}

void TWsProviderForm::btDeleteClick()
{
    const int row = grUnits->currentRow();
    // The current row is -1 when no cell is current, and then nothing happens. Only the grid
    // changes here; the provider's unit goes when SetData replaces the list.
    if (row >= 0) grUnits->removeRow(row);
}

void TWsProviderForm::btTestClick()
{
    lbTestResult->setText(QStringLiteral("Testing..."));
    // Paints the label right away. TestConnection runs to its end before control returns to the
    // event loop, so without this "Testing..." would not be seen.
    lbTestResult->repaint();
    const QString error = TestConnection();
    // An empty string from TestConnection means success; any other text is shown as it is.
    lbTestResult->setText(error.isEmpty() ? QStringLiteral("Connection test succeeded") : error);
}

// ---- NEAS -------------------------------------------------------------------------------------

TDataProviderNEASForm::TDataProviderNEASForm(QWidget* parent)
    : TWsProviderForm(QStringLiteral("TDataProviderNEASForm"), QStringLiteral("TDataProviderNEAS"),
                      QStringLiteral(" NEAS web service"), QStringLiteral("Site id:"), parent)
{
}

TDataProviderNEAS* TDataProviderNEASForm::Neas() const
{
    // Null when the window holds no provider or one of another type; GetData and SetData then stop
    // after the base class's part.
    return dynamic_cast<TDataProviderNEAS*>(Data());
}

void TDataProviderNEASForm::GetData()
{
    TWsProviderForm::GetData();
    TDataProviderNEAS* p = Neas();
    if (!p) return;
    teURL->setText(p->WSURL());
    teUser->setText(p->WSUser());
    tePassword->setText(p->WSPass());
    teExtra->setText(p->SiteId());
    // Empties the grid first, because AddRow only appends: a second GetData would otherwise list
    // the units twice.
    grUnits->setRowCount(0);
    for (int32_t i = 0; i < p->TradedUnits().Count(); ++i) {
        const TNEASTradeUnitItem& u = p->TradedUnits().GetItems(i);
        AddRow(u.ProdSchedUID, u.DayAheadUID, u.Name, u.UnitIdStr, u.ConsumptionUnit);
    }
}

void TDataProviderNEASForm::SetData()
{
    TWsProviderForm::SetData();
    // The base class can set _Exit to stop the saving; the provider's fields and units then stay
    // untouched by this window.
    if (_Exit) return;
    TDataProviderNEAS* p = Neas();
    if (!p) return;
    p->SetWSURL(teURL->text().trimmed());
    p->SetWSUser(teUser->text());
    p->SetWSPass(tePassword->text());
    p->SetSiteId(teExtra->text().trimmed());
    // The new list is built apart from the provider's, because the lookups below still need the
    // old units.
    TNEASTradeUnitItems units;
    for (const TRow& r : Rows()) {
        TNEASTradeUnitItem& u = units.Add();
        // A row with a UID starts as a copy of the unit it came from, so a unit renamed in the
        // grid is still based on its old item. Rows with 0, or with a UID no longer found, keep
        // the fresh item from Add().
        if (r.DayAheadUID != 0)
            if (TNEASTradeUnitItem* old = p->TradedUnits().GetItemFromDayAhead(r.DayAheadUID)) u.Assign(*old);
        // Written after Assign, which would otherwise put the old values back over the user's
        // edits. The row's UIDs are not written; the day-ahead UID serves only as the lookup key.
        u.Name = r.Name;
        u.UnitIdStr = r.UnitId;
        u.ConsumptionUnit = r.Consumption;
    }
    // Replaces the whole list, which is how rows deleted in the grid leave the provider.
    // EnsureProviders comes after it so that it works with the new units.
    p->TradedUnits().Assign(units);
    p->EnsureProviders();
}

QString TDataProviderNEASForm::TestConnection() const
{
    // A scratch provider: the test leaves the settings as they are until OK.
    TDataProviderNEAS scratch;
    // The address is trimmed just as SetData trims it, so the test uses the same address that
    // would be saved. User and password are passed on as typed.
    scratch.SetWSURL(teURL->text().trimmed());
    return scratch.TestWSConnect(teURL->text().trimmed(), teUser->text(), tePassword->text());
}

// ---- Volue ------------------------------------------------------------------------------------

TDataProviderVolueForm::TDataProviderVolueForm(QWidget* parent)
    : TWsProviderForm(QStringLiteral("TDataProviderVolueForm"), QStringLiteral("TDataProviderVolue"),
                      QStringLiteral(" Volue plan service"), QStringLiteral("Price area:"), parent)
{
}

TDataProviderVolue* TDataProviderVolueForm::Volue() const
{
    return dynamic_cast<TDataProviderVolue*>(Data());
}

void TDataProviderVolueForm::GetData()
{
    TWsProviderForm::GetData();
    TDataProviderVolue* p = Volue();
    if (!p) return;
    teURL->setText(p->WSURL());
    teUser->setText(p->WSUser());
    tePassword->setText(p->WSPass());
    // In this window the extra field holds the price area.
    teExtra->setText(p->PriceArea());
    grUnits->setRowCount(0);
    for (int32_t i = 0; i < p->TradedUnits().Count(); ++i) {
        const TVolueTradeUnitItem& u = p->TradedUnits().GetItems(i);
        // The shared "Unit ID" column carries the plant id here; SetData writes it back to the
        // same field.
        AddRow(u.ProdSchedUID, u.DayAheadUID, u.Name, u.PlantIdStr, u.ConsumptionUnit);
    }
}

void TDataProviderVolueForm::SetData()
{
    TWsProviderForm::SetData();
    if (_Exit) return;
    TDataProviderVolue* p = Volue();
    if (!p) return;
    p->SetWSURL(teURL->text().trimmed());
    p->SetWSUser(teUser->text());
    p->SetWSPass(tePassword->text());
    p->SetPriceArea(teExtra->text().trimmed());
    // Built separately and swapped in at the end, for the lookup by day-ahead UID reads the
    // provider's current units while the loop runs.
    TVolueTradeUnitItems units;
    for (const TRow& r : Rows()) {
        TVolueTradeUnitItem& u = units.Add();
        // For example, a row with UID 12 takes over unit 12 and then gets the grid's name, plant
        // id and consumption mark. A row added by hand has UID 0 and skips the lookup.
        if (r.DayAheadUID != 0)
            if (TVolueTradeUnitItem* old = p->TradedUnits().GetItemFromDayAhead(r.DayAheadUID)) u.Assign(*old);
        u.Name = r.Name;
        u.PlantIdStr = r.UnitId;
        u.ConsumptionUnit = r.Consumption;
    }
    p->TradedUnits().Assign(units);
    p->EnsureProviders();
}

QString TDataProviderVolueForm::TestConnection() const
{
    // The provider exists only for this call, so the typed address does not reach the one being
    // edited. The price area takes no part in the test.
    TDataProviderVolue scratch;
    scratch.SetWSURL(teURL->text().trimmed());
    return scratch.TestWSConnect(teURL->text().trimmed(), teUser->text(), tePassword->text());
}

void RegisterNeasVolueProvidersUi()
{
    // Each provider is registered next to its window. The name given to the factory is the one the
    // window's constructor passes as its form class, and the two have to stay the same.
    RegisterNEASProvider();
    RegisterDataFormClass(QStringLiteral("TDataProviderNEASForm"), [] { return new TDataProviderNEASForm(); });
    RegisterVolueProvider();
    RegisterDataFormClass(QStringLiteral("TDataProviderVolueForm"), [] { return new TDataProviderVolueForm(); });
}

}  // namespace kx
