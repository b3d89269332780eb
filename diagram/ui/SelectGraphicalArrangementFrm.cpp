/*
 * Asks how the plant diagram should be arranged and applies the answer. The first page of the
 * dialog closes at once with one of three fixed kinds; the second collects column numbers and
 * distances for a custom one. Closing goes through done, which fills the parameters before exec
 * returns, so AutoArrangeWithDialog can read them from the dialog. AlignSelected needs no dialog
 * and works on the focused symbols directly.
 */
#include "diagram/ui/SelectGraphicalArrangementFrm.h"

#include "diagram/ui/GraphicalPresenterFrm.h"
#include "foundation/QELDialogs.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {
QSpinBox* Spin(QWidget* Parent, const char* Name, int Min, int Max, int Value)
{
    auto* s = new QSpinBox(Parent);
    s->setObjectName(QLatin1String(Name));
    // The range must come before the value, because QSpinBox clamps a value to the range it has at
    // that moment. With the default range of 0 to 99, a column width of 250 would end up as 99.
    s->setRange(Min, Max);
    s->setValue(Value);
    return s;
}
}  // namespace

TSelectGraphicalArrangementForm::TSelectGraphicalArrangementForm(QWidget* Parent)
    : QDialog(Parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("SelectGraphicalArrangementForm"));
    auto* layout = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    layout->addWidget(Pages);

    auto* main = new QWidget(Pages);
    main->setObjectName(QStringLiteral("tsMain"));
    auto* ml = new QVBoxLayout(main);
    ml->addWidget(new QLabel(QStringLiteral("Choose arrangement type:"), main));
    const char* kinds[] = {"Simple", "Group by resource, input first", "Group by resource, output first"};
    // The index is cast straight to TArrangementType, so the captions must stay in the order of
    // its values 0 to 2.
    for (int tag = 0; tag < 3; ++tag) {
        auto* b = new QPushButton(QLatin1String(kinds[tag]), main);
        connect(b, &QPushButton::clicked, this, [this, tag] {
            SelectedArrangement = TArrangementType(tag);
            done(mrYes);
        });
        ml->addWidget(b);
    }
    auto* custom = new QPushButton(QStringLiteral("Custom"), main);
    // Only turns to the second page; the dialog stays open and nothing is chosen until "Ok" there.
    connect(custom, &QPushButton::clicked, this, [this] { Pages->setCurrentIndex(1); });
    ml->addWidget(custom);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), main);
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    ml->addWidget(cancel);
    Pages->addWidget(main);

    auto* page = new QWidget(Pages);
    page->setObjectName(QStringLiteral("tsCustom"));
    auto* cl = new QVBoxLayout(page);
    cl->addWidget(new QLabel(QStringLiteral("Assign columns:"), page));
    auto* form = new QFormLayout;
    seSites = Spin(page, "seSites", 1, 4, 4);
    seDemands = Spin(page, "seDemands", 1, 4, 4);
    seMarkets = Spin(page, "seMarkets", 1, 4, 1);
    seRejection = Spin(page, "seRejection", 1, 4, 4);
    seUnits = Spin(page, "seUnits", 1, 4, 2);
    seStorages = Spin(page, "seStorages", 1, 4, 3);
    seColumnWidth = Spin(page, "seColumnWidth", 100, 100000, 250);
    seMargX = Spin(page, "seMargX", 1, 100000, 20);
    seMargY = Spin(page, "seMargY", 1, 100000, 20);
    sePaddingY = Spin(page, "sePaddingY", 10, 100000, 20);
    form->addRow(QStringLiteral("Sites/Transmissions:"), seSites);
    form->addRow(QStringLiteral("Demands:"), seDemands);
    form->addRow(QStringLiteral("Markets:"), seMarkets);
    form->addRow(QStringLiteral("Rejection Units:"), seRejection);
    form->addRow(QStringLiteral("Conversion Units:"), seUnits);
    form->addRow(QStringLiteral("Storages:"), seStorages);
    form->addRow(QStringLiteral("Column Width:"), seColumnWidth);
    auto* marg = new QHBoxLayout;
    marg->addWidget(seMargX);
    marg->addWidget(seMargY);
    form->addRow(QStringLiteral("Margin X, Y:"), marg);
    form->addRow(QStringLiteral("Padding Y:"), sePaddingY);
    cl->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Ok"), page);
    connect(ok, &QPushButton::clicked, this, [this] {
        // Set before done, because done closes the dialog and the caller then reads this field.
        SelectedArrangement = atCustom;
        done(mrOk);
    });
    auto* cancel2 = new QPushButton(QStringLiteral("Cancel"), page);
    connect(cancel2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    buttons->addWidget(ok);
    buttons->addWidget(cancel2);
    cl->addLayout(buttons);
    Pages->addWidget(page);
    Pages->setCurrentIndex(0);
}

void TSelectGraphicalArrangementForm::done(int Result)
{
    // Starting from defaults means that the three fixed kinds, which close with mrYes, hand over
    // default parameters, whatever the spin boxes of the custom page hold.
    ArrangementParams = TArrangementParams();
    if (Result == mrOk) {
        TArrangementParams& p = ArrangementParams;
        // The user counts columns from 1, the parameters from 0: the preset 4 for sites is stored
        // as 3.
        p.CatagoryNumber[gutSite] = seSites->value() - 1;
        p.CatagoryNumber[gutDemand] = seDemands->value() - 1;
        p.CatagoryNumber[gutMarket] = seMarkets->value() - 1;
        p.CatagoryNumber[gutRejectionUnit] = seRejection->value() - 1;
        p.CatagoryNumber[gutECU] = seUnits->value() - 1;
        p.CatagoryNumber[gutStore] = seStorages->value() - 1;
        // These two categories have no spin box. Index 4 lies one past 3, the highest a spin box
        // can give, so they never share a column with the others.
        p.CatagoryNumber[gutNone] = 4;
        p.CatagoryNumber[gutFuelBus] = 4;
        p.ColumnWidth = seColumnWidth->value();
        p.MargX = seMargX->value();
        p.MargY = seMargY->value();
        p.PaddingY = sePaddingY->value();
    }
    // Comes last, since it ends the modal loop in which the caller waits.
    QDialog::done(Result);
}

void AutoArrangeWithDialog(TGraphicalPresenterForm& Form)
{
    TSelectGraphicalArrangementForm dlg(&Form);
    const int result = dlg.exec();
    // Escape closes a QDialog with 0, so it is turned away here just as mrCancel is, and the
    // diagram keeps its arrangement.
    if (result != mrYes && result != mrOk) return;
    ArrangeComponents(Form, dlg.SelectedArrangement, dlg.ArrangementParams);
}

void AlignSelected(TGraphicalPresenterForm& Form, TAlignSide Side)
{
    Form.ReadBackAll();
    QList<TGraphicalComponent*> selected;
    for (TGraphicalComponent* c : Form.Components())
        if (Form.IsFocused(c)) selected << c;
    // One symbol has nothing to line up with, so fewer than two end here without a redraw.
    if (selected.size() < 2) return;
    AlignComponents(selected, Side);
    // Redrawn in a second pass, once AlignComponents has dealt with the whole selection.
    for (TGraphicalComponent* c : selected) c->RedrawObject(false);
}

}  // namespace kx
