// The About box: its controls, the shadowed label, where it appears, and what
// its OK, Enter, Esc and close do.

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "app/app_setup.h"
#include "form_harness.h"
#include "ui/look.h"
#include "ui/shadow_label.h"

namespace telvor::testing {
namespace {

// One expected control. Its place is relative to its parent, and a null text leaves the text
// unchecked.
struct AboutControl {
    const char* name;
    const char* parent;
    QRect geometry; // an empty size: sized to its text, only the place is fixed
    const char* text;
};

// The text of whichever kind of control this is. Other kinds give an empty string, so the caller
// needs no case of its own for them.
QString TextOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        return button->text();
    }
    if (const auto* shadow = qobject_cast<const ShadowLabel*>(widget)) {
        return shadow->Text();
    }
    return {};
}

// Each test gets a fresh harness, so a box moved or closed in one test does not affect the next.
class AboutBox : public ::testing::Test {
protected:
    TAboutBox& Box() { return h.About(); }
    void Show() {
        // Opens the box by the window menu's command, the way the program does, not by calling
        // show() on it.
        h.Form().FormSysCommand(kAboutCommand);
        // Waits for activation as well as visibility, since the window system grants it later and
        // the key tests need an active box.
        ASSERT_TRUE(WaitUntil([this] { return Box().isVisible() && Box().isActiveWindow(); }));
    }
    FormHarness h;
};

