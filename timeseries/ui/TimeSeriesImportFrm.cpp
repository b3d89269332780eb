/*
 * Runs the import dialog: controls feed the reading rules, the reader turns text into dated
 * entries, and a table shows the first of them. File name, paste button and set-up changes lead to
 * LoadImportText, which gives the text to Reader, empties the grid and fills it again from what
 * Reader found. Reader keeps the lines in SL, so a changed separator rereads them without going
 * back to the source. ImportBtnClick reads once more from those lines, this time in full, and
 * closes the dialog with accept. FLoadingSetup and FFillingGrid keep signals raised by the code's
 * own changes from being taken for user input.
 */
#include "timeseries/ui/TimeSeriesImportFrm.h"

#include "foundation/GridClock.h"
#include "timeseries/ui/TimeSeriesUi.h"

#include "timeseries/ExtCondCalc.h"

#include "foundation/KXVerRegDM.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace kx {

namespace {

QComboBox* SetupBox(const char* Name, const QStringList& Items, bool Editable, QWidget* Parent)
{
    auto* box = new QComboBox(Parent);
    box->setObjectName(QString::fromLatin1(Name));
    box->addItems(Items);
    box->setEditable(Editable);
    return box;
}

// Shows a stored text in a box, by one of three ways. A text in the list selects its item; an
// unlisted one, say "|", is typed into an editable box; a fixed box cannot show it and falls back
// to its first item. Callers that need the real choice must therefore read the box afterwards.
void SelectText(QComboBox* Box, const QString& Text)
{
    const int i = Box->findText(Text, Qt::MatchExactly);
    if (i >= 0) Box->setCurrentIndex(i);
    else if (Box->isEditable()) Box->setEditText(Text);
    else Box->setCurrentIndex(0);
}

// The preview's cells: a line 2 pixels wide along each cell's left edge, white in the
// selection and header rows, else in the skin's grid line colour.
class TPreviewGridDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the form's Reader, not a copy, so the header line count is current at
    // each paint. The Reader must exist for as long as the grid can paint.
    TPreviewGridDelegate(const TTimeSeriesImportReader& Reader, QObject* Parent) : QStyledItemDelegate(Parent), FReader(Reader) {}
    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        // The base class paints the cell first; in the other order its background would cover the
        // line.
        QStyledItemDelegate::paint(P, Option, Index);
        const bool header = Index.row() < FReader.metaLineCount + 2;
        P->save();
        P->setPen(QPen(header ? QColor(Qt::white) : PreviewGridLineColor(), 2));
        P->drawLine(Option.rect.topLeft(), Option.rect.bottomLeft());
        P->restore();
    }

private:
    const TTimeSeriesImportReader& FReader;
};

}  // namespace

// The skin hook is optional, so it is tested before the call. A hook that does not know the name
// can return an invalid colour, which leads to the same grey as no hook at all.
QColor PreviewGridLineColor()
{
    QColor c;
    if (ExtCondFormHooks().SkinColor) c = ExtCondFormHooks().SkinColor(QStringLiteral("TreeListGridLineColor"));
    // Without a skin: the grey of the program's grids.
    return c.isValid() ? c : QColor(212, 212, 212);
}

