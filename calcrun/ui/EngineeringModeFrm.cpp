#include "calcrun/ui/EngineeringModeFrm.h"

#include "document/FormDataRegister.h"
#include "document/RepFormDataRegister.h"
#include "document/Setting.h"
#include "foundation/QELDialogs.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/rtl/SysUtils.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace kx {

TEngineeringModeForm::TEngineeringModeForm(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    setObjectName(QStringLiteral("TEngineeringModeForm"));
    setWindowTitle(QStringLiteral("Engineering Mode"));
    auto* lay = new QVBoxLayout(this);
    pcMain = new QTabWidget(this);
    lay->addWidget(pcMain);

    cxTabSheet1 = new QWidget(pcMain);
    auto* setupLay = new QVBoxLayout(cxTabSheet1);
    auto* calc = new QGroupBox(QStringLiteral("Calculation"), cxTabSheet1);
    auto* calcLay = new QVBoxLayout(calc);
    debugCheckBox = new QCheckBox(QStringLiteral("Debug"), calc);
    debugWithCodeFlagCheckBox = new QCheckBox(QStringLiteral("Debug with codeflag"), calc);
    cbThreaded = new QCheckBox(QStringLiteral("Threaded"), calc);
    debugVarNamesCheckBox = new QCheckBox(QStringLiteral("Use debug variable names in MILP Solver"), calc);
    seExtraDays = new QSpinBox(calc);
    seExtraDays->setObjectName(QStringLiteral("seExtraDays"));
    seExtraDays->setRange(0, 31);
    for (QWidget* w : std::initializer_list<QWidget*>{debugCheckBox, debugWithCodeFlagCheckBox, cbThreaded,
                                                      debugVarNamesCheckBox, seExtraDays})
        calcLay->addWidget(w);
    setupLay->addWidget(calc);
    setupLay->addStretch();
    pcMain->addTab(cxTabSheet1, QStringLiteral("Calculation Setup"));
    // Each switch acts on the running program's settings at once.
    auto bind = [this](QCheckBox* Box, bool TSettings::*Field) {
        connect(Box, &QCheckBox::toggled, this, [this, Field](bool On) {
            if (!FFilling && Settings()) Settings()->*Field = On;
        });
    };
    bind(debugCheckBox, &TSettings::DebugversionCMD);
    bind(debugWithCodeFlagCheckBox, &TSettings::DebugWithCodeFlag);
    bind(cbThreaded, &TSettings::Threading);
    bind(debugVarNamesCheckBox, &TSettings::SolverUseDebugVarNames);
    connect(seExtraDays, &QSpinBox::valueChanged, this, [this](int Days) {
        if (!FFilling && Settings()) Settings()->NumExtraDaysInMonthCalc = Days;
    });

    // The trading module's logs and stepping: not part of this program yet.
    tsTradeLog = new QWidget(pcMain);
    tsTradeLog->setObjectName(QStringLiteral("tsTradeLog"));

    AdministrationTools = new QWidget(pcMain);
    auto* adminLay = new QVBoxLayout(AdministrationTools);
    buDumpBaseIDs = new QPushButton(QStringLiteral("Dump BaseIDs"), AdministrationTools);
    buDumpBaseIDs->setObjectName(QStringLiteral("buDumpBaseIDs"));
    connect(buDumpBaseIDs, &QPushButton::clicked, this, &TEngineeringModeForm::DumpBaseIDsClick);
    cxMemo1 = new QPlainTextEdit(AdministrationTools);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    Button1 = new QPushButton(QStringLiteral("Forceexception"), AdministrationTools);
    // The error goes the way of every error of the program: a message, the program runs on.
    connect(Button1, &QPushButton::clicked, this, [this] {
        try {
            ForceExceptionClick();
        } catch (const Exception& E) {
            if (IQelDialogsPtr d = GetQelDialogs()) d->ShowMessage(E.Message(), QString(), true);
        }
    });
    adminLay->addWidget(buDumpBaseIDs);
    adminLay->addWidget(cxMemo1);
    adminLay->addWidget(Button1);
    pcMain->addTab(AdministrationTools, QStringLiteral("Administration Tools etc"));
    resize(520, 420);
}

void TEngineeringModeForm::showEvent(QShowEvent* Event)
{
    pcMain->setCurrentIndex(0);
    if (const TSettings* s = Settings()) {
        FFilling = true;
        debugCheckBox->setChecked(s->DebugversionCMD);
        debugWithCodeFlagCheckBox->setChecked(s->DebugWithCodeFlag);
        debugVarNamesCheckBox->setChecked(s->SolverUseDebugVarNames);
        seExtraDays->setValue(s->NumExtraDaysInMonthCalc);
        cbThreaded->setChecked(s->Threading);
        FFilling = false;
    }
    QWidget::showEvent(Event);
}

QStringList TEngineeringModeForm::BaseIDLines()
{
    QStringList lines;
    FormDataRegister().FormIdNametoStrings(lines);
    RepFormDataRegister().FormIdNametoStrings(lines);
    return lines;
}

void TEngineeringModeForm::DumpBaseIDsClick()
{
    QString text;
    for (const QString& l : BaseIDLines()) text += l + QStringLiteral("\r\n");
    SetClipboardText(text);
}

void TEngineeringModeForm::ForceExceptionClick() { throw Exception(QStringLiteral("forced exeption")); }

namespace {
std::unique_ptr<TEngineeringModeForm>& EngineeringModeFormHolder()
{
    static std::unique_ptr<TEngineeringModeForm> Form;
    return Form;
}
}  // namespace

TEngineeringModeForm* GetEngineeringModeForm()
{
    auto& f = EngineeringModeFormHolder();
    if (!f) f = std::make_unique<TEngineeringModeForm>();
    return f.get();
}

void FreeEngineeringModeForm() { EngineeringModeFormHolder().reset(); }

}  // namespace kx
