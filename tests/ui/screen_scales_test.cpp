// One examination on a screen of a given size and desktop scale: the designed area
// is 1:1 where it fits and scaled to fit where it does not, and then every control
// is on the screen, every click lands on the cell under the pointer, and the pointer
// is placed where the method means. Run once per screen, as
// `ui_screen_scales 1920x1080@1.75`: the offscreen screen and the scale are set
// before the application starts, as a desktop sets them.

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "form_harness.h"
#include "ui/designed_layout.h"
#include "ui/workstation/embedded_resources.h"

namespace telvor::testing {
namespace {

// One screen and what the form must make of it: the device size and the factor are the input, and
// the remaining values are what the tests expect.
struct ScreenRow {
    const char* name;
    int deviceWidth;
    int deviceHeight;
    const char* factor; // as the desktop writes it
    double ratio;
    // The device size divided by the ratio, without the fraction: 1920 / 1.75 = 1097.1 and 1080 /
    // 1.75 = 617.1 give 1097 x 617.
    QSize logical;
    // The designed area is 1028 x 749. The scale is the smaller of the width and height ratios,
    // but not above 1: for 1280 x 720 the width has room to spare, so the height decides, 720 /
    // 749.
    double scale;
    // Top left corner of the centred area in logical pixels. At 1920 x 1080 the spare space is 892
    // by 331, and halving it without the fraction gives 446 and 165.
    QPoint origin;
};

const ScreenRow kRows[] = {
    {"1028x749@1", 1028, 749, "1", 1.0, {1028, 749}, 1.0, {0, 0}},
    {"1920x1080@1", 1920, 1080, "1", 1.0, {1920, 1080}, 1.0, {446, 165}},
    {"1920x1080@1.5", 1920, 1080, "1.5", 1.5, {1280, 720}, 720.0 / 749, {146, 0}},
    {"1920x1080@1.75", 1920, 1080, "1.75", 1.75, {1097, 617}, 617.0 / 749, {125, 0}},
    {"1920x1080@2", 1920, 1080, "2", 2.0, {960, 540}, 540.0 / 749, {109, 0}},
    {"1280x720@1", 1280, 720, "1", 1.0, {1280, 720}, 720.0 / 749, {146, 0}},
    {"1024x600@1", 1024, 600, "1", 1.0, {1024, 600}, 600.0 / 749, {100, 0}},
    {"3840x2160@1.5", 3840, 2160, "1.5", 1.5, {2560, 1440}, 1.0, {766, 345}},
};

// Points into kRows. main sets it before any test runs, and the fixture and helpers dereference it
// without a check.
const ScreenRow* row = nullptr;

// Finds the first recorded call of that name and returns its two numbers, or nullopt if there is
// none. MoveMouseTo(0,0) is passed over, so a later move to a real position is the one found.
std::optional<QPoint> CallPoint(const std::vector<std::string>& calls, const std::string& name) {
    const std::regex pattern(name + R"(\((-?\d+),(-?\d+)\))");
    for (const std::string& call : calls) {
        std::smatch m;
        if (std::regex_match(call, m, pattern) && call != "MoveMouseTo(0,0)") {
            return QPoint(std::stoi(m[1]), std::stoi(m[2]));
        }
    }
    return std::nullopt;
}

// The logical point of the desktop that a device pixel of the pointer calls stands for.
QPoint LogicalOf(const QPoint& device) {
    // Plain division is enough because main places the screen at 0,0. The fraction is cut off, so
    // up to one logical pixel is lost: at 1.5, device x 100 becomes 66.
    return {static_cast<int>(device.x() / row->ratio), static_cast<int>(device.y() / row->ratio)};
}

// geometry() would be relative to the parent widget, so the corner is mapped to the desktop, where
// it can be compared with the screen and with other widgets.
QRect OnScreen(const QWidget* widget) {
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

class ScreenScale : public ::testing::Test {
protected:
    void SetUp() override {
        TForm1& form = h.Form();
        form.ShowMaximised();
        // Sizes and positions are read only once the window is really shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        screen = form.screen()->geometry();
        // Every expected value rests on this size, so a test stops here if the platform did not
        // take over the configured screen and factor.
        ASSERT_EQ(screen.size(), row->logical);
    }

    void ExpectOnScreen(const QWidget* widget) {
        EXPECT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
        EXPECT_TRUE(screen.contains(OnScreen(widget))) << widget->objectName().toStdString();
    }

    // GoogleTest builds the fixture anew for each test, so a test has its own form and its own
    // lists of recorded calls.
    FormHarness h{std::make_unique<FixedOperatorGate>(), false};
    QRect screen;
};

TEST_F(ScreenScale, TheAreaFitsAtOneOrIsScaledToFitAndCentred) {
    TForm1& form = h.Form();
    EXPECT_EQ(form.size(), row->logical);
    EXPECT_DOUBLE_EQ(DesignScale(&form), row->scale);
    EXPECT_DOUBLE_EQ(form.Area().scale, row->scale);
    for (const char* name : {"PaPassword", "paInstr", "paTest"}) {
        auto* panel = Named<ScreenPanel>(form, name);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->DesignOrigin(), row->origin);
    }
    // Every screen's own controls at the scale, from the one origin.
    EXPECT_EQ(Named<QGroupBox>(form, "GroupBoxUser")->geometry().topLeft(),
              row->origin + QPoint(ScaleCoordinate(303, row->scale), ScaleCoordinate(208, row->scale)));
    // The expected width is the distance between the two scaled edges, 8 and 1016. Scaling 1008 by
    // itself could round to another pixel.
    EXPECT_EQ(Named<QGroupBox>(form, "gbInstr")->width(),
              ScaleCoordinate(8 + 1008, row->scale) - ScaleCoordinate(8, row->scale));
    EXPECT_EQ(Named<QLineEdit>(form, "EditUser")->font().pixelSize(), ScaleFontPixels(16, row->scale));
    // The About box too.
    EXPECT_EQ(h.About().size(), QSize(ScaleCoordinate(298, row->scale), ScaleCoordinate(225, row->scale)));
}

TEST_F(ScreenScale, TheOperatorIsToldBeforeRegistrationWhenTheAreaIsScaledDown) {
    TForm1& form = h.Form();
    h.OpenAboutAndConfirm();
    ASSERT_EQ(form.ExamStage(), kStageRegistration);
    auto* notice = Named<QLabel>(form, "lbNotice");
    const QString said = notice->text();
    if (row->scale < 1.0) {
        EXPECT_TRUE(notice->isVisible());
        // The fraction is cut off, not rounded: 617 / 749 = 0.8237 must be announced as 82 %.
        const int percent = static_cast<int>(row->scale * 100);
        EXPECT_TRUE(said.contains(QStringLiteral("до %1 %").arg(percent))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8("размеры стимулов"))) << said.toStdString();
        ExpectOnScreen(notice);
    } else {
        EXPECT_FALSE(notice->isVisible()) << said.toStdString();
    }
    for (const char* name : {"GroupBoxUser", "GroupBoxPasswrd", "BtnEnter", "BtnExit"}) {
        ExpectOnScreen(Named<QWidget>(form, name));
    }
    // It does not stop the examination.
    h.Type(QStringLiteral("5"));
    Named<QLineEdit>(form, "EditPassword")->setFocus();
    h.Type(QString::fromUtf8("Петров П.П."));
    h.Key(Qt::Key_Return);
    EXPECT_EQ(form.ExamStage(), kStageInstruction);
}

TEST_F(ScreenScale, TheInstructionFitsAndThePointerRestsOnItsScrollBar) {
    TForm1& form = h.Form();
    h.Register(QStringLiteral("5"), QString::fromUtf8("Петров П.П."));
    ASSERT_EQ(form.ExamStage(), kStageInstruction);
    for (const char* name : {"gbInstr", "gbETask", "bbTest", "gbESum"}) {
        ExpectOnScreen(Named<QWidget>(form, name));
    }
    auto* instruction = Named<QTextEdit>(form, "mInstruction");
    QTextDocument* document = instruction->document();
    // Lets pending layout and paint work run before the line counts are read.
    instruction->viewport()->update();
    QApplication::processEvents();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        ASSERT_NE(block.layout(), nullptr);
        // A block is one paragraph, so at most one line in each means that no line of the
        // instruction wraps at this scale.
        EXPECT_LE(block.layout()->lineCount(), 1) << block.text().toStdString();
    }
    const std::optional<QPoint> device = CallPoint(h.workstation.calls, "SetCursorPos");
    ASSERT_TRUE(device.has_value());
    // The pointer call is in device pixels while widgetAt takes logical ones, so the point is
    // converted first.
    const QPoint logical = LogicalOf(*device);
    EXPECT_EQ(QApplication::widgetAt(logical), instruction->verticalScrollBar())
        << logical.x() << "," << logical.y();
    // Only where both ratio and scale are 1 do designed, logical and device pixels agree, so only
    // there can the point be compared exactly.
    if (row->ratio == 1.0 && row->scale == 1.0) {
        // The method's own point, (980, 60) of the text box's client area.
        EXPECT_EQ(*device, instruction->mapToGlobal(instruction->contentsRect().topLeft() +
                                                          QPoint(980, 60)));
    }
}

