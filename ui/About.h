#pragma once
// The About box: names the product and the method, gives the version and the
// maker's contact labels. Its OK is the operator's way into the entry screen.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace telvor {

class ShadowLabel;
class TForm1;

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(TForm1& form);

    void OKButtonClick();

    QPushButton* OKButton = nullptr;
    QFrame* Panel2 = nullptr;
    ShadowLabel* WebLabel = nullptr;
    QLabel* AppIcon = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;

    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TForm1& form_;
    bool placed_ = false;
};

} // namespace telvor
