/*
 * Builds and runs a dialog that edits one time-zone record, FTZI, in one of two modes. With the
 * user-defined box clear, picking a list entry replaces the record and shows it in locked
 * controls; with it ticked, the controls can be edited and the list is locked. ShowTZI copies the
 * record into the controls and ReadTZI copies it back, so edits reach the record only when ReadTZI
 * runs. ExecuteTimeZoneSelection sets these parts up in order, runs the dialog and hands the
 * result to the caller.
 */
#include "timeseries/ui/TimeZoneSelectionDlgFrm.h"

#include "platform/rtl/FormatSettings.h"
#include "timeseries/AXTimezone.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace kx {

namespace {

QComboBox* List(QWidget* Parent, const char* Name, const QStringList& Items)
{
    auto* c = new QComboBox(Parent);
    c->setObjectName(QLatin1String(Name));
    c->addItems(Items);
    return c;
}

QDoubleSpinBox* Hours(QWidget* Parent, const char* Name)
{
    auto* s = new QDoubleSpinBox(Parent);
    s->setObjectName(QLatin1String(Name));
    s->setDecimals(1);
    s->setRange(-24, 24);
    s->setSingleStep(0.5);
    return s;
}

// Minutes west of UTC (the record's sign) from hours east, and back.
int32_t MinutesOfHours(double Hours) { return -int32_t(std::lround(Hours * 60)); }
// The sign flips in both directions: a Bias of -60 shows as 1 hour, and 5.5 hours are stored as
// -330.
double HoursOfMinutes(int32_t Minutes) { return -double(Minutes) / 60; }

// A position outside the list leaves the box blank, as for a month of 0, which arrives here as -1.
void SetPosition(QComboBox* C, int Position) { C->setCurrentIndex(Position >= 0 && Position < C->count() ? Position : -1); }
// A blank box counts as its first entry, since its index of -1 would wrap around in the unsigned
// result.
uint16_t Position(const QComboBox* C) { return uint16_t(std::max(0, C->currentIndex())); }

}  // namespace

TTimeZoneSelectionDlgForm::TTimeZoneSelectionDlgForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TimeZoneSelectionDlgForm"));
    setWindowTitle(QStringLiteral("Select time zone"));
    const TFormatSettings& fs = FormatSettings();
    QStringList days, months;
    for (const QString& d : fs.LongDayNames) days << d;
    for (const QString& m : fs.LongMonthNames) months << m;
    const QStringList weeks = {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third"),
                               QStringLiteral("Fourth"), QStringLiteral("Last")};

    auto* main = new QVBoxLayout(this);
    TimeZoneCombo = new QComboBox(this);
    TimeZoneCombo->setObjectName(QStringLiteral("TimeZoneCombo"));
    TimeZoneCombo->setToolTip(QStringLiteral("Select time zone"));
    TimeZoneCombo->setAccessibleName(QStringLiteral("Time zone"));
    main->addWidget(TimeZoneCombo);
    auto* bias = new QHBoxLayout();
    TimeZoneBias = Hours(this, "TimeZoneBias");
    bias->addWidget(new QLabel(QStringLiteral("UTC"), this));
    bias->addWidget(TimeZoneBias);
    bias->addWidget(new QLabel(QStringLiteral("hours"), this));
    bias->addStretch();
    main->addLayout(bias);
    cbDLS = new QCheckBox(QStringLiteral("Daylight savings"), this);
    cbDLS->setObjectName(QStringLiteral("cbDLS"));
    main->addWidget(cbDLS);

    pnlDLS = new QWidget(this);
    pnlDLS->setObjectName(QStringLiteral("pnlDLS"));
    auto* g = new QGridLayout(pnlDLS);
    g->addWidget(new QLabel(QStringLiteral("Start of day light savings"), pnlDLS), 0, 0, 1, 3);
    cbDLSStartWeek = List(pnlDLS, "cbDLSStartWeek", weeks);
    cbDLSStartDayOfWeek = List(pnlDLS, "cbDLSStartDayOfWeek", days);
    cbDLSStartMonth = List(pnlDLS, "cbDLSStartMonth", months);
    g->addWidget(cbDLSStartWeek, 1, 0);
    g->addWidget(cbDLSStartDayOfWeek, 1, 1);
    g->addWidget(cbDLSStartMonth, 1, 2);
    DLSBias = Hours(pnlDLS, "DLSBias");
    g->addWidget(DLSBias, 2, 0);
    g->addWidget(new QLabel(QStringLiteral("Hours"), pnlDLS), 2, 1);
    g->addWidget(new QLabel(QStringLiteral("End of day light savings"), pnlDLS), 3, 0, 1, 3);
    cbDLSEndWeek = List(pnlDLS, "cbDLSEndWeek", weeks);
    cbDLSEndDayOfWeek = List(pnlDLS, "cbDLSEndDayOfWeek", days);
    cbDLSEndMonth = List(pnlDLS, "cbDLSEndMonth", months);
    g->addWidget(cbDLSEndWeek, 4, 0);
    g->addWidget(cbDLSEndDayOfWeek, 4, 1);
    g->addWidget(cbDLSEndMonth, 4, 2);
    pnlDLS->hide();
    main->addWidget(pnlDLS);

    cbUserDefined = new QCheckBox(QStringLiteral("User defined time zone"), this);
    cbUserDefined->setObjectName(QStringLiteral("cbUserDefined"));
    main->addWidget(cbUserDefined);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // toggled also fires when ShowTZI changes the box, so the panel follows the record as well as
    // the user's click.
    connect(cbDLS, &QCheckBox::toggled, pnlDLS, &QWidget::setVisible);
    // clicked, unlike toggled, is not emitted by setChecked, so ExecuteTimeZoneSelection can
    // preset the box without refilling the list.
    connect(cbUserDefined, &QCheckBox::clicked, this, [this] { UserDefinedClicked(); });
    connect(TimeZoneCombo, &QComboBox::currentIndexChanged, this, [this] {
        // Clearing and filling the combo box changes its index too; the flag keeps those changes
        // from replacing the record.
        if (FFilling) return;
        TakeSelectedZone();
        UpdateEnabled();
    });
}

