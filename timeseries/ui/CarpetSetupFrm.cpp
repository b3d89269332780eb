/*
 * Shows a carpet chart's set-up in a dialog and reads the choices back into the same record. Fill
 * puts the record into the widgets, the user edits them, and Read rebuilds the record from the
 * widgets alone, so Fill has to run before the dialog is shown. Colours live on the swatch frames
 * as a property, and a limit that is absent is an empty field in the dialog but the largest double
 * in the record.
 */
#include "timeseries/ui/CarpetSetupFrm.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace kx {

// Doubles near the largest one lie far more than 0.1 apart, so the tolerance accepts just that
// value. Infinity of either sign counts as no limit too, while NaN does not.
bool IsCarpetNoLimit(double Value) { return std::fabs(Value - CarpetNoLimit) < 0.1 || std::isinf(Value); }

// Red is the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255. The top byte is ignored.
QColor CarpetColor(int32_t StoredColor)
{
    const uint32_t c = uint32_t(StoredColor);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The reverse packing: red 0, green 128 and blue 255 give 0x00FF8000. The alpha of the colour is
// not stored, and the top byte is zero.
int32_t CarpetStoredColor(const QColor& Color)
{
    return int32_t(uint32_t(Color.red()) | (uint32_t(Color.green()) << 8) | (uint32_t(Color.blue()) << 16));
}

namespace {

// An absent limit gives an empty text, which Read takes back as no limit. With a comma for
// thousands and a point for decimals, 12345.67 is shown as 12,345.7.
QString LimitText(double Limit)
{
    // One decimal with thousand separators (",0.0").
    return IsCarpetNoLimit(Limit) ? QString() : FormatFloat(QStringLiteral(",0.0"), Limit, FormatSettings());
}

}  // namespace

TCarpetSetupfrm::TCarpetSetupfrm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("CarpetSetupfrm"));
    setWindowTitle(QStringLiteral("Setup"));
    auto* main = new QVBoxLayout(this);
    auto* axes = new QHBoxLayout();
    main->addLayout(axes);
    // Radio buttons exclude each other within one parent, so each pair needs a group box of its
    // own; under a common parent, choosing an axis would clear the choice of top or bottom.
    auto* rgDatesOn = new QGroupBox(QStringLiteral("Dates On"), this);
    rgDatesOn->setObjectName(QStringLiteral("rgDatesOn"));
    {
        auto* v = new QVBoxLayout(rgDatesOn);
        rbDatesVertical = new QRadioButton(QStringLiteral("Vertical axis"), rgDatesOn);
        rbDatesHorizontal = new QRadioButton(QStringLiteral("Horsontal axis"), rgDatesOn);
        v->addWidget(rbDatesVertical);
        v->addWidget(rbDatesHorizontal);
    }
    auto* rgVerticalAxis = new QGroupBox(QStringLiteral("Vertical axis start from"), this);
    rgVerticalAxis->setObjectName(QStringLiteral("rgVerticalAxis"));
    {
        auto* v = new QVBoxLayout(rgVerticalAxis);
        rbTop = new QRadioButton(QStringLiteral("Top"), rgVerticalAxis);
        rbBottom = new QRadioButton(QStringLiteral("Bottom"), rgVerticalAxis);
        v->addWidget(rbTop);
        v->addWidget(rbBottom);
    }
    axes->addWidget(rgDatesOn);
    axes->addWidget(rgVerticalAxis);

    auto* intervals = new QGroupBox(QStringLiteral("Number of intervals"), this);
    {
        auto* h = new QHBoxLayout(intervals);
        edNumberOfLegends = new QSpinBox(intervals);
        edNumberOfLegends->setObjectName(QStringLiteral("edNumberOfLegends"));
        // The spin box clamps what it is given, so a record with 0 intervals is shown, and read
        // back, as 1.
        edNumberOfLegends->setRange(1, 1000);
        h->addWidget(edNumberOfLegends);
    }
    main->addWidget(intervals);

    auto* colors = new QGroupBox(QStringLiteral("Colors"), this);
    {
        auto* f = new QFormLayout(colors);
        auto swatch = [&](const char* Name, const QString& Caption) {
            auto* s = new QFrame(colors);
            s->setObjectName(QString::fromLatin1(Name));
            s->setFrameShape(QFrame::Box);
            s->setMinimumSize(60, 20);
            // Without this the frame would not paint the palette's Window colour that SetSwatch
            // gives it.
            s->setAutoFillBackground(true);
            s->setToolTip(QStringLiteral("Double click to change the colour"));
            // A plain frame has no double-click signal, so the dialog watches its events.
            s->installEventFilter(this);
            f->addRow(Caption, s);
            return s;
        };
        gbColorHigh = swatch("gbColorHigh", QStringLiteral("Highest value"));
        gbColorMid = swatch("gbColorMid", QStringLiteral("Mid value"));
        gbColorLow = swatch("gbColorLow", QStringLiteral("Lowest value"));
    }
    main->addWidget(colors);

    auto* extreme = new QGroupBox(QStringLiteral("Extreme values"), this);
    {
        auto* f = new QFormLayout(extreme);
        cbExtreme = new QCheckBox(QStringLiteral("Group extreme values"), extreme);
        cbExtreme->setObjectName(QStringLiteral("cbExtreme"));
        edExtremeAbove = new QLineEdit(extreme);
        edExtremeAbove->setObjectName(QStringLiteral("edExtremeAbove"));
        edExtremebelow = new QLineEdit(extreme);
        edExtremebelow->setObjectName(QStringLiteral("edExtremebelow"));
        f->addRow(cbExtreme);
        f->addRow(QStringLiteral("Group values above"), edExtremeAbove);
        f->addRow(QStringLiteral("Group values below"), edExtremebelow);
    }
    main->addWidget(extreme);
    // Unticking empties both limits, so ticking the box again starts from blank fields.
    connect(cbExtreme, &QCheckBox::toggled, this, [this](bool On) {
        if (!On) {
            edExtremeAbove->clear();
            edExtremebelow->clear();
        }
    });

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    main->addWidget(buttons);
}

