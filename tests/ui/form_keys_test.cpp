// Keys and the entry screen: the routing by stage, the operator gate, the
// registration, the notices, and that no covered control answers a key.

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include <variant>

#include "form_harness.h"
#include "results/results_file.h"
#include "support/case_name.h"
#include "ui/exposure_timer.h"

namespace telvor::testing {
namespace {

const QString kCode = QStringLiteral("417");
const QString kName = QString::fromUtf8("Тестов Т.Т.");

// --- the routing table ------------------------------------------------------------

enum class Where { BlankStart, Gate, Registration, Instruction, Exposure, AnswerPhase, Finished };

// Accepts a single pair of texts. The empty entry that the About box's OK submits is therefore
// refused, which keeps a test at the operator's entry with its fields revealed.
class RefusingGate final : public OperatorGate {
public:
    bool Check(const std::string& user, const std::string& password) override {
        return user == "оператор" && password == "секрет";
    }
};

// Brings a new window to the wanted place by the steps a user would take. The later places share
// one path and leave it at different points, so a change to an early step moves all the places
// after it.
std::unique_ptr<FormHarness> Reach(Where where) {
    auto h =
        std::make_unique<FormHarness>(where == Where::Gate ? std::unique_ptr<OperatorGate>(new RefusingGate)
                                                           : std::make_unique<FixedOperatorGate>());
    switch (where) {
    case Where::BlankStart:
        break;
    case Where::Gate:
    case Where::Registration:
        // Gate and Registration take the same step and differ only in the gate chosen above:
        // RefusingGate turns the empty entry down and the form stays at stage 0, FixedOperatorGate
        // lets it through to stage 1.
        h->OpenAboutAndConfirm();
        break;
    case Where::Instruction:
    case Where::Exposure:
    case Where::AnswerPhase:
    case Where::Finished:
        h->Register(kCode, kName);
        if (where == Where::Instruction) {
            break;
        }
        h->Key(Qt::Key_F1);
        if (where == Where::Exposure) {
            break;
        }
        h->EndExposure();
        if (where == Where::AnswerPhase) {
            break;
        }
        // Each Enter finishes set n, and except after the last one the next exposure begins and
        // must be ended before Enter acts again. With five sets that is five Enters and four ticks
        // here, the first tick having come before the loop.
        for (int n = 1; n <= kSets; ++n) {
            h->Key(Qt::Key_Return);
            if (n < kSets) {
                h->EndExposure();
            }
        }
        break;
    }
    return h;
}

struct Routing {
    const char* name;
    Where where;
    Qt::Key key;
    int stage;        // ExamStage afterwards
    bool closed;      // the window closed, the program ends
    std::size_t sets; // sets finished afterwards
    // Lines of the report afterwards; when the window closed, those of the report handed over with
    // the Closing call.
    std::size_t reportLines;
};

class KeyRouting : public ::testing::TestWithParam<Routing> {};

TEST_P(KeyRouting, KeyActsAsTheTableSays) {
    const Routing& r = GetParam();
    std::unique_ptr<FormHarness> h = Reach(r.where);
    h->Key(r.key);
    TForm1& form = h->Form();
    EXPECT_EQ(form.ExamStage(), r.stage);
    EXPECT_EQ(!form.isVisible(), r.closed);
    // The name check comes after the empty check because back() on an empty list is undefined. A
    // row that must stay open also fails here if the recorder was told of a closing while the
    // window remained visible.
    EXPECT_EQ(!h->recorder.calls.empty() && h->recorder.calls.back().name == "Closing", r.closed);
    EXPECT_EQ(form.Exam().Saved().sets.size(), r.sets);
    EXPECT_EQ(r.closed ? h->recorder.calls.back().report.size() : form.Exam().Report().size(), r.reportLines);
    // On the blank screen an unchanged stage is not proof enough: a key could still have revealed
    // the entry fields or created the cells, so both are looked at directly.
    if (r.where == Where::BlankStart) {
        EXPECT_TRUE(Named<QGroupBox>(form, "GroupBoxUser")->isHidden());
        EXPECT_EQ(AnswerCell(form, 1), nullptr);
    }
}

// Three keys are crossed with the seven places. Escape closes at stages 0 and 1 only. The report
// grows from 0 lines to 4 at registration, to 6 when F1 starts the test and to 80 at the end;
// AnswerEnter shows that a finished set raises the set count to 1 but leaves the report at 6
// lines.
INSTANTIATE_TEST_SUITE_P(
    EveryStage, KeyRouting,
    ::testing::Values(Routing{"BlankStartEnter", Where::BlankStart, Qt::Key_Return, 0, false, 0, 0},
                      Routing{"BlankStartEsc", Where::BlankStart, Qt::Key_Escape, 0, true, 0, 0},
                      Routing{"BlankStartF1", Where::BlankStart, Qt::Key_F1, 0, false, 0, 0},
                      Routing{"GateEnter", Where::Gate, Qt::Key_Return, 0, false, 0, 0},
                      Routing{"GateEsc", Where::Gate, Qt::Key_Escape, 0, true, 0, 0},
                      Routing{"GateF1", Where::Gate, Qt::Key_F1, 0, false, 0, 0},
                      Routing{"RegistrationEnter", Where::Registration, Qt::Key_Return, 1, false, 0, 0},
                      Routing{"RegistrationEsc", Where::Registration, Qt::Key_Escape, 1, true, 0, 0},
                      Routing{"RegistrationF1", Where::Registration, Qt::Key_F1, 1, false, 0, 0},
                      Routing{"InstructionEnter", Where::Instruction, Qt::Key_Return, 2, false, 0, 4},
                      Routing{"InstructionEsc", Where::Instruction, Qt::Key_Escape, 2, false, 0, 4},
                      Routing{"InstructionF1", Where::Instruction, Qt::Key_F1, 3, false, 0, 6},
                      Routing{"ExposureEnter", Where::Exposure, Qt::Key_Return, 3, false, 0, 6},
                      Routing{"ExposureEsc", Where::Exposure, Qt::Key_Escape, 3, false, 0, 6},
                      Routing{"ExposureF1", Where::Exposure, Qt::Key_F1, 3, false, 0, 6},
                      Routing{"AnswerEnter", Where::AnswerPhase, Qt::Key_Return, 3, false, 1, 6},
                      Routing{"AnswerEsc", Where::AnswerPhase, Qt::Key_Escape, 3, false, 0, 6},
                      Routing{"AnswerF1", Where::AnswerPhase, Qt::Key_F1, 3, false, 0, 6},
                      Routing{"FinishedEnter", Where::Finished, Qt::Key_Return, 4, false, 5, 80},
                      Routing{"FinishedEsc", Where::Finished, Qt::Key_Escape, 4, false, 5, 80},
                      Routing{"FinishedF1", Where::Finished, Qt::Key_F1, 4, false, 5, 80}),
    testing::CaseName());

TEST(KeyRoutingDuringExposure, NoKeyActsUntilTheTick) {
    FormHarness h;
    h.Register(kCode, kName);
    h.Key(Qt::Key_F1);
    // Qt gives the main Enter and the keypad's Enter different codes, Key_Return and Key_Enter, so
    // both are tried. The timer and the empty set list are checked after all five keys, so an
    // effect of one of them would still show at the end.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_F1, Qt::Key_Space}) {
        h.Key(key);
    }
    EXPECT_TRUE(Named<ExposureTimer>(h.Form(), "Timer")->IsActive());
    EXPECT_TRUE(h.Form().Exam().Saved().sets.empty());
    h.EndExposure();
    // The keypad's Enter is Enter too.
    h.Key(Qt::Key_Enter);
    EXPECT_EQ(h.Form().Exam().Saved().sets.size(), 1u);
}

// --- the operator gate ----------------------------------------------------------------

struct GateCase {
    const char* name;
    bool customGate; // settings "оператор" / "секрет", else both empty
    const char* user;
    // Put into the password field before the OK, like the user text, so the OK's own check already
    // works on it.
    const char* password;
    bool passes;
};

class OperatorGateTable : public ::testing::TestWithParam<GateCase> {};

TEST_P(OperatorGateTable, ComparesBothFieldsExactly) {
    const GateCase& c = GetParam();
    // The conditional needs one common type for its branches, so the custom gate is wrapped as a
    // pointer to the base and the default one converts to it.
    FormHarness h(c.customGate ? std::unique_ptr<OperatorGate>(new RefusingGate)
                               : std::make_unique<FixedOperatorGate>());
    TForm1& form = h.Form();
    // What was typed in the fields before the OK revealed them.
    Named<QLineEdit>(form, "EditUser")->setText(QString::fromUtf8(c.user));
    Named<QLineEdit>(form, "EditPassword")->setText(QString::fromUtf8(c.password));
    // Empties the list of calls made while the window started, so the Take after the OK returns
    // only what the gate's answer caused.
    h.workstation.Take();
    h.OpenAboutAndConfirm();
    if (c.passes) {
        EXPECT_EQ(form.ExamStage(), kStageRegistration);
        // An opened gate reuses the same two fields for the subject. They must be emptied and the
        // second one unmasked, or the operator's entry would stand as the code and the name would
        // be typed blind.
        EXPECT_TRUE(form.Exam().Record().RegistrationMode);
        EXPECT_TRUE(Named<QLineEdit>(form, "EditUser")->text().isEmpty());
        EXPECT_TRUE(Named<QLineEdit>(form, "EditPassword")->text().isEmpty());
        EXPECT_EQ(Named<QLineEdit>(form, "EditPassword")->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(FocusName(form), QStringLiteral("EditUser"));
        EXPECT_EQ(Named<QGroupBox>(form, "GroupBoxUser")->title(),
                  QString::fromUtf8("Введите код обследуемого"));
        EXPECT_EQ(Named<QGroupBox>(form, "GroupBoxPasswrd")->title(),
                  QString::fromUtf8("Введите Фамилию И.О. обследуемого"));
        // Opening the gate makes exactly one workstation call, the choice of keyboard layout; a
        // refusal makes none.
        EXPECT_EQ(h.workstation.Take(), std::vector<std::string>({"SelectKeyboardLayout(00000419)"}));
    } else {
        EXPECT_EQ(form.ExamStage(), kStageStart);
        EXPECT_FALSE(form.Exam().Record().RegistrationMode);
        // A refusal keeps the user name for another try and clears only the password, which stays
        // masked.
        EXPECT_EQ(Named<QLineEdit>(form, "EditUser")->text(), QString::fromUtf8(c.user));
        EXPECT_TRUE(Named<QLineEdit>(form, "EditPassword")->text().isEmpty());
        EXPECT_EQ(Named<QLineEdit>(form, "EditPassword")->echoMode(), QLineEdit::Password);
        // The OK puts the focus into the user field after the refusal.
        EXPECT_EQ(FocusName(form), QStringLiteral("EditUser"));
        EXPECT_EQ(Named<QGroupBox>(form, "GroupBoxUser")->title(),
                  QString::fromUtf8("Введите имя пользователя"));
        EXPECT_EQ(Named<QGroupBox>(form, "GroupBoxPasswrd")->title(), QString::fromUtf8("Введите пароль"));
        EXPECT_TRUE(h.workstation.Take().empty());
    }
}

// The comparison neither trims nor folds case: with empty settings a single space is already a
// wrong user, and \"Оператор\" does not match \"оператор\". CustomEmpty shows that the empty entry
// opens only a gate whose settings are empty too.
INSTANTIATE_TEST_SUITE_P(Settings, OperatorGateTable,
                         ::testing::Values(GateCase{"DefaultEmpty", false, "", "", true},
                                           GateCase{"DefaultUserTyped", false, "a", "", false},
                                           GateCase{"DefaultCyrillicPassword", false, "", "б", false},
                                           GateCase{"DefaultSpaceCountsAsFilled", false, " ", "", false},
                                           GateCase{"CustomExact", true, "оператор", "секрет", true},
                                           GateCase{"CustomPasswordShort", true, "оператор", "секре", false},
                                           GateCase{"CustomCaseDiffers", true, "Оператор", "секрет", false},
                                           GateCase{"CustomEmpty", true, "", "", false}),
                         testing::CaseName());

TEST(OperatorGateTyping, WrongThenRightSettingsByKeyboard) {
    FormHarness h(std::unique_ptr<OperatorGate>(new RefusingGate));
    TForm1& form = h.Form();
    // The OK submits the empty entry, which this gate refuses, and leaves the focus in the user
    // field, where the typing below begins.
    h.OpenAboutAndConfirm();
    h.Type(QString::fromUtf8("оператор"));
    h.Key(Qt::Key_Tab);
    h.Type(QString::fromUtf8("секрт"));
    // Five letters were typed, one short of the password, so five masking characters show.
    EXPECT_EQ(Named<QLineEdit>(form, "EditPassword")->displayText(), QStringLiteral("*****"));
    h.Key(Qt::Key_Return);
    EXPECT_EQ(form.ExamStage(), kStageStart);
    EXPECT_EQ(Named<QLineEdit>(form, "EditUser")->text(), QString::fromUtf8("оператор"));
    EXPECT_TRUE(Named<QLineEdit>(form, "EditPassword")->text().isEmpty());
    EXPECT_EQ(FocusName(form), QStringLiteral("EditPassword"));
    // The password is typed without selecting or deleting anything. That works only because the
    // refusal emptied the field and put the focus there; otherwise the second try would be
    // appended to the first or land in the user field.
    h.Type(QString::fromUtf8("секрет"));
    h.Key(Qt::Key_Return);
    EXPECT_EQ(form.ExamStage(), kStageRegistration);
    EXPECT_EQ(FocusName(form), QStringLiteral("EditUser"));
}

// A gate as slow as a password hash, held by the test until it lets the answer go.
class HeldGate final : public OperatorGate {
public:
    // Called on the form's checking thread. It notes the attempt first, so that a test can see the
    // check has begun, and then blocks until Answer supplies a result.
    bool Check(const std::string& user, const std::string& password) override {
        std::unique_lock lock(mutex_);
        checks_.push_back({user, password, std::this_thread::get_id()});
        // Waiting releases the mutex, so the test can call Checks, Entry and Answer meanwhile. The
        // predicate covers an answer given before the wait began as well as a wake-up without one.
        released_.wait(lock, [this] { return answer_.has_value(); });
        const bool opened = *answer_;
        // The answer is used up, so the next check blocks until it gets its own.
        answer_.reset();
        return opened;
    }
    // With this gate the form checks on another thread and reports GateChecking meanwhile. The
    // tests with the other gates expect the answer to be acted on as soon as the key or click has
    // been handled.
    bool CheckIsSlow() const override { return true; }

    std::size_t Checks() {
        std::lock_guard lock(mutex_);
        return checks_.size();
    }
    std::thread::id CheckThread() {
        // The list is written by the checking thread, hence the lock. It must not be empty, so a
        // test waits for Checks() to reach the number it expects before asking.
        std::lock_guard lock(mutex_);
        return checks_.back().thread;
    }
    // The user and password of the last check asked for.
    std::pair<std::string, std::string> Entry() {
        std::lock_guard lock(mutex_);
        return {checks_.back().user, checks_.back().password};
    }
    // Holds one answer at a time: a second call before a check has taken the first replaces it.
    // Each check that was started needs an answer, or its thread stays blocked in Check.
    void Answer(bool opened) {
        std::lock_guard lock(mutex_);
        answer_ = opened;
        released_.notify_all();
    }

private:
    struct Attempt {
        std::string user;
        std::string password;
        std::thread::id thread;
    };
    std::mutex mutex_;
    std::condition_variable released_;
    std::vector<Attempt> checks_;
    std::optional<bool> answer_;
};

// The real window with a gate as slow as a password hash.
class SlowOperatorGate : public ::testing::Test {
protected:
    // The About box's OK, and the refusal of its own check of the empty entry.
    void PastTheOksCheck() {
        h.OpenAboutAndConfirm();
        // A failed ASSERT leaves only this helper, not the test that called it, so the callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(WaitUntil([&] { return gate.Checks() == 1; }));
        gate.Answer(false);
        // The answer travels from the checking thread back to the window, so the refusal has been
        // handled only once GateChecking is false; what is typed before that counts as typed
        // during the check.
        ASSERT_TRUE(WaitUntil([&] { return !form.GateChecking(); }));
    }
    // Expects the focus in the user field and moves on by Tab. It sends no Enter, so the caller
    // decides when the entry is submitted.
    void TypeTheOperator(const char* password) {
        h.Type(QString::fromUtf8("оператор"));
        h.Key(Qt::Key_Tab);
        h.Type(QString::fromUtf8(password));
    }

    std::unique_ptr<HeldGate> owned = std::make_unique<HeldGate>();
    // These members depend on their order. The reference is taken before the pointer moves into
    // the harness and stays good afterwards, because the move hands over ownership and not the
    // object; the owned pointer itself is null from then on.
    HeldGate& gate = *owned;
    FormHarness h{std::move(owned)};
    TForm1& form = h.Form();
};

TEST_F(SlowOperatorGate, IsCheckedOffTheWindowsThreadWhileTheWindowAnswers) {
    ASSERT_NO_FATAL_FAILURE(PastTheOksCheck());
    TypeTheOperator("секрет");
    h.Key(Qt::Key_Return);
    // The first check was the OK's, so the Enter's is number two. Waiting for the count also makes
    // sure that CheckThread reads this attempt and not the earlier one.
    ASSERT_TRUE(WaitUntil([&] { return gate.Checks() == 2; }));
    EXPECT_NE(gate.CheckThread(), std::this_thread::get_id());
    EXPECT_TRUE(form.GateChecking());
    // The window goes on handling events while the check runs.
    bool timerRan = false;
    // A zero timer fires from the window thread's event loop. If the check blocked that thread,
    // the flag would never be set.
    QTimer::singleShot(0, &form, [&] { timerRan = true; });
    ASSERT_TRUE(WaitUntil([&] { return timerRan; }));
    // The check is still held here, so the button must be disabled and the stage unchanged; after
    // the refusal below the button works again.
    EXPECT_FALSE(Named<QPushButton>(form, "BtnEnter")->isEnabled());
    EXPECT_EQ(form.ExamStage(), kStageStart);

    gate.Answer(false);
    ASSERT_TRUE(WaitUntil([&] { return !form.GateChecking(); }));
    EXPECT_EQ(gate.Checks(), 2u);
    EXPECT_EQ(form.ExamStage(), kStageStart);
    EXPECT_TRUE(Named<QLineEdit>(form, "EditPassword")->text().isEmpty());
    EXPECT_EQ(FocusName(form), QStringLiteral("EditPassword"));
    EXPECT_TRUE(Named<QPushButton>(form, "BtnEnter")->isEnabled());

    // The form must be ready for another try after a refusal: the password field is empty and
    // focused, so typing the password and Enter starts a third check with the user name kept from
    // before.
    h.Type(QString::fromUtf8("секрет"));
    h.Key(Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return gate.Checks() == 3; }));
    gate.Answer(true);
    ASSERT_TRUE(WaitUntil([&] { return form.ExamStage() == kStageRegistration; }));
    EXPECT_FALSE(form.GateChecking());
    EXPECT_EQ(FocusName(form), QStringLiteral("EditUser"));
    EXPECT_TRUE(Named<QLineEdit>(form, "EditUser")->text().isEmpty());
}

