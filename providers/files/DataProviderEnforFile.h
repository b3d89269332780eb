// The forecast vendor's CSV files on its FTP server: every column of every listed ".csv"
// file becomes an item named by the file's prefix and the column. Every file is read whole,
// its times on the project's wall clock; a period asked for keeps only its points. Not
// updatable.
#pragma once

#include "providers/files/DataProviderFtpServerBase.h"

namespace kx {

class TDataProviderEnforFile : public TDataProviderFtpServerBase {
    KX_PERSISTENT_CLASS()
public:
    TDataProviderEnforFile() = default;

    // Raises the FTP client's errors (server, login, transfer) to the caller.
    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;

    static QString FtpHostFromUrl(const QString& Url);
    static TDateTime ParseForecastTimestamp(const QString& Text);
    static QString ForecastSeriesPrefix(const QString& Path);
    bool ReadForecastFile(const QString& Path, TDateTime ServerTime, QString& Emsg);

protected:
    QString NoReserveMarketMessage() const override;

private:
};

void RegisterEnforFileProvider();

}  // namespace kx
