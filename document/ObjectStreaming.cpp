#include "document/ObjectStreaming.h"

#include "document/KVMain.h"
#include "foundation/QELZip.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <zlib.h>

#include <cmath>

#include <unistd.h>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TEnvelope, TPersistent)

void TEnvelope::DeclareProperties(TPropertyDecl<TEnvelope>& p)
{
    p.Object("Obj", [](TEnvelope& e) { return e.FObj; });
    p.Object("Obj1", [](TEnvelope& e) { return e.FObj1; });
}

bool TUnknownDataFieldList::Add(const QString& Path)
{
    const QString folded = Path.toCaseFolded();
    if (FFolded.contains(folded)) return false;
    FFolded.insert(folded);
    FList << Path;
    return true;
}

void TUnknownDataFieldList::clear()
{
    FList.clear();
    FFolded.clear();
}

TUnknownDataFieldList& UnknownDataFields()
{
    static TUnknownDataFieldList list;
    return list;
}

QStringList& NonFiniteValuesRead()
{
    static QStringList list;
    return list;
}

QStringList& RejectedValuesRead()
{
    static QStringList list;
    return list;
}

void ReportRejectedValues(const QStringList& Lines, const QString& Filename, const QString& FileKind)
{
    constexpr qsizetype shown = 20;
    QString text = QStringLiteral("The %1 \"%2\" holds values this program refuses; each key keeps the value it "
                                  "had before:").arg(FileKind, Filename);
    for (qsizetype i = 0; i < std::min(shown, Lines.size()); ++i) text += QStringLiteral("\n  ") + Lines[i];
    if (Lines.size() > shown) text += QStringLiteral("\n  and %1 more").arg(Lines.size() - shown);
    text += QStringLiteral("\nA save stores the values the keys have now.");
    try {
        axsMessageDlg(text, mtWarning, {mbOK}, 0);
    } catch (const Exception&) {
    }
}

void ReportNonFiniteValues(const QStringList& Lines, const QString& Filename, const QString& FileKind)
{
    constexpr qsizetype shown = 20;
    QString text = QStringLiteral("The %1 \"%2\" holds values that are no number:").arg(FileKind, Filename);
    for (qsizetype i = 0; i < std::min(shown, Lines.size()); ++i) text += QStringLiteral("\n  ") + Lines[i];
    if (Lines.size() > shown) text += QStringLiteral("\n  and %1 more").arg(Lines.size() - shown);
    text += QStringLiteral("\nThe calculation refuses a value that is NaN and a series that holds NaN or INF; enter "
                           "numbers in their place.");
    try {
        axsMessageDlg(text, mtWarning, {mbOK}, 0);
    } catch (const Exception&) {
        // No user interface may be shown: the calculation's refusal says it again.
    }
}

std::function<void(const QString& Caption, const QStringList& Lines)> OnShowUnknownDataFieldsList;

// ---- the tolerant reader ------------------------------------------------------------

void TStreamErrorResistant::ReadComponentRes(TPersistent& Instance)
{
    const int64_t size = ReadResHeader(*this);
    const int64_t start = Position();
    ReadComponent(Instance);
    // The header's size is the object's: an object that ends before it (a list end made
    // of a damaged byte, the rest read as the keys of the objects around it) is damaged,
    // whatever the reading made of the bytes on the way.
    if (Position() - start != size)
        throw EStreamCorrupt(QStringLiteral("The object stream is damaged: its object ends at byte %1 of the %2 bytes "
                                            "of its data")
                                 .arg(Position() - start)
                                 .arg(size));
}

void TStreamErrorResistant::ReadComponent(TPersistent& Instance)
{
    FLatestInstance = &Instance;
    FIgnoredAtItem = -1;
    FKnownKeys.clear();
    TReader reader(*this);
    reader.SetOnError([this](const QString& message) { return ReaderError(message); });
    reader.SetOnNonFinite(OnNonFinite);
    if (OnRejected)
        reader.SetOnRejected([this](const QString& Owner, const QString& Key, const QString& Value, const QString& Reason) {
            // Keys dropped on purpose and the legacy keys stay as quiet as when they were
            // reported as unknown.
            if (QuietKey(Owner + QLatin1Char('.') + Key)) return true;
            QString key = Key;
            key.remove(QStringLiteral("Obj."));
            FillIgnored();
            if (IsIgnored(key)) return true;
            return OnRejected(Owner, Key, Value, Reason);
        });
    FReader = &reader;
    TFinally forget([this] { FReader = nullptr; });
    reader.ReadRootComponent(Instance);
}

