#pragma once
// A private home for tests of the program's settings: nothing touches the
// user's own config or documents.

#include <QString>

#include <cstdlib>
#include <string>

#include "support/storage_fixtures.h"

namespace telvor::testing {

class PrivateHome {
public:
    PrivateHome() {
        ::setenv("HOME", home_.Path().c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DOCUMENTS_DIR");
    }
    const TempFolder& Dir() const { return home_; }
    QString Q(const std::string& relative) const {
        return QString::fromStdString((home_ / relative).string());
    }

private:
    TempFolder home_;
};

} // namespace telvor::testing
