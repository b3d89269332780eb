// The project file: the zip container ("*.kxpx", "*.kmpx"), the older binary container
// ("*.kxp", "*.kmp": magic 311077 and sized blocks) and the single-stream form. Saves are
// written to a temporary file that replaces the project only when complete.
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ObjectStreaming.h"
#include "document/ProjectIDData.h"
#include "document/Setting.h"
#include "document/ZipEntryList.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELZip.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/SysUtils.h"
#include "platform/stream/Streams.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>


namespace kx {

namespace {

constexpr int32_t BinaryMagic = 311077;
const QString SettingsEntry = QStringLiteral("settings.dfm");

TProjectID* ProjectIDOf(TKVMain* m) { return m ? dynamic_cast<TProjectID*>(m->GetDataLevel0(100)) : nullptr; }

bool IsZipName(const QString& Filename)
{
    return Filename.endsWith(QLatin1Char('x'), Qt::CaseInsensitive) ||
           Filename.endsWith(QStringLiteral("kxpxtmp"), Qt::CaseInsensitive);
}

void PrepareSettingsForSave(TSettings& s, bool appendLog)
{
    s.SaveLanguage = QStringLiteral("Eng");
    if (TKVMain* cur = CurrentKVMain()) s.AutoCalc = cur->FUpdateAutomatic;
    s.SaveVersion = s.ProductVersion();
    if (appendLog && !s.SaveVersionLog.contains(s.SaveVersion))
        s.SaveVersionLog += QLatin1Char(';') + s.SaveVersion;
}

void SetCalcDoneFromChanges(TKVMain* m)
{
    if (TProjectID* pid = ProjectIDOf(m)) pid->SetCalcDone(!m->CalcDataChanged());
}

// Room, when given, is a buffer the stream is written into from its start.
QByteArray TreeStreamBytes(TKVMain& m, QByteArray Room = {})
{
    TMemoryStream ms(std::move(Room));
    ms.SetSize(0);
    WriteObjectToStream(ms, m.Root());
    return ms.Bytes();
}

QByteArray RoomFor(TZipFile&, int32_t) { return {}; }
QByteArray RoomFor(TZipEntryList& Entries, int32_t Index) { return Entries.TakeRoom(Index); }

void AppendInt32(QByteArray& out, int32_t v)
{
    const uint32_t u = uint32_t(v);
    const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
    out.append(b, 4);
}

int32_t ReadInt32(const QByteArray& data, qsizetype& pos)
{
    if (pos + 4 > data.size()) throw EReadError(QStringLiteral("Stream read error"));
    const auto* p = reinterpret_cast<const uint8_t*>(data.constData() + pos);
    pos += 4;
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

// A block of the binary container; a length outside the file is damage, not a request
// to read past its end.
QByteArray ReadBlock(const QByteArray& data, qsizetype& pos)
{
    const int32_t len = ReadInt32(data, pos);
    if (len < 0 || len > data.size() - pos) throw EReadError(QStringLiteral("Stream read error"));
    QByteArray b = data.mid(pos, len);
    pos += len;
    return b;
}

void ReadTreeBytes(const QByteArray& bytes, TKVMain& m, bool Silent)
{
    TMemoryStream ms(bytes);
    ReadObjectFromStream(ms, m.Root(), Silent);
}

void ReadEntryObject(TZipFile& Zip, const QString& Name, TPersistent& Obj, bool Silent)
{
    const int i = Zip.IndexOf(Name);
    if (i < 0) throw EZipException(QStringLiteral("The specified file was not found: %1").arg(Name));
    ReadObjectFromZipEntry(Zip, i, Obj, Silent);
}

// The diagram data of an alternative is readied for streaming around each write of its
// tree and put back afterwards, also when the write fails.
template <class F>
void WriteWithGraphicsReady(TKVMain& M, F&& Write)
{
    if (NeighbourServices().GraphicalBeforeSave) NeighbourServices().GraphicalBeforeSave(M);
    TryFinally(Write, [&M] {
        if (NeighbourServices().GraphicalAfterSave) NeighbourServices().GraphicalAfterSave(M);
    });
}

const QString ProjectLoadKey = QStringLiteral("ProjectLoad");

// The load's progress under "ProjectLoad"; the key is opened (and closed at the end)
// here unless the caller has it open already.
class TLoadStatus {
public:
    explicit TLoadStatus(const QString& Filename) : FStatus(GetStatusMsg())
    {
        QString name = KXAppContext().GetProjectFileName();
        if (name.isEmpty()) name = QFileInfo(Filename).fileName();
        LoadText = QStringLiteral("Is loading data: ") + name;
        FOwn = !FStatus->Items().contains(ProjectLoadKey);
        if (FOwn) FStatus->QueueStatus(ProjectLoadKey, LoadText, QString());
        Show(0, LoadText);
    }
    ~TLoadStatus()
    {
        if (FOwn) FStatus->FreeStatus(ProjectLoadKey);
    }
    TLoadStatus(const TLoadStatus&) = delete;
    TLoadStatus& operator=(const TLoadStatus&) = delete;

    void Show(int32_t Progress, const QString& Text) { FStatus->UpdateStatusProgress(ProjectLoadKey, Progress, Text); }
    QString AlternativeText(int32_t I, int32_t Last) const
    {
        return LoadText + QStringLiteral("  Alternative %1 out of %2").arg(I).arg(Last);
    }
    // Fewer texts when the user asked for the minimal status quantity.
    static bool Detailed() { return StatusQuantityBelow(KXAppContext().StatusQuantity(), sqMinimal); }

    QString LoadText;

private:
    TStatusMsg* FStatus;
    bool FOwn = false;
};

// The project-file backup name: ".~" before the extension.
QString ProjectBackupName(const QString& Filename) { return BackupFileName(Filename); }

// The previous content stays under the backup name (a second link to it, else a copy);
// the project name is then replaced in one rename. Without that copy the save stops and
// the project stays as it was.
void KeepPreviousContent(TWholeFileWriter& out, const QString& Filename)
{
    try {
        KeepPreviousFile(Filename, ProjectBackupName(Filename));
    } catch (const Exception&) {
        out.Cancel();
        throw;
    }
}

// The entries written as a zip archive to the writer's file; a write the archive failed
// with its own words is said with the file's name and the system's reason.
template <class F>
void WriteArchive(TWholeFileWriter& Out, F&& Entries)
{
    try {
        TZipFile zip;
        zip.Open(&Out.Device(), zmWrite);
        Entries(zip);
        zip.Close();
    } catch (const EZipException&) {
        Out.RaiseFailure();
        throw;
    }
}

// The archive's directory could not be read: the file is no complete zip archive.
class EProjectArchiveUnreadable : public EZipException {
public:
    using EZipException::EZipException;
};

void OpenProjectArchive(TZipFile& Zip, const QString& Filename)
{
    try {
        Zip.Open(Filename, zmRead);
    } catch (const EZipException& e) {
        throw EProjectArchiveUnreadable(e.Message());
    }
}

// A file whose structure cannot be read is damaged; only other failures may come from
// data of a newer program. The message's first line is the error; "|" in the stored
// text separates it from the hint, which goes on a line of its own.
void ReportLoadError(const std::exception& e, const QString& Filename)
{
    const auto* own = dynamic_cast<const Exception*>(&e);
    const QString text = own ? own->Message() : QString::fromLocal8Bit(e.what());
    QString hint;
    // What the file is, before what the reader met in it: one that cannot be opened,
    // an empty one, or no archive at all is not a damaged project.
    QFile probe(Filename);
    const bool opened = probe.open(QIODevice::ReadOnly);
    const QByteArray start = opened ? probe.read(4) : QByteArray();
    if (!opened)
        hint = QStringLiteral("The project file \"%1\" cannot be opened: %2.").arg(Filename, probe.errorString());
    else if (start.isEmpty())
        hint = QStringLiteral("The project file \"%1\" is damaged: it is empty.").arg(Filename);
    else if (IsZipName(Filename) && !QByteArrayLiteral("PK\x03\x04").startsWith(start))
        hint = QStringLiteral("The file \"%1\" is not a Kalorimax project: it is no zip archive.").arg(Filename);
    else if (dynamic_cast<const EProjectArchiveUnreadable*>(&e))
        hint = QStringLiteral("The project file \"%1\" is damaged: it is not a complete zip archive (it may have "
                              "been cut short while it was copied or saved).")
                   .arg(Filename);
    else if (dynamic_cast<const EZipException*>(&e) || dynamic_cast<const EStreamError*>(&e))
        hint = QStringLiteral("The project file \"%1\" is damaged: its data cannot be read.").arg(Filename);
    else
        hint = QStringLiteral("You are probably trying to open a project saved by a newer version of Kalorimax. "
                              "Update Kalorimax and try to open again.");
    axsShowMessage(QStringLiteral("Error: %1 when loading project.").arg(text) + QLatin1Char('\n') + hint);
}

bool AsciiCaseEqual(const QString& a, const QString& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'A' && x <= 'Z') x = char16_t(x + ('a' - 'A'));
        if (y >= 'A' && y <= 'Z') y = char16_t(y + ('a' - 'A'));
        if (x != y) return false;
    }
    return true;
}

}  // namespace

