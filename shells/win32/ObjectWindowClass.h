// Window classes whose windows belong to an object: the object is CreateWindowEx's last argument,
// and every message goes to its Receive(hwnd, msg, wparam, lparam).
#pragma once

#include <windows.h>

#include <exception>

#include "platform/Errors.h"
#include "platform/Forms.h"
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
  if (!self) return DefWindowProcW(hwnd, msg, wparam, lparam);
  // No exception may cross the system's frames: it is reported and the message counts as handled.
  try {
    return self->Receive(hwnd, msg, wparam, lparam);
  } catch (const std::exception& e) {
    HandleApplicationException(e);
    return 0;
  }
}

// Registers the class name for Owner's windows once per process; throws EWindowError where the
// system refuses it.
template <class Owner>
void RegisterObjectWindowClass(const wchar_t* name, UINT style, bool arrow_cursor,
                               HBRUSH background = nullptr) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExW(instance, name, &wc)) return;
  wc.style = style;
  wc.lpfnWndProc = ObjectWindowProcedure<Owner>;
  wc.hInstance = instance;
  if (arrow_cursor) wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  if (!RegisterClassExW(&wc)) throw EWindowError(SystemErrorText(GetLastError()));
}

}  // namespace brelinde
