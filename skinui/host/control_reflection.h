#pragma once
// Control messages that a window receives from its child controls (owner drawing, colours, parent
// notifications) are sent back to the control that raised them as message + OCM_BASE, so that a
// control can draw and colour itself.
#include <windows.h>

constexpr UINT kReflectedMessageBase = WM_USER + 0x1C00; // 0x2000

// True when the message was reflected and the control handled it; result holds its answer.
bool ReflectControlMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
