/*
 * Exercises the two helpers of the time-series editor, the settings pop-up and the wizard that
 * generates lines from a formula. The pop-up changes the editor's settings object at once but
 * writes the stored values when it is destroyed, so tests read both places. The wizard fills
 * gTimeSeries on Ok, and the editor appends those lines to its table. Tests either call the wizard
 * directly or open it from the editor with modal drivers that were registered beforehand.
 */
#include "tests/timeseries/ui/TimeSeriesEditorFixture.h"

#include "tests/support/UiTestSupport.h"

#include "timeseries/ui/AddLineWizardFrm.h"
#include "timeseries/ui/EditTimeSeriesSettingsFrm.h"

#include "foundation/KXVerRegDM.h"
#include "formula/ui/FunctionListForm.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

using EditorCompanions = TimeSeriesEditorHost;

// UTC keeps the comparisons independent of the machine's time zone and of hours skipped by
// daylight saving.
QDateTime Utc(int Y, int M, int D, int H = 0) { return QDateTime(QDate(Y, M, D), QTime(H, 0), Qt::UTC); }

TEST_F(EditorCompanions, TheSettingsPopupShowsStoresAndCopiesTheChoice)
{
    // A first run: the keys are created with their defaults when the pop-up opens.
    DeleteRegKey(kTimeSeriesSettingsSection);
    {
        // The fallback of -1 would show up if a key were missing, so 0 and 1 prove that opening
        // the form created them. The inner scope destroys this form before the stored value is
        // changed.
        TEditTimeSeriesSettingsForm first(nullptr, Editor->SerializedSettings.get());
        EXPECT_EQ(ReadRegInteger(kTimeSeriesSettingsSection, QStringLiteral("AddSetting"), -1, false), 0);
        EXPECT_EQ(ReadRegInteger(kTimeSeriesSettingsSection, QStringLiteral("TimeStepSetting"), -1, false), 1);
        EXPECT_EQ(first.cbTimeStep->currentText(), QStringLiteral("Monthly"));
    }
    WriteAddSetting(2);
    Editor->PopoutSettingsBtnClick();
    auto* popup = Editor->findChild<TEditTimeSeriesSettingsForm*>();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->cbAddSetting->currentText(), QStringLiteral("Insert at selected"));
    // Shown, not copied: the editor still adds at the bottom.
    EXPECT_EQ(Editor->SerializedSettings->LineAddSetting, lamBelow);
    // The list positions match the stored numbers: 1 is adding above and 3 is the hourly step.
    popup->cbAddSetting->setCurrentIndex(1);
    popup->cbTimeStep->setCurrentIndex(3);
    EXPECT_EQ(Editor->SerializedSettings->LineAddSetting, lamAbove);
    EXPECT_EQ(ReadAddSetting(), 2) << "stored only when the pop-up goes";
    QPointer<TEditTimeSeriesSettingsForm> gone(popup);
    popup->close();
    // The deletion after close is deferred and no event loop is running here, so it is carried out
    // by hand. The stored values can be read as new only after it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(ReadAddSetting(), 1);
    EXPECT_EQ(ReadTimeStepSetting(), 3);

    // A new editor adds at the bottom again, with the stored hourly step.
    TEditTimeSeriesForm other;
    EXPECT_EQ(other.SerializedSettings->LineAddSetting, lamBelow);
    other.TSAddLineBtnClick();
    other.TSAddLineBtnClick();
    ASSERT_EQ(other.Model->rowCount(), 2);
    EXPECT_EQ(other.Model->Line(1).Time, EncodeDateTime(2024, 1, 1, 1, 0, 0, 0));
}

TEST_F(EditorCompanions, TheAddLineWizardGeneratesFromThePlanningPeriod)
{
    TAddLineWizardForm wizard;
    EXPECT_EQ(wizard.deStart->dateTime(), Utc(2024, 1, 1));
    EXPECT_EQ(wizard.deEnd->dateTime(), Utc(2025, 1, 1));
    EXPECT_EQ(wizard.cbResolution->currentText(), QStringLiteral("Monthly"));
    EXPECT_EQ(wizard.seResolution->value(), 1);
    EXPECT_EQ(wizard.teFormula->text(), QStringLiteral("0"));
    // The end moves the latest start, the start the earliest end.
    wizard.deEnd->setDateTime(Utc(2024, 6, 1));
    // The latest start is one day before the end, so the period cannot become empty.
    EXPECT_EQ(wizard.deStart->maximumDateTime(), Utc(2024, 5, 31));

    wizard.deEnd->setDateTime(Utc(2025, 1, 1));
    wizard.OkBtnClick();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    // The end is exclusive: monthly steps from 1 January 2024 to 1 January 2025 give twelve lines,
    // the last on 1 December.
    ASSERT_EQ(wizard.gTimeSeries.size(), 12u);
    EXPECT_EQ(wizard.gTimeSeries[0].Time, EncodeDate(2024, 1, 1));
    EXPECT_EQ(wizard.gTimeSeries[11].Time, EncodeDate(2024, 12, 1));

    wizard.cbResolution->setCurrentText(QStringLiteral("Hourly"));
    // Every second hour of one day gives 24 / 2 = 12 lines. The size is 12 and not 24, so a second
    // Ok rebuilds the list instead of adding to it. step(1) yields 3 in the third line.
    wizard.seResolution->setValue(2);
    wizard.deEnd->setDateTime(Utc(2024, 1, 2));
    wizard.teFormula->setText(QStringLiteral("step(1)"));
    wizard.OkBtnClick();
    ASSERT_EQ(wizard.gTimeSeries.size(), 12u);
    EXPECT_EQ(wizard.gTimeSeries[1].Time, EncodeDateTime(2024, 1, 1, 2, 0, 0, 0));
    EXPECT_EQ(wizard.gTimeSeries[2].Value, 3.0);
}

