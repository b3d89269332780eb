// Every class the started program registers for streaming, filled with values other
// than its defaults, saved and read back: through a project file of the main window
// (the data items inside a node of the real data tree) and through the object writer of
// the project save with the keys in reversed order. Whatever reads back different is
// data a user loses on save and load.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVBaseData.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ObjectStreaming.h"
#include "document/RootDataRegister.h"
#include "formula/KVCPersistent.h"
#include "formula/KVCTimeValue.h"
#include "platform/registry/RegistryStore.h"
#include "platform/stream/Filer.h"
#include "platform/stream/TypInfo.h"
#include "platform/systools/StContainer.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kx {
namespace {

// Key path -> value text of every stored property, nested objects and collection items
// included; "<path>#defined" holds the bytes of the keys an object defines itself.
struct TSnapshot {
    QMap<QString, QString> Values;
    // Keys the object's stored rules leave out of the stream (the plant's heat pump
    // part of a boiler, ...): not compared.
    QStringList LeftOutByRule;
};

// What the filler could not set: setters that keep a value in its range, check it
// against the project or derive it from other keys. Class "*": every class; "[]" in a
// key stands for any item index; a key also matches as the last part of a dotted path.
struct TException {
    const char* Class;
    const char* Key;
    const char* Reason;
};
const TException KnownRefusals[] = {
    {"*", "SiteID", "checked against the project's sites: an unknown id takes the first site"},
    {"*", "GraphicalConnection.Color", "written for older readers, derived from ColorUID; reading passes over it"},
    {"TGraphicalConnection", "Color", "written for older readers, derived from ColorUID; reading passes over it"},
    {"TEnergyPlant", "CalcChanged", "a production unit without an operating state always answers changed"},
    {"TFuels", "UnitName", "a unit text must name a unit of the conversion table"},
    {"TFuels", "GraphUnitStr", "a unit text must name a unit of the conversion table"},
    {"TFuels", "euReportUnitStr", "a unit text must name a unit of the conversion table"},
    {"TFuels", "ThermalValue", "1 for a carrier measured in an energy unit"},
    {"TPriorityPeriods", "OperationDependencies", "counts only while a market is chosen that the periods depend on"},
    {"TProjectID", "DataName", "the project identification's name is fixed"},
    {"TStrategyData", "DataName", "the operation strategy's name is fixed"},
    {"TKaloriMarktData", "DataName", "the trading set-up's name is fixed"},
    {"TProjectID", "NetworkModuleSelected", "follows the module selection"},
    {"*", "MinStorageCapPct", "a fuel storage answers 0 unless its capacity is a volume"},
    {"TStStorageFuelData", "InflowTimeSeries", "a series id must name a series of the project"},
    {"TStStorageFuelData", "OutflowTimeSeries", "a series id must name a series of the project"},
    {"TStStorageFuelData", "RestrictionTimeSeries", "a series id must name a series of the project"},
    {"TStStorageFuelData", "ChargingRestrictions", "answered by the inlet and outlet part, which has no series"},
    {"TStStorageFuelData", "TempTop", "a fuel storage has no temperatures (answers 0)"},
    {"TStStorageFuelData", "TempBottom", "a fuel storage has no temperatures (answers 0)"},
    {"*", "Pass", "a provider's password is stored sealed: a clear value set reads back in its sealed form"},
    {"*", "Password", "a provider's password is stored sealed: a clear value set reads back in its sealed form"},
    {"*", "WSPass", "a provider's password is stored sealed: a clear value set reads back in its sealed form"},
    {"*", "FTPPass", "a provider's password is stored sealed: a clear value set reads back in its sealed form"},
};

// Known and kept differences after a save and load. The filler never empties a series,
// so the first row does not arise here; it is the one rule of the series' stored form.
const TException KeptDifferences[] = {
    {"TTimeValue", "#defined",
     "an emptied series is not written (HasData = Count() > 0, as the reference platform "
     "writes it), so it reads back with its constructor's default point"},
    {"*", "CalcChanged",
     "the setters a read calls after the stored flag mark the item for recalculation: an item read from a "
     "stream is calculated again (the project load then sets the flags from its calculation state)"},
    {"*", "ModifiedTime",
     "a run-time stamp of the last change for the calculation-side caches: every SetChanged moves it to now, "
     "the setters a read calls and the load's reset of the change flags too"},
};
// Kept in the project file path only: the main window's load resets the edit state of
// the reference alternative.
const TException KeptAfterProjectLoad[] = {
    {"*", "ModifiedInAlternative", "the reference alternative is never marked modified in an alternative"},
};

QString WithoutIndexes(QString key)
{
    static const QRegularExpression index(QStringLiteral("\\[\\d+\\]"));
    return key.replace(index, QStringLiteral("[]"));
}

template <size_t N>
bool Listed(const TException (&table)[N], const QString& cls, const QString& key)
{
    const QString k = WithoutIndexes(key);
    for (const TException& e : table)
        if ((QLatin1String(e.Class) == QLatin1String("*") || cls == QLatin1String(e.Class)) &&
            (k == QLatin1String(e.Key) || k.endsWith(QLatin1Char('.') + QLatin1String(e.Key))))
            return true;
    return false;
}

bool NotStored(const TPropInfo& p) { return !p.StoredFn && !p.StoredFlag; }

QString ErrorText(const std::exception& e)
{
    if (auto* k = dynamic_cast<const Exception*>(&e)) return k->Message();
    return QString::fromLocal8Bit(e.what());
}

// Sets every stored property of an object to a valid value other than the one it holds,
// nested objects and collections recursively, and gives the series, vectors and binary
// blocks the object streams as defined keys a few values.
class TFiller {
public:
    QStringList Refused;  // "Class Key: what happened"
    // The keys set last to first: setters that act on each other leave other states.
    bool Backwards = false;

