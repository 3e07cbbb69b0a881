/*
 * Loads an INI file in the constructor through a chain of checks that stops at the first problem,
 * then answers from memory: queued changes come before the values read. After a problem no values
 * are held, so the getters fall back to defaults while problem_ goes with the credentials to the
 * gate. Setters only queue; Save() applies the queue to a private copy of the file's current text,
 * replaces the file and then merges the queue into the values. The free functions at the end put
 * choices into stored form and build the gate and the recorder's options from the getters.
 */
#include "app/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <iterator>
#include <vector>

#include "app/cli/password_input.h"
#include "results/storage/durable_file.h"
#include "results/storage/password_hash.h"
#include "results/storage/results_folder.h"
#include "results/storage/settings_check.h"
#include "ui/operator_messages.h"
#include "ui/report_pdf.h"

namespace telvor {

namespace {

// A key left out of this list makes the constructor reject a file that holds it, so a new setting
// has to be added here as well as in the header.
constexpr const char* kKnownKeys[] = {
    kResultsDirKey, kReportEncodingKey, kOperatorUserKey, kOperatorPasswordHashKey,
    kSavePdfKey,    kResultsAccessKey,  kLabNameKey,      kDisplayPlatformKey};

// The private copy goes whichever way Save() ends.
struct CopyRemover {
    QString name;
    ~CopyRemover() { QFile::remove(name); }
};

// An unquoted value with commas (a hand-edited hash) comes back as a list.
QString AsText(const QVariant& value) {
    // QSettings splits "m=1,t=2,p=3" into three items; joining them with commas gives the single
    // text back.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QLatin1Char(','));
    }
    return value.toString();
}

} // namespace

SettingsFile::SettingsFile(const QString& path) : path_(path.isEmpty() ? DefaultPath() : path) {
    const QFileInfo info(path_);
    if (!info.exists()) {
        return; // nothing set yet: the method's defaults
    }
    QFile file(path_);
    // A folder at this path exists but is no settings file, so it counts as unreadable and not as
    // absent.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        problem_ = SettingsProblem{SettingsProblem::Kind::Unreadable, Shown(), {}, {}};
        return;
    }
    // One byte past the limit is enough to tell an oversized file from one exactly at the limit,
    // without taking a huge file into memory.
    const QByteArray bytes = file.read(static_cast<qint64>(kMaxSettingsBytes) + 1);
    file.close();
    const std::vector<std::string> known(std::begin(kKnownKeys), std::end(kKnownKeys));
    // The raw text is checked before QSettings parses it, because a parsed key list no longer
    // shows that a key was written twice. With several faults, the order of these checks decides
    // which one is reported.
    if (const std::optional<SettingsTextFault> text =
            SettingsTextProblem(bytes.toStdString(), known, {kResultsDirKey})) {
        problem_ = SettingsProblem{SettingsProblem::Kind::Text, Shown(), *text, {}};
        return;
    }
    if (const std::optional<SettingsAccessFault> access =
            SettingsAccessProblem(PathFromUtf8(QFileInfo(path_).absoluteFilePath().toStdString()))) {
        problem_ = SettingsProblem{SettingsProblem::Kind::Access, Shown(), {}, *access};
        return;
    }
    QSettings settings(path_, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        problem_ = SettingsProblem{SettingsProblem::Kind::Damaged, Shown(), {}, {}};
        return;
    }
    // Qt compares keys by their letter case here, Windows not: each key as the file spells it.
    for (const QString& key : settings.allKeys()) {
        // A key from a section other than [General] arrives with its section in front, as
        // "Other/SavePdf", and so matches nothing here.
        const auto match = std::find_if(std::begin(kKnownKeys), std::end(kKnownKeys), [&](const char* k) {
            return key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
        });
        if (match == std::end(kKnownKeys)) {
            // The text was checked above: the reader would have to see it otherwise.
            problem_ = SettingsProblem{SettingsProblem::Kind::Damaged, Shown(), {}, {}};
            // Keys accepted earlier in the loop are dropped too: a file is believed whole or not
            // at all.
            values_.clear();
            return;
        }
        // Kept under the file's spelling: "savepdf" stays "savepdf", and Spelt() finds it when
        // asked for "SavePdf".
        values_[key] = AsText(settings.value(key));
    }
}

std::string SettingsFile::Shown() const {
    return QDir::toNativeSeparators(path_).toStdString();
}

std::optional<std::string> SettingsFile::Problem() const {
    if (!problem_) {
        return std::nullopt;
    }
    return SettingsProblemMessage(*problem_).toStdString();
}

QString SettingsFile::DefaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/TELVOR-Quent/TELVOR-Quent.ini");
}

QString SettingsFile::DefaultResultsDir() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/TELVOR-Quent");
}

// An absent key and an empty one look the same here; a caller that must tell them apart uses
// Stored().
QString SettingsFile::Value(const char* key) const {
    return Stored(key).value_or(QString());
}

