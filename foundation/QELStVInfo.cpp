/*
 * Finds a named section in an ELF file, decodes the version record stored there and keeps its
 * values as fields. SetFileName only chooses the file; the first getter that finds VInfoLoaded
 * false runs Load, which calls ReadResource, and that gets the section bytes from elfSection.
 * Later getters answer from the fields until another file name is set. GetKeyValue bypasses those
 * fields and decodes the file again on each call. Failures travel as exceptions to whoever asked
 * for the value.
 */
#include "foundation/QELStVInfo.h"

#include "foundation/QELFileUtils.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cmath>
#include <cstring>

namespace kx {

namespace {

const QString kNoVersionInfo = QStringLiteral("File does not contain version info");
// Raised once the section has been recognised by its marker but its contents are cut short or of
// another format; a missing section or marker gives kNoVersionInfo instead.
const QString kUnreadable = QStringLiteral("Unable to read version info");
const QString kKeyMissing = QStringLiteral("The specified key cannot be found in version info");

// Copies a number out of the buffer, or returns false and leaves out untouched when it does not
// fit. With size 10 and offset 8, a 4-byte read fails because only 2 bytes remain. Subtracting
// offset from size avoids the overflow that adding to a huge offset could cause.
template <typename T>
bool readLE(const uchar* base, qint64 size, qint64 offset, T& out)
{
    if (offset < 0 || offset > size || qint64(sizeof(T)) > size - offset)
        return false;
    // memcpy rather than a pointer cast, since offset need not be aligned for T.
    std::memcpy(&out, base + offset, sizeof(T));  // the program runs on little-endian machines
    return true;
}

// Returns the bytes of the named section of an ELF file, or an empty optional
// when the file is no ELF file or has no such section.
std::optional<QByteArray> elfSection(const uchar* data, qint64 size, const char* wanted)
{
    // 52 bytes is the length of a 32-bit ELF header, so the identification bytes can be indexed
    // directly below. The literal is split because "\x7fE" would be read as one longer hex escape.
    if (size < 52 || std::memcmp(data, "\x7f" "ELF", 4) != 0 || data[5] != 1 /* little-endian */)
        return std::nullopt;
    const bool is64 = data[4] == 2;
    uint64_t shoff = 0;
    uint16_t shentsize = 0, shnum = 0, shstrndx = 0;
    // The two ELF classes keep the same header fields at different offsets, and the section table
    // offset is 8 bytes wide in one and 4 in the other.
    if (is64) {
        if (!readLE(data, size, 0x28, shoff) || !readLE(data, size, 0x3A, shentsize)
            || !readLE(data, size, 0x3C, shnum) || !readLE(data, size, 0x3E, shstrndx))
            return std::nullopt;
    } else {
        uint32_t off32 = 0;
        if (!readLE(data, size, 0x20, off32) || !readLE(data, size, 0x2E, shentsize)
            || !readLE(data, size, 0x30, shnum) || !readLE(data, size, 0x32, shstrndx))
            return std::nullopt;
        shoff = off32;
    }
    // 64 and 40 are the sizes of a section header in each class. Larger entries are accepted, as
    // shentsize is also the stride between them.
    if (shoff == 0 || shnum == 0 || shstrndx >= shnum || shentsize < (is64 ? 64 : 40))
        return std::nullopt;

    struct Header { uint32_t name = 0; uint64_t offset = 0, size = 0; uint32_t type = 0; };
    auto header = [&](uint16_t i) -> std::optional<Header> {
        const qint64 at = qint64(shoff) + qint64(i) * shentsize;
        Header h;
        if (is64) {
            if (!readLE(data, size, at, h.name) || !readLE(data, size, at + 4, h.type)
                || !readLE(data, size, at + 24, h.offset) || !readLE(data, size, at + 32, h.size))
                return std::nullopt;
        } else {
            uint32_t off = 0, sz = 0;
            if (!readLE(data, size, at, h.name) || !readLE(data, size, at + 4, h.type)
                || !readLE(data, size, at + 16, off) || !readLE(data, size, at + 20, sz))
                return std::nullopt;
            h.offset = off;
            h.size = sz;
        }
        // A NOBITS section takes up no bytes in the file, so its offset and size are not held
        // against the file length.
        if (h.type != 8 /* SHT_NOBITS */ && (h.offset > uint64_t(size) || h.size > uint64_t(size) - h.offset))
            return std::nullopt;
        return h;
    };
    // Section names are offsets into this string table, so it must be found before any name can be
    // compared.
    const auto names = header(shstrndx);
    if (!names)
        return std::nullopt;
    const size_t wantedLen = std::strlen(wanted);
    for (uint16_t i = 0; i < shnum; ++i) {
        const auto h = header(i);
        if (!h || h->name >= names->size || names->size - h->name < wantedLen + 1 || h->type == 8)
            continue;
        const uchar* name = data + names->offset + h->name;
        // The extra byte compares the terminating NUL too, so ".kxverinfo" does not match a longer
        // name that merely begins with it. The result is a deep copy and outlives the file
        // mapping.
        if (std::memcmp(name, wanted, wantedLen + 1) == 0)
            return QByteArray(reinterpret_cast<const char*>(data + h->offset), qsizetype(h->size));
    }
    return std::nullopt;
}

}  // namespace

QString VerLanguageName(uint32_t languageId)
{
    // Only the low word is the language; 0x04E40409 is looked up as 0x0409. Ids not listed here
    // come out as "Language Neutral".
    switch (languageId & 0xFFFF) {
    case 0x0000: return QStringLiteral("Language Neutral");
    case 0x0406: return QStringLiteral("Danish");
    case 0x0407: return QStringLiteral("German (Germany)");
    case 0x0409: return QStringLiteral("English (United States)");
    case 0x0809: return QStringLiteral("English (United Kingdom)");
    case 0x040C: return QStringLiteral("French (France)");
    default: return QStringLiteral("Language Neutral");
    }
}

TStVersionInfo::TStVersionInfo(void* /*Owner*/)
{
    VInfoLoaded = false;
    SetFileName(QString());
}

void TStVersionInfo::SetFileName(const QString& Value)
{
    if (!Value.isEmpty() && !QFileInfo::exists(Value))
        throw Exception(QStringLiteral("Error opening file") + QStringLiteral(": ") + Value);
    const QString name = Value.isEmpty() ? ExecutableFileName().left(511) : Value;
    // Setting the same name again keeps the loaded values, even if the file has changed on disk
    // meanwhile.
    if (name != FFileName)
        VInfoLoaded = false;
    FFileName = name;
}

TStVersionInfo::Resource TStVersionInfo::ReadResource() const
{
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("%1: %2").arg(file.errorString(), FFileName));
    const qint64 size = file.size();
    // An empty file is never mapped; data stays null and the file counts as having no version
    // info.
    const uchar* data = size > 0 ? file.map(0, size) : nullptr;
    QByteArray copy;
    if (size > 0 && !data) {  // not mappable: read it instead
        copy = file.readAll();
        data = reinterpret_cast<const uchar*>(copy.constData());
    }
    const std::optional<QByteArray> section = data ? elfSection(data, size, kVersionResourceSection) : std::nullopt;
    if (!section || section->size() < 8 || !section->startsWith("KXVI"))
        throw Exception(kNoVersionInfo);