    void Fill(TPersistent& o, const QString& cls, const QString& path, int depth = 0)
    {
        if (depth > 8) return;
        const TPropList& props = o.ClassType().Properties();
        for (int32_t n = 0; n < props.Count(); ++n) {
            const TPropInfo& p = props[Backwards ? props.Count() - 1 - n : n];
            if (NotStored(p)) continue;
            const QString key = path + p.Name;
            try {
                // Each key set as a read of that key alone would set it.
                FillOne(o, p, cls, key, depth);
            } catch (const std::exception& e) {
                if (!Backwards) Refused << cls + QLatin1Char(' ') + key + QStringLiteral(": raises ") + ErrorText(e);
            }
        }
        FillDefined(o, cls, path);
    }

private:
    int FSeed = 0;

    void Check(const QString& cls, const QString& key, const QString& set, const QString& got)
    {
        // Backwards, a setter that checks a key against one set later refuses values
        // that forwards are valid: only the round trip counts then.
        if (set != got && !Backwards) Refused << QStringLiteral("%1 %2: set %3, reads %4").arg(cls, key, set, got);
    }

    void FillOne(TPersistent& o, const TPropInfo& p, const QString& cls, const QString& key, int depth)
    {
        const int step = 1 + (FSeed++ % 40);
        switch (p.Kind) {
        case TPropKind::pkInteger:
        case TPropKind::pkInt64: {
            const int64_t v = p.GetOrd(o);
            int64_t nv = 0;
            if (p.Kind == TPropKind::pkInt64)
                nv = v + 1000 * step;
            else if (p.ColorIdents)
                nv = v == 0x00203040 + step ? 0x00203041 + step : 0x00203040 + step;
            else
                nv = v + step <= p.MaxValue ? v + step : v - step;
            p.SetOrd(o, nv);
            o.Loaded();
            Check(cls, key, QString::number(nv), QString::number(p.GetOrd(o)));
            return;
        }
        case TPropKind::pkBoolean: {
            const int64_t nv = p.GetOrd(o) ? 0 : 1;
            p.SetOrd(o, nv);
            o.Loaded();
            Check(cls, key, QString::number(nv), QString::number(p.GetOrd(o)));
            return;
        }
        case TPropKind::pkChar: {
            const int64_t nv = p.GetOrd(o) == 'Q' ? 'R' : 'Q';
            p.SetOrd(o, nv);
            o.Loaded();
            Check(cls, key, QString::number(nv), QString::number(p.GetOrd(o)));
            return;
        }
        case TPropKind::pkEnum: {
            const int32_t n = p.Enum->Count();
            if (n < 2) return;
            const int64_t nv = (p.GetOrd(o) + 1 + step % (n - 1)) % n;
            p.SetOrd(o, nv);
            o.Loaded();
            Check(cls, key, p.Enum->Name(int32_t(nv)), p.Enum->Name(int32_t(p.GetOrd(o))));
            return;
        }
        case TPropKind::pkSet: {
            const int32_t n = p.Enum->Count();
            const uint32_t v = uint32_t(p.GetOrd(o));
            uint32_t nv = v ^ (1u << unsigned(step % n));
            if (nv == 0) nv = 1u << unsigned((step + 1) % n);
            p.SetOrd(o, nv);
            o.Loaded();
            Check(cls, key, QString::number(nv), QString::number(p.GetOrd(o)));
            return;
        }
        case TPropKind::pkFloat: {
            const double v = p.GetFloat(o);
            const double nv = v + 1.25 * step == 0 ? v + 2.5 : v + 1.25 * step;
            p.SetFloat(o, nv);
            o.Loaded();
            // Single-precision fields keep the float nearest to the value.
            const double got = p.GetFloat(o);
            if (got != double(float(nv))) Check(cls, key, QString::number(nv, 'g', 17), QString::number(got, 'g', 17));
            return;
        }
        case TPropKind::pkString: {
            const QString v = p.GetStr(o);
            const QString nv = v.isEmpty() ? QStringLiteral("RT_%1").arg(p.Name) : v + QStringLiteral("_RT");
            p.SetStr(o, nv);
            o.Loaded();
            Check(cls, key, nv, p.GetStr(o));
            return;
        }
        case TPropKind::pkStrings: {
            QStringList* l = p.GetStrings(o);
            *l = QStringList{QStringLiteral("RT line 1"), QStringLiteral("RT line 2 %1").arg(step)};
            return;
        }
        case TPropKind::pkObject: {
            if (TPersistent* n = p.GetObj(o)) Fill(*n, cls, key + QLatin1Char('.'), depth + 1);
            return;
        }
        case TPropKind::pkCollection: {
            auto* c = dynamic_cast<TCollection*>(p.GetObj(o));
            if (!c) return;
            while (c->Count() < 2) c->AddItem();
            for (int32_t i = 0; i < c->Count(); ++i)
                Fill(c->Item(i), cls, QStringLiteral("%1[%2].").arg(key).arg(i), depth + 1);
            return;
        }
        }
    }