TTimeSeriesImportForm::TTimeSeriesImportForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TimeSeriesImportForm"));
    setWindowTitle(QStringLiteral("Time Series Import Wizard"));
    auto* layout = new QVBoxLayout(this);

    rgSource = new QGroupBox(QStringLiteral("Data source"), this);
    rgSource->setObjectName(QStringLiteral("rgSource"));
    {
        auto* row = new QHBoxLayout(rgSource);
        rbFile = new QRadioButton(QStringLiteral("File"), rgSource);
        rbFile->setObjectName(QStringLiteral("rbFile"));
        rbClipboard = new QRadioButton(QStringLiteral("Clipboard"), rgSource);
        rbClipboard->setObjectName(QStringLiteral("rbClipboard"));
        rbFile->setChecked(true);
        row->addWidget(rbFile);
        row->addWidget(rbClipboard);
    }
    layout->addWidget(rgSource);

    FnCbSetup = new QGroupBox(QStringLiteral("File setup"), this);
    FnCbSetup->setObjectName(QStringLiteral("FnCbSetup"));
    auto* setup = new QFormLayout(FnCbSetup);
    LabelFilename = new QLabel(QStringLiteral("File name:"), FnCbSetup);
    LabelFilename->setObjectName(QStringLiteral("LabelFilename"));
    auto* fileRow = new QHBoxLayout();
    teFilename = new QLineEdit(FnCbSetup);
    teFilename->setObjectName(QStringLiteral("teFilename"));
    btSelectFile = new QPushButton(QStringLiteral("Select"), FnCbSetup);
    btSelectFile->setObjectName(QStringLiteral("btSelectFile"));
    PasteBtn = new QPushButton(QStringLiteral("Paste"), FnCbSetup);
    PasteBtn->setObjectName(QStringLiteral("PasteBtn"));
    PasteBtn->hide();
    fileRow->addWidget(teFilename, 1);
    fileRow->addWidget(btSelectFile);
    fileRow->addWidget(PasteBtn);
    setup->addRow(LabelFilename, fileRow);
    MatrixCheckBox = new QCheckBox(FnCbSetup);
    MatrixCheckBox->setObjectName(QStringLiteral("MatrixCheckBox"));
    setup->addRow(QStringLiteral("Matrix Format:"), MatrixCheckBox);
    cbDateFormat = SetupBox("cbDateFormat", ImportDateOrderItems(), false, FnCbSetup);
    cbSep = SetupBox("cbSep", ImportFieldSeparatorItems(), false, FnCbSetup);
    cbDateSep = SetupBox("cbDateSep", ImportDateSeparatorItems(), true, FnCbSetup);
    cbTimeSep = SetupBox("cbTimeSep", ImportTimeSeparatorItems(), true, FnCbSetup);
    cbDecSep = SetupBox("cbDecSep", ImportDecimalSeparatorItems(), true, FnCbSetup);
    cbxSepDT = new QCheckBox(FnCbSetup);
    cbxSepDT->setObjectName(QStringLiteral("cbxSepDT"));
    cbxBlankToZero = new QCheckBox(FnCbSetup);
    cbxBlankToZero->setObjectName(QStringLiteral("cbxBlankToZero"));
    cbxBlankToZero->setChecked(true);
    setup->addRow(QStringLiteral("Date Format:"), cbDateFormat);
    setup->addRow(QStringLiteral("Separator:"), cbSep);
    setup->addRow(QStringLiteral("Date Separator:"), cbDateSep);
    setup->addRow(QStringLiteral("Time Separator:"), cbTimeSep);
    setup->addRow(QStringLiteral("Decimal Separator:"), cbDecSep);
    setup->addRow(QStringLiteral("Separate Date Time:"), cbxSepDT);
    setup->addRow(QStringLiteral("Fill blank numbers with 0:"), cbxBlankToZero);
    // The clock of times without an offset: asked, never guessed from the file.
    cbClock = SetupBox("cbClock",
                       {SourceClockName(TSourceClock::LocalClock), SourceClockName(TSourceClock::StandardTime),
                        SourceClockName(TSourceClock::Utc)},
                       false, FnCbSetup);
    cbClock->setCurrentIndex(0);
    setup->addRow(QStringLiteral("Times without an offset are in:"), cbClock);
    layout->addWidget(FnCbSetup);

    gbPreview = new QGroupBox(QStringLiteral("Preview data (First 50 entries):"), this);
    gbPreview->setObjectName(QStringLiteral("gbPreview"));
    auto* preview = new QVBoxLayout(gbPreview);
    panDataTop = new QWidget(gbPreview);
    panDataTop->setObjectName(QStringLiteral("panDataTop"));
    {
        auto* row = new QHBoxLayout(panDataTop);
        row->setContentsMargins(0, 0, 0, 0);
        gridClearBtn = new QPushButton(QStringLiteral("Clear"), panDataTop);
        gridClearBtn->setObjectName(QStringLiteral("gridClearBtn"));
        progBarLoading = new QProgressBar(panDataTop);
        progBarLoading->setObjectName(QStringLiteral("progBarLoading"));
        progBarLoading->hide();
        row->addWidget(gridClearBtn);
        row->addWidget(progBarLoading, 1);
    }
    panDataTop->hide();
    preview->addWidget(panDataTop);
    lbClockMove = new QLabel(gbPreview);
    lbClockMove->setObjectName(QStringLiteral("lbClockMove"));
    lbClockMove->hide();
    preview->addWidget(lbClockMove);
    // Column 0 holds the row counter, column 1 the time or, for header and raw lines, the first
    // text, and columns from 2 the values. Row 0 is the selection row. The code below relies on
    // these fixed positions, for example when it takes column - 2 as the index of a value.
    tsPreviewGrid = new QTableWidget(0, 2, gbPreview);
    tsPreviewGrid->setObjectName(QStringLiteral("tsPreviewGrid"));
    tsPreviewGrid->horizontalHeader()->hide();
    tsPreviewGrid->verticalHeader()->hide();
    tsPreviewGrid->setSortingEnabled(false);
    tsPreviewGrid->setColumnWidth(0, 30);
    tsPreviewGrid->setColumnWidth(1, 105);
    // setItemDelegate does not take ownership; the grid as parent deletes the delegate.
    tsPreviewGrid->setItemDelegate(new TPreviewGridDelegate(Reader, tsPreviewGrid));
    preview->addWidget(tsPreviewGrid, 1);
    layout->addWidget(gbPreview, 1);

    auto* importGroup = new QGroupBox(QStringLiteral("Import Settings"), this);
    auto* importRow = new QHBoxLayout(importGroup);
    importRow->addWidget(new QLabel(QStringLiteral("Value Start Line:"), importGroup));
    seValueStart = new QSpinBox(importGroup);
    seValueStart->setObjectName(QStringLiteral("seValueStart"));
    // Until a text is read, 0 is the only value; loading entries sets the real range.
    seValueStart->setRange(0, 0);
    importRow->addWidget(seValueStart);
    importRow->addStretch(1);
    ImportBtn = new QPushButton(QStringLiteral("Import"), importGroup);
    ImportBtn->setObjectName(QStringLiteral("ImportBtn"));
    importRow->addWidget(ImportBtn);
    layout->addWidget(importGroup);

    Reader.maxRecordCount = 50;
    Reader.OnMessage = [](const QString& Msg) { axsShowMessage(Msg); };
    // The callback captures the form, which is sound because Reader is a member of it and cannot
    // outlive it. Each report also shows the bar, so the code that starts a read has to hide it
    // afterwards.
    Reader.OnProgress = [this](int32_t Position, int32_t Maximum) {
        // A maximum of 0 would turn the bar into Qt's endless busy indicator, hence at least 1.
        progBarLoading->setMaximum(std::max(Maximum, 1));
        progBarLoading->setValue(Position);
        progBarLoading->show();
    };
    // Done before the signals are connected, so filling the boxes starts no reading.
    LoadDataSetup();

    // The two radio buttons share a parent and exclude each other, so the toggled signal of rbFile
    // alone reports a change in either direction.
    connect(rbFile, &QRadioButton::toggled, this, &TTimeSeriesImportForm::UpdateSourceControls);
    connect(PasteBtn, &QPushButton::clicked, this, &TTimeSeriesImportForm::PasteBtnClick);
    connect(btSelectFile, &QPushButton::clicked, this, &TTimeSeriesImportForm::btSelectFileClick);
    connect(teFilename, &QLineEdit::textChanged, this, &TTimeSeriesImportForm::FileManualInput);
    connect(MatrixCheckBox, &QCheckBox::toggled, this, &TTimeSeriesImportForm::MatrixCheckBoxPropertiesChange);
    // The text signal rather than the index signal, because three of these boxes are editable: a
    // separator typed by hand must count too. Each keystroke there rereads the loaded text.
    for (QComboBox* box : {cbDateFormat, cbSep, cbDateSep, cbTimeSep, cbDecSep})
        connect(box, &QComboBox::currentTextChanged, this, &TTimeSeriesImportForm::DataSetupChange);
    connect(cbxSepDT, &QCheckBox::toggled, this, &TTimeSeriesImportForm::DataSetupChange);
    connect(cbClock, &QComboBox::currentIndexChanged, this, &TTimeSeriesImportForm::DataSetupChange);
    connect(cbxBlankToZero, &QCheckBox::toggled, this, &TTimeSeriesImportForm::DataSetupChange);
    connect(gridClearBtn, &QPushButton::clicked, this, &TTimeSeriesImportForm::gridClearBtnClick);
    connect(ImportBtn, &QPushButton::clicked, this, &TTimeSeriesImportForm::ImportBtnClick);
    // itemChanged fires for changes by the code as well as by the user. Only a change in row 0
    // from column 2 on, made while the grid is not being filled, is a tick by the user.
    connect(tsPreviewGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* Item) {
        if (!FFillingGrid && Item->row() == 0 && Item->column() >= 2) CheckBoxValueChanged(Item->column());
    });
}

