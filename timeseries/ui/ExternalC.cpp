/*
 * Builds and runs the page that edits the planning period, the holidays and the time zone, with a
 * menu that adds or loads time series, functions and indexes. GetData copies the TExtCond item
 * into the controls while FGetting holds back the change handlers; SetData reads the controls
 * completely, then writes the item between BeforeSet and AfterSet. Until then edits live in the
 * controls, in FTimeZone and FTZI, and in the date stored behind each holiday row.
 * HolidayKindChanged redraws the holiday list whenever kind, area or period changes. The free
 * functions at the top format and parse dates, zones and tables.
 */
#include "timeseries/ui/ExternalC.h"
#include "timeseries/ui/TimeSeriesOverviewFrm.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "foundation/QELDialogs.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/rtl/SysUtils.h"
#include "foundation/QELVerRegDm.h"
#include "timeseries/ui/TimeSeriesUi.h"
#include "platform/rtl/FormatSettings.h"
#include "timeseries/AXTimezone.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/HolidayDataUtils.h"
#include "timeseries/ui/TimeZoneSelectionDlgFrm.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QSignalBlocker>
#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace kx {

namespace {

// Indexed by the position in ComboBox1, so the order must match the texts added to that box in the
// constructor and the case numbers in HolidayKindChanged. Position 4, hdtInput, is the manual list
// that ManualHolidays tests for.
const THolyDaysType KindOfPosition[] = {hdtNone, hdtDanish, hdtGerman, hdtBritish, hdtInput};

// The inverse of KindOfPosition, found by a linear search; hdtGerman gives 2. A kind that is not
// in the table falls back to 0, which shows "No holidays".
int PositionOfKind(THolyDaysType Kind)
{
    for (int i = 0; i < 5; ++i)
        if (KindOfPosition[i] == Kind) return i;
    return 0;
}

// Which is a plain index without a range check; callers pass 0 to 4. The texts are built on the
// first call and live until the program ends, so the returned reference stays valid.
const QString& Message(int Which)
{
    static const QString texts[] = {
        QStringLiteral("Calculation period not within range (1-100), period is reset to one year"),
        QStringLiteral("No line selected"),
        QStringLiteral("EndDate must be later than startdate"),
        QStringLiteral("File already exists. Do you wish to overwrite it ?"),
        QStringLiteral("The loaded data does not match the type you selected to load"),
    };
    return texts[Which];
}

// What one kind of group entry is made and loaded as.
struct TEntryKind {
    // The text handed to NewData as the default name of a new entry.
    const char* DefName;
    int32_t DataKind;
    const char* DefNew;
    const char* DataClass;
    // Besides choosing the window, this is what tells a time series from a time-series function,
    // since both use the same DataClass and Ext. LoadEntry compares it after loading.
    const char* FormClass;
    // The caption of the file filter in LoadEntry, not the name of a file.
    const char* FileName;
    // Without the dot. LoadEntry builds both the pattern and its "Save" text from it: "kxw" gives
    // "*.kxw" and "Savekxw".
    const char* Ext;
};
// The row number is the Kind given to AddEntry, LoadEntry and GroupOfKind, so a new row needs a
// matching case there. The index is not checked.
const TEntryKind EntryKinds[] = {
    {"Time series", 10, "", "TExtCondWeather", "TExtCondWeatherForm", "Time series", "kxw"},
    {"Time series function", 15, "", "TExtCondWeather", "TTSfunctionsfrm", "Time series", "kxw"},
    {"Index", 20, "New", "TIndexData", "TEconomyIndexForm", "Index", "ein"},
};

// The project group that entries of this Kind belong to; null while there is no calculation
// object. A Kind other than 0 and 1 ends up in the index group.
TKVSubData* GroupOfKind(int Kind)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return nullptr;
    switch (Kind) {
    case 0: return ext->GetTimeSeriesSubData();
    case 1: return ext->GetTimeSeriesFunctionSubData();
    default: return ext->GetIndexSubData();
    }
}

// Falls back to today when there is no calculation object, so callers that need a year for a
// holiday date still get a usable one.
TDateTime CalcStartTime()
{
    TExtCondCalc* ext = GetExtCondCalc();
    return ext ? ext->CalcStartTime() : Date();
}

// Asks for a file name and returns false when the user cancels. An installed hook replaces the
// dialog completely and receives the same filter, extension and start folder.
bool AskFile(bool Save, const QString& Filter, const QString& Ext, QString& File)
{
    const auto& hook = Save ? BaseFormHooks().SaveFileName : BaseFormHooks().OpenFileName;
    // The start folder is remembered per extension, for instance under
    // "OpenSaveDialog.InitialDir.hod", the same key that RememberHolidayFolder writes.
    const QString dir = QELVerReg() ? QELVerReg()->AXReadString(QStringLiteral("MainForm"),
                                                                QStringLiteral("OpenSaveDialog.InitialDir.") + Ext,
                                                                QString(), false)
                                    : QString();
    if (hook) return hook(Filter, Ext, dir, File);
    // The filter arrives as "Holidays|*.hod|". Dropping the empty last part leaves two pieces,
    // which become the Qt form "Holidays (*.hod)".
    const QStringList parts = Filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QFileDialog d(nullptr, QString(), dir, parts.size() >= 2 ? QStringLiteral("%1 (%2)").arg(parts[0], parts[1]) : QString());
    d.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!Save) d.setFileMode(QFileDialog::ExistingFile);
    d.setDefaultSuffix(Ext);
    d.setOption(QFileDialog::DontUseNativeDialog);
    // The overwrite question is the form's own.
    d.setOption(QFileDialog::DontConfirmOverwrite);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
    File = d.selectedFiles().first();
    return true;
}

// Stores the folder alone, without the file name, so that the next AskFile for this extension
// opens there.
void RememberHolidayFolder(const QString& Ext, const QString& File)
{
    if (QELVerReg())
        QELVerReg()->AXWriteString(QStringLiteral("MainForm"), QStringLiteral("OpenSaveDialog.InitialDir.") + Ext,
                                   QFileInfo(File).absolutePath());
}

