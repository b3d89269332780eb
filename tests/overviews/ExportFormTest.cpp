/*
 * Checks the export setup dialog and the shared ExportConfig() it writes to. Open() makes a dialog
 * and fills in its defaults, the test clicks buttons or picks entries, and buOKClick() or
 * buCancelClick() carries the outcome into the configuration. Module, project file and locale
 * separators influence the defaults, so the fixture restores the format settings and resets the
 * configuration after each test. Message boxes are recorded by THeadlessDialogs and read back with
 * Messages().
 */
#include "overviews/ui/ExportForm.h"

#include "document/KXSingletons.h"
#include "foundation/KXAppContext.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/document/ConfigFixture.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

#include <gtest/gtest.h>

#include <functional>

namespace kx::test {

namespace {

class ExportSetup : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        Project = &AddAlternative();
        // Puts the shared configuration back to its defaults, so no test sees the choices of the
        // one before.
        TExportConfig::Construct();
        // UseSeparators changes settings that the whole program shares. This copy lets TearDown
        // put them back.
        SavedFormat = FormatSettings();
    }
    void TearDown() override
    {
        SetFormatSettings(SavedFormat);
        KXAppContext().SetCurrentFile(QString());
        TExportConfig::Construct();
        ConfigFixture::TearDown();
    }
    // The dialog is returned without being shown. Tests therefore ask isHidden(), since
    // isVisible() is false for every child of a window that is not shown.
    std::unique_ptr<TExportForm> Open(TExportType Type)
    {
        auto form = std::make_unique<TExportForm>(Type);
        form->ResetExportOptions();
        return form;
    }
    // setChecked would not emit clicked, so handlers tied to the click would not run.
    static void Click(QRadioButton* B)
    {
        B->click();  // checks it and runs its handler, as the user's click does
    }
    static void UseSeparators(QChar List, QChar Decimal)
    {
        // Works on a copy and changes two fields, so the other format settings stay as they are.
        TFormatSettings f = FormatSettings();
        f.ListSeparator = List;
        f.DecimalSeparator = Decimal;
        SetFormatSettings(f);
    }
    // Returns the texts of the requests recorded since the last THeadlessDialogs::Clear(). Tests
    // that compare them clear the record just before the action.
    static QStringList Messages()
    {
        QStringList m;
        for (const TQelDialogRequest& r : THeadlessDialogs::Requests()) m << r.Msg;
        return m;
    }

    TProjectID* Project = nullptr;
    TFormatSettings SavedFormat;
};

TEST_F(ExportSetup, ResolutionButtonsMapToTheConfiguration)
{
    auto form = Open(expEnergyConversion);
    // rbQuarterYear and rbQuarter are different choices: the first is listed between year and
    // month, the second between hour and step.
    const std::vector<std::pair<QRadioButton*, TResolution>> cases = {
        {form->rbYear, rYear}, {form->rbQuarterYear, rQuarterYear}, {form->rbMonth, rMonth}, {form->rbDay, rDay},
        {form->rbHour, rHour}, {form->rbQuarter, rQuarter},         {form->rbStep, rStep},
    };
    for (const auto& [button, resolution] : cases) {
        Click(button);
        form->buOKClick();
        EXPECT_EQ(ExportConfig().DataResolution, resolution) << button->text().toStdString();
        EXPECT_EQ(form->result(), QDialog::Accepted);
    }
}

// The limit lies between day and hour: with day Power is still disabled, with hour it can be
// chosen.
TEST_F(ExportSetup, PowerIsOfferedForFineResolutionsOnly)
{
    auto form = Open(expEnergyConversion);
    EXPECT_TRUE(form->rbUnitEnergy->isChecked());
    EXPECT_FALSE(form->rbUnitPower->isEnabled());
    Click(form->rbDay);
    EXPECT_FALSE(form->rbUnitPower->isEnabled());
    Click(form->rbHour);
    EXPECT_TRUE(form->rbUnitPower->isEnabled());
    EXPECT_TRUE(form->rbUnitEnergy->isChecked());  // stays until the user changes it
    Click(form->rbUnitPower);
    form->buOKClick();
    EXPECT_EQ(ExportConfig().DataUnit, dPower);
    // A coarse resolution selects Energy again.
    Click(form->rbMonth);
    EXPECT_TRUE(form->rbUnitEnergy->isChecked());
    form->buOKClick();
    EXPECT_EQ(ExportConfig().DataUnit, dEnergy);
}

