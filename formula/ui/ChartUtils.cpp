#include "formula/ui/ChartUtils.h"

#include "formula/ui/KxChartView.h"

#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QValueAxis>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <limits>

namespace kx {

namespace {

TKxChart* TransparentGuard = nullptr;
bool EditorOpen = false;

QString ActivePallet()
{
    const TChartUtilityHooks& h = ChartUtilityHooks();
    return h.ActiveColorPallet ? h.ActiveColorPallet() : QStringLiteral("Default");
}

}  // namespace

TChartUtilityHooks& ChartUtilityHooks()
{
    static TChartUtilityHooks hooks;
    return hooks;
}

QColor ChartSkinColor(const QString& Name)
{
    const TChartUtilityHooks& h = ChartUtilityHooks();
    QColor c = h.SkinColor ? h.SkinColor(Name) : QColor();
    return c.isValid() ? c : QColor(0xff, 0xff, 0xff);
}

void MakeChartBackTransparent(TKxChart* Chart)
{
    if (!Chart || TransparentGuard) return;
    TransparentGuard = Chart;
    struct Reset {
        ~Reset() { TransparentGuard = nullptr; }
    } reset;
    if (!Chart->parentWidget()) return;
    Chart->setStyleSheet(QStringLiteral("background: transparent"));
    Chart->setBackgroundBrush(Qt::NoBrush);
    Chart->viewport()->setAutoFillBackground(false);
    Chart->chart()->setBackgroundBrush(Qt::NoBrush);
    Chart->chart()->setBackgroundVisible(false);
    Chart->chart()->legend()->setBrush(Qt::NoBrush);
}

void ApplySkinColorsToChart(QChart* Chart)
{
    if (!Chart) return;
    const QColor text = ChartSkinColor(QStringLiteral("GeneralText"));
    const QColor grid = ChartSkinColor(QStringLiteral("TimeseriesGridColor"));
    const QColor content = ChartSkinColor(QStringLiteral("ContentColor"));
    Chart->legend()->setLabelColor(text);
    Chart->setTitleBrush(text);
    for (QAbstractAxis* axis : Chart->axes()) {
        axis->setLabelsColor(text);
        axis->setTitleBrush(text);
        if (axis->orientation() == Qt::Vertical || axis->alignment() == Qt::AlignBottom) {
            QPen pen = axis->gridLinePen();
            pen.setColor(grid);
            axis->setGridLineColor(grid);
        }
    }
    if (Chart->isBackgroundVisible()) Chart->setBackgroundBrush(content);
    Chart->legend()->setColor(content);
}

bool IsDefaultColorPallet()
{
    return ActivePallet() == QStringLiteral("Default");
}

bool ChartEditorOpen()
{
    return EditorOpen;
}

std::function<void(TQelTeeChartEditorForm&)>& ChartEditorShownHook()
{
    static std::function<void(TQelTeeChartEditorForm&)> hook;
    return hook;
}

void ShowChartEditor(TKxChart* Chart)
{
    if (EditorOpen || !Chart) return;
    EditorOpen = true;
    const QString saved = ActivePallet();
    struct Restore {
        QString Saved;
        ~Restore()
        {
            const TChartUtilityHooks& h = ChartUtilityHooks();
            if (ActivePallet() != Saved && h.LoadSkin) h.LoadSkin(Saved);
            EditorOpen = false;
        }
    } restore{saved};
    TQelTeeChartEditorForm editor(Chart);
    editor.btLightmodeToggle->setVisible(saved != QStringLiteral("Default"));
    if (ChartEditorShownHook()) ChartEditorShownHook()(editor);
    editor.exec();
    editor.ApplyToChart();
}

TQelTeeChartEditorForm::TQelTeeChartEditorForm(TKxChart* Chart, QWidget* Parent) : QDialog(Parent), FChart(Chart)
{
    setWindowTitle(tr("Editing"));
    resize(702, 468);
    setMinimumSize(420, 350);
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    lGraphWarning = new QLabel(tr("Please note that these graph settings are not persistent."), this);
    lGraphWarning->setWordWrap(true);
    QFont bold = lGraphWarning->font();
    bold.setBold(true);
    lGraphWarning->setFont(bold);
    btLightmodeToggle = new QPushButton(tr("Temporarily toggle lightmode"), this);
    connect(btLightmodeToggle, &QPushButton::clicked, this, &TQelTeeChartEditorForm::btLightmodeToggleClick);
    top->addWidget(lGraphWarning, 1);
    top->addWidget(btLightmodeToggle);
    root->addLayout(top);

    auto* form = new QFormLayout();
    edTitle = new QLineEdit(Chart->TitleText(), this);
    edLeftTitle = new QLineEdit(Chart->LeftTitle(), this);
    cbLegend = new QCheckBox(tr("Show legend"), this);
    cbLegend->setChecked(Chart->chart()->legend()->isVisible());
    cbLeftAuto = new QCheckBox(tr("Automatic"), this);
    cbLeftAuto->setChecked(Chart->LeftAutomatic());
    const auto spin = [this](double v) {
        auto* s = new QDoubleSpinBox(this);
        s->setDecimals(4);
        s->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
        s->setValue(v);
        return s;
    };
    edLeftMin = spin(Chart->LeftMin());
    edLeftMax = spin(Chart->LeftMax());
    edBottomMin = spin(Chart->BottomMin());
    edBottomMax = spin(Chart->BottomMax());
    form->addRow(tr("Title"), edTitle);
    form->addRow(tr("Left axis title"), edLeftTitle);
    form->addRow(QString(), cbLegend);
    form->addRow(tr("Left axis"), cbLeftAuto);
    form->addRow(tr("Left minimum"), edLeftMin);
    form->addRow(tr("Left maximum"), edLeftMax);
    form->addRow(tr("Bottom minimum"), edBottomMin);
    form->addRow(tr("Bottom maximum"), edBottomMax);
    root->addLayout(form);

    tblSeries = new QTableWidget(Chart->SeriesCount(), 2, this);
    tblSeries->setHorizontalHeaderLabels({tr("Series"), tr("Colour")});
    tblSeries->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int i = 0; i < Chart->SeriesCount(); ++i) {
        const TKxSeries* s = Chart->Series(i);
        auto* name = new QTableWidgetItem(s->Title());
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        name->setCheckState(s->Active() ? Qt::Checked : Qt::Unchecked);
        auto* color = new QTableWidgetItem();
        color->setFlags(Qt::ItemIsEnabled);
        color->setBackground(s->Color());
        tblSeries->setItem(i, 0, name);
        tblSeries->setItem(i, 1, color);
    }
    connect(tblSeries, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column != 1) return;
        const QColor c = QColorDialog::getColor(tblSeries->item(row, 1)->background().color(), this);
        if (c.isValid()) tblSeries->item(row, 1)->setBackground(c);
    });
    root->addWidget(tblSeries, 1);

    auto* bottom = new QHBoxLayout();
    bottom->addStretch();
    BClose = new QPushButton(tr("Close"), this);
    BClose->setDefault(true);
    connect(BClose, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(BClose);
    root->addLayout(bottom);
}

