/*
 * Shrinks and wraps chart texts to fit, works out round axis scales, applies skin colours, and
 * runs the modal chart editor. KeepChartTextsWhole ties FitChartTexts to the chart's plot area,
 * and each pass then fits axis titles, category labels and the legend row in turn. The texts and
 * sizes set by callers are kept as "kx..." properties on the Qt objects themselves, so a later
 * pass starts from the originals and not from its own result. Skin access goes through
 * ChartUtilityHooks, where an empty hook has a fallback or is skipped. The two file-level guards
 * have no locking, so this code belongs on the GUI thread.
 */
#include "formula/ui/ChartUtils.h"

#include "formula/ui/KxChartView.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QValueAxis>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsTextItem>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <QtGui/QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

namespace {

// Not null while MakeChartBackTransparent runs; a nested call then returns at once, whichever
// chart it is for.
TKxChart* TransparentGuard = nullptr;
// True from the start of ShowChartEditor until its Restore object is destroyed, so one editor at
// most is open.
bool EditorOpen = false;

QString ActivePallet()
{
    // With no hook installed the answer is "Default", which also makes IsDefaultColorPallet true.
    const TChartUtilityHooks& h = ChartUtilityHooks();
    return h.ActiveColorPallet ? h.ActiveColorPallet() : QStringLiteral("Default");
}

// The space of Text nearest its middle, -1 when it has none.
qsizetype MiddleSpace(const QString& Text)
{
    qsizetype brk = -1;
    // The strict comparison keeps the first of two equally near spaces. In "ab cd ef" the middle
    // is 4 and the spaces are at 2 and 5, so 5 wins. A leading space gives 0, which the callers'
    // test for brk > 0 treats as no break.
    for (qsizetype i = 0; i < Text.size(); ++i)
        if (Text[i] == QLatin1Char(' ') && (brk < 0 || std::abs(i - Text.size() / 2) < std::abs(brk - Text.size() / 2)))
            brk = i;
    return brk;
}

// Text on two lines of rich text, broken at Brk.
QString TwoLines(const QString& Text, qsizetype Brk)
{
    // The halves are escaped separately so that "<" or "&" in the text shows literally while the
    // break stays markup. Brk + 1 drops the space itself.
    return Text.left(Brk).toHtmlEscaped() + QStringLiteral("<br>") + Text.mid(Brk + 1).toHtmlEscaped();
}

// The point size a text had before it was fitted; a size set since by its caller counts
// as the new one.
double FullPoints(QObject* Owner, const QFont& Now)
{
    // A text set at 12 and fitted to 9 comes back here with 9, equal to kxFittedPoints, so 12 is
    // returned. If a caller sets 14 meanwhile, it differs from 9 and becomes the full size. The
    // comparison is exact, so callers must store the size as read back from the font. A font sized
    // in pixels reports -1, which callers test for.
    if (!Owner->property("kxFullPoints").isValid() ||
        Owner->property("kxFittedPoints").toDouble() != Now.pointSizeF())
        Owner->setProperty("kxFullPoints", Now.pointSizeF());
    return Owner->property("kxFullPoints").toDouble();
}

// Title's words on lines of at most Length at Metrics, as rich text; false when a word
// alone is longer or more than MaxLines lines are needed.
bool WrapWords(const QString& Title, const QFontMetricsF& Metrics, double Length, int MaxLines, QString& Shown)
{
    QStringList lines;
    for (const QString& w : Title.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Filling is greedy: a word joins the current line while it fits, else it starts a new
        // one.
        const QString longer = lines.isEmpty() ? w : lines.back() + QLatin1Char(' ') + w;
        if (!lines.isEmpty() && Metrics.horizontalAdvance(longer) + 4 <= Length)
            lines.back() = longer;
        else
            lines << w;
    }
    bool fits = lines.size() <= MaxLines;
    // A single word wider than Length got a line of its own above without a check; it is caught
    // here.
    for (const QString& l : lines) fits = fits && Metrics.horizontalAdvance(l) + 4 <= Length;
    // Escaping comes after measuring, since entities such as "&amp;" would make the lines seem
    // wider than they are drawn.
    for (QString& l : lines) l = l.toHtmlEscaped();
    // Shown is filled even when the result is false; FitAxisTitle relies on that for its last
    // resort.
    Shown = lines.join(QStringLiteral("<br>"));
    return fits;
}

// Length is the plot's extent along the axis. The caller's title is kept in kxPlainTitle and the
// fitted one in kxShownTitle; a title that differs from the latter must have been set from outside
// and replaces the plain one.
void FitAxisTitle(QAbstractAxis* Axis, double Length)
{
    // The title as its caller set it (a title wrapped here is shown, not set).
    if (Axis->titleText() != Axis->property("kxShownTitle").toString()) Axis->setProperty("kxPlainTitle", Axis->titleText());
    const QString title = Axis->property("kxPlainTitle").toString();
    if (title.isEmpty() || Length < 1 || !Axis->isTitleVisible()) return;
    QFont font = Axis->titleFont();
    const double full = FullPoints(Axis, font);
    if (full <= 0) return;
    // One line at the full size or smaller, else two lines, else three (a short chart
    // among many): the thickness beside a vertical axis is room enough.
    QString shown = title;
    // One line and then two are tried at each size before the size drops, so a title that fits on
    // two lines at full size is not shrunk to stay on one. Sizes stop at 6: from 7.25 they are
    // 7.25, 6.75, 6.25 and 6.
    for (double size = full;; size -= 0.5) {
        font.setPointSizeF(std::max(size, 6.0));
        const QFontMetricsF m(font);
        if (m.horizontalAdvance(title) + 4 <= Length) {
            shown = title;
            break;
        }
        if (WrapWords(title, m, Length, 2, shown)) break;
        if (size <= 6) {
            // The result is not looked at: at the smallest size the wrapped text is taken as it
            // comes.
            WrapWords(title, m, Length, 3, shown);
            break;
        }
    }
    Axis->setProperty("kxFittedPoints", font.pointSizeF());
    // The font and title are set only when they differ, so a pass that changes nothing does not
    // cause another layout.
    if (font != Axis->titleFont()) Axis->setTitleFont(font);
    Axis->setProperty("kxShownTitle", shown);
    if (Axis->titleText() != shown) Axis->setTitleText(shown);
}

// A horizontal category axis' labels on up to three lines where one has no room in its
// category's width (Qt Charts would cut or drop them).
void FitCategoryLabels(QBarCategoryAxis* Axis, double Length)
{
    // Same scheme as for titles: a list other than the one last shown comes from the caller and
    // becomes the new plain list.
    if (Axis->categories() != Axis->property("kxShownCategories").toStringList())
        Axis->setProperty("kxPlainCategories", Axis->categories());
    const QStringList plain = Axis->property("kxPlainCategories").toStringList();
    if (plain.isEmpty() || Length < 1) return;
    // Each category gets an equal share less a gap of 6: a plot 600 wide with 12 categories leaves
    // 50 - 6 = 44 for a label.
    const double room = Length / double(plain.size()) - 6;
    const QFontMetricsF m(Axis->labelsFont());
    QStringList shown;
    for (const QString& c : plain) {
        QString wrapped = c;
        // WrapWords adds 4 to every line it measures, so room + 4 gives it the same limit as the
        // plain test. Up to three lines are tried, then up to eight; if a word alone is too wide,
        // the label stays unwrapped.
        if (m.horizontalAdvance(c) > room && !WrapWords(c, m, room + 4, 3, wrapped) && !WrapWords(c, m, room + 4, 8, wrapped))
            wrapped = c;
        shown << wrapped;
    }
    Axis->setProperty("kxShownCategories", shown);
    if (shown != Axis->categories()) {
        // append adds to the existing list, so the old labels have to go first.
        Axis->clear();
        Axis->append(shown);
        // Read back from the axis, so that the comparison at the top of the next pass is with what
        // the axis really holds.
        Axis->setProperty("kxShownCategories", Axis->categories());
    }
}

// The legend's entries in a row: each takes its text, its colour box and the room
// around both.
void FitLegendRow(QChart* Chart)
{
    QLegend* legend = Chart->legend();
    // Only a legend above or below the plot lays its entries in a row; one at the side is left
    // alone.
    if (!legend || !legend->isVisible() || !(legend->alignment() & (Qt::AlignTop | Qt::AlignBottom))) return;
    std::vector<QLegendMarker*> markers;
    for (QLegendMarker* m : legend->markers())
        if (m->isVisible()) markers.push_back(m);
    if (markers.empty()) return;
    qreal left = 0, top = 0, right = 0, bottom = 0;
    legend->getContentsMargins(&left, &top, &right, &bottom);
    // Before the first layout the legend has no width yet, and the chart's width less 20 stands in
    // for it.
    const double room = (legend->geometry().width() > 0 ? legend->geometry().width() : Chart->size().width() - 20) - left - right - 4;
    if (room < 1) return;
    std::vector<QString> plain;
    std::vector<double> full;
    for (QLegendMarker* m : markers) {
        // As with titles, a label other than the one last shown is the caller's and becomes the
        // plain text.
        if (m->label() != m->property("kxShownLabel").toString()) m->setProperty("kxPlainLabel", m->label());
        plain.push_back(m->property("kxPlainLabel").toString());
        full.push_back(FullPoints(m, m->font()));
    }
    // The widths of the row at a share of the entries' full size, on one or two lines.
    const auto width = [&](double Share, bool Two) {
        double w = 0;
        for (size_t i = 0; i < markers.size(); ++i) {
            QFont f = markers[i]->font();
            // A font without a point size keeps its own size, so a smaller share does not narrow
            // that entry.
            if (full[i] > 0) f.setPointSizeF(full[i] * Share);
            const QFontMetricsF m(f);
            const qsizetype brk = Two ? MiddleSpace(plain[i]) : -1;
            // On two lines the wider half decides the entry's width.
            const double text = brk > 0 ? std::max(m.horizontalAdvance(plain[i].left(brk)), m.horizontalAdvance(plain[i].mid(brk + 1)))
                                        : m.horizontalAdvance(plain[i]);
            w += text + m.height() + 20;
        }
        return w;
    };
    double share = 1;
    bool two = false;
    const double largest = *std::max_element(full.begin(), full.end());
    // The share at which the largest entry reaches 7 points; it is 1 when no entry has a point
    // size.
    const double smallest = largest > 0 ? 7.0 / largest : 1;
    // At each share one line is tried before two. With a largest size of 10 the limit is 0.7: the
    // shares run 1, 0.96 and so on to 0.72 and 0.68, where the loop ends even if nothing fits.
    for (;; share -= 0.04) {
        if (width(share, false) <= room) break;
        if (width(share, true) <= room) {
            two = true;
            break;
        }
        if (share <= smallest) {
            two = true;
            break;
        }
    }
    // Lifts a last step below the limit back to it (0.68 to 0.7). The inner bound of 1 keeps
    // entries already smaller than 7 points from being enlarged.
    share = std::max(std::min(share, 1.0), std::min(smallest, 1.0));
    for (size_t i = 0; i < markers.size(); ++i) {
        QFont f = markers[i]->font();
        if (full[i] > 0) f.setPointSizeF(full[i] * share);
        markers[i]->setProperty("kxFittedPoints", f.pointSizeF());
        if (f != markers[i]->font()) markers[i]->setFont(f);
        // An entry without a space stays on one line even when the row uses two.
        const qsizetype brk = two ? MiddleSpace(plain[i]) : -1;
        const QString shown = brk > 0 ? TwoLines(plain[i], brk) : plain[i];
        markers[i]->setProperty("kxShownLabel", shown);
        if (markers[i]->label() != shown) markers[i]->setLabel(shown);
    }
}

}  // namespace

