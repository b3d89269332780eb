/*
 * Holds the named styles, editor presets and style controllers in three maps and turns them into
 * configured Qt widgets. The TQELStylesDM constructor fills the maps and then runs
 * DataModuleCreate, which notes the hint timings, applies the skin colours and subscribes to the
 * broadcaster. A form looks an entry up by name and calls its ApplyTo or CreateEditor; the number
 * kinds yield a TQELNumberEdit that formats and checks its text by its own copy of the preset. A
 * skin change alters the map entries in place, while a widget styled earlier keeps its font and
 * palette until ApplyTo is called again.
 */
#include "foundation/ui/QELStyleDM.h"

#include "foundation/DistributeNamedPointer.h"
#include "foundation/QELDialogs.h"
#include "foundation/ui/QELUiUtils.h"
#include "platform/rtl/NumFormat.h"

#include <QtGui/QAction>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>

#include <limits>
#include <memory>

namespace kx {

namespace {

// A function-local static is built at its first use, so the skin name can be set before the module
// exists.
QString& skinName()
{
    static QString s;
    return s;
}

// After FreeInstance the pointer is empty again, and the next Instance() call builds a fresh
// module.
std::unique_ptr<TQELStylesDM>& instance()
{
    static std::unique_ptr<TQELStylesDM> p;
    return p;
}

const QString kModulePrefix = QStringLiteral("QELStylesDM.");

// Only the prefix is matched without regard to case. "qelstylesdm.QELFloat2Dec" gives
// "QELFloat2Dec" and is found, whereas "qelfloat2dec" is passed on as it is and misses, because
// the map keys compare by exact case.
QString bareName(const QString& Name)
{
    return Name.startsWith(kModulePrefix, Qt::CaseInsensitive) ? Name.mid(kModulePrefix.size()) : Name;
}

// The size is in pixels, so it does not change with the screen's logical DPI as a point size
// would.
QFont font(const char* family, int px, bool bold = false, bool italic = false, bool underline = false)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(px);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

// Reads the palette at the moment of the call; a style that stores the result does not follow
// later palette changes.
QColor windowText()
{
    return QApplication::palette().color(QPalette::WindowText);
}

// Pictures of the module: a white "i" on a blue disc, an exclamation mark on
// a yellow triangle.
QPixmap drawInfo()
{
    QPixmap pm(16, 16);
    // A new QPixmap has undefined contents, so it is cleared before anything is painted.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 100, 200));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(7, 3, 2, 2));
    // The dot covers y 3 to 5 and the stem y 6.5 to 13, which leaves a gap of 1.5 pixels between
    // them.
    p.drawRect(QRectF(7, 6.5, 2, 6.5));
    return pm;
}

QPixmap drawWarning()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tri;
    tri.moveTo(8, 0.5);
    tri.lineTo(15.5, 15);
    tri.lineTo(0.5, 15);
    tri.closeSubpath();
    p.setPen(QColor(120, 90, 0));
    p.setBrush(QColor(250, 200, 30));
    p.drawPath(tri);
    // The outline pen is switched off again, as it would widen the 2-pixel bar and dot of the
    // mark.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(7, 5, 2, 6));
    p.drawRect(QRectF(7, 12, 2, 2));
    return pm;
}

// A colour field: a button that shows the colour and opens the colour dialog.
class TQELColorEdit : public QToolButton {
public:
    explicit TQELColorEdit(QWidget* parent) : QToolButton(parent)
    {
        setObjectName(QStringLiteral("QELColorEdit"));
        SetColor(Qt::white);
        connect(this, &QToolButton::clicked, this, [this] {
            const QColor c = QColorDialog::getColor(property("kxColor").value<QColor>(), this);
            // A cancelled dialog returns an invalid colour, and the field then keeps the one it
            // has.
            if (c.isValid())
                SetColor(c);
        });
    }
    // The "kxColor" property is the field's value and the icon only mirrors it. The class is local
    // to this file, so other code that holds the editor as a QWidget can reach the colour through
    // the property.
    void SetColor(const QColor& c)
    {
        setProperty("kxColor", c);
        QPixmap pm(32, 14);
        pm.fill(c);
        setIcon(QIcon(pm));
    }
};

}  // namespace

QString SkinName()
{
    return skinName();
}

// The name is stored before the broadcast because ApplySkin reads it back through SkinName(). The
// broadcast goes out even when the name is the same as before.
void SetSkinName(const QString& Name)
{
    skinName() = Name;
    DistributeNamedPointer().SendNamedPointer(QStringLiteral("SkinChanged"), nullptr);
}

