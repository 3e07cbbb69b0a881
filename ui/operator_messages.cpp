/*
 * Turns problem and fault records into the Russian sentences shown to the operator. Public
 * functions pick a sentence by the record's kind and fill its markers. Two phrase functions supply
 * the reason that goes after a colon, one worded for a folder and one for a file. Notices that may
 * hold several sentences collect them in a list and join them with spaces, so nothing to report
 * gives an empty string. The functions keep no state, and all texts are looked up in the
 * translation context "OperatorMessages".
 */
#include "ui/operator_messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "results/results_file.h"
#include "results/text_encoding.h"

namespace telvor {

namespace {

// Gives the untranslated pattern for a code; OperatorMessage translates it. Every pattern has one
// %1, for the place of the problem, and no full stop, because a detail may still follow. There is
// no default label, so a compiler that checks enum switches can point out a code added later.
const char* Pattern(ProblemCode code) {
    switch (code) {
    case ProblemCode::FileMissing:
        return QT_TRANSLATE_NOOP("OperatorMessages", "«%1» не найден");
    case ProblemCode::NotRegularFile:
        return QT_TRANSLATE_NOOP("OperatorMessages", "«%1» — не файл");
    case ProblemCode::AccessDenied:
        return QT_TRANSLATE_NOOP("OperatorMessages", "Нет доступа к «%1»");
    case ProblemCode::ReadFailed:
        return QT_TRANSLATE_NOOP("OperatorMessages", "«%1» не читается");
    case ProblemCode::WriteFailed:
        return QT_TRANSLATE_NOOP("OperatorMessages", "«%1» не записан");
    case ProblemCode::DiskFull:
        return QT_TRANSLATE_NOOP("OperatorMessages", "Нет места на диске для «%1»");
    case ProblemCode::AlreadyExists:
        return QT_TRANSLATE_NOOP("OperatorMessages", "«%1» уже существует");
    case ProblemCode::BadData:
        return QT_TRANSLATE_NOOP("OperatorMessages", "«%1» повреждён или не того формата");
    case ProblemCode::TooLarge:
        return QT_TRANSLATE_NOOP("OperatorMessages", "«%1» слишком велик");
    case ProblemCode::BadUsage:
        return QT_TRANSLATE_NOOP("OperatorMessages", "Неверный вызов: %1");
    case ProblemCode::NotInEncoding:
        return QT_TRANSLATE_NOOP("OperatorMessages", "В «%1» есть знак, которого нет в выбранной кодировке");
    case ProblemCode::NotAFolder:
        return QT_TRANSLATE_NOOP("OperatorMessages", "«%1» — не папка");
    case ProblemCode::NoResources:
        return QT_TRANSLATE_NOOP("OperatorMessages", "Для «%1» не хватает ресурсов системы");
    case ProblemCode::ReadOnly:
        return QT_TRANSLATE_NOOP("OperatorMessages", "«%1» на диске, доступном только для чтения");
    case ProblemCode::PathTooLong:
        return QT_TRANSLATE_NOOP("OperatorMessages", "Путь «%1» слишком длинный");
    case ProblemCode::SystemRefused:
        return QT_TRANSLATE_NOOP("OperatorMessages", "Система отказала в работе с «%1»");
    }
    // Reached only by a code without a case above, so the caller still gets a pattern with its %1.
    return QT_TRANSLATE_NOOP("OperatorMessages", "«%1»: сбой");
}

// The context has to be the one given to QT_TRANSLATE_NOOP at the calls. The literals are marked
// there because the extraction tool cannot see a text that arrives here as a variable.
QString Tr(const char* text) {
    return QCoreApplication::translate("OperatorMessages", text);
}

} // namespace

// Pattern, then the detail after a colon if there is one, then the full stop. DiskFull at a place
// shown as /data/a with an empty detail reads «Нет места на диске для «/data/a».»
QString OperatorMessage(const Problem& problem) {
    // Names and details may come from a file or the command line: shown escaped and bounded.
    QString text = QCoreApplication::translate("OperatorMessages", Pattern(problem.code))
                       .arg(QString::fromStdString(PathForMessage(problem.where)));
    // The detail is appended after the marker has been filled, so a "%1" inside it stays as it is.
    if (!problem.detail.empty()) {
        text += QStringLiteral(": ") + QString::fromStdString(EscapedForMessage(problem.detail, 600));
    }
    return text + QLatin1Char('.');
}

// Gives only the reason, in lower case and without a full stop, to stand after a colon in a
// sentence about a folder. The pronouns are feminine to agree with «папка», so the phrases do not
// suit a sentence about a file.
QString FolderProblemPhrase(const Problem& problem) {
    switch (problem.code) {
    case ProblemCode::AccessDenied:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "нет прав доступа"));
    // Here something on the way to the folder is a file, while AlreadyExists below means that a
    // file stands where the folder itself should be.
    case ProblemCode::NotAFolder:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "на пути к ней стоит обычный файл"));
    case ProblemCode::AlreadyExists:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "на её месте обычный файл"));
    case ProblemCode::ReadOnly:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "диск доступен только для чтения"));
    case ProblemCode::DiskFull:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "на диске нет места"));
    case ProblemCode::PathTooLong:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "слишком длинный путь"));
    case ProblemCode::FileMissing:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "путь не найден"));
    case ProblemCode::WriteFailed:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "ошибка ввода-вывода"));
    // Every other code is reported as a system error with the problem's detail as its text, so the
    // detail is what tells such cases apart.
    default:
        break;
    }
    return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "системная ошибка %1"))
        .arg(QString::fromStdString(EscapedForMessage(problem.detail, 600)));
}

