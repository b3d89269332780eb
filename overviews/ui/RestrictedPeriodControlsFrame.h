// The restricted period of a data item on its data-entry form: whether the item runs
// only in a period, the period's first and last date, and whether each end follows the
// planning period. The form register puts one on every form whose item has an
// operation restriction; the frame edits a private copy and writes it into the item
// only when the form writes its edits (OK of the dialog), so Cancel leaves the item.
#pragma once

#include "document/ui/InterfacedUI.h"
#include "platform/rtl/DateUtils.h"
#include "sites/RestrictedPeriodData.h"

#include <QtWidgets/QWidget>

#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;

namespace kx {

class TKVBaseData;
class TKVBaseForm;

// The item's restriction record; null when the item has none.
TOperationRestrictionData* OperationRestrictionOf(TKVBaseData* Item);

class TRestrictedPeriodControlsFrame : public QWidget, public IKVFormInterfacedUI {
    Q_OBJECT
public:
    // Owner must be an IPeriodRestrictedUI, else Exception "Unsupported interface
    // "IPeriodRestrictedUI" in UI "<class>"" and nothing is made. The frame goes into
    // the owner's container and loads the owner form's item.
    explicit TRestrictedPeriodControlsFrame(QObject* Owner);
    ~TRestrictedPeriodControlsFrame() override;

    // The copy; with the restriction off its dates are cleared first.
    const TOperationRestrictionData& PeriodSettings();
    // The copy's effective dates.
    TDateTime FromDate() const { return fPeriodSettings->GetOperationalFrom(); }
    TDateTime ToDate() const { return fPeriodSettings->GetOperationalTo(); }
    void SetFromDate(TDateTime Value);
    void SetToDate(TDateTime Value);
    bool UsePlanPeriodStart() const { return fPeriodSettings->GetOperationalFromPlanPeriod(); }
    bool UsePlanPeriodEnd() const { return fPeriodSettings->GetOperationalToPlanPeriod(); }
    void SetUsePlanPeriodStart(bool Value);
    void SetUsePlanPeriodEnd(bool Value);
    bool RestrictionEnabled() const { return fPeriodSettings->GetRestrictionEnabled(); }
    void SetRestrictionEnabled(bool Value);

    // The copy into the item, which is marked for a new calculation when anything
    // differed; only for the item the frame loaded.
    void SetData();

    // IKVFormInterfacedUI.
    void FormShowsData() override;
    void FormWritesData() override { SetData(); }

    // The editors' dates as the frame holds them.
    TDateTime FromEditorDate() const { return FFromValue; }
    TDateTime ToEditorDate() const { return FToValue; }

    // The user's edits of the editors (what a changed date editor runs).
    void deFromPropertiesChange(TDateTime Entered);
    void deToPropertiesChange(TDateTime Entered);
    void chbEnabledClick();
    void chbFromClick();
    void chbToClick();

    QCheckBox* chbEnabled = nullptr;
    QWidget* panBody = nullptr;
    QLabel* cxLabel1 = nullptr;
    QLabel* cxLabel2 = nullptr;
    QDateEdit* deFrom = nullptr;
    QDateEdit* deTo = nullptr;
    QCheckBox* chbFrom = nullptr;
    QCheckBox* chbTo = nullptr;

private:
    void LoadItem();
    void ShowFrom(TDateTime Value);
    void ShowTo(TDateTime Value);
    void Changed();
    TKVBaseData* OwnerItem() const;

    std::unique_ptr<TOperationRestrictionData> fPeriodSettings;
    IPeriodRestrictedUI* fControlInterface = nullptr;
    TOperationRestrictionData* fData = nullptr;
    TKVBaseData* fDataItem = nullptr;
    TKVBaseForm* fOwnerForm = nullptr;
    bool fUpdatingData = false;
    TDateTime FFromValue = 0;
    TDateTime FToValue = 0;
};

// Enters the frame in the form register's interface-bound user interfaces (the
// register's Clear at the end of the program takes it out).
void RegisterRestrictedPeriodFrame();

}  // namespace kx
