/*
 * Measures report text and draws it with the same fonts. QtFont builds each font at one large
 * pixel size, and MmPerReferencePixel turns lengths at that size into millimetres for the point
 * size, so measuring and drawing are tied by a linear factor. Instance runs EnsureReportFonts
 * before it builds the measurer. Metrics keeps one metrics object per face for ascent, descent and
 * line height, while Width lays its text out afresh on each call.
 */
#include "platform/report/ReportFonts.h"

#include "platform/rtl/SysUtils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

#include <cmath>

namespace kx {

namespace {

constexpr double kFontMmPerInch = 25.4;

QString MetricsKey(const TReportFontSpec& f)
{
    // Measured at the reference size: only the face matters (colour, underline and
    // strike-out do not change the advances either).
    return f.Name + QLatin1Char('|') + QLatin1Char(f.Bold ? 'b' : '-') + QLatin1Char(f.Italic ? 'i' : '-');
}

}  // namespace

// One pixel is enough, as nothing is painted on the device; it gives metrics and layouts a
// resolution that does not depend on a screen.
struct TReportTextMetrics::TCache {
    QImage Device{1, 1, QImage::Format_ARGB32};
    QHash<QString, std::shared_ptr<QFontMetricsF>> Metrics;
};

void EnsureReportFonts()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw Exception(QStringLiteral("Printed reports need the program's graphical application object; "
                                       "none has been created"));
    static bool checked = false;
    if (checked)
        return;
    // Set only after the application check, so a call that raised is checked again next time,
    // while the font list is searched once per process.
    checked = true;
    const QStringList families = QFontDatabase::families();
    if (!families.contains(QStringLiteral("Arial"), Qt::CaseInsensitive)) {
        for (const QString& substitute : {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")})
            if (families.contains(substitute, Qt::CaseInsensitive)) {
                QFont::insertSubstitution(QStringLiteral("Arial"), substitute);
                break;
            }
    }
}

TReportTextMetrics::TReportTextMetrics() : FCache(std::make_unique<TCache>()) {}

TReportTextMetrics::~TReportTextMetrics() = default;

TReportTextMetrics& TReportTextMetrics::Instance()
{
    EnsureReportFonts();
    static TReportTextMetrics instance;
    return instance;
}

double TReportTextMetrics::MmPerReferencePixel(const TReportFontSpec& f)
{
    // 10 pt gives 10 * 25.4 / 72 / 2048 = 0.00172 mm per pixel, so 2048 pixels are 3.53 mm. A size
    // of 0 or less counts as 1 pt.
    return (f.Size > 0 ? f.Size : 1.0) * kFontMmPerInch / 72.0 / ReferencePixelSize;
}

QFont TReportTextMetrics::QtFont(const TReportFontSpec& f)
{
    QFont font(f.Name);
    font.setPixelSize(ReferencePixelSize);
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.Strikeout);
    // Unhinted advances scale linearly with the resolution: what is measured at the
    // reference resolution is what every device draws.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

const QFontMetricsF& TReportTextMetrics::Metrics(const TReportFontSpec& f)
{
    const QString key = MetricsKey(f);
    auto it = FCache->Metrics.find(key);
    if (it == FCache->Metrics.end())
        it = FCache->Metrics.insert(key, std::make_shared<QFontMetricsF>(QtFont(f), &FCache->Device));
    return *it.value();
}

double TReportTextMetrics::Width(const TReportFontSpec& f, const QString& Text)
{
    if (Text.isEmpty())
        return 0;
    QTextLayout layout(Text, QtFont(f), &FCache->Device);
    return LayOutDesignLine(layout).naturalTextWidth() * MmPerReferencePixel(f);
}

QTextLine LayOutDesignLine(QTextLayout& Layout)
{
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::NoWrap);
    Layout.setTextOption(option);
    // Width reads the line after endLayout(), which would otherwise drop most of the layout data.
    // The line belongs to Layout and must not outlive it.
    Layout.setCacheEnabled(true);
    Layout.beginLayout();
    QTextLine line = Layout.createLine();
    Layout.endLayout();
    return line;
}

double TReportTextMetrics::Ascent(const TReportFontSpec& f)
{
    return Metrics(f).ascent() * MmPerReferencePixel(f);
}

double TReportTextMetrics::Descent(const TReportFontSpec& f)
{
    return Metrics(f).descent() * MmPerReferencePixel(f);
}

double TReportTextMetrics::LineHeight(const TReportFontSpec& f)
{
    return Metrics(f).lineSpacing() * MmPerReferencePixel(f);
}

void DrawReportText(QPainter& Painter, const TReportFontSpec& Font, const QString& Text, double X, double Y,
                    double DotsPerMM)
{
    // At 10 pt and 300 dpi (11.81 dots per mm) the factor is 0.0203, which brings 2048 pixels to
    // 41.7 dots. The translation comes before the scaling so that X and Y stay in unscaled device
    // units.
    const double scale = TReportTextMetrics::MmPerReferencePixel(Font) * DotsPerMM;
    Painter.save();
    Painter.translate(X, Y);
    Painter.scale(scale, scale);
    Painter.setFont(TReportTextMetrics::QtFont(Font));
    Painter.setPen(QColor::fromRgba(Font.Color));
    Painter.drawText(QPointF(0, 0), Text);
    Painter.restore();
}

}  // namespace kx
