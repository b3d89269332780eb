/*
 * Shows the energy flows of the current alternative in an embedded web page. Each GetData call
 * takes the lines exported by the conversion report, adds the names of the heat pumps and sends
 * both to the page as one JSON message. The web host is created at the first call and reused
 * afterwards, so later calls only send new data. In the other direction the page can ask to be
 * closed, and a failed navigation is reported to the user. The static methods that gather the data
 * work on the current alternative and need no form.
 */
#include "compare/ui/SankeyFrm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QVBoxLayout>

#include "app/ui/KXMainFrm.h"
#include "document/InternalHourlyValues.h"
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "foundation/axsDialogs.h"
#include "sites/SitesDataCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/StorageDataCalc.h"
#include "results/ui/TimeSeries.h"

namespace kx {

namespace {

// The monthly energy-conversion report, whose export the diagram reads.
constexpr int32_t kConversionReportID = 300;

// The page's texts in their order (the dashboard reads the same keys).
const char* const kSankeyTexts[][2] = {
    {"toolbar.site_label", QT_TRANSLATE_NOOP("TSankeyForm", "Site")},
    {"toolbar.diagram_scales", QT_TRANSLATE_NOOP("TSankeyForm", "Scaling")},
    {"toolbar.padding_label", QT_TRANSLATE_NOOP("TSankeyForm", "Spacing")},
    {"toolbar.reset_positions", QT_TRANSLATE_NOOP("TSankeyForm", "Reset node positions")},
    {"toolbar.throughput_labels", QT_TRANSLATE_NOOP("TSankeyForm", "Throughput labels")},
    {"toolbar.copy_image", QT_TRANSLATE_NOOP("TSankeyForm", "Copy diagram as image")},
    {"toolbar.copy_image_done", QT_TRANSLATE_NOOP("TSankeyForm", "Copied!")},
    {"toolbar.copy_image_failed", QT_TRANSLATE_NOOP("TSankeyForm", "Copy failed — see console")},
    {"toolbar.energy_scale_title",
     QT_TRANSLATE_NOOP("TSankeyForm", "Energy scale — multiply energy band widths by this factor")},
    {"toolbar.weight_scale_title",
     QT_TRANSLATE_NOOP("TSankeyForm", "Weight scale — multiply mass band widths by this factor")},
    {"toolbar.volume_scale_title",
     QT_TRANSLATE_NOOP("TSankeyForm", "Volume scale — multiply volume band widths by this factor")},
    {"toolbar.scales_reference", QT_TRANSLATE_NOOP("TSankeyForm", "Reference (energy)")},
    {"toolbar.scales_factors", QT_TRANSLATE_NOOP("TSankeyForm", "Resource factors")},
    {"toolbar.node_padding", QT_TRANSLATE_NOOP("TSankeyForm", "Node spacing")},
    {"toolbar.close", QT_TRANSLATE_NOOP("TSankeyForm", "Close diagram")},
    {"time.mode_interval", QT_TRANSLATE_NOOP("TSankeyForm", "Interval")},
    {"time.mode_year", QT_TRANSLATE_NOOP("TSankeyForm", "Year")},
    {"time.mode_month", QT_TRANSLATE_NOOP("TSankeyForm", "Month")},
    {"time.mode_week", QT_TRANSLATE_NOOP("TSankeyForm", "Week")},
    {"time.mode_day", QT_TRANSLATE_NOOP("TSankeyForm", "Day")},
    {"time.prev_period", QT_TRANSLATE_NOOP("TSankeyForm", "Previous period")},
    {"time.next_period", QT_TRANSLATE_NOOP("TSankeyForm", "Next period")},
    {"time.week_of", QT_TRANSLATE_NOOP("TSankeyForm", "Week of ")},
    {"site.all_sites", QT_TRANSLATE_NOOP("TSankeyForm", "All sites")},
    {"error.title", QT_TRANSLATE_NOOP("TSankeyForm", "Data load error")},
    {"error.dismiss", QT_TRANSLATE_NOOP("TSankeyForm", "Dismiss error")},
    {"error.copy_details", QT_TRANSLATE_NOOP("TSankeyForm", "Copy details")},
    {"error.copy_details_done", QT_TRANSLATE_NOOP("TSankeyForm", "Copied!")},
    {"error.export_csv", QT_TRANSLATE_NOOP("TSankeyForm", "Export CSV data copy")},
    {"warnings.title", QT_TRANSLATE_NOOP("TSankeyForm", "Notes")},
    {"warnings.dismiss", QT_TRANSLATE_NOOP("TSankeyForm", "Dismiss notes")},
    {"diagram.aria_label", QT_TRANSLATE_NOOP("TSankeyForm", "Energy flow Sankey diagram")},
    {"empty.waiting", QT_TRANSLATE_NOOP("TSankeyForm", "Waiting for data from Kalorimax.")},
    {"footnote.imbalance",
     QT_TRANSLATE_NOOP("TSankeyForm",
                       "Note: {value} unit residual imbalance across nodes — caused by transmission loss "
                       "attribution against net (rather than gross) flows. Visually negligible.")},
    {"tooltip.resource", QT_TRANSLATE_NOOP("TSankeyForm", "Resource")},
    {"tooltip.flow", QT_TRANSLATE_NOOP("TSankeyForm", "Flow")},
    {"tooltip.share_of_source", QT_TRANSLATE_NOOP("TSankeyForm", "Share of source")},
    {"tooltip.type", QT_TRANSLATE_NOOP("TSankeyForm", "Type")},
    {"tooltip.energy_in", QT_TRANSLATE_NOOP("TSankeyForm", "Energy in")},
    {"tooltip.energy_out", QT_TRANSLATE_NOOP("TSankeyForm", "Energy out")},
    {"tooltip.mass_in", QT_TRANSLATE_NOOP("TSankeyForm", "Mass in")},
    {"tooltip.mass_out", QT_TRANSLATE_NOOP("TSankeyForm", "Mass out")},
    {"tooltip.volume_in", QT_TRANSLATE_NOOP("TSankeyForm", "Volume in")},
    {"tooltip.volume_out", QT_TRANSLATE_NOOP("TSankeyForm", "Volume out")},
    {"node_type.component", QT_TRANSLATE_NOOP("TSankeyForm", "Conversion unit")},
    {"node_type.storage", QT_TRANSLATE_NOOP("TSankeyForm", "Storage")},
    {"node_type.transmission", QT_TRANSLATE_NOOP("TSankeyForm", "Transmission")},
    {"node_type.market", QT_TRANSLATE_NOOP("TSankeyForm", "Market")},
    {"node_type.demand", QT_TRANSLATE_NOOP("TSankeyForm", "Demand")},
    {"node_type.loss", QT_TRANSLATE_NOOP("TSankeyForm", "Loss sink")},
    {"node_type.ambient", QT_TRANSLATE_NOOP("TSankeyForm", "Ambient heat")},
    {"node.supply", QT_TRANSLATE_NOOP("TSankeyForm", "{resource} supply")},
    {"node.surplus", QT_TRANSLATE_NOOP("TSankeyForm", "{resource} surplus")},
    {"legend.conversion", QT_TRANSLATE_NOOP("TSankeyForm", "Conversion")},
    {"legend.storage", QT_TRANSLATE_NOOP("TSankeyForm", "Storage")},
    {"legend.transmission", QT_TRANSLATE_NOOP("TSankeyForm", "Transmission")},
    {"legend.market", QT_TRANSLATE_NOOP("TSankeyForm", "Market")},
    {"legend.demand", QT_TRANSLATE_NOOP("TSankeyForm", "Demand")},
    {"legend.loss_sink", QT_TRANSLATE_NOOP("TSankeyForm", "Loss sink")},
};

}  // namespace

TSankeyForm::TSankeyForm(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("SankeyForm"));
    setWindowTitle(QStringLiteral("SankeyForm"));
    setMinimumHeight(441);
    resize(900, 600);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    cxGroupBox1 = new QGroupBox(this);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    cxGroupBox1->setFlat(true);
    root->addWidget(cxGroupBox1);
    SetNeedCalculation(true);
    // The texts are looked up once, here, so a form keeps the language that was active when it was
    // constructed. The web host is not created yet; that waits for the first GetData.
    FTranslations = SankeyTranslations();
}

