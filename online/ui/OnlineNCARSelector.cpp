/*
 * Lets the user pick a climate dataset and grid point on a map, then downloads the data for a
 * chosen year into the caller's record. A click moves the site and asks the coverage services for
 * nearby points, which become tagged symbols; a double-click on a symbol makes its tag the
 * selection. That tag yields the dataset, and the dataset decides the year list, the quantity
 * boxes, the description and the service asked for data. The settings must be read before the
 * sources are fetched, because the site comes from them, and the download runs after the modal
 * dialog has closed.
 */
#include "online/ui/OnlineNCARSelector.h"
#include "platform/files/WholeFile.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>
#include <cmath>

#include "formula/KVCUtils.h"
#include "foundation/QELFileLock.h"
#include "foundation/QELFileUtils.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/QELZip.h"
#include "foundation/axsDialogs.h"
#include "online/client/OnlineRequest.h"
#include "online/ui/MapControl.h"
#include "online/ui/MapHelperImpl.h"
#include "timeseries/ExtCondCalc.h"

namespace kx {
namespace {

// Section under which the last site and zoom level are stored; reading and writing must use the
// same one.
const QString kSection = QStringLiteral("OnlineData");
// Tag of the selection symbol. It must stay clear of the tags given to dataset points, which count
// up from 0, 8, 16 and 24, so that the double-click handler can tell the two kinds apart.
constexpr int kSelectionTag = 100;

// Taken from the local clock at each call, so the open-ended year lists grow by themselves at New
// Year.
int CurrentYear()
{
    return QDate::currentDate().year();
}

// Reads a number that may be stored in local or plain notation: the user's locale is tried first,
// so "52,5" reads as 52.5 on a German system, then the C locale with its decimal point. Text that
// neither accepts gives way to the default, which must therefore be written in C notation.
double ReadNumberSetting(const QString& Ident, const QString& Default)
{
    // Starting from the default covers the case of no settings store, where nothing is read at
    // all.
    QString text = Default;
    if (TQELVerReg* reg = QELVerRegOrNil()) text = reg->AXReadString(kSection, Ident, Default, false);
    bool ok = false;
    double v = QLocale().toDouble(text, &ok);
    if (!ok) v = QLocale::c().toDouble(text, &ok);
    if (!ok) v = QLocale::c().toDouble(Default);
    return v;
}

// Marker images: a filled circle per dataset; the selected ones larger with a red ring.
QImage Marker(const QColor& Colour, bool Selected)
{
    const int size = Selected ? 20 : 14;
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be cleared before the circle is drawn, or
    // the corners would show rubbish on the map.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Colour);
    p.setPen(Selected ? QPen(QColor(220, 0, 0), 3) : QPen(Colour.darker(150), 1));
    // The inset of 1.5 is half the width of the selected pen. On the 20 pixel image the ellipse is
    // 17 wide and the ring adds 1.5 on each side, which fills the image exactly without being
    // clipped.
    p.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    return image;
}

QString ProviderLine()
{
    return QStringLiteral(
        "The sub-dataset is provided and processed by the Kalorimax online data service "
        "(https://www.kalorimax.invalid).");
}

}  // namespace

// The one table that ties a dataset to its legend text, first tag, coverage service, marker image
// and selected image, the last two being indexes into FLegendImages. ERA5 has to stay first, since
// UpdateSources takes the first row as the test of whether to go on. First tags are eight apart
// and must agree with the limits in OnlineDatasetOfTag.
const std::vector<TOnlineDatasetInfo>& OnlineDatasets()
{
    static const std::vector<TOnlineDatasetInfo> sets = {
        {odsERA5, "ERA5", 0, "siERA5BasicCover", 3, 0},
        {odsCfsr, "CFSR", 8, "siCFSRSolarCover", 4, 1},
        {odsCfsr2, "CFSR2", 16, "siCFSR2BasicCover", 5, 2},
        {odsHeliosat, "SARAH 3.0", 24, "siHeliosat3Cover", 6, 7},
    };
    return sets;
}

// Names the service that delivers the data itself, as opposed to the coverage services in the
// table above. A type without a case of its own gets the CFSR2 service.
QString OnlineDataServiceId(TOnlineDatasetType Type)
{
    switch (Type) {
        case odsERA5:
            return QStringLiteral("siERA5Basic");
        case odsCfsr:
            return QStringLiteral("siCFSRSolar");
        case odsCfsr2:
            return QStringLiteral("siCFSR2Basic");
        case odsHeliosat:
            return QStringLiteral("siheliosat3");
        case odsNcar:
            return QStringLiteral("siESystemBasic");
        default:
            return QStringLiteral("siCFSR2Basic");
    }
}

// The newest year offered, and the base from which FetchSelectedData counts back to the chosen
// year. CFSR and CFSR2 end at fixed years, the others follow the clock. The fixed years also
// appear in the texts of UpdateDescription, so a change here needs one there.
int OnlineDatasetLastYear(TOnlineDatasetType Type)
{
    if (Type == odsCfsr) return 2010;
    if (Type == odsCfsr2) return 2024;
    return CurrentYear();
}

// Lists the years newest first without gaps, so that row i stands for the last year minus i;
// FetchSelectedData depends on this and does not read the text. Row 3 of CFSR, for example, is
// 2007. Heliosat covers five years, the current one and the four before it. A type without a first
// year yields an empty list.
QStringList OnlineDatasetYears(TOnlineDatasetType Type)
{
    int first = 0;
    switch (Type) {
        case odsERA5:
            first = 1985;
            break;
        case odsCfsr:
            first = 1979;
            break;
        case odsCfsr2:
            first = 2011;
            break;
        case odsHeliosat:
            first = CurrentYear() - 4;
            break;
        default:
            return {};
    }
    QStringList years;
    for (int y = OnlineDatasetLastYear(Type); y >= first; --y) years << QString::number(y);
    return years;
}

// Row of the year list to start on. CFSR is a closed series, so its newest year, 2010, will do;
// the others start one row down, which for ERA5 and Heliosat is the previous calendar year, the
// current one being still under way.
int OnlineDatasetPreselectedYear(TOnlineDatasetType Type)
{
    return Type == odsCfsr ? 0 : 1;
}

// The order is a contract: FetchSelectedData reads the check boxes by position, not by caption.
// Position 3 is pressure for ERA5 but precipitation for CFSR and CFSR2, so a reordering or
// insertion here must be matched in its switch.
QStringList OnlineDatasetQuantities(TOnlineDatasetType Type)
{
    switch (Type) {
        case odsERA5:
            return {"Air temperature", "Solar radiation", "Wind speed", "Pressure", "Humidity"};
        case odsCfsr:
        case odsCfsr2:
            return {"Air temperature", "Solar radiation", "Wind speed", "Precipitation", "Humidity"};
        case odsHeliosat:
            return {"Solar radiation", "Solar radiation (direct)", "Solar radiation (diffuse)"};
        default:
            return {};
    }
}

// Turns a symbol's tag back into its dataset. The third CFSR point has tag 8 + 2 = 10, which is
// above 7 and not above 15, hence CFSR. This holds for up to eight points in each of the first
// three datasets. Anything above 23 counts as Heliosat, the selection tag included, so that one
// must be sorted out beforehand.
TOnlineDatasetType OnlineDatasetOfTag(int32_t Tag)
{
    if (Tag <= 7) return odsERA5;
    if (Tag <= 15) return odsCfsr;
    if (Tag <= 23) return odsCfsr2;
    return odsHeliosat;
}

// Two decimals with a point whatever the locale, then the hemisphere letter: 12.346 becomes
// "12.35N", and zero counts as north. The text is shown in the dialog and later copied into the
// fetched record.
QString LatitudeText(double Lat)
{
    return QString::number(Lat, 'f', 2) + (Lat < 0 ? QLatin1Char('S') : QLatin1Char('N'));
}

QString LongitudeText(double Lon)
{
    return QString::number(Lon, 'f', 2) + (Lon < 0 ? QLatin1Char('W') : QLatin1Char('E'));
}

// Widens the wanted year to two neighbouring ones, the side depending on the sign of the time zone
// bias. For 2005 a bias of -60 asks for 2004 to 2005, while a bias of 0 or 60 asks for 2005 to
// 2006.
void ClimateRequestYears(int Year, int32_t Bias, int32_t& YearFrom, int32_t& YearTo)
{
    YearFrom = YearTo = Year;
    if (Bias < 0)
        YearFrom = Year - 1;
    else
        YearTo = Year + 1;
}

// Builds the map on the left and a fixed column of controls on the right, then wires them up. The
// order matters towards the end: the closing SetDataset call touches the labels, year box,
// quantity group, OK button and description, so all of these must exist by then.
TTTimeSeriesOnlineNCARSelectorDlg::TTTimeSeriesOnlineNCARSelectorDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("TTTimeSeriesOnlineNCARSelectorDlg"));
    setWindowTitle(QStringLiteral("Time Series Selector"));
    const QColor colours[] = {QColor(30, 100, 220), QColor(30, 160, 60), QColor(230, 130, 20), QColor(150, 60, 180)};
    // Images 0-2 selected ERA5, CFSR, CFSR2; 3-5 their markers; 6 the SARAH marker, 7 selected.
    FLegendImages = {Marker(colours[0], true),  Marker(colours[1], true),  Marker(colours[2], true),
                     Marker(colours[0], false), Marker(colours[1], false), Marker(colours[2], false),
                     Marker(colours[3], false), Marker(colours[3], true)};

    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(3, 3, 3, 3);
    gbMapParent = new QGroupBox(this);
    gbMapParent->setObjectName(QStringLiteral("gbMapParent"));
    auto* mapLayout = new QVBoxLayout(gbMapParent);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    MapControl = new TMapControl(gbMapParent);
    mapLayout->addWidget(MapControl);
    // A child of the map but in no layout, so it floats over the map at a fixed spot and takes no
    // room from it while hidden.
    CoverageProblem = new QLabel(MapControl);
    CoverageProblem->setObjectName(QStringLiteral("CoverageProblem"));
    CoverageProblem->setWordWrap(true);
    CoverageProblem->setFixedWidth(380);
    CoverageProblem->setMargin(6);
    CoverageProblem->setStyleSheet(QStringLiteral("background: #fff3cd; color: #5c4400; border: 1px solid #c8a200;"));
    CoverageProblem->move(8, 28);  // below the map's attribution
    CoverageProblem->hide();
    main->addWidget(gbMapParent, 1);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* info = new QGroupBox(QStringLiteral("Position"), this);
    info->setObjectName(QStringLiteral("InfoBox"));
    auto* infoLayout = new QGridLayout(info);
    infoLayout->addWidget(new QLabel(QStringLiteral("Longitude:"), info), 0, 0);
    LongValLabel = new QLabel(QStringLiteral("Not set"), info);
    LongValLabel->setObjectName(QStringLiteral("LongValLabel"));
    infoLayout->addWidget(LongValLabel, 0, 1);
    infoLayout->addWidget(new QLabel(QStringLiteral("Latitude:"), info), 1, 0);
    LatValLabel = new QLabel(QStringLiteral("Not set"), info);
    LatValLabel->setObjectName(QStringLiteral("LatValLabel"));
    infoLayout->addWidget(LatValLabel, 1, 1);
    column->addWidget(info);

    WeatherSources = new QGroupBox(QStringLiteral("Weather Data"), this);
    WeatherSources->setObjectName(QStringLiteral("WeatherSources"));
    // Constructed with the group as parent, the layout installs itself there; SetDataset reaches
    // it through layout() when it adds the quantity boxes.
    new QVBoxLayout(WeatherSources);
    // Room for the longest quantity list (five entries).
    WeatherSources->setMinimumHeight(150);
    column->addWidget(WeatherSources);

    ReferenceYearBox = new QGroupBox(QStringLiteral("Reference Year"), this);
    ReferenceYearBox->setObjectName(QStringLiteral("ReferenceYearBox"));
    auto* yearLayout = new QVBoxLayout(ReferenceYearBox);
    YearComboBox = new QComboBox(ReferenceYearBox);
    YearComboBox->setObjectName(QStringLiteral("YearComboBox"));
    yearLayout->addWidget(YearComboBox);
    column->addWidget(ReferenceYearBox);

    auto* mapType = new QGroupBox(QStringLiteral("Map type"), this);
    mapType->setObjectName(QStringLiteral("mapTypeGroupBox"));
    auto* mapTypeLayout = new QVBoxLayout(mapType);
    OfflineMap = new QCheckBox(QStringLiteral("Offline map"), mapType);
    OfflineMap->setObjectName(QStringLiteral("OfflineMap"));
    mapTypeLayout->addWidget(OfflineMap);
    column->addWidget(mapType);

    auto* legend = new QGroupBox(QStringLiteral("Data sources"), this);
    legend->setObjectName(QStringLiteral("LegendBox"));
    auto* legendLayout = new QGridLayout(legend);
    int row = 0;
    // Adds one legend line, a swatch and its text. The row counter is captured by reference and
    // advances only with the second cell, so both cells land in the same row.
    auto addLegend = [&](const QImage& Image, const QString& Text) {
        auto* swatch = new QLabel(legend);
        swatch->setPixmap(QPixmap::fromImage(Image));
        legendLayout->addWidget(swatch, row, 0);
        legendLayout->addWidget(new QLabel(Text, legend), row++, 1);
    };
    for (const TOnlineDatasetInfo& d : OnlineDatasets())
        addLegend(FLegendImages[size_t(d.MarkerImage)], QString::fromLatin1(d.Legend));
    // One ringed image stands for the selected state of all datasets; on the map the ring
    // surrounds the colour of the dataset concerned.
    addLegend(FLegendImages[0], QStringLiteral("Selected point"));
    column->addWidget(legend);

    auto* description = new QGroupBox(QStringLiteral("Description"), this);
    description->setObjectName(QStringLiteral("gbAttribution"));
    auto* descLayout = new QVBoxLayout(description);
    reAttribution = new QTextEdit(description);
    reAttribution->setObjectName(QStringLiteral("reAttribution"));
    reAttribution->setReadOnly(true);
    descLayout->addWidget(reAttribution);
    column->addWidget(description, 1);

    auto* buttons = new QHBoxLayout;
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(OKButton);
    buttons->addWidget(cancel);
    buttons->addStretch();
    column->addLayout(buttons);
    // The column needs a widget of its own because a layout cannot be given a fixed width; extra
    // window width then goes to the map, which has the stretch factor.
    auto* columnWidget = new QWidget(this);
    columnWidget->setLayout(column);
    columnWidget->setFixedWidth(260);
    main->addWidget(columnWidget);
    connect(OKButton, &QPushButton::clicked, this, [this] {
        // OK without a chosen data source would close with nothing to fetch: say so.
        if (datasetType == odsNotSet) {
            axsShowMessage(QStringLiteral("No data source is chosen: click a position on the map, then double-click "
                                          "one of the data sources shown there."));
            return;
        }
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Without a tile server to ask, the map starts on the offline world outline.
    const bool offline = !InternetConnected() || OnlineTileTemplate().isEmpty();
    FMapHelper = NewMapHelper(MapControl, offline, true, false, 15);
    // The callback delivers latitude first, whereas the site is stored longitude first. With the
    // flag cleared, UpdateSources redraws the points around the new site but keeps the dataset and
    // position chosen earlier.
    FMapHelper->setClickCallback([this](double Lat, double Lon) {
        FSite = {Lon, Lat};
        isPointDobbleClicked = false;
        UpdateSources();
    });
    FMapHelper->setPointDblClickCallback([this](intptr_t Tag) {
        // The selection symbol stands for the selection already made.
        if (Tag == kSelectionTag || Tag < 0) return;
        // The tag is stored before UpdateSources runs, because that call fetches the points again
        // and looks for this tag among the new ones. The flag makes it take up the selection even
        // if the number is the same as last time.
        selectedMarker = int32_t(Tag);
        FMapHelper->selectPoint(Tag);
        isPointDobbleClicked = true;
        UpdateSources();
    });
    // Goes through the check box instead of switching the layer directly, so the box and the
    // visible layer stay in step.
    FMapHelper->setRightClickCallback(
        [this](double, double) { OfflineMap->setChecked(!FMapHelper->OfflineLayerVisible()); });
    connect(OfflineMap, &QCheckBox::toggled, this,
            [this](bool Checked) { FMapHelper->setActiveLayer(Checked ? mlOffline : mlOnline); });
    // Emits toggled only if the state changes. When online, the box is already unchecked and
    // nothing is emitted, so the map keeps the layer it was created with.
    OfflineMap->setChecked(offline);
    SetDataset(odsNotSet, QStringLiteral("Not set"), QStringLiteral("Not set"));
    resize(980, 700);
    // The starting size is also the smallest one; the user can enlarge the window but not shrink
    // it below 980 by 700.
    setMinimumSize(size());
}

TTTimeSeriesOnlineNCARSelectorDlg::~TTTimeSeriesOnlineNCARSelectorDlg() = default;

void TTTimeSeriesOnlineNCARSelectorDlg::SetSite(double Lat, double Lon)
{
    FSite = {Lon, Lat};
}

// Restores zoom and site, falling back to zoom 5, longitude 50 and latitude 10. The zoom is
// rounded because a number is read but a whole level is needed.
void TTTimeSeriesOnlineNCARSelectorDlg::ReadSettings()
{
    MapControl->SetZoomLevel(int(std::lround(ReadNumberSetting(QStringLiteral("WeatherDataZoomLevel"), "5"))));
    FSite = {ReadNumberSetting(QStringLiteral("WeatherDataLongitude"), "50"),
             ReadNumberSetting(QStringLiteral("WeatherDataLattitude"), "10")};
}

// Reads the settings on each showing and then centres and marks the map there. When called from
// SelectOnlineClimateData the site is the one its points were already fetched for, since nothing
// is written in between.
void TTTimeSeriesOnlineNCARSelectorDlg::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    ReadSettings();
    FMapHelper->CenterToLL(FSite.Lat, FSite.Lng);
    FMapHelper->MarkSiteCenter(FSite.Lat, FSite.Lng);
}

