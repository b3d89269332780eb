// The network and resource chapters: the sites with their hydraulic data per carrier,
// the transmissions of every carrier, the fuels with their offered amounts, and the
// non-availability block that closes a unit's, a storage's or a transmission's section.
#include "reports/assumptions/AssumptionsForm.h"

#include "document/ConversionUnits.h"
#include "document/KVBaseData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoAssumptionsText.h"
#include "economy/EcoReportPrint.h"
#include "foundation/axsDialogs.h"
#include "formula/KVCTimeValue.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/NonAvailableTimesData.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/StStorageBaseData.h"

#include <charconv>

namespace kx {

namespace {
// A line that starts with this puts its text at the first tab stop, so left alignment comes from
// SetTab and not from spaces. It also serves as the separator between columns.
const QString kTabN = QStringLiteral("\t");

// The setting is passed as a pointer to member, so one function serves any text field of
// TSettings. The field is read only after the settings are known to exist; without them the unit
// prints as empty text. UnitDisplayText turns the stored text into the one shown, whereas
// StoredUnit below hands it out unchanged.
QString UnitText(const QString TSettings::*Key)
{
    const TSettings* s = Settings();
    return s ? UnitDisplayText(s->*Key, QString()) : QString();
}

QString StoredUnit(const QString TSettings::*Key)
{
    const TSettings* s = Settings();
    return s ? s->*Key : QString();
}

// A stored float in general form: the shortest digits that read back as the same float,
// not all the digits of its widening to double (0.2, not 0.200000002980232).
QString SingleToStr(float Value)
{
    // to_chars without a precision writes the shortest digits that identify the float, and 32
    // characters are ample for them. Reading those digits back as a double gives FloatToStr the
    // double nearest to 0.2 instead of the widened float. widened starts as Value, so it holds a
    // usable number even if nothing were parsed. to_chars writes no terminating zero, hence
    // end.ptr as the limit.
    char buf[32];
    const std::to_chars_result end = std::to_chars(buf, buf + sizeof buf, Value);
    double widened = Value;
    std::from_chars(buf, end.ptr, widened);
    return FloatToStr(widened);
}

// Decides which half of the data PrintTransmissions shows. Without a project, or without its data,
// the answer is false and capacity and loss are printed.
bool TransmissionConstraints()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() && pid->GetData()->IncludeTransmissionConstraints();
}

// " (converted figure project unit)"; nothing when the project unit names no registered
// unit, since there is nothing to convert into.
QString Converted(double Value, TConvType From, const QString& ProjectUnit)
{
    // DescriptionToConvType fills this in; it may be used for the conversion only after that call
    // has returned true.
    TConvType to = CIllegalConvType;
    if (!DescriptionToConvType(ProjectUnit, to)) return QString();
    return QStringLiteral(" (") + FloatToStrF(ConvertOrDefault(Value, From, to, 0), ffNumber, 8, 3) + QLatin1Char(' ') +
           ProjectUnit + QLatin1Char(')');
}
}  // namespace

