// The online weather-data selector offscreen against the online-data stand-in: grid
// points by clicks on the map, the year and text rules, and the fetch of the two
// zipped files into the data set.
#include <QtCore/QBuffer>
#include <QtCore/QDate>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

#include "document/ObjectStreaming.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "foundation/QELFileUtils.h"
#include "foundation/QELZip.h"
#include "online/client/HTTPRequest.h"
#include "online/client/OnlineRequest.h"
#include "online/ui/MapControl.h"
#include "online/ui/OnlineNCARSelector.h"
#include "platform/stream/Streams.h"
#include "tests/online/OnlineStandIn.h"
#include "tests/support/UiTestSupport.h"

namespace kx::test {
namespace {

QString StreamBase64(TPersistent& Obj)
{
    TMemoryStream s;
    WriteObjectToStream(s, Obj);
    return QString::fromLatin1(s.Bytes().toBase64());
}

// Covered and Points are independent of each other. An answer may list points and still say that
// the place is not covered, and the dialog then shows none of them.
QString Coverage(bool Covered, TGeoArray Points)
{
    TCoverageCheckOut c;
    c.Coverage = Covered;
    c.CoverGPs = std::move(Points);
    return StreamBase64(c);
}

// A zip holding one ERA5 file of two hours.
QString Era5Zip(int Year)
{
    QStringList lines;
    // Thirteen lines stand before the line with the column names, and the values follow after it,
    // separated by tabs. A change to this layout has to fit what the reader of these files
    // expects.
    for (int i = 0; i < 13; ++i) lines << "# header";
    lines << "  time  psfc   rh.2 temperature.2 wSpeed.10 ssrdAcc";
    // Both years get the same values and differ only in the date, so the expected series is simply
    // these two hours twice over.
    lines << QStringLiteral("%1-06-01 12:00:00\t1013.5\t80\t21.5\t2\t600").arg(Year);
    lines << QStringLiteral("%1-06-01 13:00:00\t1013\t78\t22.5\t3\t650").arg(Year);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        TZipFile zip;
        zip.Open(&buffer, zmWrite);
        zip.Add(lines.join("\r\n").toUtf8(), QStringLiteral("era5_%1.txt").arg(Year));
        // The archive is complete in the buffer only after this, which is why the Base64 text is
        // made after the block.
        zip.Close();
    }
    return QString::fromLatin1(buffer.data().toBase64());
}

class OnlineSelectorTest : public OnlineFixture {
protected:
    void SetUp() override
    {
        OnlineFixture::SetUp();
        RegisterOnlinePayloadClasses();
        // The registry of requests is shared by the whole program. It is emptied before this
        // test's request goes in and again in TearDown, so no test works with the client of
        // another.
        RequestRegistry().Clear();
        Request = std::make_shared<THTTPRequest>();
        RegisterRequestImplementation(Request);
        Window = ProgressWindow("infSimple");
        TClimate_Process_Ver1 process;
        // The data service answers with file names, one to a line, and the files are fetched in a
        // second step. Both names must have an entry under "files" below.
        process.Data.FileNameID = "out/2019.zip\nout/2020.zip";
        // Holds the complete good answers. Tests that need a failure copy it and change one part,
        // so everything else keeps working. The points are given as longitude, then latitude.
        Config = {{"results", QJsonObject{{"siERA5BasicCover", Coverage(true, {{12.0, 55.5}, {12.5, 55.5}})},
                                          {"siCFSRSolarCover", Coverage(true, {{12.2, 55.7}})},
                                          {"siCFSR2BasicCover", Coverage(false, {{11.0, 55.0}})},
                                          {"siHeliosat3Cover", Coverage(true, {{12.3, 55.3}})},
                                          {"siERA5Basic", StreamBase64(process)}}},
                  {"files", QJsonObject{{"out/2019.zip", QJsonObject{{"data", Era5Zip(2019)}}},
                                        {"out/2020.zip", QJsonObject{{"data", Era5Zip(2020)}}}}}};
        Server->Configure(Config);
        // The dialog opens its map at this stored place and zoom, which puts the grid points above
        // inside the visible area where the mouse can reach them.
        Reg->AXWriteString("OnlineData", "WeatherDataLattitude", "55");
        Reg->AXWriteString("OnlineData", "WeatherDataLongitude", "12");
        Reg->AXWriteString("OnlineData", "WeatherDataZoomLevel", "7");
    }
    void TearDown() override
    {
        RequestRegistry().Clear();
        OnlineFixture::TearDown();
    }
    // Gives the datasets asked for since the last Configure, in order. Each parameter is stored as
    // an array whose second element is the value, hence the [1].
    QStringList CoverageServices() const
    {
        QStringList out;
        for (const QJsonValue& v : Server->Calls()) {
            const QJsonObject c = v.toObject();
            if (c["method"] == "RequestAsync2") out << c["params"].toObject()["ServiceID"].toArray()[1].toString();
        }
        return out;
    }
    // Shows the dialog, clicks near the site and double-clicks the ERA5 point at 12.0 E.
    void PickEra5Point(TTTimeSeriesOnlineNCARSelectorDlg& Dlg)
    {
        Dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dlg));
        QWidget* view = Dlg.Map()->viewport();
        // The place lies between the grid points, so this is a click on the map and not on a
        // marker.
        QTest::mouseClick(view, Qt::LeftButton, {}, Dlg.Map()->GeoToScreen(55.45, 12.1));
        // Two points from ERA5, one from CFSR and one from Heliosat; the CFSR2 point is left out.
        // The markers must be there before one of them can be double-clicked.
        ASSERT_EQ(Dlg.Markers().size(), 4u);
        QTest::mouseDClick(view, Qt::LeftButton, {}, Dlg.Map()->GeoToScreen(55.5, 12.0));
    }

    std::shared_ptr<THTTPRequest> Request;
    std::shared_ptr<TRecordingProgressWindow> Window;
    QJsonObject Config;
};

