// The time-zone dialog: offsets in hours to the record's minutes west of UTC and back,
// the daylight-saving rule switched off, a list of one zone, and Cancel.
#include "timeseries/AXTimezone.h"
#include "timeseries/ui/TimeZoneSelectionDlgFrm.h"
#include "tests/support/UiTestSupport.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Builds the record the dialog tests start from. Bias counts minutes to add to local time to reach
// UTC, so -60 is UTC+1, and in summer Bias plus DaylightBias gives -120, UTC+2. The tests also
// call it again to get an unchanged copy to compare with.
TTZI CentralEurope()
{
    TTZI z;
    z.Bias = -60;
    z.DaylightBias = -60;
    // In these dates wDay counts weeks of the month, not days: 5 stands for the last one, so the
    // rule runs from the last such weekday in March at 02:00 to the last in October at 03:00.
    z.DaylightDate.wMonth = 3;
    z.DaylightDate.wDay = 5;
    z.DaylightDate.wHour = 2;
    z.StandardDate.wMonth = 10;
    z.StandardDate.wDay = 5;
    z.StandardDate.wHour = 3;
    return z;
}

TEST(TimeZoneSelection, UserDefinedOffsetsAreStoredAsMinutesWestOfUtc)
{
    struct TCase {
        double Hours;
        int32_t Bias;
    };
    // The sign turns and hours become minutes: 1.5 hours ahead of UTC is -(1.5 * 60) = -90, and
    // 3.5 hours behind is 210. Zone and record are made anew in each round because the call writes
    // to both.
    for (const TCase& c : {TCase{1.5, -90}, TCase{-3.5, 210}, TCase{0, 0}, TCase{12, -720}}) {
        QString zone;  // empty: a zone of the user's own
        TTZI tzi = CentralEurope();
        // Set up before ExecuteTimeZoneSelection, which does not return until the dialog is
        // closed; the click at the end of the lambda closes it. A failing ASSERT in here leaves
        // the lambda only, not the test.
        test::DriveModal([&](QWidget* W) {
            auto* dlg = qobject_cast<TTimeZoneSelectionDlgForm*>(W);
            ASSERT_NE(dlg, nullptr);
            EXPECT_TRUE(dlg->cbUserDefined->isChecked());
            // The list is still unfilled for a user-defined zone; unticking the box fills it, as
            // LeavingTheUserDefinedZoneTakesAZoneOfTheList shows.
            EXPECT_EQ(dlg->TimeZoneCombo->count(), 0);
            EXPECT_DOUBLE_EQ(dlg->TimeZoneBias->value(), 1.0) << "the given record is shown";
            EXPECT_TRUE(dlg->TimeZoneBias->isEnabled());
            EXPECT_FALSE(dlg->TimeZoneCombo->isEnabled());
            dlg->TimeZoneBias->setValue(c.Hours);
            test::ClickButton(W, QStringLiteral("Ok"));
        });
        ASSERT_TRUE(ExecuteTimeZoneSelection(zone, tzi));
        EXPECT_EQ(zone, UserDefinedTimeZone);
        EXPECT_EQ(tzi.Bias, c.Bias) << c.Hours;
        EXPECT_EQ(tzi.DaylightDate, CentralEurope().DaylightDate) << "the rule is kept";
        EXPECT_EQ(tzi.StandardDate.wHour, 3) << "hours of the transitions are not shown and stay";
    }
}

TEST(TimeZoneSelection, DaylightSavingSwitchedOffKeepsTheStartRule)
{
    QString zone = UserDefinedTimeZone;
    TTZI tzi = CentralEurope();
    test::DriveModal([&](QWidget* W) {
        auto* dlg = qobject_cast<TTimeZoneSelectionDlgForm*>(W);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->cbDLS->isChecked());
        // Combo indexes start at 0 while months and weeks in the record start at 1: March (3) is
        // index 2 and week 5 is index 4.
        EXPECT_EQ(dlg->cbDLSStartMonth->currentIndex(), 2);
        EXPECT_EQ(dlg->cbDLSEndWeek->currentIndex(), 4) << "the last week";
        dlg->cbDLS->setChecked(false);
        EXPECT_FALSE(dlg->pnlDLS->isVisible());
        test::ClickButton(W, QStringLiteral("Ok"));
    });
    ASSERT_TRUE(ExecuteTimeZoneSelection(zone, tzi));
    // Month 0 in StandardDate marks a record without daylight saving, so DaylightDate can keep its
    // rule without having any effect.
    EXPECT_EQ(tzi.StandardDate.wMonth, 0);
    EXPECT_EQ(tzi.DaylightBias, 0);
    EXPECT_EQ(tzi.DaylightDate, CentralEurope().DaylightDate);
    EXPECT_EQ(tzi.Bias, -60);
}

TEST(TimeZoneSelection, ChangedRuleIsReadBack)
{
    QString zone = UserDefinedTimeZone;
    TTZI tzi = CentralEurope();
    test::DriveModal([&](QWidget* W) {
        auto* dlg = qobject_cast<TTimeZoneSelectionDlgForm*>(W);
        ASSERT_NE(dlg, nullptr);
        // Week and month go back as index + 1 (1 to 2, 3 to 4), the weekday as the index itself,
        // since Sunday is 0. The half hour of DLSBias becomes -30 minutes.
        dlg->cbDLSStartWeek->setCurrentIndex(1);        // second
        dlg->cbDLSStartDayOfWeek->setCurrentIndex(6);   // Saturday
        dlg->cbDLSStartMonth->setCurrentIndex(3);       // April
        dlg->DLSBias->setValue(0.5);
        test::ClickButton(W, QStringLiteral("Ok"));
    });
    ASSERT_TRUE(ExecuteTimeZoneSelection(zone, tzi));
    EXPECT_EQ(tzi.DaylightDate.wDay, 2);
    EXPECT_EQ(tzi.DaylightDate.wDayOfWeek, 6);
    EXPECT_EQ(tzi.DaylightDate.wMonth, 4);
    EXPECT_EQ(tzi.DaylightBias, -30);
    EXPECT_EQ(tzi.StandardDate.wMonth, 10);
}

