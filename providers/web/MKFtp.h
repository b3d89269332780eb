// Markedskraft's FTP server: the production plans it fixed for each traded unit (one
// operational schedule document per unit and day under "/mkplant/plans/<unit id>") and
// its spot price prognoses of the two Danish areas (one ";" text per day under
// "/Prisprognoser/"). Reads only.
#pragma once

#include <QtCore/QString>

#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"
#include "providers/files/FtpClient.h"

namespace kx {

class TMKFtp {
public:
    TMKFtp() = default;

    // Passive mode; raises "Failed to connect" when the server does not take the login.
    void Connect(const QString& lURL, const QString& lUser, const QString& lPass);
    // The unit's plan values of the period (Quantity / 1000 at start + (Position - 1) x 5
    // minutes), closed with a 0 at the last time read.
    void FetchProdSched(TDateTime lStartTime, TDateTime lEndTime, const QString& lunitStr, TTimeValue& TV);
    // The western (lIsWest) or eastern prognosis, newest file first; progTime becomes
    // the time of the newest file found.
    void FetchSpotProg(TDateTime lStartTime, TDateTime lEndTime, bool lIsWest, TTimeValue& TV, TDateTime& progTime);

    // "prodplan_ABC_20240305.xml" and "ElspotPrisProgVest20240305.txt".
    static QString PlanFileName(const QString& lunitStr, TDateTime Day);
    static QString PrognosisFileName(bool lIsWest, TDateTime Day);
    // An XML date-time as local time of the computer (no zone: taken as local).
    static TDateTime XmlDateTimeToLocal(const QString& Text);

    // For tests: the authorities to trust on an FTPS server (not used on plain FTP).
    TFtpClient& Client() { return FClient; }

private:
    TFtpClient FClient;
};

}  // namespace kx