// The set-up is stored however the dialog ends, on cancel as well as on import. Members are still
// alive in the destructor's body, so Reader.Setup can be read here.
TTimeSeriesImportForm::~TTimeSeriesImportForm() { SaveDataSetup(); }

TFormatSettings TTimeSeriesImportForm::GetFormatSettings() const { return Reader.GetFormatSettings(); }

int TTimeSeriesImportForm::seValueStartValue() const { return seValueStart->value(); }

// --- data set-up --------------------------------------------------------------------------------

void TTimeSeriesImportForm::SetupFromBoxes()
{
    TTSImportDataSetup& s = Reader.Setup;
    // A box without a selection has index -1, which becomes the first date order.
    s.DateOrderIndex = std::max(cbDateFormat->currentIndex(), 0);
    s.FieldSeparator = cbSep->currentText();
    s.DateSeparator = cbDateSep->currentText();
    s.TimeSeparator = cbTimeSep->currentText();
    s.DecimalSeparator = cbDecSep->currentText();
    s.SeparateDateTime = cbxSepDT->isChecked();
    s.BlankToZero = cbxBlankToZero->isChecked();
    // The index is cast straight to the enum, so the items of cbClock must stay in the order of
    // TSourceClock's values. The clamp keeps an index of -1 from becoming an enum value that does
    // not exist.
    Reader.SourceClock = TSourceClock(std::clamp(cbClock->currentIndex(), 0, 2));
}

