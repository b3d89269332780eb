// The ribbon's icons: each command's picture from the desktop's icon theme by its
// freedesktop name, from Adwaita (installed with the program) where the desktop's theme
// lacks it, and the program's own drawings for the commands no theme has a picture for.
#include "app/ui/KXRibbon.h"

#include <QtCore/QHash>
#include <QtCore/QStandardPaths>

namespace kx {

namespace {

// One row of the icon table. RibbonIcon tries Theme first and then Own, and it reads the first
// character of each to see whether it is empty, so a field with nothing to say must be "" and
// never a null pointer.
struct TRibbonIconName {
    // The lookup key, compared whole and case-sensitively with the name given to RibbonIcon.
    // Besides plain command names it can be a composed key, such as "ilIcons:3" or "group:Time",
    // which the caller has to build in exactly the same form.
    const char* Command;
    const char* Theme;  // a freedesktop icon name, or "" for the program's own drawing
    const char* Own;    // the drawing in app/ui/icons, used when the themes have none
};

// The order of the rows has no effect on the lookup, but a Command should occur once: the hash
// built from this table keeps only the last row of a repeated key. The hash points into this
// array, so the rows must stay in static storage. Several commands may share one picture, as the
// rows with "media-seek-forward" do.
const TRibbonIconName RibbonIconNames[] = {
    // files and clipboard
    {"newBarButton", "document-new", ""},
    {"acOpen", "document-open", ""},
    {"acSave", "document-save", ""},
    {"acSaveAs", "document-save-as", ""},
    {"acClose", "window-close", ""},
    {"sendProjectBarButton", "mail-send", ""},
    {"CopyButton", "edit-copy", ""},
    {"sbCopyIputWindowToClipboard", "insert-image", ""},
    {"PrintButton", "document-print", ""},
    {"acCalculator", "accessories-calculator", ""},
    {"bbtOptions", "preferences-system", ""},
    // calculation
    {"acCalculate", "media-playback-start", ""},
    {"bbtnCalculateAll", "media-seek-forward", ""},
    {"bbtCalculateAll", "media-seek-forward", ""},
    {"acCalculateAll", "media-seek-forward", ""},
    {"acOptimize", "", "optimize"},
    {"Action1", "media-skip-forward", ""},
    {"bbCalcMethod", "applications-science", ""},
    {"bbCheckUseMilp", "applications-engineering", ""},
    {"acOpenMilpSolverOptions", "preferences-other", ""},
    // alternatives
    {"btCreateAlternative", "window-new", ""},
    {"bbtCompareOverview", "", "compare"},
    {"barbtnQuickandDirty", "", "key-figures"},
    {"acDraftComparision", "", "key-figures"},
    {"dxBarCompareSync", "view-refresh", ""},
    // the project's data areas
    {"bbProjectIdentification", "document-properties", ""},
    {"acOpenProjectIDMeta", "accessories-text-editor", ""},
    {"bbtnExternalConditions", "", "extern-conditions"},
    {"bbtnEconomy", "", "economy"},
    {"bbtnFinancing", "", "financing"},
    {"bbtnOperationStrategy", "", "strategy"},
    {"bbtnTradingConfiguration", "preferences-system", ""},
    {"bbtToggleFuelBus", "", "distribution-bars"},
    {"acResetGUI", "edit-clear", ""},
    {"bbtnSitesOverview", "", "sites"},
    {"buTimeSeriesOverview", "", "time-series"},
    {"bbtOnlineTS", "web-browser", ""},
    {"acOnlineData", "network-transmit-receive", ""},
    {"bbtErrorList", "dialog-error", ""},
    {"dxBarButton1", "dialog-error", ""},
    {"bbtWarnList", "dialog-warning", ""},
    {"bbtnWarning", "dialog-warning", ""},
    {"languageBarSubItem", "preferences-desktop-locale", ""},
    // tools
    {"acExportEnergyConversion", "document-send", ""},
    {"acExportEconomy", "document-send", ""},
    {"acExportHydralic", "document-send", ""},
    {"bbtExportResults", "document-send", ""},
    {"bbtCharts", "", "charts"},
    {"bbtnShowLogReport", "", "log"},
    {"bbtDataToJsonConversion", "insert-object", ""},
    {"ReadXmlBarBtn", "document-open", ""},
    {"XMLFileOpen", "document-open", ""},
    // reports
    {"bbtProductionGraphic", "", "report-graphic"},
    {"bbtProductionCarpets", "", "carpet"},
    {"bbtTransmission", "", "transmission"},
    {"bbtSankey", "", "sankey"},
    {"bbtCashFlowGraphic", "", "cash-flow"},
    {"bbtDurationCurves", "", "duration"},
    {"bbtReportDashboard", "", "dashboard"},
    {"bbtEnergyAnnual", "", "annual"},
    {"bbtEnergySummary", "", "summary"},
    {"bbtEnergyMonthly", "", "monthly"},
    {"bbtnProductionPlan", "", "plan"},
    {"bbtEnvironmentAnnual", "", "annual"},
    {"bbtEnvironmentSummary", "", "summary"},
    {"bbtEnvironmentMonthly", "", "monthly"},
    {"bbtCashAnnual", "", "annual"},
    {"bbtCashSummary", "", "summary"},
    {"bbtCashMonthly", "", "monthly"},
    {"bbtKeyFigures", "", "key-figures"},
    {"bbtCompEnergy", "", "compare"},
    {"bbtCompEnvironment", "", "compare"},
    {"bbtCompCashFlow", "", "compare"},
    {"bbtCompKeyFigures", "", "compare"},
    {"bbtCompIncomeStatement", "", "compare"},
    {"bbtIncomeStatementSummary", "", "summary"},
    {"bbtIncomeStatement", "", "statement"},
    {"bbtBalanceSheetSummary", "", "summary"},
    {"bbtBalanceSheet", "", "balance"},
    {"bbtReportTechnical", "", "technical"},
    {"bbtReportEconomic", "", "economic"},
    {"bbtGraphicalLayout", "", "layout"},
    {"bbtProjectReports", "", "project-report"},
    {"bbtWindowsGraphical", "", "windows"},
    {"bbtWindowsReports", "", "windows"},
    // help
    {"acManual", "help-contents", ""},
    {"acTutorials", "help-browser", ""},
    {"bbtSetupWizard", "help-faq", ""},
    {"acAbout", "help-about", ""},
    {"acCheckForUpdates", "software-update-available", ""},
    {"autoCheckUpdatesBarButton", "system-software-update", ""},
    {"acTeamViewer", "preferences-desktop-remote-desktop", ""},
    {"btTeamViewer", "preferences-desktop-remote-desktop", ""},
    {"acDataProtection", "security-high", ""},
    {"bbtOpenBetaMail", "mail-message-new", ""},
    {"bbtCopyBetaMail", "edit-copy", ""},
    // the developer's tab
    {"bbtExportTips", "document-save", ""},
    {"bbtImportTips", "document-open", ""},
    {"bbtScreentipPAS", "document-save-as", ""},
    {"bbtOpenTipPath", "document-open", ""},
    {"dxBarButton28", "preferences-desktop-theme", ""},
    {"barbtnModifyFiles", "accessories-text-editor", ""},
    // the data grids' ribbon buttons by their icon in the grids' icon lists
    {"imlLocIcons:0", "list-add", ""},
    {"imlLocIcons:1", "document-open", ""},
    {"ilIcons:3", "document-properties", ""},
    {"ilIcons:4", "document-save", ""},
    {"ilIcons:5", "edit-copy", ""},
    {"ilIcons:6", "edit-delete", ""},
    {"ilIcons:7", "", "charts"},
    {"ilIcons:8", "document-save-as", ""},
    // collapsed groups: a group's own picture, else its first command's
    {"ribbonGroupDropDown", "", "group"},
    {"group:Calculation Module", "applications-science", ""},
    {"group:Time", "appointment-soon", ""},
    {"group:Enable advanced features", "preferences-other", ""},
    {"group:Synchronise", "view-refresh", ""},
    {"group:External Conditions", "", "extern-conditions"},
    {"group:Economy", "", "economy"},
    {"group:Financing", "", "financing"},
    {"group:Interface Tools", "", "sites"},
};

// The theme the program falls back on where the desktop's has no icon of a name.
const char* const FallbackIconTheme = "Adwaita";

}  // namespace

// Returns a null icon for a name without a row, so callers must cope with a command that has no
// picture. The first call also changes Qt's icon theme settings for the whole application, which
// affects every other use of QIcon::fromTheme.
QIcon RibbonIcon(const QString& ObjectName)
{
    // The initializer runs once, on the first call, and later calls only read the finished hash.
    // The theme set-up is therefore not repeated when the desktop's theme changes, though
    // fromTheme below still asks for the current theme each time.
    static const QHash<QString, const TRibbonIconName*> byName = [] {
        // A desktop without an icon theme (or a platform without one) takes Adwaita's, from
        // the system's icon folders.
        if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QLatin1String(FallbackIconTheme));
        // Starts from the paths Qt already has, so they keep their precedence and the folders
        // found below are only added behind them. The test with a trailing slash avoids a double
        // entry: with "/usr/share/icons/" in the list, "/usr/share/icons" is not added again.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& dir :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
            if (!paths.contains(dir) && !paths.contains(dir + QLatin1Char('/'))) paths << dir;
        // This call replaces the whole list, which is why the existing paths had to be copied into
        // it first.
        QIcon::setThemeSearchPaths(paths);
        // "hicolor" is the common base theme of the freedesktop standard and counts here as no
        // real fallback. Any other fallback theme already set is kept.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QLatin1String(FallbackIconTheme));
        QHash<QString, const TRibbonIconName*> h;
        // The loop variable must remain a reference: &n is then the address of the table row,
        // while the address of a copy would dangle after each pass.
        for (const TRibbonIconName& n : RibbonIconNames) h.insert(QLatin1String(n.Command), &n);
        return h;
    }();
    // For an unknown key value() gives a null pointer and, unlike operator[] on a mutable hash,
    // inserts nothing.
    const TRibbonIconName* n = byName.value(ObjectName);
    if (!n) return {};
    if (*n->Theme) {
        const QIcon themed = QIcon::fromTheme(QLatin1String(n->Theme));
        // A null icon means that neither the current theme nor the fallback has the name; control
        // then goes on to the program's own drawing.
        if (!themed.isNull()) return themed;
    }
    // For "acOptimize" Theme is "", so the theme step is skipped and the path becomes
    // ":/ribbon/icons/optimize.svg". The leading colon makes it a Qt resource, so the drawing has
    // to be built into the program under that name.
    if (*n->Own) return QIcon(QStringLiteral(":/ribbon/icons/%1.svg").arg(QLatin1String(n->Own)));
    // Reached when the themes gave nothing and the row has no drawing: "acSave" ends here if no
    // theme supplies "document-save".
    return {};
}

}  // namespace kx