int TZipEntryList::IndexOf(const QString& Name) const
{
    for (qsizetype i = 0; i < Entries.size(); ++i)
        if (AsciiCaseEqual(Entries[i].Name, Name)) return int(i);
    return -1;
}

void TZipEntryList::Add(const QByteArray& Data, const QString& Name, uint16_t Compression)
{
    Entries.append(TZipEntryBytes{Name, Data, Compression});
}

QByteArray TZipEntryList::TakeRoom(int32_t Index)
{
    return Index >= 0 && Index < Room.size() ? std::exchange(Room[Index], QByteArray()) : QByteArray();
}

void TZipEntryList::WriteTo(TZipFile& Zip) const
{
    if (ZipDateTime) Zip.FixEntryDateTime(*ZipDateTime);
    for (const TZipEntryBytes& e : Entries) Zip.Add(e.Data, e.Name, e.Compression);
}

void WriteZipEntriesToFile(const QString& Filename, const TZipEntryList& Entries)
{
    TWholeFileWriter out(Filename);
    WriteArchive(out, [&](TZipFile& zip) { Entries.WriteTo(zip); });
    out.Commit();
}

namespace {
template <class TArchive>
void SaveAlternativeTo(TKVMain& self, TArchive& zipFile, int32_t myNdx)
{
    TKVMain* cur = CurrentKVMain();
    if (!cur) cur = &self;
    TProjectID* pid = ProjectIDOf(cur);
    if (pid) pid->SetCalcDone(!cur->CalcDataChanged());
    const bool stored = pid ? pid->StoreProjMetaInfo : true;
    if (pid) pid->StoreProjMetaInfo = false;
    TFinally restore([pid, stored] {
        if (pid) pid->StoreProjMetaInfo = stored;
    });
    if (myNdx == 0) {
        // The meta information is a summary; a project is saved without it rather than not at all.
        try {
            self.RootDataRegister().FillMetaInformation();
            if (pid) AddMetaInformationToZip(zipFile, pid->ProjMetaInfo());
        } catch (const std::exception&) {
        }
    }
    WriteWithGraphicsReady(*cur, [&] {
        const QByteArray tree = TreeStreamBytes(*cur, RoomFor(zipFile, myNdx));
        zipFile.Add(tree, QString::asprintf("KVMains/%.3d.dfm", int(myNdx)), zcStored);
    });
}
}  // namespace