// --- styles and presets --------------------------------------------------------------

void TQELTextStyle::ApplyTo(QWidget* W) const
{
    // Parts that the style leaves unset are not touched, so the widget keeps its own font or
    // colours there. Two styles applied in turn therefore add up.
    if (Font)
        W->setFont(*Font);
    QPalette pal = W->palette();
    // Labels draw with WindowText and entry fields with Text, so both roles are set and one style
    // suits either kind of widget.
    if (TextColor.isValid()) {
        pal.setColor(QPalette::WindowText, TextColor);
        pal.setColor(QPalette::Text, TextColor);
    }
    if (Color.isValid()) {
        pal.setColor(QPalette::Window, Color);
        pal.setColor(QPalette::Base, Color);
        // A plain child widget does not paint its Window colour by itself; without this flag the
        // background would not show on a label.
        W->setAutoFillBackground(true);
    }
    W->setPalette(pal);
}

// Goes through a temporary text style so that both kinds follow the same rules. The braces rely on
// the member order of TQELTextStyle. A controller's font is not optional, so unlike a style's it
// is set in every case.
void TQELStyleController::ApplyTo(QWidget* W) const
{
    TQELTextStyle{Name, Font, TextColor, Color}.ApplyTo(W);
}

QString TQELEditPreset::FormatValue(double Value) const
{
    if (DisplayFormat.isEmpty())
        return FloatToStr(Value);
    return FormatFloat(DisplayFormat, Value);
}

// The number kinds hand over the whole preset, because the field needs it later to format and
// validate. The other kinds are configured once here and do not consult the preset again.
QWidget* TQELEditPreset::CreateEditor(QWidget* Parent) const
{
    QWidget* editor = nullptr;
    switch (Kind) {
    case TQELEditKind::ekNumber:
    case TQELEditKind::ekCurrency:
        editor = new TQELNumberEdit(*this, Parent);
        break;
    case TQELEditKind::ekText: {
        auto* e = new QLineEdit(Parent);
        e->setReadOnly(ReadOnly);
        editor = e;
        break;
    }
    case TQELEditKind::ekIntSpin: {
        auto* s = new QSpinBox(Parent);
        s->setGroupSeparatorShown(ThousandSeparator);
        // A new QSpinBox covers only 0 to 99, so the range is opened to all of int before a
        // minimum is applied.
        s->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        if (MinValue) {
            // The value below the minimum stands for "empty".
            s->setMinimum(static_cast<int>(*MinValue) - (AllowEmpty ? 1 : 0));
            // Qt shows the special text when the value equals the minimum, and an empty special
            // text would turn this off, hence the blank. For QELIntSpinMin1 the MinValue 1 gives a
            // minimum of 0, and 0 appears as a blank. Code that reads value() gets MinValue - 1
            // for an empty field.
            if (AllowEmpty)
                s->setSpecialValueText(QStringLiteral(" "));
        }
        s->setReadOnly(ReadOnly);
        s->setAlignment(Alignment);
        editor = s;
        break;
    }
    case TQELEditKind::ekFloatSpin: {
        auto* s = new QDoubleSpinBox(Parent);
        s->setDecimals(Decimals >= 0 ? Decimals : 2);
        s->setGroupSeparatorShown(ThousandSeparator);
        // The default range of QDoubleSpinBox ends at 99.99 and would clip larger values.
        s->setRange(-1e15, 1e15);
        s->setReadOnly(ReadOnly);
        editor = s;
        break;
    }
    case TQELEditKind::ekCheckBox: {
        auto* c = new QCheckBox(Parent);
        // QCheckBox has no read-only mode. Ignoring the mouse and the focus keeps the user from
        // toggling it without the greyed look of a disabled box, and code can still set the state.
        if (ReadOnly) {
            c->setAttribute(Qt::WA_TransparentForMouseEvents);
            c->setFocusPolicy(Qt::NoFocus);
        }
        editor = c;
        break;
    }
    case TQELEditKind::ekColor:
        editor = new TQELColorEdit(Parent);
        break;
    case TQELEditKind::ekLabel: {
        auto* l = new QLabel(Parent);
        l->setAlignment(Alignment);
        editor = l;
        break;
    }
    }
    // Each kind has its own case above that sets editor. A new TQELEditKind value needs one too,
    // or this line would work on a null pointer.
    editor->setProperty("kxPreset", Name);
    return editor;
}