// Clears the update marks on the item and on each of its holidays, so that a mark found afterwards
// was raised by the write now starting and not by an earlier one.
void BeforeSet(TExtCond& Item)
{
    Item.NeedUpdateNow = false;
    for (int32_t i = 0; i < Item.HolyDays().Count(); ++i) Item.HolyDays()[i].LNeedUpDateNow = false;
}

// Counterpart of BeforeSet, to be called after the last setter. Without NeedUpdateNow it does
// nothing, which spares the full recalculation of the time series.
void AfterSet(TExtCond& Item)
{
    if (!Item.NeedUpdateNow) return;
    TKVMain* alt = CurrentKVMain();
    // The flag is raised before TimeSeriesFullUpdate runs, and the report tree follows last, with
    // the period the item holds by now.
    if (alt) alt->FFullUpdateTimeseriesFlag = true;
    if (TExtCondCalc* ext = GetExtCondCalc()) ext->TimeSeriesFullUpdate();
    if (alt) alt->UpdateReportTree(Item.GetCalcStart(), Item.GetCalcEnd());
}

// Pads both parts to two digits: 90 gives "01:30". Minutes must not be negative, so callers pass
// the absolute offset and write the sign themselves.
QString HoursMinutes(int32_t Minutes)
{
    return QStringLiteral("%1:%2").arg(Minutes / 60, 2, 10, QLatin1Char('0')).arg(Minutes % 60, 2, 10, QLatin1Char('0'));
}

// What the controls hold, gathered completely before anything is written.
struct THolidayRow {
    QString Name;
    int32_t Day = 0, Month = 0;
};

// A date typed into the holiday table: with or without the year of the short format
// (then Year is taken), numbers or month names.
bool ReadHolidayDate(const QString& Text, int Year, TDateTime& D)
{
    // A text that parses as it stands is taken unchanged, so a year typed by the user wins over
    // Year.
    if (TryStrToDate(Text, D)) return true;
    const QString format = FormatSettings().ShortDateFormat;
    const int at = int(format.indexOf(QLatin1Char('y'), 0, Qt::CaseInsensitive));
    QString full = Text.trimmed();
    // Completes the text with the year where the short format expects it. With "dd-mm-yyyy" the
    // year starts at 6 and the character before it is "-", so "24-12" becomes "24-12-2024" for
    // Year 2024. With "yyyy-mm-dd" the run ends at 4 and the same rule puts the year in front:
    // "12-24" becomes "2024-12-24".
    if (at >= 0) {
        int end = at;
        while (end < format.size() && format[end].toLower() == QLatin1Char('y')) ++end;
        const QString year = QString::number(Year);
        if (at > 0)
            full = full + format[at - 1] + year;
        else if (end < format.size())
            full = year + format[end] + full;
    }
    if (TryStrToDate(full, D)) return true;
    // Month names are tried in the program's default locale first, then in the C locale, whose
    // names are English.
    for (const QLocale& l : {QLocale(), QLocale::c()}) {
        const QDate q = l.toDate(full, format);
        if (q.isValid()) return TryEncodeDate(q.year(), q.month(), q.day(), D);
    }
    // Day and month as numbers in the order of the format.
    const QString f = format.toLower();
    // Splitting at anything that is not a digit lets the separators differ from the format:
    // "24.12." and "24/12" both give 24 and 12. Anything but exactly two numbers is refused.
    const QStringList nums = Text.split(QRegularExpression(QStringLiteral("[^0-9]+")), Qt::SkipEmptyParts);
    if (nums.size() != 2) return false;
    // With "dd-mm-yyyy" the day comes first, so 24 and 12 are read as 24 December; with
    // "mm/dd/yyyy" the first number is the month. TryEncodeDate then turns down days that do not
    // exist, such as 31 February.
    const bool monthFirst = f.indexOf(QLatin1Char('m')) < f.indexOf(QLatin1Char('d'));
    return TryEncodeDate(Year, nums[monthFirst ? 0 : 1].toInt(), nums[monthFirst ? 1 : 0].toInt(), D);
}

}  // namespace

// Returns the first label text and puts the second into SecondLine. A named zone fills one line
// and clears the other; an empty or user-defined zone is described by its offset and its daylight
// rule.
QString TimeZoneDescription(const QString& TimeZone, const TTZI& TZI, QString& SecondLine)
{
    if (!TimeZone.isEmpty() && TimeZone != UserDefinedTimeZone) {
        SecondLine.clear();
        // A zone the list does not know (another system's) is shown by its identifier.
        const QString name = AXTimezones().DisplayNameFromID(TimeZone);
        return name.isEmpty() ? TimeZone : name;
    }
    // Any daylight bias other than zero counts as daylight saving, whatever its size.
    SecondLine = TZI.DaylightBias != 0 ? QStringLiteral("with daylight savings") : QStringLiteral("without daylight savings");
    // Bias holds the minutes to add to local time to reach UTC, so its sign is the reverse of the
    // usual notation: -60 gives "UTC + 01:00," and 300 gives "UTC - 05:00,". Zero is shown as "UTC
    // + 00:00,". The comma at the end leads on to SecondLine.
    const QString offset = TZI.Bias > 0 ? QStringLiteral("UTC - ") + HoursMinutes(TZI.Bias) + QStringLiteral(",")
                                        : QStringLiteral("UTC + ") + HoursMinutes(std::abs(TZI.Bias)) + QStringLiteral(",");
    return UserDefinedTimeZone + QStringLiteral(", ") + offset;
}

// Cuts the first run of "y" and one neighbouring separator out of a date format. "dd-MM-yyyy"
// becomes "dd-MM", "yyyy-MM-dd" becomes "MM-dd", and a year in the middle, "dd/yyyy/MM", leaves
// "dd/MM". A format without a year comes back unchanged.
QString DateFormatWithoutYear(const QString& Format)
{
    const int at = int(Format.indexOf(QLatin1Char('y'), 0, Qt::CaseInsensitive));
    if (at < 0) return Format;
    int end = at;
    while (end < Format.size() && Format[end].toLower() == QLatin1Char('y')) ++end;
    // Whatever is not a letter counts as a separator. The bounds test comes first, because at - 1
    // is -1 when the format starts with the year.
    auto separator = [&](int i) { return i >= 0 && i < Format.size() && !Format[i].isLetter(); };
    // The separator before the year when it closes the format, else the one after it.
    if (separator(at - 1)) return Format.left(at - 1) + Format.mid(end);
    if (separator(end)) return Format.left(at) + Format.mid(end + 1);
    return Format.left(at) + Format.mid(end);
}