    void FillDefined(TPersistent& o, const QString& cls, const QString& path)
    {
        (void)cls;
        (void)path;
        const int k = FSeed++ % 17;
        if (auto* tv = dynamic_cast<TTimeValue*>(&o)) {
            tv->Clear();
            tv->InsertTimeValue(45000 + k, 1.5);
            tv->InsertTimeValue(45000.25 + k, -2.75);
            tv->InsertTimeValue(45001 + k, 1e6 + k);
        } else if (auto* a = dynamic_cast<TStLArray*>(&o)) {
            a->SetCount(3);
            std::vector<uint8_t> el(size_t(a->ElSize()));
            for (int32_t i = 0; i < 3; ++i) {
                for (size_t b = 0; b < el.size(); ++b) el[b] = uint8_t(0x11 * (i + 1) + b + k);
                a->Put(i, el.data());
            }
        } else if (auto* bin = dynamic_cast<TBinData*>(&o)) {
            TMemoryStream ms;
            const QByteArray bytes = QByteArrayLiteral("round trip bytes ") + QByteArray::number(k);
            ms.WriteBuffer(bytes.constData(), bytes.size());
            bin->SetData(ms);
        }
        if (auto* item = dynamic_cast<TKVBaseData*>(&o)) item->SetColor(0x00405060 + k);
    }
};

QString OrdText(const TPropInfo& p, int64_t v)
{
    if (p.Kind == TPropKind::pkEnum) return p.Enum->Name(int32_t(v));
    return QString::number(v);
}

void Snap(TPersistent& o, const QString& path, TSnapshot& snap, int depth = 0)
{
    if (depth > 8) return;
    auto& s = snap.Values;
    for (const auto& pp : o.ClassType().Properties()) {
        const TPropInfo& p = *pp;
        if (NotStored(p)) continue;
        const QString key = path + p.Name;
        if (!p.IsStored(o)) snap.LeftOutByRule << key;
        switch (p.Kind) {
        case TPropKind::pkFloat: s[key] = QString::number(p.GetFloat(o), 'g', 17); break;
        case TPropKind::pkString: s[key] = QLatin1Char('"') + p.GetStr(o) + QLatin1Char('"'); break;
        case TPropKind::pkStrings: s[key] = p.GetStrings(o)->join(QStringLiteral("|")); break;
        case TPropKind::pkObject:
            if (TPersistent* n = p.GetObj(o))
                Snap(*n, key + QLatin1Char('.'), snap, depth + 1);
            else
                s[key] = QStringLiteral("nil");
            break;
        case TPropKind::pkCollection:
            if (auto* c = dynamic_cast<TCollection*>(p.GetObj(o))) {
                s[key + QStringLiteral(".Count")] = QString::number(c->Count());
                for (int32_t i = 0; i < c->Count(); ++i)
                    Snap(c->Item(i), QStringLiteral("%1[%2].").arg(key).arg(i), snap, depth + 1);
            }
            break;
        default: s[key] = OrdText(p, p.GetOrd(o)); break;
        }
    }
    TMemoryStream ms;
    TWriter w(ms);
    o.DefineProperties(w);
    if (ms.Size() > 0) s[path + QStringLiteral("#defined")] = QString::fromLatin1(ms.Bytes().toHex());
}

TSnapshot SnapOf(TPersistent& o)
{
    TSnapshot s;
    Snap(o, QString(), s);
    return s;
}

QString Short(const QString& v) { return v.size() > 80 ? v.left(76) + QStringLiteral("...") : v; }

// The keys whose values differ, "key: written X, read Y".
bool LeftOut(const TSnapshot& written, const QString& key)
{
    for (const QString& k : written.LeftOutByRule)
        if (key == k || key.startsWith(k + QLatin1Char('.')) || key.startsWith(k + QLatin1Char('['))) return true;
    return false;
}

QStringList Differences(const TSnapshot& written, const TSnapshot& read)
{
    QStringList d;
    for (auto it = written.Values.begin(); it != written.Values.end(); ++it) {
        if (LeftOut(written, it.key())) continue;
        const auto r = read.Values.constFind(it.key());
        const QString got = r == read.Values.constEnd() ? QStringLiteral("(none)") : *r;
        if (got != *it) d << QStringLiteral("%1: written %2, read %3").arg(it.key(), Short(*it), Short(got));
    }
    for (auto it = read.Values.begin(); it != read.Values.end(); ++it)
        if (!written.Values.contains(it.key()) && !LeftOut(written, it.key()))
            d << QStringLiteral("%1: not written, read %2").arg(it.key(), Short(*it));
    return d;
}

// Key lists with their keys in reversed order, the keys of collection items too.
class TKeyReverser {
public:
    explicit TKeyReverser(const QByteArray& bytes) : FBytes(bytes), FStream(bytes), FReader(FStream) {}