void TTimeZoneSelectionDlgForm::FillZoneList(const QString& Preselect)
{
    QStringList names;
    AXTimezones().PopulateTimeZoneList(names);
    FillZoneList(std::move(names), Preselect);
}

void TTimeZoneSelectionDlgForm::FillZoneList(QStringList Names, const QString& Preselect)
{
    std::vector<std::pair<int32_t, QString>> byBias;
    byBias.reserve(size_t(Names.size()));
    // The distance from UTC ignores the sign, and the stable sort keeps ties in the order given:
    // Bias values 0, -60, 300, 60 end up as 0, -60, 60, 300.
    for (const QString& n : Names) byBias.emplace_back(std::abs(AXTimezones().TimezoneInfoFromDisplayName(n).Bias), n);
    std::stable_sort(byBias.begin(), byBias.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    FFilling = true;
    TimeZoneCombo->clear();
    for (const auto& [bias, name] : byBias) TimeZoneCombo->addItem(name);
    int at = -1;
    if (TimeZoneCombo->count() == 1)
        at = 0;
    else if (TimeZoneCombo->count() > 0) {
        if (!Preselect.isEmpty()) at = TimeZoneCombo->findText(Preselect);
        if (at < 0) at = 0;
    }
    // Still muted by FFilling, so the record is not taken here; a caller that wants it calls
    // TakeSelectedZone afterwards.
    TimeZoneCombo->setCurrentIndex(at);
    FFilling = false;
}

void TTimeZoneSelectionDlgForm::ShowTZI()
{
    TimeZoneBias->setValue(HoursOfMinutes(FTZI.Bias));
    // A standard month of 0 marks a record without daylight saving; ReadTZI writes the same mark.
    cbDLS->setChecked(FTZI.StandardDate.wMonth != 0);
    // Weeks and months count from 1 in the record and from 0 in the lists, so wDay 5 selects
    // position 4, "Last". The day of the week needs no shift.
    SetPosition(cbDLSStartWeek, int(FTZI.DaylightDate.wDay) - 1);
    SetPosition(cbDLSStartDayOfWeek, FTZI.DaylightDate.wDayOfWeek);
    SetPosition(cbDLSStartMonth, int(FTZI.DaylightDate.wMonth) - 1);
    DLSBias->setValue(HoursOfMinutes(FTZI.DaylightBias));
    SetPosition(cbDLSEndWeek, int(FTZI.StandardDate.wDay) - 1);
    SetPosition(cbDLSEndDayOfWeek, FTZI.StandardDate.wDayOfWeek);
    SetPosition(cbDLSEndMonth, int(FTZI.StandardDate.wMonth) - 1);
}

void TTimeZoneSelectionDlgForm::ReadTZI()
{
    FTZI.Bias = MinutesOfHours(TimeZoneBias->value());
    if (!cbDLS->isChecked()) {
        // The month alone switches the rule off; the other fields of both dates keep what they
        // held.
        FTZI.StandardDate.wMonth = 0;
        FTZI.DaylightBias = 0;
        return;
    }
    FTZI.DaylightDate.wDay = uint16_t(Position(cbDLSStartWeek) + 1);
    FTZI.DaylightDate.wDayOfWeek = Position(cbDLSStartDayOfWeek);
    FTZI.DaylightDate.wMonth = uint16_t(Position(cbDLSStartMonth) + 1);
    FTZI.DaylightBias = MinutesOfHours(DLSBias->value());
    FTZI.StandardDate.wDay = uint16_t(Position(cbDLSEndWeek) + 1);
    FTZI.StandardDate.wDayOfWeek = Position(cbDLSEndDayOfWeek);
    FTZI.StandardDate.wMonth = uint16_t(Position(cbDLSEndMonth) + 1);
}

void TTimeZoneSelectionDlgForm::UpdateEnabled()
{
    const bool user = cbUserDefined->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{TimeZoneBias, cbDLS, cbDLSStartWeek, cbDLSStartDayOfWeek,
                                                      cbDLSStartMonth, DLSBias, cbDLSEndWeek, cbDLSEndDayOfWeek,
                                                      cbDLSEndMonth})
        w->setEnabled(user);
    // With a single entry there is nothing to choose, so the list stays locked in either mode.
    TimeZoneCombo->setEnabled(!user && TimeZoneCombo->count() > 1);
}

