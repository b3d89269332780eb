/*
 * Moves the planning period, holiday calendar and time zone between the ribbon's boxes and the
 * external-conditions item of the alternatives. The update methods copy data into the boxes inside
 * a TUpdatingValues guard; OnCondsChanged handles one alternative per call, copies the boxes back
 * and returns at once while currentlyUpdatingValues is set. Its steps build on one another: the
 * new start is stored before the list of years is rebuilt, and the end is then read from the
 * boxes. The methods depend on ExternCondControls, which is null until a ribbon group is assigned
 * and again after its release.
 */
#include "app/ui/ExternCondRibbon.h"

#include "app/ProjectIDInterpretor.h"
#include "app/ui/BarItemHelpers.h"
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/RtlMath.h"
#include "timeseries/AXTimezone.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/HolidayDataUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kx {

namespace {

// Couples a box text with its kind. The text is the key in both directions: HolidayText finds it
// by kind, and OnCondsChanged finds the kind by comparing the box's text with these rows.
struct THolidayRow {
    const char* Text;
    THolyDaysType Kind;
};
// In the order the box lists them.
const THolidayRow HolidayRows[] = {{"No holidays", hdtNone},
                                   {"Danish holidays", hdtDanish},
                                   {"German holidays", hdtGerman},
                                   {"British holidays", hdtBritish},
                                   {"Specify holidays manually", hdtInput}};

// A kind without a row gives an empty string, so the box goes blank.
QString HolidayText(THolyDaysType Kind)
{
    for (const THolidayRow& r : HolidayRows)
        if (r.Kind == Kind) return QString::fromLatin1(r.Text);
    return QString();
}

// Flags of the alternative's module (none without a project identification).
bool DesignOrOperation(TKVMain& Alt)
{
    const TProjectID* p = ProjectIDOf(Alt);
    return p && (p->DesignModuleSelected() || p->OperationModuleSelected());
}

bool OperationSelected(TKVMain& Alt)
{
    const TProjectID* p = ProjectIDOf(Alt);
    return p && p->OperationModuleSelected();
}

bool InvestOrBudget(TKVMain& Alt)
{
    const TProjectID* p = ProjectIDOf(Alt);
    return p && (p->InvestModuleSelected() || p->BudgetModuleSelected());
}

}  // namespace

// Finds the controls by their object names, so a name here has to match the one in the ribbon
// group. The holiday button is looked up with NeedItem alone: this code reads no value from it and
// just shows or hides it.
TExternCondControlsGroup::TExternCondControlsGroup(TKXRibbonGroup* RibbonGroup, TKVMainSyncProcedure Proc)
    : TSyncRibbonControlsGroup(RibbonGroup, std::move(Proc))
{
    fromDatePicker = BindEditItem(QStringLiteral("deFromDate"), true, 0);
    toDatePicker = BindEditItem(QStringLiteral("deToDate"), true, 0);
    toDateCombo = BindEditItem(QStringLiteral("bcbToDate"), true, 0);
    holidayCombo = BindEditItem(QStringLiteral("bcbHolidays"), true, 0);
    holidayAreaCombo = BindEditItem(QStringLiteral("bcbHolidayArea"), true, 0);
    timezoneCombo = BindEditItem(QStringLiteral("bcbTimeZone"), true, 0);
    editHolidaysbutton = NeedItem(QStringLiteral("bbtEditHolidays"));
}

void TExternCondRibbon::ReleaseControlGroups()
{
    // Cleared before the base class releases the groups, because this pointer does not own the
    // object; afterwards the update methods find null and return.
    ExternCondControls = nullptr;
    TRibbonTabInstance::ReleaseControlGroups();
}

void TExternCondRibbon::AssignExternCondControls(TKXRibbonGroup* RibbonGroup)
{
    auto g = std::make_unique<TExternCondControlsGroup>(RibbonGroup, [this](TKVMain& Alt) { OnCondsChanged(Alt); });
    // The pointer is taken before ownership moves to AddControlGroup, since g is empty after the
    // move.
    ExternCondControls = g.get();
    ExternCondControls->toDateCombo->setVisible(false);
    AddControlGroup(std::move(g));
}