TEST_F(OnlineSelectorTest, AClickShowsTheGridPointsAndADoubleClickSelectsOne)
{
    TTTimeSeriesOnlineNCARSelectorDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Time Series Selector");
    auto* lat = dlg.findChild<QLabel*>("LatValLabel");
    auto* lon = dlg.findChild<QLabel*>("LongValLabel");
    auto* years = dlg.findChild<QComboBox*>("YearComboBox");
    auto* ok = dlg.findChild<QPushButton*>("OKButton");
    // Until a point is chosen there is no dataset, and without a dataset there are no years to
    // offer.
    EXPECT_EQ(lat->text(), "Not set");
    EXPECT_FALSE(years->isEnabled());
    EXPECT_TRUE(dlg.findChild<QTextEdit*>("reAttribution")->toPlainText().startsWith("Click and hold"));

    PickEra5Point(dlg);
    // One coverage request per dataset, ERA5 first, for the click and again for the double click.
    const QStringList each = {"siERA5BasicCover", "siCFSRSolarCover", "siCFSR2BasicCover", "siHeliosat3Cover"};
    EXPECT_EQ(CoverageServices(), each + each);
    QList<int32_t> tags;
    for (const TGeoIDLL& g : dlg.Markers()) tags << g.ID;
    // The tag encodes the dataset as well as the point: ERA5 counts from 0, CFSR from 8 and
    // Heliosat from 24. The gap shows that a dataset left out does not move the tags of the ones
    // after it.
    EXPECT_EQ(tags, QList<int32_t>({0, 1, 8, 24}));  // CFSR2 did not cover the place

    EXPECT_EQ(dlg.DatasetType(), odsERA5);
    EXPECT_EQ(lat->text(), "55.50N");
    EXPECT_EQ(lon->text(), "12.00E");
    // The years run downwards from the current one, so index 1 is last year, and that is the one
    // preselected.
    EXPECT_EQ(years->itemText(0), QString::number(QDate::currentDate().year()));
    EXPECT_EQ(years->itemText(years->count() - 1), "1985");
    EXPECT_EQ(years->currentIndex(), 1);
    EXPECT_TRUE(
        dlg.findChild<QTextEdit*>("reAttribution")->toPlainText().startsWith("Attribution: ERA5 surface data."));
    // The boxes are found by object name, and the tests address them by position: 0 is air
    // temperature, 2 wind speed, 3 pressure.
    const auto boxes = dlg.findChildren<QCheckBox*>(QRegularExpression("^Quantity"));
    ASSERT_EQ(boxes.size(), 5);
    EXPECT_EQ(boxes[0]->text(), "Air temperature");
    EXPECT_EQ(boxes[3]->text(), "Pressure");
    // A chosen point is not enough; at least one quantity has to be ticked as well. The two clicks
    // below go there and back to show that OK follows each change.
    EXPECT_FALSE(ok->isEnabled());
    // A check box reacts only on its mark and text, not on the empty space a layout may give it,
    // so the click goes near the left edge and not to the middle.
    QTest::mouseClick(boxes[0], Qt::LeftButton, {}, QPoint(5, boxes[0]->height() / 2));
    EXPECT_TRUE(ok->isEnabled());
    QTest::mouseClick(boxes[0], Qt::LeftButton, {}, QPoint(5, boxes[0]->height() / 2));
    EXPECT_FALSE(ok->isEnabled());

    // A click elsewhere reloads the markers but keeps the selection.
    Server->Configure(Config);
    QTest::mouseClick(dlg.Map()->viewport(), Qt::LeftButton, {}, dlg.Map()->GeoToScreen(54.0, 10.0));
    EXPECT_EQ(CoverageServices().size(), 4);
    EXPECT_EQ(lat->text(), "55.50N");
    EXPECT_EQ(dlg.DatasetType(), odsERA5);

    // A drag that ends on the map moves it and asks for nothing.
    Server->Configure(Config);
    QWidget* view = dlg.Map()->viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(view, QPoint(140, 120));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(140, 120));
    EXPECT_TRUE(CoverageServices().isEmpty());

    // A right click switches between the offline and the online map.
    auto* offline = dlg.findChild<QCheckBox*>("OfflineMap");
    const bool wasOffline = offline->isChecked();
    // The right button must only switch the map; the check for an empty list below would catch it
    // being taken for a click on a place.
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(200, 200));
    EXPECT_NE(offline->isChecked(), wasOffline);
    EXPECT_EQ(dlg.MapHelper()->OfflineLayerVisible(), offline->isChecked());
    EXPECT_TRUE(CoverageServices().isEmpty());

    // Closing keeps the last clicked place and the zoom level, as whole numbers.
    dlg.reject();
    // The place stored is the one clicked last, 54 and 10, and not the selected grid point at 55.5
    // and 12. The zoom is the 7 that SetUp wrote, since nothing here changed it.
    EXPECT_EQ(Reg->AXReadString("OnlineData", "WeatherDataLattitude", "", false), "54");
    EXPECT_EQ(Reg->AXReadString("OnlineData", "WeatherDataLongitude", "", false), "10");
    EXPECT_EQ(Reg->AXReadString("OnlineData", "WeatherDataZoomLevel", "", false), "7");
}