TEST(TimeZoneSelection, CancelLeavesZoneAndRecord)
{
    // A listed id is needed here: an empty one would open the dialog as user defined.
    const QString id = AXTimezones().TimezoneIDList().value(0);
    ASSERT_FALSE(id.isEmpty());
    QString zone = id;
    TTZI tzi = CentralEurope();
    test::DriveModal([&](QWidget* W) {
        auto* dlg = qobject_cast<TTimeZoneSelectionDlgForm*>(W);
        ASSERT_NE(dlg, nullptr);
        EXPECT_FALSE(dlg->cbUserDefined->isChecked());
        EXPECT_EQ(dlg->TimeZoneCombo->currentText(), AXTimezones().DisplayNameFromID(id));
        EXPECT_FALSE(dlg->TimeZoneBias->isEnabled());
        // A disabled spin box still takes a value set in code, so Cancel has a real edit to drop.
        dlg->TimeZoneBias->setValue(5);
        test::ClickButton(W, QStringLiteral("Cancel"));
    });
    EXPECT_FALSE(ExecuteTimeZoneSelection(zone, tzi));
    EXPECT_EQ(zone, id);
    // The record did not come from the zone of this id, so equality also shows that Cancel does
    // not load the zone's own record.
    EXPECT_EQ(tzi, CentralEurope());
}

TEST(TimeZoneSelection, LeavingTheUserDefinedZoneTakesAZoneOfTheList)
{
    QString zone = UserDefinedTimeZone;
    TTZI tzi = CentralEurope();
    QString chosen;
    test::DriveModal([&](QWidget* W) {
        auto* dlg = qobject_cast<TTimeZoneSelectionDlgForm*>(W);
        ASSERT_NE(dlg, nullptr);
        // click() also emits clicked, which setChecked() would not, so handlers of either signal
        // run as for a user.
        dlg->cbUserDefined->click();
        EXPECT_GT(dlg->TimeZoneCombo->count(), 1);
        EXPECT_TRUE(dlg->TimeZoneCombo->isEnabled());
        EXPECT_FALSE(dlg->TimeZoneBias->isEnabled());
        chosen = dlg->TimeZoneCombo->currentText();
        test::ClickButton(W, QStringLiteral("Ok"));
    });
    ASSERT_TRUE(ExecuteTimeZoneSelection(zone, tzi));
    ASSERT_FALSE(chosen.isEmpty());
    EXPECT_EQ(zone, AXTimezones().IDFromDisplayName(chosen));
    EXPECT_NE(zone, UserDefinedTimeZone);
    // The offset has to come from the chosen zone; the record passed in held -60.
    EXPECT_EQ(tzi.Bias, AXTimezones().TimezoneInfoFromDisplayName(chosen).Bias);
}

TEST(TimeZoneSelection, ZoneListNearestToUtcFirstAndOneZoneDisabled)
{
    // The form is used without being shown or run, so the test calls FillZoneList and
    // UpdateEnabled itself.
    TTimeZoneSelectionDlgForm dlg;
    dlg.FillZoneList(QString());
    ASSERT_GT(dlg.TimeZoneCombo->count(), 1);
    EXPECT_EQ(dlg.TimeZoneCombo->currentIndex(), 0);
    int32_t last = 0;
    for (int i = 0; i < dlg.TimeZoneCombo->count(); ++i) {
        // The order goes by distance from UTC on either side: -60 and 60 are equally near, hence
        // GE and not GT.
        const int32_t b = std::abs(AXTimezones().TimezoneInfoFromDisplayName(dlg.TimeZoneCombo->itemText(i)).Bias);
        EXPECT_GE(b, last) << i;
        last = b;
    }
    dlg.UpdateEnabled();
    EXPECT_TRUE(dlg.TimeZoneCombo->isEnabled());
    const QString one = dlg.TimeZoneCombo->itemText(dlg.TimeZoneCombo->count() - 1);
    // The wanted name is not among the entries, so the selection falls to the only one. With
    // nothing to choose between, UpdateEnabled then disables the combo.
    dlg.FillZoneList(QStringList{one}, QStringLiteral("not in the list"));
    EXPECT_EQ(dlg.TimeZoneCombo->currentText(), one);
    dlg.UpdateEnabled();
    EXPECT_FALSE(dlg.TimeZoneCombo->isEnabled());
    // Choosing a zone of the list shows its record.
    dlg.FillZoneList(QString());
    // The combo signals only a changed index, so the last entry is taken, not entry 0, which a
    // fill selects.
    dlg.TimeZoneCombo->setCurrentIndex(dlg.TimeZoneCombo->count() - 1);
    EXPECT_EQ(dlg.FTZI, AXTimezones().TimezoneInfoFromDisplayName(dlg.TimeZoneCombo->currentText()));
    EXPECT_DOUBLE_EQ(dlg.TimeZoneBias->value(), -dlg.FTZI.Bias / 60.0);
}

}  // namespace
}  // namespace kx
