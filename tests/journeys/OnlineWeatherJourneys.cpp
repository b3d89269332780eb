// Online weather data as a person fetches it: the external conditions' "Load online",
// a place clicked on the map, a grid point double-clicked, a quantity ticked and OK;
// the stand-in of the online-data service answers on this machine.
#include <QtCore/QBuffer>
#include <QtCore/QDate>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ObjectStreaming.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/QELZip.h"
#include "online/client/OnlineRequest.h"
#include "online/ui/MapControl.h"
#include "platform/stream/Streams.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"
#include "tests/online/OnlineStandInServer.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

using namespace kx::journey;

namespace {

QString StreamBase64(kx::TPersistent& Obj)
{
    kx::TMemoryStream s;
    kx::WriteObjectToStream(s, Obj);
    return QString::fromLatin1(s.Bytes().toBase64());
}

QString Coverage(kx::TGeoArray Points)
{
    kx::TCoverageCheckOut c;
    c.Coverage = true;
    c.CoverGPs = std::move(Points);
    return StreamBase64(c);
}

// A zip with an ERA5 file of two hours of the year.
QString Era5Zip(int Year)
{
    QStringList lines;
    for (int i = 0; i < 13; ++i) lines << "# ERA5 surface data";
    lines << "  time  psfc   rh.2 temperature.2 wSpeed.10 ssrdAcc";
    lines << QStringLiteral("%1-03-01 12:00:00\t1013.5\t80\t7.5\t2\t300").arg(Year);
    lines << QStringLiteral("%1-03-01 13:00:00\t1013\t78\t8.25\t3\t320").arg(Year);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        kx::TZipFile zip;
        zip.Open(&buffer, kx::zmWrite);
        zip.Add(lines.join("\r\n").toUtf8(), QStringLiteral("era5_%1.txt").arg(Year));
        zip.Close();
    }
    return QString::fromLatin1(buffer.data().toBase64());
}

// Where a geographic point of the selector's map is on the screen, or the map's middle.
QPoint MapPoint(TPerson& P, double Lat, double Lon, bool Middle = false)
{
    QPoint at;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                if (auto* map = top->findChild<kx::TMapControl*>())
                    at = map->viewport()->mapToGlobal(Middle ? map->viewport()->rect().center()
                                                             : map->GeoToScreen(Lat, Lon));
    });
    if (at.isNull()) P.Fail(QStringLiteral("no map on the screen"));
    return at;
}

}  // namespace