// The operator types at once after the About box's OK, while its own check of the empty
// entry runs: every key lands in the field it was typed into, and an Enter is acted on
// when that check answers, on the fields as they then stand.
struct TypeAheadCase {
    const char* name;
    bool enter;           // the entry ends with Enter during the OK's check
    const char* password; // typed after the Tab
};

// The fixture already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class GateTypeAheadTest : public SlowOperatorGate, public ::testing::WithParamInterface<TypeAheadCase> {};

TEST_P(GateTypeAheadTest, NoKeyTypedDuringTheOksCheckIsLost) {
    const TypeAheadCase& c = GetParam();
    h.OpenAboutAndConfirm();
    ASSERT_TRUE(WaitUntil([&] { return gate.Checks() == 1; }));
    // The OK's check is still held at this point, so all these keys arrive while it runs.
    TypeTheOperator(c.password);
    if (c.enter) {
        h.Key(Qt::Key_Return);
    }
    // The texts stand in the fields before the answer comes: only keys after an Enter are held
    // back, not keys typed during the OK's own check.
    EXPECT_EQ(Named<QLineEdit>(form, "EditUser")->text(), QString::fromUtf8("оператор"));
    EXPECT_EQ(Named<QLineEdit>(form, "EditPassword")->text(), QString::fromUtf8(c.password));
    gate.Answer(false);
    // What to wait for depends on the row. With an early Enter the refusal leads straight to a
    // second check, which this gate holds, so GateChecking stays true and only the count can tell.
    // Without one the count stays at 1 and the check must be over.
    ASSERT_TRUE(
        WaitUntil([&] { return gate.Checks() == (c.enter ? 2u : 1u) && (c.enter || !form.GateChecking()); }));
    // The refusal of the empty entry takes nothing the operator typed since, nor the focus.
    EXPECT_EQ(Named<QLineEdit>(form, "EditUser")->text(), QString::fromUtf8("оператор"));
    EXPECT_EQ(Named<QLineEdit>(form, "EditPassword")->text(), QString::fromUtf8(c.password));
    EXPECT_EQ(FocusName(form), QStringLiteral("EditPassword"));
    if (!c.enter) {
        // The rest of the password is added where the cursor was left: \"сек\" and \"рет\" make
        // \"секрет\". A field cleared by the late refusal would submit only \"рет\".
        h.Type(QString::fromUtf8("рет"));
        h.Key(Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] { return gate.Checks() == 2; }));
    }
    // The second check must get the whole entry as it stands now, not the empty one that the OK
    // submitted.
    EXPECT_EQ(gate.Entry(), (std::pair<std::string, std::string>{"оператор", "секрет"}));
    gate.Answer(true);
    ASSERT_TRUE(WaitUntil([&] { return form.ExamStage() == kStageRegistration; }));
    EXPECT_EQ(FocusName(form), QStringLiteral("EditUser"));
}