// The counterpart of FolderProblemPhrase for a file. The same code can read differently:
// AlreadyExists is a taken name here and a file in the folder's place there. Only SystemRefused
// shows the detail; the other phrases leave it out.
QString FileProblemPhrase(const Problem& problem) {
    switch (problem.code) {
    case ProblemCode::FileMissing:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "путь не найден"));
    case ProblemCode::NotRegularFile:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "это не обычный файл"));
    case ProblemCode::AccessDenied:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "нет прав доступа"));
    case ProblemCode::ReadFailed:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "ошибка чтения"));
    case ProblemCode::WriteFailed:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "ошибка записи"));
    case ProblemCode::DiskFull:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "на диске нет места"));
    case ProblemCode::AlreadyExists:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "имя уже занято"));
    case ProblemCode::BadData:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "данные повреждены"));
    case ProblemCode::TooLarge:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "файл слишком велик"));
    case ProblemCode::NotAFolder:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "это не папка"));
    case ProblemCode::ReadOnly:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "диск доступен только для чтения"));
    case ProblemCode::PathTooLong:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "слишком длинный путь"));
    case ProblemCode::SystemRefused:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "системная ошибка %1"))
            .arg(QString::fromStdString(EscapedForMessage(problem.detail, 600)));
    // These codes get the general word below. They are listed instead of covered by a default
    // label, so that a new code without a phrase can be noticed by the compiler.
    case ProblemCode::BadUsage:
    case ProblemCode::NotInEncoding:
    case ProblemCode::NoResources:
        break;
    }
    return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "ошибка"));
}

namespace {

// The problem is used only for a journal that could not be read or whose results could not be
// saved. One that could not be parsed gets a fixed phrase, so its problem is not looked at.
QString UnrecoveredReason(const UnrecoveredJournal& journal) {
    switch (journal.why) {
    case UnrecoveredJournal::Why::Unreadable:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "журнал не читается: %1"))
            .arg(FileProblemPhrase(journal.problem));
    case UnrecoveredJournal::Why::NotSaved:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "результаты не сохранены: %1"))
            .arg(FileProblemPhrase(journal.problem));
    case UnrecoveredJournal::Why::NotParsed:
        break;
    }
    return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "журнал не удалось разобрать"));
}

} // namespace

