/*
 * Selects the language of the user interface from a stored extension and installs the matching
 * translator. InitLocalization stores an extension derived from the system language if there is
 * none, and Apply then reads it back from the store. The settings service must exist by then, and
 * without an application object no translator is installed. The TLocalizer owns the translator, so
 * the caller has to keep it as long as the translated texts are needed.
 */
#include "foundation/LocInit.h"

#include "foundation/KXVerRegDM.h"
#include "foundation/QELFileUtils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QTranslator>

namespace kx {

QString GetSystemLanguageExt(const QLocale& locale)
{
    // languageToString gives the English name and ignores the country, so de_AT and de_DE both
    // become "German" and then "DEU".
    const QString name = QLocale::languageToString(locale.language()).left(20).trimmed();
    if (name.compare(QLatin1String("Danish"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("DAN");
    if (name.compare(QLatin1String("German"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("DEU");
    if (name.compare(QLatin1String("French"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("FRA");
    return QStringLiteral("EXE");
}

TLocalizer::TLocalizer(QString registryKey) : FRegistryKey(std::move(registryKey)) {}

TLocalizer::~TLocalizer()
{
    if (FTranslator && QCoreApplication::instance())
        QCoreApplication::removeTranslator(FTranslator.get());
}

QString TLocalizer::LanguageFileName(const QString& extension)
{
    const QFileInfo exe(ExecutableFileName());
    // C:/Prog/app.exe with "DEU" gives C:/Prog/app.DEU.
    return exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QLatin1Char('.') + extension;
}

bool TLocalizer::Apply()
{
    const std::optional<TRegValue> v = KXVerReg()->Store().ReadValue(FRegistryKey, QStringLiteral("LocalizerExt"));
    // A missing value or one that is not a string counts as empty. The extension is kept even when
    // no file can be loaded for it.
    FExtension = v && v->DataType == TRegDataType::rdString ? v->Text.trimmed() : QString();
    if (FExtension.isEmpty() || FExtension.compare(QLatin1String("EXE"), Qt::CaseInsensitive) == 0)
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(LanguageFileName(FExtension)) || !QCoreApplication::instance())
        return false;  // no such language file: the built-in texts stay
    // The application keeps only the bare pointer; moving the unique_ptr afterwards leaves the
    // object at its address.
    QCoreApplication::installTranslator(translator.get());
    FTranslator = std::move(translator);
    return true;
}

std::unique_ptr<TLocalizer> InitLocalization(const QLocale& systemLocale)
{
    TKXVerReg* reg = KXVerReg();
    const QString section = QStringLiteral("Locales");
    const QString ident = QStringLiteral("LocalizerExt");
    // "EXE" is not empty, so a stored choice of the built-in texts also survives a later change of
    // the system language.
    if (reg->AXReadString(section, ident, QString(), false).isEmpty())
        reg->AXWriteString(section, ident, GetSystemLanguageExt(systemLocale));
    auto localizer = std::make_unique<TLocalizer>(reg->BaseRegKey() + QStringLiteral("\\Locales"));
    localizer->Apply();
    return localizer;
}

}  // namespace kx
