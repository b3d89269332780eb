// The set-up dialog of a carpet chart: dates on which axis, where the vertical axis
// starts, the number of colour intervals, the three colours and the grouping of extreme
// values.
#pragma once

#include "timeseries/TimeSeriesSetupPersistent.h"

#include <QtGui/QColor>
#include <QtWidgets/QDialog>

class QCheckBox;
class QFrame;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace kx {

// The largest double: an absent limit of a carpet chart.
inline constexpr double CarpetNoLimit = 1.7976931348623157e308;
bool IsCarpetNoLimit(double Value);

// Stored colours are $00BBGGRR.
QColor CarpetColor(int32_t StoredColor);
int32_t CarpetStoredColor(const QColor& Color);

class TCarpetSetupfrm : public QDialog {
    Q_OBJECT
public:
    explicit TCarpetSetupfrm(QWidget* Parent = nullptr);
    void Fill(const TCarpetSetupParams& Params);
    // The dialog's choices over Params (the colours, axes, intervals and limits).
    void Read(TCarpetSetupParams& Params) const;

    QRadioButton* rbDatesVertical = nullptr;
    QRadioButton* rbDatesHorizontal = nullptr;
    QRadioButton* rbTop = nullptr;
    QRadioButton* rbBottom = nullptr;
    QSpinBox* edNumberOfLegends = nullptr;
    QFrame* gbColorHigh = nullptr;
    QFrame* gbColorMid = nullptr;
    QFrame* gbColorLow = nullptr;
    QCheckBox* cbExtreme = nullptr;
    QLineEdit* edExtremeAbove = nullptr;
    QLineEdit* edExtremebelow = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    static void SetSwatch(QFrame* Swatch, const QColor& Color);
    static QColor Swatch(const QFrame* Swatch);
};

// Shows the dialog modally; Params takes the result unless the user cancels.
void EditCarpetSetup(TCarpetSetupParams& Params);

}  // namespace kx