TSankeyForm::~TSankeyForm() = default;

TWebTranslations TSankeyForm::SankeyTranslations()
{
    TWebTranslations t;
    // The table holds pairs of page key and English source text. QT_TRANSLATE_NOOP only marks the
    // texts for extraction; the lookup happens here, and its context must equal the one in the
    // table or the English text comes back. Placeholders such as {value} and {resource} pass
    // through unfilled, so a translation has to keep them.
    for (const auto& e : kSankeyTexts)
        t.insert(QString::fromLatin1(e[0]), QCoreApplication::translate("TSankeyForm", e[1]));
    return t;
}

bool TSankeyForm::NeedCalculationUncond()
{
    return PlantResultsMissing();
}

// Counts the production units and the inlet-outlet stores of all sites, then looks for any result
// series. One series is enough: with two units and one store, results for the store alone already
// give false. A missing calculator adds nothing to the count and has no results.
bool TSankeyForm::PlantResultsMissing()
{
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TStorageDataCalc* stores = GetStorageDataCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    int32_t count = units ? units->ProductionUnitCount() : 0;
    for (int32_t s = 0; stores && sites && s < sites->SiteCount(); ++s)
        count += stores->GetNumberOfInletOutletStores(s);
    // A plant without units and stores can never have series, so it must not ask for a
    // calculation.
    if (count <= 0) return false;
    return !(units && units->AnyPowerTimeseriesPresent()) && !(units && units->AnyInputOutPowerTimeseriesPresent()) &&
           !(stores && stores->AnyInletOutStoreTimeSeriesPresent());
}