TEST_F(EditorCompanions, AFormulaErrorKeepsTheWizardOpenWithoutLines)
{
    TAddLineWizardForm wizard;
    wizard.teFormula->setText(QStringLiteral("1 +* )"));
    wizard.OkBtnClick();
    EXPECT_NE(wizard.result(), QDialog::Accepted);
    EXPECT_TRUE(wizard.gTimeSeries.empty());
    // The single message is the formula error. The wizard stays open for a correction, so its
    // result must not be Accepted.
    EXPECT_EQ(Messages().size(), 1);
}

TEST_F(EditorCompanions, TheEditorAppendsTheWizardsLinesUnmarked)
{
    // The older line stays in row 0. Daily steps from 1 January up to but without 4 January add
    // three lines, and step(2) gives the third of them 3 * 2 = 6.
    SetLines({{EncodeDate(2023, 6, 1), 5, 0, 0}});
    DriveModal([](QWidget* W) {
        auto* wizard = qobject_cast<TAddLineWizardForm*>(W);
        ASSERT_NE(wizard, nullptr);
        wizard->cbResolution->setCurrentText(QStringLiteral("Daily"));
        wizard->deEnd->setDateTime(Utc(2024, 1, 4));
        wizard->teFormula->setText(QStringLiteral("step(2)"));
        wizard->OkBtnClick();
    });
    Editor->AddWizardBtnClick();
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(RowTime(1), EncodeDate(2024, 1, 1));
    EXPECT_EQ(Editor->Model->Line(3).Value, 6.0);
    EXPECT_FALSE(Editor->DChanged);
}

TEST_F(EditorCompanions, ADoubleClickOnTheWizardsFormulaOpensTheListOfFunctions)
{
    // ASSERT_NE cannot be used in a function that returns a value, so the helper reports a wrong
    // window and returns null, which the callers test before use.
    auto wizardOf = [](QWidget* W) {
        auto* wizard = qobject_cast<TAddLineWizardForm*>(W);
        EXPECT_NE(wizard, nullptr);
        return wizard;
    };
    bool stepListed = false;
    // The start value differs from the expected one, so the later check fails if the list never
    // opened.
    TFlFrom kind = FlEco;
    QString afterOk, afterCancel;
    // The steps run in order, and each gets the modal window that is on top at that moment. A
    // double click opens the list above the wizard; when the list closes, the wizard is on top
    // again and the next step receives it. The last step has to close the wizard, or
    // AddWizardBtnClick would not return.
    DriveModals({
        [&](QWidget* W) {
            if (TAddLineWizardForm* wizard = wizardOf(W)) QTest::mouseDClick(wizard->teFormula, Qt::LeftButton);
        },
        [&](QWidget* W) {
            auto* list = qobject_cast<TFunctionListForm*>(W);
            ASSERT_NE(list, nullptr);
            kind = list->AFLFrom;
            EXPECT_EQ(list->Formula(), QStringLiteral("0")) << "the field's text is edited";
            for (int r = 0; r < list->tvFunctionList->rowCount(); ++r)
                if (auto* item = list->tvFunctionList->item(r, TFunctionListForm::colFunction))
                    stepListed |= item->text() == QStringLiteral("Step(VALUE)");
            list->Memo1->setPlainText(QStringLiteral("step(1)"));
            ClickButton(W, QStringLiteral("OK"));
        },
        [&](QWidget* W) {
            TAddLineWizardForm* wizard = wizardOf(W);
            if (!wizard) return;
            afterOk = wizard->teFormula->text();
            QTest::mouseDClick(wizard->teFormula, Qt::LeftButton);
        },
        [](QWidget* W) {
            auto* list = qobject_cast<TFunctionListForm*>(W);
            ASSERT_NE(list, nullptr);
            list->Memo1->setPlainText(QStringLiteral("changed"));
            ClickButton(W, QStringLiteral("Cancel"));
        },
        [&](QWidget* W) {
            TAddLineWizardForm* wizard = wizardOf(W);
            if (!wizard) return;
            afterCancel = wizard->teFormula->text();
            wizard->cbResolution->setCurrentText(QStringLiteral("Daily"));
            // Two days remain before the exclusive end, so step(1) produces 1 and 2.
            wizard->deEnd->setDateTime(Utc(2024, 1, 3));
            wizard->OkBtnClick();
        },
    });
    Editor->AddWizardBtnClick();
    EXPECT_EQ(kind, flAddLineWizard);
    EXPECT_TRUE(stepListed);
    EXPECT_EQ(afterOk, QStringLiteral("step(1)"));
    EXPECT_EQ(afterCancel, QStringLiteral("step(1)")) << "Cancel in the list leaves the field";
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Editor->Model->Line(1).Value, 2.0);
}

}  // namespace
}  // namespace kx::test