void TTimeSeriesImportForm::LoadDataSetup()
{
    // Each box set below could raise DataSetupChange, which would copy a half-filled set-up into
    // Reader. The flag holds that back until all boxes are set, and SetupFromBoxes then copies
    // them once.
    FLoadingSetup = true;
    const TTSImportDataSetup s = ReadImportDataSetup();
    // The stored index may not fit the list: a negative one becomes the first item, one past the
    // end the last.
    cbDateFormat->setCurrentIndex(std::clamp(s.DateOrderIndex, 0, int(cbDateFormat->count()) - 1));
    SelectText(cbSep, s.FieldSeparator);
    SelectText(cbDateSep, s.DateSeparator);
    SelectText(cbTimeSep, s.TimeSeparator);
    SelectText(cbDecSep, s.DecimalSeparator);
    cbxSepDT->setChecked(s.SeparateDateTime);
    cbxBlankToZero->setChecked(s.BlankToZero);
    FLoadingSetup = false;
    // Reader gets what the boxes really show, not what was stored; the two differ where a stored
    // text was not in a fixed list and SelectText fell back to the first item.
    SetupFromBoxes();
}

void TTimeSeriesImportForm::SaveDataSetup() const
{
    TTSImportDataSetup s = Reader.Setup;
    WriteImportDataSetup(s);
}

void TTimeSeriesImportForm::DataSetupChange()
{
    if (FLoadingSetup) return;
    SetupFromBoxes();
    // The lines already held are joined and sent through the whole load again, since a new
    // separator or date order can change every entry and the number of columns. With no text
    // loaded there is nothing to redo.
    if (!Reader.SL.isEmpty()) LoadImportText(Reader.SL.join(QLatin1Char('\n')));
}

void TTimeSeriesImportForm::MatrixCheckBoxPropertiesChange()
{
    // Only the flag and the controls change here; LoadImportText and ImportBtnClick look at the
    // flag when they next run. The date order and date separator boxes stay enabled in both modes.
    Reader.isMatrix = MatrixCheckBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{cbSep, cbDecSep, cbTimeSep, seValueStart}) w->setEnabled(!Reader.isMatrix);
}

// --- source -------------------------------------------------------------------------------------

void TTimeSeriesImportForm::UpdateSourceControls()
{
    const bool clipboard = rbClipboard->isChecked();
    FnCbSetup->setTitle(clipboard ? QStringLiteral("Clipboard setup") : QStringLiteral("File setup"));
    LabelFilename->setText(clipboard ? QStringLiteral("Paste From Clipboard") : QStringLiteral("Filename:"));
    teFilename->setVisible(!clipboard);
    btSelectFile->setVisible(!clipboard);
    PasteBtn->setVisible(clipboard);
}

void TTimeSeriesImportForm::PasteBtnClick()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // text() is also empty when the clipboard holds something other than text, such as a picture,
    // so that case ends in the same message.
    const QString text = clipboard ? clipboard->text() : QString();
    if (text.isEmpty()) {
        axsShowMessage(QStringLiteral("Clipboard is empty"));
        return;
    }
    LoadImportText(text);
}

