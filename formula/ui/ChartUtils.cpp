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

#include <cmath>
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

TRoundAxisScale RoundAxisScale(double Min, double Max, int MaxIntervals)
{
    if (!std::isfinite(Min) || !std::isfinite(Max)) Min = 0, Max = 1;
    if (Max < Min) std::swap(Min, Max);
    if (Max - Min <= 0) Max = Min + (Min == 0 ? 1 : std::abs(Min) * 0.1);
    MaxIntervals = std::max(1, MaxIntervals);
    const double span = Max - Min;
    // Tolerance for the binary noise of the bounds (0.30000000000000004 is 0.3).
    const auto intervals = [&](double Step) {
        const double lo = std::floor(Min / Step + 1e-9), hi = std::ceil(Max / Step - 1e-9);
        return std::pair{lo, hi};
    };
    double power = std::pow(10.0, std::floor(std::log10(span / MaxIntervals)));
    TRoundAxisScale s;
    for (int round = 0; round < 4; ++round, power *= 10) {
        for (const double mantissa : {1.0, 2.0, 2.5, 5.0}) {
            const double step = mantissa * power;
            const auto [lo, hi] = intervals(step);
            if (hi - lo > MaxIntervals) continue;
            s.Step = step;
            s.Min = lo * step;
            s.Max = hi * step;
            // 2.5 x 10^n needs one decimal more than 10^n.
            const int exponent = int(std::lround(std::log10(power)));
            s.Decimals = std::max(0, -exponent + (mantissa == 2.5 ? 1 : 0));
            if (s.Min == 0) s.Min = 0;  // no "-0"
            return s;
        }
    }
    return s;
}

void ApplyRoundAxisScale(QValueAxis* Axis, double Min, double Max, int MaxIntervals)
{
    if (!Axis) return;
    const TRoundAxisScale s = RoundAxisScale(Min, Max, MaxIntervals);
    Axis->setRange(s.Min, s.Max);
    Axis->setTickType(QValueAxis::TicksDynamic);
    Axis->setTickAnchor(s.Min);
    Axis->setTickInterval(s.Step);
    Axis->setMinorTickCount(0);
    Axis->setLabelFormat(QStringLiteral("%.") + QString::number(s.Decimals) + QLatin1Char('f'));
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
