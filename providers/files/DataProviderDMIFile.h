// The weather service's newest forecast file on its FTP server (names "a_b_yyyyMMddhh"):
// one line per quantity, values at hour offsets after a start hour on the project's wall
// clock. Read whole; a period asked for keeps only its points. Not updatable.
#pragma once

#include "providers/files/DataProviderFtpServerBase.h"

namespace kx {

class TDataProviderDMIFile : public TDataProviderFtpServerBase {
    KX_PERSISTENT_CLASS()
public:
    TDataProviderDMIFile() = default;

    // Raises the FTP client's errors (server, login, transfer) to the caller.
    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;

    // Sets Location and StartTime from the file's first two lines.
    bool ReadWeatherFile(const QString& Path, TDateTime ServerTime, QString& Emsg);

protected:
    QString NoReserveMarketMessage() const override;

private:
};

void RegisterDMIFileProvider();

}  // namespace kx