void TTimeSeriesImportForm::btSelectFileClick()
{
    ClearPreview(false);
    TFileDialogRequest request;
    request.Mode = TFileDialogMode::fdOpen;
    // The home folder, not a drive of another system, until a file was chosen.
    request.FileName = ReadRegString(kTSImportLatestPathSection, kTSImportLatestPath, QDir::homePath(), true);
    request.Filters = {{QStringLiteral("Text files"), QStringLiteral("*.txt;*.csv")}};
    const bool chosen = OnShowFileDialog && OnShowFileDialog(request);
    const QString name = chosen ? request.FileName : QString();
    WriteRegString(kTSImportLatestPathSection, kTSImportLatestPath, name.isEmpty() ? QString() : QFileInfo(name).absolutePath());
    // Setting the name raises textChanged, and FileManualInput then loads the file; no direct load
    // is needed here.
    teFilename->setText(name);
}

QString TTimeSeriesImportForm::ReadImportFile(const QString& FileName)
{
    QFile f(FileName);
    // A file that cannot be opened gives an empty string, and the load that follows then shows an
    // empty preview.
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    if (auto enc = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decode(*enc);
        // Decoding goes by the mark alone. UTF-8 bytes without one are read as Windows-1252, so C3
        // A9 comes out as two characters instead of one é.
        const bool hasBom = bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
        if (hasBom) return decode(bytes);
    }
    return CodePageToString(TCodePage::cp1252, bytes);
}

void TTimeSeriesImportForm::FileManualInput()
{
    // Runs for each change of the text, typed or set by the code. While a path is still incomplete
    // it names no file, nothing is loaded and the earlier preview stays.
    const QString name = teFilename->text();
    if (!name.isEmpty() && QFileInfo(name).isFile()) LoadImportText(ReadImportFile(name));
}

// --- reading and the preview ------------------------------------------------------------------------

int TTimeSeriesImportForm::AppendRow()
{
    const int row = tsPreviewGrid->rowCount();
    tsPreviewGrid->insertRow(row);
    // The counter is the grid row itself: row 0 shows "#" and the row below it 1. Header lines are
    // thus counted too, and seValueStart uses the same numbers.
    auto* counter = new QTableWidgetItem(row == 0 ? QStringLiteral("#") : QString::number(row));
    counter->setFlags(Qt::ItemIsEnabled);
    tsPreviewGrid->setItem(row, 0, counter);
    return row;
}

void TTimeSeriesImportForm::SetCell(int Row, int Column, const QString& Text)
{
    auto* item = new QTableWidgetItem(Text);
    // Only the selection row has an effect; other cells are shown as read.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    tsPreviewGrid->setItem(Row, Column, item);
}

void TTimeSeriesImportForm::ClearPreview(bool ClearText)
{
    // Raised for the whole clearing and lowered at the end, so a caller that goes on filling the
    // grid has to raise it again. The lines in SL survive unless ClearText is set, which lets
    // LoadImportText call this after it has set the new text.
    FFillingGrid = true;
    if (ClearText) {
        Reader.SL.clear();
        const QSignalBlocker block(teFilename);
        teFilename->clear();
    }
    Reader.TimeSeriesFormats.clear();
    Reader.metaLineCount = 0;
    Reader.MetaDataArr.clear();
    tsPreviewGrid->setRowCount(0);
    tsPreviewGrid->setColumnCount(2);
    targetColCount = 2;
    panDataTop->hide();
    FFillingGrid = false;
}

void TTimeSeriesImportForm::UpdateSelectionCells()
{
    if (tsPreviewGrid->rowCount() == 0) return;
    // More than 3 columns means at least two value columns, so there is something to choose. With
    // 3 columns the single value column gets no check box, and SelectedColumn returns 2 for it.
    const bool checks = tsPreviewGrid->columnCount() > 3;
    for (int c = 2; c < tsPreviewGrid->columnCount(); ++c) {
        auto* item = tsPreviewGrid->item(0, c);
        if (!item) {
            item = new QTableWidgetItem();
            tsPreviewGrid->setItem(0, c, item);
        }
        if (checks) {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        } else {
            item->setFlags(Qt::ItemIsEnabled);
            // An empty check state removes the box altogether; Qt::Unchecked would still draw one.
            item->setData(Qt::CheckStateRole, QVariant());
            item->setText(QString());
        }
    }
    // The first value column starts ticked, so the preview begins with a valid choice.
    if (checks) tsPreviewGrid->item(0, 2)->setCheckState(Qt::Checked);
}

