#pragma once
// The user32 and winmm functions that the Windows backend calls. The program uses the
// system's own; tests put recorders in front of them.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <mmsystem.h>

namespace telvor {

struct Win32Api {
    decltype(&::FindWindowA) findWindow = &::FindWindowA;
    decltype(&::ShowWindow) showWindow = &::ShowWindow;
    decltype(&::ShowCursor) showCursor = &::ShowCursor;
    decltype(&::SetCursorPos) setCursorPos = &::SetCursorPos;
    decltype(&::GetSystemMetrics) getSystemMetrics = &::GetSystemMetrics;
    decltype(&::mouse_event) mouseEvent = &::mouse_event;
    decltype(&::LoadKeyboardLayoutA) loadKeyboardLayout = &::LoadKeyboardLayoutA;
    decltype(&::PlaySoundA) playSound = &::PlaySoundA;
    decltype(&::GetModuleHandleA) getModuleHandle = &::GetModuleHandleA;
    decltype(&::GetSystemMenu) getSystemMenu = &::GetSystemMenu;
    decltype(&::InsertMenuW) insertMenu = &::InsertMenuW;
};

} // namespace telvor
