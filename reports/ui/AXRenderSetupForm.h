// The render set-up dialog: the settings of one output renderer before it writes a
// file. The PDF renderer asks its resolution, image quality and font embedding; the
// HTML and RTF renderers ask nothing.
#pragma once

#include "foundation/ui/AXBaseFrm.h"

#include <QtCore/QStringList>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace kx {

class TReportPdfRenderer;
class TReportRenderer;

class TAXRenderSetupForm : public TAXBaseForm {
    Q_OBJECT
public:
    explicit TAXRenderSetupForm(QWidget* Parent = nullptr);

    QComboBox* vFileType = nullptr;
    QLabel* lbDPI = nullptr;
    QSpinBox* vDPI = nullptr;
    QLabel* lbImageQuality = nullptr;
    QSpinBox* vImageQuality = nullptr;
    QCheckBox* vEmbedFonts = nullptr;
    QComboBox* vPaperSize = nullptr;
    QDoubleSpinBox* vWidth = nullptr;
    QDoubleSpinBox* vHeight = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    bool FIsPDF = false;
    bool FIsHTML = false;
    bool FIsRTF = false;
    bool FFromPreview = false;

    // Sets the flags by the renderer's kind.
    void SetRendererKind(const TReportRenderer& Renderer);
    // The controls shown and enabled by renderer kind and origin.
    void FormShow() override;
};

// The render set-up of a PDF renderer (the hook behind RenderSetup): the dialog shows
// its settings; on OK they are taken back. False when cancelled.
bool ShowRenderSetupDialog(TReportPdfRenderer& Renderer, const QStringList& FileTypes, int32_t Selected,
                           bool FromPreview);

}  // namespace kx