// Builds tab-separated text that pastes into a spreadsheet: a heading of states, then one line per
// day that is a holiday in at least one of them.
QString GermanHolidaysTable(int Year)
{
    QStringList lines;
    // The empty first cell stands above the date column, so that each state name sits over its own
    // marks.
    lines << QString() + QLatin1Char('\t') + GermanStateDisplayTexts().join(QLatin1Char('\t'));
    const TDateTime first = EncodeDate(Year, 1, 1), last = EncodeDate(Year, 12, 31);
    // A TDateTime counts days, so adding 1 moves to the next day; both 1 January and 31 December
    // are tested.
    for (TDateTime d = first; d <= last; d += 1) {
        QStringList row{DateToStr(d)};
        bool any = false;
        for (int s = 0; s < GermanStateCount; ++s) {
            QString name;
            // The column number is cast to the state type, so the heading texts must be in the
            // order of that type's values.
            const bool holiday = DateIsGermanHolyday(d, TGermanStateHolydaysType(s), name);
            // An empty cell is still added where the day is no holiday, otherwise later marks
            // would slide under the wrong state.
            row << (holiday ? QStringLiteral("X") : QString());
            any = any || holiday;
        }
        if (any) lines << row.join(QLatin1Char('\t'));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Fills only hooks that are still empty, so a handler installed earlier stays, and the repeated
// calls from each new form change nothing. The hooks are static and thus shared by all TExtCond
// items.
void InstallExtCondSetHooks()
{
    if (!TExtCond::OnPreSetData) TExtCond::OnPreSetData = BeforeSet;
    if (!TExtCond::OnPostSetData) TExtCond::OnPostSetData = AfterSet;
}

TExternalC::TExternalC(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("ExternalC"));
    // Passed on to NewData and Load whenever the menu adds or loads an entry.
    FNewLevel = true;
    DefName = QStringLiteral("External conditions");
    DefNew = QStringLiteral("New");

    auto* body = new QVBoxLayout();
    // The cast is unchecked: it relies on the base form having given gboxBase a QVBoxLayout.
    static_cast<QVBoxLayout*>(gboxBase->layout())->addLayout(body, 1);
    btnAddExternal = new QPushButton(QStringLiteral("Add external conditions"), gboxBase);
    btnAddExternal->setObjectName(QStringLiteral("btnAddExternal"));
    auto* top = new QHBoxLayout();
    top->addWidget(btnAddExternal);
    top->addStretch();
    body->addLayout(top);

    gbPeriod = new QGroupBox(QStringLiteral("Planning period"), gboxBase);
    gbPeriod->setObjectName(QStringLiteral("gbPeriod"));
    auto* pl = new QVBoxLayout(gbPeriod);
    pnlYears = new QWidget(gbPeriod);
    auto* yl = new QHBoxLayout(pnlYears);
    yl->setContentsMargins(0, 0, 0, 0);
    vCalcStart = new QDateEdit(pnlYears);
    vCalcStart->setObjectName(QStringLiteral("vCalcStart"));
    vCalcEnd = new QDateEdit(pnlYears);
    vCalcEnd->setObjectName(QStringLiteral("vCalcEnd"));
    // The end is derived from the start and the number of years by RecalcEnd, so it is shown but
    // not typed.
    vCalcEnd->setReadOnly(true);
    vYears = new QSpinBox(pnlYears);
    vYears->setObjectName(QStringLiteral("vYears"));
    // Wider than the rule, so that a typed value outside it is reset with the message.
    vYears->setRange(0, 9999);
    vYears->setValue(1);
    yl->addWidget(vCalcStart);
    yl->addWidget(new QLabel(QStringLiteral("-"), pnlYears));
    yl->addWidget(vCalcEnd);
    yl->addWidget(new QLabel(QStringLiteral("Years to be planned"), pnlYears));
    yl->addWidget(vYears);
    yl->addStretch();
    pl->addWidget(pnlYears);
    pnlOperation = new QWidget(gbPeriod);
    auto* ol = new QHBoxLayout(pnlOperation);
    ol->setContentsMargins(0, 0, 0, 0);
    vPeriodBegindate = new QDateTimeEdit(pnlOperation);
    vPeriodBegindate->setObjectName(QStringLiteral("vPeriodBegindate"));
    vPeriodEndDate = new QDateTimeEdit(pnlOperation);
    vPeriodEndDate->setObjectName(QStringLiteral("vPeriodEndDate"));
    // The project's times, zone-free: no clock change of the machine moves or drops one.
    for (QDateTimeEdit* e : std::initializer_list<QDateTimeEdit*>{vCalcStart, vCalcEnd, vPeriodBegindate, vPeriodEndDate})
        e->setTimeSpec(Qt::UTC);
    ol->addWidget(new QLabel(QStringLiteral("Begin"), pnlOperation));
    ol->addWidget(vPeriodBegindate);
    ol->addWidget(new QLabel(QStringLiteral("End"), pnlOperation));
    ol->addWidget(vPeriodEndDate);
    ol->addStretch();
    pl->addWidget(pnlOperation);
    body->addWidget(gbPeriod);

    gbHolidays = new QGroupBox(QStringLiteral("Holidays"), gboxBase);
    gbHolidays->setObjectName(QStringLiteral("gbHolidays"));
    auto* hl = new QVBoxLayout(gbHolidays);
    auto* kinds = new QHBoxLayout();
    ComboBox1 = new QComboBox(gbHolidays);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // These positions are compared as plain numbers elsewhere in the form (2 German, 3 British, 4
    // manual), so a new text must not be put in between without changing those places and
    // KindOfPosition.
    ComboBox1->addItems({QStringLiteral("No holidays"), QStringLiteral("Danish holidays"),
                         QStringLiteral("German holidays"), QStringLiteral("British holidays"),
                         QStringLiteral("Specify holidays manually")});
    lbAreas = new QLabel(QStringLiteral("Areas:"), gbHolidays);
    germanStateComboBox = new QComboBox(gbHolidays);
    germanStateComboBox->setObjectName(QStringLiteral("germanStateComboBox"));
    // The selected position is cast straight to TGermanStateHolydaysType, so the texts must follow
    // the order of its values. The British box depends on its own type in the same way.
    germanStateComboBox->addItems(GermanStateDisplayTexts());
    britishStateComboBox = new QComboBox(gbHolidays);
    britishStateComboBox->setObjectName(QStringLiteral("britishStateComboBox"));
    britishStateComboBox->addItems(BritishAreaDisplayTexts());
    kinds->addWidget(ComboBox1);
    kinds->addWidget(lbAreas);
    kinds->addWidget(germanStateComboBox);
    kinds->addWidget(britishStateComboBox);
    kinds->addStretch();
    hl->addLayout(kinds);
    lbTableTitle = new QLabel(gbHolidays);
    lbTableTitle->setObjectName(QStringLiteral("lbTableTitle"));
    hl->addWidget(lbTableTitle);
    auto* lines = new QHBoxLayout();
    btnAddLine = new QPushButton(QStringLiteral("Add line"), gbHolidays);
    btnAddLine->setObjectName(QStringLiteral("btnAddLine"));
    btnRemoveLine = new QPushButton(QStringLiteral("Remove line"), gbHolidays);
    btnRemoveLine->setObjectName(QStringLiteral("btnRemoveLine"));
    lines->addWidget(btnAddLine);
    lines->addWidget(btnRemoveLine);
    lines->addStretch();
    hl->addLayout(lines);
    tvHolidays = new QTableWidget(0, 2, gbHolidays);
    tvHolidays->setObjectName(QStringLiteral("tvHolidays"));
    tvHolidays->setHorizontalHeaderLabels({QStringLiteral("Holiday"), QStringLiteral("Date")});
    tvHolidays->horizontalHeader()->setStretchLastSection(true);
    tvHolidays->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvHolidays->setSelectionMode(QAbstractItemView::SingleSelection);
    hl->addWidget(tvHolidays, 1);
    body->addWidget(gbHolidays, 1);

    gbTimeZone = new QGroupBox(QStringLiteral("Time zone"), gboxBase);
    gbTimeZone->setObjectName(QStringLiteral("gbTimeZone"));
    auto* tl = new QHBoxLayout(gbTimeZone);
    auto* labels = new QVBoxLayout();
    lbTimeZone = new QLabel(gbTimeZone);
    lbTimeZone->setObjectName(QStringLiteral("lbTimeZone"));
    lbTimeZone2 = new QLabel(gbTimeZone);
    lbTimeZone2->setObjectName(QStringLiteral("lbTimeZone2"));
    labels->addWidget(lbTimeZone);
    labels->addWidget(lbTimeZone2);
    tl->addLayout(labels, 1);
    btnEditTimeZone = new QPushButton(QStringLiteral("Edit"), gbTimeZone);
    btnEditTimeZone->setObjectName(QStringLiteral("btnEditTimeZone"));
    tl->addWidget(btnEditTimeZone);
    body->addWidget(gbTimeZone);

    // The item menu of "Add external conditions"; the base entries are hidden.
    FItemMenu = PopupMenu();
    FItemMenu->addSeparator();
    // The object name matters: SetUpMenuLocal looks entries up by it in order to hide them.
    // Handler is generic because each lambda has a type of its own.
    auto add = [this](const char* Name, const char* Caption, auto Handler) {
        QAction* a = FItemMenu->addAction(QLatin1String(Caption));
        a->setObjectName(QLatin1String(Name));
        connect(a, &QAction::triggered, this, Handler);
        return a;
    };
    add("AddTimeSeries", "Add time series", [this] { AddEntry(0); });
    // Does nothing when no handler for online data is installed in the form hooks.
    add("AddTimeSeriesOnline", "Add time series (Online Data)", [this] {
        if (ExtCondFormHooks().AddOnlineClimateTimeSeries) ExtCondFormHooks().AddOnlineClimateTimeSeries(GroupOfKind(0));
    });
    add("AddTimeSeriesFunction", "Add time series function", [this] { AddEntry(1); });
    add("AddIndex", "Add index", [this] { AddEntry(2); });
    FItemMenu->addSeparator();
    add("LoadTimeSeries", "Load time series", [this] { LoadEntry(0); });
    add("LoadTimeSeriesFunction", "Load time series function", [this] { LoadEntry(1); });
    add("LoadIndex", "Load index", [this] { LoadEntry(2); });
    add("LoadHolidays", "Load holidays", [this] { LoadHolidaysClick(); });
    FItemMenu->addSeparator();
    add("SaveHolidays", "Save holidays", [this] { SaveHolidaysClick(); });
    connect(btnAddExternal, &QPushButton::clicked, this, [this] {
        // Run before each popup, so that the entries to be hidden are hidden when the menu opens.
        SetUpMenuLocal();
        FItemMenu->popup(btnAddExternal->mapToGlobal(QPoint(0, btnAddExternal->height())));
    });
    auto* holidayMenu = new QMenu(this);
    holidayMenu->setObjectName(QStringLiteral("HolidayPopupMenu"));
    holidayMenu->addAction(QStringLiteral("Load holidays"), this, [this] { LoadHolidaysClick(); });
    holidayMenu->addAction(QStringLiteral("Save holidays"), this, [this] { SaveHolidaysClick(); });
    tvHolidays->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvHolidays, &QWidget::customContextMenuRequested, this,
            [this, holidayMenu](const QPoint& P) { holidayMenu->popup(tvHolidays->viewport()->mapToGlobal(P)); });

    // Waits for the end of the entry instead of reacting to each typed digit, because
    // CalcStartChanged may move the date to the first of the month. FGetting keeps the loading of
    // an item from being taken for an edit.
    connect(vCalcStart, &QDateEdit::editingFinished, this, [this] {
        if (!FGetting) CalcStartChanged();
    });
    connect(vYears, &QSpinBox::valueChanged, this, [this] {
        if (!FGetting) CalcStartChanged();
    });
    connect(vPeriodBegindate, &QDateTimeEdit::editingFinished, this, [this] {
        if (!FGetting && vPeriodBegindate->dateTime() > vPeriodEndDate->dateTime())
            GetQelDialogs()->ShowMessage(Message(2), QString(), false);
    });
    connect(vPeriodEndDate, &QDateTimeEdit::editingFinished, this, [this] {
        if (!FGetting && vPeriodEndDate->dateTime() < vPeriodBegindate->dateTime())
            GetQelDialogs()->ShowMessage(Message(2), QString(), false);
    });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        if (!FGetting) HolidayKindChanged();
    });
    // An area matters only while its own country is chosen (position 2 here, 3 for the British
    // box); otherwise the list would be rebuilt for nothing.
    connect(germanStateComboBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!FGetting && ComboBox1->currentIndex() == 2) HolidayKindChanged();
    });
    connect(britishStateComboBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!FGetting && ComboBox1->currentIndex() == 3) HolidayKindChanged();
    });
    connect(btnEditTimeZone, &QPushButton::clicked, this, [this] { EditTimeZoneClick(); });
    connect(btnAddLine, &QPushButton::clicked, this, [this] { AddLineClick(); });
    connect(btnRemoveLine, &QPushButton::clicked, this, [this] { RemoveLineClick(); });
    // A date typed into the table is read back at once, so that its text always shows it.
    connect(tvHolidays, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* Item) {
        // Names need no handling here, as SetData reads them from the cells. The date column does,
        // because its text is only the display of the date stored in the cell.
        if (FGetting || Item->column() != 1) return;
        TDateTime d = 0;
        const bool ok = ReadHolidayDate(Item->text(), YearOf(CalcStartTime()), d);
        if (!ok) {
            // Kept as typed; the write-back reports it and leaves the item as it was.
            const QSignalBlocker b(tvHolidays);
            // Zero is the mark for "no valid date" that RowDate returns and SetData tests. The
            // blocker is needed because setData emits itemChanged, which would enter this handler
            // again.
            Item->setData(Qt::UserRole, 0.0);
            return;
        }
        // Rewrites the row in the normal display form. SetHolidayRow replaces both cells, Item
        // included, so Item must not be used after this call.
        SetHolidayRow(Item->row(), tvHolidays->item(Item->row(), 0) ? tvHolidays->item(Item->row(), 0)->text() : QString(), d);
    });
    InstallExtCondSetHooks();
}

