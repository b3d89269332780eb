// The page of the project identification window on which the user edits the project's
// meta information: descriptions, language and the user's tags, shown with the
// automatic tags as chips, the fact lines and the site images.
#pragma once

#include "app/ui/LayoutPanel.h"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;

namespace kx {

class TProjMetaInformation;

// One tag: a user tag ("#" stored in front) with a close button, or a read-only
// automatic tag.
class TTagDisplayItem : public TLayoutPanel {
    Q_OBJECT
public:
    explicit TTagDisplayItem(QWidget* Parent);
    QString Text() const { return FText; }
    void SetText(const QString& Value);
    QString TagMetaString() const;
    void SetTagMetaString(const QString& Value);
    bool IsReadOnly() const { return FReadOnly; }
    void SetIsReadOnly(bool Value);
    int TagWidth() const;
    QLabel* tagLabel = nullptr;
    QToolButton* btClose = nullptr;
    std::function<void(TTagDisplayItem* Item)> OnRemoveClick;

protected:
    void UpdateColors() override;

private:
    void Fit();
    bool FReadOnly = false;
    QString FText;
};

// The chips, laid out left to right in rows 50 ms after the last change.
class TTagDisplayCollection : public QWidget {
    Q_OBJECT
public:
    explicit TTagDisplayCollection(QWidget* Parent);
    ~TTagDisplayCollection() override;
    TTagDisplayItem* AddTag(const QString& MetaString, bool ReadOnly);
    void RemoveTag(TTagDisplayItem* Tag);
    void ClearTags();
    void RequestTagAlignment();
    // Places the chips now (what the timer runs).
    void AlignTags();
    QList<TTagDisplayItem*> Tags() const { return FTags; }
    QList<TTagDisplayItem*> RemovedTags;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QList<TTagDisplayItem*> FTags;
    QTimer* timeDelayedAlignment = nullptr;
};

class TProjectMetaInformationForm : public QWidget {
    Q_OBJECT
public:
    explicit TProjectMetaInformationForm(QWidget* Parent = nullptr);
    void GetData();
    void SetData();
    void UpdateSiteImg(int Ndx);
    // Adds the tag edit's text as a user tag.
    void AddTagFromEdit();
    void StepImage(int Delta);

    TProjMetaInformation* FInfo = nullptr;
    int FCurImgNdx = 0;
    TTagDisplayCollection* TagDisplayCollection = nullptr;
    QScrollArea* sbScrollBox = nullptr;
    QLineEdit* edShortDesc = nullptr;
    QPlainTextEdit* meLongDesc = nullptr;
    QComboBox* cbLanguage = nullptr;
    QLineEdit* edTag = nullptr;
    QPushButton* btAddTag = nullptr;
    QLabel* imgSite = nullptr;
    QLabel* laImgDescription = nullptr;
    QLabel* laImgPosition = nullptr;
    QPushButton* btPrevImg = nullptr;
    QPushButton* btNextImg = nullptr;
    QLabel* laStatics = nullptr;
    QWidget* paButtons = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;
};

// The form inside Parent (filling it, without its own buttons), filled from Info.
TProjectMetaInformationForm* EmbedProjectMetaInformationForm(QWidget* Parent, TProjMetaInformation* Info);

}  // namespace kx