TEST_F(ScreenScale, EveryCellTheButtonAndTheStimulusPanelAreOnScreenAndClicksLandOnTheirCell) {
    TForm1& form = h.Form();
    h.Register(QStringLiteral("5"), QString::fromUtf8("Петров П.П."));
    // Discards the calls made up to registration, so that the search after the exposure does not
    // find one of them.
    h.workstation.Take();
    h.Key(Qt::Key_F1);
    ExpectOnScreen(Named<QWidget>(form, "paTask"));
    for (int k = 1; k <= kTargets; ++k) {
        ExpectOnScreen(StimulusCell(form, k));
        EXPECT_EQ(StimulusCell(form, k)->font().pixelSize(), ScaleFontPixels(120, row->scale));
    }
    h.EndExposure();

    // The answer-phase point rests where the method puts it in the answer panel.
    const std::optional<QPoint> device = CallPoint(h.workstation.Take(), "MoveMouseTo");
    ASSERT_TRUE(device.has_value());
    const QPoint inPanel = Named<QGroupBox>(form, "gbESum")->mapFromGlobal(LogicalOf(*device));
    // The screen point (505, 672) in the coordinates of gbESum, whose designed corner lies at 30,
    // 472: that gives (475, 200).
    const QPoint designed(505 - 8 - 22, 672 - 472);
    // The allowance covers the rounding to a device pixel and the cut back to a logical one. At
    // ratio 1.75 it is 2.75 logical pixels.
    EXPECT_NEAR(inPanel.x(), designed.x() * row->scale, 1.0 + row->ratio);
    EXPECT_NEAR(inPanel.y(), designed.y() * row->scale, 1.0 + row->ratio);
    // True only for the 1028x749 row, where the area starts at the screen's corner and the
    // designed point is the device point itself.
    if (row->ratio == 1.0 && row->origin == QPoint(0, 0)) {
        EXPECT_EQ(*device, QPoint(505, 672));
    }

    auto* enter = Named<QPushButton>(form, "bbEnter");
    auto* bar = Named<StatusPanels>(form, "sbInfo");
    ExpectOnScreen(enter);
    ExpectOnScreen(bar);
    ExpectOnScreen(Named<QLineEdit>(form, "edAnswer"));
    // The whole button is clear of the status bar, and both of the bar's texts fit their panels.
    EXPECT_FALSE(OnScreen(enter).intersects(OnScreen(bar)));
    const QFontMetrics barFont(bar->font());
    for (std::size_t i = 0; i < bar->Panels().size(); ++i) {
        // Measured in the bar's own font. Each text has to leave at least 4 pixels of its panel's
        // width free.
        EXPECT_LE(barFont.horizontalAdvance(bar->Panels()[i].text), bar->PanelRect(i).width() - 4)
            << i;
    }
    for (int p = 1; p <= kPanelCells; ++p) {
        ExpectOnScreen(AnswerCell(form, p));
    }
    for (int p = 1; p <= kPanelCells; ++p) {
        SCOPED_TRACE(p);
        // Cells are clicked in order and never cleared, so after the third click cells 1 to 3 must
        // be red and the rest black. A click that lands on a neighbour, or marks none, fails at
        // that very cell.
        h.ClickCell(p);
        for (int q = 1; q <= kPanelCells; ++q) {
            ASSERT_EQ(AnswerCell(form, q)->FontColor(), q <= p ? kRed : kBlack) << q;
        }
    }
    // A click on the button ends the set.
    h.ClickButton(enter);
    EXPECT_EQ(form.Exam().Record().CurrentSet, 2);
}