// New fonts and titles can change the plot area, whose signal leads back here. The property on the
// chart stops that recursion, so it must be cleared on the way out. The plot area is read once,
// before any text changes.
void FitChartTexts(QChart* Chart)
{
    if (!Chart || Chart->property("kxFittingTexts").toBool()) return;
    Chart->setProperty("kxFittingTexts", true);
    const QRectF plot = Chart->plotArea();
    for (QAbstractAxis* a : Chart->axes()) FitAxisTitle(a, a->orientation() == Qt::Vertical ? plot.height() : plot.width());
    for (QAbstractAxis* a : Chart->axes(Qt::Horizontal))
        if (auto* categories = qobject_cast<QBarCategoryAxis*>(a)) FitCategoryLabels(categories, plot.width());
    FitLegendRow(Chart);
    Chart->setProperty("kxFittingTexts", false);
}

void KeepChartTextsWhole(QChart* Chart)
{
    if (!Chart) return;
    // The property keeps repeated calls from connecting twice. With the chart as context object,
    // the connection ends when the chart does.
    if (!Chart->property("kxKeepsTextsWhole").toBool()) {
        Chart->setProperty("kxKeepsTextsWhole", true);
        QObject::connect(Chart, &QChart::plotAreaChanged, Chart, [Chart] { FitChartTexts(Chart); });
    }
    // The signal only reports later changes, so the present state is fitted here.
    FitChartTexts(Chart);
}

