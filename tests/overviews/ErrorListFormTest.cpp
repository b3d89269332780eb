/*
 * Checks the windows that gather the errors and the warnings of all alternatives in the project. A
 * test puts messages on items of one or two alternatives, calls ShowErrorList or ShowWarningList
 * with Host as the panel, and reads the result from ErrorListWindow() or WarningListWindow().
 * Windows, alternatives, event log and application context are reached through global functions,
 * so the fixture clears the log and deletes the windows around each test. The last test covers
 * runs from a command file, where the logging type decides between a window and the log.
 */
#include "overviews/ui/ErrorListForm.h"

#include "foundation/KXEventMessagelog.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/document/ConfigFixture.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTextEdit>

#include <gtest/gtest.h>

namespace kx::test {

namespace {

// Alternatives whose single category holds items with errors and warnings.
class ErrorListWindows : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        // The command file test counts the log lines exactly, so lines left from an earlier test
        // would break it.
        KXEventMessagelog().Clear();
        Host = std::make_unique<QWidget>();
        // The size matters for the position check: a centred window lands away from (0, 0) only in
        // a host whose size differs from its own.
        Host->resize(1200, 800);
    }
    void TearDown() override
    {
        // The windows are children of Host and go before it. Deleting a null pointer does nothing,
        // so tests that open one window or none need no special case, and a deleted child is no
        // longer known to its parent when Host follows.
        delete ErrorListWindow();
        delete WarningListWindow();
        Host.reset();
        KXEventMessagelog().Clear();
        ConfigFixture::TearDown();
    }
    // An alternative named Name with one category; made current.
    TKVSubData& AddNamedAlternative(const QString& Name)
    {
        AddAlternative();
        TKVMain* m = CurrentKVMain();
        m->SetAltName(Name);
        TKVSubData& cat = AddNode(m->Root(), "TKVBaseData", QStringLiteral("Units"));
        cat.SetBaseID(600);
        return cat;
    }
    // Returns the item's data object, which is what tests add errors and warnings to.
    static TKVBaseData& AddItem(TKVSubData& Cat, const QString& Name)
    {
        return *AddNode(Cat.SubData(), "TKVBaseData", Name).BaseData();
    }
    // Uses the long time format currently set, so the expected texts do not depend on the locale
    // of the machine.
    static QString TimeText(TDateTime T) { return FormatDateTime(FormatSettings().LongTimeFormat, T); }

    std::unique_ptr<QWidget> Host;
};

TEST_F(ErrorListWindows, ListsEveryAlternativesErrorsWithoutDirectRepeats)
{
    TKVSubData& ref = AddNamedAlternative(QStringLiteral("Reference"));
    TKVBaseData& boiler = AddItem(ref, QStringLiteral("Boiler"));
    // Four entries give three lines: the second "no fuel" directly follows an equal one and is
    // dropped, while the last one comes after "no site" and stays.
    boiler.ErrorList() << "Boiler: no fuel" << "Boiler: no fuel" << "Boiler: no site" << "Boiler: no fuel";
    TKVSubData& alt = AddNamedAlternative(QStringLiteral("Bigger"));
    AddItem(alt, QStringLiteral("Pump")).ErrorList() << "Pump: no power";
    // Fixes which alternative is current before the list is built, since building it visits the
    // others too.
    SetCurrentKVMain(KVMainList().Items(1));

    ShowErrorList(Host.get(), false);
    TErrorListForm* w = ErrorListWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget(), Host.get());
    EXPECT_FALSE(w->isHidden());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Errors"));
    EXPECT_EQ(w->Heading(), QStringLiteral("Errors found in project"));
    EXPECT_EQ(w->Text(), QStringLiteral("[Reference]: Boiler: no fuel\n"
                                        "[Reference]: Boiler: no site\n"
                                        "[Reference]: Boiler: no fuel\n"
                                        "[Bigger]: Pump: no power"));
    EXPECT_TRUE(w->ClearButton()->isHidden());
    EXPECT_EQ(CurrentKVMain(), KVMainList().Items(1));  // restored after the walk

    // The edit has grown to hold every line.
    EXPECT_GE(w->Edit()->height(), 282);

    // Missing data: the heading says so.
    RefreshErrorList(true);
    EXPECT_EQ(w->Heading(), QStringLiteral("Missing data for calculation. Complete the items listed below."));
    // A closed window is not refreshed again.
    w->cxButton1Click();
    // Lets the closing finish before the window is asked for. From here on w must not be used, and
    // a refresh without a window has to pass quietly.
    QApplication::processEvents();
    EXPECT_EQ(ErrorListWindow(), nullptr);
    EXPECT_NO_THROW(RefreshErrorList(false));
}

