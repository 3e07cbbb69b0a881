#pragma once
// The WM_SYSCOMMAND messages of the program's windows, as Qt's native event filter sees
// them in the window procedure; the default handling follows unchanged.

#include "ui/workstation/win32/win32_workstation.h"

#include <QAbstractNativeEventFilter>

namespace telvor {

class NativeSysCommands final : public SysCommandSource, public QAbstractNativeEventFilter {
public:
    ~NativeSysCommands() override;

    void Watch(Handler handler) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    Handler handler_;
    bool installed_ = false;
};

} // namespace telvor
