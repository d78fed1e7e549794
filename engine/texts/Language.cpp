#include "texts/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tovrane {
namespace {

// The texts of this program and Qt's own; installed once and reloaded for each call.
QTranslator& OwnTranslator() {
    static QTranslator* translator = new QTranslator(QCoreApplication::instance());
    return *translator;
}

QTranslator& QtTranslator() {
    static QTranslator* translator = new QTranslator(QCoreApplication::instance());
    return *translator;
}

void Reload(QTranslator& translator, bool loaded) {
    QCoreApplication::removeTranslator(&translator);
    if (loaded) QCoreApplication::installTranslator(&translator);
}

}  // namespace

bool UsesOwnTexts(const QStringList& languages) {
    if (languages.isEmpty()) return true;
    // "zh", "zh-CN", "zh-Hant-TW", "zh_TW": the language is what comes before the first separator.
    const QString language = languages.first().section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    return language.isEmpty() || language.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0 ||
           language == QLatin1String("C") || language == QLatin1String("POSIX");
}

void InstallTranslations(const QStringList& languages) {
    const bool own = UsesOwnTexts(languages);
    QTranslator& ownTranslator = OwnTranslator();
    Reload(ownTranslator, !own && ownTranslator.load(QStringLiteral(":/i18n/tovrane_en.qm")));

    // Qt's texts stay English without a language, and in C or POSIX.
    const QString first = languages.value(0);
    const bool plain = first.isEmpty() || first == QLatin1String("C") || first == QLatin1String("POSIX");
    QTranslator& qtTranslator = QtTranslator();
    Reload(qtTranslator, !plain && qtTranslator.load(QLocale(first), QStringLiteral("qtbase"), QStringLiteral("_"),
                                                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
}

void InstallTranslations() { InstallTranslations(QLocale::system().uiLanguages()); }

}  // namespace tovrane
