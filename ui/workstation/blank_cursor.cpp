/*
 * Adds at most one entry to Qt's stack of override cursors and takes that same one off again, so
 * cursors set elsewhere stay balanced.
 */
#include "ui/workstation/blank_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace telvor {

void BlankCursor::SetHidden(bool hidden) {
    // Without a GUI application the state is left unchanged too.
    if (hidden == hidden_ || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    if (hidden) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
    hidden_ = hidden;
}

} // namespace telvor
