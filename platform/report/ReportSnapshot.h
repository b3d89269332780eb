// The report snapshot file (".ndr"): a recorded report stored whole, so that it opens
// again with the same pages. Our own versioned binary form: the header "KXNDR", a
// format version, then the title, the font table and the pages with their drawing
// operations (big-endian; pictures as PNG, vector pictures in QPicture's form). The
// same document always gives the same bytes.
#pragma once

#include "platform/report/ReportDocument.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QByteArray>

#include <memory>

namespace kx {

// A file that is no snapshot, is damaged or comes from a newer version.
class EReportSnapshotError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr uint16_t kReportSnapshotVersion = 1;

QByteArray ReportSnapshotBytes(const TReportDocument& Doc);
// Name: how the message names the source (the file name).
std::unique_ptr<TReportDocument> ReportFromSnapshotBytes(const QByteArray& Bytes, const QString& Name);

// Written through a temporary file, so a failed save leaves the old file as it was.
void SaveReportSnapshot(const TReportDocument& Doc, const QString& FileName);
std::unique_ptr<TReportDocument> LoadReportSnapshot(const QString& FileName);

}  // namespace kx