// Builds up to four sentences: recovered examinations, damaged journals, journals not recovered
// and printed reports not saved. Each appears only when its count is above zero, and with none of
// them the notice is empty.
QString RecoveryNotice(const RecoveryReport& report) {
    const QString folder = QString::fromStdString(report.folder);
    QStringList parts;
    // The completed ones are a note inside this sentence, so they are mentioned only if something
    // was recovered. With recovered 3 and complete 2 it reads «…: 3 (завершённых: 2); …»; with
    // complete 0 the bracket disappears.
    if (report.recovered > 0) {
        const QString complete =
            report.complete > 0
                ? Tr(QT_TRANSLATE_NOOP("OperatorMessages", " (завершённых: %1)")).arg(report.complete)
                : QString();
        // The count takes %1, the lowest marker, and the two-string call then fills %2 and %3 in
        // one pass, so a marker-like text in the folder's name is not filled in turn.
        parts << Tr(QT_TRANSLATE_NOOP(
                        "OperatorMessages",
                        "Восстановлено обследований, прерванных сбоем программы: %1%2; их файлы — "
                        "в папке «%3»."))
                     .arg(report.recovered)
                     .arg(complete, folder);
    }
    if (report.damaged > 0) {
        parts << Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                      "Повреждённых журналов: %1; они оставлены в папке «%2» "
                                      "с окончанием «.journal.damaged»."))
                     .arg(report.damaged)
                     .arg(folder);
    }
    if (!report.unrecovered.empty()) {
        // The number covers all such journals, but the reason in brackets is that of the first one
        // only: three journals give «3 (…)» with one reason. The test above is what allows
        // front().
        parts << Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Не восстановлено журналов: %1 (%2)."))
                     .arg(report.unrecovered.size())
                     .arg(UnrecoveredReason(report.unrecovered.front()));
    }
    if (!report.unprinted.empty()) {
        // As with the journals, the count is of all the reports and the reason is the first one's.
        parts << Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Не сохранено отчётов для печати: %1 (%2)."))
                     .arg(report.unprinted.size())
                     .arg(FileProblemPhrase(report.unprinted.front()));
    }
    return parts.join(QLatin1Char(' '));
}

// Says what is wrong with the results folder and always closes with the consequence, that nothing
// can be recorded until it is put right.
QString FolderFaultMessage(const FolderFault& fault) {
    const QString folder = QString::fromStdString(fault.folder);
    QString said;
    switch (fault.kind) {
    case FolderFault::Kind::NotGiven:
        said = Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Папка результатов не задана."));
        break;
    // A folder that cannot be made takes its reason from the folder phrases; the failed write
    // below takes it from the file phrases, as its sentence is about writing into a folder.
    case FolderFault::Kind::CannotMake:
        said = Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Папку результатов «%1» нельзя создать: %2."))
                   .arg(folder, FolderProblemPhrase(fault.problem));
        break;
    case FolderFault::Kind::CannotWrite:
        said = Tr(QT_TRANSLATE_NOOP("OperatorMessages", "В папку результатов «%1» нельзя записать: %2."))
                   .arg(folder, FileProblemPhrase(fault.problem));
        break;
    }
    return said + QLatin1Char(' ') +
           Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Регистрация невозможна, пока это не исправлено."));
}

// Puts the notice on unknown setting values before the folder fault. A state with neither gives an
// empty string.
QString StartupMessage(const StartupState& state) {
    // Converts the text but keeps an absent value absent, because UnknownSettingValuesNotice reads
    // absence as nothing to report.
    const auto shown = [](const std::optional<std::string>& value) {
        return value ? std::optional<QString>(QString::fromStdString(*value)) : std::nullopt;
    };
    QStringList parts;
    // Without this test an empty notice would enter the list and join would put a stray space
    // before the folder's message.
    if (state.unknownEncoding || state.unknownAccess) {
        parts << UnknownSettingValuesNotice(shown(state.unknownEncoding), shown(state.unknownAccess));
    }
    if (state.folder) {
        parts << FolderFaultMessage(*state.folder);
    }
    return parts.join(QLatin1Char(' '));
}