// Like the two queries below, this answers false when there is no project calculation object. The
// modules are asked afresh on each call, not cached.
bool TExternalC::OperationModule() const
{
    TProjectIDCalc* p = GetProjectIDCalc();
    return p && p->OperationModuleSelected();
}

bool TExternalC::DesignModule() const
{
    TProjectIDCalc* p = GetProjectIDCalc();
    return p && p->DesignModuleSelected();
}

bool TExternalC::InvestOrBudgetModule() const
{
    TProjectIDCalc* p = GetProjectIDCalc();
    return p && (p->InvestModuleSelected() || p->BudgetModuleSelected());
}

// Works out the period that SetData writes and the holiday list covers. The tests run in rising
// priority, each overwriting the one before. Starting on 1 January 2024 with 3 years, investment
// or budget gives an end of 1 January 2027; with the design module selected as well it is 1
// January 2025; the operation module replaces both ends by its own two fields.
void TExternalC::PeriodFromControls(TDateTime& Start, TDateTime& End) const
{
    Start = QDateTimeToDateTime(vCalcStart->dateTime());
    End = IncMonth(Start, 12);
    if (InvestOrBudgetModule()) End = IncMonth(Start, vYears->value() * 12);
    if (DesignModule()) End = IncMonth(Start, 12);
    if (OperationModule()) {
        Start = QDateTimeToDateTime(vPeriodBegindate->dateTime());
        End = QDateTimeToDateTime(vPeriodEndDate->dateTime());
    }
}