TEST_F(ScreenScale, TheResultsKeepTheScreen) {
    h.Register(QStringLiteral("5"), QString::fromUtf8("Петров П.П."));
    ASSERT_FALSE(h.recorder.calls.empty());
    // The reference into the vector stays valid because nothing in this test makes the recorder
    // add another call.
    const RecorderCall& registered = h.recorder.calls.front();
    ASSERT_EQ(registered.name, "Registered");
    ASSERT_TRUE(registered.data.screen.has_value());
    const ScreenRecord& s = *registered.data.screen;
    EXPECT_EQ(s.logicalWidthPx, row->logical.width());
    EXPECT_EQ(s.logicalHeightPx, row->logical.height());
    EXPECT_EQ(s.deviceWidthPx, row->deviceWidth);
    EXPECT_EQ(s.deviceHeightPx, row->deviceHeight);
    EXPECT_DOUBLE_EQ(s.devicePixelRatio, row->ratio);
    EXPECT_DOUBLE_EQ(s.areaScale, row->scale);
    // Both millimetre values are optional in the record, so they are checked before they are
    // dereferenced below.
    ASSERT_TRUE(s.physicalHeightMm.has_value());
    ASSERT_TRUE(s.digitHeightMm.has_value());
    // A bold digit is about seven tenths of the font's height.
    const double fontMm =
        ScaleFontPixels(120, row->scale) * row->ratio * *s.physicalHeightMm / row->deviceHeight;
    // fontMm turns the scaled font size into device pixels by the ratio, then into millimetres by
    // the screen's physical height over its device height. The limits of 0.6 and 0.8 leave room
    // for differences between fonts.
    EXPECT_GT(*s.digitHeightMm, 0.6 * fontMm);
    EXPECT_LT(*s.digitHeightMm, 0.8 * fontMm);
}

} // namespace
} // namespace telvor::testing