void TTimeSeriesImportForm::AddValueColumns()
{
    if (Reader.SL.isEmpty() || Reader.TimeSeriesFormats.empty()) return;
    // Columns are only added here, never removed; ClearPreview has already gone back to 2.
    if (tsPreviewGrid->columnCount() < targetColCount) tsPreviewGrid->setColumnCount(targetColCount);
    for (int c = 2; c < tsPreviewGrid->columnCount(); ++c) tsPreviewGrid->setColumnWidth(c, std::max(tsPreviewGrid->columnWidth(c), 40));
    UpdateSelectionCells();
}

void TTimeSeriesImportForm::FillHeaderRows()
{
    const QFontMetrics fm(tsPreviewGrid->font());
    for (const QStringList& line : Reader.MetaDataArr) {
        if (tsPreviewGrid->rowCount() > Reader.maxRecordCount) break;
        const int row = AppendRow();
        // Field f goes to column f + 1, since column 0 is the counter: the first field stands
        // above the times, the second above the first values. Fields beyond the last column are
        // left out.
        for (int f = 0; f < line.size() && f + 1 < tsPreviewGrid->columnCount(); ++f) {
            SetCell(row, f + 1, line[f]);
            tsPreviewGrid->setColumnWidth(f + 1, std::max(tsPreviewGrid->columnWidth(f + 1), fm.horizontalAdvance(line[f]) + 8));
        }
    }
    // The selection and header rows stand apart from the entries.
    for (int r = 0; r < tsPreviewGrid->rowCount(); ++r)
        for (int c = 0; c < tsPreviewGrid->columnCount(); ++c) {
            QTableWidgetItem* item = tsPreviewGrid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem();
                item->setFlags(Qt::ItemIsEnabled);
                tsPreviewGrid->setItem(r, c, item);
            }
            // All rows present at this moment are coloured, so this has to run before
            // AddDictionaryDataToGrid, or the entries would be coloured as well.
            item->setBackground(QColor(220, 228, 212));
        }
    // The counter number of the first entry: with 2 header lines, rows 1 and 2 are headers and the
    // start is 3. The range is widened before the value is set, because a spin box cuts a value to
    // its range.
    const int start = int(Reader.MetaDataArr.size()) + 1;
    seValueStart->setMinimum(start);
    seValueStart->setMaximum(std::max(seValueStart->maximum(), start));
    seValueStart->setValue(start);
}

void TTimeSeriesImportForm::AddDictionaryDataToGrid()
{
    // Pointers into the map are sorted, which spares copying the texts. They stay valid because
    // the map is not changed before the loop ends.
    std::vector<const std::pair<const TDateTime, QStringList>*> entries;
    for (const auto& e : Reader.TimeSeriesFormats) entries.push_back(&e);
    // The map has its own key order; the display order comes from CompareImportTimes. Entries it
    // holds equal keep the map's order, thanks to the stable sort.
    std::stable_sort(entries.begin(), entries.end(),
                     [](auto* a, auto* b) { return TTimeSeriesImportReader::CompareImportTimes(a->first, b->first) < 0; });
    const TFormatSettings fs = GetFormatSettings();
    // A focused preview row gets an empty row below it, which takes the focus.
    if (const int focused = tsPreviewGrid->currentRow(); focused >= 0) {
        tsPreviewGrid->insertRow(focused + 1);
        tsPreviewGrid->setCurrentCell(focused + 1, 1);
    }
    for (const auto* e : entries) {
        // A limit of 50 lets the grid reach 51 rows: the selection row and 50 more. Header lines
        // count towards it, so 3 of them leave room for 47 entries.
        if (tsPreviewGrid->rowCount() > Reader.maxRecordCount) break;
        const int row = AppendRow();
        SetCell(row, 1, FormatDateTime(QStringLiteral("ddddd tt"), e->first, fs));
        for (int v = 0; v < e->second.size() && v + 2 < tsPreviewGrid->columnCount(); ++v) SetCell(row, v + 2, e->second[v]);
    }
    seValueStart->setMaximum(std::max(int(Reader.TimeSeriesFormats.size()) + 1, seValueStart->minimum()));
    raise();
}

