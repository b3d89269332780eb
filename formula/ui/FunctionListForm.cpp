/*
 * Builds the formula window and runs it once per call, for a line edit or for a string. A call
 * copies the caller's text into the editor, fills the list and blocks in exec(). Hidden cells in
 * the list's rows tell a double click what it may insert into the editor. FormulaChanged is the
 * one sign of acceptance: loading a formula clears it, OK sets it, and the caller's text is
 * written only when it is set.
 */
#include "formula/ui/FunctionListForm.h"

#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace kx {

TFunctionListForm::TFunctionListForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FunctionListForm"));
    setWindowTitle(QStringLiteral("List of functions"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setMinimumSize(677, 308);
    resize(886, 746);
    auto* layout = new QVBoxLayout(this);
    cxSplitter1 = new QSplitter(Qt::Vertical, this);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    cxSplitter1->setHandleWidth(3);
    layout->addWidget(cxSplitter1);

    gbMemo = new QGroupBox(QStringLiteral("Formula"), cxSplitter1);
    gbMemo->setObjectName(QStringLiteral("gbMemo"));
    gbMemo->setFixedHeight(123);
    auto* memoRow = new QHBoxLayout(gbMemo);
    Memo1 = new QTextEdit(gbMemo);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAcceptRichText(false);
    memoRow->addWidget(Memo1, 1);
    auto* buttons = new QVBoxLayout;
    TestBtn = new QPushButton(gbMemo);
    TestBtn->setObjectName(QStringLiteral("TestBtn"));
    // The button shows an image only; "<" stays its name for assistive tools.
    TestBtn->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    TestBtn->setAccessibleName(QStringLiteral("<"));
    TestBtn->setToolTip(QStringLiteral("Test formula"));
    OKBtn = new QPushButton(QStringLiteral("OK"), gbMemo);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), gbMemo);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    for (QPushButton* b : {TestBtn, OKBtn, CancelBtn}) {
        // QDialog makes its push buttons auto-default, so without this Enter pressed in the list
        // could trigger one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    memoRow->addLayout(buttons);

    gbGrid = new QGroupBox(cxSplitter1);
    gbGrid->setObjectName(QStringLiteral("gbGrid"));
    auto* gridLayout = new QVBoxLayout(gbGrid);
    tvFunctionList = new QTableWidget(0, colCount, gbGrid);
    tvFunctionList->setObjectName(QStringLiteral("tvFunctionList"));
    tvFunctionList->setHorizontalHeaderLabels({QString(), QStringLiteral("Function to select"), QStringLiteral("Unit"),
                                               QStringLiteral("Description"), QString()});
    tvFunctionList->setColumnHidden(colRecType, true);
    tvFunctionList->setColumnHidden(colIsTSOrTSF, true);
    tvFunctionList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows must stay in the order given: a section's band and the entries under it belong together
    // by position, and SetRows addresses cells by row number while it fills.
    tvFunctionList->setSortingEnabled(false);
    tvFunctionList->setWordWrap(true);
    tvFunctionList->verticalHeader()->hide();
    tvFunctionList->horizontalHeader()->setSectionsMovable(false);
    tvFunctionList->setColumnWidth(colFunction, 303);
    tvFunctionList->setColumnWidth(colFunctionUnit, 120);
    tvFunctionList->horizontalHeader()->setSectionResizeMode(colFunctionDescription, QHeaderView::Stretch);
    gridLayout->addWidget(tvFunctionList);
    cxSplitter1->setCollapsible(0, false);

    connect(TestBtn, &QPushButton::clicked, this, &TFunctionListForm::TestBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TFunctionListForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(tvFunctionList, &QTableWidget::cellDoubleClicked, this, &TFunctionListForm::tvFunctionListCellDblClick);
}

// Rebuilds the table from nothing. Each row gets its two hidden cells and its text; entries also
// get unit and description, while other rows stretch their text over those columns.
void TFunctionListForm::SetRows(const TFunctionListRows& Rows)
{
    tvFunctionList->setUpdatesEnabled(false);
    // Old bands and items go first: setRowCount alone keeps the cells of rows that remain, and a
    // band row sets no unit or description cell of its own.
    tvFunctionList->clearSpans();
    tvFunctionList->setRowCount(0);
    tvFunctionList->setRowCount(Rows.Count());
    const QPalette pal = palette();
    for (int32_t r = 0; r < Rows.Count(); ++r) {
        const TFunctionListRow& row = Rows[r];
        auto cell = [&](int Column, const QString& Text) {
            auto* item = new QTableWidgetItem(Text);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (Column == colFunctionDescription || Column == colFunction) item->setToolTip(Text);
            tvFunctionList->setItem(r, Column, item);
            return item;
        };
        cell(colRecType, QString::number(row.RecType));
        cell(colIsTSOrTSF, row.IsTSOrTSF ? QStringLiteral("1") : QStringLiteral("0"));
        QTableWidgetItem* f = cell(colFunction, row.Function);
        if (row.RecType == frtEntry) {
            cell(colFunctionUnit, row.Unit);
            cell(colFunctionDescription, row.Description);
            continue;
        }
        // Headers and explanatory lines are one band across the visible columns.
        tvFunctionList->setSpan(r, colFunction, 1, colFunctionDescription - colFunction + 1);
        f->setBackground(row.RecType == frtHeader ? pal.alternateBase() : pal.window());
        if (row.RecType == frtHeader) {
            QFont bold = f->font();
            bold.setBold(true);
            f->setFont(bold);
            // A header's unit column names what its entries are.
            if (!row.Unit.isEmpty()) f->setText(row.Function + QStringLiteral("    ") + row.Unit);
            // The visible text may now include the unit, so the header's own text is kept beside
            // it as item data.
            f->setData(Qt::UserRole, row.Function);
        }
    }
    // Row heights depend on the wrapped text, so they are measured once all cells are in.
    tvFunctionList->resizeRowsToContents();
    tvFunctionList->setUpdatesEnabled(true);
}

void TFunctionListForm::SetFormula(const QString& Text)
{
    Memo1->clear();
    Memo1->setPlainText(Text);
    FormulaChanged = false;
}

QString TFunctionListForm::Formula() const { return Memo1->toPlainText(); }

void TFunctionListForm::TestBtnClick() { TestFormulaText(AFLFrom, Formula(), Data); }

// Accepts the formula as a single line: "A +" above "B" becomes "A +B". The result goes back into
// the editor because RunFunctionList reads it from there after exec(). The flag is set even when
// the text is the same as before.
void TFunctionListForm::OKBtnClick()
{
    // The lines are joined without a separator.
    QString text = Formula();
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    Memo1->setPlainText(text);
    FormulaChanged = true;
    accept();
}

// Inserts the text of an entry row; headers and explanatory rows do nothing. A click in the
// description column inserts the description when the row's hidden flag is 1; a click in another
// column, or on a row with flag 0, inserts the function column's text.
void TFunctionListForm::tvFunctionListCellDblClick(int Row, int Column)
{
    const QTableWidgetItem* kind = tvFunctionList->item(Row, colRecType);
    if (!kind || kind->text().toInt() != frtEntry) return;
    const QTableWidgetItem* series = tvFunctionList->item(Row, colIsTSOrTSF);
    const bool ts = series && series->text() == QLatin1String("1");
    const QTableWidgetItem* source =
        tvFunctionList->item(Row, Column == colFunctionDescription && ts ? colFunctionDescription : colFunction);
    if (!source) return;
    // At the caret, before the character there.
    QTextCursor c = Memo1->textCursor();
    // Selected text stays: the insertion goes to the caret's position instead of replacing the
    // selection.
    c.clearSelection();
    c.insertText(source->text());
    Memo1->setTextCursor(c);
    Memo1->setFocus();
}

namespace {

// The window for one call, over the active window.
bool RunFunctionList(TFlFrom Kind, QString& Text, TPersistent* Item, bool ForText)
{
    TFunctionListForm form(QApplication::activeWindow());
    // Item and Kind must be in the form before exec(), because the test button hands them on while
    // the window runs.
    form.Data = Item;
    form.AFLFrom = Kind;
    form.gbGrid->setVisible(true);
    form.SetFormula(Text);
    form.SetRows(BuildFunctionList(Kind, Item, ForText));
    form.exec();
    // Cancel, or closing the window, leaves the flag false and Text untouched.
    if (!form.FormulaChanged) return false;
    Text = form.Formula();
    return true;
}

}  // namespace

// Works on a copy of the edit's text, so the edit changes once, after OK. Without an edit no
// window opens.
bool ShowFunctionListForControl(TFlFrom Kind, QLineEdit* Edit, TPersistent* Item)
{
    if (!Edit) return false;
    QString text = Edit->text();
    if (!RunFunctionList(Kind, text, Item, false)) return false;
    Edit->setText(text);
    return true;
}

bool ShowFunctionListForText(TFlFrom Kind, QString& Text, TPersistent* Item)
{
    return RunFunctionList(Kind, Text, Item, true);
}

}  // namespace kx
