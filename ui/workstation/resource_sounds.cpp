/*
 * Turns a sound's name into a path in the Qt resources, parses the bytes there as a WAVE file and
 * hands the samples to a player with its own thread. One Effects object holds the cached bytes,
 * the player and the flag that keeps notices to a single line, whether parsing or playing fails
 * first. A name with no matching entry ends quietly, without a notice.
 */
#include "ui/workstation/resource_sounds.h"

#include "ui/workstation/embedded_resources.h"
#include "ui/workstation/pulse/pulse_player.h"
#include "ui/workstation/wave_file.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QResource>

#include <atomic>
#include <iostream>
#include <map>

namespace telvor {

namespace {

constexpr const char* kSoundFolder = ":/sounds";

const char* WaveProblemText(WaveProblem problem) {
    switch (problem) {
    case WaveProblem::kNone:
        return "";
    case WaveProblem::kNotRiffWave:
        return "not a WAVE file";
    case WaveProblem::kTruncated:
        return "truncated";
    case WaveProblem::kNoFormat:
        return "no format chunk";
    case WaveProblem::kNotPcm:
        return "not PCM";
    case WaveProblem::kBadLayout:
        return "unsupported sample layout";
    case WaveProblem::kNoData:
        return "no samples";
    }
    return "";
}

} // namespace

std::string FindSoundResource(std::string_view name) {
    EnsureEmbeddedResources();
    if (name.empty()) {
        return {};
    }
    // The length is passed because a string_view need not end in a null byte.
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + ".wav";
    const QDir folder(kSoundFolder);
    // Qt looks up resource paths with regard to case, so the folder is searched and the path
    // returned carries the entry's own spelling, not the caller's.
    for (const QString& entry : folder.entryList(QDir::Files)) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0) {
            return (QString(kSoundFolder) + '/' + entry).toStdString();
        }
    }
    return {};
}

struct ResourceSounds::Effects {
    explicit Effects(std::function<void(const std::string&)> tell)
        : notice(std::move(tell)), player([this](const std::string& why) { Notice(why); }) {}

    // Once: the reason is the same for every signal after it.
    void Notice(const std::string& why) {
        // Reads and sets the flag in one step: when the caller's thread and the player's thread
        // report together, just one of them gets past.
        if (told.exchange(true)) {
            return;
        }
        const std::string line =
            QCoreApplication::translate("Workstation",
                                        "TELVOR-Quent: звуковые сигналы не слышны (%1); обследование "
                                        "проводится без них.")
                .arg(QString::fromStdString(why))
                .toStdString();
        if (notice) {
            notice(line);
        } else {
            std::cerr << line << std::endl;
        }
    }

    std::function<void(const std::string&)> notice;
    std::atomic<bool> told{false};
    // The sounds' bytes, read from the resources once; the player reads them on its thread.
    std::map<std::string, std::shared_ptr<const QByteArray>> byResource;
    // Declared last, so it is built after the members its callback uses and destroyed before them.
    PulsePlayer player;
};

ResourceSounds::ResourceSounds(std::function<void(const std::string&)> notice)
    : effects_(std::make_unique<Effects>(std::move(notice))) {
    EnsureEmbeddedResources();
}

ResourceSounds::~ResourceSounds() = default;

void ResourceSounds::Play(std::string_view name) {
    const std::string resource = FindSoundResource(name);
    if (resource.empty()) {
        return;
    }
    // A reference into the map, so the assignment below fills the cache; a new key starts as a
    // null pointer. The key has the folder's spelling, so names that differ in case share one
    // entry.
    std::shared_ptr<const QByteArray>& bytes = effects_->byResource[resource];
    if (!bytes) {
        // Uncompressed resources are not copied: the bytes stay where the program holds them.
        bytes = std::make_shared<const QByteArray>(
            QResource(QString::fromStdString(resource)).uncompressedData());
    }
    const WaveParse wave = ParseWave(
        {reinterpret_cast<const std::uint8_t*>(bytes->constData()), static_cast<std::size_t>(bytes->size())});
    if (wave.problem != WaveProblem::kNone) {
        // The operator reads, for example, ":/sounds/ID_FINISH.wav: not PCM" as the reason.
        effects_->Notice(resource + ": " + WaveProblemText(wave.problem));
        return;
    }
    // wave.pcm holds a view into these bytes, so shared ownership of them goes along with it.
    effects_->player.Play(wave.pcm, std::string(name), bytes);
}

} // namespace telvor