INSTANTIATE_TEST_SUITE_P(Gate, GateTypeAheadTest,
                         ::testing::Values(TypeAheadCase{"EnterAtOnce", true, "секрет"},
                                           TypeAheadCase{"EnterAfterTheAnswer", false, "сек"}),
                         testing::CaseName());

// Keys typed after the operator's Enter wait for its answer and are then handled as if it
// had come at once: on the opened gate they are the subject's code and name.
TEST_F(SlowOperatorGate, KeysAfterAnEnterWaitForItsAnswer) {
    ASSERT_NO_FATAL_FAILURE(PastTheOksCheck());
    TypeTheOperator("секрет");
    h.Key(Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return gate.Checks() == 2; }));
    // The second check is held, so these keys come after an Enter that has no answer yet.
    h.Type(QStringLiteral("417"));
    h.Key(Qt::Key_Tab);
    h.Type(QString::fromUtf8("Тестов Т.Т."));
    // The operator's password is still alone in its field: the waiting keys have touched neither
    // the texts nor the focus.
    EXPECT_EQ(Named<QLineEdit>(form, "EditPassword")->text(), QString::fromUtf8("секрет"));
    gate.Answer(true);
    ASSERT_TRUE(WaitUntil([&] { return form.ExamStage() == kStageRegistration; }));
    // Once the gate opened, the fields were emptied and the waiting keys played in order: the
    // code, the Tab to the second field, then the name. Played before the emptying, they would
    // have been lost with the operator's texts.
    EXPECT_EQ(Named<QLineEdit>(form, "EditUser")->text(), QStringLiteral("417"));
    EXPECT_EQ(Named<QLineEdit>(form, "EditPassword")->text(), QString::fromUtf8("Тестов Т.Т."));
    EXPECT_EQ(FocusName(form), QStringLiteral("EditPassword"));
    // The keys that waited held no Enter, so they must not lead to another check.
    EXPECT_EQ(gate.Checks(), 2u);
}

