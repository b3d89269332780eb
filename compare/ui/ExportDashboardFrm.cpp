/*
 * Shows the dashboard, a web page inside a report window, and feeds it with the hourly energy and
 * cash flow exports of the alternatives. GetData creates the web form once, then sends the data as
 * one JSON text and, if the page does not have it yet, the project's layout. The page answers
 * through WebMessage with a layout to save, which goes into the reference alternative's project
 * data. The writers registered at the end supply the same exports for the project file, and
 * DashboardDataMessage falls back on them when an unchanged alternative has no plant results in
 * memory.
 */
#include "compare/ui/ExportDashboardFrm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/ui/KXMainFrm.h"
#include "compare/ui/SankeyFrm.h"
#include "document/InternalHourlyValues.h"
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/RepFormDataRegister.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/axsDialogs.h"
#include "results/ui/TimeSeries.h"

namespace kx {

namespace {

// The report behind the "energy" text of the page's message and behind kKeptEnergy. The live
// export and the registered writer must use the same ID, or a reopened project would show other
// figures than a calculated one.
constexpr int32_t kConversionReportID = 300;
// The same pairing for the "economy" text and kKeptEconomy.
constexpr int32_t kCashFlowReportID = 10000;

// Pairs of a key the page asks for and its English text. QT_TRANSLATE_NOOP only marks the text for
// Qt's translation tools and leaves it as it is; the lookup happens in DashboardTranslations,
// which must name the same context. Words in braces such as {name} or {n} are not filled in here,
// so a translation has to keep them unchanged. Keys ending in _one and _many are two wordings of
// one message, since the number is not known here.
const char* const kDashboardTexts[][2] = {
    {"dash.add.button", QT_TRANSLATE_NOOP("TDashboardReportForm", "Add")},
    {"dash.add.module", QT_TRANSLATE_NOOP("TDashboardReportForm", "Module")},
    {"dash.add.module_sub", QT_TRANSLATE_NOOP("TDashboardReportForm", "A new chart, table, or KPI")},
    {"dash.add.section", QT_TRANSLATE_NOOP("TDashboardReportForm", "Section")},
    {"dash.add.section_sub", QT_TRANSLATE_NOOP("TDashboardReportForm", "Group modules together")},
    {"dash.alt.compare", QT_TRANSLATE_NOOP("TDashboardReportForm", "Compare")},
    {"dash.alt.follow_global", QT_TRANSLATE_NOOP("TDashboardReportForm", "Follow global")},
    {"dash.alt.pinned", QT_TRANSLATE_NOOP("TDashboardReportForm", "Pinned")},
    {"dash.alt.remove_confirm",
     QT_TRANSLATE_NOOP("TDashboardReportForm",
                       "Remove alternative \"{name}\"? Modules pinned or compared against it will lose data.")},
    {"dash.alt.unnamed", QT_TRANSLATE_NOOP("TDashboardReportForm", "(unnamed)")},
    {"dash.auto.none", QT_TRANSLATE_NOOP("TDashboardReportForm", "Nothing in this alternative matches this module")},
    {"dash.auto.note_consumption",
     QT_TRANSLATE_NOOP("TDashboardReportForm",
                       "Automatic: includes all {resource} consumption (demands, unit inputs, exports and losses), "
                       "also items added to the project later. Changing the selection turns this off.")},
    {"dash.auto.note_production",
     QT_TRANSLATE_NOOP("TDashboardReportForm",
                       "Automatic: includes all {resource} production (unit outputs and imports), also items added to "
                       "the project later. Changing the selection turns this off.")},
    {"dash.cfg.aggregation", QT_TRANSLATE_NOOP("TDashboardReportForm", "Aggregation")},
    {"dash.cfg.alternative", QT_TRANSLATE_NOOP("TDashboardReportForm", "Alternative")},
    {"dash.cfg.chart_type", QT_TRANSLATE_NOOP("TDashboardReportForm", "Chart type")},
    {"dash.cfg.data_source", QT_TRANSLATE_NOOP("TDashboardReportForm", "Data Source")},
    {"dash.cfg.formulas", QT_TRANSLATE_NOOP("TDashboardReportForm", "Formulas")},
    {"dash.cfg.height", QT_TRANSLATE_NOOP("TDashboardReportForm", "Height")},
    {"dash.cfg.line_style", QT_TRANSLATE_NOOP("TDashboardReportForm", "Line style")},
    {"dash.cfg.module_title", QT_TRANSLATE_NOOP("TDashboardReportForm", "Module title")},
    {"dash.cfg.module_title_hint", QT_TRANSLATE_NOOP("TDashboardReportForm", "Title of the module")},
    {"dash.cfg.period", QT_TRANSLATE_NOOP("TDashboardReportForm", "Period")},
    {"dash.cfg.smooth", QT_TRANSLATE_NOOP("TDashboardReportForm", "Smooth")},
    {"dash.cfg.source", QT_TRANSLATE_NOOP("TDashboardReportForm", "Source")},
    {"dash.cfg.span", QT_TRANSLATE_NOOP("TDashboardReportForm", "Span (width)")},
    {"dash.cfg.span_full", QT_TRANSLATE_NOOP("TDashboardReportForm", "full")},
    {"dash.cfg.statistic", QT_TRANSLATE_NOOP("TDashboardReportForm", "Statistic")},
    {"dash.cfg.stepped", QT_TRANSLATE_NOOP("TDashboardReportForm", "Stepped")},
    {"dash.cfg.table_layout", QT_TRANSLATE_NOOP("TDashboardReportForm", "Table layout")},
    {"dash.cfg.title", QT_TRANSLATE_NOOP("TDashboardReportForm", "Configure Module")},
    {"dash.cfg.variables", QT_TRANSLATE_NOOP("TDashboardReportForm", "Variables")},
    {"dash.cfg.variables_compare", QT_TRANSLATE_NOOP("TDashboardReportForm", "Variables (per alternative)")},
    {"dash.cfg.y_unit", QT_TRANSLATE_NOOP("TDashboardReportForm", "Y-axis unit")},
    {"dash.chart.bar", QT_TRANSLATE_NOOP("TDashboardReportForm", "Bar")},
    {"dash.chart.line", QT_TRANSLATE_NOOP("TDashboardReportForm", "Line")},
    {"dash.chart.pie", QT_TRANSLATE_NOOP("TDashboardReportForm", "Pie")},
    {"dash.chart.stacked_area", QT_TRANSLATE_NOOP("TDashboardReportForm", "Stacked area")},
    {"dash.chart.stacked_bar", QT_TRANSLATE_NOOP("TDashboardReportForm", "Stacked bar")},
    {"dash.chart.table", QT_TRANSLATE_NOOP("TDashboardReportForm", "Table")},
    {"dash.common.apply", QT_TRANSLATE_NOOP("TDashboardReportForm", "Apply")},
    {"dash.common.cancel", QT_TRANSLATE_NOOP("TDashboardReportForm", "Cancel")},
    {"dash.common.remove", QT_TRANSLATE_NOOP("TDashboardReportForm", "Remove")},
    {"dash.common.save", QT_TRANSLATE_NOOP("TDashboardReportForm", "Save")},
    {"dash.empty.add_formula", QT_TRANSLATE_NOOP("TDashboardReportForm", "Add a formula to see values")},
    {"dash.empty.no_data", QT_TRANSLATE_NOOP("TDashboardReportForm", "No data")},
    {"dash.empty.no_data_loaded", QT_TRANSLATE_NOOP("TDashboardReportForm", "No data loaded yet")},
    {"dash.empty.no_energy", QT_TRANSLATE_NOOP("TDashboardReportForm", "No energy data")},
    {"dash.empty.no_flows", QT_TRANSLATE_NOOP("TDashboardReportForm", "No flows")},
    {"dash.empty.select_compare", QT_TRANSLATE_NOOP("TDashboardReportForm", "Select alternatives to compare")},
    {"dash.empty.select_vars", QT_TRANSLATE_NOOP("TDashboardReportForm", "Select variables")},
    {"dash.err.no_data_rows", QT_TRANSLATE_NOOP("TDashboardReportForm", "The data has no rows")},
    {"dash.fp.add", QT_TRANSLATE_NOOP("TDashboardReportForm", "+ Add formula")},
    {"dash.fp.bad_chars", QT_TRANSLATE_NOOP("TDashboardReportForm", "The formula holds characters it cannot use")},
    {"dash.fp.color", QT_TRANSLATE_NOOP("TDashboardReportForm", "Color")},
    {"dash.fp.delete", QT_TRANSLATE_NOOP("TDashboardReportForm", "Delete")},
    {"dash.fp.empty",
     QT_TRANSLATE_NOOP("TDashboardReportForm", "No formulas yet. Click \"+ Add formula\" below to start.")},
    {"dash.fp.missing_ref",
     QT_TRANSLATE_NOOP("TDashboardReportForm", "One or more variables don't exist in the active alternative.")},
    {"dash.fp.name_hint", QT_TRANSLATE_NOOP("TDashboardReportForm", "Name (e.g. Net import)")},
    {"dash.fp.pick_var", QT_TRANSLATE_NOOP("TDashboardReportForm", "Pick a variable")},
    {"dash.fp.syntax", QT_TRANSLATE_NOOP("TDashboardReportForm", "Syntax error")},
    {"dash.height.double", QT_TRANSLATE_NOOP("TDashboardReportForm", "Double")},
    {"dash.height.normal", QT_TRANSLATE_NOOP("TDashboardReportForm", "Normal")},
    {"dash.kpi.custom", QT_TRANSLATE_NOOP("TDashboardReportForm", "Custom")},
    {"dash.kpi.drag_tip", QT_TRANSLATE_NOOP("TDashboardReportForm", "Drag to move")},
    {"dash.kpi.edit", QT_TRANSLATE_NOOP("TDashboardReportForm", "Edit")},
    {"dash.kpi.empty",
     QT_TRANSLATE_NOOP("TDashboardReportForm", "Pin metrics from your data to see summary cards here.")},
    {"dash.kpi.no_match", QT_TRANSLATE_NOOP("TDashboardReportForm", "No match")},
    {"dash.kpi.picker_hint",
     QT_TRANSLATE_NOOP("TDashboardReportForm", "Drag the header to move · Drag the corner to resize")},
    {"dash.kpi.pin", QT_TRANSLATE_NOOP("TDashboardReportForm", "Pin")},
    {"dash.kpi.pin_title", QT_TRANSLATE_NOOP("TDashboardReportForm", "Pin a metric")},
    {"dash.kpi.resize_tip", QT_TRANSLATE_NOOP("TDashboardReportForm", "Drag to resize")},
    {"dash.kpi.search", QT_TRANSLATE_NOOP("TDashboardReportForm", "Search columns…")},
    {"dash.kpi.unpin", QT_TRANSLATE_NOOP("TDashboardReportForm", "Unpin")},
    {"dash.kpi.user_defined", QT_TRANSLATE_NOOP("TDashboardReportForm", "+ User defined")},
    {"dash.kpi.user_defined_group", QT_TRANSLATE_NOOP("TDashboardReportForm", "User defined")},
    {"dash.layout.delete", QT_TRANSLATE_NOOP("TDashboardReportForm", "Delete")},
    {"dash.layout.download", QT_TRANSLATE_NOOP("TDashboardReportForm", "Download as JSON")},
    {"dash.layout.import", QT_TRANSLATE_NOOP("TDashboardReportForm", "Import")},
    {"dash.layout.imported", QT_TRANSLATE_NOOP("TDashboardReportForm", "Layout imported")},
    {"dash.layout.name_hint", QT_TRANSLATE_NOOP("TDashboardReportForm", "Layout name…")},
    {"dash.layout.none", QT_TRANSLATE_NOOP("TDashboardReportForm", "No saved layouts")},
    {"dash.layout.not_layout",
     QT_TRANSLATE_NOOP("TDashboardReportForm", "This file does not look like a layout export.")},
    {"dash.layout.read_error",
     QT_TRANSLATE_NOOP("TDashboardReportForm", "Could not read file — make sure it is a valid JSON layout export.")},
    {"dash.layout.rename", QT_TRANSLATE_NOOP("TDashboardReportForm", "Rename")},
    {"dash.layout.save_current", QT_TRANSLATE_NOOP("TDashboardReportForm", "Save current layout")},
    {"dash.layout.title", QT_TRANSLATE_NOOP("TDashboardReportForm", "Layouts")},
    {"dash.mod.drag_tip", QT_TRANSLATE_NOOP("TDashboardReportForm", "Drag to reorder · drop into any section")},
    {"dash.mod.duplicate", QT_TRANSLATE_NOOP("TDashboardReportForm", "Duplicate")},
    {"dash.mod.edit", QT_TRANSLATE_NOOP("TDashboardReportForm", "Edit")},
    {"dash.mod.resize_tip", QT_TRANSLATE_NOOP("TDashboardReportForm", "Drag to resize · snaps to 3 / 6 / 9 / 12")},
    {"dash.mod.untitled", QT_TRANSLATE_NOOP("TDashboardReportForm", "Untitled module")},
    {"dash.period.annual", QT_TRANSLATE_NOOP("TDashboardReportForm", "Annual")},
    {"dash.period.daily", QT_TRANSLATE_NOOP("TDashboardReportForm", "Daily")},
    {"dash.period.hourly", QT_TRANSLATE_NOOP("TDashboardReportForm", "Hourly")},
    {"dash.period.monthly", QT_TRANSLATE_NOOP("TDashboardReportForm", "Monthly")},
    {"dash.period.weekly", QT_TRANSLATE_NOOP("TDashboardReportForm", "Weekly")},
    {"dash.prev.add_formula", QT_TRANSLATE_NOOP("TDashboardReportForm", "Add a formula to preview")},
    {"dash.prev.pick_compare", QT_TRANSLATE_NOOP("TDashboardReportForm", "Pick alternatives to compare")},
    {"dash.prev.select_vars", QT_TRANSLATE_NOOP("TDashboardReportForm", "Select variables to preview")},
    {"dash.prev.table", QT_TRANSLATE_NOOP("TDashboardReportForm", "Table — save to view")},
    {"dash.sankey.subtitle", QT_TRANSLATE_NOOP("TDashboardReportForm", "Energy flows")},
    {"dash.sankey.title", QT_TRANSLATE_NOOP("TDashboardReportForm", "Sankey diagram")},
    {"dash.section.add_tip", QT_TRANSLATE_NOOP("TDashboardReportForm", "Add a module to this section")},
    {"dash.section.apply_all_many", QT_TRANSLATE_NOOP("TDashboardReportForm", "Apply to all {n} modules")},
    {"dash.section.apply_all_one", QT_TRANSLATE_NOOP("TDashboardReportForm", "Apply to the 1 module")},
    {"dash.section.collapse", QT_TRANSLATE_NOOP("TDashboardReportForm", "Collapse")},
    {"dash.section.count_many", QT_TRANSLATE_NOOP("TDashboardReportForm", "{n} modules")},
    {"dash.section.count_one", QT_TRANSLATE_NOOP("TDashboardReportForm", "1 module")},
    {"dash.section.drag", QT_TRANSLATE_NOOP("TDashboardReportForm", "Drag to reorder sections")},
    {"dash.section.edit_group", QT_TRANSLATE_NOOP("TDashboardReportForm", "Edit group")},
    {"dash.section.edit_tip", QT_TRANSLATE_NOOP("TDashboardReportForm", "Edit section")},
    {"dash.section.empty", QT_TRANSLATE_NOOP("TDashboardReportForm", "Drag modules here, or {link}.")},
    {"dash.section.empty_link", QT_TRANSLATE_NOOP("TDashboardReportForm", "add a new module")},
    {"dash.section.link", QT_TRANSLATE_NOOP("TDashboardReportForm", "Link")},
    {"dash.section.link_tip", QT_TRANSLATE_NOOP("TDashboardReportForm", "Link the modules of this section")},
    {"dash.section.linked", QT_TRANSLATE_NOOP("TDashboardReportForm", "Linked")},
    {"dash.section.new", QT_TRANSLATE_NOOP("TDashboardReportForm", "New section")},
    {"dash.section.remove_confirm_many",
     QT_TRANSLATE_NOOP("TDashboardReportForm",
                       "Remove section \"{name}\"? Its {count} modules will become ungrouped.")},
    {"dash.section.remove_confirm_one",
     QT_TRANSLATE_NOOP("TDashboardReportForm", "Remove section \"{name}\"? Its module will become ungrouped.")},
    {"dash.section.remove_tip", QT_TRANSLATE_NOOP("TDashboardReportForm", "Remove section (modules become ungrouped)")},
    {"dash.section.untitled", QT_TRANSLATE_NOOP("TDashboardReportForm", "Untitled section")},
    {"dash.size.full", QT_TRANSLATE_NOOP("TDashboardReportForm", "Full width")},
    {"dash.size.h1", QT_TRANSLATE_NOOP("TDashboardReportForm", "Normal height")},
    {"dash.size.h2", QT_TRANSLATE_NOOP("TDashboardReportForm", "Double height")},
    {"dash.size.w1", QT_TRANSLATE_NOOP("TDashboardReportForm", "1/4 width")},
    {"dash.size.w2", QT_TRANSLATE_NOOP("TDashboardReportForm", "2/4 width")},
    {"dash.size.w3", QT_TRANSLATE_NOOP("TDashboardReportForm", "3/4 width")},
    {"dash.source.economy", QT_TRANSLATE_NOOP("TDashboardReportForm", "Economy")},
    {"dash.source.energy", QT_TRANSLATE_NOOP("TDashboardReportForm", "Energy")},
    {"dash.stat.avg", QT_TRANSLATE_NOOP("TDashboardReportForm", "Average")},
    {"dash.stat.max", QT_TRANSLATE_NOOP("TDashboardReportForm", "Maximum")},
    {"dash.stat.min", QT_TRANSLATE_NOOP("TDashboardReportForm", "Minimum")},
    {"dash.stat.sum", QT_TRANSLATE_NOOP("TDashboardReportForm", "Sum")},
    {"dash.table.no_compare", QT_TRANSLATE_NOOP("TDashboardReportForm", "Tables aren’t supported in Compare mode yet")},
    {"dash.table.period", QT_TRANSLATE_NOOP("TDashboardReportForm", "Period")},
    {"dash.table.periods_as_rows", QT_TRANSLATE_NOOP("TDashboardReportForm", "Periods as rows")},
    {"dash.table.total", QT_TRANSLATE_NOOP("TDashboardReportForm", "Total")},
    {"dash.table.variable", QT_TRANSLATE_NOOP("TDashboardReportForm", "Variable")},
    {"dash.table.variables_as_rows", QT_TRANSLATE_NOOP("TDashboardReportForm", "Variables as rows")},
    {"dash.topbar.manage_layouts", QT_TRANSLATE_NOOP("TDashboardReportForm", "Manage layouts")},
    {"dash.topbar.title", QT_TRANSLATE_NOOP("TDashboardReportForm", "Dashboard")},
    {"dash.tpl.blank", QT_TRANSLATE_NOOP("TDashboardReportForm", "Blank")},
    {"dash.tpl.blank_desc", QT_TRANSLATE_NOOP("TDashboardReportForm", "An empty module")},
    {"dash.tpl.consumption", QT_TRANSLATE_NOOP("TDashboardReportForm", "Consumption of {resource}")},
    {"dash.tpl.economy_desc_many", QT_TRANSLATE_NOOP("TDashboardReportForm", "{n} columns · Economy · Bar chart")},
    {"dash.tpl.economy_desc_one", QT_TRANSLATE_NOOP("TDashboardReportForm", "1 column · Economy · Bar chart")},
    {"dash.tpl.energy_desc_many", QT_TRANSLATE_NOOP("TDashboardReportForm", "{n} columns · Energy · Stacked area")},
    {"dash.tpl.energy_desc_one", QT_TRANSLATE_NOOP("TDashboardReportForm", "1 column · Energy · Stacked area")},
    {"dash.tpl.formula", QT_TRANSLATE_NOOP("TDashboardReportForm", "Formula")},
    {"dash.tpl.formula_desc", QT_TRANSLATE_NOOP("TDashboardReportForm", "A user formula")},
    {"dash.tpl.production", QT_TRANSLATE_NOOP("TDashboardReportForm", "Production of {resource}")},
    {"dash.tpl.sankey_desc", QT_TRANSLATE_NOOP("TDashboardReportForm", "Energy flows · Sankey")},
    {"dash.tpl.title", QT_TRANSLATE_NOOP("TDashboardReportForm", "Templates")},
    {"dash.udf.bad_chars", QT_TRANSLATE_NOOP("TDashboardReportForm", "The formula holds characters it cannot use")},
    {"dash.udf.edit_title", QT_TRANSLATE_NOOP("TDashboardReportForm", "Edit user-defined metric")},
    {"dash.udf.formula", QT_TRANSLATE_NOOP("TDashboardReportForm", "Formula")},
    {"dash.udf.formula_hint",
     QT_TRANSLATE_NOOP("TDashboardReportForm", "Click + Variable below to insert metrics, then add operators.")},
    {"dash.udf.name", QT_TRANSLATE_NOOP("TDashboardReportForm", "Name")},
    {"dash.udf.name_hint", QT_TRANSLATE_NOOP("TDashboardReportForm", "e.g. Self-sufficiency")},
    {"dash.udf.preview", QT_TRANSLATE_NOOP("TDashboardReportForm", "Preview")},
    {"dash.udf.preview_empty", QT_TRANSLATE_NOOP("TDashboardReportForm", "Nothing to preview")},
    {"dash.udf.sample", QT_TRANSLATE_NOOP("TDashboardReportForm", "Sample value:")},
    {"dash.udf.save", QT_TRANSLATE_NOOP("TDashboardReportForm", "Save")},
    {"dash.udf.title", QT_TRANSLATE_NOOP("TDashboardReportForm", "New user-defined metric")},
    {"dash.udf.unit", QT_TRANSLATE_NOOP("TDashboardReportForm", "Unit")},
    {"dash.udf.unit_hint", QT_TRANSLATE_NOOP("TDashboardReportForm", "e.g. %, kWh, £")},
    {"dash.udf.update", QT_TRANSLATE_NOOP("TDashboardReportForm", "Update")},
    {"dash.udf.variable", QT_TRANSLATE_NOOP("TDashboardReportForm", "+ Variable")},
    {"dash.var.all", QT_TRANSLATE_NOOP("TDashboardReportForm", "All")},
    {"dash.var.components", QT_TRANSLATE_NOOP("TDashboardReportForm", "Components")},
    {"dash.var.load_economy", QT_TRANSLATE_NOOP("TDashboardReportForm", "Load economy")},
    {"dash.var.load_energy", QT_TRANSLATE_NOOP("TDashboardReportForm", "Load energy")},
    {"dash.var.no_columns", QT_TRANSLATE_NOOP("TDashboardReportForm", "No columns")},
    {"dash.var.no_match", QT_TRANSLATE_NOOP("TDashboardReportForm", "No match")},
    {"dash.var.no_resources", QT_TRANSLATE_NOOP("TDashboardReportForm", "No resources")},
    {"dash.var.none", QT_TRANSLATE_NOOP("TDashboardReportForm", "None")},
    {"dash.var.pick_alts", QT_TRANSLATE_NOOP("TDashboardReportForm", "Pick alternatives")},
    {"dash.var.resources", QT_TRANSLATE_NOOP("TDashboardReportForm", "Resources")},
    {"dash.var.resources_n", QT_TRANSLATE_NOOP("TDashboardReportForm", "Resources ({n})")},
    {"dash.var.search", QT_TRANSLATE_NOOP("TDashboardReportForm", "Search variables…")},
    {"dash.var.toggle_all", QT_TRANSLATE_NOOP("TDashboardReportForm", "Toggle all")},
    {"dash.var.totals", QT_TRANSLATE_NOOP("TDashboardReportForm", "Totals")},
    {"dash.var.ungrouped", QT_TRANSLATE_NOOP("TDashboardReportForm", "Ungrouped")},
    {"dash.ws.add_first", QT_TRANSLATE_NOOP("TDashboardReportForm", "Add your first module")},
    {"dash.ws.loaded_text", QT_TRANSLATE_NOOP("TDashboardReportForm", "The data of the alternatives is loaded.")},
    {"dash.ws.loaded_title", QT_TRANSLATE_NOOP("TDashboardReportForm", "Data loaded")},
    {"dash.x", QT_TRANSLATE_NOOP("TDashboardReportForm", "Showing {n} items")},
    {"dash.year.all", QT_TRANSLATE_NOOP("TDashboardReportForm", "All")},
    {"dash.year.all_years", QT_TRANSLATE_NOOP("TDashboardReportForm", "All years")},
    {"dash.year.clear", QT_TRANSLATE_NOOP("TDashboardReportForm", "Clear")},
    {"dash.year.latest", QT_TRANSLATE_NOOP("TDashboardReportForm", "Latest")},
    {"dash.zoom.link", QT_TRANSLATE_NOOP("TDashboardReportForm", "Link zoom")},
    {"dash.zoom.link_tip", QT_TRANSLATE_NOOP("TDashboardReportForm", "Link zoom with same-period modules")},
    {"dash.zoom.next", QT_TRANSLATE_NOOP("TDashboardReportForm", "Next")},
    {"dash.zoom.prev", QT_TRANSLATE_NOOP("TDashboardReportForm", "Previous")},
    {"dash.zoom.reset", QT_TRANSLATE_NOOP("TDashboardReportForm", "Reset zoom")},
    {"dash.zoom.unit_tip", QT_TRANSLATE_NOOP("TDashboardReportForm", "Zoom to one period unit")},
    {"dash.zoom.unlink", QT_TRANSLATE_NOOP("TDashboardReportForm", "Unlink zoom")},
    {"dash.zoom.zoom", QT_TRANSLATE_NOOP("TDashboardReportForm", "Zoom")},
};

// The project data that holds the dashboard layout. It is taken from the first alternative
// whichever one is current, so the whole project shares a single layout. Callers must expect null.
TProjectID* ReferenceProjectID()
{
    TKVMainList& list = KVMainList();
    // Items(0) may only be asked for when the list has an entry; with no project open the answer
    // is null.
    if (list.Count() < 1) return nullptr;
    // The cast gives null both for a missing object and for one of another type.
    return dynamic_cast<TProjectID*>(list.Items(0)->GetDataLevel0(100));
}

// A report's export at hourly resolution; empty when the report is missing or its
// export fails.
QStringList HourlyExport(TKVMain& Alt, int32_t ReportID)
{
    // Stays empty when the alternative has no such report or the report does not offer hourly
    // values, since the cast then gives null.
    QStringList lines;
    try {
        if (auto* report = dynamic_cast<IInternalHourlyValues*>(Alt.ReportFormByID(ReportID)))
            report->ExtractInternalHourlyValues(lines, rHour);
    } catch (const std::exception&) {
        // The export may have added part of its lines before it failed; they are dropped, so the
        // caller gets a whole export or none. The exception ends here, and a failure of one report
        // leaves the other texts of the message intact.
        lines.clear();
    }
    return lines;
}

// Text as the body of a JSON string.
void AppendEscaped(QString& Out, const QString& Text)
{
    // Indexed by a value from 0 to 15 to write one hexadecimal digit.
    static const char kHex[] = "0123456789abcdef";
    for (const QChar c : Text) {
        const char16_t u = c.unicode();
        // The quote would end the JSON string and the backslash would start an escape, so each
        // gets a backslash in front. The surrounding quotes are not written here; the caller has
        // to add them.
        if (u == u'"' || u == u'\\') {
            Out += QLatin1Char('\\');
            Out += c;
        } else if (u < 0x20) {
            Out += QLatin1String("\\u00");
            Out += QLatin1Char(kHex[u >> 4]);
            Out += QLatin1Char(kHex[u & 15]);
        } else {
            // Characters outside ASCII go through as they are. A surrogate pair is copied as two
            // units one after the other and so stays whole.
            Out += c;
        }
    }
}

// The lines as one JSON string, each ended by CR LF.
void AppendLines(QString& Out, const QStringList& Lines)
{
    // Room for the text already in Out plus the two quotes. Reserving the full length at once
    // avoids repeated copying of a large text while it grows.
    qsizetype size = Out.size() + 2;
    // The four extra characters are the escaped line end, which is written as a backslash, r, a
    // backslash and n. With Out empty, two lines of 10 characters need 2 + 14 + 14 = 30.
    for (const QString& l : Lines) size += l.size() + 4;
    // The extra 64th is slack for characters that get longer by escaping. It is only an estimate:
    // with more escapes the string simply grows again.
    Out.reserve(size + size / 64);
    Out += QLatin1Char('"');
    for (const QString& l : Lines) {
        AppendEscaped(Out, l);
        // Added directly, as it is an escape already; AppendEscaped would double its backslashes
        // and the page would read them as text. With no lines at all the result is an empty JSON
        // string, so the field is present even after a failed export.
        Out += QLatin1String("\\r\\n");
    }
    Out += QLatin1Char('"');
}

// The hourly exports the dashboard shows, kept in the project file with the calculated
// alternative: a reopened project has no hourly series, and calculating every
// alternative again only to show them may take minutes.
const QString kKeptEnergy = QStringLiteral("DashboardEnergy.csv");
// Both names identify entries in an alternative's KeptResults. They are used for writing, reading
// and unregistering, and files already saved carry them, so a changed name would no longer find
// the exports kept there.
const QString kKeptEconomy = QStringLiteral("DashboardEconomy.csv");

// The lines as kept, each ended by CR LF (the form the page gets).
QByteArray KeptText(const QStringList& Lines)
{
    QString text;
    // The last line gets its line end too; KeptLines relies on this when it splits the text again.
    for (const QString& l : Lines) text += l + QLatin1String("\r\n");
    return text.toUtf8();
}

// The alternative's exports kept in its file, when they stand for its results: it has
// not been changed since, and the results themselves are not there.
bool UseKeptExports(TKVMain& Alt)
{
    // All three conditions have to hold. A changed alternative would show outdated figures, one
    // without the energy entry has nothing to show, and when the plant results are there the live
    // export is used instead.
    return !Alt.CalcDataChanged() && Alt.KeptResults().contains(kKeptEnergy) && TSankeyForm::PlantResultsMissing();
}

// The reverse of KeptText, giving the list AppendLines expects. A name that is not kept gives an
// empty list, since splitting an empty text yields one empty part, which is then removed.
QStringList KeptLines(TKVMain& Alt, const QString& Name)
{
    QStringList lines = QString::fromUtf8(Alt.KeptResults().value(Name)).split(QStringLiteral("\r\n"));
    // The text ends in CR LF, so the split leaves an empty part at the end: "a", CR LF, "b", CR LF
    // gives "a", "b" and "". Only one part is removed, so a blank last line of the export itself
    // survives the round trip.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

// What the registered writers call to get the bytes to keep for one export. An empty result means
// that there is nothing to keep: the export failed, gave no lines or was too large.
QByteArray KeptExport(TKVMain& Alt, const QString& Name, int32_t ReportID)
{
    // Not calculated again since it was read: what the file kept goes back into it.
    if (TSankeyForm::PlantResultsMissing()) return Alt.KeptResults().value(Name);
    // From here on the results are in memory, so the export is taken anew and replaces what an
    // earlier calculation had kept.
    const QStringList lines = HourlyExport(Alt, ReportID);
    QByteArray kept = lines.isEmpty() ? QByteArray() : KeptText(lines);
    // A very long project's exports would swell its file: it calculates again instead.
    constexpr qsizetype kLargestKept = qsizetype(256) << 20;
    // The limit is 256 x 1048576 = 268435456 bytes and applies to the UTF-8 text of one export.
    // The text is dropped as a whole and not cut, since a shortened export would look like a
    // complete one with missing hours.
    if (kept.size() > kLargestKept) kept.clear();
    return kept;
}

}  // namespace

// Builds only the frame. The web form is created in the first GetData, so a window that is
// constructed but not yet used loads no page.
TDashboardReportForm::TDashboardReportForm(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("DashboardReportForm"));
    setWindowTitle(tr("Export Dashboard"));
    setMinimumHeight(441);
    resize(1100, 700);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    cxGroupBox1 = new QGroupBox(this);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    cxGroupBox1->setFlat(true);
    root->addWidget(cxGroupBox1);
    SetNeedCalculation(true);
    FIsCompareReport = true;
    // Kept as a member because the web form is later given a pointer to it, not a copy. The texts
    // are translated here, in the language set at this moment.
    FTranslations = DashboardTranslations();
}

TDashboardReportForm::~TDashboardReportForm() = default;

TWebTranslations TDashboardReportForm::DashboardTranslations()
{
    // The Sankey texts come first because the dashboard has a Sankey module of its own and the
    // page gets a single table for everything.
    TWebTranslations t = TSankeyForm::SankeyTranslations();
    // The keys are plain ASCII. The English texts hold characters such as the ellipsis and the
    // pound sign, which translate reads as UTF-8, so this source has to stay in that encoding.
    for (const auto& e : kDashboardTexts)
        t.insert(QString::fromLatin1(e[0]), QCoreApplication::translate("TDashboardReportForm", e[1]));
    return t;
}

// Asks for a calculation only when the results are missing and the current alternative cannot
// stand in with kept exports. Results in memory give false, missing results with usable kept
// exports also give false, and missing results without them, or without a current alternative,
// give true.
bool TDashboardReportForm::NeedCalculationUncond()
{
    TKVMain* alt = CurrentKVMain();
    return TSankeyForm::PlantResultsMissing() && !(alt && UseKeptExports(*alt));
}

// The message for the page. One alternative named A with the single energy line x and no economy
// export gives {"alternatives":[{"name":"A","energy":"x\r\n","economy":""}]}; with no alternatives
// the array is empty.
QString TDashboardReportForm::DashboardDataMessage()
{
    // Written as it is read, one alternative after the other: the exports of a long
    // hourly project are large, and are neither joined nor parsed again on the way.
    QString out = QStringLiteral("{\"alternatives\":[");
    TKVMainList& list = KVMainList();
    // The loop changes the current alternative; the guard puts the former one back when the
    // function is left, also by an exception.
    TCurrentKVMainGuard keep;
    for (int32_t i = 0; i < list.Count(); ++i) {
        TKVMain* alt = list.Items(i);
        // Has to come before the exports and the test for kept ones: PlantResultsMissing takes no
        // alternative as an argument, so it can only go by the program's current state.
        SetCurrentKVMain(alt);
        // The comma belongs in front of each object but the first, which avoids a trailing one
        // that JSON would refuse. The opening quote of the name is part of this text, as
        // AppendEscaped writes none.
        out += QLatin1String(i ? ",{\"name\":\"" : "{\"name\":\"");
        AppendEscaped(out, alt->GetAltName());
        out += QLatin1String("\",\"energy\":");
        // Decided once for both texts, so the energy and the economy of an alternative come from
        // the same source and never mix kept with newly calculated figures.
        if (UseKeptExports(*alt)) {
            AppendLines(out, KeptLines(*alt, kKeptEnergy));
            out += QLatin1String(",\"economy\":");
            AppendLines(out, KeptLines(*alt, kKeptEconomy));
        } else {
            // A failed export gives an empty text here, and the alternative still appears in the
            // message under its name.
            AppendLines(out, HourlyExport(*alt, kConversionReportID));
            out += QLatin1String(",\"economy\":");
            AppendLines(out, HourlyExport(*alt, kCashFlowReportID));
        }
        out += QLatin1Char('}');
    }
    out += QLatin1String("]}");
    return out;
}

// Turns the stored text into something the page can always parse: either the text itself without
// blanks and control characters around it, or an empty object.
QString TDashboardReportForm::LayoutPayload(const QString& AStored)
{
    // QString::trimmed leaves control characters other than white space.
    qsizetype b = 0, e = AStored.size();
    while (b < e && AStored.at(b) <= QChar(0x20)) ++b;
    while (e > b && AStored.at(e - 1) <= QChar(0x20)) --e;
    // Both loops stop where b meets e, so a text of three blanks gives b = 3 and e = 3, a length
    // of 0, and the empty object below.
    const QString text = AStored.mid(b, e - b);
    // A project without a stored layout is the normal first use, so it gets the empty object
    // without the warning that unreadable text causes.
    if (text.isEmpty()) return QStringLiteral("{}");
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A bare number or string is refused as well, even where the parser accepts it, since a layout
    // has to be an object or an array.
    if (error.error != QJsonParseError::NoError || !(doc.isObject() || doc.isArray())) {
        // Kept in the project as it is until the page saves another layout.
        AddEventLineFromAnyThread(
            tr("The dashboard layout stored in the project is not JSON; the dashboard starts empty."), etWarning);
        return QStringLiteral("{}");
    }
    // The parsed document served only as a test. Returning the text itself keeps the order of its
    // keys and the way its numbers are written.
    return text;
}

QString TDashboardReportForm::GetStoredLayout()
{
    TProjectID* pid = ReferenceProjectID();
    // Without project data the result is an empty text, which LayoutPayload turns into the empty
    // object.
    return pid ? pid->DashboardLayout() : QString();
}

// Takes the text as the page sent it, without parsing it; the check is made on the way back, in
// LayoutPayload.
void TDashboardReportForm::StoreLayout(const QString& AText)
{
    TProjectID* pid = ReferenceProjectID();
    // A page that saves an unaltered layout again causes neither a write nor a new caption. The
    // comparison is by character, so the same layout with other spacing counts as a new one.
    if (!pid || pid->DashboardLayout() == AText) return;
    pid->SetDashboardLayout(AText);
    // The project now differs from its file: the main window's caption says so, as the
    // question on quitting does.
    if (KVMainHooks().SetMainCaption) KVMainHooks().SetMainCaption();
}

void TDashboardReportForm::Send(const QString& ASubject, const QString& AData)
{
    // Does nothing before the web form exists, so callers need not test for it.
    if (FWebApp) FWebApp->SendMessage(ASubject, AData);
}

void TDashboardReportForm::PushLayout()
{
    // Tested here although Send does it too: otherwise the layout would be noted as pushed without
    // having gone anywhere, and the page would never get it.
    if (!FWebApp) return;
    const QString file = KVMainList().FCurFilename;
    // Showing the window again for the same file sends new data only and leaves the arrangement on
    // the page as it is. Another file name sends the stored layout again. The flag makes sure that
    // the first layout goes out even if the file name happens to equal the starting value of
    // FLastLayoutProject.
    if (FLayoutPushed && file == FLastLayoutProject) return;
    FLayoutPushed = true;
    FLastLayoutProject = file;
    Send(QStringLiteral("dashboard-layout"), LayoutPayload(GetStoredLayout()));
}

void TDashboardReportForm::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    // Done once per window; later calls find the form and only send. The handlers capture this
    // window, so the web form must not call them after the window is gone.
    if (!FWebApp) {
        FWebApp = new TWebApplicationForm(QStringLiteral("report-dashboard/index.html"), cxGroupBox1);
        FWebApp->SetUserDataFolder(TWebApplicationForm::DefaultUserDataFolder() + QStringLiteral("/report-dashboard"));
        FWebApp->OnNavigationError = [this](TWebApplicationForm*) { NavigationError(); };
        FWebApp->OnMessage = [this](TWebApplicationForm*, const QString& ASubject, const QString& AData) {
            WebMessage(ASubject, AData);
        };
        // Handlers, data folder and translations are all set before the form is attached, so
        // nothing the page does from then on finds them missing.
        FWebApp->SetTranslations(&FTranslations);
        FWebApp->AttachTo(cxGroupBox1);
    }
    // Sent at every call, as the values may have been calculated again since the last one. It goes
    // out before the layout, so the page has the data first and then the modules that refer to it.
    Send(QStringLiteral("dashboard-data"), DashboardDataMessage());
    PushLayout();
    // Only a call from the report's node brings the window up; other calls just refresh what it
    // holds.
    if (FromNode) ShowOverMainWindow(this);
}

