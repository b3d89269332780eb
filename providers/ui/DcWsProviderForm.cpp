/*
 * Builds the window for one DC web provider and moves its settings between the provider and the
 * controls. GetData copies the traded units into FUnits and FillGrid draws them, with row r
 * standing for FUnits[r]. Edits flow back through GridToUnits, and SetData writes FUnits into the
 * provider. Since the grid and FUnits are matched by index alone, a change in the number of units
 * has to take in the grid's edits first and redraw it afterwards.
 */
#include "providers/ui/DcWsProviderForm.h"

#include "document/ui/KVBaseForm.h"
#include "foundation/axsDialogs.h"
#include "providers/ui/ProviderFormParts.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {
// The order must match the header labels set in the constructor. ucCount stands last and so equals
// the number of columns, here 5.
enum TUnitColumn { ucProdSchedUID, ucDayAheadUID, ucName, ucUnitId, ucConsumption, ucCount };
}

TDataProviderDcWebForm::TDataProviderDcWebForm(QWidget* parent) : TDataProviderBaseDataForm(parent)
{
    setObjectName(QStringLiteral("DataProviderDcWebForm"));
    DefFormClassName = QStringLiteral("TDataProviderDcWebForm");
    DefDataClassName = QStringLiteral("TDataProviderDcWeb");
    DefName = QStringLiteral(" DC web service");

    gbWebService = new QGroupBox(QStringLiteral("Web service setup"), gboxBase);
    gbWebService->setObjectName(QStringLiteral("gbWebService"));
    auto* fl = new QFormLayout(gbWebService);
    auto edit = [this](const char* name) { return NewProviderEdit(gbWebService, name); };
    teURL = edit("teURL");
    teURL->setMinimumWidth(320);  // a service address with its path stays readable
    teUser = edit("teUser");
    tePass = edit("tePass");
    tePass->setEchoMode(QLineEdit::Password);
    btTest = NewProviderButton(gbWebService, "btTest", QStringLiteral("Test"));
    tePlantId = edit("tePlantId");
    tePriceArea = edit("tePriceArea");
    cbUseNewProdPlanAPI = new QCheckBox(QStringLiteral("Use new production plan API"), gbWebService);
    cbUseNewProdPlanAPI->setObjectName(QStringLiteral("cbUseNewProdPlanAPI"));
    seRegDeadline = new QSpinBox(gbWebService);
    seRegDeadline->setObjectName(QStringLiteral("seRegDeadline"));
    // The limits are in minutes, from 0 up to 24 * 60 = 1440, which is one day. QSpinBox pulls a
    // value outside them to the nearer limit.
    seRegDeadline->setRange(0, 24 * 60);
    fl->addRow(QStringLiteral("URL:"), teURL);
    fl->addRow(QStringLiteral("Username:"), teUser);
    fl->addRow(QStringLiteral("Password:"), tePass);
    fl->addRow(QString(), btTest);
    fl->addRow(QStringLiteral("Plant ID:"), tePlantId);
    fl->addRow(QStringLiteral("Price area:"), tePriceArea);
    fl->addRow(cbUseNewProdPlanAPI);
    fl->addRow(QStringLiteral("Reg. deadline::"), seRegDeadline);
    Body()->addWidget(gbWebService);

    gbUnits = new QGroupBox(QStringLiteral("Traded units"), gboxBase);
    gbUnits->setObjectName(QStringLiteral("gbUnits"));
    auto* vl = new QVBoxLayout(gbUnits);
    grUnits = new QTableWidget(0, ucCount, gbUnits);
    grUnits->setObjectName(QStringLiteral("grUnits"));
    grUnits->setHorizontalHeaderLabels({QStringLiteral("ProdSchedUID"), QStringLiteral("DayAheadUID"),
                                        QStringLiteral("Name"), QStringLiteral("Unit ID"),
                                        QStringLiteral("Consumption unit")});
    grUnits->verticalHeader()->hide();
    grUnits->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grUnits->horizontalHeader()->setStretchLastSection(true);
    grUnits->setMinimumWidth(600);  // all five columns in sight
    grUnits->setSelectionBehavior(QAbstractItemView::SelectRows);
    grUnits->setSelectionMode(QAbstractItemView::SingleSelection);
    grUnits->setMinimumHeight(140);
    vl->addWidget(grUnits, 1);
    auto* buttons = new QHBoxLayout;
    btAdd = NewProviderButton(gbUnits, "btAdd", QStringLiteral("Add"));
    btDelete = NewProviderButton(gbUnits, "btDelete", QStringLiteral("Delete"));
    buttons->addWidget(btAdd);
    buttons->addWidget(btDelete);
    buttons->addStretch(1);
    vl->addLayout(buttons);
    Body()->addWidget(gbUnits, 1);

    connect(btTest, &QPushButton::clicked, this, [this] { btTestClick(); });
    connect(btAdd, &QPushButton::clicked, this, [this] { btAddClick(); });
    connect(btDelete, &QPushButton::clicked, this, [this] { btDeleteClick(); });
    // FillGrid's own setItem calls also raise itemChanged, so FFilling keeps them out. Without it,
    // after deleting A from A, B, C, the first cell drawn in row 0 would copy the stale name A
    // over B in FUnits[0].
    connect(grUnits, &QTableWidget::itemChanged, this, [this](QTableWidgetItem*) {
        if (!FFilling) GridToUnits();
    });
}