// The OK's last step puts the focus into the user field, also when the gate answers later:
// the operator then types the name where the method expects it, not into the password.
TEST_F(SlowOperatorGate, RefusalAfterTheAboutBoxsOkLeavesTheFocusInTheUserField) {
    ASSERT_NO_FATAL_FAILURE(PastTheOksCheck());
    EXPECT_EQ(form.ExamStage(), kStageStart);
    EXPECT_EQ(FocusName(form), QStringLiteral("EditUser"));

    // A refusal after Enter on the entry screen focuses the password field, as with a quick gate.
    h.Type(QString::fromUtf8("оператор"));
    // Only the user name is filled in, so the entry is refused. The focus then goes to the
    // password field, unlike after the OK's refusal just above.
    h.Key(Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return gate.Checks() == 2; }));
    gate.Answer(false);
    ASSERT_TRUE(WaitUntil([&] { return !form.GateChecking(); }));
    EXPECT_EQ(Named<QLineEdit>(form, "EditUser")->text(), QString::fromUtf8("оператор"));
    EXPECT_EQ(FocusName(form), QStringLiteral("EditPassword"));
}

TEST_F(SlowOperatorGate, ClosingDuringTheCheckDropsItsAnswer) {
    h.OpenAboutAndConfirm();
    // This Enter comes while the OK's check runs and has to wait for it, so the count stays at 1.
    h.Key(Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return gate.Checks() == 1; }));
    // Escape does not queue behind the waiting Enter: the window closes while the check is still
    // held.
    h.Key(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
    // An opening answer is the telling one here: if it were still acted on, the stage would move
    // to registration. It is also needed for the held check to return at all.
    gate.Answer(true);
    ASSERT_TRUE(WaitUntil([&] { return !form.GateChecking(); }));
    EXPECT_EQ(form.ExamStage(), kStageStart);
}

// --- registration -------------------------------------------------------------------

struct RegistrationCase {
    const char* name;
    const char* code;
    const char* subject;
    // Whether Enter moves on to the instruction; if not, the stage, the empty report and the
    // silent recorder must show that nothing was begun.
    bool accepted;
};

class RegistrationTable : public ::testing::TestWithParam<RegistrationCase> {};