void TExternCondRibbon::UpdateCondsFromData()
{
    if (!ExternCondControls) return;
    // The three calls below open guards of their own as well, so guards nest here.
    TUpdatingValues updating(*this);
    UpdateHolidays();
    UpdateTimezone();
    UpdateTimePickers();
}

void TExternCondRibbon::OnCondsChanged(TKVMain& AKVMain)
{
    if (currentlyUpdatingValues || !ExternCondControls) return;
    TExternCondControlsGroup& c = *ExternCondControls;
    TExtCond* ec = ExtCondOf(AKVMain);
    if (!ec) return;
    // 1, 2
    THolyDaysType kind = hdtNone;
    // A text that matches no row leaves the kind at hdtNone.
    for (const THolidayRow& r : HolidayRows)
        if (c.holidayCombo->TextValue() == QLatin1String(r.Text)) kind = r.Kind;
    const THolyDaysType old = ec->HolyDaysType();
    ec->SetHolyDaysType(kind);
    // 3: right after a change of kind the region box still lists the other country.
    const int region = BarComboItemIndex(*c.holidayAreaCombo);
    // An index has a meaning only for the country whose list is in the box. After a switch from
    // German to British, index 3 still points at a German state and is ignored; step 9 refills the
    // box and a later call stores the choice. An index of -1 or beyond the country's count is not
    // cast to a region.
    if (region >= 0 && kind == old) {
        if (kind == hdtGerman && region < GermanStateCount)
            ec->SetHolidayGermanState(TGermanStateHolydaysType(region));
        else if (kind == hdtBritish && region < BritishAreaCount)
            ec->SetHolidayBritishState(TBritishStateHolydaysType(region));
    }
    // 4
    const QString zone = c.timezoneCombo->TextValue();
    // Only a text from the list is stored, as ID and zone rules together so that both describe the
    // same zone. Any other text is dropped and the box is filled from the data again.
    if (c.timezoneCombo->Items().contains(zone)) {
        ec->SetTimeZone(AXTimezones().IDFromDisplayName(zone));
        TTZIPersistent info;
        info.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromDisplayName(zone));
        ec->SetTimeZoneInfo(info);
    } else {
        TUpdatingValues updating(*this);
        UpdateTimezone();
    }
    // 5
    {
        TUpdatingValues updating(*this);
        // A zero date is replaced by the present moment. Without the operation module the start
        // then snaps to the first of its month: 17 March becomes 1 March, and that value is
        // compared and stored below.
        if (c.fromDatePicker->NumberValue() == 0) c.fromDatePicker->SetEditValue(Now());
        if (!OperationSelected(AKVMain)) c.fromDatePicker->SetEditValue(StartOfTheMonth(c.fromDatePicker->NumberValue()));
    }
    // 6
    const TDateTime start = c.fromDatePicker->NumberValue();
    const bool changed = start != ec->GetCalcStart();
    // Remembers the chosen number of years by its position, because rebuilding the list resets it.
    // With no design or operation module, index 19 (20 years) and a start moved from 1 January
    // 2020 to 1 January 2021, the end moves from 2040 to 2041.
    const int keep = !changed || DesignOrOperation(AKVMain) ? 1 : BarComboItemIndex(*c.toDateCombo);
    // Stored before UpdateTimePickers, which builds the list from the start held in the data, not
    // from the box.
    ec->SetCalcStart(start);
    if (changed) {
        TUpdatingValues updating(*this);
        UpdateTimePickers();
        SetBarComboItemIndex(*c.toDateCombo, keep);
    }
    // 7
    if (ec->GetCalcStart() > c.toDatePicker->NumberValue()) {
        // Dates count in days, so 1.0 / 24 is one hour. An end at or before the start is pushed to
        // an hour after it: a start at 10:00 gives 11:00. An end still later than the start is
        // kept, and the picker shows it either way.
        if (ec->GetCalcStart() >= ec->GetCalcEnd()) ec->SetCalcEnd(ec->GetCalcStart() + 1.0 / 24);
        TUpdatingValues updating(*this);
        c.toDatePicker->SetEditValue(ec->GetCalcEnd());
    }
    // 8
    if (InvestOrBudget(AKVMain)) {
        // The entry's own date when its text does not read back in the program's date
        // format (a short date with month names).
        TDateTime end = 0;
        const int entry = BarComboItemIndex(*c.toDateCombo);
        if (!TryStrToDateTime(c.toDateCombo->TextValue(), end)) {
            if (entry < 0)
                throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(c.toDateCombo->TextValue()));
            // The entry's ID is its number of years: with a base of 1 January 2020, ID 20 gives 1
            // January 2040. A text that is neither a date nor an entry has already raised the
            // error above.
            end = IncMonth(FYearsBase, 12 * int(c.toDateCombo->ItemId(entry)));
        }
        ec->SetCalcEnd(end);
    } else {
        ec->SetCalcEnd(c.toDatePicker->NumberValue());
    }
    // 9
    {
        TUpdatingValues updating(*this);
        UpdateHolidays();
    }
    // 10
    TKVMainList& list = KVMainList();
    if (list.Count() > 0 && list.Items(list.Count() - 1) == &AKVMain && fCondsChangedEvent) fCondsChangedEvent();
}

