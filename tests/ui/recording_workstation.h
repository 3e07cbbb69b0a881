/*
 * Each operation becomes one line of text, its name with any arguments, appended to a list, and
 * the desktop itself is left alone. Tests read the whole history in calls, or only the new part
 * through Take(), which moves a mark forward and erases nothing.
 */
#pragma once
// A workstation that only writes down what it was asked to do, in order.

#include <string>
#include <vector>

#include "ui/workstation/workstation.h"

namespace telvor::testing {

class RecordingWorkstation final : public Workstation {
public:
    void AttachMainWindow(const MainWindowRef& window) override {
        attached = window;
        calls.push_back("AttachMainWindow");
    }
    void PlayResourceSound(const std::string& name) override {
        calls.push_back("PlayResourceSound(" + name + ")");
    }
    void SelectKeyboardLayout(const std::string& layoutId) override {
        calls.push_back("SelectKeyboardLayout(" + layoutId + ")");
    }
    void HideTaskbar() override { calls.push_back("HideTaskbar"); }
    void ShowTaskbar() override { calls.push_back("ShowTaskbar"); }
    void SetCursorShown(bool show) override {
        calls.push_back(std::string("SetCursorShown(") + (show ? "true" : "false") + ")");
    }
    void MoveMouseTo(std::uint16_t x, std::uint16_t y) override {
        // Tests parse this text, so its form matters: x 505 and y 672 give "MoveMouseTo(505,672)",
        // without a space.
        calls.push_back("MoveMouseTo(" + std::to_string(x) + "," + std::to_string(y) + ")");
    }
    void SetCursorPos(int x, int y) override {
        calls.push_back("SetCursorPos(" + std::to_string(x) + "," + std::to_string(y) + ")");
    }
    void AddAboutMenuItem() override { calls.push_back("AddAboutMenuItem"); }

    // The calls made since the last Take().
    std::vector<std::string> Take() {
        // taken_ counts the entries already handed out: with 5 calls and taken_ at 3, the last 2
        // are returned. calls must therefore only grow, or the start would lie past its end.
        std::vector<std::string> taken(calls.begin() + static_cast<std::ptrdiff_t>(taken_), calls.end());
        taken_ = calls.size();
        return taken;
    }

    MainWindowRef attached;
    std::vector<std::string> calls;

private:
    std::size_t taken_ = 0;
};

} // namespace telvor::testing