void TTimeZoneSelectionDlgForm::TakeSelectedZone()
{
    // In user-defined mode the record must not be overwritten from the list, and without a
    // selection there is no name to look up.
    if (cbUserDefined->isChecked() || TimeZoneCombo->currentIndex() < 0) return;
    FTZI = AXTimezones().TimezoneInfoFromDisplayName(TimeZoneCombo->currentText());
    ShowTZI();
}

void TTimeZoneSelectionDlgForm::UserDefinedClicked()
{
    if (cbUserDefined->isChecked()) {
        // The offsets shown stay, ready to be edited.
        FillZoneList(QString());
        // FillZoneList has selected an entry and cleared the flag, so it is set again while the
        // selection is removed.
        FFilling = true;
        TimeZoneCombo->setCurrentIndex(-1);
        FFilling = false;
    } else {
        // Returns to the zone that AXTimezones reports as current, not to FTimeZone.
        FillZoneList(AXTimezones().DisplayNameFromID(AXTimezones().GetCurrentTimeZone()));
        // Typed values are still only in the controls, so showing the record drops them.
        // TakeSelectedZone then puts the selected entry's record in its place, if there is a
        // selection.
        ShowTZI();
        TakeSelectedZone();
    }
    UpdateEnabled();
}

bool ExecuteTimeZoneSelection(QString& TimeZone, TTZI& TZI)
{
    TTimeZoneSelectionDlgForm dlg;
    if (TimeZone.isEmpty()) TimeZone = UserDefinedTimeZone;
    dlg.FTimeZone = TimeZone;
    dlg.FTZI = TZI;
    const bool user = TimeZone == UserDefinedTimeZone;
    dlg.cbUserDefined->setChecked(user);
    // For a user-defined zone the list stays empty until the box is clicked.
    if (!user) dlg.FillZoneList(AXTimezones().DisplayNameFromID(TimeZone));
    // The record passed in is shown first, which is all a user-defined zone needs; for a list zone
    // the next call replaces it with the selected entry's record. UpdateEnabled depends on the box
    // and the number of entries, so it follows the filling.
    dlg.ShowTZI();
    dlg.TakeSelectedZone();
    dlg.UpdateEnabled();
    if (dlg.exec() != QDialog::Accepted) return false;
    dlg.ReadTZI();
    TZI = dlg.FTZI;
    TimeZone = dlg.cbUserDefined->isChecked() ? UserDefinedTimeZone
                                              : AXTimezones().IDFromDisplayName(dlg.TimeZoneCombo->currentText());
    return true;
}

}  // namespace kx
