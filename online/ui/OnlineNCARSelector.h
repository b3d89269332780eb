// The online weather-data selector: a map with the grid points of the climate
// datasets near a clicked place; a double click picks a point, then a reference year
// and the quantities; OK fetches the point's zipped climate files into the caller's
// data set.
#pragma once

#include <QtWidgets/QDialog>
#include <vector>

#include "online/client/NCARESystemBasicData.h"
#include "online/maps/MapHelper.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTextEdit;

namespace kx {

class TMapControl;

struct TGeoIDLL {
    TGeoPoint Geopoint;
    int32_t ID = 0;
    TOnlineDatasetType DataType = odsNotSet;
};

// What the selector knows of a dataset.
struct TOnlineDatasetInfo {
    TOnlineDatasetType Type;
    const char* Legend;
    int FirstTag;
    const char* CoverageService;
    int MarkerImage, SelectedImage;
};
const std::vector<TOnlineDatasetInfo>& OnlineDatasets();
// The data service of a dataset kind.
QString OnlineDataServiceId(TOnlineDatasetType Type);
// The newest year offered ("last year"), the years in the list and the preselected index.
int OnlineDatasetLastYear(TOnlineDatasetType Type);
QStringList OnlineDatasetYears(TOnlineDatasetType Type);
int OnlineDatasetPreselectedYear(TOnlineDatasetType Type);
QStringList OnlineDatasetQuantities(TOnlineDatasetType Type);
// The dataset a marker tag belongs to.
TOnlineDatasetType OnlineDatasetOfTag(int32_t Tag);
// "55.68N", "-12.34W": two decimals, "." as mark, the hemisphere letter after.
QString LatitudeText(double Lat);
QString LongitudeText(double Lon);
// The years asked for: with local time ahead of UTC (negative bias) the year before too,
// else the year after.
void ClimateRequestYears(int Year, int32_t Bias, int32_t& YearFrom, int32_t& YearTo);

class TTTimeSeriesOnlineNCARSelectorDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTTimeSeriesOnlineNCARSelectorDlg(QWidget* Parent = nullptr);
    ~TTTimeSeriesOnlineNCARSelectorDlg() override;

    void UpdateSources();
    void SetDataset(TOnlineDatasetType Type, const QString& Lat, const QString& Lon);
    bool FetchSelectedData(TNCARESystemBasicData& Data);
    void SetSite(double Lat, double Lon);
    void ReadSettings();

    TOnlineDatasetType DatasetType() const { return datasetType; }
    TGeoPoint SelectedMarkerPos() const { return selectedMarkerPos; }
    const std::vector<TGeoIDLL>& Markers() const { return GeoIDllList; }
    IMapHelper* MapHelper() const { return FMapHelper.get(); }
    TMapControl* Map() const { return MapControl; }
    QImage LegendImage(int i) const { return FLegendImages[size_t(i)]; }

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;

private:
    bool GetCoverage(const TGeoPoint& Point, const QString& ServiceId, TGeoArray& Points,
                     QString* Failure = nullptr);
    void UpdateDescription();
    void QuantitiesChanged();

    int32_t selectedMarker = 0;
    int32_t selectedMarkerOld = 0;
    TGeoPoint selectedMarkerPos;
    TOnlineDatasetType datasetType = odsNotSet;
    bool isPointDobbleClicked = false;
    IMapHelperPtr FMapHelper;
    TGeoPoint FSite;
    std::vector<TGeoIDLL> GeoIDllList;
    std::vector<QImage> FLegendImages;

    QGroupBox* gbMapParent = nullptr;
    TMapControl* MapControl = nullptr;
    QLabel* LongValLabel = nullptr;
    QLabel* LatValLabel = nullptr;
    QGroupBox* WeatherSources = nullptr;
    std::vector<QCheckBox*> FQuantities;
    QGroupBox* ReferenceYearBox = nullptr;
    QComboBox* YearComboBox = nullptr;
    QCheckBox* OfflineMap = nullptr;
    QTextEdit* reAttribution = nullptr;
    QPushButton* OKButton = nullptr;
    // On the map: why no data sources are shown (the coverage could not be fetched).
    QLabel* CoverageProblem = nullptr;
};

// Runs the selector; true when it was closed with OK (the data are filled when the
// fetch succeeded).
bool SelectOnlineClimateData(TNCARESystemBasicData& Data);

}  // namespace kx
