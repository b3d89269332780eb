// A call-out bubble with a bold header line and an explanatory text, opened
// by a click on a small information image beside a setting.
#pragma once

#include <QtWidgets/QFrame>

class QLabel;

namespace kx {

class TToolTipPopup : public QFrame {
    Q_OBJECT
public:
    // Owned by Owner (the image); both texts wrap at MaxWidth pixels.
    TToolTipPopup(QWidget* Owner, const QString& HeaderText, const QString& BodyText, int MaxWidth);

    // Sizes the content and opens the bubble to the right of Sender,
    // centred on it.
    void OnPopupClick(QWidget* Sender);

    // The height of a label's wrapped text plus 5 pixels; 0 for no text.
    static int LabelTextHeight(const QLabel* Label);

    QLabel* Header = nullptr;
    QLabel* Body = nullptr;
    QFrame* ContentPanel = nullptr;

private:
    int FMaxWidth;
};

// Makes a click on Image open a bubble with these texts (replacing what a
// click on it did before). The bubble is owned by Image.
TToolTipPopup* AttachToolTipPopup(QWidget* Image, const QString& Header, const QString& Body, int MaxWidth);

}  // namespace kx