// The preset is stored by value, so the field goes on working after the module has been freed.
TQELNumberEdit::TQELNumberEdit(const TQELEditPreset& Preset, QWidget* Parent) : QLineEdit(Parent), FPreset(Preset)
{
    setAlignment(FPreset.Alignment);
    setReadOnly(FPreset.ReadOnly);
    if (FPreset.ValidationIcon) {
        // The icon is created only for presets that ask for it. Validate later takes a null
        // FErrorIcon as the sign to restore the old value instead of marking the field.
        FErrorIcon = addAction(style()->standardIcon(QStyle::SP_MessageBoxCritical), QLineEdit::TrailingPosition);
        FErrorIcon->setVisible(false);
    }
    // Qt emits editingFinished on Enter as well as on loss of focus, so both ways of leaving an
    // entry are checked.
    connect(this, &QLineEdit::editingFinished, this, [this] { Validate(); });
}

// Setting a value clears an earlier error mark. setText does not emit editingFinished, so Validate
// can call this without starting itself again.
void TQELNumberEdit::SetValue(std::optional<double> Value)
{
    FValue = Value;
    FError = false;
    if (FErrorIcon)
        FErrorIcon->setVisible(false);
    // No value gives an empty text whatever AllowEmpty says; that flag is looked at only when
    // Validate checks an entry.
    setText(FValue ? FPreset.FormatValue(*FValue) : QString());
}

// Returns true when the entry was taken over into FValue. A rejected entry leaves FValue alone,
// and FErrorIcon decides what happens to the text: it stays and is marked, or it gives way to the
// last valid value.
bool TQELNumberEdit::Validate()
{
    QString entered = text().trimmed();
    if (entered.isEmpty() && FPreset.AllowEmpty) {
        SetValue(std::nullopt);
        return true;
    }
    // The field's own display may contain thousand separators, so they are taken out before
    // parsing. With a comma as the separator, "1,234" is parsed as "1234".
    entered.remove(FormatSettings().ThousandSeparator);
    double v = 0;
    // An empty text that gets this far was not allowed to be empty and counts as invalid. A valid
    // number goes through SetValue, which also rewrites the text in the display format.
    if (!entered.isEmpty() && TryStrToFloat(entered, v)) {
        SetValue(v);
        return true;
    }
    // Value() still returns the last valid number while the field is marked, so a caller has to
    // look at HasError() or at this result as well.
    if (FErrorIcon) {
        // Marked; the entry stays for the user to correct.
        FError = true;
        FErrorIcon->setVisible(true);
        FErrorIcon->setToolTip(QStringLiteral("Invalid input value"));
        return false;
    }
    // Back to the last valid value, and the user is told what was not taken.
    const QString typed = text().trimmed();
    // The rejected text was copied first because this call overwrites it. Restoring comes before
    // the message: should the message take the focus and set off editingFinished again, Validate
    // meets the restored text and not the rejected one.
    SetValue(FValue);
    // A field without any name is restored silently, as the message could not say which field it
    // means.
    if (const QString field = FieldName(); !field.isEmpty())
        GetQelDialogs()->ShowMessage(
            field + QStringLiteral(": ") + Format(QStringLiteral("Invalid value: %s , only numbers allowed"), {typed}),
            QString(), false);
    return false;
}

// The name set by SetFieldName wins; otherwise the labels of the same window are searched for one
// whose buddy is this field. Its text loses the shortcut mark and the colon, since the message
// adds a colon of its own: "&Net price:" becomes "Net price".
QString TQELNumberEdit::FieldName() const
{
    if (!FFieldName.isEmpty()) return FFieldName.simplified();
    if (QWidget* w = window())
        for (const QLabel* l : w->findChildren<QLabel*>())
            if (l->buddy() == this) return QString(l->text()).remove(QLatin1Char('&')).remove(QLatin1Char(':')).simplified();
    return {};
}

// --- the module ------------------------------------------------------------------------

TQELStylesDM& TQELStylesDM::Instance()
{
    // The constructor is private, so std::make_unique could not call it and new is used here.
    // There is no lock, so the first call belongs on the GUI thread.
    if (!instance())
        instance().reset(new TQELStylesDM());
    return *instance();
}

// Pointers and references obtained from Style, Preset, Controller or Instance are dangling after
// this call.
void TQELStylesDM::FreeInstance()
{
    instance().reset();
}

