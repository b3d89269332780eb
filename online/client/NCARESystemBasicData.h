// Climate data of one import, loaded from the tab-separated files of the online
// climate sources (CFSR, CFSR2, ERA5, Heliosat) into parallel arrays: the time stamps
// and one array per wanted quantity.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/rtl/DateUtils.h"
// TOnlineDatasetType: one kind list for the loaders and the conversion to series.
#include "timeseries/ClimateDataConversion.h"

namespace kx {

using TNCARFloatValues = std::vector<double>;

class TNCARESystemBasicData {
public:
    TNCARFloatValues AirTemperatureData, WindData, HumidityData, PressureData, SolarData, SolarDirectData,
        SolarDiffuseData, PrecipitaionData;
    std::vector<TDateTime> TimeData;

    bool IntAirTemperatureEnabled = false, IntWindEnabled = false, IntPressureEnabled = false,
         IntHumidityEnabled = false, IntSolarEnabled = false, IntSolarDirectEnabled = false,
         IntSolarDiffuseEnabled = false, IntPrecipEnabled = false;
    double Longi = 0, Lati = 0;
    QString LongiString, LatiString;
    int32_t InternalInterval = 0;
    TOnlineDatasetType FDataSetType = odsNotSet;
    int32_t FImportYear = 0;

    bool LoadFromCfsrFile(const QString& FileName);
    bool LoadFromCfsr2File(const QString& FileName);
    bool LoadFromERA5File(const QString& FileName);
    bool LoadFromHeliosatFile(const QString& FileName);

    int32_t Count() const { return int32_t(TimeData.size()); }
    // 0 outside 0 .. Count-1; a quantity that was not loaded raises ERangeError.
    double GetDateTime(int32_t Index) const;
    double GetAirTemperature(int32_t Index) const { return Get(AirTemperatureData, Index); }
    double GetWind(int32_t Index) const { return Get(WindData, Index); }
    double GetPressure(int32_t Index) const { return Get(PressureData, Index); }
    double GetHumidity(int32_t Index) const { return Get(HumidityData, Index); }
    double GetSolar(int32_t Index) const { return Get(SolarData, Index); }
    double GetSolarDirect(int32_t Index) const { return Get(SolarDirectData, Index); }
    double GetSolarDiffuse(int32_t Index) const { return Get(SolarDiffuseData, Index); }
    double GetPrecip(int32_t Index) const { return Get(PrecipitaionData, Index); }

    const TNCARFloatValues& GetAirTemperatureAsArray() const { return AirTemperatureData; }
    const TNCARFloatValues& GetWindAsArray() const { return WindData; }
    const TNCARFloatValues& GetPressureAsArray() const { return PressureData; }
    const TNCARFloatValues& GetHumidityAsArray() const { return HumidityData; }
    const TNCARFloatValues& GetSolarAsArray() const { return SolarData; }
    const TNCARFloatValues& GetSolarDirectAsArray() const { return SolarDirectData; }
    const TNCARFloatValues& GetSolarDiffuseAsArray() const { return SolarDiffuseData; }
    const TNCARFloatValues& GetPrecipAsArray() const { return PrecipitaionData; }

    // The message of a file whose header lacks a column of its source; tests listen.
    static void SetDataErrorMessageHook(std::function<void(const QString&)> Hook);

private:
    double Get(const TNCARFloatValues& Values, int32_t Index) const;
    struct TColumn {
        const char* Name;
        TNCARFloatValues* Values;
        bool Enabled;
    };
    bool LoadColumns(const QString& FileName, TOnlineDatasetType Type, std::vector<TColumn> Columns);
    bool LoadHeliosat(const QString& FileName);
};

// The names of a header line: runs of tabs and spaces separate, quoted names may hold
// blanks.
QStringList SplitClimateHeader(const QString& Line);
// The fields of a data line: every single tab separates; quotes around a field go.
QStringList SplitClimateDataLine(const QString& Line);

}  // namespace kx
