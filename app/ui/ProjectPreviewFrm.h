// The preview beside the start page's lists: title, date, site pictures, descriptions,
// tags and fact lines of a project file's meta information, or the project files of a
// folder, with an "Open" button.
#pragma once

#include "platform/rtl/DateUtils.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace kx {

class TProjMetaInformation;

// The preview's thin scroll bar: a thumb at least 20 pixels long on a skinned track.
class TCustomVScrollBar : public QWidget {
    Q_OBJECT
public:
    explicit TCustomVScrollBar(QWidget* Owner);
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Position() const { return FPosition; }
    int PageSize() const { return FPageSize; }
    // The range setters do not clamp the position again.
    void SetMin(int Value);
    void SetMax(int Value);
    void SetPageSize(int Value);
    // Clamped to [Min, Max]; a change is reported through OnChange.
    void SetPosition(int Value);
    QRect ThumbRect() const { return FThumbRect; }
    // The position for a thumb top at Y.
    int PositionForThumbTop(int Y) const;
    void SetBackgroundSkinColorName(const QString& Str1, const QString& Str2);
    std::function<void(int NewPos)> OnChange;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void UpdateThumb();
    int TrackLength() const;
    int FMin = 0, FMax = 100, FPosition = 0, FPageSize = 20;
    QRect FThumbRect;
    bool FDragging = false;
    int FDragOffset = 0;
    QString fBackgroundSkinColorStr1, fBackgroundSkinColorStr2;
};

class TProjectPreviewForm : public QWidget {
    Q_OBJECT
public:
    explicit TProjectPreviewForm(QWidget* Parent = nullptr);

    // Callers set, for a selected entry: Date, then METAInformation or a folder, then
    // ProjectTitle, then ItemPath.
    void SetDate(TDateTime Value);
    TDateTime Date() const { return FDate; }
    // Not owned; it must outlive its display. nullptr: a project without meta information.
    void SetMETAInformation(TProjMetaInformation* Value);
    TProjMetaInformation* METAInformation() const { return FMETAInformation; }
    void SetProjectTitle(const QString& Value);
    QString ProjectTitle() const { return FProjectTitle; }
    void SetItemPath(const QString& Value);
    QString ItemPath() const { return FItemPath; }
    // The project files at the top level of the folder; an empty path does nothing.
    void SetAsFolderPreview(const QString& FolderPath);
    void SetAsFolderPreview(const QStringList& Files);
    void RequestAlignment();
    void AlignForm();
    // The "Open" button and the middle carousel picture.
    void OpenClick();
    void ShowImage();

    int DisplayedImageIndex = 0;
    bool isMETAPreview = false;
    std::function<void(const QString& FileName)> OnOpenFile;

    QLabel* DateLabel() const { return lbDate; }
    QLabel* TitleLabel() const { return lbTitle; }
    QLabel* ShortLabel() const { return lbShort; }
    QLabel* LongLabel() const { return lbLong; }
    QLabel* TagLabel() const { return tagLabel; }
    QLabel* WarningImage() const { return imWarning; }
    QLabel* Picture() const { return imPicture; }
    QLabel* PictureCaption() const { return lbPictureCaption; }
    QToolButton* LeftArrow() const { return btLeft; }
    QToolButton* RightArrow() const { return btRight; }
    QPushButton* OpenButton() const { return btOpen; }
    TCustomVScrollBar* VScrollBar() const { return fPreviewVScrollBar; }
    // The arrows' icon numbers (0 left dim, 1 left bright, 2 right dim, 3 right bright).
    int LeftArrowIcon() const;
    int RightArrowIcon() const;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void UpdateScrollRange();
    void ScrollTo(int Pos);
    QString FProjectTitle;
    TDateTime FDate = 0;
    TProjMetaInformation* FMETAInformation = nullptr;
    QString FItemPath;
    QTimer* timeDelayedAlignment = nullptr;
    QWidget* panPicture = nullptr;
    QLabel* imPicture = nullptr;
    QLabel* lbPictureCaption = nullptr;
    QToolButton *btLeft = nullptr, *btMiddle = nullptr, *btRight = nullptr;
    QWidget* panText = nullptr;
    QLabel* lbTitle = nullptr;
    QLabel* lbDate = nullptr;
    QWidget* scrollField = nullptr;
    QWidget* scrollContent = nullptr;
    QLabel* lbShort = nullptr;
    QLabel* lbModule = nullptr;
    QLabel* tagLabel = nullptr;
    QLabel* imWarning = nullptr;
    QLabel* lbLong = nullptr;
    QPushButton* btOpen = nullptr;
    TCustomVScrollBar* fPreviewVScrollBar = nullptr;
};

// The date as the preview and the recent list show it: "MMMM dd, yyyy, hh:nn" when later
// than 1900-01-01 00:00, else "No Date Registered".
QString PreviewDateText(TDateTime Value);

}  // namespace kx