// Palette colours are copied as they stand now, so the application object and its palette should
// be ready before the first Instance() call.
TQELStylesDM::TQELStylesDM()
{
    setObjectName(QStringLiteral("QELStylesDM"));
    const QColor black(Qt::black);
    // Each entry is filed under its own Name, and a repeated name would replace the earlier entry.
    // std::move is only a cast, so s.Name is still intact when it serves as the key. An omitted
    // font or an empty colour means that ApplyTo leaves that part of the widget alone.
    const auto style = [this](TQELTextStyle s) { FStyles[s.Name] = std::move(s); };
    style({QStringLiteral("QELReadOnlyStyle"), font("Tahoma", 13), black, {}});
    style({QStringLiteral("QELBoldStyle"), font("Tahoma", 13, true), windowText(), {}});
    style({QStringLiteral("QELPaleYellowBackground"), font("Tahoma", 13), black,
           QApplication::palette().color(QPalette::ToolTipBase)});
    style({QStringLiteral("QELRedoItemsStyle"), font("Tahoma", 13, false, true), QColor(192, 192, 192), {}});
    style({QStringLiteral("QELErrorStyle"), font("Tahoma", 13, true), QColor(Qt::red), {}});
    style({QStringLiteral("QELErrorCellStyle"), std::nullopt, {}, QColor(255, 128, 128)});
    style({QStringLiteral("QELBoldReadOnlyStyle"), font("Tahoma", 11, true), windowText(),
           QApplication::palette().color(QPalette::Button)});
    style({QStringLiteral("QELDefaultStyle"), std::nullopt, {}, {}});
    // The black is a starting value only. ApplySkin sets this colour, and those of
    // QELDisabledCellStyle and QELStyleURL, before the constructor ends.
    style({QStringLiteral("QELBarEditItemStyle"), std::nullopt, black, {}});
    style({QStringLiteral("QELWarningCellStyle"), std::nullopt, {}, QColor(240, 230, 140)});  // khaki
    style({QStringLiteral("QELSilverTextStyle"), font("Segoe UI", 12), QColor(192, 192, 192), {}});
    style({QStringLiteral("QELDisabledCellStyle"), std::nullopt, {}, QColor(211, 211, 211)});
    style({QStringLiteral("QELGreenStyle"), std::nullopt, {}, QColor(61, 208, 107)});
    style({QStringLiteral("QELYellowStyle"), std::nullopt, {}, QColor(Qt::yellow)});

    const auto preset = [this](TQELEditPreset p) { FPresets[p.Name] = std::move(p); };
    // What a number field shows follows from the format alone; CreateEditor reads Decimals only
    // for the float spin editor. Everything not set here keeps the struct's defaults, such as
    // right alignment and an allowed empty entry.
    const auto number = [&](const QString& name, int decimals, const QString& format, bool ro) {
        TQELEditPreset p;
        p.Name = name;
        p.Decimals = decimals;
        p.DisplayFormat = format;
        p.ReadOnly = ro;
        preset(p);
    };
    {
        TQELEditPreset p;
        p.Name = QStringLiteral("QELFloat0DecValidationIcon");
        p.Kind = TQELEditKind::ekCurrency;
        p.Decimals = 0;
        p.DisplayFormat = QStringLiteral("#,##0");
        // Together with the icon this means that an empty entry is marked as an error instead of
        // being taken as no value.
        p.AllowEmpty = false;
        p.ValidationIcon = true;
        preset(p);
    }
    const char* const formats[] = {"#,##0", "#,##0.0", "#,##0.00", "#,##0.000", "#,##0.0000", "#,##0.00000"};
    // The number of decimals is also the index into formats, so the bound and the array must
    // change together. For d = 2 the loop adds QELFloat2Dec and QELFloat2DecRO, both with
    // "#,##0.00".
    for (int d = 0; d <= 5; ++d) {
        const QString base = QStringLiteral("QELFloat%1Dec").arg(d);
        number(base, d, QString::fromLatin1(formats[d]), false);
        number(base + QStringLiteral("RO"), d, QString::fromLatin1(formats[d]), true);
    }
    number(QStringLiteral("QELFloatMax6Dec"), 6, QStringLiteral("#,##0.######"), false);
    number(QStringLiteral("QELFloatMax6DecRO"), -1, QStringLiteral("#,##0.######"), true);
    for (const bool ro : {false, true}) {
        TQELEditPreset p;
        p.Name = ro ? QStringLiteral("QELFloat0DecRONT") : QStringLiteral("QELFloat0DecNT");
        p.Decimals = 0;
        // The format itself has to leave out the separator, because the ThousandSeparator flag is
        // read only when a spin editor is created.
        p.DisplayFormat = QStringLiteral("#0");
        p.ReadOnly = ro;
        p.Alignment = Qt::AlignLeft | Qt::AlignVCenter;
        p.ThousandSeparator = false;
        preset(p);
    }
    {
        TQELEditPreset p;
        p.Name = QStringLiteral("QELTextRO");
        p.Kind = TQELEditKind::ekText;
        p.ReadOnly = true;
        p.Alignment = Qt::AlignLeft | Qt::AlignVCenter;
        p.ThousandSeparator = false;
        preset(p);
    }
    {
        TQELEditPreset p;
        p.Name = QStringLiteral("QELIntSpin");
        p.Kind = TQELEditKind::ekIntSpin;
        p.DisplayFormat = QStringLiteral("#,##0");
        p.AllowEmpty = false;
        preset(p);
        // The same p is changed and stored a second time. The lambda takes its argument by value,
        // so the QELIntSpin entry is not affected, and QELIntSpinMin1 inherits everything that is
        // not set again here.
        p.Name = QStringLiteral("QELIntSpinMin1");
        p.MinValue = 1;
        p.AllowEmpty = true;
        preset(p);
    }
    {
        TQELEditPreset p;
        p.Name = QStringLiteral("QELFloatSpin");
        p.Kind = TQELEditKind::ekFloatSpin;
        p.Decimals = 2;
        p.DisplayFormat = QStringLiteral("#,##0.00");
        p.Alignment = Qt::AlignLeft | Qt::AlignVCenter;
        p.AllowEmpty = false;
        preset(p);
    }
    for (const bool ro : {false, true}) {
        TQELEditPreset p;
        p.Name = ro ? QStringLiteral("QELCheckBoxRO") : QStringLiteral("QELCheckBox");
        p.Kind = TQELEditKind::ekCheckBox;
        p.ReadOnly = ro;
        // Only recorded in the preset for its users; CreateEditor does not act on it.
        p.ImmediatePost = true;
        p.ThousandSeparator = false;
        preset(p);
    }
    {
        TQELEditPreset p;
        p.Name = QStringLiteral("QELColorEdit");
        p.Kind = TQELEditKind::ekColor;
        p.ImmediatePost = true;
        p.ThousandSeparator = false;
        preset(p);
        // Starts afresh so that the label preset does not inherit ImmediatePost from the colour
        // preset.
        p = TQELEditPreset();
        p.Name = QStringLiteral("QELRightAlignLabel");
        p.Kind = TQELEditKind::ekLabel;
        p.ThousandSeparator = false;
        preset(p);
    }

    const auto controller = [this](TQELStyleController c) { FControllers[c.Name] = std::move(c); };
    controller({QStringLiteral("QELEditStyleReadOnly"), font("Tahoma", 13), QColor(Qt::black),
                QApplication::palette().color(QPalette::Midlight)});
    controller({QStringLiteral("QELStyleURL"), font("Tahoma", 11, false, false, true), QColor(176, 175, 255), {}});
    controller({QStringLiteral("QELStyleERROR"), font("Segoe UI", 13), QColor(255, 108, 108), {}});

    // Comes last because ApplySkin changes entries that must already be in the maps.
    DataModuleCreate();
}

