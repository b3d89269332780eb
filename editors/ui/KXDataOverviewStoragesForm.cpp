#include "editors/ui/KXDataOverviewStoragesForm.h"

#include "document/KVSubData.h"
#include "document/ui/kALODataModule.h"
#include "editors/DemandProfiles.h"
#include "formula/FunctionList.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/StStorageFuelData.h"

#include <QtWidgets/QTreeView>

namespace kx {

namespace {

double StoreCellNumber(const QVariant& V, bool* Ok = nullptr)
{
    bool ok = false;
    double d = V.toDouble(&ok);
    if (!ok) ok = TryStrToFloat(V.toString().trimmed(), d);
    if (Ok) *Ok = ok;
    return ok ? d : 0.0;
}

QString StoreVolumeAbbrev(const QString& Stored)
{
    const TUnitSelectionList* l = kAloDM().UnitItem(QStringLiteral("cboVolumenRep"));
    const QString t = l ? GetConvAbbrev(*l, Stored) : QString();
    return t.isEmpty() ? Stored : t;
}

bool IsVolumeType(TCapacityType T) { return T == ctVolume || T == ctHydro; }

}  // namespace

TKXDataOverviewStoragesForm::TKXDataOverviewStoragesForm(QWidget* parent) : TKXDataOverviewBaseForm(parent)
{
    setObjectName(QStringLiteral("TKXDataOverviewStoragesForm"));
    FormCreate();
    erTypeComboBox.Items = CapacityTypeDisplayTexts();
    auto add = [this](const char* Name, const QString& Caption, const TKXEditorProps* P) {
        return AddColumn(QLatin1String(Name), Caption, P);
    };
    colType = add("colType", QStringLiteral("Resource"), &erResourceCombo);
    colSite = add("colSite", QStringLiteral("Site"), &erBlankTextEdit);
    colCapType = add("colCapType", QStringLiteral("Capacity type"), &erTypeComboBox);
    colVolume = add("colVolume", QStringLiteral("Max capacity / Volume"), &erFormulaTextEdit);
    colVolumeUnit = add("colVolumeUnit", QStringLiteral("Unit"), &erBlankTextEdit);
    colTempTop = add("colTempTop", QStringLiteral("Temperature in top"), &erFormulaTextEdit);
    colTempBottom = add("colTempBottom", QStringLiteral("Temperature in bottom"), &erFormulaTextEdit);
    colUtilization = add("colUtilization", QStringLiteral("Utilization"), &erPercent);
    colCapacity = add("colCapacity", QStringLiteral("Capacity"), &erShownNumber);
    colCapacityUnit = add("colCapacityUnit", QStringLiteral("Capacity unit"), &erBlankTextEdit);
    colUseInletOutlet = add("colUseInletOutlet", QStringLiteral("Inlet/Outlet"), &erShownCheck);
    colChargingCap = add("colChargingCap", QStringLiteral("Charging capacity"), &erFormulaTextEdit);
    colChargingEff = add("colChargingEff", QStringLiteral("Charging efficiency"), &erPercent);
    colDischargingCap = add("colDischargingCap", QStringLiteral("Discharging capacity"), &erFormulaTextEdit);
    colDischargingEff = add("colDischargingEff", QStringLiteral("Discharging efficiency"), &erPercent);
    colPrimoUltimoContent =
        add("colPrimoUltimoContent", QStringLiteral("Storage content at start and end"), &erFormulaTextEdit);
    colLoss = add("colLoss", QStringLiteral("Storage loss"), &erShownCheck);
    colLossAtFull = add("colLossAtFull", QStringLiteral("Loss at full store"), &erFormulaTextEdit);
    colLossAtEmpty = add("colLossAtEmpty", QStringLiteral("Loss at empty store"), &erFormulaTextEdit);

    TKXOverviewModel* m = Grid()->Model();
    auto chooser = [this, m](int Col, std::function<const TKXEditorProps*(TStStorageFuelData&)> F) {
        m->Column(Col).GetEditProperties = [this, F](TKXOverviewRow* Row) -> const TKXEditorProps* {
            TStStorageFuelData* s = StoreOf(Row);
            return NotEditableWhenBold(Row, s ? F(*s) : &erBlankTextEdit);
        };
    };
    // Legacy rows take no type-specific editor.
    for (auto [c, p] : std::initializer_list<std::pair<int, const TKXEditorProps*>>{
             {colType, &erResourceCombo}, {colCapType, &erTypeComboBox},
             {colPrimoUltimoContent, &erFormulaTextEdit}, {colUseInletOutlet, &erShownCheck},
             {colLoss, &erShownCheck}})
        chooser(c, [p](TStStorageFuelData&) { return p; });
    chooser(colVolume, [this](TStStorageFuelData& S) -> const TKXEditorProps* {
        if (IsVolumeType(S.CapacityType())) return &erNumber;
        return S.CapacityType() == ctBattery ? &erBlankTextEdit : &erFormulaTextEdit;
    });
    for (int c : {colTempTop, colTempBottom})
        chooser(c, [this](TStStorageFuelData& S) {
            return S.CapacityType() == ctVolume ? &erFormulaTextEdit : &erBlankTextEdit;
        });
    chooser(colUtilization, [this](TStStorageFuelData& S) {
        return S.CapacityType() == ctSimple || IsVolumeType(S.CapacityType()) ? &erPercent : &erBlankTextEdit;
    });
    for (int c : {colChargingCap, colDischargingCap})
        chooser(c, [this](TStStorageFuelData& S) { return S.UsesInletOutlet() ? &erFormulaTextEdit : &erBlankTextEdit; });
    for (int c : {colChargingEff, colDischargingEff})
        chooser(c, [this](TStStorageFuelData& S) { return S.UsesInletOutlet() ? &erPercent : &erBlankTextEdit; });
    for (int c : {colLossAtFull, colLossAtEmpty})
        chooser(c, [this](TStStorageFuelData& S) { return S.IncludeLoss() ? &erFormulaTextEdit : &erBlankTextEdit; });

    // The capacity type decides which cells the row has: it cannot wait for Apply.
    std::function<void(TKXOverviewRow*, int)> record = m->OnValueEdited;
    m->OnValueEdited = [this, record](TKXOverviewRow* Row, int Col) {
        if (record) record(Row, Col);
        if (Col == colCapType) CapacityTypeEdited(Row);
    };
    for (QTreeView* v : {static_cast<QTreeView*>(Grid()), static_cast<QTreeView*>(Grid()->Frozen())})
        connect(v, &QTreeView::doubleClicked, this, [this] {
            TKXOverviewRow* row = Grid()->FocusedRow();
            const int col = Grid()->FocusedColumn();
            if (!row) return;
            if (col == colVolume || col == colChargingCap || col == colDischargingCap)
                ShowFunctionListForm(row, col, flInletOutlet, nullptr);
            else if (col == colTempTop || col == colTempBottom)
                ShowFunctionListForm(row, col, FlTemperature, nullptr);
            else if (col == colLossAtFull || col == colLossAtEmpty)
                ShowFunctionListForm(row, col, FlStorageLoss, row->Data);
            else if (col == colPrimoUltimoContent)
                ShowFunctionListForm(row, col, flStorageContent, row->Data);
        });
}

TStStorageFuelData* TKXDataOverviewStoragesForm::StoreOf(const TKXOverviewRow* Row)
{
    return Row && Row->Data ? dynamic_cast<TStStorageFuelData*>(Row->Data->BaseData()) : nullptr;
}

void TKXDataOverviewStoragesForm::FillEditorLists()
{
    TKXDataOverviewBaseForm::FillEditorLists();
    erResourceCombo.Items = erEnergyTypeComboBox.Items;
}

void TKXDataOverviewStoragesForm::ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ShowDataInNode(Row, Data);
    if (Data->HasBoldData()) return;
    TKXOverviewModel* m = Grid()->Model();
    TStStorageFuelData* s = StoreOf(Row);
    if (!s) {
        if (Data->BaseData()) m->SetValue(Row, colCapType, QLatin1String(LegacyStorageText));
        return;
    }
    const QString carrier = s->GetEnergyTypeName();
    m->SetValue(Row, colType, carrier.isEmpty() ? QStringLiteral("None selected") : carrier);
    if (TSitesDataCalc* sites = GetSitesDataCalc()) m->SetValue(Row, colSite, sites->UidToSiteName(s->GetSiteID()));
    m->SetValue(Row, colPrimoUltimoContent, DemandFormulaToEdit(s->PrimoStorageEx()));
    const TCapacityType t = s->CapacityType();
    if (t == ctSimple || t == ctDemand) {
        m->SetValue(Row, colVolume, DemandFormulaToEdit(s->MaxCapacityEx()));
    } else if (IsVolumeType(t)) {
        m->SetValue(Row, colVolume, s->StorageVolume());
        m->SetValue(Row, colVolumeUnit, StoreVolumeAbbrev(t == ctVolume || !Settings() ? s->VolumeUnitStr()
                                                                                          : Settings()->vuVolumeStr));
    }
    if (t == ctVolume) {
        m->SetValue(Row, colTempTop, s->UseTempTopEx() ? DemandFormulaToEdit(s->TempTopEx())
                                                       : QString::asprintf("%.2f", s->GetTempTop()));
        m->SetValue(Row, colTempBottom, s->UseTempBottomEx() ? DemandFormulaToEdit(s->TempBottomEx())
                                                             : QString::asprintf("%.2f", s->GetTempBottom()));
    }
    if (t == ctSimple || IsVolumeType(t)) m->SetValue(Row, colUtilization, double(s->StorageUtilization()));
    // The capacity at the calculation start, or at the start of operation when later.
    if (TExtCondCalc* ext = GetExtCondCalc()) {
        TDateTime at = ext->CalcStartTime();
        const TDateTime from = s->GetOperationalFrom();
        if (from != 0 && from != -1 && from > at) at = from;
        double c = s->StorageCapacityInStoreUnit(at, true);
        if (IsVolumeType(t))
            if (TFuelDataCalc* fuels = GetFuelDataCalc())
                if (const TFuels* f = fuels->GetDataUID(s->FuelId())) c *= f->GetThermalValue();
        m->SetValue(Row, colCapacity, QString::asprintf("%.2f", c));
    }
    if (!OverviewValueIsEmpty(Row->Value(colVolume))) {
        m->SetValue(Row, colCapacityUnit, s->CapacityUnitStr());
        if (!IsVolumeType(t)) m->SetValue(Row, colVolumeUnit, s->CapacityUnitStr());
    }
    m->SetValue(Row, colUseInletOutlet, s->UsesInletOutlet());
    if (s->UsesInletOutlet()) {
        m->SetValue(Row, colChargingCap, DemandFormulaToEdit(s->GetInletCapacityEx()));
        m->SetValue(Row, colChargingEff, s->GetInletEfficiency());
        m->SetValue(Row, colDischargingCap, DemandFormulaToEdit(s->GetOutletCapacityEx()));
        m->SetValue(Row, colDischargingEff, s->GetOutletEfficiency());
    }
    m->SetValue(Row, colLoss, s->IncludeLoss());
    if (s->IncludeLoss()) {
        m->SetValue(Row, colLossAtFull, DemandFormulaToEdit(s->FormularFullStorage()));
        m->SetValue(Row, colLossAtEmpty, DemandFormulaToEdit(s->FormularEmptyStorage()));
    }
    m->SetValue(Row, colCapType, CapacityTypeToText(int32_t(t)));
}

