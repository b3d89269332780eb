/*
 * Shows the modal About window: logo, version line, contact text and a row of link buttons. The
 * constructor builds the whole content, then leaves visible whichever logo label suits the colour
 * palette. A click on a link goes through the function held by OpenUrl(), while eventFilter()
 * changes the cursor over those buttons. The OK button stays outside the layout, so resizeEvent()
 * places it by hand in a strip the constructor leaves free.
 */
#include "shell/ui/AboutBox.h"

#include "document/Setting.h"
#include "foundation/QELFileUtils.h"
#include "formula/ui/ChartUtils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QFont>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace kx {
namespace {

const char* const kWebSite = "https://www.kalorimax.example/";
const char* const kSupportMail = "mailto:support@kalorimax.example";
const char* const kUpdatePage = "https://www.kalorimax.example/download/";

QLabel* Logo(const QString& Name, const QColor& Colour, QWidget* Parent)
{
    auto* l = new QLabel(QStringLiteral("Kalorimax"), Parent);
    l->setObjectName(Name);
    QFont f = l->font();
    f.setPointSize(28);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color: %1").arg(Colour.name()));
    return l;
}

}  // namespace

// Returns a reference to one shared static, so assigning to it redirects the links of open and
// later boxes alike: the click handlers look it up at click time.
std::function<void(const QUrl&)>& TAboutBox::OpenUrl()
{
    static std::function<void(const QUrl&)> open = [](const QUrl& Url) { QDesktopServices::openUrl(Url); };
    return open;
}

// The English locale keeps the month name independent of the system language: "5.1" with a date of
// 14 March 2024 gives "5.1 (March 2024)".
QString AboutVersionText(const QString& ProductVersion, const QDateTime& Modified)
{
    return ProductVersion + QLatin1Char(' ') +
           QLocale(QLocale::English).toString(Modified.date(), QStringLiteral("(MMMM yyyy)"));
}

TAboutBox::TAboutBox(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(607, 614);
    auto* lay = new QVBoxLayout(this);
    imgLogoGrey = Logo(QStringLiteral("imgLogoGrey"), QColor(0x60, 0x60, 0x60), this);
    imgLogoWhite = Logo(QStringLiteral("imgLogoWhite"), Qt::white, this);
    lay->addWidget(imgLogoGrey);
    lay->addWidget(imgLogoWhite);
    Version = new QLabel(this);
    Version->setObjectName(QStringLiteral("Version"));
    QFont f = Version->font();
    f.setPointSize(f.pointSize() + 4);
    Version->setFont(f);
    const QString product = Settings() ? Settings()->ProductVersion() : QCoreApplication::applicationName();
    Version->setText(AboutVersionText(product, QFileInfo(QCoreApplication::applicationFilePath()).lastModified()));
    lay->addWidget(Version);
    auto* contact = new QGroupBox(this);
    auto* memo = new QPlainTextEdit(contact);
    memo->setReadOnly(true);
    memo->setPlainText(QStringLiteral("Kalorimax developers\n\nE-mail: support@kalorimax.example\nWeb: www.kalorimax.example"));
    (new QVBoxLayout(contact))->addWidget(memo);
    lay->addWidget(contact, 1);
    auto* links = new QGroupBox(QStringLiteral("Internet connections:"), this);
    auto* linkLay = new QHBoxLayout(links);
    const QString licence = QDir(GetExeFolder()).filePath(QStringLiteral("Licenses_SPDX-Standard/kalorimax-packages.html"));
    const std::pair<const char*, QUrl> targets[] = {
        {"QEL", QUrl(QString::fromLatin1(kWebSite))},
        {"Email", QUrl(QString::fromLatin1(kSupportMail))},
        {"Kalorimax Update", QUrl(QString::fromLatin1(kUpdatePage))},
        {"License", QUrl::fromLocalFile(licence)},
    };
    int n = 1;
    for (const auto& [caption, url] : targets) {
        auto* b = new QPushButton(QString::fromLatin1(caption), links);
        b->setObjectName(QStringLiteral("cxLabel%1").arg(n++));
        b->setFlat(true);
        b->setStyleSheet(QStringLiteral("color: palette(link); text-decoration: underline"));
        b->installEventFilter(this);
        // The URL is copied into the handler because targets is gone once the constructor returns.
        connect(b, &QPushButton::clicked, this, [u = url] { OpenUrl()(u); });
        linkLay->addWidget(b);
    }
    lay->addWidget(links);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // Free strip for the OK button, which no layout manages: a button 24 pixels high reserves 32
    // here.
    lay->addSpacing(OKButton->sizeHint().height() + 8);
    OKButton->setFocus();
    const bool light = IsDefaultColorPallet();
    imgLogoGrey->setVisible(light);
    imgLogoWhite->setVisible(!light);
}

// Qt holds back the resize event of a hidden window until it is shown, so the resize() in the
// constructor does not get here before OKButton exists.
void TAboutBox::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    OKButton->resize(OKButton->sizeHint());
    // Centred, 6 pixels above the lower edge: in a window of 607 by 614, a button of 75 by 24
    // lands at 266, 584.
    OKButton->move(width() / 2 - OKButton->width() / 2, height() - OKButton->height() - 6);
}

// Override cursors form a stack: Enter pushes one and Leave pops it, so the two must stay paired.
bool TAboutBox::eventFilter(QObject* Watched, QEvent* e)
{
    // The hand cursor only while over a link.
    if (e->type() == QEvent::Enter)
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
    else if (e->type() == QEvent::Leave)
        QApplication::restoreOverrideCursor();
    return QDialog::eventFilter(Watched, e);
}

void ShowAboutBox(QWidget* Parent)
{
    TAboutBox box(Parent);
    box.exec();
}

}  // namespace kx
