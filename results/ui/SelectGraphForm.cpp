/*
 * Runs a modal check list over lines of the form "name=id" and hands back the ids of the checked
 * rows. SelectGraphs fills the dialog's public fields, has populateChecklist build the rows, runs
 * the dialog and then reads locChecked and lCancel. Row i of the list stands for locReports[i]
 * from filling to accepting, so neither may be reordered in between.
 */
#include "results/ui/SelectGraphForm.h"

#include "results/ui/TimeSeriesResult.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <set>

namespace kx {

namespace {

// The id of a line "name=id"; lines without a number give kNoGraphID, which no graph has.
int32_t IdOfLine(const QString& Line)
{
    // The last equals sign separates the id, so a name may contain one itself: "a=b=12" gives 12.
    // For "Heat=" or a line without the sign, ok stays false and the result is kNoGraphID.
    const qsizetype at = Line.lastIndexOf(QLatin1Char('='));
    bool ok = false;
    const int32_t id = at < 0 ? 0 : Line.mid(at + 1).trimmed().toInt(&ok);
    return ok ? id : kNoGraphID;
}

QString NameOfLine(const QString& Line)
{
    const qsizetype at = Line.lastIndexOf(QLatin1Char('='));
    return at < 0 ? Line : Line.left(at);
}

}  // namespace

TSelectGraphfrm::TSelectGraphfrm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("SelectGraphfrm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    resize(414, 371);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    GroupBox1 = new QGroupBox(tr("Show on selected graph(s):"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* gl = new QVBoxLayout(GroupBox1);
    cxCheckListBox1 = new QListWidget(GroupBox1);
    cxCheckListBox1->setObjectName(QStringLiteral("cxCheckListBox1"));
    gl->addWidget(cxCheckListBox1);
    root->addWidget(GroupBox1, 1);
    FBottomBar = new QWidget(this);
    FBottomBar->setFixedHeight(40);
    root->addWidget(FBottomBar);
    btnAccept = new QPushButton(tr("OK"), FBottomBar);
    btnAccept->setObjectName(QStringLiteral("btnAccept"));
    btnAccept->setFixedSize(75, 30);
    btnAccept->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), FBottomBar);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFixedSize(75, 30);
    connect(btnAccept, &QPushButton::clicked, this, [this] { btnAcceptClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    FormResize();
}

// Needs locReports, locChecked and lMotherNdx to be set beforehand. The row at lMotherNdx gets the
// arrow icon and becomes the current row, which does not check it.
void TSelectGraphfrm::populateChecklist()
{
    cxCheckListBox1->clear();
    const QIcon mother = style()->standardIcon(QStyle::SP_ArrowRight);
    for (int32_t i = 0; i < int32_t(locReports.size()); ++i) {
        const QString& line = locReports[i];
        auto* item = new QListWidgetItem(NameOfLine(line), cxCheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        bool checked = false;
        if (locChecked) {
            const int32_t id = IdOfLine(line);
            checked = std::find(locChecked->begin(), locChecked->end(), id) != locChecked->end();
        }
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        if (i == lMotherNdx) {
            item->setIcon(mother);
            cxCheckListBox1->setCurrentItem(item);
        }
    }
}

void TSelectGraphfrm::btnAcceptClick()
{
    // The list is built anew from the rows and comes into being with the first checked one. With
    // no row checked it stays absent, which SelectGraphs turns into the single value kNoGraphID.
    locChecked.reset();
    for (int32_t i = 0; i < cxCheckListBox1->count() && i < int32_t(locReports.size()); ++i)
        if (cxCheckListBox1->item(i)->checkState() == Qt::Checked) {
            if (!locChecked) locChecked.emplace();
            locChecked->push_back(IdOfLine(locReports[i]));
        }
    accept();
}

void TSelectGraphfrm::btnCancelClick()
{
    // Cancelling leaves locChecked as it was at the start; the flag is what makes SelectGraphs
    // return the initial selection.
    lCancel = true;
    QDialog::reject();
}

void TSelectGraphfrm::reject()
{
    // Closing the window counts as "Cancel".
    lCancel = true;
    QDialog::reject();
}

bool TSelectGraphfrm::SelectionChanged() const
{
    // A missing list on either side counts as a change, since there is nothing to compare: a first
    // selection has no starting ids.
    if (!locChecked || !locCheckedOrg) return true;
    return std::set<int32_t>(locChecked->begin(), locChecked->end()) !=
           std::set<int32_t>(locCheckedOrg->begin(), locCheckedOrg->end());
}

void TSelectGraphfrm::FormResize()
{
    // The buttons are in no layout, so they are placed by hand: with a 40 high bar and 30 high
    // buttons y is 5. The step of 80 leaves a gap of 5 between buttons 75 wide.
    const int32_t y = (FBottomBar->height() - btnCancel->height()) / 2;
    btnCancel->move(FBottomBar->width() - btnCancel->width() - 8, y);
    btnAccept->move(btnCancel->x() - 80, btnCancel->y());
}

void TSelectGraphfrm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    FormResize();
}

std::optional<TGraphIdList> SelectGraphs(const QStringList& AGraphList, const std::optional<TGraphIdList>& AChecked,
                                         const QString& ACaption, int32_t AMotherNdx, bool& AChanged)
{
    TSelectGraphfrm dialog(QApplication::activeWindow());
    dialog.setWindowTitle(ACaption);
    dialog.lCancel = false;
    dialog.locReports = AGraphList;
    if (AChecked) {
        dialog.locChecked = AChecked;
        dialog.locCheckedOrg = AChecked;
        dialog.lMotherNdx = AMotherNdx;
    }
    dialog.populateChecklist();
    dialog.exec();
    std::optional<TGraphIdList> result = dialog.locChecked ? *dialog.locChecked : TGraphIdList{kNoGraphID};
    AChanged = !dialog.lCancel && dialog.SelectionChanged();
    // Hands back the stored list in its own order when the sets match: starting from {5, 3} and
    // accepting {3, 5} returns {5, 3} with AChanged false.
    if (!AChanged) result = dialog.locCheckedOrg;
    return result;
}

}  // namespace kx