// Null when there is no data object or it is of another class; the callers here return early on
// that.
TDataProviderDcWeb* TDataProviderDcWebForm::DcWeb() const { return dynamic_cast<TDataProviderDcWeb*>(Data()); }

void TDataProviderDcWebForm::GetData()
{
    TDataProviderBaseDataForm::GetData();
    TDataProviderDcWeb* p = DcWeb();
    if (!p) return;
    teURL->setText(p->FData.WSURL);
    teUser->setText(p->FData.WSUser);
    tePass->setText(p->FData.WSPass.Clear());
    tePlantId->setText(p->FData.PlantId);
    tePriceArea->setText(p->FData.PriceArea);
    cbUseNewProdPlanAPI->setChecked(p->FData.UseNewProdPlanAPI);
    seRegDeadline->setValue(p->RegulatingDeadlineMinutes());
    // Emptied first, so that loading again replaces the units instead of appending them.
    FUnits.clear();
    for (int32_t i = 0; i < p->TradedUnits().Count(); ++i) FUnits.push_back(p->TradedUnits().Items(i).FData);
    FillGrid();
}

void TDataProviderDcWebForm::SetData()
{
    TDataProviderBaseDataForm::SetData();
    // Tested after the base call and before the first write, so when _Exit is set none of this
    // form's own fields reach the provider.
    if (_Exit) return;
    TDataProviderDcWeb* p = DcWeb();
    if (!p) return;
    p->FData.WSURL = teURL->text().trimmed();
    p->FData.WSUser = teUser->text();
    p->FData.WSPass.SetClear(tePass->text());
    p->FData.PlantId = tePlantId->text().trimmed();
    p->FData.PriceArea = tePriceArea->text().trimmed();
    p->FData.UseNewProdPlanAPI = cbUseNewProdPlanAPI->isChecked();
    p->SetRegulatingDeadlineMinutes(seRegDeadline->value());
    // FUnits has to hold the grid's texts before the provider's list is cleared and rebuilt from
    // it. Each unit is copied as a whole FData, so the UIDs travel along with the edited fields.
    GridToUnits();
    p->TradedUnits().Clear();
    for (const TDcTradeUnitData& u : FUnits) p->TradedUnits().Add().FData = u;
    // New units get their items, renamed units their items' names.
    p->EnsureProviders();
}