void TStreamErrorResistant::FillIgnored()
{
    // Asking walks the whole tree read so far. It is asked again once the reader has
    // made items, but not before they add an eighth to the items of the last time: a
    // stream of many items with a new unknown key each would otherwise cost the
    // square of its items. Every item class names the common legacy keys, so what the
    // newest items may add are only the keys of a class not met before, and missing
    // them costs a line in the report, never data (a key is passed over either way).
    if (FReader && FIgnoredAtItem >= 0) {
        const int64_t added = FReader->ItemsCreated() - FIgnoredAtItem;
        if (added == 0 || (added > 0 && added * 8 < FIgnoredAtItem)) return;
    }
    FIgnoredAtItem = FReader ? FReader->ItemsCreated() : -1;
    FIgnoredProperties.clear();
    if (auto* env = dynamic_cast<TEnvelope*>(FLatestInstance))
        if (auto* legacy = dynamic_cast<IDeprecatedDataPropertiesInterface*>(env->Obj()))
            legacy->GetDeprecatedDataPropertyNames(FIgnoredProperties);
    FIgnoredFolded.clear();
    FIgnoredDistinct.clear();
    for (const QString& ignored : std::as_const(FIgnoredProperties)) {
        const QString folded = ignored.toCaseFolded();
        if (FIgnoredFolded.contains(folded)) continue;
        FIgnoredFolded.insert(folded);
        FIgnoredDistinct << ignored;
    }
}

bool TStreamErrorResistant::IsIgnored(const QString& Key) const
{
    if (FIgnoredFolded.contains(Key.toCaseFolded())) return true;
    for (const QString& ignored : FIgnoredDistinct)
        if (ignored.contains(Key, Qt::CaseSensitive)) return true;
    return false;
}

bool TStreamErrorResistant::QuietKey(const QString& Text)
{
    // Keys that later versions dropped on purpose.
    static const char* const quiet[] = {"TConnectedMarket.MarketType", "HeatBlowOffStrategy",
                                        "CoolingBlowOffStrategy", "UnitTemplate"};
    for (const char* q : quiet)
        if (Text.contains(QLatin1String(q), Qt::CaseInsensitive)) return true;
    return false;
}

bool TStreamErrorResistant::ReaderError(const QString& Message)
{
    static const QString prefix = QStringLiteral("Error reading");
    if (!Message.startsWith(prefix)) return false;
    QString path = Message.mid(prefix.size() + 1);
    const qsizetype colon = path.indexOf(QLatin1Char(':'));
    if (colon >= 0) path.truncate(colon);

    if (QuietKey(Message)) return true;

    // A path listed already stays listed once, whether or not it is a legacy key: the
    // answer is the same without asking the tree again.
    if (UnknownDataFields().Listed(path)) return true;

    QString key = path;
    key.remove(QStringLiteral("Obj."));
    key.remove(QStringLiteral("TEnvelope."));
    if (FKnownKeys.contains(key)) return true;
    FillIgnored();
    if (IsIgnored(key)) {
        FKnownKeys.insert(key);
        return true;
    }
    UnknownDataFields().Add(path);
    return true;
}

// ---- writing ------------------------------------------------------------------------

namespace {

void WriteEnvelope(TStream& Stream, TEnvelope& env)
{
    WriteResource(Stream, env.ClassName(), [&env](TStream& s) {
        TWriter writer(s);
        writer.WriteRootComponent(env);
    });
}

QString FileError(const QString& FileName, const QString& reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, reason);
}

