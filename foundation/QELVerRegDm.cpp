#include "foundation/QELVerRegDm.h"

#include "foundation/QELFileLock.h"
#include "foundation/QELFileUtils.h"
#include "platform/rtl/NumFormat.h"
#include "platform/stream/TypInfo.h"

#include <algorithm>

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace kx {

namespace {

std::atomic<TQELVerReg*> gService{nullptr};

const QChar kRegSep = QLatin1Char('\\');

// HKEY_CURRENT_USER's handle value, reported with write failures as before.
constexpr qulonglong kRootKeyHandle = 0x80000001ULL;

// A failed write, with the operating system's last error and the key handles
// as the message has always carried them.
ERegistryException writeFailure(const ERegistryException& e)
{
    const int err = errno;
    return ERegistryException(QStringLiteral("%1 LastError:%2 RootKey:%3 CurrentKey:%4")
                                  .arg(e.Message(), QString::fromLocal8Bit(std::strerror(err)))
                                  .arg(kRootKeyHandle)
                                  .arg(0));
}

// A value of another type than its reader's (a number where a text belongs): the file,
// the key and both types, so that a person can mend or delete the value.
QString invalidType(const TRegistryStore& Store, const QString& Key, const QString& Ident, const TRegValue& Found,
                    const char* Expected)
{
    const QString found = Found.DataType == TRegDataType::rdString    ? QStringLiteral("a text (REG_SZ)")
                          : Found.DataType == TRegDataType::rdInteger ? QStringLiteral("a number (REG_DWORD)")
                          : Found.DataType == TRegDataType::rdBinary
                              ? QStringLiteral("binary data (REG_BINARY) of %1 bytes").arg(Found.Binary.size())
                              : QStringLiteral("of no known type");
    QString key = Key;
    while (key.startsWith(QLatin1Char('\\'))) key.remove(0, 1);
    while (key.endsWith(QLatin1Char('\\'))) key.chop(1);
    return QStringLiteral("Invalid data type for '%1' in the settings file \"%2\" (key \"%3\"): it is %4 where %5 is "
                          "expected")
        .arg(Ident, Store.FileName(), key, found, QLatin1String(Expected));
}

// Settings keep numbers in US format: "." as decimal separator, no grouping.
const TFormatSettings& fsUs()
{
    static const TFormatSettings fs = TFormatSettings::EnUS();
    return fs;
}

bool parseUsFloat(const QString& text, double& out)
{
    return TryStrToFloat(text, out, fsUs());
}

// "0.######" in US format, the text form of floats in the settings.
QString formatUsFloat6(double value)
{
    return FormatFloat(QStringLiteral("0.######"), value, fsUs());
}

bool parseInt(const QString& text, int32_t& out)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok)
        out = v;
    return ok;
}

// The streamed properties that the whole-object accessors store: integers, 64-bit
// integers, characters, enumerations (Booleans among them), floats and strings,
// sorted by name. Sets, objects, collections and lists are not stored here.
std::vector<const TPropInfo*> persistentProperties(const TPersistent& obj)
{
    std::vector<const TPropInfo*> props;
    for (const auto& p : obj.ClassType().Properties())
        switch (p->Kind) {
        case TPropKind::pkInteger:
        case TPropKind::pkInt64:
        case TPropKind::pkChar:
        case TPropKind::pkEnum:
        case TPropKind::pkBoolean:
        case TPropKind::pkFloat:
        case TPropKind::pkString: props.push_back(p.get()); break;
        default: break;
        }
    std::stable_sort(props.begin(), props.end(), [](const TPropInfo* a, const TPropInfo* b) {
        return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
    });
    return props;
}

