/*
 * Checks the sentences an operator reads after a start-up recovery and about a fault in the
 * settings file. The tests fill in a RecoveryReport or a SettingsProblem by hand and pass it to
 * the message function, so no window or real folder is needed. The language is chosen by a
 * ScopedOperatorLanguage object, which has to be alive while the message is made. Recovery notices
 * are compared whole in both languages; settings messages are checked in Russian for the file's
 * path and the line number.
 */
#include "ui/operator_messages.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include "app/operator_language.h"

namespace telvor {
namespace {

bool HasCyrillic(const QString& text) {
    return text.contains(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]")));
}

// The start-up recovery's notice in each language: the Russian word for word as the entry screen
// has always shown it, the English with nothing Russian but the folder's name.
TEST(OperatorMessagesTest, TheRecoveryNoticeIsWordedInTheOperatorsLanguage) {
    // Cyrillic on purpose: the folder's name has to come through unchanged in the English
    // sentences too.
    const std::string folder = "/home/Оператор/результаты";
    // The expected sentences word only the problem's code; neither the path of x.json nor the
    // detail "ENOSPC" appears in them.
    const Problem full{ProblemCode::DiskFull, folder + "/x.json", "ENOSPC"};
    const Problem taken{ProblemCode::AlreadyExists, folder + "/x.pdf", ""};
    // The report's three numbers are the recovered, the finished among them and the damaged:
    // {folder, 2, 1, 0} reads "2 (1 of them finished)". A part with nothing to tell gets no
    // sentence. Where two journals fail for different reasons, the count is 2 but the reason is
    // that of the first in the list.
    const struct {
        const char* name;
        RecoveryReport report;
        std::string russian;
        std::string english;
    } cases[] = {
        {"recovered",
         {folder, 2, 0, 0, {}, {}},
         "Восстановлено обследований, прерванных сбоем программы: 2; их файлы — в папке «" + folder + "».",
         "Examinations recovered after the program failed: 2; their files are in the folder \"" + folder +
             "\"."},
        {"recovered_finished",
         {folder, 2, 1, 0, {}, {}},
         "Восстановлено обследований, прерванных сбоем программы: 2 (завершённых: 1); их файлы — в папке «" +
             folder + "».",
         "Examinations recovered after the program failed: 2 (1 of them finished); their files are in the "
         "folder \"" +
             folder + "\"."},
        {"damaged",
         {folder, 0, 0, 3, {}, {}},
         "Повреждённых журналов: 3; они оставлены в папке «" + folder + "» с окончанием «.journal.damaged».",
         "Damaged journals: 3; they are left in the folder \"" + folder +
             "\" ending in \".journal.damaged\"."},
        {"not_saved",
         {folder, 0, 0, 0, {{UnrecoveredJournal::Why::NotSaved, full}}, {}},
         "Не восстановлено журналов: 1 (результаты не сохранены: на диске нет места).",
         "Journals not recovered: 1 (the results were not saved: no space left on the disk)."},
        {"unreadable_and_unparsed",
         {folder,
          0,
          0,
          0,
          {{UnrecoveredJournal::Why::Unreadable, {ProblemCode::AccessDenied, folder, ""}},
           {UnrecoveredJournal::Why::NotParsed, {}}},
          {}},
         "Не восстановлено журналов: 2 (журнал не читается: нет прав доступа).",
         "Journals not recovered: 2 (the journal cannot be read: access denied)."},
        {"not_parsed",
         {folder, 0, 0, 0, {{UnrecoveredJournal::Why::NotParsed, {}}}, {}},
         "Не восстановлено журналов: 1 (журнал не удалось разобрать).",
         "Journals not recovered: 1 (the journal could not be parsed)."},
        {"all",
         {folder, 1, 0, 1, {{UnrecoveredJournal::Why::NotParsed, {}}}, {taken}},
         "Восстановлено обследований, прерванных сбоем программы: 1; их файлы — в папке «" + folder +
             "». Повреждённых журналов: 1; они оставлены в папке «" + folder +
             "» с окончанием «.journal.damaged». Не восстановлено журналов: 1 (журнал не удалось разобрать). "
             "Не сохранено отчётов для печати: 1 (имя уже занято).",
         "Examinations recovered after the program failed: 1; their files are in the folder \"" + folder +
             "\". Damaged journals: 1; they are left in the folder \"" + folder +
             "\" ending in \".journal.damaged\". Journals not recovered: 1 (the journal could not be "
             "parsed). "
             "Reports for print not saved: 1 (the name is taken)."},
    };
    for (const auto& c : cases) {
        {
            // The inner block ends the Russian scope before the English one begins, so the two
            // never overlap.
            const ScopedOperatorLanguage russian(OperatorLanguage::Russian);
            EXPECT_EQ(RecoveryNotice(c.report).toStdString(), c.russian) << c.name;
        }
        const ScopedOperatorLanguage english(OperatorLanguage::English);
        // Stops here if the English texts did not load, since the comparisons below would then say
        // little about the wording.
        ASSERT_TRUE(english.Loaded());
        const QString said = RecoveryNotice(c.report);
        EXPECT_EQ(said.toStdString(), c.english) << c.name;
        // The folder's own Cyrillic letters are taken out first, or they would fail the check.
        // remove() edits in place, hence the copy of the const text.
        EXPECT_FALSE(HasCyrillic(QString(said).remove(QString::fromStdString(folder)))) << c.name;
    }
}

// A folder's name may hold "%2": it is shown as it is, never taken for a place of the sentence.
TEST(OperatorMessagesTest, APercentInTheSettingsFilesNameStaysAsItIs) {
    const ScopedOperatorLanguage russian(OperatorLanguage::Russian);
    for (const auto kind :
         {SettingsTextFault::Kind::NeitherSectionNorKey, SettingsTextFault::Kind::NeitherKeyNorComment}) {
        SettingsProblem problem;
        problem.kind = SettingsProblem::Kind::Text;
        // The "%2" is the trap: with chained QString::arg calls, the line number 7 could be put
        // into the path already inserted, turning "100%2" into "1007".
        problem.file = "/home/op/100%2/telvor.ini";
        problem.text.kind = kind;
        problem.text.line = 7;
        const QString message = SettingsProblemMessage(problem);
        EXPECT_TRUE(message.contains(QStringLiteral("«/home/op/100%2/telvor.ini»"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("строка 7"))) << message.toStdString();
    }
}

} // namespace
} // namespace telvor