void TTimeSeriesImportForm::RawLinesToGrid()
{
    for (const QString& line : Reader.SL) {
        if (tsPreviewGrid->rowCount() > Reader.maxRecordCount) break;
        SetCell(AppendRow(), 1, line);
    }
}

void TTimeSeriesImportForm::LoadImportText(const QString& Text)
{
    Reader.SetText(Text);
    // The texts are in the project's clock time.
    TExtCondCalc* calc = GetExtCondCalc();
    // Without a calculator a default-constructed zone is used.
    Reader.ClockChangeZone = calc ? calc->TimeZoneInfo() : TTZI();
    Reader.hasMissingData = false;
    // Must come before any reading, since it also empties the entries and header lines in Reader.
    // It lowers FFillingGrid at its end, so the flag is raised only after it.
    ClearPreview(false);
    FFillingGrid = true;
    tsPreviewGrid->setUpdatesEnabled(false);
    // The selection row has to exist first; every row added later lies below it. An empty text
    // gets none, which leaves the panel above the grid hidden at the end.
    if (tsPreviewGrid->rowCount() == 0 && !Reader.SL.isEmpty()) AppendRow();
    if (Reader.isMatrix) {
        Reader.ReadMatrixRows();
        if (!Reader.TimeSeriesFormats.empty()) {
            // Counter, time and one value: a matrix yields a single value column.
            targetColCount = std::max(targetColCount, 3);
            AddValueColumns();
            Reader.maxRecordCount = 50;
            // No header lines: the first entry is the first value line.
            seValueStart->setRange(1, 1);
            seValueStart->setValue(1);
            AddDictionaryDataToGrid();
        }
    } else if (Reader.HasDateLine()) {
        targetColCount = Reader.ReadHeaderLines();
        // Wide texts get fewer rows, which bounds the number of cells: up to 120 columns the limit
        // stays 50, with 200 columns it is 30.
        Reader.maxRecordCount = std::min(6000 / std::max(targetColCount, 1), 50);
        panDataTop->show();
        Reader.ReadDataRows(false);
        progBarLoading->hide();
        // The preview shows the times on the grid; the line says what was moved.
        lbClockMove->setText(Reader.MoveText);
        lbClockMove->setVisible(!Reader.MoveText.isEmpty());
        bool first = true;
        for (const auto& e : Reader.TimeSeriesFormats) {
            // Columns this entry needs, its values plus counter and time. A header giving 4
            // columns and an entry with one value make 3 < 4, so data is missing. An entry wider
            // than all before it widens the grid; unless it is the first, the earlier ones are
            // then short, which counts as missing too.
            const int d = int(e.second.size()) + 2;
            if (d > targetColCount) {
                if (!first) Reader.hasMissingData = true;
                targetColCount = d;
            } else if (d < targetColCount) {
                Reader.hasMissingData = true;
            }
            first = false;
        }
        if (!Reader.TimeSeriesFormats.empty()) {
            AddValueColumns();
            FillHeaderRows();
            AddDictionaryDataToGrid();
        }
    } else {
        Reader.maxRecordCount = 50;
        RawLinesToGrid();
    }
    tsPreviewGrid->setUpdatesEnabled(true);
    FFillingGrid = false;
    // Entries only: the selection row and the header lines are taken off the row count, and an
    // empty grid gives 0 rather than -1.
    gbPreview->setTitle(QStringLiteral("Preview data (First %1 entries):")
                            .arg(std::max(tsPreviewGrid->rowCount() - Reader.metaLineCount - 1, 0)));
    panDataTop->setVisible(tsPreviewGrid->rowCount() > 0);
}

void TTimeSeriesImportForm::gridClearBtnClick() { ClearPreview(true); }

// --- selection row and import -------------------------------------------------------------------------

void TTimeSeriesImportForm::CheckBoxValueChanged(int Column)
{
    // setCheckState raises itemChanged, which would call this method again for each column; the
    // flag stops that.
    FFillingGrid = true;
    for (int c = 2; c < tsPreviewGrid->columnCount(); ++c) {
        QTableWidgetItem* item = tsPreviewGrid->item(0, c);
        if (!item || !(item->flags() & Qt::ItemIsUserCheckable)) continue;
        // Makes the check boxes work like radio buttons. Clicking the ticked box clears it, but
        // Column is then that same column, so it is ticked again and one choice always remains.
        item->setCheckState(c == Column ? Qt::Checked : Qt::Unchecked);
    }
    FFillingGrid = false;
}