// Both accept and reject end here, so the site and zoom are remembered after Cancel as well. The
// coordinates are saved as whole degrees: a site at latitude 47.6 comes back as 48 the next time.
// Digits without a decimal mark also read the same in any locale.
void TTTimeSeriesOnlineNCARSelectorDlg::done(int Result)
{
    if (TQELVerReg* reg = QELVerRegOrNil()) {
        reg->AXWriteString(kSection, QStringLiteral("WeatherDataLattitude"), QString::number(std::lround(FSite.Lat)));
        reg->AXWriteString(kSection, QStringLiteral("WeatherDataLongitude"), QString::number(std::lround(FSite.Lng)));
        reg->AXWriteString(kSection, QStringLiteral("WeatherDataZoomLevel"), QString::number(MapControl->ZoomLevel()));
    }
    QDialog::done(Result);
}

// Brings the controls into line with a dataset. A new type rebuilds the years and quantity boxes;
// the same type at another point changes only the coordinate labels, so the user's year and ticks
// survive. Not set empties and disables both groups.
void TTTimeSeriesOnlineNCARSelectorDlg::SetDataset(TOnlineDatasetType Type, const QString& Lat, const QString& Lon)
{
    LatValLabel->setText(Lat);
    LongValLabel->setText(Lon);
    auto clearQuantities = [this] {
        // Deleting a check box also takes it out of its parent and layout; the list must be
        // cleared at once so that QuantitiesChanged does not visit dead pointers.
        for (QCheckBox* c : FQuantities) delete c;
        FQuantities.clear();
    };
    if (Type == odsNotSet) {
        YearComboBox->clear();
        clearQuantities();
        ReferenceYearBox->setEnabled(false);
        YearComboBox->setEnabled(false);
        WeatherSources->setEnabled(false);
    } else if (Type != datasetType) {
        YearComboBox->clear();
        clearQuantities();
        ReferenceYearBox->setEnabled(true);
        YearComboBox->setEnabled(true);
        WeatherSources->setEnabled(true);
        YearComboBox->addItems(OnlineDatasetYears(Type));
        if (YearComboBox->count() > 0) YearComboBox->setCurrentIndex(OnlineDatasetPreselectedYear(Type));
        for (const QString& q : OnlineDatasetQuantities(Type)) {
            auto* box = new QCheckBox(q, WeatherSources);
            box->setObjectName(QStringLiteral("Quantity") + QString::number(FQuantities.size()));
            WeatherSources->layout()->addWidget(box);
            // New boxes start unticked, so after a change of dataset OK stays disabled until the
            // user ticks a quantity.
            connect(box, &QCheckBox::toggled, this, [this] { QuantitiesChanged(); });
            FQuantities.push_back(box);
        }
    }
    // Assigned only now because the comparison above needs the old type, and before the two calls
    // below because both read the new one.
    datasetType = Type;
    QuantitiesChanged();
    UpdateDescription();
}