TEST_P(RegistrationTable, BothFieldsMustHoldCharacters) {
    const RegistrationCase& c = GetParam();
    FormHarness h;
    TForm1& form = h.Form();
    h.OpenAboutAndConfirm();
    h.Type(QString::fromUtf8(c.code));
    h.Key(Qt::Key_Tab);
    h.Type(QString::fromUtf8(c.subject));
    h.Key(Qt::Key_Return);
    // Both fields keep their texts whether or not the registration is accepted, so a refused one
    // can be completed without typing it again.
    EXPECT_EQ(Named<QLineEdit>(form, "EditUser")->text(), QString::fromUtf8(c.code));
    EXPECT_EQ(Named<QLineEdit>(form, "EditPassword")->text(), QString::fromUtf8(c.subject));
    if (c.accepted) {
        EXPECT_EQ(form.ExamStage(), kStageInstruction);
        EXPECT_EQ(form.Exam().Report().size(), 4u);
        // The third report line is the code exactly as typed, with no label or trimming: in the
        // row with spaces it is a single space.
        EXPECT_EQ(form.Exam().Report()[2], c.code);
        EXPECT_EQ(h.recorder.Names(), std::vector<std::string>({"Registered"}));
    } else {
        EXPECT_EQ(form.ExamStage(), kStageRegistration);
        // The Tab had put the focus here, and a refusal does not move it to the field that is
        // empty.
        EXPECT_EQ(FocusName(form), QStringLiteral("EditPassword"));
        EXPECT_TRUE(form.Exam().Report().empty());
        EXPECT_TRUE(h.recorder.calls.empty());
    }
}

// A field counts as filled when it holds at least one character, so a single space in each is
// accepted while one empty field is enough to refuse.
INSTANTIATE_TEST_SUITE_P(Fields, RegistrationTable,
                         ::testing::Values(RegistrationCase{"CodeOnly", "417", "", false},
                                           RegistrationCase{"NameOnly", "", "Петров П.П.", false},
                                           RegistrationCase{"Neither", "", "", false},
                                           RegistrationCase{"SpacesCountAsFilled", " ", " ", true},
                                           RegistrationCase{"Both", "417", "Петров П.П.", true}),
                         testing::CaseName());

