// The one-row toolbar above the plant diagram of a site window: zoom, zoom to fit,
// auto-arrange, labels, properties, the add and load drop-downs, delete, save, copy and
// the switch to the site overview. The diagram ribbon tab takes the bar's items by
// their object names, so the names are fixed.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QAction;
class QSpinBox;
class QToolBar;

namespace kx {

class TGraphicalPresenterForm;

class TGraphicalToolbarForm : public QWidget {
    Q_OBJECT
public:
    explicit TGraphicalToolbarForm(QWidget* Parent = nullptr);
    ~TGraphicalToolbarForm() override;

    TGraphicalPresenterForm* PresenterForm() const { return FPresnterForm; }
    // Drives Form from now on and hands the items to the ribbon's diagram tools (nullptr
    // only forgets the form: menus, zoom and buttons keep their last state).
    void SetPresenterForm(TGraphicalPresenterForm* Form);
    // The zoom a form reports, shown without zooming the form again.
    void SetZoom(int ZoomInPerent);
    void SetShowLabels(bool Value);
    void UpdateEnabledButtons();
    // Zoom, labels and enabled buttons from the driven form.
    void SyncFromForm();

    QToolBar* dxBarManager1Bar1;
    QSpinBox* zoomEdit;
    QAction *zoomToFitBarButton, *autoArrangeBarButton, *showLabelsButton, *openPropertiesBarButton, *addNewBarButton,
        *loadBarButton, *deleteBarButton, *saveBarButton, *copyBarButton, *showSiteOverviewBarButton,
        *strategyBarButton, *copyAsBitmapBarButton;

    // The toolbar that drives the form (nullptr when none).
    static TGraphicalToolbarForm* ToolbarOf(const TGraphicalPresenterForm* Form);

public slots:
    void zoomEditChange();
    void addNewBarButtonClick();
    void loadBarButtonClick();

private:
    QPointer<TGraphicalPresenterForm> FPresnterForm;
    bool FMeUpdatingZoom = false;
};

}  // namespace kx