void TQelTeeChartEditorForm::ApplyToChart()
{
    FChart->SetTitleText(edTitle->text());
    FChart->SetLeftTitle(edLeftTitle->text());
    FChart->chart()->legend()->setVisible(cbLegend->isChecked());
    if (cbLeftAuto->isChecked())
        FChart->SetLeftAutomatic(true);
    else if (edLeftMax->value() > edLeftMin->value())
        FChart->SetLeftRange(edLeftMin->value(), edLeftMax->value());
    if (edBottomMax->value() > edBottomMin->value()) FChart->SetBottomRange(edBottomMin->value(), edBottomMax->value());
    for (int i = 0; i < FChart->SeriesCount() && i < tblSeries->rowCount(); ++i) {
        TKxSeries* s = FChart->Series(i);
        s->SetTitle(tblSeries->item(i, 0)->text());
        s->SetActive(tblSeries->item(i, 0)->checkState() == Qt::Checked);
        s->SetColor(tblSeries->item(i, 1)->background().color());
    }
}

void TQelTeeChartEditorForm::btLightmodeToggleClick()
{
    if (ChartUtilityHooks().LoadSkin) ChartUtilityHooks().LoadSkin(QStringLiteral("Default"));
    btLightmodeToggle->hide();
}

}  // namespace kx