void TDashboardReportForm::closeEvent(QCloseEvent* e)
{
    // Hidden, not freed: the page stays loaded for the next showing.
    WebReportClosed();
    // Qt hides a widget whose close event is accepted and deletes it only when it carries the
    // delete-on-close attribute. As FWebApp stays set, the next GetData does not create the page
    // again.
    e->accept();
}

void TDashboardReportForm::NavigationError()
{
    // The main window may not offer this interface, so it is asked for first. The message follows
    // in either case.
    if (IKVDataUIHandler* main = GetMainWindowIntf()) main->ShowGraphical(false);
    axsShowMessage(tr("The dashboard cannot be shown. %1").arg(FWebApp ? FWebApp->FailureReason() : QString()));
}

void TDashboardReportForm::WebMessage(const QString& ASubject, const QString& AData)
{
    // The only subject handled; anything else the page sends is ignored without a message.
    if (ASubject == QLatin1String("dashboard-layout-save")) StoreLayout(AData);
}

// Makes the window known by its class name and adds one writer for each kept export.
// UnregisterDashboardReportForm takes both back.
void RegisterDashboardReportForm()
{
    RegisterReportFormClass(QStringLiteral("TDashboardReportForm"),
                            [] { return std::make_unique<TDashboardReportForm>(); });
    std::vector<TKeptResultWriter>& kept = KeptResultWriters();
    // The test by name keeps a second registration from adding the same writer twice. The writer
    // copies name and report because it is called long after this temporary list is gone;
    // references to the pair would then dangle.
    for (const auto& [name, report] : {std::pair{kKeptEnergy, kConversionReportID}, std::pair{kKeptEconomy, kCashFlowReportID}})
        if (std::none_of(kept.begin(), kept.end(), [&](const TKeptResultWriter& w) { return w.Name == name; }))
            kept.push_back({name, [name, report](TKVMain& Alt) { return KeptExport(Alt, name, report); }});
}

void UnregisterDashboardReportForm()
{
    UnregisterReportFormClass(QStringLiteral("TDashboardReportForm"));
    std::vector<TKeptResultWriter>& kept = KeptResultWriters();
    // Removes by name, so the writers that other reports have put into the shared list stay in
    // place, and nothing happens when the two are not there.
    std::erase_if(kept, [](const TKeptResultWriter& w) { return w.Name == kKeptEnergy || w.Name == kKeptEconomy; });
}

}  // namespace kx