void SaveToFile(const QString& FileName, const TMemoryStream& data, bool KeepBackup)
{
    QSaveFile file(FileName);
    // The new content goes to a temporary file beside the target; the target is
    // replaced only once the whole content is on disk.
    if (!file.open(QIODevice::WriteOnly)) throw EInOutError(FileError(FileName, file.errorString()));
    if (file.write(data.Memory(), data.Size()) != data.Size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw EInOutError(FileError(FileName, reason));
    }
    if (KeepBackup && QFileInfo::exists(FileName)) {
        const QString backup = BackupFileName(FileName);
        QFile::remove(backup);
        // A second name for the old file: the real name keeps it until the rename.
        const QByteArray from = QFile::encodeName(FileName), to = QFile::encodeName(backup);
        if (::link(from.constData(), to.constData()) != 0 && !QFile::copy(FileName, backup)) {
            file.cancelWriting();
            throw EInOutError(FileError(backup, QStringLiteral("The backup could not be made")));
        }
    }
    if (!file.commit()) throw EInOutError(FileError(FileName, file.errorString()));
}

TMemoryStream ReadFileBytes(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    return TMemoryStream(file.readAll());
}

}  // namespace

QString BackupFileName(const QString& FileName)
{
    const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash) return FileName + QStringLiteral(".~");
    return FileName.left(dot) + QStringLiteral(".~") + FileName.mid(dot + 1, 255);
}

void WriteObjectToStream(TStream& Stream, TPersistent& Obj)
{
    TEnvelope env;
    env.SetObj(&Obj);
    WriteEnvelope(Stream, env);
}

void WriteObjectsToStream(TStream& Stream, TPersistent& Tree, TPersistent& Settings)
{
    TEnvelope env;
    env.SetObj(&Tree);
    env.SetObj1(&Settings);
    WriteEnvelope(Stream, env);
}

void WriteObjectToFile(const QString& FileName, TPersistent& Obj, bool KeepBackup)
{
    TMemoryStream data;
    WriteObjectToStream(data, Obj);
    SaveToFile(FileName, data, KeepBackup);
}

void WriteObjectsToFile(const QString& FileName, TPersistent& Tree, TPersistent& Settings, bool KeepBackup)
{
    TMemoryStream data;
    WriteObjectsToStream(data, Tree, Settings);
    SaveToFile(FileName, data, KeepBackup);
}

// ---- reading ------------------------------------------------------------------------