namespace {

// Takes the whole recorder fault beside the journal's own, since the names, the folder and the
// event counts are kept there.
QString JournalFaultMessage(const JournalFault& journal, const RecorderFault& fault) {
    const QString stem = QString::fromStdString(fault.stem);
    const QString reason = FileProblemPhrase(journal.problem);
    switch (journal.kind) {
    case JournalFault::Kind::NotCreated:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Журнал обследования не создан в папке «%1»: %2."))
            .arg(QString::fromStdString(fault.folder), reason);
    // The reason here explains a break that is already over, so the sentence ends by saying that
    // the journal has every event.
    case JournalFault::Kind::Resumed:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Журнал обследования «%1» дописывался с перерывом "
                                                        "(%2), теперь в нём все события."))
            .arg(stem, reason);
    case JournalFault::Kind::Behind:
        // With 40 events journaled out of 55 this ends «в нём 40 событий из 55». The numbers are
        // made strings so that one call fills all four markers, and a "%" in the stem cannot be
        // taken for one of them.
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                    "Журнал обследования «%1» не дописан: %2; в нём %3 событий из %4."))
            .arg(stem, reason, QString::number(fault.journaled), QString::number(fault.events));
    // Worded by the last return, which also serves a kind without a case of its own.
    case JournalFault::Kind::SavedAnyway:
        break;
    }
    return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Журнал обследования «%1» не дописывался (%2), но "
                                                    "результаты сохранены полностью."))
        .arg(stem, reason);
}

// Two kinds mean that the results were not saved. Warned means only remarks on the outcome, and it
// may carry one, the other or both.
QString SaveFaultMessage(const SaveFault& save, const RecorderFault& fault) {
    const QString stem = QString::fromStdString(fault.stem);
    switch (save.kind) {
    case SaveFault::Kind::NotSaved:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                    "Результаты обследования «%1» не сохранены в папку «%2»: %3."))
            .arg(stem, QString::fromStdString(fault.folder), FileProblemPhrase(save.problem));
    // Names the examination alone: neither the folder nor the problem is used for this kind.
    case SaveFault::Kind::NotWritten:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                    "Результаты обследования «%1» не сохранены: данные не удалось записать."))
            .arg(stem);
    case SaveFault::Kind::Warned:
        break;
    }
    QStringList warnings;
    // The two remarks are independent, so both are tested; if both apply, the encoding one comes
    // first.
    if (save.utf8Fallback) {
        warnings << Tr(QT_TRANSLATE_NOOP(
            "OperatorMessages", "В отчёте есть знаки, которых нет в кодировке cp1251: он сохранён в UTF-8."));
    }
    if (save.unprinted) {
        warnings << Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Отчёт для печати «%1» не сохранён: %2."))
                        .arg(QString::fromStdString(save.printedName), FileProblemPhrase(*save.unprinted));
    }
    return warnings.join(QLatin1Char(' '));
}

// Tells what the next start can bring back. For 40 events journaled out of 55, FirstEvents says
// that only the first 40 of 55 will be restored. Lost names no journal, as there is nothing to
// restore from.
QString NextStartMessage(NextStart next, const RecorderFault& fault) {
    const QString journal = QString::fromStdString(fault.journal);
    switch (next) {
    case NextStart::Whole:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                    "Журнал обследования оставлен в «%1»: результаты будут восстановлены из "
                                    "него при следующем запуске программы."))
            .arg(journal);
    case NextStart::FirstEvents:
        return Tr(QT_TRANSLATE_NOOP(
                      "OperatorMessages",
                      "При следующем запуске из журнала «%1» будут восстановлены только первые "
                      "%2 событий из %3; остальное будет потеряно, если закрыть программу, пока "
                      "место не освободится."))
            .arg(journal, QString::number(fault.journaled), QString::number(fault.events));
    case NextStart::Lost:
        break;
    }
    return Tr(
        QT_TRANSLATE_NOOP("OperatorMessages",
                          "Обследование будет потеряно, если закрыть программу, пока место не освободится."));
}

} // namespace

// Joins what happened to the journal, what happened to the save and what the next start will do,
// in this order. Each part is optional and is left out when absent.
QString RecorderFaultMessage(const RecorderFault& fault) {
    QStringList parts;
    if (fault.journalFault) {
        parts << JournalFaultMessage(*fault.journalFault, fault);
    }
    if (fault.saveFault) {
        parts << SaveFaultMessage(*fault.saveFault, fault);
    }
    if (fault.next) {
        parts << NextStartMessage(*fault.next, fault);
    }
    return parts.join(QLatin1Char(' '));
}

