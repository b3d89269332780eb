// The error window and the warning window: one small text window class listing the
// validation errors (or the warnings) of every alternative of the open project,
// docked into the main window's panel. At most one of each exists.
#pragma once

#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QTextEdit;

namespace kx {

class TErrorListForm : public QWidget {
    Q_OBJECT
public:
    explicit TErrorListForm(QWidget* parent = nullptr);
    ~TErrorListForm() override;

    QString Heading() const;
    QString Text() const;
    // Lines of the text (as the edit counts them).
    int LineCount() const;
    QPushButton* ClearButton() const { return btClear; }
    QTextEdit* Edit() const { return cxRichEdit1; }
    QScrollArea* ScrollBox() const { return cxScrollBox1; }

    void cxButton1Click();
    void btClearClick();

    // Filled by the show and refresh operations below.
    void SetHeading(const QString& Caption, const QString& Heading);
    void SetText(const QString& Text);

protected:
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void cxRichEdit1PropertiesChange();

    QWidget* cxGroupBox1 = nullptr;
    QLabel* cxLabel1 = nullptr;
    QScrollArea* cxScrollBox1 = nullptr;
    QTextEdit* cxRichEdit1 = nullptr;
    QPushButton* cxButton1 = nullptr;
    QPushButton* btClear = nullptr;
};

// The open windows (nullptr when none is open).
TErrorListForm* ErrorListWindow();
TErrorListForm* WarningListWindow();

// Host: the main window's panel the windows dock into.
void ShowErrorList(QWidget* Host, bool MissingData);
void RefreshErrorList(bool MissingData);
void ShowWarningList(QWidget* Host);
void RefreshWarningList();
// Refreshes whichever of the two windows is open (the main window's error-button update).
void RefreshOpenErrorLists();

}  // namespace kx
