#pragma once
// What the operator reads about a problem, in the operator's language. The one place where a
// problem of the core becomes words; the method's own texts never pass through here.

#include <QString>

#include <optional>

#include "base/problem.h"
#include "results/exam_recorder.h"
#include "results/storage/settings_gate.h"
#include "results/storage/summary.h"

namespace telvor {

// One sentence naming what the problem concerns, the technical detail after a colon.
QString OperatorMessage(const Problem& problem);

// Short phrases for a failed operation ("нет прав доступа"), to go inside a sentence: one for
// a folder that cannot be made or listed, one for a file that cannot be read or written.
QString FolderProblemPhrase(const Problem& problem);
QString FileProblemPhrase(const Problem& problem);

// Why registration waits for the results folder, with that it waits.
QString FolderFaultMessage(const FolderFault& fault);
// The entry screen's start-up notice: the settings' values the recorder fell back from, then the
// results folder; empty when there is nothing to tell.
QString StartupMessage(const StartupState& state);
// What is and is not safe after a failure to keep the examination: the journal, the save, and
// what the next start can recover.
QString RecorderFaultMessage(const RecorderFault& fault);

// What the start-up recovery did, for the entry screen: by count and folder, naming no subject.
QString RecoveryNotice(const RecoveryReport& report);

// Why the settings file `path` was not saved, from the problem Save() gave.
QString SettingsSaveMessage(const Problem& problem, const QString& path);

// Why the settings file is not believed, one sentence naming it.
QString SettingsProblemMessage(const SettingsProblem& problem);
// Why the operator gate stays shut, with that it is shut.
QString GateFaultMessage(const GateFault& fault);

// The recorder's fallbacks for an encoding and a results access the settings name but the
// program does not know (nullopt: known); not empty when either is given.
QString UnknownSettingValuesNotice(const std::optional<QString>& encoding,
                                   const std::optional<QString>& access);

// The folder of a summary or an export that cannot be listed.
QString UnreadableFolderMessage(const Problem& problem);
// A file a summary or an export passed over, its name and why.
QString SkippedFileMessage(const SkippedFile& file);

// A keyboard layout the program selects that the desktop's keymap does not hold, where only
// the desktop's own settings can add it (Wayland, XWayland); `layout` "ru", `id` "00000419".
QString LayoutNotOnDesktopMessage(const QString& layout, const QString& id);
// Once on a Wayland desktop that switches no layout for the program and places no pointer.
QString WaylandLimitsNotice();

} // namespace telvor