TEST_F(OnlineSelectorTest, OkFetchesBothYearsIntoTheDataSet)
{
    TTTimeSeriesOnlineNCARSelectorDlg dlg;
    PickEra5Point(dlg);
    const auto boxes = dlg.findChildren<QCheckBox*>(QRegularExpression("^Quantity"));
    boxes[0]->click();  // air temperature
    boxes[2]->click();  // wind speed
    // Clears the coverage requests out of the list, so that what is read from it below belongs to
    // the fetch.
    Server->Configure(Config);
    TNCARESystemBasicData data;
    ASSERT_TRUE(dlg.FetchSelectedData(data));
    EXPECT_EQ(data.FDataSetType, odsERA5);
    // The year is the preselected one, index 1 of the list, as the test does not touch the box.
    EXPECT_EQ(data.FImportYear, QDate::currentDate().year() - 1);
    EXPECT_EQ(data.LatiString, "55.50N");
    EXPECT_DOUBLE_EQ(data.Longi, 12.0);
    EXPECT_TRUE(data.IntAirTemperatureEnabled && data.IntWindEnabled);
    EXPECT_FALSE(data.IntPressureEnabled || data.IntSolarEnabled || data.IntHumidityEnabled);
    // The served files are fixed at 2019 and 2020 whatever year is chosen, and their rows are
    // taken as they come.
    ASSERT_EQ(data.Count(), 4);  // two hours from each file
    // The values follow the order of the files in the service's answer. Only the two ticked
    // quantities are enabled in the result.
    EXPECT_EQ(data.AirTemperatureData, std::vector<double>({21.5, 22.5, 21.5, 22.5}));
    EXPECT_EQ(data.WindData, std::vector<double>({2, 3, 2, 3}));
    // A set, because a file may be fetched with more than one request; what matters is that both
    // were asked for and no other.
    QSet<QString> asked;
    for (const QJsonValue& v : Server->Calls())
        if (v.toObject()["method"] == "DownloadFileSequence")
            asked << v.toObject()["params"].toObject()["Filename"].toArray()[1].toString();
    EXPECT_EQ(asked, QSet<QString>({"out/2019.zip", "out/2020.zip"}));
    // The archive passes through the temporary folder and has to be gone once it has been read.
    EXPECT_FALSE(QFileInfo::exists(GetTempDirectory() + "/2019.zip"));
}