QStringList ElidedChartTexts(QChart* Chart)
{
    QStringList cut;
    if (!Chart || !Chart->scene()) return cut;
    const QList<QGraphicsItem*> items = Chart->scene()->items();
    for (QGraphicsItem* i : items) {
        // The scene may hold items besides this chart, so only visible descendants count.
        if (!i->isVisible() || !Chart->isAncestorOf(i)) continue;
        QString text;
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(i))
            text = t->toPlainText();
        else if (auto* s = dynamic_cast<QGraphicsSimpleTextItem*>(i))
            text = s->text();
        // Matches three dots as well as the single ellipsis character, so a text that contains
        // them by itself is listed too.
        if (text.contains(QLatin1String("...")) || text.contains(QChar(0x2026))) cut << text;
    }
    return cut;
}

TChartUtilityHooks& ChartUtilityHooks()
{
    // Created on first use and handed out by reference, so hooks assigned by a caller are seen by
    // all functions here.
    static TChartUtilityHooks hooks;
    return hooks;
}

TRoundAxisScale RoundAxisScale(double Min, double Max, int MaxIntervals)
{
    // A NaN or infinite bound would spoil the logarithm below, so the range becomes 0 to 1.
    if (!std::isfinite(Min) || !std::isfinite(Max)) Min = 0, Max = 1;
    if (Max < Min) std::swap(Min, Max);
    // Equal bounds are widened so that span is above zero: 50 becomes 50 to 55, and 0 becomes 0 to
    // 1.
    if (Max - Min <= 0) Max = Min + (Min == 0 ? 1 : std::abs(Min) * 0.1);
    MaxIntervals = std::max(1, MaxIntervals);
    const double span = Max - Min;
    // Tolerance for the binary noise of the bounds (0.30000000000000004 is 0.3).
    const auto intervals = [&](double Step) {
        const double lo = std::floor(Min / Step + 1e-9), hi = std::ceil(Max / Step - 1e-9);
        return std::pair{lo, hi};
    };
    // The largest power of ten not above the ideal step. For 0 to 97 with 5 intervals, 19.4 gives
    // 10. Step 10 needs 10 intervals and is skipped; step 20 needs 5, so the scale is 0 to 100.
    double power = std::pow(10.0, std::floor(std::log10(span / MaxIntervals)));
    TRoundAxisScale s;
    // Rounding both bounds outward can cost extra intervals, so a higher decade may be needed: 9
    // to 11 with one interval fails up to step 10 and passes at 20, giving 0 to 20.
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
            // For 0 to 1.2 with 5 intervals the step is 0.25: the exponent is -1, so one decimal
            // plus one for the mantissa 2.5 gives two. Steps of 1 and above need none, apart from
            // 2.5 itself.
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
    // Dynamic ticks are counted from the anchor; starting at the rounded minimum puts them on
    // multiples of the step.
    Axis->setTickAnchor(s.Min);
    Axis->setTickInterval(s.Step);
    Axis->setMinorTickCount(0);
    Axis->setLabelFormat(QStringLiteral("%.") + QString::number(s.Decimals) + QLatin1Char('f'));
}