int main(int argc, char** argv) {
    using telvor::testing::kRows;
    using telvor::testing::row;
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed its own flags from argv, so the first argument left is
    // the screen's name, even when a test filter was given before it.
    const std::string wanted = argc > 1 ? argv[1] : "";
    for (const auto& candidate : kRows) {
        if (wanted == candidate.name) {
            row = &candidate;
        }
    }
    // An absent or unknown name ends with status 2, so a mistyped screen cannot pass as a
    // successful run.
    if (row == nullptr) {
        std::fprintf(stderr, "usage: %s WIDTHxHEIGHT@SCALE (one of the screens of the table)\n", argv[0]);
        return 2;
    }
    // The screen exists before the application starts, as on a desktop.
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("telvor-screen-" + std::to_string(::getpid()) + ".json");
    {
        // The process id in the file name keeps runs for different screens apart when they go in
        // parallel. Leaving this block closes the file, so its text is complete before Qt reads
        // it.
        std::ofstream out(config);
        // The size is written in device pixels, and the scale factor set below turns it into the
        // logical size. Without frame margins the maximised form can fill the screen, which the
        // tests expect.
        out << R"({"windowFrameMargins": false, "screens": [{"name": "screen", "x": 0, "y": 0, "width": )"
            << row->deviceWidth << R"(, "height": )" << row->deviceHeight
            << R"(, "logicalDpi": 96, "logicalBaseDpi": 96}]})";
    }
    // Qt reads this variable and the scale factor while the application object is being
    // constructed, so both must be set before that.
    qputenv("QT_QPA_PLATFORM",
            QByteArray("offscreen:configfile=") + QByteArray::fromStdString(config.string()));
    qputenv("QT_SCALE_FACTOR", row->factor);
    int status = 0;
    {
        // The inner block destroys the application before its configuration file is removed.
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        telvor::EnsureEmbeddedResources();
        status = RUN_ALL_TESTS();
    }
    std::filesystem::remove(config);
    return status;
}