TEST_F(ErrorListWindows, ShowingAgainReplacesTheWindowAtThePanelsCorner)
{
    AddItem(AddNamedAlternative(QStringLiteral("Reference")), QStringLiteral("Boiler")).ErrorList() << "E1";
    ShowErrorList(Host.get(), false);
    // A QPointer turns null when its object is destroyed, so it can prove that the second call
    // deleted the first window. A plain pointer would just dangle.
    QPointer<TErrorListForm> first = ErrorListWindow();
    ASSERT_TRUE(first);
    EXPECT_NE(first->pos(), QPoint(0, 0));  // centred in the panel
    ShowErrorList(Host.get(), false);
    EXPECT_FALSE(first);
    ASSERT_NE(ErrorListWindow(), nullptr);
    EXPECT_EQ(ErrorListWindow()->pos(), QPoint(0, 0));
}

TEST_F(ErrorListWindows, WarningLinesNameTheAlternativeOnlyWhenThereAreSeveral)
{
    TKVSubData& ref = AddNamedAlternative(QStringLiteral("Reference"));
    TKVBaseData& boiler = AddItem(ref, QStringLiteral("Boiler"));
    // Two kinds of warning: this one gets a time and can be fetched with WarningItem, while the
    // plain one below has no item, so WarningItem(1) is null.
    boiler.WarninglistAddWithTime(QStringLiteral("Low load"));
    boiler.WarninglistAdd(QStringLiteral("Boiler"), QStringLiteral("plain note"));

    ShowWarningList(Host.get());
    TErrorListForm* w = WarningListWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Warnings"));
    EXPECT_EQ(w->Heading(), QStringLiteral("Warnings found in project"));
    TKVMain* alt = KVMainList().Items(0);
    ASSERT_EQ(alt->WarningList().size(), 2);
    const auto item = alt->WarningItem(0);
    ASSERT_TRUE(item);
    EXPECT_EQ(alt->WarningItem(1), nullptr);
    const QString plain = alt->WarningList()[1];
    // A timed entry ends with its own line break and entries are joined by another, which gives
    // the empty line before the plain note.
    EXPECT_EQ(w->Text(), QStringLiteral("[%1]: Low load\n\n%2").arg(TimeText(item->WarningTime), plain));
    EXPECT_FALSE(w->ClearButton()->isHidden());

    // A second alternative: every timed line names its alternative.
    AddItem(AddNamedAlternative(QStringLiteral("Bigger")), QStringLiteral("Pump"))
        .WarninglistAddWithTime(QStringLiteral("No demand"));
    RefreshWarningList();
    const auto second = KVMainList().Items(1)->WarningItem(0);
    ASSERT_TRUE(second);
    // The timed lines now carry the alternative's name after the time, but the plain note stays as
    // it was.
    EXPECT_EQ(w->Text(), QStringLiteral("[%1] Reference: Low load\n\n%2\n[%3] Bigger: No demand\n")
                             .arg(TimeText(item->WarningTime), plain, TimeText(second->WarningTime)));

    // Clear empties the window and every alternative's warnings.
    w->btClearClick();
    EXPECT_TRUE(w->Text().isEmpty());
    EXPECT_EQ(w->Edit()->height(), w->ScrollBox()->height());
    for (int a = 0; a < 2; ++a) {
        // The lists are gathered anew before the check, so a warning still held by an item would
        // come back here.
        KVMainList().Items(a)->PopulateWarningList();
        EXPECT_TRUE(KVMainList().Items(a)->WarningList().isEmpty()) << a;
    }
}

TEST_F(ErrorListWindows, WithoutWarningsTheWarningWindowHasNoClearButton)
{
    AddNamedAlternative(QStringLiteral("Reference"));
    ShowWarningList(Host.get());
    ASSERT_NE(WarningListWindow(), nullptr);
    EXPECT_TRUE(WarningListWindow()->ClearButton()->isHidden());
    EXPECT_EQ(ErrorListWindow(), nullptr);  // the two windows are kept apart
}

TEST_F(ErrorListWindows, CommandFileRunsLogErrorsAndShowByTheirLoggingType)
{
    AddItem(AddNamedAlternative(QStringLiteral("Reference")), QStringLiteral("Boiler")).ErrorList()
        << "E1" << "E1" << "E2";
    KVMainList().Items(0)->PopulateErrorlist();
    KXAppContext().SetXMLModCMD(true);

    KXAppContext().SetXMLLoggingType(ltOnlyLogging);
    ShowErrorList(Host.get(), false);
    EXPECT_EQ(ErrorListWindow(), nullptr);
    const QStringList logged = KXEventMessagelog().Lines();
    // Three errors with one direct repeat give two log lines. Their ends are compared, as a line
    // may begin with other text.
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[0].endsWith(QLatin1String("E1")));
    EXPECT_TRUE(logged[1].endsWith(QLatin1String("E2")));

    // Without logging the two lists differ: the warning window stays closed, but the error window
    // is shown.
    KXAppContext().SetXMLLoggingType(ltNologging);
    ShowWarningList(Host.get());
    EXPECT_EQ(WarningListWindow(), nullptr);
    ShowErrorList(Host.get(), false);
    EXPECT_NE(ErrorListWindow(), nullptr);
}

}  // namespace

}  // namespace kx::test
