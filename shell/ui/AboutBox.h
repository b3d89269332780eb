#pragma once

#include <QtCore/QDateTime>
#include <QtWidgets/QDialog>

class QLabel;
class QPushButton;

namespace kx {

// "About": the program's name, version and build month, the maker's contact details
// and its links.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* Parent = nullptr);

    QLabel* imgLogoGrey = nullptr;
    QLabel* imgLogoWhite = nullptr;
    QLabel* Version = nullptr;
    QPushButton* OKButton = nullptr;
    // What a link opens; the tests replace it.
    static std::function<void(const QUrl&)>& OpenUrl();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;
};

// The version line: the product version and " (mmmm yyyy)" of the program file's date,
// month names in English.
QString AboutVersionText(const QString& ProductVersion, const QDateTime& Modified);

void ShowAboutBox(QWidget* Parent);

}  // namespace kx
