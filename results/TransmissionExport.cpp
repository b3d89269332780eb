/*
 * Exports each transmission's energy, losses, pump work and hydraulic means as rows of separated
 * cells, one row per period. ExportHydraulicTransmissions takes the options from the export
 * configuration, shows the status window and calls Run, which builds all lines first and then
 * delivers them. BuildTransmissionExportLines walks the periods of the chosen resolution and joins
 * the cells that TransmissionExportCells returns for each transmission. Heading and value rows go
 * through that same method, which keeps their columns in one order. Numbers and dates are
 * formatted with FFormat, fixed in the constructor.
 */
#include "results/TransmissionExport.h"
#include "platform/files/FileNames.h"
#include "platform/files/WholeFile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>


#include <algorithm>
#include <cmath>

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "formula/KVCTimeValue.h"
#include "foundation/KXAppContext.h"
#include "foundation/ReportClipBoardData.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/NumFormat.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"

namespace kx {

namespace {

// Never below 1: the step length drives the row loop, and a length of 0 would keep that loop from
// ending. Without project data an hour is assumed.
int32_t StepMinutes()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() ? std::max(1, pid->GetData()->CalcPeriodLengthMinutes()) : 60;
}

// Months from the month of T, counted with it, to the next quarter start.
int32_t MonthsToNextQuarter(TDateTime T)
{
    // The result is 1 to 3: January gives 3 - 0 = 3, February 3 - 1 = 2 and March 3 - 2 = 1, all
    // reaching April. It is never 0, so a loop that advances by it moves on.
    return 3 - (MonthOf(T) - 1) % 3;
}

QString SiteName(uint32_t AUid)
{
    TSitesDataCalc* sites = GetSitesDataCalc();
    return sites ? sites->UidToSiteName(AUid) : QString();
}

// Whole hour of T: its day's midnight plus its hour.
TDateTime WholeHour(TDateTime T)
{
    // The small addition keeps a time that rounding left just under a full hour from falling into
    // the hour before. 13:40 gives 13:00.
    const double day = std::floor(T);
    return day + std::floor((T - day) * 24 + 1e-9) / 24;
}

}  // namespace

TTransmissionExportOptions TTransmissionExportOptions::FromConfig(const TExportConfig& AConfig,
                                                                  const TFormatSettings& AFormat)
{
    TTransmissionExportOptions o;
    o.Format = AFormat;
    // A configuration without a decimal mark takes the one of the given format.
    o.DecimalChar = AConfig.DecimalChar.isNull() ? AFormat.DecimalSeparator : AConfig.DecimalChar;
    o.Separator = AConfig.DataListSeparator;
    o.Resolution = AConfig.DataResolution;
    o.Destination = AConfig.DataDestination;
    o.FileName = AConfig.ExportFileSaveName;
    o.ProjectFile = KXAppContext().CurrentFile();
    return o;
}

// FFormat is derived from the options once, so later changes to FOptions would not reach the
// numbers.
TTransmissionExport::TTransmissionExport(TTransmissionExportOptions AOptions) : FOptions(std::move(AOptions))
{
    FFormat = FOptions.Format;
    FFormat.DecimalSeparator = FOptions.DecimalChar;
    FFormat.ThousandSeparator = QChar();
    // The qualifier is needed: inside this class plain Now is the member itself, and the clock
    // would call itself without end.
    Now = [] { return kx::Now(); };
}

QString TTransmissionExport::Num(double AValue) const
{
    return FloatToStr(AValue, FFormat);
}

QString TTransmissionExport::When(TDateTime AValue) const
{
    return DateTimeToStr(AValue, FFormat);
}