void TKVMain::SaveToZip(TZipFile& zipFile, int32_t myNdx) { SaveAlternativeTo(*this, zipFile, myNdx); }

void TKVMain::SaveToZip(TZipEntryList& Entries, int32_t myNdx) { SaveAlternativeTo(*this, Entries, myNdx); }

bool TKVMain::LoadSingle(const QString& Filename, TSettings* SettingsToUse, bool Silent)
{
    TSettings& settings = SettingsToUse ? *SettingsToUse : *Settings();
    ClearSingleData();
    settings.ClearSettings();
    try {
        if (Filename.endsWith(QLatin1Char('x'), Qt::CaseInsensitive)) {
            TZipFile zip;
            OpenProjectArchive(zip, Filename);
            ReadEntryObject(zip, SettingsEntry, settings, Silent);
            ReadEntryObject(zip, QStringLiteral("KVMains/000.dfm"), Root(), Silent);
            if (TProjectID* pid = ProjectIDOf(this); pid && zip.IndexOf(QStringLiteral("MetaInformation.json")) >= 0)
                ReadMetaInformationFromZip(zip, pid->ProjMetaInfo(), false);
            zip.Close();
        } else {
            QFile f(Filename);
            if (!f.open(QIODevice::ReadOnly))
                throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(Filename, f.errorString()));
            const QByteArray data = f.readAll();
            TMemoryStream ms(data);
            if (data.startsWith(QByteArray("\xFF\x0A\x00T", 4)))
                ReadObjectsFromStream(ms, Root(), settings, Silent);
            else
                ReadCompressedObjectsFromStream(ms, Root(), settings, Silent);
        }
        // The identification read is this alternative's, whichever is current.
        if (TProjectID* pid = ProjectIDOf(this)) {
            pid->SetCalcDone(settings.CalcDone);
            if (settings.CalcDone) {
                ResetDataChanged();
                ResetCalcDataChanged();
            } else {
                pid->SetCalcChanged(true);
            }
        }
    } catch (const EAbort&) {
        ClearSingleData();
        throw;
    } catch (const std::exception& e) {
        ClearSingleData();
        ReportLoadError(e, Filename);
        throw EAbort();
    }
    return true;
}

