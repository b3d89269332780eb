/*
 * Keeps a tree of keys and typed values in one JSON file that several threads and processes can
 * share. TRegistryTree is the content in memory, looked up without regard to case, and Serialize
 * and Parse carry it to and from the file. TRegistryStore caches one tree with a stamp of the file
 * it came from; its reads take FLock, reload when the stamp has changed and answer from the cache.
 * Update also holds a lock file while it reloads, changes a copy, saves it through WriteWholeFile
 * and only then replaces the cache.
 */
#include "platform/registry/RegistryStore.h"

#include "platform/files/WholeFile.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLockFile>
#include <QtCore/QStandardPaths>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace kx {

namespace {

// Parse refuses a file whose format name or version differs from these, and RefreshLocked then
// treats it as damaged, so changing either one makes existing settings files unusable.
const QLatin1String kFormatName("Kalorimax settings store");
constexpr int kFormatVersion = 1;
const QChar kSep = QLatin1Char('\\');

QString lowerKey(const QString& s) { return s.toLower(); }

QString parentOf(const QString& normalized)
{
    const qsizetype at = normalized.lastIndexOf(kSep);
    return at < 0 ? QString() : normalized.left(at);
}

const char* typeName(TRegDataType t)
{
    switch (t) {
    case TRegDataType::rdString: return "REG_SZ";
    case TRegDataType::rdInteger: return "REG_DWORD";
    case TRegDataType::rdBinary: return "REG_BINARY";
    case TRegDataType::rdUnknown: break;
    }
    return "REG_NONE";
}

QMutex& defaultNameLock()
{
    static QMutex lock;
    return lock;
}

QString& defaultNameOverride()
{
    static QString name;
    return name;
}

}  // namespace

TRegValue TRegValue::FromString(const QString& name, const QString& text)
{
    TRegValue v;
    v.Name = name;
    v.DataType = TRegDataType::rdString;
    v.Text = text;
    return v;
}

TRegValue TRegValue::FromInteger(const QString& name, int32_t number)
{
    TRegValue v;
    v.Name = name;
    v.DataType = TRegDataType::rdInteger;
    v.Number = number;
    return v;
}

TRegValue TRegValue::FromBinary(const QString& name, const QByteArray& bytes)
{
    TRegValue v;
    v.Name = name;
    v.DataType = TRegDataType::rdBinary;
    v.Binary = bytes;
    return v;
}

// ---------------------------------------------------------------------------

QString TRegistryTree::NormalizePath(const QString& path)
{
    // Empty parts are dropped: "\A\\B\" becomes "A\B", while "" and "\" both become the empty
    // path, which stands for the root.
    return path.split(kSep, Qt::SkipEmptyParts).join(kSep);
}

TRegistryTree::Key* TRegistryTree::FindKey(const QString& key)
{
    auto it = FKeys.find(lowerKey(NormalizePath(key)));
    return it == FKeys.end() ? nullptr : &it->second;
}

const TRegistryTree::Key* TRegistryTree::FindKey(const QString& key) const
{
    auto it = FKeys.find(lowerKey(NormalizePath(key)));
    return it == FKeys.end() ? nullptr : &it->second;
}

// Finds the key or creates it together with its missing parents. The path must already be
// normalized.
TRegistryTree::Key& TRegistryTree::EnsureKey(const QString& normalized)
{
    const QString lower = lowerKey(normalized);
    auto it = FKeys.find(lower);
    if (it != FKeys.end())
        return it->second;
    // The parent comes first because its stored spelling is read below; the recursion ends at the
    // empty root path.
    if (!normalized.isEmpty())
        EnsureKey(parentOf(normalized));
    Key& k = FKeys[lower];
    // Keep the parent's spelling for the leading segments.
    const QString parent = parentOf(normalized);
    const auto p = FKeys.find(lowerKey(parent));
    const QString leaf = normalized.mid(parent.isEmpty() ? 0 : parent.size() + 1);
    // With "Software\Foo" present, asking for "SOFTWARE\foo\Bar" stores the path
    // "Software\Foo\Bar" under the lookup key "software\foo\bar".
    k.Path = parent.isEmpty() ? leaf : p->second.Path + kSep + leaf;
    return k;
}

bool TRegistryTree::KeyExists(const QString& key) const
{
    return NormalizePath(key).isEmpty() || FindKey(key) != nullptr;
}

void TRegistryTree::CreateKey(const QString& key)
{
    EnsureKey(NormalizePath(key));
}