void TKXDataOverviewStoragesForm::CapacityTypeEdited(TKXOverviewRow* Row)
{
    TStStorageFuelData* s = StoreOf(Row);
    if (!s || FAsking) return;
    const int32_t t = CapacityTypeFromText(Row->Value(colCapType).toString());
    if (t == kNoCapacityType || t == int32_t(s->CapacityType())) {
        // A text that names no type is never stored: the cell shows the stored type again.
        Grid()->Model()->SetValue(Row, colCapType, CapacityTypeToText(int32_t(s->CapacityType())));
        ChangedCells().Remove(Row->AbsoluteIndex, colCapType);
        UpdateControls();
        return;
    }
    FAsking = true;
    const bool yes = axsMessageDlg(QStringLiteral("%1 will require applying current changes to storages, apply changes?")
                                       .arg(QStringLiteral("Changing storage capacity type")),
                                   mtConfirmation, {mbYes, mbNo}, 0) == mrYes;
    FAsking = false;
    if (!yes) {
        Grid()->Model()->SetValue(Row, colCapType, CapacityTypeToText(int32_t(s->CapacityType())));
        ChangedCells().Remove(Row->AbsoluteIndex, colCapType);
        UpdateControls();
        return;
    }
    s->SetCapacityType(TCapacityType(t));
    if (t == ctDemand || t == ctHydro) s->SetUseCharging(true);
    ApplyChanges();
}