void TTTimeSeriesOnlineNCARSelectorDlg::QuantitiesChanged()
{
    // Before a point is chosen OK only closes the dialog; afterwards it needs a quantity.
    bool any = false;
    for (QCheckBox* c : FQuantities) any = any || c->isChecked();
    // With no dataset OK stays enabled, so that a click can reach its handler and bring up the
    // hint about choosing a source.
    OKButton->setEnabled(datasetType == odsNotSet || any);
}

// Replaces the whole description with the text for the current dataset, or with instructions for
// the map while none is chosen. It is set as plain text, so markup in these strings would be shown
// literally.
void TTTimeSeriesOnlineNCARSelectorDlg::UpdateDescription()
{
    QStringList lines;
    switch (datasetType) {
        case odsNotSet:
            lines
                << "Click and hold the left mouse button to drag the map to the desired position. Click on +/- or use "
                   "the mouse wheel to zoom in or out. Click on a position to show all nearby data sources. "
                   "Double-click the data source to select it.";
            break;
        case odsNcar:
            break;
        case odsCfsr:
            lines
                << "This dataset is CFSR v. 1. It is the original CFSR reanalysis dataset, developed with a grid "
                   "resolution of 0.3 degrees and data available in the period from 1979 to 2010. This dataset is "
                   "not updated."
                << " "
                << QStringLiteral(
                       "The CFSR is a third generation reanalysis product. It is a global, high resolution, coupled "
                       "atmosphere-ocean-land surface-sea ice system designed to provide the best estimate of the "
                       "state of these coupled domains over this period."
                       "The CFSR includes (1) coupling of atmosphere and ocean during the generation of the 6 hour "
                       "guess field, (2) an interactive sea-ice model, and (3) assimilation of satellite radiances."
                       "The CFSR global atmosphere resolution is ~38 km (T382) with 64 levels. The global ocean is "
                       "0.25\u00b0 at the equator, extending to a global 0.5\u00b0 beyond the tropics, with 40 levels."
                       "The global land surface model has 4 soil levels and the global sea ice model has 3 levels. The "
                       "CFSR atmospheric model contains observed variations in carbon dioxide (CO2), together with "
                       "changes in aerosols and other trace gases and solar variations."
                       "With these variable parameters, the analyzed state will include estimates of changes in the "
                       "Earth system climate due to these factors. More information available at: "
                       "https://climatedataguide.ucar.edu/climate-data/climate-forecast-system-reanalysis-cfsr");
            break;
        case odsCfsr2:
            lines
                << "This dataset is CFSR2. It is based on a revised version of the CFSR modeling framework and is run "
                   "with a 0.2 degree grid resolution. Data is available from 2011 to 2024.";
            break;
        case odsERA5:
            lines << "Attribution: ERA5 surface data. The data originates from EU funded project Copernicus Climate "
                     "Change Service (C3S) and delivered by ECMWF."
                  << " " << ProviderLine();
            break;
        case odsHeliosat:
            lines << QStringLiteral(
                         "Surface Radiation Data Set - Heliosat (SARAH) - Edition 3.0 delivered by Satellite "
                         "Application Facility on Climate Monitoring (CM SAF). "
                         "https://doi.org/10.5676/EUM_SAF_CM/SARAH/V003")
                  << " " << ProviderLine();
            break;
    }
    reAttribution->setPlainText(lines.join(QLatin1Char('\n')));
}