bool TRegistryTree::DeleteKey(const QString& key)
{
    const QString lower = lowerKey(NormalizePath(key));
    if (lower.isEmpty()) {
        const bool had = !FKeys.empty();
        FKeys.clear();
        return had;
    }
    auto it = FKeys.find(lower);
    if (it == FKeys.end())
        return false;
    const QString prefix = lower + kSep;
    it = FKeys.erase(it);
    while (it != FKeys.end() && it->first.startsWith(prefix))
        it = FKeys.erase(it);
    return true;
}

// The pointer leads into the tree's own value list, so it must not be kept across a change to the
// tree. A missing key and a missing value both give nullptr.
const TRegValue* TRegistryTree::FindValue(const QString& key, const QString& name) const
{
    const Key* k = FindKey(key);
    if (!k)
        return nullptr;
    for (const TRegValue& v : k->Values)
        if (v.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

void TRegistryTree::SetValue(const QString& key, const TRegValue& value)
{
    Key& k = EnsureKey(NormalizePath(key));
    for (TRegValue& v : k.Values) {
        if (v.Name.compare(value.Name, Qt::CaseInsensitive) == 0) {
            // An existing value takes the new type and data but keeps its place and the first
            // spelling of its name.
            const QString spelling = v.Name;
            v = value;
            v.Name = spelling;
            return;
        }
    }
    k.Values.push_back(value);
}

bool TRegistryTree::DeleteValue(const QString& key, const QString& name)
{
    Key* k = FindKey(key);
    if (!k)
        return false;
    for (auto it = k->Values.begin(); it != k->Values.end(); ++it) {
        if (it->Name.compare(name, Qt::CaseInsensitive) == 0) {
            k->Values.erase(it);
            return true;
        }
    }
    return false;
}

QStringList TRegistryTree::ValueNames(const QString& key) const
{
    QStringList names;
    if (const Key* k = FindKey(key))
        for (const TRegValue& v : k->Values)
            names << v.Name;
    return names;
}

QStringList TRegistryTree::SubKeyNames(const QString& key) const
{
    const QString lower = lowerKey(NormalizePath(key));
    // The trailing separator keeps siblings out: listing "a" looks for "a\", which "ab" does not
    // match. For the root the prefix is empty and matches every entry.
    const QString prefix = lower.isEmpty() ? QString() : lower + kSep;
    QStringList names;
    for (auto it = FKeys.lower_bound(prefix); it != FKeys.end(); ++it) {
        if (!it->first.startsWith(prefix))
            break;
        // "software\foo" under "software\" leaves "foo", a direct child; "foo\bar" still holds a
        // separator and is skipped. An empty rest is the root's own entry. The name is cut from
        // the stored Path to give the original spelling.
        const QString rest = it->first.mid(prefix.size());
        if (!rest.isEmpty() && !rest.contains(kSep))
            names << it->second.Path.mid(it->second.Path.size() - rest.size());
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QByteArray TRegistryTree::Serialize() const
{
    QJsonArray keys;
    for (const auto& [lower, key] : FKeys) {
        if (lower.isEmpty() && key.Values.empty())
            continue;
        QJsonArray values;
        for (const TRegValue& v : key.Values) {
            QJsonObject o{{"name", v.Name}, {"type", QLatin1String(typeName(v.DataType))}};
            switch (v.DataType) {
            case TRegDataType::rdString: o["data"] = v.Text; break;
            case TRegDataType::rdInteger: o["data"] = double(v.Number); break;
            case TRegDataType::rdBinary: o["data"] = QString::fromLatin1(v.Binary.toHex()); break;
            case TRegDataType::rdUnknown: break;
            }
            values.append(o);
        }
        keys.append(QJsonObject{{"path", key.Path}, {"values", values}});
    }
    QJsonObject root{{"format", kFormatName}, {"version", kFormatVersion}, {"keys", keys}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// An incomplete key or invalid value raises ERegistryException instead of being dropped, because
// the next save would write the reduced tree over the file. The messages are fragments that
// RefreshLocked puts into a full sentence.
TRegistryTree TRegistryTree::Parse(const QByteArray& bytes)
{
    TRegistryTree tree;
    // A file that is empty or holds only white space is an empty store, not a damaged one.
    if (bytes.trimmed().isEmpty())
        return tree;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (doc.isNull())
        throw ERegistryException(QStringLiteral("not readable (%1 at byte %2)")
                                     .arg(err.errorString()).arg(err.offset));
    const QJsonObject root = doc.object();
    if (root.value("format").toString() != kFormatName)
        throw ERegistryException(QStringLiteral("not a settings store"));
    if (root.value("version").toInt() != kFormatVersion)
        throw ERegistryException(QStringLiteral("unknown version %1").arg(root.value("version").toInt()));
    for (const QJsonValue& kv : root.value("keys").toArray()) {
        const QJsonObject ko = kv.toObject();
        if (!ko.value("path").isString() || !ko.value("values").isArray())
            throw ERegistryException(QStringLiteral("a key entry is incomplete"));
        const QString path = NormalizePath(ko.value("path").toString());
        // Done even when the value list is empty, so that keys without values survive a save and a
        // load.
        tree.EnsureKey(path);
        for (const QJsonValue& vv : ko.value("values").toArray()) {
            const QJsonObject vo = vv.toObject();
            const QString name = vo.value("name").toString();
            const QString type = vo.value("type").toString();
            const QJsonValue data = vo.value("data");
            if (type == QLatin1String("REG_SZ") && data.isString()) {
                tree.SetValue(path, TRegValue::FromString(name, data.toString()));
            } else if (type == QLatin1String("REG_DWORD") && data.isDouble()) {
                const double d = data.toDouble();
                // 1.5 and 2147483648 are refused, -2147483648 is accepted; what passes converts to
                // int32_t without change.
                if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
                    throw ERegistryException(QStringLiteral("the number of value \"%1\" is out of range").arg(name));
                tree.SetValue(path, TRegValue::FromInteger(name, int32_t(d)));
            } else if (type == QLatin1String("REG_BINARY") && data.isString()) {
                const QByteArray hex = data.toString().toLatin1();
                const QByteArray raw = QByteArray::fromHex(hex);
                // fromHex skips characters that are no hex digits, so the bytes are encoded again
                // and compared: "0aZZ" decodes to one byte, gives "0a" and is refused. Capital
                // digits are accepted.
                if (raw.toHex() != hex.toLower())
                    throw ERegistryException(QStringLiteral("the bytes of value \"%1\" are damaged").arg(name));
                tree.SetValue(path, TRegValue::FromBinary(name, raw));
            } else {
                throw ERegistryException(QStringLiteral("value \"%1\" has no valid type and data").arg(name));
            }
        }
    }
    return tree;
}

// ---------------------------------------------------------------------------

TRegistryStore::TRegistryStore(QString fileName) : FFileName(std::move(fileName)) {}

QString TRegistryStore::DefaultFileName()
{
    QMutexLocker locker(&defaultNameLock());
    if (!defaultNameOverride().isEmpty())
        return defaultNameOverride();
    const QString env = qEnvironmentVariable("KX_SETTINGS_FILE");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/QEL/settings.kxreg");
}

// An empty name takes the override away again. A store already obtained from Default keeps its own
// file.
void TRegistryStore::SetDefaultFileName(const QString& fileName)
{
    QMutexLocker locker(&defaultNameLock());
    defaultNameOverride() = fileName;
}

TRegistryStore& TRegistryStore::Default()
{
    // One store per file name, so a test that points the default elsewhere
    // gets a fresh cache for that file.
    static QMutex lock;
    static std::map<QString, std::unique_ptr<TRegistryStore>> stores;
    // Called before the lock is taken, so this lock and the one inside DefaultFileName are never
    // held together.
    const QString name = DefaultFileName();
    QMutexLocker locker(&lock);
    auto& slot = stores[name];
    if (!slot)
        slot = std::make_unique<TRegistryStore>(name);
    return *slot;
}

TRegistryStore::FileStamp TRegistryStore::ReadStamp() const
{
    FileStamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(FFileName).constData(), &st) != 0)
        return s;
    s.Exists = true;
    s.Device = uint64_t(st.st_dev);
    s.Inode = uint64_t(st.st_ino);
    s.Size = int64_t(st.st_size);
    s.MTimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

// Called with FLock held. Brings FCache up to the file's current content. A file
// that cannot be parsed is renamed aside (under the file lock, so that only one
// process does it) and reported; the store then starts empty.
void TRegistryStore::RefreshLocked(bool haveFileLock)
{
    // The stamp is taken before the content is read. If the file is replaced in between, the
    // cached stamp is the older one and the next call reads again; the other way round, old
    // content could pass as current.
    const FileStamp stamp = ReadStamp();
    if (FLoaded && stamp == FStamp)
        return;
    if (!stamp.Exists) {
        FCache = TRegistryTree();
        FStamp = stamp;
        FLoaded = true;
        return;
    }
    QFile f(FFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw ERegistryException(QStringLiteral("The settings file \"%1\" cannot be read: %2")
                                     .arg(FFileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    f.close();
    try {
        FCache = TRegistryTree::Parse(bytes);
        FStamp = stamp;
        FLoaded = true;
    } catch (const ERegistryException& e) {
        // This read ran without the lock file, so nothing is moved yet: the lock is requested and
        // the file read again. FLoaded is cleared so that the stamp check cannot skip that read.
        if (!haveFileLock) {
            QLockFile lock(FFileName + QStringLiteral(".lock"));
            lock.lock();
            FLoaded = false;
            RefreshLocked(true);
            return;
        }
        if (ReadStamp() != stamp) {  // replaced meanwhile by a sound file
            FLoaded = false;
            RefreshLocked(true);
            return;
        }
        const QString aside = FFileName + QStringLiteral(".damaged-")
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        const bool moved = QFile::rename(FFileName, aside);
        FCache = TRegistryTree();
        FStamp = ReadStamp();
        // After a successful move the empty tree counts as loaded, so the damage is reported once
        // and later calls work. If the move failed, later calls read the file and fail again while
        // it stays damaged, which also keeps Update from saving over it.
        FLoaded = moved;
        if (!moved)
            throw ERegistryException(QStringLiteral("The settings file \"%1\" is damaged (%2) and could not be "
                                                    "moved aside; no setting can be read or written until it "
                                                    "is repaired or removed.")
                                         .arg(FFileName, e.Message()));
        throw ERegistryException(QStringLiteral("The settings file \"%1\" is damaged (%2). It was kept as \"%3\"; "
                                                "the settings start empty.")
                                     .arg(FFileName, e.Message(), aside));
    }
}

void TRegistryStore::Save(const TRegistryTree& tree)
{
    const QFileInfo info(FFileName);
    if (!QDir().mkpath(info.absolutePath()))
        throw ERegistryException(QStringLiteral("The settings folder \"%1\" cannot be created")
                                     .arg(info.absolutePath()));
    const bool existed = info.exists();
    try {
        // The new content replaces the file by a rename, so readers, which normally take no lock
        // file, see either the old or the new content whole.
        WriteWholeFile(FFileName, tree.Serialize());
    } catch (const EWholeFileError& e) {
        throw ERegistryException(QStringLiteral("The settings file \"%1\" cannot be written: %2").arg(FFileName, e.Reason()));
    }
    if (!existed)
        QFile::setPermissions(FFileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TRegistryTree TRegistryStore::Snapshot()
{
    QMutexLocker locker(&FLock);
    RefreshLocked(false);
    return FCache;
}

// Two locks are held throughout: FLock against other threads using this store, the lock file
// against other processes. fn runs under both, so it must work on the tree it is given and not
// call this store.
void TRegistryStore::Update(const std::function<void(TRegistryTree&)>& fn)
{
    QMutexLocker locker(&FLock);
    const QFileInfo info(FFileName);
    // The lock file lies in this folder, so the folder has to exist before locking.
    QDir().mkpath(info.absolutePath());
    QLockFile lock(FFileName + QStringLiteral(".lock"));
    if (!lock.lock())
        throw ERegistryException(QStringLiteral("The settings file \"%1\" cannot be locked").arg(FFileName));
    // Picks up what other processes have saved since, so that their changes are not overwritten
    // from an old cache.
    RefreshLocked(true);
    // The work is done on a copy: when fn or Save throws, FCache still holds the content loaded
    // from the file.
    TRegistryTree next = FCache;
    fn(next);
    Save(next);
    FCache = std::move(next);
    // Read while the lock file is still held, so the stamp belongs to the file just saved and the
    // next read needs no reload.
    FStamp = ReadStamp();
    FLoaded = true;
}

bool TRegistryStore::KeyExists(const QString& key)
{
    QMutexLocker locker(&FLock);
    RefreshLocked(false);
    return FCache.KeyExists(key);
}

std::optional<TRegValue> TRegistryStore::ReadValue(const QString& key, const QString& name)
{
    QMutexLocker locker(&FLock);
    RefreshLocked(false);
    const TRegValue* v = FCache.FindValue(key, name);
    // The value is copied out because FCache may change as soon as FLock is released.
    return v ? std::optional<TRegValue>(*v) : std::nullopt;
}

QStringList TRegistryStore::ValueNames(const QString& key)
{
    QMutexLocker locker(&FLock);
    RefreshLocked(false);
    return FCache.ValueNames(key);
}

QStringList TRegistryStore::SubKeyNames(const QString& key)
{
    QMutexLocker locker(&FLock);
    RefreshLocked(false);
    return FCache.SubKeyNames(key);
}

}  // namespace kx