    const auto* p = reinterpret_cast<const uchar*>(section->constData());
    const qint64 n = section->size();
    Resource r;
    uint32_t format = 0, count = 0;
    qint64 at = 4;
    if (!readLE(p, n, at, format) || format != 1)
        throw Exception(kUnreadable);
    at += 4;
    for (uint32_t& word : r.Fixed) {
        if (!readLE(p, n, at, word))
            throw Exception(kUnreadable);
        at += 4;
    }
    // Zero translations are refused because Load takes the first entry without checking.
    if (!readLE(p, n, at, count) || count == 0 || count > uint32_t((n - at) / 4))
        throw Exception(kUnreadable);
    at += 4;
    for (uint32_t i = 0; i < count; ++i, at += 4) {
        uint32_t t = 0;
        readLE(p, n, at, t);
        r.Translations << t;
    }
    // Reads one NUL-terminated text and moves at past its NUL. A text without a NUL before the
    // section's end raises, which also covers a key with no value after it.
    auto readZ = [&](QString& out) {
        const void* end = std::memchr(p + at, 0, size_t(n - at));
        if (!end)
            throw Exception(kUnreadable);
        const qint64 len = static_cast<const uchar*>(end) - (p + at);
        out = QString::fromUtf8(reinterpret_cast<const char*>(p + at), qsizetype(len));
        at += len + 1;
    };
    while (at < n) {
        QString key, value;
        readZ(key);
        if (key.isEmpty())
            break;
        readZ(value);
        // A repeated key replaces the earlier value.
        r.Strings.insert(key, value);
    }
    return r;
}