KX_JOURNEY(FetchesOnlineWeatherDataForAPointOnTheMap)
{
    kx::test::OnlineStandIn server;
    const int year = QDate::currentDate().year() - 1;  // the year preselected for ERA5
    kx::TClimate_Process_Ver1 process;
    process.Data.FileNameID = QStringLiteral("out/a.zip\nout/b.zip");
    server.Configure({{"results", QJsonObject{{"siERA5BasicCover", Coverage({{51.0, 10.5}, {49.0, 9.5}})},
                                              {"siCFSRSolarCover", Coverage({{50.5, 11.0}})},
                                              {"siCFSR2BasicCover", Coverage({})},
                                              {"siHeliosat3Cover", Coverage({{49.5, 10.8}})},
                                              {"siERA5Basic", StreamBase64(process)}}},
                      {"files", QJsonObject{{"out/a.zip", QJsonObject{{"data", Era5Zip(year)}}},
                                            {"out/b.zip", QJsonObject{{"data", Era5Zip(year + 1)}}}}}});
    BeginNewProject(P);
    // The program's online-data server is this machine's stand-in (a setting, as the
    // options' "Online Data" page would save it).
    P.OnMain([&] { kx::QELVerReg()->AXWriteString("Map", "OnlineDataNew_URL", server.Url()); });

    P.ClickRow(QStringLiteral("External conditions"));
    P.Click(QStringLiteral("Meteorological time series"));
    P.WaitForWindow(QStringLiteral("Time Series Selector"));
    // The offline map: drawn here, without the tile server (plain sea without the world file).
    if (!P.IsTicked(QStringLiteral("Offline map"))) P.Click(QStringLiteral("Offline map"));
    if (!P.IsTicked(QStringLiteral("Offline map"))) P.Fail(QStringLiteral("the offline map cannot be chosen"));
    // The selector opens around 10 N, 50 E: a click there shows the grid points near it.
    P.ClickAt(MapPoint(P, 0, 0, true));
    for (int i = 0; i < 100 && !server.Methods().contains(QStringLiteral("GetRequestResult")); ++i) P.Settle();
    P.Settle();
    P.Screenshot(QStringLiteral("selector-grid-points"));
    P.ClickAt(MapPoint(P, 10.5, 51.0), 2);
    P.WaitToSee(QStringLiteral("10.50N"));
    P.WaitToSee(QStringLiteral("51.00E"));
    P.Click(QStringLiteral("Air temperature"));
    P.Click(QStringLiteral("Wind speed"));
    P.Screenshot(QStringLiteral("selector-point-chosen"));
    P.Click(QStringLiteral("OK"));
    for (int i = 0; i < 200 && P.FrontWindowTitle() == QStringLiteral("Time Series Selector"); ++i) P.Settle();

    QStringList names;
    int values = 0;
    P.OnMain([&] {
        kx::TExtCondCalc* ext = kx::GetExtCondCalc();
        kx::TKVSubData* group = ext ? ext->GetTimeSeriesSubData() : nullptr;
        for (int i = 0; group && i < group->SubData().Count(); ++i) {
            kx::TKVSubData& n = group->SubData().Items(i);
            names << n.GetName();
            if (auto* w = dynamic_cast<kx::TExtCondWeather*>(n.BaseData())) values += w->WeatherData().Count();
        }
    });
    const QString temperature = QStringLiteral("ERA5 Temperature 10_50N 51_00E %1").arg(year);
    const QString wind = QStringLiteral("ERA5 Wind  10_50N 51_00E %1").arg(year);
    if (!names.contains(temperature) || !names.contains(wind))
        P.Fail(QStringLiteral("the project's series are: ") + names.join(QStringLiteral(", ")));
    // Two hours of the import year each; the following year's file adds none.
    if (values != 4) P.Fail(QStringLiteral("the new series hold %1 values").arg(values));
    P.Screenshot(QStringLiteral("external-conditions-online-series"));
    EndProgram(P);
}

// A fresh profile names no tile server: the selector opens on the offline map, and the
// world outline shipped beside the program shows the countries on it.
KX_JOURNEY(TheWeatherSelectorShowsTheCountriesOnAFreshProfile)
{
    BeginNewProject(P);
    P.ClickRow(QStringLiteral("External conditions"));
    P.Click(QStringLiteral("Meteorological time series"));
    P.WaitForWindow(QStringLiteral("Time Series Selector"));
    if (!P.IsTicked(QStringLiteral("Offline map")))
        P.Fail(QStringLiteral("without a tile server the map does not start offline"));
    // Land is white and the sea cyan on the offline map: read the drawn map where Ethiopia
    // and the Arabian Sea are (the map opens at 10 N, 50 E), once its tiles have arrived.
    const auto colourAt = [&P](double Lat, double Lon) {
        QColor c;
        P.OnMain([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible())
                    if (auto* map = top->findChild<kx::TMapControl*>()) {
                        const QImage shot = map->viewport()->grab().toImage();
                        const QPoint at = map->GeoToScreen(Lat, Lon);
                        if (shot.rect().contains(at)) c = shot.pixelColor(at);
                    }
        });
        return c;
    };
    const QColor land(255, 255, 255), sea(0, 255, 255);
    for (int i = 0; i < 100 && colourAt(8.0, 40.0) != land; ++i) P.Settle();
    P.Screenshot(QStringLiteral("selector-fresh-profile-countries"));
    if (colourAt(8.0, 40.0) != land) P.Fail(QStringLiteral("no land where Ethiopia is"));
    if (colourAt(12.0, 62.0) != sea) P.Fail(QStringLiteral("no sea in the Arabian Sea"));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}