QString propertyText(const TPropInfo& p, const TPersistent& obj)
{
    switch (p.Kind) {
    case TPropKind::pkInteger:
    case TPropKind::pkInt64: return QString::number(p.GetOrd(obj));
    case TPropKind::pkChar: {
        const QChar c(char16_t(p.GetOrd(obj)));
        return c.isNull() ? QString() : QString(c);
    }
    case TPropKind::pkEnum: {
        const int64_t v = p.GetOrd(obj);
        const QString name = p.Enum->Name(int32_t(v));
        return name.isEmpty() ? QString::number(v) : name;
    }
    case TPropKind::pkBoolean: return p.GetOrd(obj) ? QStringLiteral("True") : QStringLiteral("False");
    case TPropKind::pkFloat: return Format(QStringLiteral("%.6f"), {p.GetFloat(obj)}, fsUs());
    case TPropKind::pkString: return p.GetStr(obj);
    default: return QString();
    }
}

void assignPropertyText(const TPropInfo& p, TPersistent& obj, const QString& text)
{
    switch (p.Kind) {
    case TPropKind::pkInteger:
    case TPropKind::pkInt64: {
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
        if (!ok || (p.Kind == TPropKind::pkInteger && (n < p.MinValue || n > p.MaxValue)))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        p.SetOrd(obj, n);
        return;
    }
    case TPropKind::pkChar: p.SetOrd(obj, text.isEmpty() ? 0 : text.front().unicode()); return;
    case TPropKind::pkEnum:
    case TPropKind::pkBoolean: {
        if (text.isEmpty())
            return;
        int32_t value = -1;
        if (p.Kind == TPropKind::pkBoolean) {
            if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
                value = 1;
            else if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
                value = 0;
        } else {
            value = p.EnumValue(text);
        }
        if (value < 0)
            throw EConvertError(QStringLiteral("Invalid property element: %1").arg(text));
        p.SetOrd(obj, value);
        return;
    }
    case TPropKind::pkFloat: {
        double d = 0;
        if (parseUsFloat(text, d))
            p.SetFloat(obj, d);
        return;
    }
    case TPropKind::pkString: p.SetStr(obj, text); return;
    default: return;
    }
}

QString withTrailingSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

void makeFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw EInOutError(QStringLiteral("Unable to create directory %1").arg(path));
}

}  // namespace

// ---------------------------------------------------------------------------

TQELVerReg* QELVerReg()
{
    TQELVerReg* reg = gService.load();
    if (!reg)
        throw Exception(QStringLiteral("Please assign a value to QELVerReg"));
    return reg;
}

TQELVerReg* QELVerRegOrNil()
{
    return gService.load();
}

void SetQELVerReg(TQELVerReg* Reg)
{
    gService.store(Reg);
}

TQELVerReg::TQELVerReg() : FStore(&TRegistryStore::Default())
{
    TQELVerReg::Init();
}

TQELVerReg::~TQELVerReg()
{
    TQELVerReg* self = this;
    gService.compare_exchange_strong(self, nullptr);
}

void TQELVerReg::Init()
{
    FOverrideExefileVersionFloat = -1.0;
    FOverrideExefileFileFlags = -1;
}

// --- sections ---------------------------------------------------------------

QString TQELVerReg::SectionPath(const QString& SubKeyName)
{
    return BaseRegKey() + kRegSep + SubKeyName;
}

QString TQELVerReg::OpenSection(const QString& SubKeyName)
{
    const QString path = SectionPath(SubKeyName);
    if (!FStore->KeyExists(path))
        FStore->Update([&](TRegistryTree& t) { t.CreateKey(path); });
    return path;
}

void TQELVerReg::WriteValue(const QString& SubKeyName, const TRegValue& value)
{
    const QString path = SectionPath(SubKeyName);
    try {
        FStore->Update([&](TRegistryTree& t) { t.SetValue(path, value); });
    } catch (const ERegistryException& e) {
        throw writeFailure(e);
    }
}

std::optional<TRegValue> TQELVerReg::ReadValue(const QString& SubKeyName, const QString& Ident)
{
    return FStore->ReadValue(OpenSection(SubKeyName), Ident);
}