// Returns one transmission's part of a row. For the three heading kinds the time and month do not
// matter, but the year does, since it decides which series exist. The month index m is read at
// monthly resolution only, so other resolutions may pass 0.
QString TTransmissionExport::TransmissionExportCells(TTransmissionData& T, int32_t ANdx, TDateTime t,
                                                     int32_t y, int32_t m, TRowKind kind)
{
    const QString sep = FOptions.Separator;
    const TResolution res = FOptions.Resolution;
    TExtCondCalc* ext = GetExtCondCalc();
    TTransmissionCalc* trans = GetTransmissionCalc();
    const int32_t step = StepMinutes();
    const TDateTime calcEnd = ext ? ext->CalcEndTime() : t;

    // The end of the value period.
    TDateTime e = t;
    switch (res) {
        case rYear: e = IncMonth(t, 12); break;
        case rQuarterYear: {
            const int32_t left = int32_t(std::floor((calcEnd - t) / 30.4375 + 1e-9));
            e = IncMonth(t, std::max(0, std::min(MonthsToNextQuarter(t), left)));
            break;
        }
        case rMonth: e = IncMonth(t, 1); break;
        case rDay: e = t + 1; break;
        case rHour: e = t + 1.0 / 24; break;
        case rStep: e = t + step / 1440.0; break;
        case rQuarter: e = t + 900.0 / 86400; break;
        default: break;
    }

    // Integrals over a period carry the rounding of the date arithmetic (TDateTime days
    // near 45000 resolve about a microsecond, a part in 10^9 of a quarter hour): nine
    // significant digits drop that noise.
    const auto integral = [](double v) { return std::isfinite(v) && v != 0 ? QString::number(v, 'g', 9).toDouble() : v; };
    const QString a = SiteName(T.SiteA()), b = SiteName(T.SiteB());
    // Energy and pump work are summed over the period, the other quantities averaged. Energy can
    // also come from stored year or month totals, pump work from stored month totals.
    enum TKindOfValue { kEnergy, kPump, kMean };
    struct TCol {
        TTimeValue* S;
        QString Header, Unit;
        TKindOfValue Kind;
        int32_t Energy;  // 0 AB, 1 BA, 2 loss AB, 3 loss BA
    };
    // A line without result slots for the year (not calculated yet) has no columns.
    const bool has = y >= 0 && y < T.YearSlots();
    // Gives a null series for a year without result slots, so the year getters are not called with
    // an index outside the slots.
    const auto S = [&](TTimeValue* (TTransmissionData::*Get)(int32_t) const) { return has ? (T.*Get)(y) : nullptr; };
    const TCol cols[] = {
        {S(&TTransmissionData::GetATransmittedTimeSeriesAB), "Transmission from " + a + " to " + b, "MWh", kEnergy, 0},
        {S(&TTransmissionData::GetATransmittedTimeSeriesBA), "Transmission from " + b + " to " + a, "MWh", kEnergy, 1},
        {S(&TTransmissionData::GetALossTimeSeriesAB), "Transmission Losses " + a + " to " + b, "MWh", kEnergy, 2},
        {S(&TTransmissionData::GetALossTimeSeriesBA), "Transmission Losses " + b + " to " + a, "MWh", kEnergy, 3},
        {S(&TTransmissionData::GetAWorkOfPumpsTimeSeries), "Work of Pumps - ", "MWh", kPump, -1},
        {S(&TTransmissionData::GetAPressureGradientTimeSeries), "Pressure Gradient", "Pa/m", kMean, -1},
        {S(&TTransmissionData::GetAPressureDifferenceTimeSeries), "Total Pressure Drop - ", "bar", kMean, -1},
        {S(&TTransmissionData::GetAFlowVelocityTimeSeries), "Flow Velocity - ", "m/s", kMean, -1},
        {S(&TTransmissionData::GetAVolumeFlowRateTimeSeries), "Volume Flow Rate - ", QStringLiteral("m³/h"), kMean, -1},
    };
    QString out;
    for (const TCol& c : cols) {
        // Skipped for headings and values alike, so a missing series leaves no empty cell but
        // shortens the row.
        if (!c.S) continue;
        // The continue statements go on with the next column of the outer loop; only rkValue
        // reaches the calculation below.
        switch (kind) {
            case rkName: out += T.GetDataName() + sep; continue;
            case rkHeader: out += c.Header + sep; continue;
            case rkUnit: out += c.Unit + sep; continue;
            case rkValue: break;
        }
        double v = 0;
        if (c.Kind == kMean)
            v = integral(c.S->MeanValue(t, e));
        else if (c.Kind == kPump)
            v = res == rMonth ? T.MWorkOfPumps().GetItem(m) : integral(c.S->SumValue(t, e));
        else if (res == rYear && trans) {
            // Year totals come from the calculation object by year, transmission index and energy
            // type, without integrating the series.
            const uint32_t f = T.FuelId();
            v = c.Energy == 0   ? trans->GetATransmittedAB(y, ANdx, f)
                : c.Energy == 1 ? trans->GetATransmittedBA(y, ANdx, f)
                : c.Energy == 2 ? trans->GetALossAB(y, ANdx, f)
                                : trans->GetALossBA(y, ANdx, f);
        } else if (res == rMonth) {
            // Month totals are read from the transmission's arrays by m, the month counted from
            // the start of the calculation, not the calendar month.
            const TDoubleAr& arr = c.Energy == 0   ? T.MTransmittedAB()
                                   : c.Energy == 1 ? T.MTransmittedBA()
                                   : c.Energy == 2 ? T.MLossAB()
                                                   : T.MLossBA();
            v = arr.GetItem(m);
        } else if (res == rStep || (res == rHour && step == 60))
            v = c.S->Value(t);
        else
            v = integral(c.S->SumValue(t, e));
        out += Num(v) + sep;
    }
    return out;
}