// Brings the displayed end in line with start and years: 1 January 2024 and 2 years show 1 January
// 2026. The operation module has its own pair of dates, so nothing is done for it.
void TExternalC::RecalcEnd()
{
    if (OperationModule()) return;
    const TDateTime start = QDateTimeToDateTime(vCalcStart->dateTime());
    const int years = vYears->value();
    if (years >= 1 && years <= 100) {
        vCalcEnd->setDate(DateTimeToQDate(IncMonth(start, years * 12)));
        return;
    }
    {
        // Without the blocker, setting the value would emit valueChanged and start
        // CalcStartChanged a second time from within this call.
        const QSignalBlocker b(vYears);
        vYears->setValue(1);
    }
    // The fields are consistent again before the message opens, so whatever is repainted or read
    // while it is shown sees the one-year period.
    vCalcEnd->setDate(DateTimeToQDate(IncMonth(start, 12)));
    GetQelDialogs()->ShowMessage(Message(0), QString(), false);
}

void TExternalC::CalcStartChanged()
{
    // These modules plan in whole months, so 15 May becomes 1 May. Setting the date from code does
    // not emit editingFinished, hence no second round through this method.
    if (DesignModule() || InvestOrBudgetModule()) {
        const QDate d = vCalcStart->date();
        if (d.day() != 1) vCalcStart->setDate(QDate(d.year(), d.month(), 1));
    }
    // Must come before the report tree is updated, which reads vCalcEnd. The holidays follow last,
    // because a national list depends on the period.
    RecalcEnd();
    if (TKVMain* alt = Alternative())
        alt->UpdateReportTree(QDateTimeToDateTime(vCalcStart->dateTime()), QDateTimeToDateTime(vCalcEnd->dateTime()));
    HolidayKindChanged();
}

bool TExternalC::ManualHolidays() const { return ComboBox1->currentIndex() == 4; }