// Finds out which step failed by comparing the problem's place with the settings folder and the
// settings file. The comparison is exact, on UTF-8 text with Qt's forward slashes, so the native
// forms made here are for display only and must not be compared.
QString SettingsSaveMessage(const Problem& problem, const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    const QString shownFolder = QDir::toNativeSeparators(folder);
    const QString shown = QDir::toNativeSeparators(path);
    // For /home/u/quent/a.ini the folder is /home/u/quent. A problem at that place with
    // FileMissing means the folder could not be made; any other code there is told as a folder
    // that cannot be written to.
    if (problem.where == folder.toStdString()) {
        return problem.code == ProblemCode::FileMissing
                   ? Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Папку настроек «%1» нельзя создать."))
                         .arg(shownFolder)
                   : Tr(QT_TRANSLATE_NOOP("OperatorMessages", "В папку настроек «%1» нельзя записать."))
                         .arg(shownFolder);
    }
    // The save may fail already while reading the old file, and then saying that it was not
    // written would hide the cause. This has to stand before the next test, which would take
    // ReadFailed as well.
    if (problem.where == path.toStdString() && problem.code == ProblemCode::ReadFailed) {
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Файл настроек «%1» не читается.")).arg(shown);
    }
    // BadData is left to the general sentence at the end, without a reason, as is a problem at any
    // other place.
    if (problem.where == path.toStdString() && problem.code != ProblemCode::BadData) {
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Файл настроек «%1» не записан: %2."))
            .arg(shown, FileProblemPhrase(problem));
    }
    // The private copy could not be edited.
    return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Файл настроек «%1» не записан.")).arg(shown);
}

namespace {

// Explains a fault in the text of the settings file. Which fields are read depends on the kind:
// some kinds use only the file's name, others the line, the key or the section.
QString TextFaultMessage(const SettingsTextFault& fault, const QString& file) {
    using Kind = SettingsTextFault::Kind;
    const QString key = QString::fromStdString(fault.key);
    const QString section = QString::fromStdString(fault.section);
    switch (fault.kind) {
    case Kind::TooLarge:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                    "Файл настроек «%1» повреждён: файл слишком велик для файла настроек."))
            .arg(file);
    case Kind::NotUtf8:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                    "Файл настроек «%1» повреждён: в файле не текст UTF-8."))
            .arg(file);
    case Kind::ControlCharacter:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                    "Файл настроек «%1» повреждён: в файле есть управляющие символы."))
            .arg(file);
    case Kind::NeitherSectionNorKey:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                    "Файл настроек «%1» повреждён: строка %2 — не раздел и не ключ."))
            .arg(file, QString::number(fault.line));
    case Kind::NeitherKeyNorComment:
        return Tr(QT_TRANSLATE_NOOP(
                      "OperatorMessages",
                      "Файл настроек «%1» повреждён: строка %2 — не раздел, не ключ и не комментарий."))
            .arg(file, QString::number(fault.line));
    // The key is a known place error, not a spelling one, so both the section it stands in and the
    // one it belongs to are named.
    case Kind::KeyInAnotherSection:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Файл настроек «%1» повреждён: ключ %2 стоит в "
                                                        "разделе [%3], а не в разделе [General]."))
            .arg(file, key, section);
    case Kind::KeyWithPath:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Файл настроек «%1» повреждён: ключ %2 записан с "
                                                        "путём, а не просто в разделе [General]."))
            .arg(file, key);
    case Kind::UnknownKey:
        // An empty section means there is none to name, and this wording avoids a bare «[]». With
        // a key Foo in a section Bar the sentence below says «ключ Foo в разделе [Bar]».
        if (section.isEmpty()) {
            return Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                        "Файл настроек «%1» записан более новой версией программы или с "
                                        "ошибкой: ключ %2 этой версии неизвестен."))
                .arg(file, key);
        }
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                    "Файл настроек «%1» записан более новой версией программы или с ошибкой: "
                                    "ключ %2 в разделе [%3] этой версии неизвестен."))
            .arg(file, key, section);
    case Kind::KeyTwice:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                    "Файл настроек «%1» повреждён: ключ %2 задан дважды (строки %3 и %4)."))
            .arg(file, key)
            .arg(fault.earlierLine)
            .arg(fault.line);
    case Kind::LoneBackslash:
        // The doubled backslash in the literal shows as a single one, the character the operator
        // has to look for in the path.
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                    "Файл настроек «%1» повреждён: в пути %2 стоит «\\» — пишите путь через "
                                    "«/», например C:/Results."))
            .arg(file, key);
    }
    // The fallback for a kind without a case above: it says that the file is damaged but gives no
    // reason.
    return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Файл настроек «%1» повреждён.")).arg(file);
}