void TKVMain::SaveSingle(const QString& Filename, bool forBackup)
{
    TSettings& settings = *Settings();
    PrepareSettingsForSave(settings, false);
    SetCalcDoneFromChanges(this);
    if (Filename.endsWith(QLatin1Char('x'), Qt::CaseInsensitive)) {
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(this);
        TWholeFileWriter out(Filename);
        WriteArchive(out, [&](TZipFile& zip) {
            SaveToZip(zip, 0);
            TMemoryStream ms;
            WriteObjectToStream(ms, settings);
            zip.Add(ms.Bytes(), SettingsEntry, zcStored);
        });
        out.Commit();
    } else {
        // The diagram data readied is that of the tree written.
        WriteWithGraphicsReady(*this, [&] {
            if (!forBackup && KVMainHooks().TradingIsMainApplication && KVMainHooks().TradingIsMainApplication() &&
                KVMainHooks().TradingProjectSaved)
                KVMainHooks().TradingProjectSaved(Filename);
            WriteObjectsToFile(Filename, Root(), settings, false);
        });
    }
}

bool TKVMain::LoadSingleFromStream(TStream& Stream)
{
    ClearSingleData();
    Settings()->ClearSettings();
    ReadObjectsFromStream(Stream, Root(), *Settings(), false);
    return true;
}

void TKVMain::SaveSingleToStream(TStream& Stream)
{
    PrepareSettingsForSave(*Settings(), false);
    SetCalcDoneFromChanges(this);
    WriteWithGraphicsReady(*this, [&] { WriteObjectsToStream(Stream, Root(), *Settings()); });
}

std::vector<TKeptResultWriter>& KeptResultWriters()
{
    static std::vector<TKeptResultWriter> writers;
    return writers;
}

namespace {
QString KeptResultsFolder(int32_t Alternative) { return QString::asprintf("Results/%.3d/", int(Alternative)); }

// Each calculated alternative's kept results; a writer that fails keeps nothing (the
// report then calculates again), the project is saved all the same.
void AddKeptResults(TKVMainList& List, TZipEntryList& Entries)
{
    TCurrentKVMainGuard guard;
    for (int32_t i = 0; i < List.Count(); ++i) {
        TKVMain* alt = List.Items(i);
        if (alt->CalcDataChanged()) continue;
        SetCurrentKVMain(alt);
        for (const TKeptResultWriter& w : KeptResultWriters()) {
            QByteArray bytes;
            try {
                bytes = w.Make(*alt);
            } catch (const std::exception&) {
                bytes.clear();
            }
            if (!bytes.isEmpty()) Entries.Add(bytes, KeptResultsFolder(i) + w.Name, zcDeflate);
        }
    }
}

// The kept results of alternative Index, when the file has them; an entry that cannot
// be read is left out.
void ReadKeptResults(TZipFile& Zip, const QStringList& Names, int32_t Index, TKVMain& Alt)
{
    Alt.KeptResults().clear();
    const QString folder = KeptResultsFolder(Index);
    for (int e = 0; e < Names.size(); ++e) {
        if (!Names[e].startsWith(folder) || Names[e].size() == folder.size()) continue;
        try {
            QByteArray bytes;
            Zip.Read(e, bytes);
            Alt.KeptResults().insert(Names[e].mid(folder.size()), bytes);
        } catch (const std::exception&) {
            Alt.KeptResults().remove(Names[e].mid(folder.size()));
        }
    }
}
}  // namespace

