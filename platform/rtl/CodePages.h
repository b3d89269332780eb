// The two single-byte code pages of older files and consoles: Windows-1252
// (Western European) and 437 (the original PC set), as tables in both ways.
//
// Bytes to text follow the system's conversion: the five bytes that Windows-1252
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters
// U+0081 etc., so every byte has a character and decoding never fails; 437 maps
// 0x00..0x7F to ASCII (control codes, not the glyphs of the PC screen font).
// Text to bytes writes a replacement byte ('?') for each character that the
// code page lacks; a surrogate pair (one character outside the BMP) and a lone
// surrogate each give one replacement.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QChar>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <cstdint>

namespace kx {

enum class TCodePage : uint16_t { cp437 = 437, cp1252 = 1252 };

QChar CodePageByteToChar(TCodePage codePage, uint8_t byte);
// False (and `byte` untouched) when the code page has no byte for the character.
bool CodePageCharToByte(TCodePage codePage, QChar ch, uint8_t& byte);

QString CodePageToString(TCodePage codePage, QByteArrayView bytes);
QByteArray StringToCodePage(TCodePage codePage, QStringView text, char replacement = '?');

}  // namespace kx