    // The envelope with the keys Pick selects reversed among themselves; every other key
    // keeps its place (a node's class name must come before the keys of the item it
    // creates).
    QByteArray Envelope(const std::function<bool(const QString&)>& pick)
    {
        ReadResHeader(FStream);
        FReader.ReadSignature();
        FReader.ReadStr();  // class
        FReader.ReadStr();  // name
        QByteArray out = FBytes.left(FStream.Position());
        out += List(pick);
        return out + FBytes.mid(FStream.Position());
    }

private:
    QByteArray Since(int64_t start) const { return FBytes.mid(start, FStream.Position() - start); }

    QByteArray List(const std::function<bool(const QString&)>& pick)
    {
        struct TKey {
            QString Name;
            QByteArray Bytes;
        };
        std::vector<TKey> keys;
        while (!FReader.EndOfList()) {
            const int64_t start = FStream.Position();
            const QString name = FReader.ReadStr();
            QByteArray b = Since(start);
            b += Value(name);
            keys.push_back({name, b});
        }
        FReader.ReadValue();
        std::vector<size_t> moved;
        for (size_t i = 0; i < keys.size(); ++i)
            if (pick(keys[i].Name)) moved.push_back(i);
        std::vector<TKey> order = keys;
        for (size_t j = 0; j < moved.size(); ++j) order[moved[j]] = keys[moved[moved.size() - 1 - j]];
        QByteArray out;
        for (const TKey& k : order) out += k.Bytes;
        return out + char(vaNull);
    }

