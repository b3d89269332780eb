// The per-user settings store: a tree of keys with typed values, kept in one
// file below the XDG config folder, shared safely by every running instance.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QByteArray>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kx {

// An error of the settings store: a wrong value type, a damaged or unwritable file.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

enum class TRegDataType { rdUnknown, rdString, rdInteger, rdBinary };

// One named value of a key.
struct TRegValue {
    QString Name;
    TRegDataType DataType = TRegDataType::rdUnknown;
    QString Text;         // rdString
    int32_t Number = 0;   // rdInteger
    QByteArray Binary;    // rdBinary

    static TRegValue FromString(const QString& name, const QString& text);
    static TRegValue FromInteger(const QString& name, int32_t number);
    static TRegValue FromBinary(const QString& name, const QByteArray& bytes);
};

// The whole tree in memory. Key paths are "\"-separated; leading, trailing and
// doubled separators carry no meaning. Names compare without regard to case
// and keep the spelling with which they were first created.
class TRegistryTree {
public:
    static QString NormalizePath(const QString& path);

    bool KeyExists(const QString& key) const;
    void CreateKey(const QString& key);                 // with every missing parent
    bool DeleteKey(const QString& key);                 // with all values and sub-keys
    const TRegValue* FindValue(const QString& key, const QString& name) const;
    void SetValue(const QString& key, const TRegValue& value);   // creates the key
    bool DeleteValue(const QString& key, const QString& name);
    QStringList ValueNames(const QString& key) const;   // in the order of creation
    QStringList SubKeyNames(const QString& key) const;  // sorted, ignoring case

    QByteArray Serialize() const;
    // Throws ERegistryException with a description when the bytes are no store.
    static TRegistryTree Parse(const QByteArray& bytes);

private:
    struct Key {
        QString Path;                    // spelling as created
        std::vector<TRegValue> Values;   // order of creation
    };
    Key* FindKey(const QString& key);
    const Key* FindKey(const QString& key) const;
    Key& EnsureKey(const QString& normalized);

    std::map<QString, Key> FKeys;  // by lower-case normalized path; "" is the root
};

// A store bound to one file. Every call sees the latest state of the file, so
// several processes share it; changes are written atomically under a lock file.
class TRegistryStore {
public:
    explicit TRegistryStore(QString fileName);

    // The process-wide store. Its file is "$XDG_CONFIG_HOME/QEL/settings.kxreg"
    // unless SetDefaultFileName or the environment variable KX_SETTINGS_FILE
    // names another one (tests do so).
    static TRegistryStore& Default();
    static void SetDefaultFileName(const QString& fileName);
    static QString DefaultFileName();

    const QString& FileName() const { return FFileName; }

    // Reads run against a current snapshot.
    TRegistryTree Snapshot();
    // Changes run under the cross-process lock on the freshest state and are
    // written before the call returns; nothing is written when fn throws.
    void Update(const std::function<void(TRegistryTree&)>& fn);

    bool KeyExists(const QString& key);
    std::optional<TRegValue> ReadValue(const QString& key, const QString& name);
    QStringList ValueNames(const QString& key);
    QStringList SubKeyNames(const QString& key);

private:
    struct FileStamp {
        bool Exists = false;
        uint64_t Device = 0, Inode = 0;
        int64_t Size = 0, MTimeNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp ReadStamp() const;
    void RefreshLocked(bool haveFileLock);
    void Save(const TRegistryTree& tree);

    QString FFileName;
    QMutex FLock;
    TRegistryTree FCache;
    FileStamp FStamp;
    bool FLoaded = false;
};

}  // namespace kx