namespace {
// The name of the last item of the tree read so far (pre-order: the one being read).
QString ItemBeingRead(TEnvelope& env)
{
    QString name;
    auto visit = [&name](TKVSubData& n) {
        if (n.BaseData() && !n.BaseData()->GetDataName().isEmpty()) name = n.BaseData()->GetDataName();
    };
    if (auto* node = dynamic_cast<TKVSubData*>(env.Obj())) {
        ForEachNodePreOrder(*node, visit);
    } else if (auto* roots = dynamic_cast<TKVSubDataColl*>(env.Obj())) {
        for (int32_t i = 0; i < roots->Count(); ++i) ForEachNodePreOrder(roots->Items(i), visit);
    }
    return name;
}

// A key as the item's own ("Amount"): the stream's path of a project's node begins with
// "BaseData.", that of an item file with "Obj.BaseData.".
QString KeyOfItem(QString Key)
{
    if (Key.startsWith(QLatin1String("Obj."))) Key.remove(0, 4);
    if (Key.startsWith(QLatin1String("BaseData."))) Key.remove(0, 9);
    return Key;
}

// "Gas purchase: Amount is NaN", "Town: Demands holds 3 values that are NaN or INF".
QString NonFiniteLine(const QString& Item, QString Key, double Value, int64_t Count)
{
    Key = KeyOfItem(Key);
    const QString value = std::isnan(Value) ? QStringLiteral("NaN") : Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const QString text = Count == 1 ? QStringLiteral("%1 is %2").arg(Key, value)
                                    : QStringLiteral("%1 holds %2 values that are NaN or INF").arg(Key).arg(Count);
    return Item.isEmpty() ? text : Item + QStringLiteral(": ") + text;
}

void ReadEnvelope(TStream& Stream, TEnvelope& env, bool Silent)
{
    UnknownDataFields().clear();
    NonFiniteValuesRead().clear();
    RejectedValuesRead().clear();
    {
        // A read is one change of state, not a series of edits: the names the stream sets
        // on its nodes run none of the rename reactions (the other alternatives' copies,
        // the calculation side's references), which would meet a tree half read.
        TFlagScope reading(MainWindowState().LoadDataObjectInProgress, true);
        TStreamErrorResistant reader(Stream);
        reader.OnNonFinite = [&env](const QString& Key, double Value, int64_t Count) {
            QString item = ItemBeingRead(env);
            if (item.isEmpty())
                if (auto* data = dynamic_cast<TKVBaseData*>(env.Obj())) item = data->GetDataName();
            NonFiniteValuesRead() << NonFiniteLine(item, Key, Value, Count);
        };
        reader.OnRejected = [&env](const QString&, const QString& Key, const QString& Value, const QString& Reason) {
            QString item = ItemBeingRead(env);
            if (item.isEmpty())
                if (auto* data = dynamic_cast<TKVBaseData*>(env.Obj())) item = data->GetDataName();
            const QString key = KeyOfItem(Key);
            const QString value = Value.isEmpty() ? QStringLiteral("its value") : Value;
            const QString line = QStringLiteral("%1: %2 is refused (%3)").arg(key, value, Reason);
            RejectedValuesRead() << (item.isEmpty() ? line : item + QStringLiteral(": ") + line);
            return true;
        };
        try {
            reader.ReadComponentRes(env);
        } catch (const EReadError& e) {
            // A value refused: the message names the item it belongs to, the last one
            // the read had reached.
            const QString item = ItemBeingRead(env);
            if (item.isEmpty()) throw;
            throw EReadError(QStringLiteral("%1: %2").arg(item, e.Message()));
        }
    }
    if (!Silent) ShowUnknownDataFields();
}
}  // namespace

void ReadObjectFromStream(TStream& Stream, TPersistent& Obj, bool Silent)
{
    TEnvelope env;
    env.SetObj(&Obj);
    ReadEnvelope(Stream, env, Silent);
}

void ReadObjectsFromStream(TStream& Stream, TPersistent& Tree, TPersistent& Settings, bool Silent)
{
    TEnvelope env;
    env.SetObj(&Tree);
    env.SetObj1(&Settings);
    ReadEnvelope(Stream, env, Silent);
}

void ReadObjectFromFile(const QString& FileName, TPersistent& Obj, bool Silent)
{
    TMemoryStream data = ReadFileBytes(FileName);
    ReadObjectFromStream(data, Obj, Silent);
}

void ReadObjectsFromFile(const QString& FileName, TPersistent& Tree, TPersistent& Settings, bool Silent)
{
    TMemoryStream data = ReadFileBytes(FileName);
    ReadObjectsFromStream(data, Tree, Settings, Silent);
}

namespace {
// Raw inflate (window bits -15) of a stream's bytes from its position, one block of
// input at a time.
class TRawInflate {
public:
    explicit TRawInflate(TStream& Source) : FSource(Source)
    {
        if (inflateInit2(&FZ, -15) != Z_OK) throw EStreamCorrupt(QStringLiteral("Cannot start decompression"));
    }
    ~TRawInflate() { inflateEnd(&FZ); }
    TRawInflate(const TRawInflate&) = delete;
    TRawInflate& operator=(const TRawInflate&) = delete;