QStringList TSankeyForm::ExportLines()
{
    QStringList lines;
    TKVMain* alt = CurrentKVMain();
    // The cast gives null both when there is no such report and when the report does not offer the
    // hourly values; either way the caller gets an empty list.
    auto* report = alt ? dynamic_cast<IInternalHourlyValues*>(alt->ReportFormByID(kConversionReportID)) : nullptr;
    if (!report) return lines;
    TProjectIDCalc* pid = GetProjectIDCalc();
    // Without project data a step counts as 60 minutes. Steps of 15 minutes or more are exported
    // as they are, while a 5-minute step is exported per quarter hour.
    const int32_t minutes = pid && pid->GetData() ? pid->GetData()->CalcPeriodLengthMinutes() : 60;
    // Steps of 1 to 12 minutes are read per quarter hour.
    report->ExtractInternalHourlyValues(lines, minutes > 14 ? rStep : rQuarter);
    return lines;
}

QStringList TSankeyForm::AmbientHeatUnits()
{
    QStringList names;
    if (TEnergyPlantCalc* units = GetEnergyPlantCalc())
        for (int32_t u = 0; u < units->ProductionUnitCount(); ++u)
            if (const TEnergyPlant* unit = units->GetProdUnit(u); unit && unit->PUType() == puElHeatPump)
                names << unit->GetDataName();
    return names;
}

// Packs the export into a single JSON text. The lines "a;b" and "1;2" without ambient units give
// {"ambient":[],"csv":"a;b\r\n1;2\r\n"}; QJsonObject sorts its keys, so the order of the inserts
// does not matter. Without lines the message is still complete, with an empty csv.
QString TSankeyForm::SankeyDataMessage(const QStringList& Lines, const QStringList& AmbientUnits)
{
    QString csv;
    for (const QString& l : Lines) csv += l + QStringLiteral("\r\n");
    QJsonObject message;
    message.insert(QStringLiteral("csv"), csv);
    message.insert(QStringLiteral("ambient"), QJsonArray::fromStringList(AmbientUnits));
    // The JSON writer escapes the quotes and line breaks inside the CSV, so the text must not be
    // put together by hand.
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void TSankeyForm::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    // FWebApp is a QPointer and becomes null if the host is destroyed elsewhere, in which case the
    // next call creates a new one. The host is constructed with the group box, a child of this
    // form, as its parent.
    if (!FWebApp) {
        FWebApp = new TWebApplicationForm(QStringLiteral("sankey/index.html"), cxGroupBox1);
        // The handlers and the texts are set before AttachTo, so that they are in place for
        // whatever the host does once it is attached.
        FWebApp->OnNavigationError = [this](TWebApplicationForm*) { NavigationError(); };
        FWebApp->OnMessage = [this](TWebApplicationForm*, const QString& ASubject, const QString&) {
            WebMessage(ASubject);
        };
        FWebApp->SetTranslations(&FTranslations);
        FWebApp->AttachTo(cxGroupBox1);
    }
    // Sent on every call, also when the host already existed, because the current alternative or
    // its results may have changed since.
    FWebApp->SendMessage(QStringLiteral("sankey-data"), SankeyDataMessage(ExportLines(), AmbientHeatUnits()));
    // Only a call from the node brings the window to the front; other calls refresh the data
    // without showing it.
    if (FromNode) ShowOverMainWindow(this);
}

void TSankeyForm::closeEvent(QCloseEvent* e)
{
    // Hidden, not freed: the page stays loaded for the next showing.
    WebReportClosed();
    // Reached both from the window's own close button and from the page's request, since
    // WebMessage goes through close().
    e->accept();
}

void TSankeyForm::NavigationError()
{
    // The main window is switched back before the message is shown. The host may be gone by then,
    // which leaves the reason empty.
    if (IKVDataUIHandler* main = GetMainWindowIntf()) main->ShowGraphical(false);
    axsShowMessage(tr("The Sankey diagram cannot be shown. %1").arg(FWebApp ? FWebApp->FailureReason() : QString()));
}

void TSankeyForm::WebMessage(const QString& ASubject)
{
    // The page's only request that is acted on; every other subject is ignored.
    if (ASubject != QLatin1String("close-diagram")) return;
    close();
    if (IKVDataUIHandler* main = GetMainWindowIntf()) main->ShowGraphical(false);
}

void RegisterSankeyForm()
{
    // The name is the key of the registration and must match ClassName() and the name used in
    // UnregisterSankeyForm. Each call of the factory makes a new form without a parent, owned by
    // the pointer it returns.
    RegisterReportFormClass(QStringLiteral("TSankeyForm"), [] { return std::make_unique<TSankeyForm>(); });
}

void UnregisterSankeyForm()
{
    UnregisterReportFormClass(QStringLiteral("TSankeyForm"));
}

}  // namespace kx
