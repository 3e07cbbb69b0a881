#include "ui/workstation/embedded_resources.h"

#include <QtCore/QtGlobal>
#include <QtCore/qresource.h>

#include <mutex>

// Q_INIT_RESOURCE declares the registration function at the scope it is used in,
// so it has to run outside any namespace.
static void RegisterTelvorResources() {
    Q_INIT_RESOURCE(resources);
}

namespace telvor {

void EnsureEmbeddedResources() {
    static std::once_flag once;
    std::call_once(once, RegisterTelvorResources);
}

} // namespace telvor
