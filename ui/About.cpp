/*
 * Builds a small non-modal dialog and makes its OK button the way into the form's login. The
 * constructor lays out the children at designed coordinates, and two small frame classes paint the
 * edges from the palette. OKButtonClick() hides the box and, before the instruction stage, shows
 * the form's user and password controls and hands the keyboard to them. The form is both the Qt
 * parent and the object acted on, so it has to outlive the box.
 */
#include "ui/About.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include "ui/TELVORKPUnit.h"
#include "ui/designed_layout.h"
#include "ui/glyph_button.h"
#include "ui/look.h"
#include "ui/shadow_label.h"

namespace telvor {

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A raised inner bevel inside a lowered outer one, one pixel each.
class BevelPanel : public QFrame {
public:
    explicit BevelPanel(QWidget* parent) : QFrame(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor shadow = palette().color(QPalette::Dark);
        const QColor highlight = palette().color(QPalette::Light);
        DrawFrame(painter, rect(), shadow, highlight);
        // Swapped colours turn the inner frame the other way. In a panel 281 wide the outer frame
        // runs from x 0 to 280, the inner one from 1 to 279.
        DrawFrame(painter, rect().adjusted(1, 1, -1, -1), highlight, shadow);
    }

private:
    static void DrawFrame(QPainter& painter, const QRect& r, const QColor& topLeft,
                          const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        // Drawn second, so the top right and bottom left corner pixels, which both pairs of lines
        // share, take this colour.
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
};

// One etched line along the top edge: shadow, then highlight below it.
class EtchedLine : public QFrame {
public:
    explicit EtchedLine(QWidget* parent) : QFrame(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(0, 0, width() - 1, 0);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(0, 1, width() - 1, 1);
    }
};

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Plain text keeps Qt from reading a caption as markup; zero margin and indent let the text
    // start at the label's very edge, where the layout puts it.
    label->setTextFormat(Qt::PlainText);
    label->setMargin(0);
    label->setIndent(0);
    return label;
}

// A label that sizes itself to its text and keeps its Left and Top.
void PlaceAutoSized(QLabel* label, int left, int top, Qt::Alignment alignment = Qt::AlignLeft) {
    // The horizontal part matters only for text of several lines: Label3's shorter lines are
    // centred against its longest.
    label->setAlignment(alignment | Qt::AlignTop);
    PlaceSizedToText(label, {left, top});
}

void PlaceFixed(QLabel* label, const QRect& geometry, bool wordWrap = false) {
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(wordWrap);
    PlaceDesigned(label, geometry);
}

} // namespace