// The broadcaster holds a method bound to this object. Without this call the next broadcast would
// reach a destroyed module.
TQELStylesDM::~TQELStylesDM()
{
    DistributeNamedPointer().UnRegisterPrc(MakeMethod<&TQELStylesDM::SkinChangedEvent>(this));
}

// The timings noted here are the ones eventFilter puts back when the mouse leaves an icon, so they
// must be read before an icon can change them. The skin is applied once directly, since a
// broadcast sent before the registration did not arrive.
void TQELStylesDM::DataModuleCreate()
{
    // The empty-value rule of the number presets is their AllowEmpty flag
    // (set above, off only for the validation-icon preset).
    FHintHidePause = HintHidePause();
    FHintPause = HintPause();
    ApplySkin();
    DistributeNamedPointer().RegisterPrc(MakeMethod<&TQELStylesDM::SkinChangedEvent>(this));
}

// The end of the skin name decides, with exact case. A name ending in "Black" gives white bar
// text, the pale link colour and the light grey disabled cell (211, 211, 211); an empty name gives
// a blue link and black bar text. The keys must match those of the constructor, because operator[]
// would silently add a new entry for an unknown one.
void TQELStylesDM::ApplySkin()
{
    const QString s = SkinName();
    FControllers[QStringLiteral("QELStyleURL")].TextColor = s.isEmpty() ? QColor(0, 0, 255) : QColor(176, 175, 255);
    FStyles[QStringLiteral("QELBarEditItemStyle")].TextColor =
        s.endsWith(QLatin1String("Black")) ? QColor(Qt::white) : QColor(Qt::black);
    FStyles[QStringLiteral("QELDisabledCellStyle")].Color =
        s.endsWith(QLatin1String("Gray")) ? QColor(160, 160, 164) : QColor(211, 211, 211);
}