    QByteArray Value(const QString& name)
    {
        const int64_t start = FStream.Position();
        if (name.endsWith(QStringLiteral("ResultValues"))) {
            // A size and the bytes without a value tag (see KeptDifferences).
            const int32_t n = FReader.ReadInteger();
            FStream.SetPosition(FStream.Position() + n);
            return Since(start);
        }
        if (FReader.NextValue() != vaCollection) {
            FReader.SkipValue();
            return Since(start);
        }
        FReader.ReadValue();
        QByteArray out = Since(start);
        while (!FReader.EndOfList()) {
            const int64_t item = FStream.Position();
            const TValueType next = FReader.NextValue();
            if (next == vaInt8 || next == vaInt16 || next == vaInt32) FReader.ReadInteger();
            FReader.ReadListBegin();
            out += Since(item);
            out += List([](const QString& n) { return n.compare(QStringLiteral("DataClassName"), Qt::CaseInsensitive) != 0; });
        }
        FReader.ReadValue();
        return out + char(vaNull);
    }

    const QByteArray& FBytes;
    TMemoryStream FStream;
    TReader FReader;
};

QByteArray ReverseKeys(const QByteArray& bytes, const QString& prefix)
{
    return TKeyReverser(bytes).Envelope([&](const QString& n) { return n.startsWith(prefix, Qt::CaseInsensitive); });
}

bool IsDataItemClass(const TClassInfo& c) { return c.InheritsFrom(TKVBaseData::StaticClassInfo()); }

// The program's start-up with its main window and new project, as a person starts it.
class StoredRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder("roundtrip");
        TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
        ASSERT_EQ(test::StartProgram(FStartup, {"/NoStartFormCMD"}), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
        QCoreApplication::processEvents();
        ASSERT_GT(KVMainList().Count(), 0);
        // A transmission joins two sites; the new project has one.
        TKVMain& alt = *KVMainList().Items(0);
        TKVSubData* sites = alt.SubDataById(ridSitesDataCalc);
        ASSERT_NE(sites, nullptr);
        while (sites->SubData().Count() < 2)
            ASSERT_NE(alt.NewData(sites, 0, true, QStringLiteral("Site 2"), QStringLiteral("Site 2"),
                                  QStringLiteral("TSitedata"), QString(), nullptr, nullptr, true, true, false, false, 0,
                                  QString(), QString()),
                      nullptr);
    }
    void TearDown() override { test::StopProgram(FForm, FStartup); }

