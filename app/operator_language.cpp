/*
 * Chooses Russian or English by the first preferred language alone and keeps that language's
 * embedded translation installed for as long as a ScopedOperatorLanguage object lives.
 */
#include "app/operator_language.h"

#include <QCoreApplication>
#include <QLocale>

namespace telvor {

OperatorLanguage OperatorLanguageOf(const QStringList& uiLanguages) {
    // An empty list, or Russian further down as in {"en-US", "ru-RU"}, gives English.
    if (!uiLanguages.isEmpty() && QLocale(uiLanguages.first()).language() == QLocale::Russian) {
        return OperatorLanguage::Russian;
    }
    return OperatorLanguage::English;
}

OperatorLanguage EnvironmentLanguage() {
    return OperatorLanguageOf(QLocale::system().uiLanguages());
}

ScopedOperatorLanguage::ScopedOperatorLanguage(OperatorLanguage language) {
    const QString file = language == OperatorLanguage::Russian ? QStringLiteral(":/i18n/telvor-quent_ru.qm")
                                                               : QStringLiteral(":/i18n/telvor-quent_en.qm");
    // Installed only after a successful load; the destructor relies on loaded_ meaning both
    // succeeded.
    loaded_ = translator_.load(file) && QCoreApplication::installTranslator(&translator_);
}

ScopedOperatorLanguage::~ScopedOperatorLanguage() {
    if (loaded_) {
        QCoreApplication::removeTranslator(&translator_);
    }
}

} // namespace telvor
