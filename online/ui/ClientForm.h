// The online-data client's settings: server address, proxy use and login,
// compression, automatic proxy and access type, with a test that saves them only
// when the server answers.
#pragma once

#include "foundation/ui/AXBaseFrm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kx {

class TClientForm : public TAXBaseForm {
    Q_OBJECT
public:
    explicit TClientForm(QWidget* Parent = nullptr);

    QPlainTextEdit* meErrorList = nullptr;
    QLineEdit* eServer = nullptr;
    // The web API's address and access token (kept as they are typed, when editing ends).
    QLineEdit* eWebApiHost = nullptr;
    QLineEdit* eWebApiToken = nullptr;
    QCheckBox* cbUseProxy = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* lProxyLogin = nullptr;
    QLabel* lPassword = nullptr;
    QLineEdit* lProxyPassword = nullptr;
    QCheckBox* cbUseCompression = nullptr;
    QCheckBox* cbInitializeAutoProxy = nullptr;
    QLabel* lAccessType = nullptr;
    QComboBox* cbAccessType = nullptr;
    QPushButton* Button1 = nullptr;

    void FormCreate();
    void cbUseProxyClick();
    // "Test and save".
    void Button1Click();

private:
    void AddLog(const QString& Line);
    QStringList FLog;
};

// A new client form as a page inside another window.
QWidget* CreateClientFormPage(QWidget* Parent);

}  // namespace kx