TEST(Registration, AcceptedRegistrationSetsUpTheInstructionScreen) {
    FormHarness h;
    TForm1& form = h.Form();
    // Moves the clock off its starting value, so a start time taken when the window was built, and
    // not at registration, would fail the checks below.
    h.clock.Advance(std::chrono::milliseconds(12'345));
    h.Register(kCode, kName);
    EXPECT_EQ(form.Exam().Record().PhaseStartMs, h.clock.monotonic);
    EXPECT_EQ(form.Exam().Record().ExamStartMs, h.clock.monotonic);
    EXPECT_EQ(form.Exam().Record().CurrentSet, 1);
    EXPECT_EQ(form.Exam().Record().ClickCount, 0);
    EXPECT_EQ(form.Exam().Saved().registeredAt, h.clock.local);
    // Cells and targets are numbered from 1. The numbers on screen must be those recorded for set
    // 1, or the answers would be judged against something the subject never saw.
    for (int k = 1; k <= kTargets; ++k) {
        EXPECT_EQ(StimulusCell(form, k)->Caption().toInt(), form.Exam().Record().Target(1, k));
    }
    for (int p = 1; p <= kPanelCells; ++p) {
        EXPECT_EQ(AnswerCell(form, p)->Caption().toInt(), form.Exam().Record().PanelNumber(1, p));
    }
    // The focus stays where it was and the fields keep their texts.
    EXPECT_EQ(FocusName(form), QStringLiteral("EditPassword"));
    EXPECT_EQ(Named<QLineEdit>(form, "EditUser")->text(), kCode);
}

TEST(Registration, WaitsWhileNoExaminationCanBeKept) {
    FormHarness h;
    TForm1& form = h.Form();
    const std::string problem = "Папку результатов «/mnt/results» нельзя создать: нет прав доступа. "
                                "Регистрация невозможна, пока это не исправлено.";
    // The fault is set before the gate is passed and stays until it is reset below. The notice is
    // worded from the kind, the path and the problem code; the English detail text does not appear
    // in it.
    h.recorder.notReady = FolderFault{FolderFault::Kind::CannotMake,
                                      "/mnt/results",
                                      {ProblemCode::AccessDenied, "/mnt/results", "Permission denied"}};
    h.OpenAboutAndConfirm();
    h.Type(kCode);
    h.Key(Qt::Key_Tab);
    h.Type(kName);
    h.Key(Qt::Key_Return);
    EXPECT_EQ(form.ExamStage(), kStageRegistration);
    EXPECT_TRUE(form.Exam().Report().empty());
    EXPECT_TRUE(h.recorder.calls.empty());
    EXPECT_TRUE(Named<QLabel>(form, "lbNotice")->isVisible());
    EXPECT_EQ(Named<QLabel>(form, "lbNotice")->text().toStdString(), problem);
    h.recorder.notReady.reset();
    // Enter alone is enough after the fault is gone, because the refused attempt left both texts
    // in place.
    h.Key(Qt::Key_Return);
    EXPECT_EQ(form.ExamStage(), kStageInstruction);
}

// What is pasted reaches the field without its control characters: the results
// file's reader refuses a code or name holding one.
struct PasteCase {
    const char* name;
    QString pasted;
    QString kept;
};

// GoogleTest finds this overload by the argument's type and uses it in failure messages; without
// it the case would be printed as raw bytes.
void PrintTo(const PasteCase& c, std::ostream* out) {
    *out << c.name;
}

class PasteTable : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PasteTable, ControlCharactersNeverEnterTheFields) {
    const PasteCase& c = GetParam();
    FormHarness h;
    TForm1& form = h.Form();
    h.OpenAboutAndConfirm();
    // Both fields are tried in the same window, and the trace names the one that failed.
    for (QLineEdit* field : {Named<QLineEdit>(form, "EditUser"), Named<QLineEdit>(form, "EditPassword")}) {
        SCOPED_TRACE(field->objectName().toStdString());
        field->setFocus();
        QApplication::clipboard()->setText(c.pasted);
        // Key sends no modifiers, so the shortcut goes to the window directly. It reaches the
        // field that has the focus, hence the setFocus above.
        QTest::keyClick(h.Window(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->text(), c.kept);
        // The cursor must follow what was kept and not what was pasted: \"417\\tA\" has five
        // characters, four stay, and the cursor stands at 4.
        EXPECT_EQ(field->cursorPosition(), c.kept.size());
    }
}

// Only the control characters go, not what follows them: the escape sequence loses its first
// character and keeps \"[31m\" as plain text. Spaces stay. The Delete row is put together from two
// literals because a hex escape takes in all the hex digits after it, so \"\\x7f17\" would be a
// single character.
INSTANTIATE_TEST_SUITE_P(
    Clipboard, PasteTable,
    ::testing::Values(
        PasteCase{"Plain", QString::fromUtf8("Петров П.П."), QString::fromUtf8("Петров П.П.")},
        PasteCase{"SpacesStay", QStringLiteral("  "), QStringLiteral("  ")},
        PasteCase{"TrailingNewline", QString::fromUtf8("Петров П.П.\r\n"), QString::fromUtf8("Петров П.П.")},
        PasteCase{"Tab", QStringLiteral("417\tA"), QStringLiteral("417A")},
        PasteCase{"Nul", QStringLiteral("41") + QChar(0) + QStringLiteral("7"), QStringLiteral("417")},
        PasteCase{"EscapeSequence", QStringLiteral("\x1b[31m417"), QStringLiteral("[31m417")},
        PasteCase{"Delete", QStringLiteral("4\x7f") + QStringLiteral("17"), QStringLiteral("417")},
        PasteCase{"C1", QString(QChar(0x85)) + QStringLiteral("417") + QChar(0x9F), QStringLiteral("417")},
        PasteCase{"OnlyControls", QStringLiteral("\n\t\r"), QString()}),
    testing::CaseName());

TEST(Registration, APasteInTheMiddleKeepsTheCursorAfterWhatItAdded) {
    FormHarness h;
    TForm1& form = h.Form();
    h.OpenAboutAndConfirm();
    h.Type(QStringLiteral("4B"));
    // The cursor is put between the 4 and the B. The paste keeps \"17\" of its three characters,
    // so the text becomes \"417B\" and the cursor moves from 1 to 3; counting the dropped newline
    // would put it at 4, after the B.
    Named<QLineEdit>(form, "EditUser")->setCursorPosition(1);
    QApplication::clipboard()->setText(QStringLiteral("1\n7"));
    QTest::keyClick(h.Window(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Named<QLineEdit>(form, "EditUser")->text(), QStringLiteral("417B"));
    EXPECT_EQ(Named<QLineEdit>(form, "EditUser")->cursorPosition(), 3);
}

TEST(Registration, WhatWasPastedIsSavedAsAFileThatReadsBack) {
    FormHarness h;
    TForm1& form = h.Form();
    h.OpenAboutAndConfirm();
    QApplication::clipboard()->setText(QStringLiteral("417\t\x1b"));
    QTest::keyClick(h.Window(), Qt::Key_V, Qt::ControlModifier);
    Named<QLineEdit>(form, "EditPassword")->setFocus();
    // One control character stands inside the name and one at its end, so removing them only at
    // the edges would not be enough.
    QApplication::clipboard()->setText(QString::fromUtf8("Петров\u0085 П.П.\n"));
    QTest::keyClick(h.Window(), Qt::Key_V, Qt::ControlModifier);
    h.Key(Qt::Key_Return);
    ASSERT_EQ(form.ExamStage(), kStageInstruction);
    // Writes the saved examination and reads it back. The reader would refuse a control character
    // left in either field, so this ties the filtering of a paste to the format it is there for.
    const Result<ExaminationData> read = ReadResultsJson(WriteResultsJson(form.Exam().Saved()));
    ASSERT_TRUE(read.ok()) << read.problem().detail;
    EXPECT_EQ(read->code, "417");
    EXPECT_EQ(read->name, "Петров П.П.");
}

// --- notices ------------------------------------------------------------------------

class TroubledGate final : public OperatorGate {
public:
    // Refuses whatever is entered, even the empty entry that the default gate accepts, while
    // Problem gives the reason the notice shows.
    bool Check(const std::string&, const std::string&) override { return false; }
    std::optional<std::string> Problem() override { return "Настройки оператора не прочитаны"; }
};

// What the recorder tells at the entry screen, and how the screen says it.
const RecoveryReport kRecovered{"/results", 1, 0, 0, {}, {}};
const std::string kRecoveredText =
    "Восстановлено обследований, прерванных сбоем программы: 1; их файлы — в папке «/results».";
const FolderFault kNoFolder{FolderFault::Kind::NotGiven, "", {ProblemCode::FileMissing, "", ""}};
// This sentence is expected both for a fault told at start-up and for one that makes registration
// wait, which is why the two can coincide below.
const std::string kNoFolderText =
    "Папка результатов не задана. Регистрация невозможна, пока это не исправлено.";
const std::string kGateText = "Настройки оператора не прочитаны";

struct NoticeCase {
    const char* name;
    bool troubledGate;
    bool recovered;
    std::string shown; // empty: the label stays hidden
};

void PrintTo(const NoticeCase& c, std::ostream* out) {
    *out << c.name;
}

class NoticeTable : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(NoticeTable, ShowsWhatTheOperatorMustKnowAtStart) {
    const NoticeCase& c = GetParam();
    FormHarness h(c.troubledGate ? std::unique_ptr<OperatorGate>(new TroubledGate)
                                 : std::make_unique<FixedOperatorGate>(),
                  true, {}, c.recovered ? std::optional<RecoveryReport>(kRecovered) : std::nullopt);
    const QLabel* notice = Named<QLabel>(h.Form(), "lbNotice");
    EXPECT_EQ(notice->parentWidget(), static_cast<QWidget*>(Named<ScreenPanel>(h.Form(), "PaPassword")));
    // The notice ends above the user field's group, so it cannot cover the entry when the OK
    // reveals it.
    EXPECT_LT(notice->geometry().bottom(), Named<QGroupBox>(h.Form(), "GroupBoxUser")->geometry().top());
    if (c.shown.empty()) {
        // isHidden looks at the label's own state, while isVisible, used below, also needs its
        // parents to be shown. The visible case thus proves that the notice can be read on the
        // start screen, before any OK.
        EXPECT_TRUE(notice->isHidden());
    } else {
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->text().toStdString(), c.shown);
    }
}

// When both have something to tell, the recovery comes first and the gate's problem follows on a
// new line.
INSTANTIATE_TEST_SUITE_P(Start, NoticeTable,
                         ::testing::Values(NoticeCase{"Nothing", false, false, ""},
                                           NoticeCase{"Recovered", false, true, kRecoveredText},
                                           NoticeCase{"GateProblem", true, false, kGateText},
                                           NoticeCase{"Both", true, true, kRecoveredText + "\n" + kGateText}),
                         testing::CaseName());

// The notice says what stands now: a problem fixed since is no longer shown.
struct RefreshCase {
    const char* name;
    bool recovered;               // told at start-up, and stays
    bool folderAtStartup;         // the folder's fault told at start-up
    bool startupGoesAtTheGate;    // the folder is fixed before the About box's OK
    bool wait;                    // registration must wait for the folder, until the second Enter
    std::string atRegistration;   // shown once the gate is passed; empty: hidden
    std::string afterFirstEnter;  // with both fields filled
    std::string afterSecondEnter; // the wait is over and the registration accepted
};

void PrintTo(const RefreshCase& c, std::ostream* out) {
    *out << c.name;
}

class NoticeRefresh : public ::testing::TestWithParam<RefreshCase> {};

void ExpectNotice(const QLabel* notice, const std::string& shown) {
    if (shown.empty()) {
        // A label that should be hidden but is not prints its text, which tells which notice was
        // left standing.
        EXPECT_TRUE(notice->isHidden()) << notice->text().toStdString();
    } else {
        EXPECT_FALSE(notice->isHidden());
        EXPECT_EQ(notice->text().toStdString(), shown);
    }
}

TEST_P(NoticeRefresh, FollowsWhatStandsNow) {
    const RefreshCase& c = GetParam();
    StartupState startup;
    if (c.folderAtStartup) {
        startup.folder = kNoFolder;
    }
    FormHarness h(std::make_unique<FixedOperatorGate>(), true, startup,
                  c.recovered ? std::optional<RecoveryReport>(kRecovered) : std::nullopt);
    TForm1& form = h.Form();
    // Set after the window is built, so the start-up notice cannot know of it; it must appear when
    // the gate is passed.
    if (c.wait) {
        h.recorder.notReady = kNoFolder;
    }
    if (c.startupGoesAtTheGate) {
        // The recorder's start-up state is emptied after the form has already shown it. The notice
        // can go only if the form asks again at the gate instead of keeping its first answer.
        h.recorder.startup = {};
    }
    h.OpenAboutAndConfirm();
    ASSERT_EQ(form.ExamStage(), kStageRegistration);
    ExpectNotice(Named<QLabel>(form, "lbNotice"), c.atRegistration);
    h.Type(kCode);
    h.Key(Qt::Key_Tab);
    h.Type(kName);
    h.Key(Qt::Key_Return);
    ExpectNotice(Named<QLabel>(form, "lbNotice"), c.afterFirstEnter);
    // In the rows that need not wait the first Enter has already registered. The second one then
    // meets the instruction stage, where Enter does nothing, so the same steps serve for all rows.
    h.recorder.notReady.reset();
    h.Key(Qt::Key_Return);
    EXPECT_EQ(form.ExamStage(), kStageInstruction);
    ExpectNotice(Named<QLabel>(form, "lbNotice"), c.afterSecondEnter);
}

// In the waiting rows the folder's text stays through the first Enter and goes with the second,
// while the recovery's text remains. In the last row the same fault comes from two sources and is
// shown once; resetting the wait removes only one source, so the text still stands after
// registration succeeded.
INSTANTIATE_TEST_SUITE_P(
    Entry, NoticeRefresh,
    ::testing::Values(RefreshCase{"NothingToTell", false, false, false, false, "", "", ""},
                      RefreshCase{"FolderFixedBeforeTheLastEnter", false, false, false, true, kNoFolderText,
                                  kNoFolderText, ""},
                      RefreshCase{"StartupProblemFixedBeforeTheGate", false, true, true, false, "", "", ""},
                      RefreshCase{"RecoveryStaysTheWaitGoes", true, false, false, true,
                                  kRecoveredText + "\n" + kNoFolderText,
                                  kRecoveredText + "\n" + kNoFolderText, kRecoveredText},
                      // A recorder telling its wait in the start-up notice too: said once.
                      RefreshCase{"TheSameProblemTwice", false, true, false, true, kNoFolderText,
                                  kNoFolderText, kNoFolderText}),
    testing::CaseName());

TEST(Notice, TroubledGateRefusesAndSaysWhy) {
    FormHarness h(std::unique_ptr<OperatorGate>(new TroubledGate));
    // The notice already shows this text from the start. Emptying it first means the text found
    // below was written by the refusal and is not a leftover.
    Named<QLabel>(h.Form(), "lbNotice")->clear();
    h.OpenAboutAndConfirm();
    EXPECT_EQ(h.Form().ExamStage(), kStageStart);
    EXPECT_EQ(Named<QLabel>(h.Form(), "lbNotice")->text(),
              QString::fromUtf8("Настройки оператора не прочитаны"));
}

// --- the choices for the blank start screen and the covered buttons -------------------

TEST(BlankStartScreen, ShowsNothingAndNoKeyOrCoveredControlActs) {
    FormHarness h;
    TForm1& form = h.Form();
    // The casts give the list a single element type; the four controls are of two different
    // classes.
    for (QWidget* control : {static_cast<QWidget*>(Named<QGroupBox>(form, "GroupBoxUser")),
                             static_cast<QWidget*>(Named<QGroupBox>(form, "GroupBoxPasswrd")),
                             static_cast<QWidget*>(Named<GlyphButton>(form, "BtnEnter")),
                             static_cast<QWidget*>(Named<GlyphButton>(form, "BtnExit"))}) {
        EXPECT_TRUE(control->isHidden()) << control->objectName().toStdString();
    }
    const QWidget* focus = QApplication::focusWidget();
    // The cast gives null both when nothing has the focus and when something other than a button
    // has it, and either is fine: what must not happen is a hidden button waiting for Space.
    EXPECT_EQ(qobject_cast<const QPushButton*>(focus), nullptr);
    // Enter is sent again after Tab, because Tab could have moved the focus to a covered control
    // that would then answer it.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_F1, Qt::Key_Tab, Qt::Key_Return}) {
        h.Key(key);
    }
    EXPECT_EQ(form.ExamStage(), kStageStart);
    EXPECT_FALSE(form.Exam().Record().RegistrationMode);
    EXPECT_TRUE(Named<QGroupBox>(form, "GroupBoxUser")->isHidden());
    EXPECT_EQ(AnswerCell(form, 1), nullptr);
    EXPECT_TRUE(form.Exam().Report().empty());
    EXPECT_TRUE(form.isVisible());
}

TEST(BlankStartScreen, ClosingTheAboutBoxInsteadOfOkLeavesItBlank) {
    FormHarness h;
    h.Form().FormSysCommand(kAboutCommand);
    ASSERT_TRUE(WaitUntil([&h] { return h.About().isVisible(); }));
    // With the default gate an OK would have led to registration, so the unchanged stage shows
    // that closing the box does not count as confirming it.
    h.About().close();
    EXPECT_FALSE(h.About().isVisible());
    EXPECT_TRUE(Named<QGroupBox>(h.Form(), "GroupBoxUser")->isHidden());
    EXPECT_EQ(h.Form().ExamStage(), kStageStart);
}

TEST(CoveredButtons, NoButtonTakesTheKeyboardFocus) {
    FormHarness h;
    for (const char* name : {"BtnEnter", "BtnExit", "bbTest", "bbEnter"}) {
        const auto* button = h.Form().findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        // NoFocus rules out focus by Tab and by mouse click alike. A button that kept the focus
        // after a click would take the next Space for itself, even when another screen covers it.
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << name;
    }
}

TEST(CoveredButtons, EnterAtTheInstructionDoesNothingAfterRegisteringByClick) {
    FormHarness h;
    TForm1& form = h.Form();
    h.OpenAboutAndConfirm();
    h.Type(kCode);
    h.Key(Qt::Key_Tab);
    h.Type(kName);
    // Registering by mouse is the case that matters here: the clicked button is covered by the
    // next screen, and the keys sent below must not press it again.
    h.ClickButton(Named<GlyphButton>(form, "BtnEnter"));
    ASSERT_EQ(form.ExamStage(), kStageInstruction);
    EXPECT_EQ(qobject_cast<QPushButton*>(form.focusWidget()), nullptr);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter}) {
        h.Key(key);
    }
    EXPECT_EQ(form.ExamStage(), kStageInstruction);
    EXPECT_EQ(form.Exam().Report().size(), 4u);
    // A second press of the covered button would show here as another Registered call.
    EXPECT_EQ(h.recorder.Names(), std::vector<std::string>({"Registered"}));
    // The screen's own button still works by mouse.
    h.ClickButton(Named<QPushButton>(form, "bbTest"));
    EXPECT_EQ(form.ExamStage(), kStageTest);
}