    int64_t Read(char* Buffer, int64_t Count)
    {
        if (FEnded || Count <= 0) return 0;
        FZ.next_out = reinterpret_cast<Bytef*>(Buffer);
        FZ.avail_out = uInt(std::min<int64_t>(Count, INT32_MAX));
        while (FZ.avail_out > 0) {
            if (FZ.avail_in == 0 && !FInputEnded) {
                const int64_t n = FSource.Read(FIn, sizeof FIn);
                FInputEnded = n <= 0;
                FZ.next_in = reinterpret_cast<Bytef*>(FIn);
                FZ.avail_in = uInt(std::max<int64_t>(n, 0));
            }
            const int rc = inflate(&FZ, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                FEnded = true;
                break;
            }
            if (rc == Z_BUF_ERROR && FZ.avail_in == 0 && FInputEnded)
                throw EStreamCorrupt(QStringLiteral("Truncated compressed object stream"));
            if (rc != Z_OK && rc != Z_BUF_ERROR) throw EStreamCorrupt(QStringLiteral("Damaged compressed object stream"));
        }
        return int64_t(reinterpret_cast<char*>(FZ.next_out) - Buffer);
    }

private:
    TStream& FSource;
    z_stream FZ{};
    char FIn[1 << 16];
    bool FInputEnded = false;
    bool FEnded = false;
};
}  // namespace

void ReadCompressedObjectsFromStream(TStream& Stream, TPersistent& Tree, TPersistent& Settings, bool Silent)
{
    Stream.SetPosition(0);
    auto inflater = std::make_unique<TRawInflate>(Stream);
    TPullStream plain([&inflater](char* b, int64_t n) { return inflater->Read(b, n); }, MaxObjectStreamSize);
    ReadObjectsFromStream(plain, Tree, Settings, Silent);
}

void ReadObjectFromZipEntry(TZipFile& Zip, int Index, TPersistent& Obj, bool Silent)
{
    std::unique_ptr<TZipEntryStream> entry;
    TZipHeader local;
    Zip.Read(Index, entry, local);
    TPullStream data(
        [&entry](char* Buffer, int64_t Count) -> int64_t {
            const qint64 n = entry->read(Buffer, Count);
            if (n < 0) throw EStreamCorrupt(entry->errorString());
            return n;
        },
        std::min<int64_t>(entry->size(), MaxObjectStreamSize));
    ReadObjectFromStream(data, Obj, true);
    // The object stream may end before the entry does: the rest is unpacked without
    // being kept, so that the entry's CRC and size are checked all the same and a
    // damaged entry is never taken for a sound one.
    entry->Drain();
    if (entry->Failed()) throw EStreamCorrupt(entry->errorString());
    if (!Silent) ShowUnknownDataFields();
}

void ReadCompressedObjectsFromFile(const QString& FileName, TPersistent& Tree, TPersistent& Settings, bool Silent)
{
    TMemoryStream data = ReadFileBytes(FileName);
    ReadCompressedObjectsFromStream(data, Tree, Settings, Silent);
}

void CompressStream(TStream& Source, TStream& Dest)
{
    Source.SetPosition(0);
    QByteArray plain(Source.Size(), Qt::Uninitialized);
    Source.ReadBuffer(plain.data(), plain.size());
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EStreamError(QStringLiteral("Cannot start compression"));
    z.next_in = reinterpret_cast<Bytef*>(plain.data());
    z.avail_in = uInt(plain.size());
    char buf[65536];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = deflate(&z, Z_FINISH);
        Dest.WriteBuffer(buf, int64_t(sizeof buf) - z.avail_out);
    }
    deflateEnd(&z);
}

// ---- the report -----------------------------------------------------------------------

void ShowUnknownDataFields()
{
    if (UnknownDataFields().isEmpty()) return;
    const QString msg =
        QStringLiteral("The project contains data fields unknown to this program. The reason is probably that the "
                       "project has been saved in a newer version of the program.") +
        QLatin1Char('\n') +
        QStringLiteral("The unknown data fields are ignored but there might be some strange looking objects in the "
                       "object list.") +
        QStringLiteral("\n\n") +
        QStringLiteral("Be aware that when saving this project the unknown data fields are lost - also when loading "
                       "it in the right version. To avoid this please use the Save as command") +
        QStringLiteral("\n\n") + QStringLiteral("To view the unknown data fields press Yes");
    const QStringList lines = UnknownDataFields();
    UnknownDataFields().clear();
    if (axsMessageDlg(msg, mtError, {mbYes, mbOK}, 0) == mrYes && OnShowUnknownDataFieldsList)
        OnShowUnknownDataFieldsList(QStringLiteral("Unknown data fields"), lines);
}

}  // namespace kx
