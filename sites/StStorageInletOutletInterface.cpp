/*
 * Turns charging options into translated display texts and reads such texts back into options. One
 * table, indexed by the option's ordinal, feeds both directions. Its literals are translated on
 * each call, so a lookup compares against the wording of the language installed at that moment.
 */
#include "sites/StStorageInletOutletInterface.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>

namespace kx {

namespace {

struct TChargingRow {
    const char* Name;
    const char* Description;
};
// Row order must follow the enumeration, because the ordinal is used directly as the index.
const TChargingRow KChargingRows[] = {
    {QT_TRANSLATE_NOOP("StStorageInletOutletInterface", "None"),
     QT_TRANSLATE_NOOP("StStorageInletOutletInterface", "None")},
    {QT_TRANSLATE_NOOP("StStorageInletOutletInterface", "On/Off"),
     QT_TRANSLATE_NOOP("StStorageInletOutletInterface",
                       "On/Off, when the driving demand is zero, the EVs are available for charging/discharging")},
    {QT_TRANSLATE_NOOP("StStorageInletOutletInterface", "Depending on driving demand"),
     QT_TRANSLATE_NOOP("StStorageInletOutletInterface",
                       "Depending on driving demand. High driving demand, low charging/discharging capacity, low "
                       "driving demand, high charging/discharging capacity")},
    {QT_TRANSLATE_NOOP("StStorageInletOutletInterface", "Depending on time series"),
     QT_TRANSLATE_NOOP("StStorageInletOutletInterface", "Depending on time series: ")},
};
constexpr int32_t KChargingRowCount = int32_t(sizeof(KChargingRows) / sizeof(KChargingRows[0]));
// Catches a missing or surplus row, but not two rows that were swapped.
static_assert(KChargingRowCount == crTimeSeries + 1);

QString ChargingText(const char* Text)
{
    return QCoreApplication::translate("StStorageInletOutletInterface", Text);
}

}  // namespace

QString ChargingRestrictionName(TChargingRestrictions AValue)
{
    // An ordinal outside the table, such as 255 cast to the type, gives an empty string.
    return AValue >= 0 && AValue < KChargingRowCount ? ChargingText(KChargingRows[AValue].Name) : QString();
}

QString ChargingRestrictionDescription(TChargingRestrictions AValue)
{
    return AValue >= 0 && AValue < KChargingRowCount ? ChargingText(KChargingRows[AValue].Description) : QString();
}

QStringList ChargingRestrictionNames()
{
    QStringList names;
    for (int32_t i = 0; i < KChargingRowCount; ++i) names << ChargingRestrictionName(TChargingRestrictions(i));
    return names;
}

int32_t ChargingRestrictionFromText(const QString& AText)
{
    const QLocale locale;
    const QString text = locale.toLower(AText);
    int32_t result = kNoChargingRestriction;
    for (int32_t i = 0; i < KChargingRowCount; ++i) {
        const auto option = TChargingRestrictions(i);
        // The comparison covers the whole text, including the colon and space that end the time
        // series description. The loop runs on after a hit, so if two translations coincide the
        // higher ordinal wins.
        if (text == locale.toLower(ChargingRestrictionDescription(option)) ||
            text == locale.toLower(ChargingRestrictionName(option)))
            result = i;
    }
    return result;
}

}  // namespace kx