void TKVMainList::ArchiveEntries(TSettings& settings, TZipEntryList& entries)
{
    TCurrentKVMainGuard guard;
    for (int32_t i = 0; i < Count(); ++i) {
        SetCurrentKVMain(Items(i));
        Items(i)->SaveToZip(entries, i);
    }
    TMemoryStream ms;
    WriteObjectToStream(ms, settings);
    entries.Add(ms.Bytes(), SettingsEntry, zcStored);
}

void TKVMainList::BackupEntries(TZipEntryList& entries)
{
    // The time of the tree read; the writer thread converts no local time.
    entries.ZipDateTime =
        DateTimeToZipDateTime(QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::LocalTime));
    PrepareSettingsForSave(*Settings(), true);
    ArchiveEntries(*Settings(), entries);
}

void TKVMainList::Save(const QString& Filename, bool forBackup)
{
    // One file written at a time, and a backup's failure shown before the save's own.
    if (!forBackup) FinishBackupWrite();
    const bool exists = QFileInfo::exists(Filename);
    if (!forBackup && exists && QFileInfo(Filename).suffix().contains(QLatin1Char('~'))) {
        // A ".~" copy is never written over: the user picks another name instead.
        if (KVMainHooks().SaveProjectAs) {
            KVMainHooks().SaveProjectAs();
            return;
        }
        throw EInOutError(QStringLiteral("\"%1\" is a backup copy; save the project under another name.")
                              .arg(Filename));
    }
    TSettings& settings = *Settings();
    PrepareSettingsForSave(settings, true);
    {
        TCurrentKVMainGuard guard;
        TWholeFileWriter out(Filename);
        if (IsZipName(Filename)) {
            TZipEntryList entries;
            ArchiveEntries(settings, entries);
            if (!forBackup) AddKeptResults(*this, entries);
            WriteArchive(out, [&](TZipFile& zip) { entries.WriteTo(zip); });
        } else {
            QList<QByteArray> trees;
            for (int32_t i = 0; i < Count(); ++i) {
                SetCurrentKVMain(Items(i));
                SetCalcDoneFromChanges(Items(i));
                WriteWithGraphicsReady(*Items(i), [&] { trees << TreeStreamBytes(*Items(i)); });
            }
            TMemoryStream ms;
            WriteObjectToStream(ms, settings);
            QByteArray data;
            AppendInt32(data, BinaryMagic);
            AppendInt32(data, int32_t(ms.Bytes().size()));
            data += ms.Bytes();
            AppendInt32(data, int32_t(trees.size()));
            for (const QByteArray& t : trees) {
                AppendInt32(data, int32_t(t.size()));
                data += t;
            }
            out.Write(data);
        }
        // Complete on the disk before the previous content gets its backup name.
        out.Finish();
        if (!forBackup && exists) KeepPreviousContent(out, Filename);
        out.PutInPlace();
    }
    if (!forBackup) {
        FCurFilename = Filename;
        FUnknownDataFieldsRead.clear();
        ResetDataChanged();
        ResetCalcDataChanged();
    }
}

void TKVMainList::KeepUnknownDataFields(bool Silent)
{
    FNonFiniteValuesRead << NonFiniteValuesRead();
    NonFiniteValuesRead().clear();
    FRejectedValuesRead << kx::RejectedValuesRead();
    kx::RejectedValuesRead().clear();
    for (const QString& f : UnknownDataFields().List())
        if (!FUnknownDataFieldsRead.contains(f, Qt::CaseInsensitive)) FUnknownDataFieldsRead << f;
    if (!Silent) ShowUnknownDataFields();
}

