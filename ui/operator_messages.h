#pragma once
// What the operator reads about a problem, in the operator's language. The one place where a
// problem of the core becomes words; the method's own texts never pass through here.

#include <QString>

#include "base/problem.h"

namespace telvor {

// One sentence naming what the problem concerns, the technical detail after a colon.
QString OperatorMessage(const Problem& problem);

} // namespace telvor