// Asks one coverage service for the points near a position. False has two meanings: the request
// failed, or it succeeded and the service reports no coverage. The caller tells them apart by the
// failure text. Points is assigned only on success.
bool TTTimeSeriesOnlineNCARSelectorDlg::GetCoverage(const TGeoPoint& Point, const QString& ServiceId, TGeoArray& Points,
                                                    QString* Failure)
{
    online::TGP gp(Point.Lng, Point.Lat);
    TCoverageCheckOut out;
    if (!ExecuteOnlineRequest(&gp, &out, ServiceId, QStringLiteral("GetCoverage"), 1, false, 0xFFFFFFFFu, true, {},
                              Failure))
        return false;
    if (!out.Coverage) return false;
    Points = out.CoverGPs;
    return true;
}

// Fetches the points around the site anew, then carries over the selection if it has changed. The
// point list and the map symbols are emptied together, since the tags link one to the other.
void TTTimeSeriesOnlineNCARSelectorDlg::UpdateSources()
{
    FMapHelper->BeginUpdate();
    GeoIDllList.clear();
    FMapHelper->ClearPointList();
    FMapHelper->MarkSiteCenter(FSite.Lat, FSite.Lng);
    bool first = true;
    QString problem;
    for (const TOnlineDatasetInfo& d : OnlineDatasets()) {
        TGeoArray points;
        QString why;
        const bool ok = GetCoverage(FSite, QString::fromLatin1(d.CoverageService), points, &why);
        // Only the first dataset can end the loop. Its failure text goes to the label on the map,
        // while a plain lack of coverage leaves that label hidden. A later dataset that fails is
        // passed over and the rest are still asked.
        if (!ok && first) {
            // Without ERA5 the others are not asked; the map says why it stays empty.
            if (!why.isEmpty()) problem = QStringLiteral("The data sources could not be fetched: %1").arg(why);
            break;
        }
        first = false;
        if (!ok) continue;
        for (size_t i = 0; i < points.size(); ++i) {
            // The position in the answer plus the dataset's first tag: the first SARAH point gets
            // 0 + 24 = 24.
            const int32_t tag = int32_t(i) + d.FirstTag;
            FMapHelper->addSymbol(points[i].Lat, points[i].Lng, FLegendImages[size_t(d.MarkerImage)], QString(),
                                  QString(), tag);
            // The type is left unset in the entry; it is worked out from the tag when the point is
            // selected.
            GeoIDllList.push_back({points[i], tag, odsNotSet});
        }
    }
    FMapHelper->EndUpdate();
    CoverageProblem->setText(problem);
    CoverageProblem->setVisible(!problem.isEmpty());
    // The label's width is fixed, so this fits its height to the wrapped message.
    if (!problem.isEmpty()) CoverageProblem->adjustSize();

    // Tags are reused for each site, so tag 3 may now mean another point than before. Comparing
    // the numbers would miss that, which is why a double-click counts even if the tag is
    // unchanged.
    if (selectedMarker != selectedMarkerOld || isPointDobbleClicked) {
        FMapHelper->BeginUpdate();
        FMapHelper->removePoint(kSelectionTag);
        // Brings back the marker hidden by the previous selection before the new one is hidden
        // below; the ringed symbol takes its place at the same position.
        for (const TGeoIDLL& g : GeoIDllList) FMapHelper->updateVisibility(g.ID, true);
        for (const TGeoIDLL& g : GeoIDllList) {
            if (g.ID != selectedMarker) continue;
            selectedMarkerPos = g.Geopoint;
            const TOnlineDatasetType type = OnlineDatasetOfTag(g.ID);
            SetDataset(type, LatitudeText(g.Geopoint.Lat), LongitudeText(g.Geopoint.Lng));
            FMapHelper->updateVisibility(g.ID, false);
            for (const TOnlineDatasetInfo& d : OnlineDatasets())
                if (d.Type == type)
                    FMapHelper->addSymbol(g.Geopoint.Lat, g.Geopoint.Lng, FLegendImages[size_t(d.SelectedImage)],
                                          QString(), QString(), kSelectionTag);
            break;
        }
        FMapHelper->EndUpdate();
        selectedMarkerOld = selectedMarker;
    }
    // Cleared so that a later refresh without a double-click does not take up the selection again.
    isPointDobbleClicked = false;
}

