// The weather service's newest forecast file on its FTP server (names "a_b_yyyyMMddhh"):
// one line per quantity, values at hour offsets after a start hour. Read whole, whatever
// the period; not updatable.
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
};

void RegisterDMIFileProvider();

}  // namespace kx
