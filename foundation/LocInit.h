// Choice of the user-interface language at start-up.
#pragma once

#include <QtCore/QLocale>
#include <QtCore/QString>

#include <memory>

class QTranslator;

namespace kx {

// "DAN", "DEU" or "FRA" for a Danish, German or French system language,
// otherwise "EXE" (the built-in English texts).
QString GetSystemLanguageExt(const QLocale& locale = QLocale::system());

// Loads the language file chosen by the settings key's "LocalizerExt": empty or
// "EXE" keeps the built-in texts; another value X loads the translation file
// named like the executable with the extension "." + X.
class TLocalizer {
public:
    explicit TLocalizer(QString registryKey);
    ~TLocalizer();

    const QString& RegistryKey() const { return FRegistryKey; }
    QString ActiveExtension() const { return FExtension; }
    // The language file for an extension, next to the executable.
    static QString LanguageFileName(const QString& extension);
    // True when a language file was found and installed.
    bool Apply();

private:
    QString FRegistryKey;
    QString FExtension;
    std::unique_ptr<QTranslator> FTranslator;
};

// The language start-up: derives and stores "Locales"\"LocalizerExt" when it is
// empty, then hands root + "\Locales" to the localizer.
std::unique_ptr<TLocalizer> InitLocalization(const QLocale& systemLocale = QLocale::system());

}  // namespace kx