// --- reads ------------------------------------------------------------------

bool TQELVerReg::AXReadBoolean(const QString& SubKeyName, const QString& Ident, bool Default,
                               bool CreateKeyIfNotExists)
{
    const bool missing = !ReadValue(SubKeyName, Ident).has_value();
    const bool result = AXReadInteger(SubKeyName, Ident, Default ? 1 : 0, false) == 1;
    if (missing && CreateKeyIfNotExists)
        AXWriteBoolean(SubKeyName, Ident, result);
    return result;
}

int32_t TQELVerReg::AXReadInteger(const QString& SubKeyName, const QString& Ident, int32_t Default,
                                  bool CreateKeyIfNotExists)
{
    const std::optional<TRegValue> v = ReadValue(SubKeyName, Ident);
    if (!v) {
        if (CreateKeyIfNotExists)
            AXWriteInteger(SubKeyName, Ident, Default);
        return Default;
    }
    switch (v->DataType) {
    case TRegDataType::rdInteger: return v->Number;
    case TRegDataType::rdString: {
        int32_t n = Default;
        parseInt(v->Text, n);
        return n;
    }
    default: throw ERegistryException(invalidType(*FStore, SectionPath(SubKeyName), Ident, *v, "a number"));
    }
}

double TQELVerReg::AXReadFloat(const QString& SubKeyName, const QString& Ident, double Default,
                               bool CreateKeyIfNotExists)
{
    const std::optional<TRegValue> v = ReadValue(SubKeyName, Ident);
    if (!v) {
        if (CreateKeyIfNotExists)
            AXWriteFloat(SubKeyName, Ident, Default);
        return Default;
    }
    if (v->DataType != TRegDataType::rdBinary || v->Binary.size() != qsizetype(sizeof(double)))
        throw ERegistryException(
            invalidType(*FStore, SectionPath(SubKeyName), Ident, *v, "a floating-point number (REG_BINARY of 8 bytes)"));
    double d = 0;
    std::memcpy(&d, v->Binary.constData(), sizeof d);
    return d;
}

QString TQELVerReg::AXReadString(const QString& SubKeyName, const QString& Ident, const QString& Default,
                                 bool CreateKeyIfNotExists)
{
    const std::optional<TRegValue> v = ReadValue(SubKeyName, Ident);
    if (!v) {
        if (CreateKeyIfNotExists)
            AXWriteString(SubKeyName, Ident, Default);
        return Default;
    }
    if (v->DataType != TRegDataType::rdString)
        throw ERegistryException(invalidType(*FStore, SectionPath(SubKeyName), Ident, *v, "a text (REG_SZ)"));
    return v->Text;
}

int32_t TQELVerReg::AXReadIntegerS(const QString& SubKeyName, const QString& Ident, int32_t Default,
                                   bool CreateKeyIfNotExists)
{
    const QString text = AXReadString(SubKeyName, Ident, QString::number(Default), CreateKeyIfNotExists);
    int32_t n = Default;
    parseInt(text, n);
    return n;
}

double TQELVerReg::AXReadFloatS(const QString& SubKeyName, const QString& Ident, double Default,
                                bool CreateKeyIfNotExists)
{
    const QString text = AXReadString(SubKeyName, Ident, formatUsFloat6(Default), CreateKeyIfNotExists);
    double d = Default;
    return parseUsFloat(text, d) ? d : Default;
}

// --- writes -----------------------------------------------------------------

void TQELVerReg::AXWriteBoolean(const QString& SubKeyName, const QString& Ident, bool Value)
{
    AXWriteInteger(SubKeyName, Ident, Value ? 1 : 0);
}

void TQELVerReg::AXWriteInteger(const QString& SubKeyName, const QString& Ident, int32_t Value)
{
    // An integer written over a text value keeps the value a text, as before.
    const std::optional<TRegValue> old = FStore->ReadValue(SectionPath(SubKeyName), Ident);
    if (old && old->DataType == TRegDataType::rdString)
        WriteValue(SubKeyName, TRegValue::FromString(Ident, QString::number(Value)));
    else
        WriteValue(SubKeyName, TRegValue::FromInteger(Ident, Value));
}