QString SettingsFile::Spelt(const char* key) const {
    // The map orders keys by exact case, so a lookup that ignores case has to scan. Only values_
    // is searched: a key new to the file gets the program's spelling in both Set() and Stored(),
    // which keeps the two in agreement.
    for (const auto& [spelt, value] : values_) {
        if (spelt.compare(QLatin1String(key), Qt::CaseInsensitive) == 0) {
            return spelt;
        }
    }
    return QLatin1String(key);
}

std::optional<QString> SettingsFile::Stored(const char* key) const {
    const auto changed = changes_.find(Spelt(key));
    // A queued removal is found here as well and returns nullopt, hiding the value still in
    // values_.
    if (changed != changes_.end()) {
        return changed->second;
    }
    const auto it = values_.find(Spelt(key));
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

QString SettingsFile::ResultsDir() const {
    const QString dir = Value(kResultsDirKey);
    return dir.isEmpty() ? DefaultResultsDir() : dir;
}

std::optional<ReportEncoding> SettingsFile::Encoding() const {
    const QString name = Value(kReportEncodingKey);
    // An unset encoding means UTF-8; only a name that is present but unknown gives nullopt, which
    // RecorderOptionsFrom() passes on as text.
    if (name.isEmpty()) {
        return ReportEncoding::Utf8;
    }
    return ParseReportEncoding(name.toStdString());
}

OperatorCredentials SettingsFile::Credentials() const {
    OperatorCredentials credentials;
    // Stored() and not Value(): an absent key leaves the field as it was constructed, while a key
    // stored empty assigns an empty text. SetOperator() depends on that difference.
    if (const std::optional<QString> user = Stored(kOperatorUserKey)) {
        credentials.user = user->toStdString();
    }
    if (const std::optional<QString> hash = Stored(kOperatorPasswordHashKey)) {
        credentials.passwordHash = hash->trimmed().toStdString();
    }
    credentials.settingsProblem = problem_;
    return credentials;
}

// Under the file's own spelling: a second spelling would be the same key twice on Windows.
void SettingsFile::Set(const char* key, const QString& value) {
    // The nullopt is a queued removal, which Stored() reports as absent and Save() carries out.
    changes_[Spelt(key)] = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

void SettingsFile::SetKept(const char* key, const QString& value) {
    // An empty text still makes an engaged optional here, so Save() writes the key instead of
    // removing it.
    changes_[Spelt(key)] = value;
}

Status SettingsFile::Save() {
    const QFileInfo info(path_);
    const QString folder = info.absolutePath();
    // Private like the file: the operator's hash is kept there.
    if (!QFileInfo::exists(folder)) {
        if (const Status made = CreatePrivateFolders(PathFromUtf8(folder.toStdString())); !made) {
            return telvor::Problem{ProblemCode::FileMissing, folder.toStdString(), made.problem().detail};
        }
    }
    QByteArray original;
    // The file is read again instead of being rebuilt from values_, so keys the program does not
    // know survive the edit. After Clear(), or with no file yet, the edit starts from nothing.
    if (info.exists() && !cleared_) {
        QFile file(path_);
        if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
            return telvor::Problem{ProblemCode::ReadFailed, path_.toStdString(),
                                   file.errorString().toStdString()};
        }
        original = file.readAll();
    }

    // QSettings edits a private copy (created 0600), which then replaces the file
    // in one rename: a crash leaves the old settings or the new, never half.
    QString copyName;
    {
        QTemporaryFile copy(folder + QStringLiteral("/.TELVOR-Quent-XXXXXX.ini"));
        if (!copy.open() || copy.write(original) != original.size() || !copy.flush()) {
            return telvor::Problem{ProblemCode::WriteFailed, folder.toStdString(),
                                   copy.errorString().toStdString()};
        }
        // Until this point a failed return lets the temporary file delete itself. From here it
        // must outlive its object, and CopyRemover takes over the deletion.
        copy.setAutoRemove(false);
        copyName = copy.fileName();
        // On Windows the copy's handle stays open until the object goes, and while it is open
        // QSettings cannot replace the copy with its edit.
    }
    const CopyRemover removeCopy{copyName};
    {
        QSettings settings(copyName, QSettings::IniFormat);
        for (const auto& [key, value] : changes_) {
            if (value) {
                settings.setValue(key, *value);
            } else {
                settings.remove(key);
            }
        }
        // setValue() and remove() only change QSettings' memory. The destructor would write them
        // too, but could not report a failure, so the write is forced while status() can still be
        // read.
        settings.sync();
        // A format error is blamed on the operator's file, where the text came from; an access
        // error below concerns the copy.
        if (settings.status() == QSettings::FormatError) {
            return telvor::Problem{ProblemCode::BadData, path_.toStdString(), "QSettings format error"};
        }
        if (settings.status() != QSettings::NoError) {
            return telvor::Problem{ProblemCode::WriteFailed, copyName.toStdString(),
                                   "QSettings access error"};
        }
    }
    // The enclosing block has ended, so QSettings is finished with the copy before it is read
    // back. The copy is just a workspace: its bytes go to the real file through
    // WriteFileAtomically().
    QFile edited(copyName);
    if (!edited.open(QIODevice::ReadOnly)) {
        return telvor::Problem{ProblemCode::ReadFailed, copyName.toStdString(),
                               edited.errorString().toStdString()};
    }
    const QByteArray bytes = edited.readAll();
    edited.close();

    const std::string target = QFileInfo(path_).absoluteFilePath().toStdString();
    const Status written = WriteFileAtomically(
        PathFromUtf8(target), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
        ExistingFile::Replace, 0600);
    if (!written) {
        telvor::Problem problem = written.problem();
        // Names the file by the path this object was given, not by the absolute form used for
        // writing.
        problem.where = path_.toStdString();
        return problem;
    }
    // Reached only once the file is replaced. Any earlier return leaves changes_ intact, so Save()
    // can be called again with the same edits.
    for (const auto& [key, value] : changes_) {
        if (value) {
            values_[key] = *value;
        } else {
            values_.erase(key);
        }
    }
    changes_.clear();
    problem_.reset();
    cleared_ = false;
    return {};
}

void SettingsFile::Clear() {
    // problem_ is deliberately left alone: the credentials carry it until a Save() succeeds.
    values_.clear();
    changes_.clear();
    cleared_ = true;
}

std::string SettingsFile::SaveMessage(const telvor::Problem& problem) const {
    return SettingsSaveMessage(problem, path_).toStdString();
}

bool SettingsFile::SavePdf() const {
    // Other words, such as "yes" or "1", count as off.
    return Value(kSavePdfKey).trimmed().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

std::optional<ResultsAccess> SettingsFile::Access() const {
    const QString name = Value(kResultsAccessKey).trimmed();
    if (name.isEmpty()) {
        return ResultsAccess::Private;
    }
    return ParseResultsAccess(name.toStdString());
}

void SetResultsDir(SettingsFile& settings, const QString& dir) {
    settings.Set(kResultsDirKey,
                 dir.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(dir).absoluteFilePath()));
}

void SetReportEncoding(SettingsFile& settings, ReportEncoding encoding) {
    settings.Set(kReportEncodingKey, QString::fromStdString(ReportEncodingName(encoding)));
}

void SetLabName(SettingsFile& settings, const QString& name) {
    settings.Set(kLabNameKey, name.trimmed());
}

void SetSavePdf(SettingsFile& settings, bool save) {
    // Off is stored by removing the key, since SavePdf() reads an absent key as off.
    settings.Set(kSavePdfKey, save ? QStringLiteral("true") : QString());
}

Status SetOperator(SettingsFile& settings, const QString& user, std::string& password) {
    std::string hash;
    if (!password.empty()) {
        Result<std::string> hashed = HashPassword(password);
        // Wiped before the result is examined, so the caller's password is gone even when hashing
        // failed. Nothing has been queued by then, which leaves the settings unchanged on that
        // return.
        cli::Wipe(password);
        if (!hashed) {
            return hashed.problem();
        }
        hash = std::move(hashed).value();
    }
    // Both keys, even empty: one without the other keeps the gate shut.
    settings.SetKept(kOperatorUserKey, user);
    settings.SetKept(kOperatorPasswordHashKey, QString::fromStdString(hash));
    return {};
}

void RemoveOperator(SettingsFile& settings) {
    settings.Set(kOperatorUserKey, {});
    settings.Set(kOperatorPasswordHashKey, {});
}

std::optional<SettingsProblem> GateSettingsProblem(const QString& path) {
    // A new object runs the constructor's checks on the file as it now stands. The saving object
    // cannot answer this, because Save() resets its problem_ without checking the text again, and
    // an unknown key may have been kept.
    return SettingsFile(path).Credentials().settingsProblem;
}

std::unique_ptr<OperatorGate> CreateSettingsGate(const SettingsFile& settings) {
    // The gate gets the credentials as they are now, queued changes included; a later Set() does
    // not reach it.
    return CreateSettingsGate(settings.Credentials(),
                              [](const GateFault& fault) { return GateFaultMessage(fault).toStdString(); });
}

RecorderOptions RecorderOptionsFrom(const SettingsFile& settings, const RegionalFormats& formats) {
    RecorderOptions options;
    options.folder = PathFromUtf8(QDir::cleanPath(settings.ResultsDir()).toStdString());
    options.formats = formats;
    if (const std::optional<ReportEncoding> encoding = settings.Encoding()) {
        options.encoding = *encoding;
    } else {
        // The encoding keeps its default and the unknown name goes along beside it, so the
        // recorder can tell this from a deliberate choice.
        options.unknownEncoding = settings.EncodingText().toStdString();
    }
    if (const std::optional<ResultsAccess> access = settings.Access()) {
        options.access = *access;
    } else {
        // The safe side: a file too private is only a nuisance.
        options.unknownAccess = settings.AccessText().toStdString();
    }
    if (settings.SavePdf()) {
        // The name and the formats are captured by value, as the function may be called after both
        // arguments are gone. With SavePdf off, printedReport stays unset.
        options.printedReport = [lab = settings.LabName().toStdString(), formats](const ExaminationData& data,
                                                                                  const ReportLines& report) {
            return ReportPdfBytes(report, data, {lab, ReportFormats(data, formats)});
        };
    }
    return options;
}

} // namespace telvor