// Chooses along two lines. Faults of the file itself are answered in the first switch; faults of a
// folder go on to the second, which tells which folder it is, while the kind tells who can change
// it.
QString AccessFaultMessage(const SettingsAccessFault& fault, const QString& file) {
    using Kind = SettingsAccessFault::Kind;
    using Folder = SettingsAccessFault::Folder;
    const QString folder = QString::fromStdString(PathForMessage(fault.path));
    // Read only after the first switch, where just the two folder kinds are left, so false there
    // means a folder owned by another user.
    const bool openToOthers = fault.kind == Kind::FolderOpenToOthers;
    switch (fault.kind) {
    case Kind::FileOpenToOthers:
        return Tr(QT_TRANSLATE_NOOP(
                      "OperatorMessages",
                      "Файлу настроек «%1» нельзя верить: его могут изменить другие пользователи "
                      "(права доступа шире 0644)."))
            .arg(file);
    case Kind::FileOwnedByOther:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                    "Файлу настроек «%1» нельзя верить: его владелец — другой пользователь."))
            .arg(file);
    case Kind::FolderOpenToOthers:
    case Kind::FolderOwnedByOther:
        break;
    }
    switch (fault.folder) {
    // The file's own folder is not named, because the file's path already shows it. The other two
    // cases add the folder as %2.
    case Folder::Own:
        // The brackets around the whole choice matter: without them .arg would apply to the second
        // text only, and the first would be shown with its marker unfilled.
        return (openToOthers
                    ? Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                           "Файлу настроек «%1» нельзя верить: его папку могут изменить "
                                           "другие пользователи."))
                    : Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                           "Файлу настроек «%1» нельзя верить: его папку может изменить "
                                           "другой пользователь, её владелец.")))
            .arg(file);
    // Here the settings file is reached through a link, and the folder at fault is the one holding
    // that link.
    case Folder::OfLink:
        return (openToOthers
                    ? Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                           "Файлу настроек «%1» нельзя верить: папку «%2» со ссылкой на "
                                           "него могут изменить другие пользователи."))
                    : Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                           "Файлу настроек «%1» нельзя верить: папку «%2» со ссылкой на "
                                           "него может изменить другой пользователь, её владелец.")))
            .arg(file, folder);
    case Folder::OnTheWay:
        break;
    }
    // Serves OnTheWay, a folder higher up on the path, and also any folder value without a case
    // above.
    return (openToOthers
                ? Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                       "Файлу настроек «%1» нельзя верить: папку «%2» на пути к нему "
                                       "могут изменить другие пользователи."))
                : Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                       "Файлу настроек «%1» нельзя верить: папку «%2» на пути к нему может "
                                       "изменить другой пользователь, её владелец.")))
        .arg(file, folder);
}

} // namespace

// The kind decides which member holds the explanation: text for Text, access for Access. Neither
// is read for the other kinds. The result is a full sentence with its full stop, which
// GateFaultMessage builds on.
QString SettingsProblemMessage(const SettingsProblem& problem) {
    const QString file = QString::fromStdString(problem.file);
    switch (problem.kind) {
    case SettingsProblem::Kind::Unreadable:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Файл настроек «%1» не читается.")).arg(file);
    case SettingsProblem::Kind::Text:
        return TextFaultMessage(problem.text, file);
    case SettingsProblem::Kind::Access:
        return AccessFaultMessage(problem.access, file);
    case SettingsProblem::Kind::Damaged:
        break;
    }
    return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Файл настроек «%1» повреждён.")).arg(file);
}

