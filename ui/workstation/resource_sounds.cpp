#include "ui/workstation/resource_sounds.h"

#include "ui/workstation/embedded_resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include <map>

namespace telvor {

namespace {

constexpr const char* kSoundFolder = ":/sounds";

} // namespace

std::string FindSoundResource(std::string_view name) {
    EnsureEmbeddedResources();
    if (name.empty()) {
        return {};
    }
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + ".wav";
    const QDir folder(kSoundFolder);
    for (const QString& entry : folder.entryList(QDir::Files)) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0) {
            return (QString(kSoundFolder) + '/' + entry).toStdString();
        }
    }
    return {};
}

struct ResourceSounds::Effects {
    // Owned by the application object so that none outlives it; the pointers clear
    // themselves if the application goes first.
    std::map<std::string, QPointer<QSoundEffect>> byResource;
};

ResourceSounds::ResourceSounds() : effects_(std::make_unique<Effects>()) {
    EnsureEmbeddedResources();
}

ResourceSounds::~ResourceSounds() {
    for (auto& [resource, effect] : effects_->byResource) {
        delete effect.data();
    }
}

void ResourceSounds::Play(std::string_view name) {
    QCoreApplication* app = QCoreApplication::instance();
    const std::string resource = FindSoundResource(name);
    if (app == nullptr || resource.empty()) {
        return;
    }
    QPointer<QSoundEffect>& effect = effects_->byResource[resource];
    if (effect.isNull()) {
        effect = new QSoundEffect(app);
        effect->setSource(QUrl(QString::fromStdString("qrc" + resource)));
    }
    // Loading is asynchronous; a play asked for before it ends starts when it does.
    effect->stop();
    effect->play();
}

} // namespace telvor
