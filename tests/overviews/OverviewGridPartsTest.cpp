// The pieces of the overview grids on their own: the changed-cell dictionary, the sort
// rule, the cell texts of the display formats, the named styles and the tree-list
// routines.
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "overviews/ui/KXOverviewGrid.h"
#include "overviews/ui/OverviewTreeListHelper.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kx {
namespace {

// Four adds name three different cells, (1,3), (1,4) and (5,3), so the count must be 3. A cell is
// known by row and column together, and the repeated add of (1,4) must neither count twice nor
// raise the row's own count above 2.
TEST(OverviewCells, DictionaryCountsRowsAndColumns)
{
    TKXCellsDict d;
    TKXOverviewRow a, b;
    d.AddRowCol(1, 3, &a);
    d.AddRowCol(1, 4, &a);
    d.AddRowCol(1, 4, &a);  // the same cell once
    d.AddRowCol(5, 3, &b);
    EXPECT_EQ(d.Count(), 3);
    EXPECT_TRUE(d.HasItem(1, 4));
    // The arguments are row first, then column: (1,4) was added, so the swapped pair must not be
    // found. In the same way 3 occurs above only as a column, and the row question must answer
    // false for it.
    EXPECT_FALSE(d.HasItem(4, 1));
    EXPECT_TRUE(d.AnyWithRowNdx(5));
    EXPECT_FALSE(d.AnyWithRowNdx(3));
    EXPECT_EQ(d.CountCellsWithRowNdx(1), 2);
    std::vector<TKXCellIdentifier> col3 = d.AllCellsWithColNdx(3);
    // Sorted by row here, so the checks below do not depend on the order in which the dictionary
    // hands out its cells.
    std::sort(col3.begin(), col3.end(), [](auto x, auto y) { return x.RowNdx < y.RowNdx; });
    ASSERT_EQ(col3.size(), 2u);
    EXPECT_EQ(col3[0].RowNdx, 1);
    EXPECT_EQ(col3[1].RowNdx, 5);
    // The set names the columns to leave out of the question. With 3 and 4 both left out no edit
    // remains; with only 3 left out, (1,4) still counts.
    EXPECT_FALSE(d.EditedInColumnsOtherThan({3, 4}));
    EXPECT_TRUE(d.EditedInColumnsOtherThan({3}));
}

TEST(OverviewCells, SortPutsEmptyCellsLastBothWaysAndNumbersByValue)
{
    // There are two kinds of empty cell in the list, an invalid QVariant and an empty string, and
    // both have to end up last. "10" and "9" are texts that hold numbers: as plain text "10" would
    // come before "9".
    const std::vector<QVariant> values = {QStringLiteral("10"), QVariant(), QStringLiteral("9"), QString(),
                                          QStringLiteral("b"), 2.5, QStringLiteral("a")};
    auto sorted = [&](bool desc) {
        std::vector<QVariant> v = values;
        // The direction goes into the comparison instead of turning its result round. A reversed
        // result would bring the empty cells to the front in the descending order.
        std::stable_sort(v.begin(), v.end(),
                         [desc](const QVariant& x, const QVariant& y) { return CompareOverviewValues(x, y, desc) < 0; });
        QStringList out;
        // Both kinds of empty cell are written as "-", so the last two entries can be compared
        // without telling them apart.
        for (const QVariant& x : v) out << (OverviewValueIsEmpty(x) ? QStringLiteral("-") : x.toString());
        return out;
    };
    // Numbers among themselves by value, texts by text; mixed pairs compare as texts.
    const QStringList asc = sorted(false), desc = sorted(true);
    EXPECT_EQ(asc.mid(asc.size() - 2), (QStringList{"-", "-"}));
    EXPECT_EQ(desc.mid(desc.size() - 2), (QStringList{"-", "-"}));
    EXPECT_LT(asc.indexOf("9"), asc.indexOf("10"));
    EXPECT_LT(desc.indexOf("10"), desc.indexOf("9"));
    EXPECT_LT(asc.indexOf("a"), asc.indexOf("b"));
    // A text and a number with the same value tie, so the result is exactly 0 and a stable sort
    // leaves such rows in their former order.
    EXPECT_EQ(CompareOverviewValues(QStringLiteral("5"), 5.0, false), 0);
}

TEST(OverviewCells, DisplayFormats)
{
    const TKXEditorProps date{TKXEditorKind::Date, QStringLiteral("MM-YYYY")};
    // The amounts are rounded to whole numbers and get no thousands separator: 1234567.6 becomes
    // "1234568".
    const TKXEditorProps amount{TKXEditorKind::Currency, QStringLiteral("0"), 0};
    const TKXEditorProps years{TKXEditorKind::Currency, QStringLiteral("0 years"), 0};
    const TKXEditorProps percent{TKXEditorKind::Currency, QStringLiteral("0 %")};
    // A percentage is stored as it is shown, not as a fraction: 4.25 gives "4.25 %", with no
    // multiplication by 100.
    const TKXEditorProps interest{TKXEditorKind::Currency, QStringLiteral("#.## %")};
    const TKXEditorProps check{TKXEditorKind::ReadOnlyCheck};
    struct TCase {
        QVariant V;
        const TKXEditorProps* P;
        QString Text;
    };
    // The last two cases give no text at all: a check cell stays blank even when its value is
    // true, and a missing amount is blank, not "0".
    const std::vector<TCase> cases = {
        {EncodeDate(2027, 3, 17), &date, "03-2027"},
        {1234567.6, &amount, "1234568"},
        {20.0, &years, "20 years"},
        {12.4, &percent, "12 %"},
        {4.25, &interest, "4.25 %"},
        {true, &check, ""},
        {QVariant(), &amount, ""},
    };
    // All cases share this one expectation, so the index is printed to tell which of them failed.
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(OverviewDisplayText(cases[i].V, cases[i].P), cases[i].Text) << i;
}

// A season's day shows as day and month (its year 2000 is no year of the plan); other
// dates in the program's short date with their year.
TEST(OverviewCells, SeasonDaysShowWithoutTheirYearAndDatesWithIt)
{
    // The format settings are global to the program, so they are kept here and put back at the
    // end. The loop uses EXPECT, which does not leave the function on a failure, so the last line
    // is still reached.
    const TFormatSettings before = FormatSettings();
    // The mask only marks the value as a day without a year. Order and separator come from the
    // short date format: 1 September is "01-09" in Danish but "9/1" in US English.
    const TKXEditorProps season{TKXEditorKind::Date, QStringLiteral("dd-mm")};
    const TKXEditorProps date{TKXEditorKind::Date};
    struct TCase {
        TFormatSettings Fs;
        const char* Season;
        const char* Date;
    };
    // A format with a month name shows that the year is cut from whatever the short date is: "d
    // MMM yyyy" gives "1 Sep".
    TFormatSettings c = TFormatSettings::Invariant();
    c.ShortDateFormat = QStringLiteral("d MMM yyyy");
    for (const TCase& t : {TCase{TFormatSettings::DaDK(), "01-09", "01-09-2000"}, TCase{TFormatSettings::EnUS(), "9/1", "9/1/2000"},
                           TCase{c, "1 Sep", "1 Sep 2000"}}) {
        SetFormatSettings(t.Fs);
        EXPECT_EQ(OverviewDisplayText(EncodeDate(2000, 9, 1), &season), QLatin1String(t.Season));
        EXPECT_EQ(OverviewDisplayText(EncodeDate(2000, 9, 1), &date), QLatin1String(t.Date));
    }
    SetFormatSettings(before);
}

// The style name is built from the base name, the row's parity, the band and the font flags. Row 4
// gives ContentEven; row 3 gives ContentOddFirst for band 2 and ContentOddOther for band 1. Bold
// adds the digit 0, bold with italic adds 01.
TEST(OverviewCells, NamedStylesAreMadeOnceAndRecoloured)
{
    TOverviewColors colours;
    colours.ContentEven = Qt::white;
    colours.ContentOddFirstBand = Qt::gray;
    colours.ContentOddOtherBand = Qt::lightGray;
    TKXOverviewStyles styles(colours);
    // This pointer is compared again at the end, after more styles have been made, so a style must
    // keep its address while others are added.
    TKXCellStyle* even = styles.Style(QStringLiteral("Content"), 0, 2, 4);
    EXPECT_EQ(even->Name, "ContentEven");
    EXPECT_EQ(even->Color, QColor(Qt::white));
    EXPECT_EQ(styles.Style(QStringLiteral("Content"), 0, 2, 3)->Name, "ContentOddFirst");
    EXPECT_EQ(styles.Style(QStringLiteral("Content"), 0, 1, 3)->Name, "ContentOddOther");
    TKXCellStyle* bold = styles.Style(QStringLiteral("ColumnHeader"), fsBold, 0, 0);
    EXPECT_EQ(bold->Name, "ColumnHeader0");
    EXPECT_TRUE(bold->Font.bold());
    EXPECT_EQ(styles.Style(QStringLiteral("Content"), fsBold | fsItalic, 2, 1)->Name, "ContentOddFirst01");
    const int made = styles.Count();
    // Painting asks again for every cell: no new style, the same object, the colour set again.
    colours.ContentEven = Qt::yellow;
    // Row 6 is even like row 4 and leads to the same name. The yellow was set in colours after
    // styles had been constructed, so styles has to read that object and not a copy of it.
    EXPECT_EQ(styles.Style(QStringLiteral("Content"), 0, 2, 6), even);
    EXPECT_EQ(even->Color, QColor(Qt::yellow));
    EXPECT_EQ(styles.Count(), made);
}

// The extension must match as a whole: the empty one and names that merely contain "json" are
// refused.
TEST(OverviewCells, OnlyOwnJsonExtensionsGiveJsonCommands)
{
    EXPECT_TRUE(DataKindSupportsJson(QStringLiteral("kxfin")));
    for (const char* ext : {"", "JSON", "KXJSON", "kxjson"}) EXPECT_FALSE(DataKindSupportsJson(QLatin1String(ext))) << ext;
}

// A tree list of two groups; the second group's only item has text in column 2.
class TreeListHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        List = std::make_unique<TKXOverviewTreeList>(Colours);
        TKXOverviewModel* m = List->Model();
        for (int i = 0; i < 3; ++i) {
            TKXOverviewColumn c;
            c.Name = QStringLiteral("c%1").arg(i);
            // Only column 0 carries tag 1, which keeps it visible although none of its cells has a
            // value.
            c.Tag = i == 0 ? 1 : 0;
            c.Properties = &Text;
            m->AddColumn(c);
        }
        m->BeginRebuild();
        TKXOverviewRow* g1 = m->AddRow(nullptr, NodeA);
        m->AddRow(g1, nullptr);
        TKXOverviewRow* g2 = m->AddRow(nullptr, nullptr);
        TKXOverviewRow* item = m->AddRow(g2, NodeB);
        m->EndRebuild();
        m->SetValue(item, 2, QStringLiteral("x"));
        // Collapsing puts the only text in a row that is not on screen, so a helper that looked at
        // visible rows alone would take column 2 for empty.
        List->collapseAll();
    }
    // Colours and Text stand before List because members are destroyed in reverse order: the list
    // is built with the one and its columns hold the address of the other.
    TOverviewColors Colours;
    TKXEditorProps Text;
    std::unique_ptr<TKXOverviewTreeList> List;
    // Only compared by address.
    TKVSubData* const NodeA = reinterpret_cast<TKVSubData*>(0x10);
    TKVSubData* const NodeB = reinterpret_cast<TKVSubData*>(0x20);
};