void TQELVerReg::AXWriteFloat(const QString& SubKeyName, const QString& Ident, double Value)
{
    QByteArray bytes(sizeof Value, '\0');
    std::memcpy(bytes.data(), &Value, sizeof Value);
    WriteValue(SubKeyName, TRegValue::FromBinary(Ident, bytes));
}

void TQELVerReg::AXWriteString(const QString& SubKeyName, const QString& Ident, const QString& Value)
{
    WriteValue(SubKeyName, TRegValue::FromString(Ident, Value));
}

void TQELVerReg::AXWriteIntegerS(const QString& SubKeyName, const QString& Ident, int32_t Value)
{
    AXWriteString(SubKeyName, Ident, QString::number(Value));
}

void TQELVerReg::AXWriteFloatS(const QString& SubKeyName, const QString& Ident, double Value)
{
    AXWriteString(SubKeyName, Ident, formatUsFloat6(Value));
}

// --- sections and values ----------------------------------------------------

bool TQELVerReg::AXKeyExists(const QString& SubKeyName, const QString& Ident)
{
    return ReadValue(SubKeyName, Ident).has_value();
}

void TQELVerReg::AXReadSection(const QString& SubKeyName, QStringList& List)
{
    List.clear();
    List << FStore->ValueNames(SectionPath(SubKeyName));
}

void TQELVerReg::AXReadSubSections(const QString& SubKeyName, QStringList& List)
{
    List.clear();
    List << FStore->SubKeyNames(SectionPath(SubKeyName));
}

void TQELVerReg::AXDeleteKey(const QString& SubKeyName)
{
    const QString path = SectionPath(SubKeyName);
    FStore->Update([&](TRegistryTree& t) { t.DeleteKey(path); });
}

void TQELVerReg::AXDeleteIdent(const QString& SubKeyName, const QString& Ident)
{
    const QString path = OpenSection(SubKeyName);
    if (FStore->ReadValue(path, Ident))
        FStore->Update([&](TRegistryTree& t) { t.DeleteValue(path, Ident); });
}

// --- whole objects ----------------------------------------------------------

void TQELVerReg::AXWritePersistent(const QString& SubKeyName, const TPersistent* Value)
{
    const QString path = SectionPath(SubKeyName);
    FStore->Update([&](TRegistryTree& t) {
        t.DeleteKey(path);
        if (!Value)
            return;
        t.CreateKey(path);
        for (const TPropInfo* p : persistentProperties(*Value))
            if (p->IsStored(*Value))
                t.SetValue(path, TRegValue::FromString(p->Name, propertyText(*p, *Value)));
    });
}

void TQELVerReg::AXReadPersistent(const QString& SubKeyName, TPersistent* Value)
{
    if (!Value)
        return;
    for (const TPropInfo* p : persistentProperties(*Value)) {
        if (!p->IsStored(*Value))
            continue;
        const QString text = AXReadString(SubKeyName, p->Name, propertyText(*p, *Value), false);
        assignPropertyText(*p, *Value, text);
    }
}

// --- string lists -----------------------------------------------------------

void TQELVerReg::WriteStringList(const QString& Name, const QStringList& List)
{
    QString mutexName = Name;
    mutexName.replace(kRegSep, QLatin1Char('_'));
    TNamedMutexGuard guard(mutexName);
    const QString path = BaseRegKey() + kRegSep + Name + kRegSep;
    try {
        FStore->Update([&](TRegistryTree& t) {
            t.SetValue(path, TRegValue::FromString(QStringLiteral("Count"), QString::number(List.size())));
            for (qsizetype i = 0; i < List.size(); ++i)
                t.SetValue(path, TRegValue::FromString(QString::number(i), List.at(i)));
        });
    } catch (const ERegistryException& e) {
        throw writeFailure(e);
    }
}