bool TKVMainList::Load(const QString& Filename, const TKVMainCreateAlternativeCB& createAltCb,
                       TSettings* SettingsToUse, bool Silent)
{
    TSettings& settings = SettingsToUse ? *SettingsToUse : *Settings();
    TLoadStatus status(Filename);
    const bool detailed = TLoadStatus::Detailed();
    ClearData(true);
    FCurFilename = Filename;
    FUnknownDataFieldsRead.clear();
    FNonFiniteValuesRead.clear();
    FRejectedValuesRead.clear();
    settings.ClearSettings();
    try {
        if (Count() == 0) throw EInOutError(QStringLiteral("The project has no alternative to load into"));
        TKVMain* first = Items(0);
        SetCurrentKVMain(first);
        auto nextAlternative = [&]() {
            TKVMain* m = createAltCb ? createAltCb(true, 0) : nullptr;
            if (!m) throw EInOutError(QStringLiteral("No alternative could be created"));
            SetCurrentKVMain(m);
            return m;
        };
        if (IsZipName(Filename)) {
            TZipFile zip;
            OpenProjectArchive(zip, Filename);
            ReadEntryObject(zip, SettingsEntry, settings, false);  // Silent is for the single-stream form only
            // Each tree by its own directory record: entries that share a name are
            // each read, not the first of them again.
            QList<int> trees;
            const QStringList names = zip.FileNames();
            for (int e = 0; e < names.size(); ++e)
                if (names[e].startsWith(QStringLiteral("KVMains"))) trees << e;
            if (trees.isEmpty()) throw EReadError(QStringLiteral("The project file holds no alternative"));
            const int32_t count = int32_t(trees.size());
            const int32_t step = 20 / count;
            for (int32_t i = 0; i < count; ++i) {
                if (i > 0 && settings.IsCalcAutoTest()) break;
                if (i > 0 && detailed) status.Show(i * step, status.AlternativeText(i, count - 1));
                TKVMain* m = i == 0 ? first : nextAlternative();
                if (detailed) status.Show(i * step + 1, QStringLiteral("Unpacking file: ") + Filename);
                ReadObjectFromZipEntry(zip, trees[i], m->Root(), true);
                KeepUnknownDataFields();
                ReadKeptResults(zip, names, i, *m);
                if (i == 0) {
                    // The summary is optional: an older file without it loads all the same.
                    if (TProjectID* pid = ProjectIDOf(m); pid && zip.IndexOf(QStringLiteral("MetaInformation.json")) >= 0)
                        ReadMetaInformationFromZip(zip, pid->ProjMetaInfo(), false);
                }
                if (detailed) status.Show(i * step + 2, status.LoadText);
            }
            zip.Close();
        } else {
            QFile f(Filename);
            if (!f.open(QIODevice::ReadOnly))
                throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(Filename, f.errorString()));
            const QByteArray data = f.readAll();
            f.close();
            status.Show(5, status.LoadText);
            qsizetype pos = 0;
            if (data.size() >= 4 && ReadInt32(data, pos) == BinaryMagic) {
                {
                    TMemoryStream ms(ReadBlock(data, pos));
                    ReadObjectFromStream(ms, settings, false);
                }
                if (settings.TestversionCMD && KVMainHooks().SetStatusBarPanel)
                    KVMainHooks().SetStatusBarPanel(3, QStringLiteral("Last saved in: ") + settings.SaveVersion, 250);
                const int32_t n = ReadInt32(data, pos);
                if (n < 1) throw EReadError(QStringLiteral("The project file holds no alternative"));
                for (int32_t i = 0; i < n; ++i) {
                    if (i > 0 && settings.IsCalcAutoTest()) break;
                    if (n > 1)
                        status.Show(5, i == 0 ? status.LoadText + QStringLiteral("  Reference")
                                              : status.AlternativeText(i, n - 1));
                    const QByteArray block = ReadBlock(data, pos);
                    TKVMain* m = i == 0 ? first : nextAlternative();
                    ReadTreeBytes(block, *m, true);
                    KeepUnknownDataFields();
                }
            } else {
                TMemoryStream ms(data);
                ReadObjectsFromStream(ms, first->Root(), settings, true);
                KeepUnknownDataFields(Silent);
                if (TProjectID* pid = ProjectIDOf(first); pid && pid->CalcDone()) {
                    first->ResetDataChanged();
                    first->ResetCalcDataChanged();
                }
            }
        }
        SetCurrentKVMain(first);
    } catch (const EAbort&) {
        ClearData(true);
        if (Count() > 0) SetCurrentKVMain(Items(0));
        throw;
    } catch (const std::exception& e) {
        // Never half a project: every alternative is emptied before the report, also
        // when the failure is not one of ours (out of memory, a failing callback).
        ClearData(true);
        if (Count() > 0) SetCurrentKVMain(Items(0));
        ReportLoadError(e, Filename);
        throw EAbort();
    }
    if (!FRejectedValuesRead.isEmpty()) ReportRejectedValues(FRejectedValuesRead, Filename);
    if (!FNonFiniteValuesRead.isEmpty()) ReportNonFiniteValues(FNonFiniteValuesRead, Filename);
    return true;
}

}  // namespace kx