TEST_F(OnlineSelectorTest, AFailedDataRequestSaysTheYearIsNotAvailable)
{
    TTTimeSeriesOnlineNCARSelectorDlg dlg;
    PickEra5Point(dlg);
    dlg.findChildren<QCheckBox*>(QRegularExpression("^Quantity"))[0]->click();
    QJsonObject failing = Config;
    // Only the data service fails. The coverage services still answer, so the point can be picked
    // as usual.
    failing["fail_services"] = QJsonArray{"siERA5Basic"};
    Server->Configure(failing);
    RegisterQELDialogsImpl();
    TNCARESystemBasicData data;
    EXPECT_FALSE(dlg.FetchSelectedData(data));
    // The dialogs are registered just for the call under test. The text they leave in the registry
    // can still be read afterwards.
    UnregisterQELDialogsImpl();
    // The message the user was shown, as the dialogs keep it.
    EXPECT_EQ(Reg->AXReadString("kalorimax", "LastShowMessage", "", false),
              "Data for the selected year is not yet available.");
    EXPECT_EQ(data.Count(), 0);
    // Without the service's answer there are no file names, so the fetch has to end before the
    // download step.
    EXPECT_FALSE(Server->Methods().contains("DownloadFileSequence"));
}

TEST_F(OnlineSelectorTest, AResultFileThatCannotBeFetchedOrReadIsTold)
{
    struct Case {
        const char* Name;
        QJsonObject Files;
        // The number of hours expected to remain after the failure; -1 means that the number is
        // not checked.
        int PointsKept;
    };
    // Valid Base64 with a web page inside: the transfer succeeds and the error only appears when
    // the bytes are opened as an archive.
    const QString notZip = QString::fromLatin1(QByteArray("<html>502 Bad Gateway</html>").toBase64());
    const Case cases[] = {
        {"the second file is missing", QJsonObject{{"out/2019.zip", QJsonObject{{"data", Era5Zip(2019)}}}}, 2},
        {"the first file is no archive",
         QJsonObject{{"out/2019.zip", QJsonObject{{"data", notZip}}},
                     {"out/2020.zip", QJsonObject{{"data", Era5Zip(2020)}}}},
         -1},
    };
    for (const Case& c : cases) {
        TTTimeSeriesOnlineNCARSelectorDlg dlg;
        PickEra5Point(dlg);
        dlg.findChildren<QCheckBox*>(QRegularExpression("^Quantity"))[0]->click();
        // Replaces only the files, so the coverage answers stay valid and the next round can pick
        // its point although the server still has this round's setup.
        QJsonObject config = Config;
        config["files"] = c.Files;
        Server->Configure(config);
        // Empties the stored message, since the text left by the first case would otherwise
        // satisfy the check of the second.
        Reg->AXWriteString("kalorimax", "LastShowMessage", "");
        RegisterQELDialogsImpl();
        TNCARESystemBasicData data;
        EXPECT_FALSE(dlg.FetchSelectedData(data)) << c.Name;
        UnregisterQELDialogsImpl();
        const QString said = Reg->AXReadString("kalorimax", "LastShowMessage", "", false);
        EXPECT_TRUE(said.startsWith("The weather data could not be fetched. ")) << c.Name << ": " << said.toStdString();
        if (c.PointsKept >= 0) {
            // The file for 2019 was read before the one for 2020 failed, so its two hours stay
            // although the fetch as a whole returns false.
            EXPECT_EQ(data.Count(), c.PointsKept) << c.Name << ": what was read stays";
        }
    }
}

