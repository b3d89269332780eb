/*
 * Builds the dialog that asks for a period, a resolution with its count and a formula, and turns
 * them into a run of time series lines. The constructor fills the fields from the calculation
 * period and ties the two dates together so that they stay at least a day apart. OK converts the
 * fields back to day numbers, generates the lines into gTimeSeries and closes the dialog only when
 * that succeeds.
 */
#include "timeseries/ui/AddLineWizardFrm.h"

#include "timeseries/ExtCondCalc.h"

#include "formula/ui/FunctionListForm.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace kx {

TAddLineWizardForm::TAddLineWizardForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddLineWizardForm"));
    setWindowTitle(QStringLiteral("Time series generation"));
    // Raised until the fields hold their first values; the change handlers do nothing while it is
    // set.
    fInitializing = true;
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    deStart = new QDateTimeEdit(this);
    deStart->setObjectName(QStringLiteral("deStart"));
    deEnd = new QDateTimeEdit(this);
    deEnd->setObjectName(QStringLiteral("deEnd"));
    for (QDateTimeEdit* e : {deStart, deEnd}) {
        // UTC has no clock changes, so every hour can be entered and is kept as typed, even one
        // that the computer's own zone skips in spring.
        e->setTimeSpec(Qt::UTC);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    form->addRow(QStringLiteral("Start"), deStart);
    form->addRow(QStringLiteral("End"), deEnd);
    auto* resolution = new QHBoxLayout();
    cbResolution = new QComboBox(this);
    cbResolution->setObjectName(QStringLiteral("cbResolution"));
    cbResolution->addItems(ResolutionTexts());
    seResolution = new QSpinBox(this);
    seResolution->setObjectName(QStringLiteral("seResolution"));
    seResolution->setRange(1, 1'000'000);
    seResolution->setValue(1);
    resolution->addWidget(cbResolution);
    resolution->addWidget(seResolution);
    form->addRow(QStringLiteral("Resolution"), resolution);
    teFormula = new QLineEdit(QStringLiteral("0"), this);
    teFormula->setObjectName(QStringLiteral("teFormula"));
    teFormula->setToolTip(QStringLiteral("A formula field for entering in values"));
    teFormula->installEventFilter(this);
    form->addRow(QStringLiteral("Formula"), teFormula);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &TAddLineWizardForm::OkBtnClick);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    TExtCondCalc* calc = GetExtCondCalc();
    // Without external conditions both dates begin at day zero, and the limits below then push
    // them a day apart.
    const TDateTime start = calc ? calc->CalcStartTime() : 0.0;
    const TDateTime end = calc ? calc->CalcEndTime() : 0.0;
    auto toQ = [](TDateTime t) { return QDateTime(DateTimeToQDate(t), DateTimeToQDateTime(t).time(), Qt::UTC); };
    deStart->setDateTime(toQ(start));
    deEnd->setDateTime(toQ(end));
    // The limits come after both values, since each is derived from the other field. A period
    // shorter than a day moves Start back: 00:00 to 12:00 on 2 January gives a Start of 12:00 on 1
    // January.
    deStart->setMaximumDateTime(deEnd->dateTime().addDays(-1));
    deEnd->setMinimumDateTime(deStart->dateTime().addDays(1));
    cbResolution->setCurrentIndex(addline::Monthly);
    // Set by hand because the combo's handler is not connected yet.
    Resolution = addline::Monthly;
    connect(deStart, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& t) {
        if (!fInitializing) deEnd->setMinimumDateTime(t.addDays(1));
    });
    connect(deEnd, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& t) {
        if (!fInitializing) deStart->setMaximumDateTime(t.addDays(-1));
    });
    connect(cbResolution, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The list index is cast straight to the enum, so ResolutionTexts must keep the order of
        // addline::TResolution.
        if (!fInitializing && i >= 0) Resolution = addline::TResolution(i);
    });
    fInitializing = false;
}

bool TAddLineWizardForm::eventFilter(QObject* Watched, QEvent* e)
{
    if (Watched == teFormula && e->type() == QEvent::MouseButtonDblClick) {
        ShowFunctionListForControl(flAddLineWizard, teFormula, nullptr);
        // Consuming the event keeps the line edit from also selecting the word under the mouse.
        return true;
    }
    return QDialog::eventFilter(Watched, e);
}

void TAddLineWizardForm::OkBtnClick()
{
    // The day number plus the fraction of the day: 06:00 is 21,600,000 ms, or 0.25 of a day.
    auto toDateTime = [](const QDateTime& t) {
        return QDateToDateTime(t.date()) + double(t.time().msecsSinceStartOfDay()) / 86'400'000.0;
    };
    try {
        // If generation throws, the assignment does not happen and gTimeSeries keeps what it held.
        gTimeSeries = GenerateTimeSeriesLines(toDateTime(deStart->dateTime()), toDateTime(deEnd->dateTime()),
                                              int32_t(Resolution), seResolution->value(), teFormula->text());
    } catch (const Exception& e) {
        axsMessageDlg(e.Message(), mtError, {mbOK}, 0);
        return;
    } catch (const std::exception& e) {
        axsMessageDlg(QString::fromUtf8(e.what()), mtError, {mbOK}, 0);
        return;
    }
    accept();
}

}  // namespace kx
