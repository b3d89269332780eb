// The shared look of the program's data-entry controls: named text styles,
// editor presets (numbers with fixed decimals, read-only twins, spin editors,
// check boxes, a colour editor, a label) and style controllers that forms
// refer to by name ("QELStylesDM.QELFloat2Dec" or just "QELFloat2Dec"),
// three colours that follow the skin, and information/warning icons with an
// instant, persistent hint.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPixmap>
#include <QtWidgets/QLineEdit>

#include <cstdint>
#include <map>
#include <optional>

class QLabel;

namespace kx {

// The name of the skin in use; empty when no skin is active. Setting it
// broadcasts "SkinChanged" through the named-pointer broadcaster.
QString SkinName();
void SetSkinName(const QString& Name);

struct TQELTextStyle {
    QString Name;
    std::optional<QFont> Font;
    QColor TextColor;  // invalid: not set
    QColor Color;      // background; invalid: not set
    // Font, text and background colour onto a widget's palette.
    void ApplyTo(QWidget* W) const;
};

enum class TQELEditKind { ekNumber, ekCurrency, ekText, ekIntSpin, ekFloatSpin, ekCheckBox, ekColor, ekLabel };

struct TQELEditPreset {
    QString Name;
    TQELEditKind Kind = TQELEditKind::ekNumber;
    int Decimals = -1;  // -1: the editor's default
    QString DisplayFormat;
    bool ReadOnly = false;
    Qt::Alignment Alignment = Qt::AlignRight | Qt::AlignVCenter;
    bool ThousandSeparator = true;
    // An empty entry is accepted (the field may be left empty).
    bool AllowEmpty = true;
    // An invalid entry shows an error icon in the field.
    bool ValidationIcon = false;
    std::optional<double> MinValue;
    bool ImmediatePost = false;  // check boxes and colours post at once

    // The value as the field shows it (the display format).
    QString FormatValue(double Value) const;
    // A new editor of this kind, owned by Parent.
    QWidget* CreateEditor(QWidget* Parent) const;
};

struct TQELStyleController {
    QString Name;
    QFont Font;
    QColor TextColor;
    QColor Color;  // background; invalid: not set
    void ApplyTo(QWidget* W) const;
};

// A number field of a number preset: shows the display format, accepts an
// empty entry where the preset allows it, and keeps the last valid value
// (or marks the field with an error icon) when the entry is no number. A field
// with a name (its own, or the text of the label it is the buddy of) says so in a
// message naming it: "<field>: Invalid value: abc , only numbers allowed".
class TQELNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    TQELNumberEdit(const TQELEditPreset& Preset, QWidget* Parent = nullptr);
    std::optional<double> Value() const { return FValue; }
    void SetValue(std::optional<double> Value);
    // Checks and takes the entered text (also when the field loses focus).
    bool Validate();
    bool HasError() const { return FError; }
    const TQELEditPreset& Preset() const { return FPreset; }
    // The name messages give the field (empty: the text of the label whose buddy it is);
    // screen readers and the keyboard user's tools read it as its accessible name too.
    void SetFieldName(const QString& Name)
    {
        FFieldName = Name;
        setAccessibleName(Name.simplified());
    }
    QString FieldName() const;

private:
    TQELEditPreset FPreset;
    QString FFieldName;
    std::optional<double> FValue;
    bool FError = false;
    QAction* FErrorIcon = nullptr;
};

class TQELStylesDM : public QObject {
    Q_OBJECT
public:
    // The process-wide module "QELStylesDM", created at the first call.
    static TQELStylesDM& Instance();
    static void FreeInstance();
    ~TQELStylesDM() override;

    // Lookups by name, with or without "QELStylesDM."; null when unknown.
    const TQELTextStyle* Style(const QString& Name) const;
    const TQELEditPreset* Preset(const QString& Name) const;
    const TQELStyleController* Controller(const QString& Name) const;

    // The read-only twin of a number preset (0 to 4 decimals and Max6);
    // every other preset is returned unchanged.
    const TQELEditPreset& QELFloatROVersion(const TQELEditPreset& QELFloat) const;

    // Makes Cont a 20 x 20 information (0) or warning (1) icon whose hint Txt
    // shows at once and stays while the mouse is on it.
    void SetupInfo(QLabel* Cont, const QString& Txt, int ImageIndex);
    // The 16 x 16 pictures: 0 information, 1 warning.
    QPixmap Image(int Index) const;

    // Subscriber of the named-pointer broadcaster: "SkinChanged" (exactly)
    // applies the skin rule.
    void SkinChangedEvent(const QString& ID, void* P);

    int32_t FHintHidePause = 0;
    int32_t FHintPause = 0;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TQELStylesDM();
    void DataModuleCreate();
    void ApplySkin();

    std::map<QString, TQELTextStyle> FStyles;
    std::map<QString, TQELEditPreset> FPresets;
    std::map<QString, TQELStyleController> FControllers;
};

}  // namespace kx