// Takes the date from the cell's user data and not from its text, which may lack the year. Returns
// 0 for a missing cell as well as for a text that could not be read.
TDateTime TExternalC::RowDate(int Row) const
{
    const QTableWidgetItem* i = tvHolidays->item(Row, 1);
    return i ? i->data(Qt::UserRole).toDouble() : 0;
}

// Puts fresh cells into an existing row; the table owns them and deletes the ones they replace.
// The row must already exist. Signals are blocked because setItem emits itemChanged, whose handler
// calls this method.
void TExternalC::SetHolidayRow(int Row, const QString& Name, TDateTime Date)
{
    const QSignalBlocker b(tvHolidays);
    tvHolidays->setItem(Row, 0, new QTableWidgetItem(Name));
    auto* d = new QTableWidgetItem();
    // The full date is kept here, year included, whichever form the text takes. With "dd-MM-yyyy"
    // a manual row reads "24-12" and a national one "24-12-2024".
    d->setData(Qt::UserRole, double(Date));
    // Manually entered holidays repeat every year: their dates show without the year.
    d->setText(ManualHolidays() ? FormatDateTime(DateFormatWithoutYear(FormatSettings().ShortDateFormat), Date)
                                : DateToStr(Date));
    tvHolidays->setItem(Row, 1, d);
}

// Writes each row again from its own name and date, so that the text follows the kind now
// selected. After a change from a national list to the manual one the years disappear.
void TExternalC::ShowHolidayDates()
{
    for (int r = 0; r < tvHolidays->rowCount(); ++r)
        SetHolidayRow(r, tvHolidays->item(r, 0) ? tvHolidays->item(r, 0)->text() : QString(), RowDate(r));
}

void TExternalC::FillHolidayRows(const std::vector<TDateTime>& Dates, const QStringList& Names)
{
    // Going through zero rows discards the old cells before the new rows are made.
    tvHolidays->setRowCount(0);
    tvHolidays->setRowCount(int(Dates.size()));
    // Names.value gives an empty text beyond the end of the list, so fewer names than dates do no
    // harm.
    for (int r = 0; r < int(Dates.size()); ++r) SetHolidayRow(r, Names.value(r), Dates[size_t(r)]);
}

// Brings the whole holiday group in line with the selected kind. Everything optional is hidden
// first and each case shows what it needs. GetData calls it too, since its own changes to the
// boxes go unnoticed while FGetting is set.
void TExternalC::HolidayKindChanged()
{
    const int kind = ComboBox1->currentIndex();
    btnAddLine->setVisible(kind == 4);
    btnRemoveLine->setVisible(kind == 4);
    pnlOperation->setVisible(OperationModule());
    pnlYears->setVisible(!OperationModule());
    lbTableTitle->clear();
    lbAreas->hide();
    germanStateComboBox->hide();
    britishStateComboBox->hide();
    TDateTime start = 0, end = 0;
    // The period comes from the controls, not from the item, so the list already follows edits
    // that have not been written back.
    PeriodFromControls(start, end);
    std::vector<TDateTime> dates;
    QStringList names;
    // Shared by the three national kinds: works out the holidays in the period and replaces the
    // rows. Both area choices are passed each time; an empty selection, -1, is raised to 0 so that
    // the cast gets a valid position.
    auto national = [&](THolyDaysType Kind) {
        tvHolidays->show();
        lbTableTitle->setText(QStringLiteral("Predefined national holidays"));
        HolyDaysInPeriod(start, end, Kind, TGermanStateHolydaysType(std::max(0, germanStateComboBox->currentIndex())),
                         TBritishStateHolydaysType(std::max(0, britishStateComboBox->currentIndex())), dates, names);
        FillHolidayRows(dates, names);
    };
    switch (kind) {
    case 1: national(hdtDanish); break;
    case 2:
        lbAreas->show();
        if (germanStateComboBox->currentIndex() < 0) {
            // Selecting the first area would otherwise emit currentIndexChanged and run this
            // method again inside itself. The British case does the same.
            const QSignalBlocker b(germanStateComboBox);
            germanStateComboBox->setCurrentIndex(0);
        }
        germanStateComboBox->show();
        national(hdtGerman);
        break;
    case 3:
        lbAreas->show();
        if (britishStateComboBox->currentIndex() < 0) {
            const QSignalBlocker b(britishStateComboBox);
            britishStateComboBox->setCurrentIndex(0);
        }
        britishStateComboBox->show();
        national(hdtBritish);
        break;
    case 4:
        // The rows stay, so that a national list can be taken over and edited.
        lbTableTitle->setText(QStringLiteral("Manually entered holidays:"));
        tvHolidays->show();
        ShowHolidayDates();
        break;
    default:
        tvHolidays->hide();
        // The rows are really removed, not just hidden, so going from "No holidays" to the manual
        // list starts with an empty table.
        tvHolidays->setRowCount(0);
        break;
    }
}

void TExternalC::ShowTimeZone()
{
    QString second;
    lbTimeZone->setText(TimeZoneDescription(FTimeZone, FTZI, second));
    lbTimeZone2->setText(second);
}

// The dialog works on copies, so cancelling leaves zone and offset as they were. Accepting changes
// the form's fields only; the item gets them in SetData.
void TExternalC::EditTimeZoneClick()
{
    QString zone = FTimeZone;
    TTZI tzi = FTZI;
    if (!ExecuteTimeZoneSelection(zone, tzi)) return;
    FTimeZone = zone;
    FTZI = tzi;
    ShowTimeZone();
}

void TExternalC::AddLineClick()
{
    const int r = tvHolidays->rowCount();
    tvHolidays->insertRow(r);
    // The new line starts with the calculation start as its date and not with none, because
    // SetData refuses a row whose date is 0.
    SetHolidayRow(r, QString(), CalcStartTime());
}

void TExternalC::RemoveLineClick()
{
    // currentRow is -1 when no cell is current, as in an empty table.
    const int r = tvHolidays->currentRow();
    if (r < 0) {
        GetQelDialogs()->ShowMessage(Message(1), QString(), false);
        return;
    }
    tvHolidays->removeRow(r);
}