void TStVersionInfo::Load()
{
    // Everything is decoded before the first field changes, so a failed read leaves the previous
    // values in place.
    const Resource r = ReadResource();
    FTranslationValue = int32_t(r.Translations.front());
    FLanguageCount = int32_t(r.Translations.size());
    FLanguageName = VerLanguageName(r.Translations.front());

    const uint32_t* f = r.Fixed;
    FFileMajorVersion = int32_t(f[2]);
    FFileMinorVersion = int32_t(f[3]);
    FProductMajorVersion = int32_t(f[4]);
    FProductMinorVersion = int32_t(f[5]);
    FFileFlagsMask = int32_t(f[6]);
    FFileFlags = int32_t(f[7]);
    FFileOS = int32_t(f[8]);
    FFileType = int32_t(f[9]);
    FFileSubtype = int32_t(f[10]);
    const uint32_t dateMS = f[11], dateLS = f[12];
    if (dateMS > 0xFFFF || dateLS > 0xFFFF)
        throw Exception(QStringLiteral("Range check error"));
    FFileDate = double(dateLS) * 65536.0 + double(dateMS);

    // A key that is absent gives an empty string here, unlike in GetKeyValue, which raises.
    auto str = [&](const char* key) { return r.Strings.value(QString::fromLatin1(key)); };
    FComments = str("Comments");
    FCompanyName = str("CompanyName");
    FFileDescription = str("FileDescription");
    FFileVersion = str("FileVersion");
    FFileVersionFloat = VersionTextToFloat(FFileVersion);
    FInternalName = str("InternalName");
    FLegalCopyright = str("LegalCopyright");
    FLegalTrademark = str("LegalTrademarks");
    FOriginalFilename = str("OriginalFilename");
    FProductName = str("ProductName");
    FProductBuildTitle = str("BuildTitle");
    FProductVersion = str("ProductVersion");
    FProductVersionFloat = VersionTextToFloat(FProductVersion);
    // Set last, so that after an exception above the next getter tries the whole load again.
    VInfoLoaded = true;
}

QString TStVersionInfo::GetKeyValue(const QString& Key)
{
    const Resource r = ReadResource();
    // An iterator rather than value(), to tell a missing key from one stored with an empty text.
    const auto it = r.Strings.constFind(Key);
    if (it == r.Strings.constEnd())
        throw Exception(kKeyMissing);
    return it.value();
}

// Text that is a number as a whole is used as it is; otherwise the part before the second dot
// counts. In "5.1.341" that dot is at index 3, leaving "5.1".
double TStVersionInfo::VersionTextToFloat(const QString& text)
{
    auto toNumber = [](const QString& s, double& out) {
        // a plain decimal number with "." as decimal point
        static const TFormatSettings us = TFormatSettings::EnUS();
        return TryStrToFloat(s, out, us) && std::isfinite(out);
    };
    double value = 0;
    if (toNumber(text, value))
        return value;
    int dots = 0;
    // The last character is not examined, so a dot ending the text never counts as the second one.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('.'))
            continue;
        if (++dots < 2)
            continue;
        const qsizetype position = i + 1;  // counted from 1
        if (position > 12)
            return 0;
        // At most six characters are kept: "10.1234.5" is cut to "10.123" and gives 10.123.
        QString head = text.left(i).left(6);
        return toNumber(head, value) ? value : 0;
    }
    return 0;
}

}  // namespace kx
