/*
 * Lays out a small dialog by hand from top to bottom, runs it modally and returns the text of its
 * combo box. The variable bottom carries the lower edge of the last widget placed, so the optional
 * hint simply pushes the rest down.
 */
#include "foundation/ui/SelectFromListDlg.h"

#include "foundation/ui/QELUiUtils.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <algorithm>

namespace kx {

QString SelectFromListDialog(const QString& Prompt, const QStringList& Items, const QString& Hint,
                             const QString& Preselected)
{
    constexpr int kClientWidth = 300;
    QDialog form(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    form.setObjectName(QStringLiteral("SelectFromListDialog"));
    form.setWindowTitle(QString());

    auto* prompt = new QLabel(Prompt, &form);
    prompt->setObjectName(QStringLiteral("Prompt"));
    prompt->setWordWrap(true);
    const int width = kClientWidth - 20;
    // The label is wrapped, so its height depends on the width; the larger of the two measures
    // avoids cut-off text.
    prompt->setGeometry(10, 10, width, std::max(prompt->heightForWidth(width), prompt->sizeHint().height()));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a label at y 10 with
    // height 16 has bottom 25 and ends at 26.
    int bottom = prompt->geometry().bottom() + 1;
    if (!Hint.isEmpty()) {
        auto* hint = new QLabel(Hint, &form);
        hint->setObjectName(QStringLiteral("Hint"));
        hint->setWordWrap(true);
        QFont f = prompt->font();
        // pixelSize() is -1 for a font set in points, so the unit in use is the one reduced.
        if (f.pixelSize() > 0)
            f.setPixelSize(f.pixelSize() - 1);
        else
            f.setPointSizeF(f.pointSizeF() - 1);
        hint->setFont(f);
        hint->setGeometry(10, bottom + 8, width, std::max(hint->heightForWidth(width), hint->sizeHint().height()));
        bottom = hint->geometry().bottom() + 1;
    }
    auto* combo = new QComboBox(&form);
    combo->setObjectName(QStringLiteral("Items"));
    combo->setEditable(true);
    combo->addItems(Items);
    // indexOf gives -1 for an unknown text, which max turns into the first entry.
    combo->setCurrentIndex(Items.isEmpty() ? -1 : std::max(0, int(Items.indexOf(Preselected))));
    combo->setGeometry(10, bottom + 8, width, combo->sizeHint().height());
    bottom = combo->geometry().bottom() + 1;

    auto* ok = new QPushButton(QStringLiteral("OK"), &form);
    ok->setDefault(true);
    // OK starts at 60 and Cancel at 160, ending at 240, so both sides keep 60 pixels.
    ok->setGeometry(kClientWidth / 2 - 90, bottom + 15, 80, 25);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &form);
    cancel->setGeometry(ok->x() + 80 + 20, ok->y(), 80, 25);
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);  // also Escape
    form.setFixedSize(kClientWidth, ok->geometry().bottom() + 1 + 15);

    const QRect work = PrimaryWorkArea();
    form.move(work.center() - QPoint(form.width() / 2, form.height() / 2));
    // Accepting an empty text gives the same result as cancelling.
    return form.exec() == QDialog::Accepted ? combo->currentText() : QString();
}

}  // namespace kx
