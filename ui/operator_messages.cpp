#include "ui/operator_messages.h"

#include <QCoreApplication>

#include "results/text_encoding.h"

namespace telvor {

namespace {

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
    return QT_TRANSLATE_NOOP("OperatorMessages", "«%1»: сбой");
}

} // namespace

QString OperatorMessage(const Problem& problem) {
    // Names and details may come from a file or the command line: shown escaped and bounded.
    QString text = QCoreApplication::translate("OperatorMessages", Pattern(problem.code))
                       .arg(QString::fromStdString(PathForMessage(problem.where)));
    if (!problem.detail.empty()) {
        text += QStringLiteral(": ") + QString::fromStdString(EscapedForMessage(problem.detail, 600));
    }
    return text + QLatin1Char('.');
}

} // namespace telvor