void TExternCondRibbon::UpdateHolidays()
{
    if (!ExternCondControls || KVMainList().Count() == 0) return;
    TUpdatingValues updating(*this);
    TExternCondControlsGroup& c = *ExternCondControls;
    if (c.holidayCombo->Items().isEmpty())
        for (const THolidayRow& r : HolidayRows) c.holidayCombo->AddItem(QString::fromLatin1(r.Text));
    // The holiday boxes show the first alternative, whereas the date pickers and the time zone
    // follow the current one.
    const TExtCond* ec = ExtCondOf(*KVMainList().Items(0));
    if (!ec) return;
    const THolyDaysType kind = ec->HolyDaysType();
    c.holidayCombo->SetEditValue(HolidayText(kind));
    if (kind == hdtNone || kind == hdtDanish) {
        c.holidayAreaCombo->setVisible(false);
        c.editHolidaysbutton->setVisible(false);
        c.holidayCombo->SetEditWidth(170);
    } else if (kind == hdtInput) {
        c.holidayAreaCombo->setVisible(false);
        c.holidayCombo->SetEditWidth(125);
        c.editHolidaysbutton->setVisible(true);
    } else {
        c.holidayCombo->SetEditWidth(90);
        c.editHolidaysbutton->setVisible(false);
        c.holidayAreaCombo->setVisible(true);
        const bool german = kind == hdtGerman;
        const QStringList regions = german ? GermanStateDisplayTexts() : BritishAreaDisplayTexts();
        // The first entry tells which country's list is in the box. The list is refilled only when
        // that differs, and the old text is cleared so that a German state does not stay beside
        // British areas.
        if (BarComboItemText(*c.holidayAreaCombo, 0) != regions.value(0)) {
            c.holidayAreaCombo->ClearItems();
            c.holidayAreaCombo->SetEditValue(QString());
            BarComboAddItems(*c.holidayAreaCombo, regions);
        }
        SetBarComboItemIndex(*c.holidayAreaCombo,
                             german ? int(ec->HolidayGermanState()) : int(ec->HolidayBritishState()));
    }
}