void TKXDataOverviewStoragesForm::ValidateChangedCells()
{
    TKXDataOverviewBaseForm::ValidateChangedCells();
    // Legacy rows have nothing to check; the rows after them still are.
    auto check = [this](int Col, int32_t Context, bool WithNode, const std::function<bool(TStStorageFuelData&)>& When) {
        for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(Col)) {
            TKXOverviewRow* row = RowAt(cell.RowNdx);
            TStStorageFuelData* s = StoreOf(row);
            if (s && When(*s)) ValidateFormulaCell(cell, Context, WithNode ? row->Data : nullptr);
        }
    };
    auto always = [](TStStorageFuelData&) { return true; };
    check(colPrimoUltimoContent, flStorageContent, true, always);
    for (int c : {colTempTop, colTempBottom})
        check(c, FlTemperature, false, [](TStStorageFuelData& S) { return S.CapacityType() == ctVolume; });
    for (int c : {colLossAtFull, colLossAtEmpty})
        check(c, FlStorageLoss, true, [](TStStorageFuelData& S) { return S.IncludeLoss(); });
    for (int c : {colChargingCap, colDischargingCap})
        check(c, flInletOutlet, false, [](TStStorageFuelData& S) { return S.UsesInletOutlet(); });
    check(colVolume, flInletOutlet, false, [](TStStorageFuelData& S) {
        return S.UsesInletOutlet() && !IsVolumeType(S.CapacityType()) && S.CapacityType() != ctBattery;
    });
    for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(colType)) {
        const QString t = CellValue(cell.RowNdx, colType).toString();
        if (StoreOf(RowAt(cell.RowNdx)) && !erResourceCombo.Items.contains(t))
            AddCellError(QStringLiteral("'%1' : '%2' is not a valid choice in the 'Resource' column.")
                             .arg(RowName(cell.RowNdx), t));
    }
}