QStringList TTransmissionExport::BuildTransmissionExportLines()
{
    const QString sep = FOptions.Separator;
    QStringList out;
    QString head = QFileInfo(FOptions.ProjectFile).fileName();
    // The second cell appears only when more than one entry is in the main list, to tell which one
    // was exported.
    if (KVMainList().Count() > 1 && CurrentKVMain()) head += sep + CurrentKVMain()->GetAltName();
    out << head;
    // The member clock, read once so that date and time in the head line belong to the same
    // moment.
    const TDateTime now = Now();
    out << QStringLiteral("Exported hydraulic transmissions") + sep + DateToStr(now, FFormat) + sep +
               FormatDateTime(FFormat.ShortTimeFormat, now, FFormat);
    out << QString();

    TExtCondCalc* ext = GetExtCondCalc();
    TTransmissionCalc* trans = GetTransmissionCalc();
    // The result is then just the three head lines.
    if (!ext || !trans) return out;
    const int32_t n = trans->GetDataCount();
    // Joins the cells of all transmissions. A null entry adds nothing, while i keeps counting, so
    // the index handed on still matches the calculation object's list.
    const auto row = [&](TDateTime t, int32_t y, int32_t m, TRowKind kind) {
        QString r;
        for (int32_t i = 0; i < n; ++i)
            if (TTransmissionData* T = trans->GetData(i)) r += TransmissionExportCells(*T, i, t, y, m, kind);
        return r;
    };
    const TDateTime t0 = ext->CalcStartTime(), calcEnd = ext->CalcEndTime();
    // The two empty cells stand above the start and end times of the data rows. Headings are asked
    // for with year 0, so they show the series that exist in the first year.
    for (TRowKind k : {rkName, rkHeader, rkUnit}) out << sep + sep + row(t0, 0, 0, k);

    const auto dataRow = [&](TDateTime t, TDateTime rowEnd, int32_t y, int32_t m) {
        out << When(t) + sep + When(rowEnd) + sep + row(t, y, m, rkValue);
    };
    const int32_t step = StepMinutes();
    // Time-based rows count their steps from the first one, so no rounding creeps in.
    const auto stepped = [&](TDateTime first, double len) {
        // Each start is computed as first + k * len, not by adding len to the previous row. Hourly
        // rows over one day stop at k = 24, where t reaches calcEnd; the tolerance of 1e-9 days,
        // under a tenth of a millisecond, prevents an extra row when rounding leaves t slightly
        // below the end.
        for (int64_t k = 0;; ++k) {
            const TDateTime t = first + double(k) * len;
            if (t >= calcEnd - 1e-9) break;
            dataRow(t, t + len, ext->YearNdx(t), 0);
        }
    };
    switch (FOptions.Resolution) {
        case rYear:
            for (int32_t i = 0; i < ext->YearsInCalculation(); ++i) {
                const TDateTime t = ext->YearNdxToTime(i);
                dataRow(t, IncMonth(t, 12), i, 0);
            }
            break;
        case rQuarterYear:
            // Moves from quarter to quarter. A calculation starting in February has a first row of
            // two months, up to April, and m goes 0, 2, 5 and so on. The end time of the last row
            // is cut at the end of the calculation.
            for (int32_t m = 0; m < ext->MonthsInCalculationNew();) {
                const TDateTime t = ext->MonthNdxToTime(m);
                const int32_t q = MonthsToNextQuarter(t);
                dataRow(t, std::min(IncMonth(t, q), calcEnd), ext->YearNdx(t), m);
                m += q;
            }
            break;
        case rMonth:
            for (int32_t m = 0; m < ext->MonthsInCalculationNew(); ++m) {
                const TDateTime t = ext->MonthNdxToTime(m);
                dataRow(t, IncMonth(t, 1), ext->YearNdx(t), m);
            }
            break;
        // Day rows start at midnight of the first day, hour and quarter-hour rows at the full
        // hour, step rows at the exact start. The first row can therefore begin before t0.
        case rDay: stepped(std::floor(t0), 1); break;
        case rHour: stepped(WholeHour(t0), 1.0 / 24); break;
        case rStep: stepped(t0, step / 1440.0); break;
        case rQuarter: stepped(WholeHour(t0), 900.0 / 86400); break;
        default: break;
    }
    return out;
}

