// The cycle frame of the function page: loading, the element and period grids' edits
// and the write-back, on a project planned from 1 January 2024.
#include "tests/timeseries/ui/TimeSeriesEditorFixture.h"

#include "timeseries/ui/CycleGeneratorFrm.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableWidget>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

class CycleFrame : public TimeSeriesEditorHost {
protected:
    QString PeriodName(int Row) const
    {
        auto* c = qobject_cast<QComboBox*>(Frame.tvPeriods->cellWidget(Row, TCycleGeneratorFrame::pcName));
        return c ? c->currentText() : QString();
    }
    QStringList Choices(int Row) const
    {
        QStringList out;
        auto* c = qobject_cast<QComboBox*>(Frame.tvPeriods->cellWidget(Row, TCycleGeneratorFrame::pcName));
        for (int i = 0; c && i < c->count(); ++i) out << c->itemText(i);
        return out;
    }
    void Load(TPrioTypeColl& Periods, const QStringList& Names)
    {
        Values = QStringList(Names.size(), QStringLiteral("1"));
        Frame.getData(QStringLiteral("Cycle periods"), Periods, Names, &Values, nullptr);
    }
    TCycleGeneratorFrame Frame;
    QStringList Values;
};

TEST_F(CycleFrame, AnEmptyCycleLoadsOneElementAndOneDefaultPeriod)
{
    TPrioTypeColl periods;
    QStringList values;
    Frame.getData(QStringLiteral("Cycle periods"), periods, {}, &values, nullptr);
    EXPECT_EQ(Frame.ElementNames(), QStringList{QStringLiteral("Name_1")});
    ASSERT_EQ(Frame.tvPeriods->rowCount(), 1);
    QStringList names;
    bool changed = false;
    Frame.SetData(periods, names, &values, 77, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(values, QStringList{QStringLiteral("0")});
    ASSERT_EQ(periods.Count(), 1);
    EXPECT_EQ(periods[0].Name(), QStringLiteral("Name_1"));
    EXPECT_EQ(periods[0].DayStart(), 0);
    EXPECT_EQ(periods[0].DayEnd(), 6);
    EXPECT_EQ(periods[0].HolyDaysStatus(), hdsHDIncl);
    // Written back unchanged, nothing is reported changed.
    Frame.SetData(periods, names, &values, 77, changed);
    EXPECT_FALSE(changed);
}

TEST_F(CycleFrame, PeriodsChooseAmongAllElementsAndFollowDeletesAndRenames)
{
    TPrioTypeColl periods;
    for (const char* n : {"A", "B", "A"}) periods.Add().SetName(QLatin1String(n));
    Load(periods, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    ASSERT_EQ(Frame.tvPeriods->rowCount(), 3);
    // The last element may be entered too (a day tariff's "Day"); the frame says that it
    // also holds the hours no period covers.
    EXPECT_EQ(Choices(0), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(Frame.lbDefaultElement->text(), "Hours that no period covers belong to \"C\", the last element.");

    // Renaming A to A2 renames its periods.
    Frame.tvElements->item(0, TCycleGeneratorFrame::ecName)->setText(QStringLiteral("A2"));
    EXPECT_EQ(PeriodName(0), QStringLiteral("A2"));
    EXPECT_EQ(PeriodName(2), QStringLiteral("A2"));
    EXPECT_EQ(PeriodName(1), QStringLiteral("B"));

    // Deleting B re-points its period to the element before it; A2's stay.
    Frame.tvElements->setCurrentCell(1, TCycleGeneratorFrame::ecName);
    Frame.DeleteElementClick();
    EXPECT_EQ(Frame.ElementNames(), (QStringList{QStringLiteral("A2"), QStringLiteral("C")}));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(PeriodName(r), QStringLiteral("A2")) << r;
    Frame.tvElements->item(1, TCycleGeneratorFrame::ecName)->setText(QStringLiteral("Day"));
    EXPECT_EQ(Frame.lbDefaultElement->text(), "Hours that no period covers belong to \"Day\", the last element.");
}

TEST_F(CycleFrame, TheSecondElementStartsThePeriodsAfreshAndWindowsMoveIntoThePlanningYear)
{
    TPrioTypeColl periods;
    Load(periods, {QStringLiteral("Peak")});
    Frame.AddPeriodClick();
    ASSERT_EQ(Frame.tvPeriods->rowCount(), 2);
    Frame.AddElementClick();
    EXPECT_EQ(Frame.ElementNames(), (QStringList{QStringLiteral("Peak"), QStringLiteral("Name_1")}));
    EXPECT_EQ(Frame.tvPeriods->rowCount(), 1) << "one default period";

    // A stored window from 1 November 2019 to 28 February 2020 is shown in 2024/2025;
    // 29 February stays as it was.
    TPrioTypeColl stored;
    TPrioType& p = stored.Add();
    p.SetName(QStringLiteral("Peak"));
    p.SetPeriodStart(EncodeDate(2019, 11, 1));
    p.SetPeriodEnd(EncodeDate(2020, 2, 28));
    p.SetDayEnd(6);
    TPrioType& leap = stored.Add();
    leap.SetName(QStringLiteral("Peak"));
    leap.SetPeriodStart(EncodeDate(2020, 2, 29));
    leap.SetPeriodEnd(EncodeDate(2020, 3, 31));
    Load(stored, {QStringLiteral("Peak"), QStringLiteral("Off")});
    EXPECT_EQ(stored[0].PeriodStart(), EncodeDate(2024, 11, 1));
    EXPECT_EQ(stored[0].PeriodEnd(), EncodeDate(2025, 2, 28));
    EXPECT_EQ(stored[1].PeriodStart(), EncodeDate(2024, 2, 29)) << "2024 has a 29 February";
    EXPECT_TRUE(stored[0].DateIncluded(EncodeDate(2031, 1, 15), false));
    EXPECT_FALSE(stored[0].DateIncluded(EncodeDate(2031, 3, 1), false));
}

}  // namespace
}  // namespace kx::test
