// The list of recently opened project files, kept in the per-user settings and shared
// by every running instance: read once by the main window at its creation, written
// each time it opens a project, and read and replaced by the recent-files page.
#pragma once

#include "platform/rtl/DateUtils.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace kx {

struct TMRUItem {
    QString Name;        // the file name without its folder
    TDateTime Date = 0;  // local time of the last opening; 1900-01-01 12:00 when unknown
    QString Location;    // the full path as stored
};

// Stateless: every read goes to the settings and every write replaces the stored list.
class TMRUReaderWriter {
public:
    // The stored entries, newest first, with the older list merged in and files gone
    // from an available drive left out; the stored list itself is not rewritten.
    std::vector<TMRUItem> GetMRUItems() const;
    // Records NewFile as the newest entry (moved there when Files holds it, letter case
    // ignored), keeps at most 50, updates both lists in place and stores them.
    void WriteMRUItems(QStringList& Files, QStringList& Dates, const QString& NewFile) const;
    // Replaces the stored list by the items in their order (an import).
    void WriteMRUItems(const std::vector<TMRUItem>& Items) const;

    // The stored list's name below the settings root, and the older one read with it.
    static constexpr const char* ListName = "MRUItemsJan2025";
    static constexpr const char* OlderListName = "KXMainForm.FilesMRU.Items";
    static constexpr int MaxItems = 50;

    // Date texts: ISO 8601 in local time with its offset from UTC ("Z" at no offset), and
    // the reading of any stored form (ISO 8601, then the regional date-time text;
    // 1900-01-01 12:00 when neither reads).
    static QString IsoLocalText(const QDateTime& Local);
    static TDateTime DateOfText(const QString& Text);
    static TDateTime UnknownDate();
};

}  // namespace kx
