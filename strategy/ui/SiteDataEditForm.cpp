/*
 * Shows a site's name and, row by row, the temperature formulas of its transmission-restricted
 * fuels, and writes the edits back to the site. GetData builds the rows from the site's hydraulic
 * collection, and SetData finds each row's item again through the fuel id kept in the row, never
 * through its position. Formulas stay plain text in the tree until then. The function list works
 * on a hidden line edit, through which a cell's text passes and returns. Site() is looked up anew
 * by each user and may be null, in which case loading and storing stop after the base class's
 * part.
 */
#include "strategy/ui/SiteDataEditForm.h"

#include "document/ConversionUnits.h"
#include "document/KVMain.h"
#include "document/Setting.h"
#include "document/ui/KVMainDataForms.h"
#include "formula/FunctionList.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SiteData.h"
#include "timeseries/ExtCondCalc.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {

// Key under which a row keeps its fuel id, on the name column. Rows are left out for some fuels,
// so a row number is no index into the site's collection.
constexpr int FuelIdRole = Qt::UserRole + 1;

// Appends the temperature unit from the settings to a column caption. Without settings, or with an
// empty unit text, the caption stays bare and gets no trailing space.
QString TemperatureCaption(const char* Text)
{
    const TSettings* s = Settings();
    const QString unit = s ? UnitDisplayText(s->tuTemperatureStr, QStringLiteral("[")).trimmed() : QString();
    return unit.isEmpty() ? QLatin1String(Text) : QLatin1String(Text) + QLatin1Char(' ') + unit;
}

}  // namespace

TSiteDataEditForm::TSiteDataEditForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("SiteDataEditForm"));
    auto* body = new QWidget(gboxBase);
    body->setObjectName(QStringLiteral("paBody"));
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    // The cast relies on the base form giving gboxBase a QVBoxLayout; another layout type there
    // would make it invalid.
    static_cast<QVBoxLayout*>(gboxBase->layout())->addWidget(body, 1);

    auto* general = new QGroupBox(QStringLiteral("General"), body);
    general->setObjectName(QStringLiteral("gbGeneral"));
    auto* gl = new QGridLayout(general);
    txtSiteName = new QLineEdit(general);
    txtSiteName->setObjectName(QStringLiteral("txtSiteName"));
    gl->addWidget(new QLabel(QStringLiteral("Name:"), general), 0, 0);
    gl->addWidget(txtSiteName, 0, 1);
    // The elevation is kept in the layout but not shown (nothing uses it yet).
    auto* laElevation = new QLabel(QStringLiteral("Elevation of the site"), general);
    txtElevation = new QLineEdit(general);
    txtElevation->setObjectName(QStringLiteral("txtElevation"));
    auto* laMeters = new QLabel(QStringLiteral("Meters"), general);
    gl->addWidget(laElevation, 1, 0);
    gl->addWidget(txtElevation, 1, 1);
    gl->addWidget(laMeters, 1, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{laElevation, txtElevation, laMeters}) w->hide();
    bl->addWidget(general);

    auto* pipes = new QGroupBox(QStringLiteral("Inputs for calculation of pressure and velocity in pipes"), body);
    pipes->setObjectName(QStringLiteral("gbPipes"));
    auto* pl = new QVBoxLayout(pipes);
    tlSiteMain = new QTreeWidget(pipes);
    tlSiteMain->setObjectName(QStringLiteral("tlSiteMain"));
    tlSiteMain->setColumnCount(3);
    tlSiteMain->setRootIsDecorated(false);
    tlSiteMain->setHeaderLabels({QStringLiteral("Energytype"), QStringLiteral("Minimum Required Supply Temperature"),
                                 QStringLiteral("Minimum Required Return Temperature")});
    tlSiteMain->header()->setStretchLastSection(true);
    tlSiteMain->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    pl->addWidget(tlSiteMain);
    bl->addWidget(pipes, 1);

    FFormulaEdit = new QLineEdit(this);
    FFormulaEdit->setObjectName(QStringLiteral("FormulaEdit"));
    FFormulaEdit->setProperty("tag", FormulaFieldTag);
    FFormulaEdit->hide();
    // textChanged also fires on setText, so the name loaded by GetData reaches lDataNameEdit as
    // well as typed text.
    connect(txtSiteName, &QLineEdit::textChanged, this, [this](const QString& T) { lDataNameEdit->setText(T); });
    connect(tlSiteMain, &QTreeWidget::itemDoubleClicked, this, &TSiteDataEditForm::tlMainDblClick);
    resize(640, 420);
}

TSiteDataEditForm::~TSiteDataEditForm() = default;

TSitedata* TSiteDataEditForm::Site() const { return dynamic_cast<TSitedata*>(Data()); }

// Searches by the id stored in the row, so it holds whatever order or gaps the rows have.
QTreeWidgetItem* TSiteDataEditForm::RowOfFuel(uint32_t FuelId) const
{
    for (int i = 0; i < tlSiteMain->topLevelItemCount(); ++i)
        if (tlSiteMain->topLevelItem(i)->data(colName, FuelIdRole).toUInt() == FuelId) return tlSiteMain->topLevelItem(i);
    return nullptr;
}