TEST_F(ExportSetup, EconomyHidesTheUnitAndLeavesItAsItWas)
{
    // Set to Power beforehand because a new dialog has Energy checked. If OK wrote the hidden unit
    // group, this value would change.
    ExportConfig().DataUnit = dPower;
    auto form = Open(expEconomy);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Export economy setup"));
    EXPECT_TRUE(form->gbUnit->isHidden());
    form->buOKClick();
    EXPECT_EQ(ExportConfig().DataUnit, dPower);
    EXPECT_EQ(Open(expHydraulic)->windowTitle(), QStringLiteral("Export hydraulic setup"));
    EXPECT_EQ(Open(expEnergyConversion)->windowTitle(), QStringLiteral("Export energy conversion setup"));
}

TEST_F(ExportSetup, TheClipboardAlwaysTakesTabAndTheLocalesDecimalSign)
{
    // The locale's signs differ from the "," and "." picked below, so the result shows which pair
    // was used.
    UseSeparators(QLatin1Char(';'), QLatin1Char(','));
    auto form = Open(expEnergyConversion);
    Click(form->rbFile);
    form->cbList->setCurrentIndex(2);     // ","
    form->cbDecimal->setCurrentIndex(1);  // "."
    Click(form->rbClipboard);
    EXPECT_TRUE(form->edSavePath->isHidden());
    EXPECT_TRUE(form->gbSeparators->isHidden());
    // What the box shows and what is exported differ here: it displays the locale's ";", while the
    // configuration gets a tab.
    EXPECT_EQ(form->cbList->currentText(), QStringLiteral(";"));
    // A name left from an earlier file export, which an export to the clipboard must clear.
    ExportConfig().ExportFileSaveName = QStringLiteral("old.csv");
    form->buOKClick();
    EXPECT_EQ(ExportConfig().DataDestination, ddClipboard);
    EXPECT_EQ(ExportConfig().DataListSeparator, QLatin1Char('\t'));
    EXPECT_EQ(ExportConfig().DecimalChar, QLatin1Char(','));
    EXPECT_TRUE(ExportConfig().ExportFileSaveName.isEmpty());
}

TEST_F(ExportSetup, AFileTakesTheChosenSeparators)
{
    UseSeparators(QLatin1Char(','), QLatin1Char('.'));
    // The folder has to exist, as a path into a missing one is refused when OK is pressed.
    const QString file = Folder + QStringLiteral("/out.csv");
    // List and Decimal are entry positions in the two boxes. In both, 0 is the system's setting.
    // For the list 1 is ";", 2 is "," and 3 is a tab; for the decimal sign 1 is "." and 2 is ",".
    // So {1, 2} has to give ";" and ",".
    struct TSeparatorCase {
        int List;
        int Decimal;
        QChar ListChar;
        QChar DecimalChar;
    };
    const TSeparatorCase cases[] = {
        {0, 0, QLatin1Char(','), QLatin1Char('.')},   // the locale's
        {1, 2, QLatin1Char(';'), QLatin1Char(',')},
        {3, 1, QLatin1Char('\t'), QLatin1Char('.')},  // "Tab"
    };
    for (const TSeparatorCase& c : cases) {
        // A new dialog for each case, so the check for entry 0 sees the default and not the
        // previous case's choice.
        auto form = Open(expEnergyConversion);
        Click(form->rbFile);
        EXPECT_FALSE(form->gbSeparators->isHidden());
        EXPECT_EQ(form->cbList->currentIndex(), 0);  // the system's setting for a file
        EXPECT_EQ(form->cbList->currentText(), QStringLiteral("System setting (%1)").arg(FormatSettings().ListSeparator));
        form->edSavePath->setText(file);
        form->cbList->setCurrentIndex(c.List);
        form->cbDecimal->setCurrentIndex(c.Decimal);
        form->buOKClick();
        EXPECT_EQ(form->result(), QDialog::Accepted) << c.List;
        EXPECT_EQ(ExportConfig().DataDestination, ddFile);
        EXPECT_EQ(ExportConfig().ExportFileSaveName, file);
        EXPECT_EQ(ExportConfig().DataListSeparator, c.ListChar) << c.List;
        EXPECT_EQ(ExportConfig().DecimalChar, c.DecimalChar) << c.Decimal;
    }
}

TEST_F(ExportSetup, EqualSeparatorsWarnButDoNotBlock)
{
    auto form = Open(expEnergyConversion);
    Click(form->rbFile);
    form->edSavePath->setText(Folder + QStringLiteral("/out.csv"));
    // Cleared here so that the message found below comes from picking the separators. It appears
    // on selection, before OK is pressed.
    THeadlessDialogs::Clear();
    form->cbList->setCurrentIndex(2);     // ","
    form->cbDecimal->setCurrentIndex(2);  // ","
    EXPECT_TRUE(Messages().contains(QStringLiteral("List separator must not be same as decimalsepartor")));
    form->buOKClick();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(ExportConfig().DataListSeparator, QLatin1Char(','));
    EXPECT_EQ(ExportConfig().DecimalChar, QLatin1Char(','));
}