// Without a current alternative, its conditions or its project identification the pickers stay as
// they are.
void TExternCondRibbon::UpdateTimePickers()
{
    if (!ExternCondControls) return;
    TKVMain* alt = CurrentKVMain();
    const TExtCond* ec = alt ? ExtCondOf(*alt) : nullptr;
    const TProjectID* pid = alt ? ProjectIDOf(*alt) : nullptr;
    if (!ec || !pid) return;
    TUpdatingValues updating(*this);
    TExternCondControlsGroup& c = *ExternCondControls;
    const TDateTime start = ec->GetCalcStart(), end = ec->GetCalcEnd();
    c.fromDatePicker->SetEditValue(start);
    auto endPicker = [&c] {
        c.toDatePicker->setVisible(true);
        c.toDateCombo->setVisible(false);
    };
    // Makes 100 end dates, 1 to 100 years after the start, with the year count as ID, so index 0
    // carries ID 1. FYearsBase keeps the start for OnCondsChanged, which counts from it when the
    // text cannot be read as a date.
    auto yearsList = [this, &c, start] {
        c.toDatePicker->setVisible(false);
        c.toDateCombo->setVisible(true);
        FYearsBase = start;
        QStringList years;
        std::vector<uint32_t> counts;
        for (int k = 1; k <= 100; ++k) {
            years << DateTimeToStr(IncMonth(start, 12 * k));
            counts.push_back(uint32_t(k));
        }
        c.toDateCombo->SetItems(years, counts);
        SetBarComboItemIndex(*c.toDateCombo, 0);
    };
    // A later selected flag overrides an earlier one.
    if (pid->DesignModuleSelected()) endPicker();
    if (pid->InvestModuleSelected()) yearsList();
    if (pid->BudgetModuleSelected()) yearsList();
    if (pid->OperationModuleSelected()) endPicker();
    if (pid->InvestModuleSelected() || pid->BudgetModuleSelected()) {
        // Dividing by 365.25 evens out leap days: 1 January 2020 to 1 January 2040 is 7305 days,
        // so 20 years and index 19. A very short period, or an end before the start, takes index
        // 0; more than 100 years takes the last entry.
        const int64_t years = std::max<int64_t>(1, Round((end - start) / 365.25));
        SetBarComboItemIndex(*c.toDateCombo, int(std::min<int64_t>(years, 100) - 1));
        c.fromDatePicker->SetDisplayFormat(QStringLiteral("ddddd"));
    } else if (pid->DesignModuleSelected()) {
        // A design period is fixed at a year, so the picker shows its end but cannot be edited.
        // OnCondsChanged stores this value as the end in step 8.
        c.toDatePicker->SetEditValue(IncMonth(start, 12));
        c.toDatePicker->setEnabled(false);
        c.fromDatePicker->SetDisplayFormat(QStringLiteral("ddddd"));
        c.toDatePicker->SetDisplayFormat(QStringLiteral("ddddd"));
    } else if (pid->OperationModuleSelected()) {
        c.toDatePicker->SetEditValue(end);
        c.toDatePicker->setEnabled(true);
        // Here the time of day counts, so the format adds hours and minutes (nn); OnCondsChanged
        // likewise leaves the start unrounded for the operation module.
        c.fromDatePicker->SetDisplayFormat(QStringLiteral("ddddd hh:nn"));
        c.toDatePicker->SetDisplayFormat(QStringLiteral("ddddd hh:nn"));
    }
}

void TExternCondRibbon::UpdateTimezone()
{
    if (!ExternCondControls) return;
    TUpdatingValues updating(*this);
    TKXBarEditItem& box = *ExternCondControls->timezoneCombo;
    TAXTimezones& zones = AXTimezones();
    QStringList names;
    zones.PopulateTimeZoneList(names);
    std::vector<std::pair<int32_t, QString>> byBias;
    // Sorted by distance from UTC without its sign, so biases of -60 and 60 rank alike; the stable
    // sort keeps such zones in the order PopulateTimeZoneList gave.
    for (const QString& n : names) byBias.emplace_back(std::abs(zones.TimezoneInfoFromDisplayName(n).Bias), n);
    std::stable_sort(byBias.begin(), byBias.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList sorted;
    for (const auto& [bias, n] : byBias) sorted << n;
    if (box.Items() != sorted) box.SetItems(sorted);
    // The current zone is the fallback, shown when there is no current alternative or it has no
    // external conditions.
    box.SetEditValue(zones.DisplayNameFromID(zones.GetCurrentTimeZone()));
    TKVMain* alt = CurrentKVMain();
    if (const TExtCond* ec = alt ? ExtCondOf(*alt) : nullptr) box.SetEditValue(zones.DisplayNameFromID(ec->TimeZone()));
}

TExternCondRibbon& GetExternCondRibbon() { return RibbonTabInstanceOf<TExternCondRibbon>(200); }

}  // namespace kx
