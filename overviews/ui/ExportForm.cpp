/*
 * Asks for the resolution, unit, destination and separators of an export and leaves the answers in
 * the shared ExportConfig(). ShowExportSetup builds the dialog, sets its starting state with
 * ResetExportOptions and runs it. OK checks the file name before it writes the choices, while
 * cancelling marks the configuration with rExit. The resolution limits the choice of unit, and the
 * destination decides whether the path and separator controls are visible.
 */
#include "overviews/ui/ExportForm.h"

#include "document/KXSingletons.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "foundation/KXAppContext.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/FormatSettings.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {

// The first entry of both separator lists: the separator of the system's regional
// settings, named with the character it stands for.
const QString kSystemSetting = QStringLiteral("System setting");
QString SystemSettingEntry(QChar Separator)
{
    // A tab would be invisible in the list, so it is spelled out; a semicolon gives "System
    // setting (;)".
    const QString shown = Separator == QLatin1Char('\t') ? QStringLiteral("Tab") : QString(Separator);
    return kSystemSetting + QStringLiteral(" (") + shown + QLatin1Char(')');
}

// The background panel: a click on it acts as OK.
class TExportBackgroundPanel : public QWidget {
public:
    TExportBackgroundPanel(TExportForm& Form) : QWidget(&Form), FForm(Form) {}

protected:
    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        // Clicks that a child such as a group box ignores travel up to this panel as well. childAt
        // finds that child then, so only a click on bare background counts as OK.
        if (childAt(Event->position().toPoint()) == nullptr) FForm.buOKClick();
        QWidget::mouseReleaseEvent(Event);
    }

private:
    TExportForm& FForm;
};

// The open project's file, which the main window keeps in the application context.
QString ExportOpenProjectFile() { return KXAppContext().CurrentFile(); }

// The list separator of the choice ("System setting" is the locale's).
QString ExportListSeparatorOf(const QString& Choice)
{
    // Compared by its beginning, because the entry also carries the character in brackets.
    if (Choice.startsWith(kSystemSetting)) return QString(FormatSettings().ListSeparator);
    if (Choice == QLatin1String("Tab")) return QStringLiteral("\t");
    return Choice;
}
QString ExportDecimalOf(const QString& Choice)
{
    // Entries other than the system setting are the decimal sign themselves.
    if (Choice.startsWith(kSystemSetting)) return QString(FormatSettings().DecimalSeparator);
    return Choice;
}

// Characters no file name may hold (on either platform the files travel to).
bool ExportNameHasBadCharacter(const QString& Name)
{
    // Expects a bare file name: the separators of a full path, or a drive's colon, would count as
    // bad characters. Codes below 32 are control characters.
    for (QChar c : Name)
        if (c.unicode() < 32 || QStringLiteral("<>:\"/\\|?*").contains(c)) return true;
    return false;
}

}  // namespace

TExportType ExportTypeOfReport(const QString& ReportWindowName)
{
    // Tested in this order, so a name holding both words counts as energy conversion; a name with
    // neither is hydraulic.
    if (ReportWindowName.contains(QLatin1String("MonthReport"))) return expEnergyConversion;
    if (ReportWindowName.contains(QLatin1String("Economy"))) return expEconomy;
    return expHydraulic;
}