TAboutBox::TAboutBox(TForm1& form)
    : QDialog(&form, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      form_(form) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(Text("О программе"));
    setWindowIcon(QIcon(QStringLiteral(":/images/MAINICON.png")));
    SetDesignedFont(this, DesignFont(Face::MsSansSerif, 8));
    SetDesignedFixedSize(this, {298, 225});
    setModal(false);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    PlaceDesigned(OKButton, {111, 196, 75, 25});
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });

    // The labels below are children of this panel, so their coordinates count from its corner:
    // WebLabel at (56, 10) lies at (64, 18) in the dialog's design.
    Panel2 = new BevelPanel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    PlaceDesigned(Panel2, {8, 8, 281, 185});

    WebLabel = new ShadowLabel(QStringLiteral("TELVOR-КП"), Panel2);
    WebLabel->setObjectName(QStringLiteral("WebLabel"));
    QFont webFont = DesignFont(Face::MsSansSerif, 8, true);
    // The shadow is a whole pixel: no smoothing to blur it.
    webFont.setStyleStrategy(QFont::NoAntialias);
    SetDesignedFont(WebLabel, webFont);
    PlaceDesigned(WebLabel, {56, 10, 185, 15});
    WebLabel->setToolTip(QStringLiteral("RX Library Web Site"));

    AppIcon = MakeLabel(Panel2, "AppIcon", QString());
    const QPixmap icon(QStringLiteral(":/images/MAINICON.png"));
    AppIcon->setPixmap(icon);
    AppIcon->setScaledContents(true);
    // A missing icon resource gives a null pixmap of size 0; 32 by 32 then keeps the label's place
    // and its tooltip.
    PlaceDesigned(AppIcon, {12, 8, icon.isNull() ? 32 : icon.width(), icon.isNull() ? 32 : icon.height()});
    AppIcon->setToolTip(QStringLiteral("Click twice here!"));

    Label1 = MakeLabel(Panel2, "Label1", QStringLiteral(" Version 2.01 "));
    PlaceAutoSized(Label1, 13, 76);
    Label2 = MakeLabel(Panel2, "Label2", Text("Copyright © 2024 TELVOR"));
    PlaceAutoSized(Label2, 13, 95);

    Bevel1 = new EtchedLine(Panel2);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    // Two pixels high, one for each line that EtchedLine paints; 5 + 271 leaves the same margin of
    // 5 on the right of the 281 wide panel.
    PlaceDesigned(Bevel1, {5, 120, 271, 2});

    Label4 = MakeLabel(Panel2, "Label4", QStringLiteral("Contact points are: "));
    PlaceFixed(Label4, {16, 128, 250, 13});
    Label5 = MakeLabel(Panel2, "Label5", QStringLiteral("WWW: www.telvor.example"));
    PlaceFixed(Label5, {16, 147, 250, 13});
    Label6 = MakeLabel(Panel2, "Label6", QStringLiteral("E-Mail: office@telvor.example"));
    PlaceFixed(Label6, {8, 164, 250, 13}, true);

    Label3 = MakeLabel(Panel2, "Label3",
                       Text("Методика диагностики процессов\nкратковременной памяти \nна числа"));
    PlaceAutoSized(Label3, 69, 28, Qt::AlignHCenter);

    OKButton->setFocus();
}

void TAboutBox::OKButtonClick() {
    hide();
    // From the test on, OK only closes the box: the examination goes on undisturbed.
    if (form_.ExamStage() >= kStageInstruction) {
        return;
    }
    form_.GroupBoxUser->show();
    form_.GroupBoxPasswrd->show();
    form_.BtnExit->show();
    form_.BtnEnter->show();
    form_.BtnEnterClick();
    // The box was the active window until it was hidden, and a widget gets the keyboard only in an
    // active window. Focus is set after BtnEnterClick(), so the caret is sent to EditUser last.
    form_.activateWindow();
    form_.EditUser->setFocus();
    // A password hash answers later: the operator types on meanwhile.
    form_.OperatorTypesDuringGateCheck();
}

// Qt's show() and hide() both come through here, so the first showing is caught however it is
// asked for, and hiding leaves placed_ alone.
void TAboutBox::setVisible(bool visible) {
    if (visible && !placed_) {
        // Centred on the screen the first time; afterwards where it was left.
        placed_ = true;
        const QScreen* target = form_.screen() != nullptr ? form_.screen() : screen();
        if (target != nullptr) {
            // The client area is centred; the frame is not known before the first showing.
            const QRect area = target->availableGeometry();
            // Subtracting 1 before halving matches the rounding of QRect::center(). On an area
            // 1920 wide from x 0 the centre is 959; a box 298 wide starts at 959 - 148 = 811 and
            // ends at 1108, with 811 pixels free on each side.
            setGeometry(QRect(area.center() - QPoint((width() - 1) / 2, (height() - 1) / 2), size()));
        }
    }
    QDialog::setVisible(visible);
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
    // Esc does not close the box; only OK and its close button do.
    if (event->key() == Qt::Key_Escape) {
        // QDialog would reject, and so hide, the box on this key. Accepting the event also stops
        // it from travelling on to the form. Other keys go to QDialog, where Enter presses the
        // default button.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace telvor