// Prints one block per site for the carrier FuelId, on the canvas only: no cells or lines are
// added here, unlike in the other chapters. The zones are brought up to date first, because the
// site loop reads the zone index from the same items that supply the temperatures.
void TTAssumptionsForm::PrintSites(TReportCanvas& C, uint32_t FuelId)
{
    TSitesDataCalc* sites = GetSitesDataCalc();
    if (!sites) return;
    // The zone calculation gives every site an item for every carrier; a print must not
    // change the project, so it runs only where those items are all there already.
    bool zones = sites->CalcTemperatureZonesPossible();
    if (const TFuelDataCalc* fuels = GetFuelDataCalc())
        for (int32_t i = 0; zones && i < sites->SiteCount(); ++i) {
            // One missing item for any carrier at any site clears zones and ends both loops. Items
            // of all carriers are checked, not just those of FuelId, because the calculation
            // covers them all.
            TSitedata* site = sites->GetSiteData(i);
            for (int32_t f = 0; site && zones && f < fuels->FuelCount(); ++f)
                zones = site->HydraulicSiteDataColl().FindItemByFuelID(fuels->NdxToUid(f)) != nullptr;
        }
    // Has to come before the site loop, which reads TempZoneNdx. If it is skipped, an index left
    // in an item is not printed either, since known below also asks for zones.
    if (zones) sites->CalcTemperatureZones();
    NewReportPageIfNeeded(C, 10);
    C.ClearTabs();
    // Three columns: label, right-aligned value, left-aligned unit. Each row below supplies its
    // tabs in that order.
    C.SetTab(C.SectionLeft() + 5, pjLeft, 50);
    C.SetTab(kTabAfterPrevious, pjRight, 30);
    C.SetTab(kTabAfterPrevious, pjLeft, 20);
    const QString temperature = UnitText(&TSettings::tuTemperatureStr);
    for (int32_t i = 0; i < sites->SiteCount(); ++i) {
        TSitedata* site = sites->GetSiteData(i);
        if (!site) continue;
        // Looked up, never added: printing a report leaves the project as it is.
        const TSitesHydraulicCollItem* item = site->HydraulicSiteDataColl().FindItemByFuelID(FuelId);
        // A site without an item for this carrier is shown with 60 and 40. The values are texts
        // because an item can hold something other than a plain number.
        const QString supply = item ? item->RequiredSupplyTempMin() : QStringLiteral("60");
        const QString back = item ? item->DeliveredReturnTempMin() : QStringLiteral("40");
        C.Println(kTabN + site->GetDataName() + QLatin1Char(':'));
        // The temperature unit is added only if the text reads as a number: "60" gets the unit,
        // while any other text stands alone. The parsed number itself is not used.
        auto temp = [&](const QString& Label, const QString& Value) {
            double n = 0;
            C.Println(kTabN + Label + kTabN + Value + (TryStrToFloat(Value, n) ? kTabN + temperature : QString()));
        };
        temp(QStringLiteral("Minimum Required Supply Temperature"), supply);
        temp(QStringLiteral("Minimum Delivered Return Temperature"), back);
        C.Println(QStringLiteral("\tElevation of the Site\t") + Format(QStringLiteral("%.2n"), {site->SiteElevationM()}) + kTabN +
                  UnitText(&TSettings::duLargeStr));
        // The index counts from 0 and a negative one means no zone. Index 0 prints as 1, index 2
        // as 3, and -1 as n/a.
        const bool known = zones && item && item->TempZoneNdx >= 0;
        C.Println(QStringLiteral("\tTemperature Zone\t") +
                  (known ? Format(QStringLiteral("%d"), {item->TempZoneNdx + 1}) : QStringLiteral("n/a")));
        C.NewLine();
        NewReportPageIfNeeded(C, 10);
    }
}

