/*
 * Asks for the output settings of a PDF renderer and writes them back to it when the user accepts.
 * ShowRenderSetupDialog drives the work: it loads the controls from the renderer, runs the dialog
 * modally and copies three values back on OK. SetRendererKind turns the renderer's class into
 * flags, and FormShow reads them to decide which rows are visible, so the flags must be set before
 * the dialog is shown.
 */
#include "reports/ui/AXRenderSetupForm.h"

#include "platform/report/ReportRenderers.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace kx {

TAXRenderSetupForm::TAXRenderSetupForm(QWidget* Parent) : TAXBaseForm(Parent)
{
    setObjectName(QStringLiteral("AXRenderSetupForm"));
    setWindowTitle(QStringLiteral("Render setup"));
    auto* layout = new QVBoxLayout(this);
    // Ties the window to the layout's size hint: it shrinks when FormShow hides the PDF rows, and
    // the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    vFileType = new QComboBox(this);
    vFileType->setObjectName(QStringLiteral("vFileType"));
    form->addRow(QStringLiteral("File type"), vFileType);

    lbDPI = new QLabel(QStringLiteral("Resolution (300 Screen - 1200 Print - 2400 Press)"), this);
    vDPI = new QSpinBox(this);
    vDPI->setObjectName(QStringLiteral("vDPI"));
    // The range is also a clamp on what is loaded later: a renderer set to 150 dpi shows as 300,
    // and OK then stores 300.
    vDPI->setRange(300, 2400);
    vDPI->setValue(300);
    vDPI->setSuffix(QStringLiteral(" dpi"));
    form->addRow(lbDPI, vDPI);

    lbImageQuality = new QLabel(QStringLiteral("Image quality (1 low - 100 high)"), this);
    vImageQuality = new QSpinBox(this);
    vImageQuality->setObjectName(QStringLiteral("vImageQuality"));
    vImageQuality->setRange(1, 100);
    form->addRow(lbImageQuality, vImageQuality);

    vEmbedFonts = new QCheckBox(QStringLiteral("Embed fonts"), this);
    vEmbedFonts->setObjectName(QStringLiteral("vEmbedFonts"));
    form->addRow(QString(), vEmbedFonts);

    // Paper size and page extent are the report's own; the fields are never shown.
    vPaperSize = new QComboBox(this);
    vPaperSize->setObjectName(QStringLiteral("vPaperSize"));
    vWidth = new QDoubleSpinBox(this);
    vWidth->setObjectName(QStringLiteral("vWidth"));
    vWidth->setSuffix(QStringLiteral(" mm"));
    vHeight = new QDoubleSpinBox(this);
    vHeight->setObjectName(QStringLiteral("vHeight"));
    vHeight->setSuffix(QStringLiteral(" mm"));
    // No layout holds these three, so without hiding them they would appear in the dialog's top
    // left corner, over the other controls.
    for (QWidget* w : {static_cast<QWidget*>(vPaperSize), static_cast<QWidget*>(vWidth), static_cast<QWidget*>(vHeight)})
        w->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("Ok"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

// The pointer form of dynamic_cast gives null on a mismatch instead of throwing, so a renderer of
// some other class leaves all three flags false and FormShow hides the PDF rows.
void TAXRenderSetupForm::SetRendererKind(const TReportRenderer& Renderer)
{
    FIsPDF = dynamic_cast<const TReportPdfRenderer*>(&Renderer) != nullptr;
    FIsHTML = dynamic_cast<const TReportHtmlRenderer*>(&Renderer) != nullptr;
    FIsRTF = dynamic_cast<const TReportRtfRenderer*>(&Renderer) != nullptr;
}

void TAXRenderSetupForm::FormShow()
{
    TAXBaseForm::FormShow();
    vFileType->setEnabled(FFromPreview);
    for (QWidget* w : {static_cast<QWidget*>(lbDPI), static_cast<QWidget*>(vDPI),
                       static_cast<QWidget*>(lbImageQuality), static_cast<QWidget*>(vImageQuality),
                       static_cast<QWidget*>(vEmbedFonts)})
        w->setVisible(FIsPDF);
}

bool ShowRenderSetupDialog(TReportPdfRenderer& Renderer, const QStringList& FileTypes, int32_t Selected,
                           bool FromPreview)
{
    TAXRenderSetupForm dlg;
    dlg.vFileType->addItems(FileTypes);
    dlg.vFileType->setCurrentIndex(Selected);
    dlg.FFromPreview = FromPreview;
    dlg.SetRendererKind(Renderer);
    dlg.vImageQuality->setValue(Renderer.ImageQuality);
    dlg.vEmbedFonts->setChecked(Renderer.EmbedFonts);
    dlg.vDPI->setValue(Renderer.MetafileDPI);
    // The renderer is untouched up to here, so Cancel or Esc needs no undo. After OK the controls
    // can still be read, because the dialog lives until this function returns.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    Renderer.ImageQuality = dlg.vImageQuality->value();
    Renderer.EmbedFonts = dlg.vEmbedFonts->isChecked();
    Renderer.MetafileDPI = dlg.vDPI->value();
    return true;
}

}  // namespace kx
