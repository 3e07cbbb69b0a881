#pragma once
// A workstation that writes each call it receives to standard error, one per line, so
// that a test watching another process can read the order of the calls.

#include "ui/workstation/workstation.h"

#include <cstdio>
#include <string>

namespace telvor::testing {

class PrintingWorkstation final : public Workstation {
public:
    void PlayResourceSound(const std::string& name) override { Say("PlayResourceSound(" + name + ")"); }
    void SelectKeyboardLayout(const std::string& layoutId) override {
        Say("SelectKeyboardLayout(" + layoutId + ")");
    }
    void HideTaskbar() override { Say("HideTaskbar"); }
    void ShowTaskbar() override { Say("ShowTaskbar"); }
    void SetCursorShown(bool show) override { Say(show ? "SetCursorShown(true)" : "SetCursorShown(false)"); }
    void MoveMouseTo(std::uint16_t x, std::uint16_t y) override {
        Say("MoveMouseTo(" + std::to_string(x) + "," + std::to_string(y) + ")");
    }
    void SetCursorPos(int x, int y) override {
        Say("SetCursorPos(" + std::to_string(x) + "," + std::to_string(y) + ")");
    }
    void InstallWindowMenu(std::function<void()>) override { Say("InstallWindowMenu"); }
    void RestoreSchedulingPriority() override { Say("RestoreSchedulingPriority"); }

    static void Say(const std::string& line) {
        std::fputs((line + "\n").c_str(), stderr);
        std::fflush(stderr);
    }
};

} // namespace telvor::testing
