#pragma once
// A workstation that only writes down what it was asked to do, in order.

#include <functional>
#include <string>
#include <vector>

#include "ui/workstation/workstation.h"

namespace telvor::testing {

class RecordingWorkstation final : public Workstation {
public:
    void AttachMainWindow(const MainWindowRef& window) override {
        attached = window;
        Note("AttachMainWindow");
    }
    void PlayResourceSound(const std::string& name) override { Note("PlayResourceSound(" + name + ")"); }
    void SelectKeyboardLayout(const std::string& layoutId) override {
        Note("SelectKeyboardLayout(" + layoutId + ")");
    }
    void HideTaskbar() override { Note("HideTaskbar"); }
    void ShowTaskbar() override { Note("ShowTaskbar"); }
    void SetCursorShown(bool show) override {
        Note(std::string("SetCursorShown(") + (show ? "true" : "false") + ")");
    }
    void MoveMouseTo(std::uint16_t x, std::uint16_t y) override {
        Note("MoveMouseTo(" + std::to_string(x) + "," + std::to_string(y) + ")");
    }
    void SetCursorPos(int x, int y) override {
        Note("SetCursorPos(" + std::to_string(x) + "," + std::to_string(y) + ")");
    }
    void InstallWindowMenu(std::function<void()> onAbout) override {
        chooseAbout = std::move(onAbout);
        Note("InstallWindowMenu");
    }
    void SetRightClickOpensMenu(std::function<bool()> mayOpen) override {
        rightClickOpens = std::move(mayOpen);
    }
    // Counted apart from the calls, whose order the flow's tests check.
    PriorityGrant RaiseSchedulingPriority() override {
        ++priorityRaised;
        return grant;
    }
    void RestoreSchedulingPriority() override { ++priorityRestored; }
    FramePresenter* Presenter() override { return presenter; }
    std::string NoPresenterReason() const override { return presenter ? std::string() : noPresenter; }
    void PresenterFailed(const std::string& reason) override {
        presenterFailures.push_back(reason);
        presenter = nullptr;
        noPresenter = reason;
    }

    // Each call as it is made, before it returns: a test may let time pass in it.
    void Note(const std::string& call) {
        calls.push_back(call);
        if (onCall) {
            onCall(call);
        }
    }

    // The calls made since the last Take().
    std::vector<std::string> Take() {
        std::vector<std::string> taken(calls.begin() + static_cast<std::ptrdiff_t>(taken_), calls.end());
        taken_ = calls.size();
        return taken;
    }

    MainWindowRef attached;
    // What the window menu's About item does, as the window installed it.
    std::function<void()> chooseAbout;
    std::function<bool()> rightClickOpens;
    std::vector<std::string> calls;
    std::function<void(const std::string&)> onCall;
    PriorityGrant grant{"nice", "nice -10"};
    int priorityRaised = 0;
    int priorityRestored = 0;
    FramePresenter* presenter = nullptr;
    std::string noPresenter = "no display refreshes here";
    std::vector<std::string> presenterFailures;

private:
    std::size_t taken_ = 0;
};

} // namespace telvor::testing