// Prints the transmissions of one carrier, each closed by its non-availability block. Text goes
// out twice: C draws it on the page, while AddCell, AddLine and CommitLine collect the same
// content in rows of cells. A change to one of the two usually needs the matching change to the
// other.
void TTAssumptionsForm::PrintTransmissions(TReportCanvas& C, uint32_t FuelId)
{
    TTransmissionCalc* trans = GetTransmissionCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    if (!trans) return;
    NewReportPageIfNeeded(C, 10);
    const QString fuelName = fuels ? fuels->UidToDataName(FuelId) : QString();
    PrintNumberedHeading(C, QStringLiteral("%1 transmissions").arg(fuelName), 2, Pnum, Snum);
    C.SetTab(C.SectionLeft() + 5, pjLeft, 50);
    C.SetTab(kTabAfterPrevious, pjRight, 30);
    C.SetTab(kTabAfterPrevious, pjLeft, 8);
    // Comes after the heading, so a carrier without transmissions still gets its numbered heading
    // but no list title.
    if (trans->GetDataCountByType(FuelId) <= 0) return;
    C.NewLine();
    C.SetBold(true);
    C.Println(QStringLiteral("\tTransmissions"));
    AddLine(QStringLiteral("Transmissions"));
    C.SetBold(false);
    const bool constraints = TransmissionConstraints();
    const TSettings* settings = Settings();
    for (int32_t i = 0; i < trans->GetDataCount(); ++i) {
        TTransmissionData* t = trans->GetData(i);
        // The list holds the transmissions of all carriers, so i runs over the full count and not
        // over the count by type tested above.
        if (!t || t->FuelId() != FuelId) continue;
        NewReportPageIfNeeded(C, 12);
        // Must be repeated for each transmission, because PrintNonAvailability at the end of the
        // previous pass clears the tab stops and sets its own.
        SetTabsForTabsType(C, 7);
        // Prints a line and collects it as a row of one cell. The two texts are separate
        // parameters because the name is printed with trailing blanks that its cell leaves out.
        auto line = [&](const QString& Printed, const QString& Copied) {
            C.Println(kTabN + Printed);
            AddCell(Copied);
            CommitLine();
        };
        auto siteName = [&](uint32_t Id) { return sites ? sites->UidToSiteName(Id) : QString(); };
        line(t->GetDataName() + QStringLiteral(":   "), t->GetDataName() + QLatin1Char(':'));
        const QString a = QStringLiteral("Site A: ") + siteName(t->SiteA()) + QStringLiteral(":   ");
        const QString b = QStringLiteral("Site B: ") + siteName(t->SiteB()) + QStringLiteral(":   ");
        line(a, a);
        line(b, b);
        if (t->SiteACanTransmitToB()) line(QStringLiteral("Site A can transmit to B"), QStringLiteral("Site A can transmit to B"));
        if (t->SiteBCanTransmitToA()) line(QStringLiteral("Site B can transmit to A"), QStringLiteral("Site B can transmit to A"));
        // With transmission constraints the physical pipe data are shown, otherwise capacity and
        // loss; a transmission never shows both.
        if (constraints) {
            // Lays out label, value and unit over the three tab stops. These rows are drawn on the
            // canvas only.
            auto pipe = [&](const QString& Label, const QString& Value, const QString& Unit) {
                C.Println(kTabN + Label + QStringLiteral(": ") + kTabN + Value + kTabN + Unit);
            };
            pipe(QStringLiteral("Length"), FloatToStr(t->LengthOfTransmission()), UnitText(&TSettings::duLargeStr));
            pipe(QStringLiteral("Internal diameter"), FloatToStr(t->InternalDiameter()), UnitText(&TSettings::duSmallStr));
            pipe(QStringLiteral("Pipe Roughness"), FloatToStr(t->PipeRoughness()), UnitText(&TSettings::duSmallStr));
            pipe(QStringLiteral("Specific heat loss"), FloatToStr(t->SpecificHeatloss()), StoredUnit(&TSettings::cuSpecificHeatLossStr));
            pipe(QStringLiteral("Max. velocity"), FloatToStr(t->MaxVelocity()), StoredUnit(&TSettings::veuVelocityStr));
            pipe(QStringLiteral("Max. pressure gradient"), FloatToStr(t->MaxPressureGradient()),
                 UnitText(&TSettings::prguPressureGradientStr));
            // An external ground temperature is printed as its text, a fixed one as a number.
            pipe(QStringLiteral("Ground temperature"), t->UseGroundTempEx() ? t->GroundTempEx() : FloatToStr(t->GroundTemp()),
                 UnitText(&TSettings::tuTemperatureStr));
        } else {
            // The unit to convert into depends on the demand type of the transmission, so it is
            // looked up for each one.
            const QString projectUnit = settings ? settings->GetPowerUnitStrByDemandType(t->DemandType(), QString()) : QString();
            // An external capacity is a text with nothing to convert, so only its unit follows. A
            // fixed one is printed in its own unit with the converted figure behind it: 0.2 in MW
            // with a project unit of kW gives 0.2 MW (200.000 kW). SingleToStr keeps the first
            // figure free of float widening digits.
            const QString cap =
                QStringLiteral("Capacity: ") +
                (t->UseCapacityEx() ? t->GetCapacityEx() + QLatin1Char(' ') + t->CapPowerUnitStr()
                                    : SingleToStr(t->GetCapacity()) + QLatin1Char(' ') + t->CapPowerUnitStr() +
                                          Converted(t->GetCapacity(), t->CapPowerUnit(), projectUnit));
            line(cap, cap);
            // The loss line is left out entirely when no loss is defined, so an undefined loss is
            // not shown as 0.
            if (t->GetLossDefined()) {
                const QString loss =
                    QStringLiteral("Loss: ") +
                    (t->UseLossEx() ? t->GetLossEx() + t->LossPowerUnitStr()
                                    : SingleToStr(t->GetLoss()) + QLatin1Char(' ') + t->LossPowerUnitStr() +
                                          Converted(t->GetLoss(), t->Loss_PowerUnit(), projectUnit));
                line(loss, loss);
            }
        }
        C.NewLine();
        AddLine(QString());
        // Resets the tab stops as a side effect, so it has to stay the last step for a
        // transmission.
        PrintNonAvailability(C, *t);
    }
}