QColor ChartSkinColor(const QString& Name)
{
    const TChartUtilityHooks& h = ChartUtilityHooks();
    QColor c = h.SkinColor ? h.SkinColor(Name) : QColor();
    // White is the fallback both without a hook and for a name the hook gives no valid colour for.
    return c.isValid() ? c : QColor(0xff, 0xff, 0xff);
}

void MakeChartBackTransparent(TKxChart* Chart)
{
    if (!Chart || TransparentGuard) return;
    TransparentGuard = Chart;
    // Clears the guard on every way out, including the early return just below.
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
        // A horizontal axis that is not at the bottom keeps its grid colour.
        if (axis->orientation() == Qt::Vertical || axis->alignment() == Qt::AlignBottom) {
            QPen pen = axis->gridLinePen();
            pen.setColor(grid);
            axis->setGridLineColor(grid);
        }
    }
    // A chart made transparent by MakeChartBackTransparent has its background hidden, and must not
    // get a brush again here.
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

// The hook runs after the editor is built but before exec, which blocks until the dialog closes.
std::function<void(TQelTeeChartEditorForm&)>& ChartEditorShownHook()
{
    static std::function<void(TQelTeeChartEditorForm&)> hook;
    return hook;
}

// Edits reach the chart after exec returns, however the dialog was closed. exec runs its own event
// loop, so a second request can arrive meanwhile; EditorOpen turns it away.
void ShowChartEditor(TKxChart* Chart)
{
    if (EditorOpen || !Chart) return;
    EditorOpen = true;
    const QString saved = ActivePallet();
    // Declared before the editor and so destroyed after it: the changes are applied first, then
    // the skin in use at the start is loaded again if the toggle changed it.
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
    // The toggle loads "Default", so it has no use when that is already active.
    editor.btLightmodeToggle->setVisible(saved != QStringLiteral("Default"));
    if (ChartEditorShownHook()) ChartEditorShownHook()(editor);
    editor.exec();
    editor.ApplyToChart();
}