// Each message ends by saying that the operator's entry is closed. SettingsPage uses this for its
// problem box by wrapping the settings problem in a fault of kind Settings.
QString GateFaultMessage(const GateFault& fault) {
    switch (fault.kind) {
    case GateFault::Kind::Settings:
        // The settings sentence goes in whole as %1, giving for example «Файл настроек «…» не
        // читается. Вход оператора закрыт.»
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "%1 Вход оператора закрыт."))
            .arg(SettingsProblemMessage(fault.settings));
    // Name and hash are needed together, so each half alone has its own message naming the absent
    // one. The key names are quoted as they stand in the file and are not to be translated.
    case GateFault::Kind::UserWithoutHash:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "В файле настроек задан OperatorUser, но нет "
                                                        "OperatorPasswordHash. Вход оператора закрыт."));
    case GateFault::Kind::HashWithoutUser:
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "В файле настроек задан OperatorPasswordHash, но нет "
                                                        "OperatorUser. Вход оператора закрыт."));
    case GateFault::Kind::BadHash:
        break;
    }
    return Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                "Пароль оператора в файле настроек (OperatorPasswordHash) "
                                "испорчен. Вход оператора закрыт."));
}

// An absent argument means that the value is known and needs no remark; with both absent the
// result is empty. The sentences promise particular fallbacks, UTF-8 and access for the owner
// only, and SettingsPage takes the same ones, so a changed fallback has to be changed here too.
QString UnknownSettingValuesNotice(const std::optional<QString>& encoding,
                                   const std::optional<QString>& access) {
    QStringList notice;
    if (encoding) {
        notice << Tr(QT_TRANSLATE_NOOP(
                         "OperatorMessages",
                         "Кодировка отчётов «%1» в настройках неизвестна: отчёты сохраняются в UTF-8."))
                      .arg(*encoding);
    }
    if (access) {
        notice << Tr(QT_TRANSLATE_NOOP("OperatorMessages",
                                       "Доступ к результатам «%1» в настройках неизвестен: файлы "
                                       "результатов доступны только их владельцу."))
                      .arg(*access);
    }
    return notice.join(QLatin1Char(' '));
}

// Uses the folder phrases because the sentence is about a folder, and ends without a full stop, so
// the caller can set it in a line of its own or go on after it.
QString UnreadableFolderMessage(const Problem& problem) {
    return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "Папку «%1» нельзя прочитать: %2"))
        .arg(QString::fromStdString(PathForMessage(problem.where)), FolderProblemPhrase(problem));
}

// The file's name comes first and there is no full stop, which suits one line of a list. The same
// problem member is worded in two ways: by the file phrases if the file could not be read, and by
// the parser's own description otherwise.
QString SkippedFileMessage(const SkippedFile& file) {
    const QString name = QString::fromStdString(PathForMessage(file.path));
    if (file.why == SkippedFile::Why::Unreadable) {
        return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "%1: файл не читается (%2), пропущен"))
            .arg(name, FileProblemPhrase(file.problem));
    }
    return Tr(QT_TRANSLATE_NOOP("OperatorMessages", "%1: не файл результатов (%2), пропущен"))
        .arg(name, QString::fromStdString(DescribeParseError(file.problem)));
}

// The markers take the layout's name and then its identifier. The program's name opens the text,
// so it can be recognised outside the program's own windows.
QString LayoutNotOnDesktopMessage(const QString& layout, const QString& id) {
    return QCoreApplication::translate(
               "OperatorMessages", "TELVOR-Quent: раскладки «%1» (%2) нет среди раскладок рабочего стола, "
                                   "остаётся текущая; добавьте её в настройках клавиатуры рабочего стола "
                                   "или переключите раскладку сами перед регистрацией.")
        .arg(layout, id);
}

// A fixed text without markers. It asks the operator to switch the layout before recording,
// because on such a desktop the program does not do it.
QString WaylandLimitsNotice() {
    return QCoreApplication::translate(
        "OperatorMessages", "TELVOR-Quent: на этом рабочем столе программа не переключает раскладку и "
                            "не ставит указатель на инструкцию: переключите раскладку сами перед "
                            "регистрацией испытуемого.");
}

} // namespace telvor