// Rebuilds the rows from scratch, so edits not yet stored are dropped. The captions are set here
// and not in the constructor because the unit text is read from the settings at each load.
void TSiteDataEditForm::GetData()
{
    TKVBaseSiteForm::GetData();
    TSitedata* site = Site();
    if (!site) return;
    txtSiteName->setText(site->GetDataName());
    txtElevation->setText(FormatFloat(QStringLiteral("0.00"), site->SiteElevationM()));
    tlSiteMain->headerItem()->setText(colMinimumRequired, TemperatureCaption("Minimum Required Supply Temperature"));
    tlSiteMain->headerItem()->setText(colMinimumDelivered, TemperatureCaption("Minimum Required Return Temperature"));
    tlSiteMain->clear();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TSitesHydraulicColl& coll = site->HydraulicSiteDataColl();
    for (int32_t i = 0; i < coll.Count(); ++i) {
        TSitesHydraulicCollItem& h = coll.GetItems(i);
        const TFuels* fuel = fuels ? fuels->GetDataUID(h.FuelId()) : nullptr;
        // A fuel that is unknown or not restricted gets no row. SetData walks the rows only, so
        // the formulas of such a fuel stay as they are.
        if (!fuel || !fuel->RestrictedTransmission()) continue;
        auto* row = new QTreeWidgetItem(tlSiteMain);
        row->setText(colName, fuel->GetDataName());
        row->setData(colName, FuelIdRole, h.FuelId());
        row->setText(colMinimumRequired, h.RequiredSupplyTempMin());
        row->setText(colMinimumDelivered, h.DeliveredReturnTempMin());
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
}

void TSiteDataEditForm::SetData()
{
    TKVBaseSiteForm::SetData();
    TSitedata* site = Site();
    if (_Exit || !site) return;
    // The name goes through the data dialog's rename (lDataNameEdit follows txtSiteName),
    // which checks it and updates the tree and the references to the site.
    TSitesHydraulicColl& coll = site->HydraulicSiteDataColl();
    for (int i = 0; i < tlSiteMain->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = tlSiteMain->topLevelItem(i);
        TSitesHydraulicCollItem* h = coll.FindItemByFuelID(row->data(colName, FuelIdRole).toUInt());
        if (!h) continue;
        // Lowered before the two setters, so that what it says afterwards concerns these two
        // temperatures and not an earlier change.
        h->Lchanged = false;
        h->SetRequiredSupplyTempMin(row->text(colMinimumRequired));
        h->SetDeliveredReturnTempMin(row->text(colMinimumDelivered));
        if (h->Lchanged) site->SetCalcChanged(true);
    }
    double elevation = 0;
    // Text that is no number leaves the stored elevation alone; the 0 set above is not written in
    // its place.
    if (TryStrToFloat(txtElevation->text().trimmed(), elevation, FormatSettings())) site->SetSiteElevationM(elevation);
    // The calculation side works on copies of the formulas: they follow at once.
    site->UpdateInternal();
    if (TKVMain* alt = Alternative(); alt && KVMainHooks().UpdateTree) KVMainHooks().UpdateTree(*alt);
}

// Copies the cell into the hidden edit, lets the function list work on it and copies the text
// back. The cell takes whatever the edit holds when the hook returns. The name column is turned
// away, as it holds no formula.
void TSiteDataEditForm::tlMainDblClick(QTreeWidgetItem* Row, int Column)
{
    if (!Row || (Column != colMinimumRequired && Column != colMinimumDelivered) || !BaseFormHooks().ShowFunctionList)
        return;
    FFormulaEdit->setText(Row->text(Column));
    BaseFormHooks().ShowFunctionList(FFormulaEdit, FlTSFunc, nullptr);
    Row->setText(Column, FFormulaEdit->text());
}

void TSiteDataEditForm::ShowFunctionList()
{
    TKVBaseSiteForm::ShowFunctionList();
    QTreeWidgetItem* row = tlSiteMain->currentItem();
    const int col = tlSiteMain->currentColumn();
    // The current column may be the name column; tlMainDblClick sorts that out.
    if (row) tlMainDblClick(row, col);
}

void TSiteDataEditForm::CheckFormula()
{
    TKVBaseSiteForm::CheckFormula();
    QTreeWidgetItem* row = tlSiteMain->currentItem();
    const int col = tlSiteMain->currentColumn();
    // Only a current cell in one of the two temperature columns is tested, and the text is the
    // cell's own, stored or not.
    if (!row || (col != colMinimumRequired && col != colMinimumDelivered) || !BaseFormHooks().TestFormula) return;
    BaseFormHooks().TestFormula(row->text(col), FlTemperature, nullptr);
}

void TSiteDataEditForm::ShowAsGraphics() { TKVBaseSiteForm::ShowAsGraphics(); }

void RegisterSiteDataEditForm()
{
    RegisterDataFormClass(QStringLiteral("TSiteDataEditForm"), [] { return new TSiteDataEditForm(); });
}

}  // namespace kx