void TKXDataOverviewStoragesForm::ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ApplyNodeToData(Row, Data);
    TStStorageFuelData* s = StoreOf(Row);
    if (!s) return;
    const int32_t r = Row->AbsoluteIndex;
    auto changed = [&](int c) { return ChangedCells().HasItem(r, c); };
    auto text = [&](int c) { return Row->Value(c).toString(); };
    auto number = [&](int c) { return StoreCellNumber(Row->Value(c)); };
    // Formula texts are stored with the tab in place of the local decimal mark.
    auto formula = [&](int c) { return DemandFormulaFromEdit(text(c)); };
    if (changed(colPrimoUltimoContent)) s->SetPrimoStorageEx(formula(colPrimoUltimoContent));
    const int32_t t = CapacityTypeFromText(text(colCapType));
    if (t != kNoCapacityType) s->SetCapacityType(TCapacityType(t));
    if (changed(colType))
        if (TFuelDataCalc* fuels = GetFuelDataCalc()) s->SetFuelId(fuels->DataNameToUid(text(colType)));
    const TCapacityType type = s->CapacityType();
    if (changed(colVolume)) {
        if (IsVolumeType(type)) s->SetStorageVolume(number(colVolume));
        else if (type != ctBattery) s->SetMaxCapacityEx(formula(colVolume));
    }
    if (changed(colUtilization) && (type == ctSimple || IsVolumeType(type)))
        s->SetStorageUtilization(float(number(colUtilization)));
    if (type == ctVolume)
        for (auto [c, top] : {std::pair{colTempTop, true}, std::pair{colTempBottom, false}}) {
            if (!changed(c)) continue;
            // A plain number in the local format is the temperature; any other text a formula.
            double v = 0;
            if (TryStrToFloat(text(c).trimmed(), v)) {
                if (top) s->SetTempTop(v);
                else s->SetTempBottom(v);
            } else if (top) {
                s->SetTempTopEx(formula(c));
            } else {
                s->SetTempBottomEx(formula(c));
            }
        }
    if (s->UsesInletOutlet()) {
        if (changed(colChargingCap)) s->SetInletCapacityEx(formula(colChargingCap));
        if (changed(colChargingEff)) s->SetInletEfficiency(number(colChargingEff));
        if (changed(colDischargingCap)) s->SetOutletCapacityEx(formula(colDischargingCap));
        if (changed(colDischargingEff)) s->SetOutletEfficiency(number(colDischargingEff));
    }
    if (s->IncludeLoss()) {
        if (changed(colLossAtFull)) s->SetFormularFullStorage(formula(colLossAtFull));
        if (changed(colLossAtEmpty)) s->SetFormularEmptyStorage(formula(colLossAtEmpty));
    }
}

}  // namespace kx