// Copies the chart's settings into the widgets; the chart changes only through ApplyToChart. Chart
// is used without a null check and must outlive the form.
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
        // Decimals and range are set before the value, because setValue rounds and clamps to
        // whatever is in force. Values are therefore shown, and later applied, with four decimals.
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

    // Row i stands for series i, and ApplyToChart relies on that order.
    tblSeries = new QTableWidget(Chart->SeriesCount(), 2, this);
    tblSeries->setHorizontalHeaderLabels({tr("Series"), tr("Colour")});
    tblSeries->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int i = 0; i < Chart->SeriesCount(); ++i) {
        const TKxSeries* s = Chart->Series(i);
        auto* name = new QTableWidgetItem(s->Title());
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        name->setCheckState(s->Active() ? Qt::Checked : Qt::Unchecked);
        auto* color = new QTableWidgetItem();
        // Without the editable flag a double click opens no text editor in this cell, leaving it
        // to the colour dialog below.
        color->setFlags(Qt::ItemIsEnabled);
        // The cell's background is where the chosen colour is kept until ApplyToChart reads it.
        color->setBackground(s->Color());
        tblSeries->setItem(i, 0, name);
        tblSeries->setItem(i, 1, color);
    }
    connect(tblSeries, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column != 1) return;
        const QColor c = QColorDialog::getColor(tblSeries->item(row, 1)->background().color(), this);
        // Cancelling the colour dialog returns an invalid colour, and the old one stays.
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
    // The automatic setting wins over the typed bounds. Otherwise a range is applied only when its
    // maximum is above its minimum; if not, the axis stays as it was. The bottom axis follows the
    // same rule.
    if (cbLeftAuto->isChecked())
        FChart->SetLeftAutomatic(true);
    else if (edLeftMax->value() > edLeftMin->value())
        FChart->SetLeftRange(edLeftMin->value(), edLeftMax->value());
    if (edBottomMax->value() > edBottomMin->value()) FChart->SetBottomRange(edBottomMin->value(), edBottomMax->value());
    // Bounded by both counts, so a change in the number of series while the dialog was open cannot
    // reach past the table or the chart.
    for (int i = 0; i < FChart->SeriesCount() && i < tblSeries->rowCount(); ++i) {
        TKxSeries* s = FChart->Series(i);
        s->SetTitle(tblSeries->item(i, 0)->text());
        s->SetActive(tblSeries->item(i, 0)->checkState() == Qt::Checked);
        s->SetColor(tblSeries->item(i, 1)->background().color());
    }
}

void TQelTeeChartEditorForm::btLightmodeToggleClick()
{
    // The switch is temporary: ShowChartEditor's Restore object loads the saved skin again once
    // the dialog is done.
    if (ChartUtilityHooks().LoadSkin) ChartUtilityHooks().LoadSkin(QStringLiteral("Default"));
    btLightmodeToggle->hide();
}

}  // namespace kx
