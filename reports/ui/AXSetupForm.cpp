/*
 * Lets the user choose where a report goes and how it is printed, either before a run or for the
 * preview's own print. The constructor loads the controls from the report system or, without one,
 * from the printer. PrinterSetupClick brings the choices of the print dialog back into the same
 * controls, and UpdateControls greys those that do not apply. Nothing reaches the report system
 * until bbtnOKClick has passed its checks.
 */
#include "reports/ui/AXSetupForm.h"

#include "foundation/axsDialogs.h"
#include "reports/engine/ReportSystem.h"

#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace kx {

TAXSetupForm::TAXSetupForm(TReportSystem* System, QPrinter* Printer, bool Preview, int32_t PageCount, QWidget* Parent)
    : TAXBaseForm(Parent), ReportSystem(System), FilePrinter(Printer), PreviewSetup(Preview)
{
    setObjectName(QStringLiteral("AXSetupForm"));
    setWindowTitle(System ? System->TitleSetup : QStringLiteral("Report Setup"));
    setProperty("HelpContext", 10100);
    // From here on FilePrinter is never null, and the other methods use it without a test. A
    // printer made here is freed with the window through FOwnPrinter; one that was passed in stays
    // the caller's.
    if (!FilePrinter) {
        FOwnPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        FilePrinter = FOwnPrinter.get();
    }
    // Without a report system every option bit is set, so no control is disabled by the options.
    const uint32_t options = System ? System->SetupOptions : ~0u;
    auto* layout = new QVBoxLayout(this);

    gbDestination = new QGroupBox(QStringLiteral("Destination"), this);
    auto* dest = new QGridLayout(gbDestination);
    rbPrinter = new QRadioButton(QStringLiteral("Printer"), gbDestination);
    rbPrinter->setObjectName(QStringLiteral("rbPrinter"));
    rbPreview = new QRadioButton(QStringLiteral("Preview"), gbDestination);
    rbPreview->setObjectName(QStringLiteral("rbPreview"));
    rbFile = new QRadioButton(QStringLiteral("File"), gbDestination);
    rbFile->setObjectName(QStringLiteral("rbFile"));
    edFileName = new QLineEdit(gbDestination);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    cbFormat = new QComboBox(gbDestination);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    dest->addWidget(rbPrinter, 0, 0);
    dest->addWidget(rbPreview, 1, 0);
    dest->addWidget(rbFile, 2, 0);
    dest->addWidget(edFileName, 2, 1);
    dest->addWidget(new QLabel(QStringLiteral("Format"), gbDestination), 3, 0);
    dest->addWidget(cbFormat, 3, 1);
    layout->addWidget(gbDestination);

    gbRange = new QGroupBox(QStringLiteral("Page range"), this);
    auto* range = new QGridLayout(gbRange);
    rbAllPages = new QRadioButton(QStringLiteral("All"), gbRange);
    rbAllPages->setObjectName(QStringLiteral("rbAllPages"));
    rbPages = new QRadioButton(QStringLiteral("Pages"), gbRange);
    rbPages->setObjectName(QStringLiteral("rbPages"));
    edFromPage = new QSpinBox(gbRange);
    edFromPage->setObjectName(QStringLiteral("edFromPage"));
    edToPage = new QSpinBox(gbRange);
    edToPage->setObjectName(QStringLiteral("edToPage"));
    // With an unknown page count the limit is 9999, so a range can still be typed. For a report of
    // 12 pages both boxes accept 1 to 12, and the range starts as 1 to 12.
    const int32_t last = PageCount > 0 ? PageCount : 9999;
    edFromPage->setRange(1, last);
    edToPage->setRange(1, last);
    edToPage->setValue(last);
    range->addWidget(rbAllPages, 0, 0);
    range->addWidget(rbPages, 1, 0);
    range->addWidget(edFromPage, 1, 1);
    range->addWidget(new QLabel(QStringLiteral("to"), gbRange), 1, 2);
    range->addWidget(edToPage, 1, 3);
    rbAllPages->setChecked(true);
    layout->addWidget(gbRange);

    auto* copies = new QFormLayout;
    edCopies = new QSpinBox(this);
    edCopies->setObjectName(QStringLiteral("edCopies"));
    edCopies->setRange(1, 999);
    copies->addRow(QStringLiteral("Copies"), edCopies);
    cbCollate = new QCheckBox(QStringLiteral("Collate"), this);
    cbCollate->setObjectName(QStringLiteral("cbCollate"));
    cbDuplex = new QCheckBox(QStringLiteral("Duplex"), this);
    cbDuplex->setObjectName(QStringLiteral("cbDuplex"));
    copies->addRow(QString(), cbCollate);
    copies->addRow(QString(), cbDuplex);
    layout->addLayout(copies);

    auto* buttons = new QHBoxLayout;
    bbtnPrinterSetup = new QPushButton(QStringLiteral("Printer Setup"), this);
    bbtnPrinterSetup->setObjectName(QStringLiteral("bbtnPrinterSetup"));
    bbtnOK = new QPushButton(QStringLiteral("OK"), this);
    bbtnOK->setObjectName(QStringLiteral("bbtnOK"));
    bbtnOK->setDefault(true);
    bbtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bbtnCancel->setObjectName(QStringLiteral("bbtnCancel"));
    buttons->addWidget(bbtnPrinterSetup);
    buttons->addStretch();
    buttons->addWidget(bbtnOK);
    buttons->addWidget(bbtnCancel);
    layout->addLayout(buttons);
    setMinimumSize(308, 320);

    // The formats of a file: the snapshot, then the active renderers in list order.
    cbFormat->addItem(QStringLiteral("Rave Snapshot File (NDR)"));
    // FRendererOfFormat runs parallel to the rows of cbFormat and holds each row's index in
    // Renderers(), with -1 for the snapshot. Inactive renderers are left out, so row and index can
    // differ: with three renderers and the middle one inactive, rows 0, 1, 2 map to -1, 0, 2. A
    // new row needs an entry in both lists.
    FRendererOfFormat.push_back(-1);
    if (System)
        for (size_t i = 0; i < System->Renderers().size(); ++i)
            if (System->Renderers()[i]->Active) {
                cbFormat->addItem(System->Renderers()[i]->DisplayName());
                FRendererOfFormat.push_back(int32_t(i));
            }

    // A missing option bit only disables a control. Its value is still loaded below and still
    // handed over on OK.
    rbPrinter->setEnabled(options & ssAllowDestPrinter);
    rbPreview->setEnabled(options & ssAllowDestPreview);
    rbFile->setEnabled(options & ssAllowDestFile);
    edCopies->setEnabled(options & ssAllowCopies);
    cbCollate->setEnabled(options & ssAllowCollate);
    cbDuplex->setEnabled(options & ssAllowDuplex);
    bbtnPrinterSetup->setEnabled(options & ssAllowPrinterSetup);
    gbDestination->setVisible(!PreviewSetup);
    if (System) {
        (System->DefaultDest == rdPreview ? rbPreview : System->DefaultDest == rdFile ? rbFile : rbPrinter)
            ->setChecked(true);
        edFileName->setText(System->OutputFileName);
        // Searches by renderer index, not by row. If the stored renderer is now inactive, no row
        // matches and the first row, the snapshot, stays selected.
        for (size_t i = 0; i < FRendererOfFormat.size(); ++i)
            if (FRendererOfFormat[i] == System->OutputRenderer)
                cbFormat->setCurrentIndex(int(i));
        edCopies->setValue(std::max(1, System->Copies));
        cbCollate->setChecked(System->Collate);
        cbDuplex->setChecked(System->Duplex);
    } else {
        // Without a report system the printer is the source of the starting values. A copy count
        // below 1 is raised to 1, as in the branch above.
        edCopies->setValue(std::max(1, FilePrinter->copyCount()));
        cbCollate->setChecked(FilePrinter->collateCopies());
        cbDuplex->setChecked(FilePrinter->duplex() != QPrinter::DuplexNone);
    }
    // A radio button sends toggled both when it is checked and when another one takes over, so
    // watching rbFile and rbPages alone covers each change. The signals are connected after the
    // values are loaded, which is why UpdateControls is called once by hand below.
    connect(rbFile, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(rbPages, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(bbtnPrinterSetup, &QPushButton::clicked, this, [this] { PrinterSetupClick(); });
    connect(bbtnOK, &QPushButton::clicked, this, [this] { bbtnOKClick(); });
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateControls();
    FormCreate();
}

TAXSetupForm::~TAXSetupForm() = default;

void TAXSetupForm::UpdateControls()
{
    // The preview hides the destination group, so a checked rbFile must not count there.
    const bool toFile = !PreviewSetup && rbFile->isChecked();
    edFileName->setEnabled(toFile);
    cbFormat->setEnabled(toFile);
    edFromPage->setEnabled(rbPages->isChecked());
    edToPage->setEnabled(rbPages->isChecked());
}

int32_t TAXSetupForm::Copies() const { return edCopies->value(); }
bool TAXSetupForm::Collate() const { return cbCollate->isChecked(); }
bool TAXSetupForm::Duplex() const { return cbDuplex->isChecked(); }
// "All" gives 1 and 0, whatever the disabled boxes still hold; "Pages" with 3 and 5 gives 3 and 5.
int32_t TAXSetupForm::FirstPage() const { return rbPages->isChecked() ? edFromPage->value() : 1; }
int32_t TAXSetupForm::LastPage() const { return rbPages->isChecked() ? edToPage->value() : 0; }

// The print dialog works on FilePrinter itself, so accepted choices are on the printer at once.
// They are copied into the controls as well, because OK writes the controls back to the printer
// and would otherwise overwrite them with older values.
void TAXSetupForm::PrinterSetupClick()
{
    QPrintDialog dialog(FilePrinter, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    edCopies->setValue(std::max(1, FilePrinter->copyCount()));
    cbCollate->setChecked(FilePrinter->collateCopies());
    cbDuplex->setChecked(FilePrinter->duplex() != QPrinter::DuplexNone);
    // Page numbers are taken over only when the user picked a range there; otherwise the range in
    // this window stays as it was. A last page below the first is raised to it: from 4 with to 0
    // becomes 4 to 4.
    if (FilePrinter->printRange() == QPrinter::PageRange && FilePrinter->fromPage() > 0) {
        rbPages->setChecked(true);
        edFromPage->setValue(FilePrinter->fromPage());
        edToPage->setValue(std::max(FilePrinter->fromPage(), FilePrinter->toPage()));
    }
}

void TAXSetupForm::bbtnOKClick()
{
    // Runs before anything is stored. The boxes are compared only when "Pages" is chosen, since
    // "All" ignores them.
    if (rbPages->isChecked() && edToPage->value() < edFromPage->value()) {
        axsShowMessage(QStringLiteral("The last page lies before the first page"));
        return;
    }
    // The printer gets its values in both uses of the window. If a later check returns early, the
    // window stays open and the next OK writes them again.
    FilePrinter->setCopyCount(Copies());
    FilePrinter->setCollateCopies(Collate());
    FilePrinter->setDuplex(Duplex() ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    if (!PreviewSetup && ReportSystem) {
        TReportSystem& sys = *ReportSystem;
        const TReportDestination dest = rbPreview->isChecked() ? rdPreview : rbFile->isChecked() ? rdFile : rdPrinter;
        // A combo box without a selection reports -1; max turns that into row 0, the snapshot.
        const int32_t renderer = FRendererOfFormat.at(size_t(std::max(0, cbFormat->currentIndex())));
        if (dest == rdFile && edFileName->text().trimmed().isEmpty()) {
            axsShowMessage(QStringLiteral("Please enter the name of the file to write"));
            return;
        }
        // A renderer asks its own settings first; its Cancel keeps this window open.
        if (dest == rdFile && renderer >= 0 &&
            !RenderSetup(*sys.Renderers()[size_t(renderer)], sys.Renderers(), false))
            return;
        // The report system is written only after the file name check and the renderer's dialog,
        // so backing out of either leaves these fields as they were.
        sys.DefaultDest = dest;
        sys.OutputFileName = edFileName->text().trimmed();
        sys.OutputRenderer = renderer;
        sys.Copies = Copies();
        sys.Collate = Collate();
        sys.Duplex = Duplex();
        sys.FirstPage = FirstPage();
        sys.LastPage = LastPage();
        // Only the name is passed on, because a printer owned by this window is destroyed with it.
        sys.PrinterName = FilePrinter->printerName();
    }
    accept();
}

// Passes no printer and no page count, so the window makes its own printer and allows pages up to
// 9999.
bool ShowReportSetupWindow(TReportSystem& System)
{
    TAXSetupForm form(&System, nullptr, false);
    return form.exec() == QDialog::Accepted;
}

}  // namespace kx
