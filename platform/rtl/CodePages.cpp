/*
 * Converts between UTF-16 text and two single-byte code pages. Decoding reads the tables directly;
 * encoding searches reverse tables that are built from the decoder, so a corrected table entry
 * changes both directions together. Bytes below 0x80 are the same character in both pages and skip
 * the tables.
 */
#include "platform/rtl/CodePages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kx {

namespace {

// Characters of the bytes 0x80..0x9F; 0xA0..0xFF are Latin-1 itself.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Characters of the bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> Cp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

using TReverse = std::array<std::pair<char16_t, uint8_t>, 128>;

// The bytes 0x80..0xFF sorted by character, for binary search.
TReverse MakeReverse(TCodePage codePage)
{
    TReverse r{};
    for (int b = 0x80; b <= 0xFF; ++b)
        r[b - 0x80] = {CodePageByteToChar(codePage, static_cast<uint8_t>(b)).unicode(), static_cast<uint8_t>(b)};
    // Pairs compare by character first, which is the order LookUpHigh's binary search relies on.
    std::sort(r.begin(), r.end());
    return r;
}

// Both reverse tables are built once, on the first call.
bool LookUpHigh(TCodePage codePage, char16_t c, uint8_t& byte)
{
    static const TReverse r1252 = MakeReverse(TCodePage::cp1252);
    static const TReverse r437 = MakeReverse(TCodePage::cp437);
    const TReverse& r = codePage == TCodePage::cp437 ? r437 : r1252;
    // Stored bytes start at 0x80, so a key with byte 0 sorts just before the entry for its
    // character. For 0x20AC in cp1252 the search lands on {0x20AC, 0x80}.
    const auto it = std::lower_bound(r.begin(), r.end(), std::pair<char16_t, uint8_t>{c, 0});
    if (it == r.end() || it->first != c)
        return false;
    byte = it->second;
    return true;
}

}  // namespace

QChar CodePageByteToChar(TCodePage codePage, uint8_t byte)
{
    if (byte < 0x80)
        return QChar(char16_t(byte));
    if (codePage == TCodePage::cp437)
        return QChar(Cp437High[byte - 0x80]);
    return QChar(byte < 0xA0 ? Cp1252High[byte - 0x80] : char16_t(byte));
}

bool CodePageCharToByte(TCodePage codePage, QChar ch, uint8_t& byte)
{
    const char16_t c = ch.unicode();
    if (c < 0x80) {
        byte = static_cast<uint8_t>(c);
        return true;
    }
    // Here the character code is the byte itself. In cp437 the same range must be looked up:
    // 0x00E9 is byte 0x82 there.
    if (codePage == TCodePage::cp1252 && c >= 0xA0 && c <= 0xFF) {
        byte = static_cast<uint8_t>(c);
        return true;
    }
    // On false, byte is left as the caller had it.
    return LookUpHigh(codePage, c, byte);
}

QString CodePageToString(TCodePage codePage, QByteArrayView bytes)
{
    // Each byte gives exactly one QChar, so the loop fills the whole uninitialized string.
    QString s(bytes.size(), Qt::Uninitialized);
    QChar* out = s.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = CodePageByteToChar(codePage, static_cast<uint8_t>(bytes[i]));
    return s;
}

QByteArray StringToCodePage(TCodePage codePage, QStringView text, char replacement)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        uint8_t b;
        if (c.isSurrogate()) {
            // A surrogate pair is one character and gives one replacement: "a", a pair and "b"
            // become three bytes. A lone surrogate is replaced too.
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            out.append(replacement);
        } else if (CodePageCharToByte(codePage, c, b)) {
            out.append(static_cast<char>(b));
        } else {
            out.append(replacement);
        }
    }
    return out;
}

}  // namespace kx