bool TTransmissionExport::Run(QStringList* SL)
{
    // Built before the destination is looked at, so a failure while building leaves clipboard and
    // file as they were.
    QStringList lines = BuildTransmissionExportLines();
    switch (FOptions.Destination) {
        case ddSL:
            // Without a list the lines are dropped and the call still counts as done.
            if (SL) *SL = std::move(lines);
            return true;
        case ddClipboard:
            SetClipboardText(lines.join(QStringLiteral("\r\n")));
            return true;
        case ddFile: break;
    }
    const QString fn = FOptions.FileName;
    // An existing file must open for reading and writing and take an exclusive lock:
    // another program holding it keeps its content.
    if (FileInUseOrProtected(fn)) {
        axsShowMessage(fn + QStringLiteral(" is locked"));
        return false;
    }
    QByteArray bytes;
    for (const QString& l : lines) bytes += StringToCodePage(TCodePage::cp1252, l) + "\r\n";
    WriteWholeFile(fn, bytes);
    return true;
}

bool ExportHydraulicTransmissions(QStringList* SL)
{
    TTransmissionExport e(TTransmissionExportOptions::FromConfig(ExportConfig(), FormatSettings()));
    TStatusMsg* status = GetStatusMsg();
    const bool xml = Settings() && Settings()->XMLModCMD();
    // Hides the status window on every way out, including an exception raised while the file is
    // written.
    struct THide {
        TStatusMsg* S;
        ~THide()
        {
            if (S) S->Hide();
        }
    } hide{status};
    if (status) {
        status->SetStatus(QString());
        // In XML command mode the window is not shown, but its text is still set.
        if (!xml) status->Show();
        status->SetStatus(ExportConfig().StatusText(QStringLiteral("Hydraulic transmissions"), false));
    }
    return e.Run(SL);
}

}  // namespace kx