// Builds the controls and their connections. Call ResetExportOptions before showing the dialog,
// because it sets the destination, the proposed file name and the visibility of the controls.
TExportForm::TExportForm(TExportType ExportType, QWidget* parent) : QDialog(parent), fExportType(ExportType)
{
    setObjectName(QStringLiteral("ExportForm"));
    resize(495, 429);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* background = new TExportBackgroundPanel(*this);
    background->setObjectName(QStringLiteral("GroupBox1"));
    outer->addWidget(background);
    auto* layout = new QGridLayout(background);

    auto* gbResolution = new QGroupBox(QStringLiteral("Resolution"), background);
    gbResolution->setObjectName(QStringLiteral("gbResolution"));
    auto* resLayout = new QVBoxLayout(gbResolution);
    // Radio buttons with the same parent exclude each other, so giving each group its own box
    // keeps the resolution, unit and destination choices independent.
    auto radio = [](QWidget* Parent, QLayout* L, const char* Name, const char* Caption) {
        auto* b = new QRadioButton(QString::fromLatin1(Caption), Parent);
        b->setObjectName(QLatin1String(Name));
        // As wide as its text: a radio button answers only clicks on its circle and text.
        b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        L->addWidget(b);
        return b;
    };
    rbYear = radio(gbResolution, resLayout, "rbYear", "Year");
    rbQuarterYear = radio(gbResolution, resLayout, "rbQuarterYear", "Quarter Year");
    rbMonth = radio(gbResolution, resLayout, "rbMonth", "Month");
    rbDay = radio(gbResolution, resLayout, "rbDay", "Day");
    rbHour = radio(gbResolution, resLayout, "rbHour", "Hour");
    rbQuarter = radio(gbResolution, resLayout, "rbQuarter", "Quarter hour");
    rbStep = radio(gbResolution, resLayout, "rbStep", "Calculation step");
    rbMonth->setChecked(true);
    layout->addWidget(gbResolution, 0, 0, 2, 1);
    // The clicked signal comes from the user's clicks, not from setChecked, so ResetExportOptions
    // can preset a resolution without running this handler.
    for (QRadioButton* b : {rbYear, rbQuarterYear, rbMonth, rbDay, rbHour, rbQuarter, rbStep})
        connect(b, &QRadioButton::clicked, this, &TExportForm::ResolutionClicked);

    gbUnit = new QGroupBox(QStringLiteral("Unit"), background);
    gbUnit->setObjectName(QStringLiteral("gbUnit"));
    auto* unitLayout = new QVBoxLayout(gbUnit);
    rbUnitEnergy = radio(gbUnit, unitLayout, "rbUnitEnergy", "Energy");
    rbUnitPower = radio(gbUnit, unitLayout, "rbUnitPower", "Power");
    layout->addWidget(gbUnit, 0, 1);

    auto* gbDestination = new QGroupBox(QStringLiteral("Destination"), background);
    gbDestination->setObjectName(QStringLiteral("gbDestination"));
    auto* destLayout = new QVBoxLayout(gbDestination);
    rbClipboard = radio(gbDestination, destLayout, "rgDestination0", "Copy to clipboard");
    rbFile = radio(gbDestination, destLayout, "rgDestination1", "Save as file (csv)");
    auto* pathRow = new QHBoxLayout;
    edSavePath = new QLineEdit(gbDestination);
    edSavePath->setObjectName(QStringLiteral("edSavePath"));
    buSavePath = new QToolButton(gbDestination);
    buSavePath->setObjectName(QStringLiteral("buSavePath"));
    buSavePath->setText(QStringLiteral("..."));
    pathRow->addWidget(edSavePath, 1);
    pathRow->addWidget(buSavePath);
    destLayout->addLayout(pathRow);
    layout->addWidget(gbDestination, 1, 1);
    connect(rbClipboard, &QRadioButton::clicked, this, &TExportForm::rgDestinationClick);
    connect(rbFile, &QRadioButton::clicked, this, [this] {
        rgDestinationClick();
        // Without a project file there is no name to propose: the file is asked for at
        // once rather than left to the small button beside an empty field.
        if (rbFile->isChecked() && edSavePath->text().trimmed().isEmpty()) buSavePathClick();
    });
    connect(buSavePath, &QToolButton::clicked, this, &TExportForm::buSavePathClick);

    gbSeparators = new QGroupBox(background);
    gbSeparators->setObjectName(QStringLiteral("gbSeparators"));
    auto* sepLayout = new QGridLayout(gbSeparators);
    cbList = new QComboBox(gbSeparators);
    cbList->setObjectName(QStringLiteral("cbList"));
    // rgDestinationClick selects rows 0 and 1 by number, so the system setting must stay first and
    // the semicolon second.
    cbList->addItems({SystemSettingEntry(FormatSettings().ListSeparator), QStringLiteral(";"), QStringLiteral(","),
                      QStringLiteral("Tab")});
    cbDecimal = new QComboBox(gbSeparators);
    cbDecimal->setObjectName(QStringLiteral("cbDecimal"));
    cbDecimal->addItems({SystemSettingEntry(FormatSettings().DecimalSeparator), QStringLiteral("."), QStringLiteral(",")});
    sepLayout->addWidget(new QLabel(QStringLiteral("List separator"), gbSeparators), 0, 0);
    sepLayout->addWidget(cbList, 0, 1);
    sepLayout->addWidget(new QLabel(QStringLiteral("Decimal sign"), gbSeparators), 1, 0);
    sepLayout->addWidget(cbDecimal, 1, 1);
    layout->addWidget(gbSeparators, 2, 1);
    // Connected after the entries are added, so filling the combos does not run the separator
    // comparison.
    connect(cbList, &QComboBox::currentIndexChanged, this, &TExportForm::cbListPropertiesEditValueChanged);
    connect(cbDecimal, &QComboBox::currentIndexChanged, this, &TExportForm::cbListPropertiesEditValueChanged);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), background);
    ok->setObjectName(QStringLiteral("cxButton2"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), background);
    cancel->setObjectName(QStringLiteral("buCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 3, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &TExportForm::buOKClick);
    connect(cancel, &QPushButton::clicked, this, &TExportForm::buCancelClick);

    switch (fExportType) {
    case expEnergyConversion: setWindowTitle(QStringLiteral("Export energy conversion setup")); break;
    case expEconomy: setWindowTitle(QStringLiteral("Export economy setup")); break;
    case expHydraulic: setWindowTitle(QStringLiteral("Export hydraulic setup")); break;
    }
}

void TExportForm::ResetExportOptions()
{
    for (QRadioButton* b : {rbYear, rbQuarterYear, rbMonth, rbDay, rbHour, rbQuarter, rbStep}) b->setEnabled(true);
    rbUnitEnergy->setEnabled(true);
    rbUnitEnergy->setChecked(true);
    rbUnitPower->setChecked(false);
    rbUnitPower->setEnabled(false);

    TProjectIDCalc* calc = GetProjectIDCalc();
    const TProjectID* project = calc ? calc->GetData() : nullptr;
    // The first match wins: a project with both the operation and the design module starts at
    // Hour. Without a project, or with none of these modules, it starts at Month.
    if (project && project->OperationModuleSelected())
        rbHour->setChecked(true);
    else if (project && project->DesignModuleSelected())
        rbMonth->setChecked(true);
    else if (project && (project->InvestModuleSelected() || project->BudgetModuleSelected()))
        rbYear->setChecked(true);
    else
        rbMonth->setChecked(true);

    const QString projectFile = ExportOpenProjectFile();
    if (projectFile.isEmpty()) {
        fExportFileSaveName.clear();
    } else {
        const QFileInfo info(projectFile);
        // completeBaseName drops only the last suffix: Plant.v2.ext proposes Plant.v2.csv in the
        // project's folder.
        fExportFileSaveName = info.dir().filePath(info.completeBaseName() + QStringLiteral(".csv"));
    }
    edSavePath->setText(fExportFileSaveName);
    // Cleared although a name is proposed in the field; the configuration gets a name from the
    // save dialog or from OK.
    ExportConfig().ExportFileSaveName.clear();

    // setChecked does not emit clicked, so rgDestinationClick does not run and the file controls
    // are hidden by hand below.
    rbClipboard->setChecked(true);
    edSavePath->setVisible(false);
    buSavePath->setVisible(false);
    gbSeparators->setVisible(false);
    // An economy export has no unit to choose, and buOKClick leaves DataUnit alone for it.
    gbUnit->setVisible(fExportType != expEconomy);
}

void TExportForm::ResolutionClicked()
{
    // Power can be chosen only for hours, quarter hours and calculation steps. Going from Hour
    // with Power to Day switches to Energy and locks Power; going back to Hour unlocks Power but
    // leaves Energy checked.
    if (rbYear->isChecked() || rbQuarterYear->isChecked() || rbMonth->isChecked() || rbDay->isChecked()) {
        rbUnitPower->setEnabled(false);
        rbUnitEnergy->setChecked(true);
    } else {
        rbUnitPower->setEnabled(true);
    }
}

void TExportForm::rgDestinationClick()
{
    const bool file = rbFile->isChecked();
    edSavePath->setVisible(file);
    buSavePath->setVisible(file);
    gbSeparators->setVisible(file);
    // A file starts with the system's separator. The clipboard does not use this combo, since
    // buOKClick always separates with tabs there. A change of row made here also runs the
    // separator comparison, because currentIndexChanged fires for changes from code too.
    cbList->setCurrentIndex(file ? 0 : 1);
}

void TExportForm::cbListPropertiesEditValueChanged()
{
    // Compares the characters meant, not the texts shown, so "System setting (,)" and "," count as
    // the same. It informs the user and changes neither combo.
    if (ExportListSeparatorOf(cbList->currentText()).compare(ExportDecimalOf(cbDecimal->currentText()),
                                                            Qt::CaseInsensitive) == 0)
        axsShowMessage(QStringLiteral("List separator must not be same as decimalsepartor"));
}

void TExportForm::buSavePathClick()
{
    const QString projectFile = ExportOpenProjectFile();
    QString name = fExportFileSaveName;
    // Takes only the file part of the proposed name and puts it in the folder of the project that
    // is open now.
    if (!projectFile.isEmpty()) name = QFileInfo(projectFile).dir().filePath(QFileInfo(name).fileName());
    int32_t filterIndex = 1;
    // Cancelling the save dialog leaves the field, the configuration and the confirmed path
    // unchanged.
    if (!axsSaveFileDlg(QStringLiteral("ExportForm"), name, QStringLiteral("Comma separated exportfile|*.csv"),
                        QStringLiteral("csv"), filterIndex))
        return;
    edSavePath->setText(name);
    ExportConfig().ExportFileSaveName = name;
    // Kept as an absolute path, so that buOKClick recognises the same file even if the name is
    // written in relative form. A different name typed afterwards is asked about again.
    fReplaceConfirmed = QFileInfo(name).absoluteFilePath();
}

void TExportForm::buOKClick()
{
    TExportConfig& config = ExportConfig();
    // The checks for a file come before the assignments to config, so each early return keeps the
    // dialog open and the configuration as it was.
    const bool toFile = rbFile->isChecked();
    if (toFile) {
        const QString name = edSavePath->text();
        if (name.isEmpty()) {
            axsShowMessage(QStringLiteral("Filename has to be set"));
            return;
        }
        const QFileInfo info(name);
        // The folder must exist already; none is created here. A relative name is looked up from
        // the working directory. Only the last part is searched for bad characters, so the path's
        // own separators pass.
        if (!info.absoluteDir().exists() || ExportNameHasBadCharacter(info.fileName())) {
            axsShowMessage(QStringLiteral("Invalid file name set"));
            return;
        }
        // The proposed name is the project's own: an export made before must not be
        // replaced unasked (the save dialog asked already when the file was picked there).
        if (info.exists() && info.absoluteFilePath() != fReplaceConfirmed &&
            axsMessageDlg(QStringLiteral("%1 already exists. Do you wish to overwrite it?").arg(QDir::toNativeSeparators(name)),
                          mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
            return;
    }
    if (rbYear->isChecked())
        config.DataResolution = rYear;
    else if (rbMonth->isChecked())
        config.DataResolution = rMonth;
    else if (rbQuarterYear->isChecked())
        config.DataResolution = rQuarterYear;
    else if (rbDay->isChecked())
        config.DataResolution = rDay;
    else if (rbHour->isChecked())
        config.DataResolution = rHour;
    else if (rbStep->isChecked())
        config.DataResolution = rStep;
    else if (rbQuarter->isChecked())
        config.DataResolution = rQuarter;
    if (fExportType != expEconomy) config.DataUnit = rbUnitEnergy->isChecked() ? dEnergy : dPower;
    if (!toFile) {
        // The clipboard ignores both combos: tabs separate the values and the decimal sign is the
        // system's. The name is emptied so that a file picked earlier in the save dialog does not
        // stay behind.
        config.ExportFileSaveName.clear();
        config.DataDestination = ddClipboard;
        config.DecimalChar = FormatSettings().DecimalSeparator;
        config.DataListSeparator = QLatin1Char('\t');
    } else {
        config.ExportFileSaveName = edSavePath->text();
        config.DataDestination = ddFile;
        // at(0) needs a text that is not empty. The choices resolve to single characters, with
        // "Tab" becoming "\t" before its first character is taken.
        config.DecimalChar = ExportDecimalOf(cbDecimal->currentText()).at(0);
        config.DataListSeparator = ExportListSeparatorOf(cbList->currentText()).at(0);
    }
    // Last, so the configuration is complete when exec() returns.
    accept();
}

void TExportForm::buCancelClick() { reject(); }

// Overridden because Escape and the window's close button also end here, not just the Cancel
// button; each way of cancelling therefore leaves the same mark.
void TExportForm::reject()
{
    // Overwrites the resolution but leaves the other settings, including a file name already
    // picked in the save dialog.
    ExportConfig().DataResolution = rExit;
    QDialog::reject();
}

bool ShowExportSetup(TExportType ExportType)
{
    TExportForm form(ExportType);
    form.ResetExportOptions();
    form.exec();
    // True after OK and after a cancel alike; a cancel shows only as rExit in
    // ExportConfig().DataResolution.
    return true;
}

}  // namespace kx