void TQELVerReg::ReadStringList(const QString& Name, QStringList& List)
{
    QString mutexName = Name;
    mutexName.replace(kRegSep, QLatin1Char('_'));
    TNamedMutexGuard guard(mutexName);
    const QString path = BaseRegKey() + kRegSep + Name + kRegSep;
    const TRegistryTree tree = FStore->Snapshot();
    auto text = [&](const QString& ident) {
        const TRegValue* v = tree.FindValue(path, ident);
        if (!v)
            return QString();
        if (v->DataType != TRegDataType::rdString)
            throw ERegistryException(invalidType(*FStore, path, ident, *v, "a text (REG_SZ)"));
        return v->Text;
    };
    int32_t count = 0;
    parseInt(text(QStringLiteral("Count")), count);
    // A count beyond the last stored entry (a damaged or hand-edited list) reads no
    // further: a count of two billion would fill the memory with empty entries.
    int32_t stored = 0;
    for (const QString& name : tree.ValueNames(path)) {
        bool number = false;
        const int32_t at = name.toInt(&number);
        if (number && at >= 0 && at < count) stored = std::max(stored, at + 1);
    }
    List.clear();
    for (int32_t i = 0; i < stored; ++i)
        List << text(QString::number(i));
}

// --- folders ----------------------------------------------------------------

QString TQELVerReg::AppDataPath()
{
    if (FAppDataPath.isEmpty()) {
        const QString common = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QString leaf = ProductName() + ApplVersion();
        const QString path = common.isEmpty() ? leaf : withTrailingSlash(common) + leaf;
        makeFolder(path);
        FAppDataPath = path;
    }
    return FAppDataPath;
}

QString TQELVerReg::AppDataPathData()
{
    const QString path = AppDataPath() + QStringLiteral("/Data/");
    makeFolder(path);
    return path;
}

QString TQELVerReg::AppDataPathStaticData()
{
    const QString path = FAppDataPathStaticData.isEmpty() ? AppDataPath() + QStringLiteral("/StaticData/")
                                                          : FAppDataPathStaticData;
    makeFolder(path);
    return path;
}

QString TQELVerReg::TempPath() const
{
    if (FOverrideTempPath.isEmpty())
        throw Exception(QStringLiteral("FOverrideTempPath not assigned"));
    return FOverrideTempPath;
}

QString TQELVerReg::AXApplicationDataRoot()
{
    const QString temp = TempPath();
    const QString product = ExefileProductName();
    return temp + product + QLatin1Char('/') + ApplVersion() + QLatin1Char('/');
}

QString TQELVerReg::AXFiledataRoot()
{
    return AXApplicationDataRoot() + QStringLiteral("CurPrj/");
}

QString TQELVerReg::AXUndoDataRoot()
{
    return AXApplicationDataRoot() + QStringLiteral("UnDoData/");
}

void TQELVerReg::ForceAXFolder(const QString& Folder)
{
    ForcePrivateFolder(TempPath(), Folder);
}

bool TQELVerReg::IsInternalFile(const QString& FileName)
{
    return FileName.startsWith(AXFiledataRoot(), Qt::CaseSensitive);
}

QString TQELVerReg::RootWorkDirFromReg()
{
    const QString value = AXReadString(QString(), QStringLiteral("RootWorkDir"), QString(), false);
    if (!value.isEmpty())
        return withTrailingSlash(value);
    // A fresh profile works below the user's own data folder, never in the file system's root.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString path = withTrailingSlash(data.isEmpty() ? QDir::homePath() : data) + ProductName() +
                         QStringLiteral("/Work/");
    makeFolder(path);
    return path;
}

QString TQELVerReg::WorkDirFromReg()
{
    if (!FWorkDir.isEmpty())
        return FWorkDir;
    const QString value = AXReadString(QString(), QStringLiteral("WorkDir"), QString(), false);
    return value.isEmpty() ? value : withTrailingSlash(value);
}

