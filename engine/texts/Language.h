#pragma once
// The language of the texts a user reads: the program's own (Chinese) or English,
// and Qt's own texts in the user's first language.

#include <QStringList>

namespace tovrane {

// True when languages (as QLocale::uiLanguages() gives them, first the one the
// user wants most) call for the program's own texts: the first is Chinese, C
// or POSIX, or there is none.
bool UsesOwnTexts(const QStringList& languages);

// Installs the translators for languages into the application, in place of
// those of an earlier call: English for anything but the program's own
// texts, and Qt's translation of its own texts for the first language where
// Qt has one. Call after the QCoreApplication exists.
void InstallTranslations(const QStringList& languages);
// The same for the user's languages (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
void InstallTranslations();

}  // namespace tovrane