// Redraws the whole grid from FUnits with new cells. Text that is only in the grid is lost here,
// so btAddClick and btDeleteClick call GridToUnits first.
void TDataProviderDcWebForm::FillGrid()
{
    FFilling = true;
    grUnits->setRowCount(int(FUnits.size()));
    for (int r = 0; r < int(FUnits.size()); ++r) {
        const TDcTradeUnitData& u = FUnits[size_t(r)];
        // UID cells are read-only, and a UID of 0 shows as blank: 0 gives an empty cell, 17 gives
        // "17".
        auto fixed = [](uint32_t uid) {
            auto* e = new QTableWidgetItem(uid ? QString::number(uid) : QString());
            e->setFlags(e->flags() & ~Qt::ItemIsEditable);
            return e;
        };
        grUnits->setItem(r, ucProdSchedUID, fixed(u.ProdSchedUID));
        grUnits->setItem(r, ucDayAheadUID, fixed(u.DayAheadUID));
        grUnits->setItem(r, ucName, new QTableWidgetItem(u.Name));
        grUnits->setItem(r, ucUnitId, new QTableWidgetItem(u.UnitIdStr));
        auto* cons = new QTableWidgetItem;
        // The cell can be ticked but takes no text, because only its check state is read back.
        cons->setFlags((cons->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        cons->setCheckState(u.ConsumptionUnit ? Qt::Checked : Qt::Unchecked);
        grUnits->setItem(r, ucConsumption, cons);
    }
    FFilling = false;
}

// Copies just the three columns a user can change; the UIDs in FUnits stay as they are. The loop
// ends at the shorter of the grid and the list, and a missing cell leaves its field untouched.
void TDataProviderDcWebForm::GridToUnits()
{
    for (int r = 0; r < grUnits->rowCount() && r < int(FUnits.size()); ++r) {
        TDcTradeUnitData& u = FUnits[size_t(r)];
        if (QTableWidgetItem* e = grUnits->item(r, ucName)) u.Name = e->text().trimmed();
        if (QTableWidgetItem* e = grUnits->item(r, ucUnitId)) u.UnitIdStr = e->text().trimmed();
        if (QTableWidgetItem* e = grUnits->item(r, ucConsumption)) u.ConsumptionUnit = e->checkState() == Qt::Checked;
    }
}

void TDataProviderDcWebForm::btAddClick()
{
    GridToUnits();
    TDcTradeUnitData u;
    // The number is the count before the new unit plus one, so with two units present the new one
    // is named "Unit 3".
    u.Name = QStringLiteral("Unit %1").arg(FUnits.size() + 1);
    FUnits.push_back(u);
    FillGrid();
    grUnits->setCurrentCell(int(FUnits.size()) - 1, ucName);
}

void TDataProviderDcWebForm::btDeleteClick()
{
    const int r = grUnits->currentRow();
    // currentRow is -1 when no cell is current, and then nothing is deleted.
    if (r < 0 || r >= int(FUnits.size())) return;
    // Must run before the erase, while row r and FUnits[r] still mean the same unit. Run after it,
    // each unit below the deleted one would take the texts of the row above its own.
    GridToUnits();
    FUnits.erase(FUnits.begin() + r);
    FillGrid();
}

void TDataProviderDcWebForm::btTestClick()
{
    TDataProviderDcWeb* p = DcWeb();
    if (!p) return;
    const QString answer = p->TestWSConnect(teURL->text().trimmed(), teUser->text(), tePass->text());
    // An empty answer means success; other text is shown as the error.
    if (answer.isEmpty())
        axsShowMessage(QStringLiteral("Ok"));
    else
        axsMessageDlg(answer, mtError, TMsgDlgButtons{mbOK}, 0);
}

void RegisterDcWsProviderUi()
{
    // Registers the provider kind together with its window. The class name given for the window
    // must equal the form's DefFormClassName and FormClassName.
    RegisterDcWebProvider();
    RegisterDataFormClass(QStringLiteral("TDataProviderDcWebForm"), [] { return new TDataProviderDcWebForm(); });
}

}  // namespace kx