void TQELVerReg::SetWorkDir(const QString& Value)
{
    FWorkDir = Value;
    AXWriteString(QString(), QStringLiteral("WorkDir"), Value);
}

QString TQELVerReg::MapDir()
{
    return WorkDirFromReg() + QStringLiteral("Maps/");
}

QString TQELVerReg::BaseRegKey()
{
    if (FBaseRegKey.isEmpty()) {
        QString value;
        if (FindCmdLineSwitch(QStringLiteral("BaseRegKey"), value, true) && !value.isEmpty())
            FBaseRegKey = value;
        else {
            // Sequenced, so that a missing value is reported in this order.
            const QString company = ExefileCompanyName();
            const QString product = ExefileProductName();
            FBaseRegKey = QStringLiteral("\\Software\\") + company + kRegSep + product + kRegSep + ApplVersion();
        }
    }
    return FBaseRegKey;
}

QString TQELVerReg::BaseSearchPathRegKey()
{
    return BaseRegKey() + QStringLiteral("\\SearchPaths\\");
}

QString TQELVerReg::ApplRegKey()
{
    return BaseRegKey() + kRegSep + ExefileProductName();
}

// --- version ----------------------------------------------------------------

double TQELVerReg::ExefileVersionFloat() const
{
    if (FOverrideExefileVersionFloat < 0)
        throw Exception(QStringLiteral("FOverrideExefileVersionFloat not assigned"));
    return FOverrideExefileVersionFloat;
}

QString TQELVerReg::ExefileVersion() const
{
    if (FOverrideExefileVersion.isEmpty())
        throw Exception(QStringLiteral("FOverrideExefileVersion not assigned"));
    return FOverrideExefileVersion;
}

QString TQELVerReg::ExefileCompanyName() const
{
    if (FOverrideExefileCompanyName.isEmpty())
        throw Exception(QStringLiteral("FOverrideExefileCompanyName not assigned"));
    return FOverrideExefileCompanyName;
}

QString TQELVerReg::ExefileProductName() const
{
    if (FOverrideExefileProductName.isEmpty())
        throw Exception(QStringLiteral("FOverrideExefileProductName not assigned"));
    return FOverrideExefileProductName;
}

int32_t TQELVerReg::ExefileFileFlags() const
{
    if (FOverrideExefileFileFlags < 0)
        throw Exception(QStringLiteral("FOverrideExefileFileFlags not assigned"));
    return FOverrideExefileFileFlags;
}

QString TQELVerReg::ApplVersion() const
{
    // "%0.1n" in US format: one decimal, "," grouping thousands.
    return Format(QStringLiteral("%0.1n"), {ExefileVersionFloat()}, fsUs());
}

QString TQELVerReg::FileVersion() const
{
    return QString(ExefileVersion()).replace(QLatin1Char(','), QLatin1Char('.'));
}

QString TQELVerReg::VInfoFlagText(int32_t VInfoFlag)
{
    switch (VInfoFlag) {
    case 1: return QStringLiteral("Debug");
    case 2: return QStringLiteral("Beta");
    case 4: return QStringLiteral("Patched");
    case 8: return QStringLiteral("Private");
    case 32: return QStringLiteral("Special");
    default: return QString();
    }
}

QString TQELVerReg::VersionString(bool FullVersion) const
{
    const double v = ExefileVersionFloat();
    if (FullVersion)
        return QStringLiteral("%1 %2").arg(ExefileVersion(), ExefileProductBuildTitle());
    const double whole = std::trunc(v);
    const int decimal = int(std::nearbyint((v - whole) * 10.0));  // halves to even
    return QStringLiteral("%1.%2 %3").arg(qlonglong(whole)).arg(decimal).arg(ExefileProductBuildTitle());
}

}  // namespace kx
