#pragma once
// The language of what the operator reads (messages, the command line's help): Russian, or
// English where the environment's language is not Russian. The method's own texts (screens,
// the report) are Russian whatever it is.

#include <QStringList>
#include <QTranslator>

namespace telvor {

enum class OperatorLanguage { Russian, English };

// From the user's preferred languages, first first ("ru-RU", "en-US", "C").
OperatorLanguage OperatorLanguageOf(const QStringList& uiLanguages);
// The environment's: LANGUAGE, LC_ALL, LC_MESSAGES, LANG on POSIX, the user's language on Windows.
OperatorLanguage EnvironmentLanguage();

// Installs the language's messages into the running application for its lifetime.
// Needs a QCoreApplication.
class ScopedOperatorLanguage {
public:
    explicit ScopedOperatorLanguage(OperatorLanguage language);
    ~ScopedOperatorLanguage();
    ScopedOperatorLanguage(const ScopedOperatorLanguage&) = delete;
    ScopedOperatorLanguage& operator=(const ScopedOperatorLanguage&) = delete;

    // False when the built-in messages could not be loaded (the texts are then Russian).
    bool Loaded() const { return loaded_; }

private:
    QTranslator translator_;
    bool loaded_ = false;
};

} // namespace telvor