    // The registered classes the filler can make alone, and why the others cannot.
    QStringList CreatableClasses(QStringList& notAlone)
    {
        QStringList out;
        for (const QString& n : RegisteredClassNames()) {
            const TClassInfo* c = GetClass(n);
            if (!c->Factory) continue;
            try {
                std::unique_ptr<TPersistent> o(c->CreateInstance());
                out << n;
            } catch (const std::exception& e) {
                notAlone << n + QStringLiteral(": ") + ErrorText(e);
            }
        }
        return out;
    }

    // Written with the project save's object writer inside its owner (a data item in a
    // tree node), read into a fresh owner with Transform applied to the stored bytes.
    struct TDirect {
        TSnapshot Written, Read, ReadReversed;
        QStringList Unknown, UnknownReversed;
        bool Reversed = false;  // the reversed stream differs from the written one
    };
    TDirect DirectRoundTrip(const QString& cls, TFiller& filler)
    {
        TDirect d;
        const bool item = IsDataItemClass(*GetClass(cls));
        QByteArray bytes;
        {
            TKVSubData node;
            std::unique_ptr<TPersistent> alone;
            TPersistent* o = nullptr;
            if (item) {
                node.SetDataClassName(cls);
                node.SetName(QStringLiteral("Round trip"));
                o = node.BaseData();
            } else {
                alone.reset(GetClass(cls)->CreateInstance());
                o = alone.get();
            }
            if (!o) return d;
            filler.Fill(*o, cls, QString());
            d.Written = SnapOf(*o);
            TMemoryStream ms;
            WriteObjectToStream(ms, item ? static_cast<TPersistent&>(node) : *o);
            bytes = ms.Bytes();
        }  // gone before the read: a live item keeps its unique id from the one read
        const auto read = [&](const QByteArray& b, TSnapshot& s, QStringList& unknown) {
            TMemoryStream ms(b);
            if (item) {
                TKVSubData node;
                ReadObjectFromStream(ms, node, true);
                if (node.BaseData()) s = SnapOf(*node.BaseData());
            } else {
                std::unique_ptr<TPersistent> o(GetClass(cls)->CreateInstance());
                ReadObjectFromStream(ms, *o, true);
                s = SnapOf(*o);
            }
            unknown = UnknownDataFields();
        };
        read(bytes, d.Read, d.Unknown);
        const QByteArray reversed = ReverseKeys(bytes, item ? QStringLiteral("Obj.BaseData.") : QStringLiteral("Obj."));
        d.Reversed = reversed != bytes;
        read(reversed, d.ReadReversed, d.UnknownReversed);
        return d;
    }

    QString FDir;
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
};

// Diff lines begin with the key and a colon.
QString DiffKey(const QString& diff) { return diff.left(diff.indexOf(QLatin1Char(':'))); }
bool Kept(const QString& cls, const QString& diff) { return Listed(KeptDifferences, cls, DiffKey(diff)); }
// Refusal lines: "Class Key: ...".
bool KnownRefusal(const QString& line)
{
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    return Listed(KnownRefusals, line.left(space), line.mid(space + 1, line.indexOf(QLatin1Char(':')) - space - 1));
}

TEST_F(StoredRoundTrip, EveryRegisteredClassReadsBackWhatWasWrittenInEitherKeyOrder)
{
    QStringList notAlone;
    const QStringList classes = CreatableClasses(notAlone);
    ASSERT_GT(classes.size(), 50);
    QStringList faults;
    TFiller filler;
    qsizetype reversed = 0;
    for (const bool backwards : {false, true}) {
        for (const QString& clsName : classes) {
            filler.Backwards = backwards;
            const QString cls = backwards ? QStringLiteral("%1 (filled backwards)").arg(clsName) : clsName;
            TDirect d;
            try {
                d = DirectRoundTrip(clsName, filler);
            } catch (const std::exception& e) {
                faults << cls + QStringLiteral(": the round trip raises ") + ErrorText(e);
                continue;
            }
            for (const QString& diff : Differences(d.Written, d.Read))
                if (!Kept(clsName, diff)) faults << cls + QStringLiteral(" (stream) ") + diff;
            for (const QString& diff : Differences(d.Written, d.ReadReversed))
                if (!Kept(clsName, diff)) faults << cls + QStringLiteral(" (reversed keys) ") + diff;
            for (const QString& u : d.Unknown) faults << cls + QStringLiteral(" unknown key on reading: ") + u;
            for (const QString& u : d.UnknownReversed)
                faults << cls + QStringLiteral(" unknown key on reading the reversed keys: ") + u;
            if (d.Reversed) ++reversed;
        }
    }
    // Most classes write several keys: the reversed stream must really differ.
    EXPECT_GT(reversed, classes.size());
    EXPECT_TRUE(notAlone.isEmpty()) << "classes the started program cannot make alone:\n  "
                                    << notAlone.join("\n  ").toStdString();
    QStringList refused;
    for (const QString& r : filler.Refused)
        if (!KnownRefusal(r)) refused << r;
    EXPECT_TRUE(refused.isEmpty()) << "setters that did not take the value:\n  " << refused.join("\n  ").toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " differences:\n  " << faults.join("\n  ").toStdString();
}