TEST_F(AboutBox, ControlsStandWhereTheMethodPutsThem) {
    EXPECT_EQ(Box().windowTitle(), QString::fromUtf8("О программе"));
    EXPECT_EQ(Box().size(), QSize(298, 225));
    // Equal limits mean that the user cannot resize the box.
    EXPECT_EQ(Box().minimumSize(), Box().maximumSize());
    EXPECT_FALSE(Box().isModal());
    // The box already exists with its final layout before anyone asks for it.
    EXPECT_FALSE(Box().isVisible());
    EXPECT_EQ(Box().font().pixelSize(), 11);
    EXPECT_EQ(Box().font().family(), FamilyFor(Face::MsSansSerif));
    // Panel2 stands at (8, 8), so Label1 at (13, 76) inside it is at (21, 84) in the box.
    const std::vector<AboutControl> controls = {
        {"OKButton", "AboutBox", {111, 196, 75, 25}, "OK"},
        {"Panel2", "AboutBox", {8, 8, 281, 185}, nullptr},
        {"WebLabel", "Panel2", {56, 10, 185, 15}, "TELVOR-КП"},
        {"AppIcon", "Panel2", {12, 8, 32, 32}, nullptr},
        {"Label1", "Panel2", {13, 76, 0, 0}, " Version 2.01 "},
        {"Label2", "Panel2", {13, 95, 0, 0}, nullptr},
        {"Bevel1", "Panel2", {5, 120, 271, 2}, nullptr},
        {"Label4", "Panel2", {16, 128, 250, 13}, "Contact points are: "},
        {"Label5", "Panel2", {16, 147, 250, 13}, nullptr},
        {"Label6", "Panel2", {8, 164, 250, 13}, nullptr},
        {"Label3",
         "Panel2",
         {69, 28, 0, 0},
         "Методика диагностики процессов\nкратковременной памяти \nна числа"},
    };
    for (const AboutControl& c : controls) {
        SCOPED_TRACE(c.name);
        const auto* widget = Box().findChild<QWidget*>(QString::fromLatin1(c.name));
        // Stops the test here, because the checks below use the pointer.
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(c.parent));
        EXPECT_EQ(widget->pos(), c.geometry.topLeft());
        // A size with a zero side counts as empty, which marks the labels that fit their text.
        if (!c.geometry.size().isEmpty()) {
            EXPECT_EQ(widget->size(), c.geometry.size());
        } else {
            // The expected size follows from the label's own font, so it holds whatever font the
            // machine supplies: the widest line by the number of lines. Label3 has three lines and
            // must be three font heights tall.
            const QFontMetrics metrics(widget->font());
            const QStringList lines = TextOf(widget).split(QLatin1Char('\n'));
            int width = 0;
            for (const QString& line : lines) {
                width = std::max(width, metrics.horizontalAdvance(line));
            }
            EXPECT_EQ(widget->size(), QSize(width, metrics.height() * static_cast<int>(lines.size())));
        }
        if (c.text != nullptr) {
            EXPECT_EQ(TextOf(widget), QString::fromUtf8(c.text));
        }
    }
    // Only the prefixes are fixed here; the rest of these two texts is left open.
    EXPECT_TRUE(Box().Label5->text().startsWith(QStringLiteral("WWW: ")));
    EXPECT_TRUE(Box().Label6->text().startsWith(QStringLiteral("E-Mail: ")));
    EXPECT_TRUE(Box().Label6->wordWrap());
    for (const QLabel* centred : {Box().Label3, Box().Label4, Box().Label5, Box().Label6}) {
        EXPECT_EQ(centred->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
    EXPECT_TRUE(Box().WebLabel->font().bold());
    EXPECT_TRUE(Box().OKButton->isDefault());
    EXPECT_FALSE(Box().AppIcon->pixmap().isNull());
}

TEST_F(AboutBox, TooltipsAreTheirOwn) {
    EXPECT_EQ(Box().WebLabel->toolTip(), QStringLiteral("RX Library Web Site"));
    EXPECT_EQ(Box().AppIcon->toolTip(), QStringLiteral("Click twice here!"));
}

TEST_F(AboutBox, WebLabelDrawsItsShadowOnePixelRightAndDown) {
    ShadowLabel* label = Box().WebLabel;
    // Draws the label into an image, so the check reads real pixels and does not depend on what
    // the screen shows.
    const QImage image = label->grab().toImage();
    const QColor ink = label->palette().color(QPalette::WindowText);
    const QColor shadow = label->ShadowColor();
    // The loop tells strokes from shadow by exact colour, so the shadow must differ from both the
    // ink and the background.
    ASSERT_NE(ink, shadow);
    ASSERT_NE(shadow, label->palette().color(QPalette::Window));
    int inkPixels = 0;
    int shadowPixels = 0;
    // Stops one short of the last row and column so that the pixel below right is still inside the
    // image.
    for (int y = 0; y + 1 < image.height(); ++y) {
        for (int x = 0; x + 1 < image.width(); ++x) {
            const QColor here = image.pixelColor(x, y);
            // Ink at (10, 5) allows only ink or shadow at (11, 6), and shadow at (11, 6) demands
            // ink at (10, 5). Pixels of any other colour are passed over.
            if (here == ink) {
                ++inkPixels;
                // Below right of every stroke: the stroke itself or its shadow.
                const QColor lowerRight = image.pixelColor(x + 1, y + 1);
                EXPECT_TRUE(lowerRight == ink || lowerRight == shadow) << x << "," << y;
            } else if (here == shadow) {
                ++shadowPixels;
                // A shadow pixel has the stroke one pixel up and left.
                EXPECT_EQ(image.pixelColor(x - 1 < 0 ? 0 : x - 1, y - 1 < 0 ? 0 : y - 1), ink)
                    << x << "," << y;
            }
        }
    }
    // Without these minimums a blank image would pass, as the loop would have nothing to check.
    EXPECT_GT(inkPixels, 20);
    EXPECT_GT(shadowPixels, 5);
}

TEST_F(AboutBox, FirstShowingIsCentredLaterOnesWhereItWasLeft) {
    Show();
    const QRect area = Box().screen()->availableGeometry();
    // One pixel of tolerance, because halving an odd difference in size has to round.
    EXPECT_LE(std::abs(Box().geometry().center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(Box().geometry().center().y() - area.center().y()), 1);
    // Away from the centre in both directions, so that centring the box a second time would show.
    const QPoint moved = Box().pos() + QPoint(37, -21);
    Box().move(moved);
    Box().close();
    Show();
    // Closing and showing again must keep the place; only the first showing centres the box.
    EXPECT_EQ(Box().pos(), moved);
    // Asking again while it is open changes nothing.
    h.Form().FormSysCommand(kAboutCommand);
    EXPECT_EQ(Box().pos(), moved);
    EXPECT_TRUE(Box().isVisible());
}

TEST_F(AboutBox, EnterInTheBoxIsItsOk) {
    Show();
    // Sent to the window and not to the button, so it also tests that Enter finds its way to OK.
    QTest::keyClick(Box().windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(Box().isVisible());
    // OK does more than close the box: it moves the main window on to registration and shows the
    // user's group.
    EXPECT_EQ(h.Form().ExamStage(), kStageRegistration);
    EXPECT_FALSE(Named<QGroupBox>(h.Form(), "GroupBoxUser")->isHidden());
    // The main window becomes active only after the window system's events arrive, so this is
    // waited for before the focus is checked.
    EXPECT_TRUE(WaitUntil([this] { return h.Form().isActiveWindow(); }));
    EXPECT_EQ(QApplication::focusWidget(), Named<QLineEdit>(h.Form(), "EditUser"));
}

// A plain QDialog closes on Esc; this box must stay open, and the main window must stay at its
// start stage.
TEST_F(AboutBox, EscAndTheIconsDoubleClickDoNothing) {
    Show();
    QTest::keyClick(Box().windowHandle(), Qt::Key_Escape);
    // The click goes to the window, so the icon's centre is converted to the box's coordinates.
    QTest::mouseDClick(Box().windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       Box().AppIcon->mapTo(&Box(), Box().AppIcon->rect().center()));
    EXPECT_TRUE(Box().isVisible());
    EXPECT_EQ(h.Form().ExamStage(), kStageStart);
    EXPECT_TRUE(Named<QGroupBox>(h.Form(), "GroupBoxUser")->isHidden());
}

// Unlike OK, closing does not lead on to registration: the user's group stays hidden.
TEST_F(AboutBox, ItsCloseOnlyHidesIt) {
    Show();
    Box().close();
    EXPECT_FALSE(Box().isVisible());
    EXPECT_TRUE(Named<QGroupBox>(h.Form(), "GroupBoxUser")->isHidden());
    EXPECT_TRUE(h.Form().isVisible());
}

// The box is not modal, so a whole step of the examination must run behind it: the test starts,
// the exposure ends and the key handler is attached, with the box still open.
TEST_F(AboutBox, MainWindowStaysLiveWhileTheBoxIsOpen) {
    // Registers first, so that the test can be started from the main window while the box is open.
    h.Register(QStringLiteral("1"), QStringLiteral("A"));
    Show();
    h.Form().bbTestClick();
    EXPECT_EQ(h.Form().ExamStage(), kStageTest);
    h.EndExposure();
    EXPECT_TRUE(h.Form().KeyHandlerAttached());
    EXPECT_TRUE(Box().isVisible());
}

TEST(ProgramSetUp, ApplicationTitleIsTheProgramsName) {
    // Uses the application object that the test program's main() created before running the tests.
    SetUpApplication(*qApp);
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("TELVOR-Quent"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

} // namespace
} // namespace telvor::testing
