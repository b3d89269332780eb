// Small free functions shared by many subsystems: hue-lightness-saturation
// colours, paths, numbered temporary file names and the words of a text.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <cstdint>

namespace kx {

// Red, green and blue (on the scale of L) of a colour given as hue in degrees,
// lightness and saturation (0..1). With S = 0 the hue must be UndefinedHue
// (then R = G = B = L); any other hue raises "Error in HLS2RGB".
void HLS2RGB(double& R, double& G, double& B, double H, double L, double S);
// One channel of HLS2RGB: the hue is rounded to whole degrees (halves to even).
double HueValue(double M1, double M2, double Hue);

// Folder + "/" (unless it already ends in one) + fileName; an empty folder
// means the folder of the running executable.
QString JoinPath(const QString& folder, const QString& fileName);

// A name that names no existing file: folder (the temporary folder when empty),
// prefix, the calling thread's id, "-", a running number and extension, as in
// "calc4312-7.tmp". The number is shared by the whole process and never goes
// back; numbers run up to 1000000. Raises EInOutError when none is left.
// Safe to call from any thread.
QString GetNumberedTempFileName(const QString& folder, const QString& prefix, const QString& extension);

namespace detail {
// Where the running number of GetNumberedTempFileName stands; for tests.
int64_t NumberedTempFileCounter();
void SetNumberedTempFileCounter(int64_t value);
}  // namespace detail

// A word is a maximal run of characters none of which is in delims.
bool IsDelimiterChar(QStringView delims, QChar c);
int CountWords(QStringView s, QStringView delims);
// The 1-based position of the start of word n (from 1) in pos; false (pos
// untouched) when there is no such word.
bool FindWordStart(int n, QStringView s, QStringView delims, int& pos);
// Word n (from 1), or "" when there is none.
QString ExtractWord(int n, QStringView s, QStringView delims);

}  // namespace kx