// The registration names no id, so the handler itself picks out the one it needs.
void TQELStylesDM::SkinChangedEvent(const QString& ID, void*)
{
    if (ID == QLatin1String("SkinChanged"))
        ApplySkin();
}

// The pointer stays good until FreeInstance: std::map does not move its elements and none is
// erased. A caller that keeps it also sees the colours ApplySkin sets later. The same holds for
// Preset and Controller.
const TQELTextStyle* TQELStylesDM::Style(const QString& Name) const
{
    const auto it = FStyles.find(bareName(Name));
    return it == FStyles.end() ? nullptr : &it->second;
}

const TQELEditPreset* TQELStylesDM::Preset(const QString& Name) const
{
    const auto it = FPresets.find(bareName(Name));
    return it == FPresets.end() ? nullptr : &it->second;
}

const TQELStyleController* TQELStylesDM::Controller(const QString& Name) const
{
    const auto it = FControllers.find(bareName(Name));
    return it == FControllers.end() ? nullptr : &it->second;
}

// Only the names in the list are mapped, so a preset that is already read-only comes back as it
// is. The result may be the argument itself, so it must not outlive a temporary passed in.
const TQELEditPreset& TQELStylesDM::QELFloatROVersion(const TQELEditPreset& QELFloat) const
{
    static const QStringList twins{QStringLiteral("QELFloat0Dec"), QStringLiteral("QELFloat1Dec"),
                                   QStringLiteral("QELFloat2Dec"), QStringLiteral("QELFloat3Dec"),
                                   QStringLiteral("QELFloat4Dec"), QStringLiteral("QELFloatMax6Dec")};
    if (twins.contains(QELFloat.Name))
        if (const TQELEditPreset* ro = Preset(QELFloat.Name + QStringLiteral("RO")))
            return *ro;
    return QELFloat;
}

// Any index other than 1 gives the information picture. The pixmap is drawn anew at each call.
QPixmap TQELStylesDM::Image(int Index) const
{
    return Index == 1 ? drawWarning() : drawInfo();
}

void TQELStylesDM::SetupInfo(QLabel* Cont, const QString& Txt, int ImageIndex)
{
    Cont->setFixedSize(20, 20);
    Cont->setFrameShape(QFrame::NoFrame);
    Cont->setAutoFillBackground(false);
    Cont->setFocusPolicy(Qt::NoFocus);
    Cont->setAlignment(Qt::AlignCenter);
    Cont->setPixmap(Image(ImageIndex));
    Cont->setToolTip(Txt);
    // Qt keeps a filter object only once per widget, so calling SetupInfo again on the same label
    // just replaces its picture and text.
    Cont->installEventFilter(this);
}

bool TQELStylesDM::eventFilter(QObject* Watched, QEvent* Event)
{
    auto* w = qobject_cast<QWidget*>(Watched);
    // The long hide time is set first because showText receives it through HintHidePause(). The
    // largest int32_t is about 24.8 days in milliseconds, in effect no time limit. The text is
    // read from the widget now, so a tool tip changed after SetupInfo is honoured.
    if (w && Event->type() == QEvent::Enter) {
        // The hint shows at once and stays while the mouse is on the icon.
        SetHintHidePause(std::numeric_limits<int32_t>::max());
        SetHintPause(0);
        QToolTip::showText(QCursor::pos(), w->toolTip(), w, QRect(), HintHidePause());
    } else if (w && Event->type() == QEvent::Leave) {
        // The timings apply to the whole application, so they go back to the noted values as soon
        // as the mouse leaves the icon.
        SetHintHidePause(FHintHidePause);
        SetHintPause(FHintPause);
        QToolTip::hideText();
    }
    // The event is only observed; the label still gets it.
    return QObject::eventFilter(Watched, Event);
}

}  // namespace kx