int TTimeSeriesImportForm::SelectedColumn() const
{
    if (tsPreviewGrid->columnCount() != 2 && tsPreviewGrid->rowCount() > 0)
        for (int c = 2; c < tsPreviewGrid->columnCount(); ++c)
            if (const QTableWidgetItem* item = tsPreviewGrid->item(0, c);
                item && (item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked)
                return c;
    // Also the answer when nothing is ticked, so the result alone does not show whether the user
    // chose; AnyColumnSelected tells that.
    return 2;
}

bool TTimeSeriesImportForm::AnyColumnSelected() const
{
    if (tsPreviewGrid->rowCount() == 0) return false;
    for (int c = 2; c < tsPreviewGrid->columnCount(); ++c)
        if (const QTableWidgetItem* item = tsPreviewGrid->item(0, c);
            item && (item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked)
            return true;
    return false;
}

QString TTimeSeriesImportForm::NoDataMessage() const
{
    QString firstLine;
    for (const QString& l : Reader.SL)
        if (!l.trimmed().isEmpty()) {
            // Enough of the first line that is not blank for the user to compare with the set-up;
            // it stays empty if the text has no such line.
            firstLine = l.trimmed().left(80);
            break;
        }
    return QStringList{
        QStringLiteral("No data to import - no line could be read as a date followed by numbers."),
        QString(),
        QStringLiteral("Check that the data setup matches the file:"),
        QStringLiteral("  Date Format: %1,  Separator: %2,  Date Separator: %3,")
            .arg(cbDateFormat->currentText(), cbSep->currentText(), cbDateSep->currentText()),
        QStringLiteral("  Time Separator: %1,  Decimal Separator: %2,  Separate Date Time: %3")
            .arg(cbTimeSep->currentText(), cbDecSep->currentText(),
                 cbxSepDT->isChecked() ? QStringLiteral("True") : QStringLiteral("False")),
        QString(),
        QStringLiteral("First line of the data:"),
        firstLine}
        .join(QStringLiteral("\r\n"));
}

void TTimeSeriesImportForm::ImportBtnClick()
{
    Reader.ImportClicked = true;
    // A grid column, not a value index: 3 stands for the second value of an entry.
    SelectedImportColumn = SelectedColumn();
    // Only from 4 columns on are there boxes to tick; a single value column passes without one.
    if (!AnyColumnSelected() && tsPreviewGrid->columnCount() >= 4) {
        axsShowMessage(QStringLiteral("Select at least one column"));
        return;
    }
    if (Reader.TimeSeriesFormats.empty()) {
        axsShowMessage(NoDataMessage());
        return;
    }
    if (Reader.hasMissingData) {
        // A missing cell: an empty cell of the ticked column in an entry row.
        const int firstEntryRow = 1 + int(Reader.MetaDataArr.size());
        // Only the ticked column of the rows on display is checked, so a gap in another column
        // raises no question. The first gap asks once, and a yes ends the search.
        for (int r = firstEntryRow; r < tsPreviewGrid->rowCount(); ++r) {
            const QTableWidgetItem* item = tsPreviewGrid->item(r, SelectedImportColumn);
            if (item && !item->text().isEmpty()) continue;
            if (axsMessageDlg(QStringLiteral("Grid has missing data, this might cause issues when importing. Continue?"),
                              mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
                return;
            break;
        }
    }
    if (axsConfirmationDlg(QStringLiteral("Are the data setup values correct and ready to proceed?"),
                           QStringLiteral("TSImportConfirmValues"), 0) != mrYes)
        return;
    // The preview's entries are dropped so that the result holds just what the full read finds.
    // This comes after all the questions above, so a no to any of them leaves the preview's
    // entries in place.
    Reader.TimeSeriesFormats.clear();
    if (Reader.isMatrix) {
        Reader.ReadMatrixRows();
    } else {
        // The whole text may hold bad lines the preview did not reach: they are all
        // named, and the user decides whether the rest is taken.
        Reader.ReportBadLines = false;
        Reader.ReadDataRows(true);
        Reader.ReportBadLines = true;
        if (!Reader.BadLines.isEmpty() &&
            axsMessageDlg(Reader.BadLinesMessage() + QStringLiteral("\n\nImport the lines that could be read?"),
                          mtWarning, {mbYes, mbNo}, 0) != mrYes) {
            progBarLoading->hide();
            return;
        }
    }
    progBarLoading->hide();
    accept();
}

}  // namespace kx
