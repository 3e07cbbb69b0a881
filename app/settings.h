#pragma once
// The operator's settings: one INI file at the platform's config location, or
// the file named by --config. Keys are named as Windows names them, ignoring the
// letter case; a key the program does not know is kept, but the file is not believed.

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "results/regional_formats.h"
#include "results/report_file.h"
#include "results/storage/file_exam_recorder.h"
#include "results/storage/results_folder.h"
#include "results/storage/settings_gate.h"

namespace telvor {

inline constexpr const char* kResultsDirKey = "ResultsDir";
inline constexpr const char* kReportEncodingKey = "ReportEncoding";
inline constexpr const char* kOperatorUserKey = "OperatorUser";
inline constexpr const char* kOperatorPasswordHashKey = "OperatorPasswordHash";
inline constexpr const char* kSavePdfKey = "SavePdf";
inline constexpr const char* kResultsAccessKey = "ResultsAccess";
inline constexpr const char* kLabNameKey = "LabName";
inline constexpr const char* kDisplayPlatformKey = "DisplayPlatform";

class SettingsFile {
public:
    // An empty path means the platform's config location.
    explicit SettingsFile(const QString& path = {});

    static QString DefaultPath();
    static QString DefaultResultsDir();

    const QString& Path() const { return path_; }
    // One line in the operator's language: the file exists but could not be read, is not plain
    // INI text with only the program's keys, each once in [General], or others may change it.
    std::optional<std::string> Problem() const;

    QString ResultsDir() const;
    // nullopt when the stored name is none the program knows.
    std::optional<ReportEncoding> Encoding() const;
    QString EncodingText() const { return Value(kReportEncodingKey); }
    QString OperatorUser() const { return Value(kOperatorUserKey); }
    QString OperatorPasswordHash() const { return Value(kOperatorPasswordHashKey); }
    // "true" (any letter case): a PDF of each report is saved beside it.
    bool SavePdf() const;
    // The lab's name at the head of a printed report; empty by default.
    QString LabName() const { return Value(kLabNameKey).trimmed(); }
    // nullopt when the stored name is neither "private" nor "group" (any letter case).
    std::optional<ResultsAccess> Access() const;
    QString AccessText() const { return Value(kResultsAccessKey); }
    // "wayland": native Wayland on a desktop that offers XWayland too; anything else: XWayland.
    QString DisplayPlatform() const { return Value(kDisplayPlatformKey); }
    OperatorCredentials Credentials() const;

    // Changes take effect in Save(); an empty text removes the key.
    void Set(const char* key, const QString& value);
    // The key is written even with an empty text.
    void SetKept(const char* key, const QString& value);

    // Forgets what the file holds, as for a file that cannot be believed: Save() then writes
    // the changes made after this into a file of their own.
    void Clear();

    // Writes the file atomically, mode 0600 on POSIX. The problem's `where` is the
    // folder (FileMissing: it could not be made; otherwise it takes no file), the file
    // (ReadFailed: not read; BadData: its text could not be edited; otherwise the
    // write failed and the code says why) or the private copy it is edited in.
    Status Save();
    // The operator's sentence for a problem of Save(), in Russian.
    std::string SaveMessage(const telvor::Problem& problem) const;

private:
    QString Value(const char* key) const;
    // The key as the file spells it, the program's spelling when the file has none.
    QString Spelt(const char* key) const;
    // nullopt when the key is not in the file (after the changes).
    std::optional<QString> Stored(const char* key) const;

    QString path_;
    std::string Shown() const;

    std::optional<SettingsProblem> problem_;
    bool cleared_ = false;
    std::map<QString, QString> values_;                 // by the file's spelling
    std::map<QString, std::optional<QString>> changes_; // nullopt: removed
};

// The changes the command line and the operator's window make, each as the file keeps it.
// The folder absolute, as a relative one would depend on where the program is started; an
// empty one removes the key (the default folder).
void SetResultsDir(SettingsFile& settings, const QString& dir);
void SetReportEncoding(SettingsFile& settings, ReportEncoding encoding);
void SetSavePdf(SettingsFile& settings, bool save);
// The lab's name the printed report is headed with; an empty one removes the key.
void SetLabName(SettingsFile& settings, const QString& name);
// The operator's name and the Argon2id hash of `password` (wiped here; an empty one is no
// password). NoResources, nothing changed, when the hash cannot be made.
Status SetOperator(SettingsFile& settings, const QString& user, std::string& password);
// Neither key: the gate opens without a name or a password.
void RemoveOperator(SettingsFile& settings);
// The settings file at `path` read back as the window reads it: what was there before a
// save may still shut the gate.
std::optional<SettingsProblem> GateSettingsProblem(const QString& path);

// The examination's gate over the settings' operator, its fault in the operator's language.
std::unique_ptr<OperatorGate> CreateSettingsGate(const SettingsFile& settings);
// The recorder's options as the settings give them, for CreateFileExamRecorder.
RecorderOptions RecorderOptionsFrom(const SettingsFile& settings, const RegionalFormats& formats);

} // namespace telvor
