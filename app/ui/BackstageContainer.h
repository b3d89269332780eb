// The rounded box in which the start page places each of its sections: a header strip
// with a title above a body area, painted in the start page's skin colours.
#pragma once

#include "app/ui/LayoutPanel.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

class QHBoxLayout;
class QLabel;

namespace kx {

class TBackStageContainer : public TLayoutPanel {
    Q_OBJECT
public:
    // Parent a layout panel: the container gets a header and a body. Any other parent:
    // a bare rounded panel in the container colours (no header, body or title).
    TBackStageContainer(QWidget* Parent, double rWidth, double rHeight, double rLeft, double rTop);

    TLayoutPanel* Header() const { return FHeader; }
    TLayoutPanel* Body() const { return FBody; }
    // The header's row; callers may add their own controls after the title.
    QHBoxLayout* HeaderLayout() const { return FHeaderLayout; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString& Value);
    QLabel* TitleLabel() const { return FTitleLabel; }
    bool UseOnlineInfoColor() const { return FUseOnlineInfoColor; }
    void SetUseOnlineInfoColor(bool Value);
    // Places header and body for the container's current size.
    void PlaceParts();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void UpdateColors() override;

private:
    TLayoutPanel* FHeader = nullptr;
    TLayoutPanel* FBody = nullptr;
    QHBoxLayout* FHeaderLayout = nullptr;
    QString FTitle;
    bool FUseOnlineInfoColor = false;
    QPointer<QLabel> FTitleLabel;
};

}  // namespace kx