TEST_F(OnlineSelectorTest, WithoutERA5CoverageNoOtherDatasetIsAskedAndNothingIsFetched)
{
    QJsonObject failing = Config;
    failing["fail_services"] = QJsonArray{"siERA5BasicCover"};
    Server->Configure(failing);
    TTTimeSeriesOnlineNCARSelectorDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTest::mouseClick(dlg.Map()->viewport(), Qt::LeftButton, {}, dlg.Map()->GeoToScreen(55.45, 12.1));
    EXPECT_TRUE(dlg.Markers().empty());
    const QStringList asked = CoverageServices();
    // The next check holds for an empty list as well, so it must be shown first that a request
    // went out.
    EXPECT_FALSE(asked.isEmpty());
    // The failing service may be asked more than once; only a request to another dataset would be
    // wrong here. ERA5 comes first, and its failure ends the round.
    EXPECT_TRUE(std::all_of(asked.begin(), asked.end(), [](const QString& s) { return s == "siERA5BasicCover"; }));
    TNCARESystemBasicData data;
    EXPECT_FALSE(dlg.FetchSelectedData(data));  // no point chosen: nothing fetched
    // OK is enabled while no point is chosen, so the user can press it and be told what is
    // missing. It is disabled only once a point is chosen and no quantity ticked.
    EXPECT_TRUE(dlg.findChild<QPushButton*>("OKButton")->isEnabled());
    // The map says why it stays empty, in the server's words.
    auto* problem = dlg.findChild<QLabel*>("CoverageProblem");
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().startsWith("The data sources could not be fetched: ")) << problem->text().toStdString();
    EXPECT_TRUE(problem->text().contains("did not take the request GetCoverage of siERA5BasicCover"))
        << problem->text().toStdString();
    // OK without a chosen source says so and keeps the dialog.
    RegisterQELDialogsImpl();
    QString said;
    const auto saved = OnShowMessageForm;
    // Takes the message in place of a form, which would otherwise hold up the click below until
    // someone closed it.
    OnShowMessageForm = [&](const QString& Msg, const QString&, bool) { said = Msg; };
    QTest::mouseClick(dlg.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    OnShowMessageForm = saved;
    EXPECT_TRUE(said.startsWith("No data source is chosen")) << said.toStdString();
    EXPECT_TRUE(dlg.isVisible());
    // 0 is the result a QDialog has before it is accepted, so together with the visible window it
    // shows that OK did not close the dialog.
    EXPECT_EQ(dlg.result(), 0);

    // A place the server covers again: the notice goes.
    Server->Configure(Config);
    QTest::mouseClick(dlg.Map()->viewport(), Qt::LeftButton, {}, dlg.Map()->GeoToScreen(55.45, 12.1));
    // The same label is hidden again and not destroyed, so the pointer found earlier still serves.
    EXPECT_FALSE(problem->isVisible());
}

