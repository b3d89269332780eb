// Markedskraft's FTP server: the production plans it fixed for each traded unit (one
// operational schedule document per unit and day under "/mkplant/plans/<unit id>") and
// its spot price prognoses of the two Danish areas (one ";" text per day under
// "/Prisprognoser/"). Reads only. The party writes its times on the computer's clock where
// they carry no offset; the points land on the calculation grid of the zone set (the
// project's; the computer's until one is set), the period's start and end are grid times.
#pragma once

#include <QtCore/QString>

#include <optional>

#include "formula/KVCTimeValue.h"
#include "foundation/QELTimeZoneRules.h"
#include "platform/rtl/DateUtils.h"
#include "providers/files/FtpClient.h"

namespace kx {

class TMKFtp {
public:
    TMKFtp() = default;

    // Passive mode; raises "Failed to connect" when the server does not take the login.
    void Connect(const QString& lURL, const QString& lUser, const QString& lPass);
    // The zone whose calculation grid the points land on.
    void SetGridZone(const TTZI& Zone) { FGridZone = Zone; }
    // The unit's plan values of the period (Quantity / 1000 at start + (Position - 1) x 5
    // minutes), closed with a 0 at the last time read. A position given twice is refused
    // with its line.
    void FetchProdSched(TDateTime lStartTime, TDateTime lEndTime, const QString& lunitStr, TTimeValue& TV);
    // The western (lIsWest) or eastern prognosis, newest file first; progTime becomes
    // the time of the newest file found. Each file's hours are read on the computer's clock
    // in their order (the autumn's repeated hour told by an hour going back); an hour a file
    // gives twice is refused with its line.
    void FetchSpotProg(TDateTime lStartTime, TDateTime lEndTime, bool lIsWest, TTimeValue& TV, TDateTime& progTime);

    // "prodplan_ABC_20240305.xml" and "ElspotPrisProgVest20240305.txt".
    static QString PlanFileName(const QString& lunitStr, TDateTime Day);
    static QString PrognosisFileName(bool lIsWest, TDateTime Day);
    // An XML date-time as local time of the computer (no zone: taken as local).
    static TDateTime XmlDateTimeToLocal(const QString& Text);
    // The same as its UTC instant (no zone: the computer's wall clock).
    static TDateTime XmlDateTimeToUtc(const QString& Text);

    // For tests: the authorities to trust on an FTPS server (not used on plain FTP).
    TFtpClient& Client() { return FClient; }

private:
    TTZI GridZone(TDateTime Utc) const;
    TDateTime UtcToGrid(TDateTime Utc) const;

    TFtpClient FClient;
    std::optional<TTZI> FGridZone;
};

}  // namespace kx