TEST(AboutBoxOk, AtTheInstructionOnlyHidesTheBox) {
    FormHarness h;
    TForm1& form = h.Form();
    h.Register(kCode, kName);
    StaticText* firstCell = AnswerCell(form, 1);
    // Copied by value before the OK, so the comparison below sees a new drawing of the numbers.
    // The cell's address serves the same purpose: rebuilt cells would not keep it.
    const std::array<std::uint8_t, kPoolSize + 1> pool = form.Exam().Record().NumberPool;
    h.OpenAboutAndConfirm();
    EXPECT_FALSE(h.About().isVisible());
    EXPECT_EQ(form.ExamStage(), kStageInstruction);
    EXPECT_EQ(form.Exam().Report().size(), 4u);
    EXPECT_EQ(AnswerCell(form, 1), firstCell);
    EXPECT_EQ(form.Exam().Record().NumberPool, pool);
    EXPECT_EQ(h.recorder.Names(), std::vector<std::string>({"Registered"}));
}

TEST(AboutBoxOk, DuringTheTestOnlyHidesTheBox) {
    FormHarness h;
    TForm1& form = h.Form();
    h.Register(kCode, kName);
    h.Key(Qt::Key_F1);
    // The box is confirmed in the middle of an exposure. The timer must still be running
    // afterwards, and the report must keep its 6 lines from the start of the test.
    h.OpenAboutAndConfirm();
    EXPECT_EQ(form.ExamStage(), kStageTest);
    EXPECT_TRUE(Named<ExposureTimer>(form, "Timer")->IsActive());
    EXPECT_EQ(form.Exam().Report().size(), 6u);
}