TEST_F(TreeListHelpers, CollapsedRowsCountAndEmptyColumnsHide)
{
    EXPECT_FALSE(ColumnIsEmpty(*List, 2)) << "text in a collapsed group";
    EXPECT_TRUE(ColumnIsEmpty(*List, 1));
    EXPECT_TRUE(HasChildLevels(*List));
    // The rows are numbered in tree order: first group 0, its child 1, second group 2, its item 3.
    EXPECT_EQ(FindNodeByData(*List, NodeB), List->Model()->AllRows()[3]);
    HideEmptyColumns(*List);
    EXPECT_FALSE(List->isColumnHidden(0)) << "tag 1";
    EXPECT_TRUE(List->isColumnHidden(1));
    EXPECT_FALSE(List->isColumnHidden(2));
}

TEST_F(TreeListHelpers, AnEmptyListFindsNothingAndKeepsOnlyTagOneColumns)
{
    List->Model()->Clear();
    EXPECT_EQ(FindNodeByData(*List, NodeA), nullptr);
    EXPECT_FALSE(HasChildLevels(*List));
    HideEmptyColumns(*List);
    EXPECT_FALSE(List->isColumnHidden(0));
    // Column 2 was kept in the test above for its one text. With the rows gone it is empty and has
    // tag 0, so it is hidden, while the columns themselves survive Clear.
    EXPECT_TRUE(List->isColumnHidden(2));
    RestoreScrollPosition(*List, {50, 50});  // nothing to scroll: no effect, no failure
    EXPECT_EQ(GetScrollPosition(*List), (TScrollPosition{0, 0}));
}

}  // namespace
}  // namespace kx
