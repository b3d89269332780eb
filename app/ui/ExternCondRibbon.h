// The planning period, holidays and time zone of the project on the ribbon
// ("External Conditions"), kept in step with the external-conditions item of every
// alternative; the main window hears once, after the last alternative, that they changed.
#pragma once

#include "app/ui/RibbonTabBase.h"
#include "platform/rtl/DateUtils.h"

#include <functional>

namespace kx {

class TExternCondControlsGroup : public TSyncRibbonControlsGroup {
public:
    TExternCondControlsGroup(TKXRibbonGroup* RibbonGroup, TKVMainSyncProcedure Proc);
    TKXBarEditItem* fromDatePicker;
    TKXBarEditItem* toDatePicker;
    TKXBarEditItem* toDateCombo;
    TKXBarEditItem* holidayCombo;
    TKXBarEditItem* holidayAreaCombo;
    TKXBarEditItem* timezoneCombo;
    QWidget* editHolidaysbutton;
};

class TExternCondRibbon : public TRibbonTabInstance {
public:
    int32_t TabID() const override { return 200; }
    void ReleaseControlGroups() override;

    void AssignExternCondControls(TKXRibbonGroup* RibbonGroup);
    void UpdateCondsFromData();
    void OnCondsChanged(TKVMain& AKVMain);
    void UpdateHolidays();
    void UpdateTimePickers();
    void UpdateTimezone();

    TExternCondControlsGroup* ExternCondControls = nullptr;
    std::function<void()> fCondsChangedEvent;

private:
    // The start the years list was made from.
    TDateTime FYearsBase = 0;
};

TExternCondRibbon& GetExternCondRibbon();

}  // namespace kx
