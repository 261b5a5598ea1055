// Window classes whose windows belong to an object: the object is CreateWindowEx's last argument,
// and every message goes to its Receive(hwnd, msg, wparam, lparam).
#pragma once

#include <windows.h>

#include "platform/Errors.h"
#include "platform/win32/Win32System.h"

namespace brelinde {

template <class Owner>
LRESULT CALLBACK ObjectWindowProcedure(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Messages before WM_NCCREATE (WM_GETMINMAXINFO) find no object yet.
  auto* self = reinterpret_cast<Owner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return self ? self->Receive(hwnd, msg, wparam, lparam)
              : DefWindowProcW(hwnd, msg, wparam, lparam);
}

// Registers Owner's class once per process; throws EWindowError where the system refuses it.
template <class Owner>
void RegisterObjectWindowClass(const wchar_t* name, UINT style, bool arrow_cursor) {
  static const bool registered = [&] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = ObjectWindowProcedure<Owner>;
    wc.hInstance = GetModuleHandleW(nullptr);
    if (arrow_cursor) wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) != 0;
  }();
  if (!registered) throw EWindowError(SystemErrorText(GetLastError()));
}

}  // namespace brelinde
