#pragma once
// The operator gate in front of the results: name and password, checked as the examination
// window checks them, a password hash off the window's thread.

#include <QDialog>

#include <thread>

class QLabel;
class QLineEdit;
class QPushButton;

namespace telvor {

class OperatorGate;

class OperatorLogin final : public QDialog {
    Q_OBJECT
public:
    explicit OperatorLogin(OperatorGate& gate, QWidget* parent = nullptr);
    ~OperatorLogin() override;

    bool Checking() const { return check_.joinable(); }

private:
    void TryOpen();
    void Checked(bool opened);

    OperatorGate& gate_;
    std::thread check_;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* open_ = nullptr;
};

} // namespace telvor