// The data items in a node of the new project's data tree, saved by the main window as
// a project file and loaded again.
TEST_F(StoredRoundTrip, DataItemsOfAProjectFileReadBackWhatWasSaved)
{
    QStringList notAlone;
    QStringList items;
    for (const QString& cls : CreatableClasses(notAlone))
        if (IsDataItemClass(*GetClass(cls))) items << cls;
    ASSERT_GT(items.size(), 30);
    // One group filled first key to last, one last to first.
    const QString groups[] = {QStringLiteral("Round trip"), QStringLiteral("Round trip, filled backwards")};
    TFiller filler;
    for (const QString& name : groups) {
        TKVSubData& group = KVMainList().Items(0)->Root().Add();
        group.SetName(name);
        filler.Backwards = name != groups[0];
        for (const QString& cls : items) {
            TKVSubData& n = group.SubData().Add();
            n.SetDataClassName(cls);
            if (!n.BaseData()) {
                ADD_FAILURE() << qPrintable(cls) << ": no item in a node";
                continue;
            }
            n.SetName(cls);
            filler.Fill(*n.BaseData(), cls, QString());
        }
    }
    // Group name / class -> stored keys.
    const auto snapshots = [&groups](TKVSubDataColl& root) {
        QMap<QString, QMap<QString, TSnapshot>> s;
        for (int32_t g = 0; g < root.Count(); ++g) {
            TKVSubData& group = root.Items(g);
            if (group.GetName() != groups[0] && group.GetName() != groups[1]) continue;
            for (int32_t i = 0; i < group.SubData().Count(); ++i)
                if (TKVBaseData* d = group.SubData().Items(i).BaseData())
                    s[group.GetName()][group.SubData().Items(i).DataClassName()] = SnapOf(*d);
        }
        return s;
    };
    // After every item is filled: an item's setters may reach others of the tree.
    const auto written = snapshots(KVMainList().Items(0)->Root());
    ASSERT_EQ(written.size(), 2);

    const QString file = FDir + QStringLiteral("/roundtrip.kxpx");
    FForm->SetCurrentFile(file);
    ASSERT_TRUE(FForm->SaveProject(false));
    ASSERT_TRUE(FForm->LoadProject(file, false));
    auto read = snapshots(KVMainList().Items(0)->Root());
    QStringList faults;
    for (auto g = written.begin(); g != written.end(); ++g)
        for (auto it = g->begin(); it != g->end(); ++it) {
            const QString where = g.key() + QStringLiteral(": ") + it.key();
            if (!read[g.key()].contains(it.key())) {
                faults << where + QStringLiteral(": no item read back");
                continue;
            }
            for (const QString& diff : Differences(*it, read[g.key()][it.key()]))
                if (!Kept(it.key(), diff) && !Listed(KeptAfterProjectLoad, it.key(), DiffKey(diff)))
                    faults << where + QLatin1Char(' ') + diff;
        }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " differences:\n  " << faults.join("\n  ").toStdString();
}

}  // namespace
}  // namespace kx
