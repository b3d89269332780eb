// The outputs of a recorded report: pages painted on any QPainter device (preview,
// printer, page images), PDF through QPdfWriter, and HTML and RTF writers of our own.
// Every output is made from the one record, so all of them show the same pages.
#pragma once

#include "platform/report/ReportDocument.h"

#include <QtCore/QString>
#include <QtGui/QImage>

#include <memory>

class QPainter;

namespace kx {

// Paints one page on a device whose painter has no transformation, at DotsPerMM
// device units per millimetre. ImageQuality below 100 stores raster pictures as JPEG
// of that quality first (the PDF's image quality).
void PaintReportPage(QPainter& Painter, const TReportDocument& Doc, int32_t PageIndex, double DotsPerMM,
                     int32_t ImageQuality = 100);

// One page as a white image at the resolution.
QImage RenderReportPageImage(const TReportDocument& Doc, int32_t PageIndex, int32_t Dpi);

// What every file renderer offers: its name in the save dialog, the extension
// pattern, and the writing. Render raises EInOutError when the file cannot be
// written (nothing half-written is left).
class TReportRenderer {
public:
    virtual ~TReportRenderer() = default;
    virtual QString DisplayName() const = 0;
    virtual QString Extension() const = 0;  // "*.pdf", "*.html;*.htm", ...
    bool Active = true;
    // The file the next Render writes.
    QString OutputFileName;
    virtual void Render(const TReportDocument& Doc) = 0;
    void Render(const TReportDocument& Doc, const QString& FileName)
    {
        OutputFileName = FileName;
        Render(Doc);
    }
    virtual std::unique_ptr<TReportRenderer> Clone() const = 0;
    // The save dialog's filter entry: "<display name> (<extension>)|<extension>".
    QString FilterEntry() const { return DisplayName() + QStringLiteral(" (") + Extension() + QStringLiteral(")|") + Extension(); }
};

class TReportPdfRenderer : public TReportRenderer {
public:
    QString DisplayName() const override { return QStringLiteral("Adobe Acrobat (PDF)"); }
    QString Extension() const override { return QStringLiteral("*.pdf"); }
    // The resolution of the page description (and of vector pictures), at least 300.
    int32_t MetafileDPI = 300;
    // 1 (low) to 100 (high) for raster pictures.
    int32_t ImageQuality = 90;
    // QPdfWriter always embeds the fonts it uses (as subsets); the flag is kept for the
    // set-up dialog.
    bool EmbedFonts = true;
    QString Creator = QStringLiteral("Kalorimax");
    QString Producer = QStringLiteral("QEL");
    void Render(const TReportDocument& Doc) override;
    using TReportRenderer::Render;
    std::unique_ptr<TReportRenderer> Clone() const override { return std::make_unique<TReportPdfRenderer>(*this); }
};

class TReportHtmlRenderer : public TReportRenderer {
public:
    QString DisplayName() const override { return QStringLiteral("Web Page (HTML)"); }
    QString Extension() const override { return QStringLiteral("*.html;*.htm"); }
    void Render(const TReportDocument& Doc) override;
    using TReportRenderer::Render;
    std::unique_ptr<TReportRenderer> Clone() const override { return std::make_unique<TReportHtmlRenderer>(*this); }
    // The whole page text, also for tests and the clipboard.
    static QByteArray ToHtml(const TReportDocument& Doc);
};

class TReportRtfRenderer : public TReportRenderer {
public:
    QString DisplayName() const override { return QStringLiteral("Rich Text Format (RTF)"); }
    QString Extension() const override { return QStringLiteral("*.rtf"); }
    void Render(const TReportDocument& Doc) override;
    using TReportRenderer::Render;
    std::unique_ptr<TReportRenderer> Clone() const override { return std::make_unique<TReportRtfRenderer>(*this); }
    static QByteArray ToRtf(const TReportDocument& Doc);
};

// Page images: one file per page ("name.png", "name_2.png", ... for the pages after
// the first), PNG or JPEG by the file's extension.
class TReportImageRenderer : public TReportRenderer {
public:
    QString DisplayName() const override { return QStringLiteral("Page images (PNG, JPEG)"); }
    QString Extension() const override { return QStringLiteral("*.png;*.jpg;*.jpeg"); }
    int32_t Dpi = 150;
    int32_t Quality = 90;  // JPEG only
    void Render(const TReportDocument& Doc) override;
    using TReportRenderer::Render;
    std::unique_ptr<TReportRenderer> Clone() const override { return std::make_unique<TReportImageRenderer>(*this); }
    // The file of a page (0-based) for the output file name.
    static QString PageFileName(const QString& FileName, int32_t PageIndex);
};

}  // namespace kx