void TExternalC::GetData()
{
    TKVBaseSiteForm::GetData();
    auto* item = dynamic_cast<TExtCond*>(Data());
    if (!item) return;
    // Set while the controls are filled, so that their signals do not recalculate from a
    // half-loaded form.
    FGetting = true;
    const TDateTime start = item->GetCalcStart(), end = item->GetCalcEnd();
    vCalcStart->setDate(DateTimeToQDate(start));
    // Turns the length in days back into years: 1 January 2024 to 1 January 2027 is 1096 days, and
    // 1096 / 365.25 rounds to 3. A period of half a year would round to 0 and is raised to 1.
    vYears->setValue(std::max(1, int(std::lround((end - start) / 365.25))));
    // The design module plans one year.
    if (DesignModule()) vYears->setValue(1);
    FGetting = false;
    // Needs start and years in place. A stored period of more than 100 years is shown as one year
    // here, together with the message.
    RecalcEnd();
    FGetting = true;
    const bool operation = OperationModule();
    // The time of day counts for the operation module only; otherwise floor cuts both values to
    // midnight.
    vPeriodBegindate->setDateTime(DateTimeToQDateTime(operation ? start : std::floor(start)));
    vPeriodEndDate->setDateTime(DateTimeToQDateTime(operation ? end : std::floor(end)));
    pnlYears->setVisible(!operation);
    pnlOperation->setVisible(operation);

    // Set before the rows are filled, because SetHolidayRow asks this box whether to show the
    // year.
    ComboBox1->setCurrentIndex(PositionOfKind(item->HolyDaysType()));
    if (item->HolyDaysType() == hdtGerman) germanStateComboBox->setCurrentIndex(int(item->HolidayGermanState()));
    if (item->HolyDaysType() == hdtBritish) britishStateComboBox->setCurrentIndex(int(item->HolidayBritishState()));
    if (item->HolyDaysType() == hdtInput) {
        // The item stores a manual holiday as day and month. The year of the calculation start is
        // added only to give the table a complete date, and SetData drops it again.
        const int year = YearOf(CalcStartTime());
        tvHolidays->setRowCount(0);
        tvHolidays->setRowCount(item->HolyDays().Count());
        for (int32_t i = 0; i < item->HolyDays().Count(); ++i) {
            const THolyDay& h = item->HolyDays()[i];
            TDateTime d = 0;
            if (!TryEncodeDate(year, h.Month(), h.Day(), d)) d = EncodeDate(year, 1, 1);
            SetHolidayRow(i, h.Name(), d);
        }
    }
    FTimeZone = item->TimeZone();
    FTZI = item->TZI();
    ShowTimeZone();
    FGetting = false;
    // Makes up for the signals ignored while loading: it shows the right area box and buttons and,
    // for a national kind, computes the rows.
    HolidayKindChanged();
    resize(width(), 520);

    // Planning period, time zone and holidays are edited in the reference alternative only.
    TKVMain* alt = Alternative();
    // A form without an alternative is treated like the reference one and stays editable.
    const bool reference = !alt || alt->IsReference();
    for (QGroupBox* g : {gbPeriod, gbTimeZone, gbHolidays})
        for (QWidget* w : g->findChildren<QWidget*>()) w->setEnabled(reference);
    // Must follow the loop, which has just enabled this box along with the others. The number of
    // years is open to editing only with the investment or budget module.
    vYears->setEnabled(reference && InvestOrBudgetModule());
}

void TExternalC::SetData()
{
    TKVBaseSiteForm::SetData();
    // Set by the base class; when it is on, nothing of this form is written.
    if (_Exit) return;
    // A form on a page that is not the active one writes nothing: its edits were taken
    // over when its page was left.
    QWidget* page = parentWidget();
    // The form's parent is its page, and the page's parent may be the stack. Outside a stack,
    // pages is null and the write goes ahead.
    auto* pages = page ? qobject_cast<QStackedWidget*>(page->parentWidget()) : nullptr;
    if (pages && pages->currentWidget() != page) return;
    auto* item = dynamic_cast<TExtCond*>(Data());
    if (!item) return;
    // Everything is read from the controls first; the item changes only when all of it
    // could be read, so an error leaves it as it was.
    TDateTime start = 0, end = 0;
    THolyDaysType kind = hdtNone;
    std::vector<THolidayRow> rows;
    try {
        PeriodFromControls(start, end);
        // With nothing selected the index is -1, which would read before the table; it is raised
        // to 0, "No holidays".
        kind = KindOfPosition[std::max(0, ComboBox1->currentIndex())];
        if (kind == hdtInput)
            for (int r = 0; r < tvHolidays->rowCount(); ++r) {
                const TDateTime d = RowDate(r);
                if (d == 0) {
                    const QTableWidgetItem* cell = tvHolidays->item(r, 1);
                    // Caught a few lines below, where it becomes an error message quoting the text
                    // as typed. Nothing has been written to the item by then.
                    throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(cell ? cell->text() : QString()));
                }
                // Day and month are kept and the year is dropped, as the item has no place for it.
                rows.push_back({tvHolidays->item(r, 0) ? tvHolidays->item(r, 0)->text() : QString(), DayOf(d), MonthOf(d)});
            }
    } catch (const Exception& e) {
        GetQelDialogs()->MessageDlg(e.Message(), mtError, {mbOK}, 0);
        return;
    }

    // From here on the item is changed. The marks are cleared first, so that AfterSet at the end
    // sees what these setters caused.
    BeforeSet(*item);
    item->SetCalcStart(start);
    item->SetCalcEnd(end);
    item->SetHolyDaysType(kind);
    if (kind == hdtGerman) item->SetHolidayGermanState(TGermanStateHolydaysType(std::max(0, germanStateComboBox->currentIndex())));
    if (kind == hdtBritish) item->SetHolidayBritishState(TBritishStateHolydaysType(std::max(0, britishStateComboBox->currentIndex())));
    THolyDayColl& days = item->HolyDays();
    if (kind == hdtInput) {
        // With an equal count the existing entries are overwritten in place, which lets LChanged
        // reflect the values themselves. With a different count, say 3 stored and 4 shown, the
        // collection is rebuilt to the new size first.
        if (days.Count() != int32_t(rows.size())) {
            days.Clear();
            for (size_t i = 0; i < rows.size(); ++i) days.Add();
        }
        bool changed = false;
        for (size_t i = 0; i < rows.size(); ++i) {
            THolyDay& h = days[int32_t(i)];
            h.SetName(rows[i].Name);
            h.SetDay(rows[i].Day);
            h.SetMonth(rows[i].Month);
            // Read after the three setters of this entry, so that it covers name, day and month.
            changed = changed || h.LChanged;
        }
        // Any changed row marks the calculation changed (an earlier one is not undone by a later).
        if (changed) item->SetCalcChanged(true);
    } else if (days.Count() > 0) {
        days.Clear();
        item->SetCalcChanged(true);
    }
    TExtCondCalc* ext = GetExtCondCalc();
    // Raises the mark that AfterSet looks at, so it has to stand before that call.
    if (item->GetLNeedUpdateNow() && ext && ext->AnyTSfunctionOfThisType(2)) item->NeedUpdateNow = true;
    item->SetTimeZone(FTimeZone);
    // The zone data is written only when it differs from what the item holds, and is wrapped in
    // TTZIPersistent because the setter takes that type.
    if (!(item->TZI() == FTZI)) {
        TTZIPersistent z;
        z.SetTimeZoneInfo(FTZI);
        item->SetTimeZoneInfo(z);
    }
    // Comes last, so that the update works with the complete new period, holidays and zone.
    AfterSet(*item);
}