// Works in two passes over the fuels. The first prints a table of all fuels with their thermal
// values and, for restricted ones, the amount offered in the planning period. The second prints
// the delivery details of the restricted fuels only, so these follow the complete table instead of
// interrupting it.
void TTAssumptionsForm::PrintResources(TReportCanvas& C)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TExtCondCalc* ext = GetExtCondCalc();
    // Zero when there is no fuel calculation. All later uses of fuels sit inside the test for
    // count > 0, which therefore also guards the pointer.
    const int32_t count = fuels ? fuels->FuelCount() : 0;
    NewReportPageIfNeeded(C, count + 3);
    PrintNumberedHeading(C, QStringLiteral("Resources"), 1, Pnum, Snum);
    Chapter(QStringLiteral("Resources"));
    C.ClearTabs();
    C.SetTab(C.SectionLeft() + 5, pjLeft, 25);
    C.SetTab(kTabAfterPrevious, pjRight, 30);
    C.SetTab(kTabAfterPrevious, pjLeft, 15);
    C.SetTab(kTabAfterPrevious, pjRight, 40);
    C.SetTab(kTabAfterPrevious, pjRight, 40);
    if (count > 0) {
        // Both ends fall back to 0 when there are no external conditions.
        const TDateTime start = ext ? ext->CalcStartTime() : 0, end = ext ? ext->CalcEndTime() : 0;
        C.NewLine();
        AddLine(QString());
        for (int32_t i = 0; i < count; ++i) {
            TFuels* f = fuels->GetData(i);
            if (!f) continue;
            C.SetBold(true);
            C.Print(kTabN + fuels->FuelName(i));
            C.SetBold(false);
            // Formatted once and used for both the page and the cell, so the two cannot differ.
            // The blank at the end of the pattern is part of the text in both.
            const QString value = Format(QStringLiteral("%.4n "), {double(f->GetThermalValue())});
            C.Print(kTabN + value + kTabN + f->ThermalValueprUnitStr());
            C.NewLine();
            AddCell(fuels->FuelName(i));
            AddCell(value);
            AddCell(f->ThermalValueprUnitStr());
            CommitLine();
            if (fuels->FuelRestricted(i)) {
                // Prepared over the planning period: a refresh without a period prepares
                // no deliveries, and the offer would read 0.
                fuels->UpdateInternalData(start, end);
                // The amount is the delivery summed between start and end, given in the unit of
                // the fuel itself, which is why GetUnitName follows it.
                const QString offered = QStringLiteral("Offered fuel: ") +
                                        Format(QStringLiteral("%.2n"), {fuels->FuelDeliveryOrgUnit(i, start, end)}) +
                                        QLatin1Char(' ') + f->GetUnitName();
                C.Print(kTabN + offered);
                C.NewLine();
                AddCell(offered);
                CommitLine();
            }
            C.NewLine();
            CommitLine();
        }
        C.NewLine();
        CommitLine();
        for (int32_t i = 0; i < count; ++i) {
            TFuels* f = fuels->GetData(i);
            if (!f || !fuels->FuelRestricted(i)) continue;
            const QString name = fuels->FuelName(i);
            // Deliveries kept as a time series are summarised by month under a fixed MW heading;
            // otherwise the twelve monthly amounts are listed in the fuel's own unit.
            if (f->ShowAsTimeSeries()) {
                C.SetBold(true);
                C.Println(kTabN + name + QStringLiteral("\tdelivery [MW]"));
                C.NewLine();
                AddCell(QString());
                AddCell(name);
                AddCell(QStringLiteral("delivery [MW]"));
                CommitLine();
                C.SetBold(false);
                PrintMonthlyStatistics(C, f->Deliveries(), f->UseWeekConservation(), false);
                TDateTime t = 0;
                double v = 0;
                // Without a first entry there is nothing that could be carried on.
                if (f->Deliveries().First(t, v) && end > t) {
                    const QString rest =
                        QStringLiteral("The Fuel is assumed to be offered in the same amount in the rest of the Planning Period");
                    C.Print(kTabN + rest);
                    C.NewLine();
                    C.NewLine();
                    AddLine(rest);
                    AddLine(QString());
                }
            } else {
                NewReportPageIfNeeded(C, 5);
                C.SetBold(true);
                C.Println(kTabN + name + QStringLiteral("\t[") + f->GetUnitName() + QLatin1Char(']'));
                AddCell(QString());
                AddCell(name);
                AddCell(QLatin1Char('[') + f->GetUnitName() + QLatin1Char(']'));
                CommitLine();
                C.SetBold(false);
                const TFormatSettings& fs = FormatSettings();
                // Months count from 1 for GetMonthlyFuelAmount but from 0 in LongMonthNames: m = 1
                // reads name 0, m = 12 reads name 11.
                for (int32_t m = 1; m <= 12; ++m) {
                    // Checked for each row, so the list of months may continue on a new page.
                    NewReportPageIfNeeded(C, 1);
                    const QString amount = Format(QStringLiteral("%n"), {f->GetMonthlyFuelAmount(m)});
                    C.Println(kTabN + fs.LongMonthNames[size_t(m - 1)] + kTabN + amount);
                    AddCell(QString());
                    AddCell(fs.LongMonthNames[size_t(m - 1)]);
                    AddCell(amount);
                    CommitLine();
                }
                C.NewLine();
                AddLine(QString());
            }
        }
    }
    C.NewLine();
    AddLine(QString());
}