TEST(AboutBoxOk, AtRegistrationActsLikeEnterAndFocusesTheCode) {
    FormHarness h;
    TForm1& form = h.Form();
    h.OpenAboutAndConfirm();
    h.Type(kCode);
    h.Key(Qt::Key_Tab);
    h.Type(kName);
    // The second OK submits the filled fields as Enter would, and then puts the focus into the
    // user field. After a plain Enter it would have stayed in the second field.
    h.OpenAboutAndConfirm();
    EXPECT_EQ(form.ExamStage(), kStageInstruction);
    EXPECT_EQ(FocusName(form), QStringLiteral("EditUser"));
}

// --- closing ------------------------------------------------------------------------

TEST(Closing, EscAtTheEntryClosesAndGivesTheTaskbarBack) {
    FormHarness h;
    h.OpenAboutAndConfirm();
    h.Key(Qt::Key_Escape);
    EXPECT_FALSE(h.Form().isVisible());
    // The taskbar must come back as the last call to the workstation, so nothing done later in
    // closing can hide it again.
    EXPECT_EQ(h.workstation.calls.back(), "ShowTaskbar");
    // Nobody was registered, so Closing is the only call the recorder gets.
    EXPECT_EQ(h.recorder.Names(), std::vector<std::string>({"Closing"}));
}

TEST(Closing, ExitButtonClosesTheProgram) {
    FormHarness h;
    // The exit button is hidden on the blank start screen, so the entry has to be revealed before
    // it can be clicked.
    h.OpenAboutAndConfirm();
    h.ClickButton(Named<GlyphButton>(h.Form(), "BtnExit"));
    EXPECT_FALSE(h.Form().isVisible());
    EXPECT_EQ(h.workstation.calls.back(), "ShowTaskbar");
}

TEST(Closing, WindowsOwnCloseDuringAnExposureKeepsWhatWasDone) {
    FormHarness h;
    h.Register(kCode, kName);
    h.Key(Qt::Key_F1);
    h.EndExposure();
    // Finishes the first set and starts the exposure of the second, so the close comes with one
    // set done and the timer running.
    h.Key(Qt::Key_Return);
    // The widget's own close is used because Escape does not close the window once the examination
    // has begun.
    h.Form().close();
    EXPECT_FALSE(h.Form().isVisible());
    // The timer must be stopped, or a tick could arrive at a window that is already closed.
    EXPECT_FALSE(Named<ExposureTimer>(h.Form(), "Timer")->IsActive());
    const RecorderCall& closing = h.recorder.calls.back();
    EXPECT_EQ(closing.name, "Closing");
    // The data is handed over marked as incomplete with its one finished set, and the report still
    // has the 6 lines it had when the test began.
    EXPECT_FALSE(closing.data.complete);
    EXPECT_EQ(closing.data.sets.size(), 1u);
    EXPECT_EQ(closing.report.size(), 6u);
    EXPECT_EQ(h.workstation.calls.back(), "ShowTaskbar");
}

// --- the window menu ------------------------------------------------------------------

TEST(WindowMenu, IsInstalledOnceAndItsAboutItemShowsTheAboutBox) {
    FormHarness h;
    EXPECT_EQ(std::count(h.workstation.calls.begin(), h.workstation.calls.end(), "InstallWindowMenu"), 1);
    // Installing the menu is what supplies this callback. The ASSERT ends the test if it is
    // missing, before the next line calls it.
    ASSERT_TRUE(h.workstation.chooseAbout);
    h.workstation.chooseAbout();
    EXPECT_TRUE(WaitUntil([&h] { return h.About().isVisible(); }));
    // Showing the box alone does not submit the entry: the default gate would have opened at an
    // OK, yet the stage is still the start.
    EXPECT_EQ(h.Form().ExamStage(), kStageStart);
}

} // namespace
} // namespace telvor::testing