// The palette only paints the frame; the property is what Swatch reads back. Both are set together
// so that the colour shown is the colour stored.
void TCarpetSetupfrm::SetSwatch(QFrame* S, const QColor& Color)
{
    QPalette p = S->palette();
    p.setColor(QPalette::Window, Color);
    S->setPalette(p);
    S->setProperty("kxColor", Color);
}

// A frame that SetSwatch has not touched gives an invalid colour, which CarpetStoredColor packs as
// 0, black.
QColor TCarpetSetupfrm::Swatch(const QFrame* S) { return S->property("kxColor").value<QColor>(); }

bool TCarpetSetupfrm::eventFilter(QObject* Watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick)
        for (QFrame* s : {gbColorHigh, gbColorMid, gbColorLow})
            if (Watched == s) {
                const QColor c = QColorDialog::getColor(Swatch(s), this);
                // A cancelled colour dialog returns an invalid colour, and the swatch then keeps
                // its own.
                if (c.isValid()) SetSwatch(s, c);
                return true;
            }
    return QDialog::eventFilter(Watched, e);
}

void TCarpetSetupfrm::Fill(const TCarpetSetupParams& P)
{
    SetSwatch(gbColorHigh, CarpetColor(P.ColorHigh));
    SetSwatch(gbColorMid, CarpetColor(P.ColorMid));
    SetSwatch(gbColorLow, CarpetColor(P.ColorLow));
    edNumberOfLegends->setValue(P.NumOfLegends);
    (P.DatesOnVertAxis ? rbDatesVertical : rbDatesHorizontal)->setChecked(true);
    (P.VertAxisStartsFromTop ? rbTop : rbBottom)->setChecked(true);
    // The tick is derived from the limits, and one present limit is enough to set it. It has to be
    // set before the texts, because a change to unticked clears both fields.
    cbExtreme->setChecked(!(IsCarpetNoLimit(P.ExtremeAbove) && IsCarpetNoLimit(P.ExtremeBelow)));
    edExtremeAbove->setText(LimitText(P.ExtremeAbove));
    edExtremebelow->setText(LimitText(P.ExtremeBelow));
}

void TCarpetSetupfrm::Read(TCarpetSetupParams& P) const
{
    P.ColorHigh = CarpetStoredColor(Swatch(gbColorHigh));
    P.ColorMid = CarpetStoredColor(Swatch(gbColorMid));
    P.ColorLow = CarpetStoredColor(Swatch(gbColorLow));
    P.DatesOnVertAxis = rbDatesVertical->isChecked();
    P.VertAxisStartsFromTop = rbTop->isChecked();
    P.NumOfLegends = edNumberOfLegends->value();
    // Both limits start as absent, so an unticked box, an empty field or a text that is not a
    // number leaves no limit behind from the earlier record.
    P.ExtremeAbove = P.ExtremeBelow = CarpetNoLimit;
    P.ExtremeValues = false;
    if (!cbExtreme->isChecked()) return;
    auto read = [&](const QLineEdit* Edit, double& Limit) {
        QString t = Edit->text().trimmed();
        if (t.isEmpty()) return;
        // The shown form carries thousand separators.
        const TFormatSettings& fs = FormatSettings();
        // "1,234.5" becomes "1234.5" before it is parsed. If both separators are the same
        // character, removing it would also remove the decimal point, so the text is left alone.
        if (fs.ThousandSeparator != fs.DecimalSeparator) t.remove(fs.ThousandSeparator);
        double v = 0;
        if (!TryStrToFloat(t, v, fs)) return;
        Limit = v;
        // Set by the first limit that reads, so grouping is on when at least one of the two fields
        // holds a number.
        P.ExtremeValues = true;
    };
    read(edExtremeAbove, P.ExtremeAbove);
    read(edExtremebelow, P.ExtremeBelow);
}

void EditCarpetSetup(TCarpetSetupParams& Params)
{
    TCarpetSetupfrm dialog;
    dialog.Fill(Params);
    if (dialog.exec() != QDialog::Accepted) return;
    // Reached only after OK, so cancelling leaves the caller's record untouched.
    dialog.Read(Params);
}

}  // namespace kx
