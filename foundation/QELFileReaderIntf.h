// The interface by which code holds a line-by-line text file reader.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace kx {

class IQELFileReader {
public:
    virtual ~IQELFileReader() = default;
    // Opens a plain file or an archive member ("archive.zip>member"); false
    // with the reason in ErMsg (empty when the file simply does not exist).
    virtual bool FROpenFile(const QString& Filename, QString& ErMsg) = 0;
    // As above, showing the reason to the user.
    virtual bool FROpenFile(const QString& Filename) = 0;
    // Replaces SL with the next Lines lines (-1: all); RemoveQuote drops every '"'.
    virtual void FRReadFile(QStringList& SL, int Lines, bool RemoveQuote) = 0;
    virtual void FRCloseFile() = 0;
};

}  // namespace kx