// Requests the climate data for the selected point and year, downloads two zip archives and loads
// their entries into Data. Failures past the first request are gathered in one text and shown once
// at the end. It reads the year and quantity boxes, so the dialog object must still exist, though
// it may be closed.
bool TTTimeSeriesOnlineNCARSelectorDlg::FetchSelectedData(TNCARESystemBasicData& Data)
{
    if (datasetType == odsNotSet) return false;
    Data.Longi = selectedMarkerPos.Lng;
    Data.Lati = selectedMarkerPos.Lat;
    Data.LongiString = LongValLabel->text();
    Data.LatiString = LatValLabel->text();
    bool result = false;
    // Why the data did not arrive, told to the user at the end; empty while all goes well.
    QString failure;
    try {
        // Counts back from the last year by the row number, so row 1 of CFSR2 is 2024 - 1 = 2023.
        // The lower bound of 0 covers an empty box, whose index is -1.
        const int year = OnlineDatasetLastYear(datasetType) - std::max(0, YearComboBox->currentIndex());
        TClimate_Process_Ver1 request;
        request.Data.Latitude = selectedMarkerPos.Lat;
        request.Data.Longitude = selectedMarkerPos.Lng;
        TTZI tzi;
        if (TExtCondCalc* ext = GetExtCondCalc()) tzi = ext->TimeZoneInfo();
        ClimateRequestYears(year, tzi.Bias, request.Data.YearFrom, request.Data.YearTo);
        Data.FImportYear = year;
        // The same object is sent and receives the answer, so the file names are read from it
        // afterwards. A failure here shows its own message and returns directly, past the general
        // message at the end.
        if (!ExecuteOnlineRequest(&request, &request, OnlineDataServiceId(datasetType),
                                  QStringLiteral("ClimateProcess"), 2, false, 0xFFFFFFFFu, true)) {
            axsShowMessage(QStringLiteral("Data for the selected year is not yet available."));
            return false;
        }
        const QStringList lines = request.Data.FileNameID.split(QRegularExpression(QStringLiteral("\r?\n")));
        // One name per line, with either line ending. An empty answer splits into a single empty
        // string, so this test catches it too. Lines beyond the second are ignored.
        if (lines.size() < 2) {
            failure = QStringLiteral("The weather-data service named no result files.");
            throw Exception(failure);
        }
        IRequestPtr impl = GetRequestImplementation();
        if (!impl) throw Exception(QStringLiteral("No online connection is set up."));
        const QString temp = GetTempDirectory();
        for (int f = 0; f < 2; ++f) {
            const QString remote = lines[f];
            // The server names the file; only its last part becomes a name here.
            const QString name = remote.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
            if (name.isEmpty()) throw Exception(QStringLiteral("The weather-data service named an empty result file."));
            const QString local = QDir(temp).filePath(name);
            impl->RetrieveFile(remote, local, true);
            if (!QFileInfo::exists(local)) {
                failure = QStringLiteral("The result file \"%1\" could not be fetched.").arg(name);
                result = false;
                continue;
            }
            // The bounds check makes a position without a box count as unticked.
            const auto enabled = [this](int i) {
                return i < int(FQuantities.size()) && FQuantities[size_t(i)]->isChecked();
            };
            // Positions follow the order in OnlineDatasetQuantities. Flags a dataset does not
            // offer are left as the caller set them.
            switch (datasetType) {
                case odsERA5:
                    Data.IntAirTemperatureEnabled = enabled(0);
                    Data.IntSolarEnabled = enabled(1);
                    Data.IntWindEnabled = enabled(2);
                    Data.IntPressureEnabled = enabled(3);
                    Data.IntHumidityEnabled = enabled(4);
                    break;
                case odsCfsr:
                case odsCfsr2:
                    Data.IntAirTemperatureEnabled = enabled(0);
                    Data.IntSolarEnabled = enabled(1);
                    Data.IntWindEnabled = enabled(2);
                    Data.IntPrecipEnabled = enabled(3);
                    Data.IntHumidityEnabled = enabled(4);
                    break;
                case odsHeliosat:
                    Data.IntSolarEnabled = enabled(0);
                    Data.IntSolarDirectEnabled = enabled(1);
                    Data.IntSolarDiffuseEnabled = enabled(2);
                    break;
                default:
                    break;
            }
            {
                // The inner block ends the archive's life before the downloaded file is removed,
                // as Windows refuses to delete a file that is still open.
                TZipFile zip;
                zip.Open(local, zmRead);
                for (int i = 0; i < zip.FileCount(); ++i) {
                    // Entry names are the sender's: they may not reach outside the temporary folder.
                    const QString entry =
                        QDir(temp).filePath(QStringLiteral("kx_climate_") +
                                            zip.FileName(i).section(QRegularExpression(QStringLiteral("[/\\\\]")), -1));
                    QByteArray bytes;
                    zip.Read(i, bytes);
                    // Caught here so that the message can name the file and the reason; the outer
                    // handler would show only the exception's own text.
                    try {
                        WriteWholeFile(entry, bytes);
                    } catch (const EWholeFileError& e) {
                        failure = QStringLiteral("\"%1\" could not be written: %2.").arg(entry, e.Reason());
                        result = false;
                        break;
                    }
                    switch (datasetType) {
                        case odsERA5:
                            result = Data.LoadFromERA5File(entry);
                            break;
                        case odsHeliosat:
                            result = Data.LoadFromHeliosatFile(entry);
                            break;
                        case odsCfsr:
                            result = Data.LoadFromCfsrFile(entry);
                            break;
                        default:
                            result = Data.LoadFromCfsr2File(entry);
                            break;
                    }
                    // Removed whether or not loading worked, and before the result is tested, so
                    // that a failed read leaves no extracted file behind.
                    QFile::remove(entry);
                    if (!result) {
                        if (failure.isEmpty())
                            failure = QStringLiteral("The result file \"%1\" could not be read.").arg(name);
                        break;
                    }
                }
                zip.Close();
            }
            QFile::remove(local);
        }
    } catch (const std::exception& e) {
        LogSwallowedException(QStringLiteral("fetching the online climate data"), e);
        failure = QString::fromUtf8(e.what());
        result = false;
    }
    if (!result) {
        // Reached without a text when, for example, both archives are empty: the loop over entries
        // does not run and the result keeps its initial false.
        if (failure.isEmpty()) failure = QStringLiteral("The result files held no weather data.");
        axsShowMessage(QStringLiteral("The weather data could not be fetched. %1").arg(failure));
    }
    return result;
}

// The entry point for callers: runs the dialog modally and fetches on OK. Cancel returns false and
// leaves Data untouched.
bool SelectOnlineClimateData(TNCARESystemBasicData& Data)
{
    TTTimeSeriesOnlineNCARSelectorDlg dialog;
    dialog.ReadSettings();
    // Needs the site from the line before; it fills the map with the points around the last used
    // position before the dialog appears.
    dialog.UpdateSources();
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.FetchSelectedData(Data);
    return true;
}

}  // namespace kx
