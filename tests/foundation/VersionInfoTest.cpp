/*
 * Checks how version data is read from a resource embedded in an ELF file, and how the product
 * settings derive their names, registry key and build type from it. writeElfWithResource produces
 * tiny files with chosen strings and fixed words, which TStVersionInfo and TKXVerReg then load.
 * Settings created without a file name read the running test program instead. The last pair of
 * kStrings must stay the build type, because one test removes or alters the list's last element.
 */
#include "foundation/KXVerRegDM.h"
#include "foundation/QELFileUtils.h"
#include "foundation/QELStVInfo.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>

#include <cstring>

namespace kx {
namespace {

// Writes a minimal little-endian ELF64 file whose only content section is the
// version resource with the given strings.
QString writeElfWithResource(const QString& path, const QList<QPair<QByteArray, QByteArray>>& strings,
                             uint32_t fileFlags = 0, uint32_t dateMS = 0)
{
    // The bytes go in host order, which is little-endian on the x86-64 machine that the header
    // names.
    auto put32 = [](QByteArray& b, uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [](QByteArray& b, uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    auto put64 = [](QByteArray& b, uint64_t v) { b.append(reinterpret_cast<const char*>(&v), 8); };

    QByteArray res("KXVI");
    put32(res, 1);
    // Versions are packed with the higher part in the upper 16 bits: (5 << 16) | 1 is 5.1, and 341
    // << 16 in the next word completes 5.1.341.
    const uint32_t fixed[13] = {0xFEEF04BD, 0x10000, (5u << 16) | 1, 341u << 16, (5u << 16) | 1, 0,
                                0x3F,       fileFlags, 0x40004,       1,          0,                dateMS, 0};
    for (uint32_t w : fixed)
        put32(res, w);
    put32(res, 1);
    // The reading test expects this word back as the translation value, with English (United
    // States) as its language.
    put32(res, 0x04E40409);
    for (const auto& [k, v] : strings)
        res += k + '\0' + v + '\0';
    // One more zero byte after the last value closes the list, as an empty key would.
    res += '\0';

    // The explicit length keeps the embedded zero bytes: 1 + 10 + 1 + 9 + 1 = 22. The names
    // therefore begin at offsets 1 and 12, which the section headers below refer to.
    const QByteArray shstr("\0.kxverinfo\0.shstrtab\0", 22);
    // These 64 zero bytes hold the place of the ELF header, which is filled in last.
    QByteArray file(64, '\0');
    const uint64_t resOff = 64, strOff = resOff + res.size(), shOff = strOff + shstr.size();
    file += res;
    file += shstr;
    // Writes the fields in the order of an ELF64 section header. They add up to 64 bytes, the
    // entry size the file header announces.
    auto section = [&](uint32_t name, uint32_t type, uint64_t off, uint64_t size) {
        QByteArray h;
        put32(h, name);
        put32(h, type);
        put64(h, 0);
        put64(h, 0);
        put64(h, off);
        put64(h, size);
        put32(h, 0);
        put32(h, 0);
        put64(h, 1);
        put64(h, 0);
        return h;
    };
    // ELF reserves section index 0, so the resource becomes section 1 and the name table section
    // 2.
    file += QByteArray(64, '\0');                    // null section
    file += section(1, 1, resOff, res.size());       // .kxverinfo, PROGBITS
    file += section(12, 3, strOff, shstr.size());    // .shstrtab, STRTAB
    // The literal is split because E is a hex digit and would otherwise be taken into the \x7f
    // escape.
    QByteArray header("\x7f" "ELF\x02\x01\x01", 7);
    header += QByteArray(9, '\0');
    put16(header, 2);     // executable
    put16(header, 62);    // x86-64
    put32(header, 1);
    put64(header, 0);
    put64(header, 0);
    put64(header, shOff);
    put32(header, 0);
    put16(header, 64);
    // Entry size and count of the program headers are zero, since the file has none.
    put16(header, 0);
    put16(header, 0);
    put16(header, 64);
    // Three section headers, with the section names found in number 2.
    put16(header, 3);
    put16(header, 2);
    // The header is exactly 64 bytes long, so replacing the placeholder does not shift the offsets
    // computed above.
    file.replace(0, 64, header);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(file);
    return path;
}

// The spaces around the build type are deliberate: GetKeyValue must return them, while the product
// settings trim them.
const QList<QPair<QByteArray, QByteArray>> kStrings{{"CompanyName", "QEL"},   {"ProductName", "Kalorimax"},
                                                    {"FileVersion", "5.1.341"}, {"ProductVersion", "5.1"},
                                                    {"BuildType", " DebugBuild "}};

TEST(VersionInfo, ReadsTheEmbeddedResourceOfAFile)
{
    const QString file = writeElfWithResource(test::NewTempFolder("vi") + "/prog", kStrings, 2);
    TStVersionInfo vi;
    vi.SetFileName(file);
    EXPECT_EQ(vi.CompanyName(), "QEL");
    EXPECT_EQ(vi.ProductName(), "Kalorimax");
    EXPECT_EQ(vi.FileVersion(), "5.1.341");
    EXPECT_DOUBLE_EQ(vi.FileVersionFloat(), 5.1);
    EXPECT_DOUBLE_EQ(vi.ProductVersionFloat(), 5.1);
    EXPECT_EQ(vi.FileMajorVersion(), (5 << 16) | 1);
    EXPECT_EQ(vi.FileMinorVersion(), 341 << 16);
    EXPECT_EQ(vi.FileFlags(), 2);
    EXPECT_EQ(vi.TranslationValue(), 0x04E40409);
    EXPECT_EQ(vi.LanguageCount(), 1);
    EXPECT_EQ(vi.LanguageName(), "English (United States)");
    EXPECT_EQ(vi.Comments(), "");  // missing values stay empty
    EXPECT_EQ(vi.GetKeyValue("BuildType"), " DebugBuild ");
}

TEST(VersionInfo, Errors)
{
    const QString dir = test::NewTempFolder("vi");
    TStVersionInfo vi;
    try {
        vi.SetFileName(dir + "/missing");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Error opening file: " + dir + "/missing");
    }
    QFile plain(dir + "/plain");
    plain.open(QIODevice::WriteOnly);
    plain.write("no executable");
    plain.close();
    // An existing file without a resource is accepted here and raises at the first getter, unlike
    // the missing file above, which raises in SetFileName.
    vi.SetFileName(dir + "/plain");
    try {
        vi.FileVersion();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "File does not contain version info");
    }
    vi.SetFileName(writeElfWithResource(dir + "/prog", {{"ProductName", "X"}}));
    try {
        vi.GetKeyValue("BuildType");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "The specified key cannot be found in version info");
    }
    EXPECT_EQ(vi.ProductName(), "X");  // a key lookup before the first getter still loads all
    // 0x10000 is the smallest value that needs a seventeenth bit.
    vi.SetFileName(writeElfWithResource(dir + "/dated", kStrings, 0, 0x10000));
    EXPECT_THROW(vi.FileDate(), Exception);  // a date word beyond 16 bits is a range error
}

TEST(VersionInfo, SameNameKeepsLoadedValuesAnotherReloads)
{
    const QString dir = test::NewTempFolder("vi");
    const QString a = writeElfWithResource(dir + "/a", {{"ProductName", "A"}});
    const QString b = writeElfWithResource(dir + "/b", {{"ProductName", "B"}});
    TStVersionInfo vi;
    vi.SetFileName(a);
    EXPECT_EQ(vi.ProductName(), "A");
    // Changing the file under the name already loaded shows whether setting that name again reads
    // the file; the old value must remain.
    writeElfWithResource(a, {{"ProductName", "changed"}});
    vi.SetFileName(a);
    EXPECT_EQ(vi.ProductName(), "A");
    vi.SetFileName(b);
    EXPECT_EQ(vi.ProductName(), "B");
    // An empty name stands for the running program.
    vi.SetFileName(QString());
    EXPECT_EQ(vi.FileName(), ExecutableFileName());
}

TEST(VersionInfo, VersionTextToNumber)
{
    // With two dots, the text before the second one counts, cut to six characters: 123.456.7
    // becomes 123.456, then 123.45. Text that does not convert gives 0.
    const std::pair<const char*, double> cases[] = {
        {"5.1.341", 5.1},   {"10.12.3", 10.12}, {"123.456.7", 123.45}, {"5.1", 5.1},   {"5.10", 5.1},
        {"5.1.", 0},        {"5", 5},           {"", 0},               {"abc", 0},     {"1.2.3.4", 1.2},
        {"12345678.1.2", 123456},   // cut to six characters before the decimal point
        {"1234567890.12.3", 0},     // second dot beyond position 12
        {"a.b.c", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(TStVersionInfo::VersionTextToFloat(text), value) << text;
}

TEST(ProductSettings, TakesItsVersionFromTheExecutable)
{
    TKXVerReg reg;  // this test program carries the build's version resource
    EXPECT_EQ(QELVerReg(), &reg);
    EXPECT_EQ(reg.ExefileCompanyName(), "QEL");
    EXPECT_EQ(reg.ExefileProductName(), "Kalorimax");
    EXPECT_EQ(reg.ApplVersion(), "5.1");
    EXPECT_TRUE(reg.ExefileVersion().startsWith("5.1."));
    // The key is put together from the company name, the product name and the two-part version.
    EXPECT_EQ(reg.BaseRegKey(), "\\Software\\QEL\\Kalorimax\\5.1");
    // The sandbox's runtime folder: the user's own, not the shared temporary folder.
    EXPECT_EQ(reg.TempPath(), qEnvironmentVariable("XDG_RUNTIME_DIR") + "/");
    EXPECT_TRUE(reg.TempPath().endsWith('/'));
    EXPECT_EQ(KXVerReg(), &reg);
}

TEST(ProductSettings, StartUpFailsWithoutBuildType)
{
    const QString dir = test::NewTempFolder("vi");
    QList<QPair<QByteArray, QByteArray>> noBuildType = kStrings;
    noBuildType.removeLast();
    try {
        // The build type is looked up during construction, so its absence must raise before the
        // next line is reached.
        TKXVerReg reg(writeElfWithResource(dir + "/prog", noBuildType));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "The specified key cannot be found in version info");
    }
    TKXVerReg debug(writeElfWithResource(dir + "/debug", kStrings));
    EXPECT_TRUE(debug.DebugBuild());  // the value is trimmed; letter case counts
    QList<QPair<QByteArray, QByteArray>> lower = kStrings;
    lower.last().second = "debugbuild";
    TKXVerReg release(writeElfWithResource(dir + "/lower", lower));
    EXPECT_FALSE(release.DebugBuild());
}

TEST(ProductSettings, UseCachedDataDefaultsToTrueAndIsWrittenBack)
{
    // Declared before reg so that it is destroyed after it, since reg is given its address.
    TRegistryStore store(test::NewTempFolder("vi") + "/s.kxreg");
    TKXVerReg reg;
    reg.SetStore(&store);
    EXPECT_TRUE(reg.UseCachedData());
    // The read above found no value, answered true and stored that default as 1. The later false
    // must then win over the default.
    EXPECT_EQ(store.ReadValue("\\Software\\QEL\\Kalorimax\\5.1\\Kalorimax", "AXUseCachedData")->Number, 1);
    reg.AXWriteBoolean("Kalorimax", "AXUseCachedData", false);
    EXPECT_FALSE(reg.UseCachedData());
}

}  // namespace
}  // namespace kx