TEST_F(ExportSetup, BadFileNamesKeepTheDialogOpenAndWriteNothing)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {QString(), QStringLiteral("Filename has to be set")},
        {Folder + QStringLiteral("/no such folder/out.csv"), QStringLiteral("Invalid file name set")},
        {Folder + QStringLiteral("/out|1.csv"), QStringLiteral("Invalid file name set")},
    };
    for (const auto& [name, message] : cases) {
        TExportConfig::Construct();
        // None of the resolution buttons stands for rTSYear, so it serves as a marker: had OK
        // written the resolution, the value would be another one.
        ExportConfig().DataResolution = rTSYear;
        auto form = Open(expEnergyConversion);
        Click(form->rbFile);
        form->edSavePath->setText(name);
        THeadlessDialogs::Clear();
        form->buOKClick();
        EXPECT_EQ(Messages(), QStringList{message}) << name.toStdString();
        // 0 is the result a QDialog starts with, so OK has not accepted it.
        EXPECT_EQ(form->result(), 0) << name.toStdString();
        EXPECT_EQ(ExportConfig().DataResolution, rTSYear);
        // "File" is checked in the dialog, yet the configuration keeps its default destination, so
        // a refused name stops OK before anything is written.
        EXPECT_EQ(ExportConfig().DataDestination, ddClipboard);
    }
}

TEST_F(ExportSetup, CancelAndTheCloseBoxMarkTheExportAbandoned)
{
    auto form = Open(expEnergyConversion);
    form->buCancelClick();
    // Giving up is reported through the resolution: rExit takes the place of a real one.
    EXPECT_EQ(ExportConfig().DataResolution, rExit);
    // Without this reset the rExit from Cancel would still be there, and the check of the close
    // box would prove nothing.
    TExportConfig::Construct();
    auto other = Open(expEnergyConversion);
    other->show();
    other->close();
    EXPECT_EQ(ExportConfig().DataResolution, rExit);
}

TEST_F(ExportSetup, DefaultsFollowTheModuleAndTheProjectFile)
{
    struct TCase {
        std::function<void(TProjectID&)> Select;
        // A function and not a button pointer, because each pass opens a new dialog and the button
        // belongs to that one.
        std::function<QRadioButton*(TExportForm&)> Button;
    };
    const TCase cases[] = {
        {[](TProjectID& p) { p.SetOperationModuleSelected(true); }, [](TExportForm& f) { return f.rbHour; }},
        {[](TProjectID& p) { p.SetDesignModuleSelected(true); }, [](TExportForm& f) { return f.rbMonth; }},
        {[](TProjectID& p) { p.SetInvestModuleSelected(true); }, [](TExportForm& f) { return f.rbYear; }},
        {[](TProjectID& p) { p.SetBudgetModuleSelected(true); }, [](TExportForm& f) { return f.rbYear; }},
    };
    for (const TCase& c : cases) {
        // Nothing is deselected between the passes, so each module has to take over the default
        // from the ones selected before it. Operation gives hour, design month, investment and
        // budget year.
        c.Select(*Project);
        auto form = Open(expEnergyConversion);
        QRadioButton* button = c.Button(*form);
        EXPECT_TRUE(button->isChecked()) << button->text().toStdString();
        EXPECT_TRUE(form->rbClipboard->isChecked());
    }

    // The suggested name is the project's with ".csv"; the configuration's is cleared.
    ExportConfig().ExportFileSaveName = QStringLiteral("last.csv");
    // The name has two dots on purpose: just the last extension is replaced, so "Plant.v2.kxpx"
    // becomes "Plant.v2.csv" and not "Plant.csv".
    KXAppContext().SetCurrentFile(Folder + QStringLiteral("/Plant.v2.kxpx"));
    auto form = Open(expEnergyConversion);
    EXPECT_EQ(form->fExportFileSaveName, Folder + QStringLiteral("/Plant.v2.csv"));
    EXPECT_EQ(form->edSavePath->text(), form->fExportFileSaveName);
    EXPECT_TRUE(ExportConfig().ExportFileSaveName.isEmpty());
    // Without a project file there is nothing to derive a name from, and the suggestion is empty.
    KXAppContext().SetCurrentFile(QString());
    EXPECT_TRUE(Open(expEnergyConversion)->fExportFileSaveName.isEmpty());
}

// Needs no fixture, as the function maps a window's class name to an export type without a project
// or a dialog.
TEST(ExportSetupType, ComesFromTheReportWindowsName)
{
    EXPECT_EQ(ExportTypeOfReport(QStringLiteral("TMonthReportForm")), expEnergyConversion);
    EXPECT_EQ(ExportTypeOfReport(QStringLiteral("TEconomyReportForm")), expEconomy);
    EXPECT_EQ(ExportTypeOfReport(QStringLiteral("THydraulicReport")), expHydraulic);
}

}  // namespace

}  // namespace kx::test