// Closes the section of a plant, a transmission or a storage: first the table of non-availability
// periods, then, if it applies, the months to which operation is restricted. The tab stops of the
// caller are not restored.
void TTAssumptionsForm::PrintNonAvailability(TReportCanvas& C, TKVBaseData& Owner)
{
    const TNonAvailableTimesData* times = nullptr;
    TDateTime from = 0, to = 0;
    // The base class is not asked for the times or the operational period, so the concrete type is
    // found by trying each cast in turn. A new kind of owner needs its own branch here. times
    // points into the owner and is not owned by this method.
    if (auto* plant = dynamic_cast<TEnergyPlant*>(&Owner)) {
        times = &plant->NonAvailableTimes();
        from = plant->GetOperationalFrom();
        to = plant->GetOperationalTo();
    } else if (auto* tr = dynamic_cast<TTransmissionData*>(&Owner)) {
        times = &tr->NonAvailableTimes();
        from = tr->OperationalFrom();
        to = tr->OperationalTo();
    } else if (auto* store = dynamic_cast<TStStorageBaseData*>(&Owner)) {
        times = &store->NonAvailableTimes();
        from = store->GetOperationalFrom();
        to = store->GetOperationalTo();
    }
    // Still null only if none of the casts matched. The user is told the name of the data and
    // nothing is printed for it.
    if (!times) {
        axsShowMessage(QStringLiteral("Non availability owner not found for ") + Owner.GetDataName());
        return;
    }
    const TDoubleMat& m = times->StartEndTimes();
    bool headed = false;
    // Each row is one period, with the start in column 0 and the end in column 1. A matrix with
    // fewer than two columns yields no rows, which keeps the read of column 1 in range.
    for (uint32_t r = 0; m.Cols() >= 2 && r < m.Rows(); ++r) {
        const TDateTime s = m.GetItem(r, 0), e = m.GetItem(r, 1);
        C.ClearTabs();
        // Two zeros mark an unused row. A row with only one zero is still printed.
        if (s == 0 && e == 0) continue;
        C.SetTab(C.SectionLeft() + 5, pjLeft, 30);
        C.SetTab(kTabAfterPrevious, pjLeft, 20);
        // The title waits for the first used row, so an owner whose rows are all unused gets no
        // title.
        if (!headed) {
            headed = true;
            C.Println(QStringLiteral("\tAnnual non availability periods:[dd/mm/yyyy hh:mm]"));
            AddLine(QStringLiteral("Annual non availability periods: [dd/mm/yyyy hh:mm]"));
        }
        QString pattern, repeat;
        // The pattern keeps only the parts of the date that matter for the repetition. A weekly
        // period starting on a Monday at 08:00 prints as Mon 08:00, a daily one as 08:00 alone. In
        // these patterns mm means minutes after hh and the month elsewhere, so dd/mm hh:mm holds
        // both.
        switch (times->GetRepeatFrequency(int32_t(r))) {
        case rpNone: pattern = QStringLiteral("dd/mm/yyyy hh:mm"); repeat = QStringLiteral("Not Repeated"); break;
        case rpEveryYear: pattern = QStringLiteral("dd/mm hh:mm"); repeat = QStringLiteral("Repeated annually"); break;
        case rpMonthly: pattern = QStringLiteral("dd/mm hh:mm"); repeat = QStringLiteral("Repeated monthly"); break;
        case rpWeekly: pattern = QStringLiteral("ddd hh:mm"); repeat = QStringLiteral("Repeated Weekly"); break;
        case rpDaily: pattern = QStringLiteral("hh:mm"); repeat = QStringLiteral("Repeated Daily"); break;
        }
        NewReportPageIfNeeded(C, 1);
        const QString st = FormatDateTime(pattern, s), et = FormatDateTime(pattern, e);
        // The line is printed in pieces because only the word between the two times is bold. The
        // cells below take the same parts without the padding blanks.
        C.Print(kTabN + st);
        C.SetBold(true);
        C.Print(QStringLiteral("  to "));
        C.SetBold(false);
        C.Print(et + QLatin1Char(' ') + repeat);
        C.NewLine();
        AddCell(st);
        AddCell(QStringLiteral("to"));
        AddCell(et);
        AddCell(repeat);
        CommitLine();
    }
    C.NewLine();
    TProjectIDCalc* pid = GetProjectIDCalc();
    // The operational period matters here only with the investment or budget module selected. A
    // limit of 0 means open, so with both at 0 there is no restriction to print.
    const bool modules = pid && pid->GetData() && (pid->InvestModuleSelected() || pid->BudgetModuleSelected());
    if (!modules || (from == 0 && to == 0)) return;
    NewReportPageIfNeeded(C, 3);
    C.ClearTabs();
    C.SetTab(C.SectionLeft() + 5, pjLeft, 40);
    C.SetTab(kTabAfterPrevious, pjLeft, 20);
    C.Print(QStringLiteral("\tOperation restricted to period:\t"));
    // Opens a row that the branches below extend; the CommitLine at the end closes it. A return in
    // between would leave the row unfinished.
    AddCell(QStringLiteral("Operation restricted to period:"));
    // Both texts are built in advance, but the text of an open limit is not used.
    const QString fromText = FormatDateTime(QStringLiteral("mm/yyyy"), from), toText = FormatDateTime(QStringLiteral("mm/yyyy"), to);
    // Both limits being 0 was ruled out above, so if from is open, to is set. With from = 0 and to
    // in June 2030 the line ends in Operational to 06/2030.
    if (from == 0) {
        C.Print(QStringLiteral("Operational to ") + toText);
        AddCell(QStringLiteral("Operational to "));
        AddCell(toText);
    } else if (to == 0) {
        C.Print(QStringLiteral("Operational from ") + fromText);
        AddCell(QStringLiteral("Operational from "));
        AddCell(fromText);
    } else {
        C.Print(QStringLiteral("Operational from ") + fromText + QStringLiteral(" to ") + toText);
        AddCell(QStringLiteral("Operational from "));
        AddCell(fromText);
        AddCell(QStringLiteral("to"));
        AddCell(toText);
    }
    C.NewLine();
    CommitLine();
}

}  // namespace kx