void TExternalC::SetUpMenuLocal()
{
    // The base class sets up its entries first; hiding them before that call could be undone by
    // it.
    TKVBaseSiteForm::SetUpMenuLocal();
    for (const char* name : {"AddItem", "Addnewgroup1", "CopyItem", "RenameItem", "DeleteItem", "LoadItem", "SaveItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
    // Series are added in their own group; the online entries need the online data client.
    if (QAction* a = MenuItem(QStringLiteral("AddTimeSeries"))) a->setVisible(false);
    if (QAction* a = MenuItem(QStringLiteral("AddTimeSeriesOnline"))) a->setVisible(false);
}

// Creates a new entry of the given Kind in its group. Without an alternative or a group the click
// has no effect. The callback handed to NewData is empty, as the new entry needs no further
// filling here.
void TExternalC::AddEntry(int Kind)
{
    TKVMain* alt = Alternative();
    TKVSubData* group = GroupOfKind(Kind);
    if (!alt || !group) return;
    const TEntryKind& k = EntryKinds[Kind];
    alt->NewData(group, k.DataKind, FNewLevel, QLatin1String(k.DefNew), QLatin1String(k.DefName),
                 QLatin1String(k.DataClass), QLatin1String(k.FormClass), [](TKVBaseData*, TKVSubData*, void*) {});
}

void TExternalC::ShowTimeSeriesOverviewClick() { ShowTimeSeriesOverview(window()); }

void TExternalC::CopyGermanHolidaysToClipboard()
{
    // The year is that of the period's begin field, which GetData fills for every module, even
    // while the field is hidden.
    SetClipboardText(GermanHolidaysTable(vPeriodBegindate->date().year()));
}

void TExternalC::LoadEntry(int Kind)
{
    TKVMain* alt = Alternative();
    TKVSubData* group = GroupOfKind(Kind);
    if (!alt || !group) return;
    const TEntryKind& k = EntryKinds[Kind];
    const QString ext = QLatin1String(k.Ext);
    // For Kind 0 the filter reads "Time series|*.kxw|" and the entry is to go into the time-series
    // group.
    TKVSubData* node = Load(QLatin1String(k.FileName) + QStringLiteral("|*.") + ext + QStringLiteral("|"), ext,
                            QStringLiteral("Save") + ext, FNewLevel, true, QLatin1String(k.DataClass),
                            QLatin1String(k.FormClass), group);
    // A time series and a time-series function share the extension "kxw", so the user can pick a
    // file of the other kind. The form class of the loaded node gives it away; the node is then
    // taken out again after the message.
    if (node && node->FormClassName != QLatin1String(k.FormClass)) {
        GetQelDialogs()->MessageDlg(Message(4), mtInformation, {mbOK}, 0);
        alt->DelData(node, false);
    }
}

void TExternalC::LoadHolidaysClick()
{
    auto* item = dynamic_cast<TExtCond*>(Data());
    QString file;
    if (!item || !AskFile(false, QStringLiteral("Holidays|*.hod|"), QStringLiteral("hod"), file)) return;
    // Writes the pending edits of period and zone into the item first. GetData below reloads the
    // whole form from the item and would otherwise discard them.
    SetData();
    try {
        item->LoadHoliDays(file);
    } catch (const Exception& e) {
        GetQelDialogs()->MessageDlg(e.Message(), mtError, {mbOK}, 0);
    }
    // Runs after a failed load too, so that the form shows what the item holds in either case.
    GetData();
    RememberHolidayFolder(QStringLiteral("hod"), file);
}

void TExternalC::SaveHolidaysClick()
{
    auto* item = dynamic_cast<TExtCond*>(Data());
    QString file;
    if (!item || !AskFile(true, QStringLiteral("Holidays|*.hod|"), QStringLiteral("hod"), file)) return;
    // The question is asked here because AskFile switches off the dialog's own. Any answer but Yes
    // ends the save before anything is written.
    if (QFileInfo::exists(file) && GetQelDialogs()->MessageDlg(Message(3), mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
        return;
    // The file is written from the item, not from the table, so the edits have to be in the item
    // first.
    SetData();
    GetData();  // the form edits again after writing its values
    try {
        item->SaveHoliDays(file);
    } catch (const Exception& e) {
        GetQelDialogs()->MessageDlg(e.Message(), mtError, {mbOK}, 0);
    }
    RememberHolidayFolder(QStringLiteral("hod"), file);
}

}  // namespace kx
