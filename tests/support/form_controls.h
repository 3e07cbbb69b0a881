#pragma once
// The main window's controls as the tests reach them: by their object names, which are
// the method's names for them.

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include "ui/static_text.h"

namespace telvor::testing {

// The control `name` of `form`, of the kind it is; a missing one fails the test.
template <class W> W* Named(const QWidget& form, const char* name) {
    W* control = form.findChild<W*>(QString::fromLatin1(name));
    if (control == nullptr) {
        ADD_FAILURE() << "no control named " << name;
    }
    return control;
}

// Text cells are created at registration: before that there are none.
inline StaticText* AnswerCell(const QWidget& form, int p) {
    return form.findChild<StaticText*>(QStringLiteral("AnswerCells[%1]").arg(p));
}

inline StaticText* StimulusCell(const QWidget& form, int k) {
    return form.findChild<StaticText*>(QStringLiteral("StimulusCells[%1]").arg(k));
}

} // namespace telvor::testing