TEST(OnlineSelectorRules, YearsTextsAndTags)
{
    const int now = QDate::currentDate().year();
    // First is the newest year and Last the oldest, as the lists run downwards; Pre is the index
    // of the preselected entry. CFSR has 2010 down to 1979 and starts at index 0, Heliosat has
    // five years ending with the current one and starts at index 1.
    const struct {
        TOnlineDatasetType Type;
        int First, Last, Pre;
    } years[] = {
        {odsERA5, now, 1985, 1}, {odsCfsr, 2010, 1979, 0}, {odsCfsr2, 2024, 2011, 1}, {odsHeliosat, now, now - 4, 1}};
    for (const auto& y : years) {
        const QStringList list = OnlineDatasetYears(y.Type);
        EXPECT_EQ(list.first(), QString::number(y.First)) << y.Type;
        EXPECT_EQ(list.last(), QString::number(y.Last)) << y.Type;
        EXPECT_EQ(OnlineDatasetPreselectedYear(y.Type), y.Pre) << y.Type;
        // The dataset's last year is the newest one, and so the first entry of the list.
        EXPECT_EQ(OnlineDatasetLastYear(y.Type), y.First) << y.Type;
    }
    EXPECT_TRUE(OnlineDatasetYears(odsNotSet).isEmpty());

    // Two decimals, rounded: 55.676 becomes 55.68. The sign chooses the letter and also stays in
    // front of the number.
    EXPECT_EQ(LatitudeText(55.676), "55.68N");
    EXPECT_EQ(LongitudeText(-12.344), "-12.34W");
    EXPECT_EQ(LatitudeText(-0.5), "-0.50S");

    // Bias is UTC minus local time in minutes.
    const struct {
        int32_t Bias, From, To;
    } zones[] = {{-60, 2019, 2020}, {300, 2020, 2021}, {0, 2020, 2021}};
    for (const auto& z : zones) {
        int32_t from = 0, to = 0;
        // The files hold UTC years, so a local year can touch two of them. At -60 the local year
        // 2020 begins at 23:00 UTC on 31 December 2019, which needs 2019 and 2020. At 300 it ends
        // at 05:00 UTC on 1 January 2021, which needs 2020 and 2021.
        ClimateRequestYears(2020, z.Bias, from, to);
        EXPECT_EQ(from, z.From) << z.Bias;
        EXPECT_EQ(to, z.To) << z.Bias;
    }

    // The tags around the borders are tested: 7 is the last one of ERA5 and 8 the first of CFSR,
    // 23 still belongs to CFSR2 and 24 begins Heliosat. These are the same starting numbers the
    // markers get in the dialog.
    EXPECT_EQ(OnlineDatasetOfTag(7), odsERA5);
    EXPECT_EQ(OnlineDatasetOfTag(8), odsCfsr);
    EXPECT_EQ(OnlineDatasetOfTag(23), odsCfsr2);
    EXPECT_EQ(OnlineDatasetOfTag(24), odsHeliosat);
    EXPECT_EQ(OnlineDataServiceId(odsNcar), "siESystemBasic");
    // A dataset that is not set still yields a service name, so callers cannot use an empty answer
    // to tell that nothing was chosen.
    EXPECT_EQ(OnlineDataServiceId(odsNotSet), "siCFSR2Basic");
}

}  // namespace
}  // namespace kx::test
