/*
 * Hosts the show form in a real Win32 window: Receive hands each message to the form's Perform,
 * and the form can ask DefaultHandling for the system's own result for that message. under_way_ is
 * a stack of the raw messages being handled, so a message sent while another is handled finds its
 * own full-width parameters. ShowModal runs the message loop until a quit is posted or the form
 * accepts a requested close. The timer ticks only while that loop runs, and UpdateTimer is called
 * again whenever the interval, the enabled flag or running_ changes.
 */
#include "shells/win32/ShowWindow.h"

#include "platform/Errors.h"
#include "platform/Log.h"
#include "platform/StartupTrace.h"
#include "platform/win32/MessageBoxes.h"
#include "platform/win32/Win32System.h"
#include "shells/win32/Mirrors.h"
#include "shells/win32/ObjectWindowClass.h"

namespace brelinde {
namespace {

constexpr wchar_t kClassName[] = L"BrelindeShowWindow";
constexpr UINT_PTR kTimerId = 1;

// Takes 0xRRGGBB: 0x102030 gives red 0x10, green 0x20 and blue 0x30, which RGB packs in COLORREF's
// order.
COLORREF ColorRef(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

TWin32ShowWindow::TWin32ShowWindow() = default;

TWin32ShowWindow::~TWin32ShowWindow() {
  // Cleared first so the WM_DESTROY and WM_NCDESTROY sent during DestroyWindow take the
  // DefWindowProc path in Receive and never reach the form.
  form_ = nullptr;
  if (hwnd_) DestroyWindow(hwnd_);
  if (background_) DeleteObject(background_);
}

void TWin32ShowWindow::CreateHandle(const TCreateParams& params) {
  HWND parent = nullptr;
  if (params.WndParent != 0) {
    parent = ToHwnd(params.WndParent);
    if (!IsWindow(parent)) {
      throw EWindowError(Format(msg::kNoSuchWindow, static_cast<long long>(params.WndParent)));
    }
  }
  RegisterObjectWindowClass<TWin32ShowWindow>(kClassName, CS_DBLCLKS, true);
  params_ = params;
  const bool child = (params.Style & WS_CHILD) != 0;
  DWORD ex_style = params.ExStyle;
  if (style_.stay_on_top && !child) ex_style |= WS_EX_TOPMOST;
  // The host of a preview belongs to another process: its end must not wait on the host's reply.
  if (child) ex_style |= WS_EX_NOPARENTNOTIFY;
  if (!background_) background_ = CreateSolidBrush(ColorRef(style_.color));
  // WS_CLIPCHILDREN keeps the window's own painting off the child windows placed in it through
  // OnCreated.
  hwnd_ = CreateWindowExW(ex_style, kClassName, L"Brelinde", params.Style | WS_CLIPCHILDREN, left_,
                          top_, width_, height_, parent, nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd_) throw EWindowError(SystemErrorText(GetLastError()));
  if (OnCreated) OnCreated(hwnd_);
}

void TWin32ShowWindow::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (hwnd_) {
    SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TWin32ShowWindow::Maximize() {
  // The primary monitor; the others get mirrors.
  const ShowLayout layout = ArrangeShow(QueryMonitors());
  if (!layout.Empty()) {
    SetBounds(layout.primary.x, layout.primary.y, layout.primary.width, layout.primary.height);
  } else {
    // With no monitor reported, the window falls back to the primary screen's size.
    SetBounds(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  }
}

void TWin32ShowWindow::Minimize() {
  if (hwnd_) ShowWindow(hwnd_, SW_MINIMIZE);
}

bool TWin32ShowWindow::Visible() const { return hwnd_ && IsWindowVisible(hwnd_); }

void TWin32ShowWindow::Hide() {
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

void TWin32ShowWindow::ShowModal() {
  if (!hwnd_) return;
  const bool child = (params_.Style & WS_CHILD) != 0;
  if (!child) {
    // No task-bar button for the full-screen window.
    if (tool_window_) {
      SetWindowLongPtrW(hwnd_, GWL_EXSTYLE,
                        GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
    }
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    SetFocus(hwnd_);
  }
  UpdateWindow(hwnd_);
  TraceStartup("window shown");
  running_ = true;
  UpdateTimer();
  // activated_ is already set when Receive saw a real WM_ACTIVATE, as a top-level window gets one
  // after SetForegroundWindow, so the form is activated only once.
  if (!activated_ && !quit_posted_) {
    // A child window is never activated by the system; the form starts on its activation.
    activated_ = true;
    TMessage message{WM_ACTIVATE, WA_ACTIVE, 0, 0};
    if (form_) Guarded([&] { form_->Perform(message); });
  }
  // The flags are checked before each GetMessageW, so a close or quit set while a message was
  // dispatched is acted on right after it. If DoClose returns false, the loop goes on. GetMessageW
  // gives 0 for WM_QUIT and -1 on error, and both end the run.
  for (;;) {
    if (quit_posted_) break;
    if (close_requested_) {
      close_requested_ = false;
      bool closed = true;
      if (form_) Guarded([&] { closed = form_->DoClose(); });
      if (closed) break;
    }
    MSG msg;
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // Once running_ is false, UpdateTimer kills the timer, and the capture is let go after the run.
  running_ = false;
  UpdateTimer();
  if (capture_) ReleaseCapture();
}

LRESULT TWin32ShowWindow::Receive(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case kStopMessage:
      Stop();
      return 0;
    case WM_NCDESTROY:
      // WM_NCDESTROY is the window's last message: the handle is cleared so nothing later uses it,
      // and the timer died with the window.
      hwnd_ = nullptr;
      timer_set_ = false;
      return DefWindowProcW(hwnd, msg, wparam, lparam);
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE) activated_ = true;
      break;
    default:
      break;
  }
  if (!form_) return DefWindowProcW(hwnd, msg, wparam, lparam);

  // DefaultHandling fills in the back entry. A nested Receive pushes and pops its own entry above
  // this one before returning.
  under_way_.push_back(RawMessage{hwnd, msg, wparam, lparam, 0, false});
  TMessage message{msg, static_cast<uint32_t>(wparam), static_cast<int32_t>(lparam), 0};
  Guarded([&] { form_->Perform(message); });
  const RawMessage raw = under_way_.back();
  under_way_.pop_back();
  // If the form left Result as DefaultHandling set it, the full-width LRESULT goes back; if the
  // form changed it, the form's value wins. For example, a default result of 0x100000005 becomes
  // Result 5, which matches, so 0x100000005 is returned.
  LRESULT result = raw.defaulted && message.Result == static_cast<int32_t>(raw.result)
                       ? raw.result
                       : message.Result;

  switch (msg) {
    case WM_TIMER:
      // Not nested: the tick lets pending messages through, which may hold the next expiry.
      if (wparam == kTimerId && running_ && !in_tick_ && form_) {
        in_tick_ = true;
        Guarded([this] { form_->TimerTick(); });
        in_tick_ = false;
      }
      result = 0;
      break;
    case WM_SIZE:
      // For WM_SIZE, lparam carries the client width in its low word and the height in its high
      // word.
      width_ = LOWORD(lparam);
      height_ = HIWORD(lparam);
      if (OnResized) OnResized();
      break;
    case WM_QUERYENDSESSION:
      // The session ends: the show ends in order, and says yes.
      Stop();
      result = TRUE;
      break;
    case WM_ENDSESSION:
      // A nonzero wparam means the session really ends; zero means it was cancelled.
      if (wparam) Stop();
      result = 0;
      break;
    case WM_DISPLAYCHANGE:
      if (OnDisplayChanged) Guarded(OnDisplayChanged);
      break;
    case WM_DESTROY:
      // Destroyed from outside while the show runs (a preview's host window went away).
      if (running_) Stop();
      break;
    default:
      break;
  }
  return result;
}

void TWin32ShowWindow::DefaultHandling(TMessage& message) {
  // A record the form made itself has no system message behind it.
  if (under_way_.empty() || under_way_.back().msg != message.Msg) return;
  RawMessage& raw = under_way_.back();
  if (message.Msg == WM_CLOSE) return;  // the form decides; Close() ends the modal run
  if (message.Msg == WM_SYSCOMMAND) {
    // The system uses the low four bits of the command itself, so they are masked off before
    // comparing.
    const WPARAM command = raw.wparam & 0xFFF0;
    if (command == SC_MINIMIZE || command == SC_CLOSE) return;
  }
  if (message.Msg == WM_ERASEBKGND) {
    RECT rect;
    GetClientRect(raw.hwnd, &rect);
    // The window is filled with the style's colour, and a result of 1 tells the system the
    // background is erased.
    FillRect(reinterpret_cast<HDC>(raw.wparam), &rect, background_);
    raw.result = 1;
  } else {
    raw.result = DefWindowProcW(raw.hwnd, raw.msg, raw.wparam, raw.lparam);
  }
  raw.defaulted = true;
  message.Result = static_cast<int32_t>(raw.result);
}

void TWin32ShowWindow::Stop() {
  if (OnStop) Guarded(OnStop);
}

void TWin32ShowWindow::ShowError(const std::exception& e) {
  LogLine(e.what());
  const bool had_capture = capture_;
  if (had_capture) ReleaseCapture();
  ShowErrorBox(hwnd_, e.what(), kApplicationTitle);
  // The capture comes back only if nothing released it while the box was open and no quit was
  // posted meanwhile.
  if (had_capture && !capture_ && !quit_posted_) SetCapture();
}

void TWin32ShowWindow::SetCapture() {
  capture_ = true;
  if (hwnd_) ::SetCapture(hwnd_);
}

void TWin32ShowWindow::ReleaseCapture() {
  capture_ = false;
  if (hwnd_ && GetCapture() == hwnd_) ::ReleaseCapture();
}

void TWin32ShowWindow::Close() {
  close_requested_ = true;
  // Wakes the modal run, which closes the window once the message under way is handled.
  if (hwnd_) PostMessageW(hwnd_, WM_NULL, 0, 0);
}

void TWin32ShowWindow::PostQuitMessage(int exit_code) {
  // Set at once, so ShowModal and ProcessMessages stop before WM_QUIT is even taken from the
  // queue.
  quit_posted_ = true;
  ::PostQuitMessage(exit_code);
}

void TWin32ShowWindow::ProcessMessages() {
  MSG msg;
  while (!quit_posted_ && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A WM_QUIT taken here is removed from the queue for good, so only this flag tells ShowModal's
    // loop to end.
    if (msg.message == WM_QUIT) {
      quit_posted_ = true;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void TWin32ShowWindow::SetTimer(int interval_ms, bool enabled) {
  timer_interval_ = interval_ms;
  timer_enabled_ = enabled;
  UpdateTimer();
}

void TWin32ShowWindow::UpdateTimer() {
  // Ticks start with the modal run.
  if (hwnd_ && running_ && timer_enabled_ && timer_interval_ > 0) {
    ::SetTimer(hwnd_, kTimerId, static_cast<UINT>(timer_interval_), nullptr);
    timer_set_ = true;
  } else if (timer_set_) {
    // Without a handle, the timer already went with the window.
    if (hwnd_) KillTimer(hwnd_, kTimerId);
    timer_set_ = false;
  }
}

TShiftState TWin32ShowWindow::ShiftState() const {
  TShiftState state = 0;
  // GetKeyState is negative while the key is down.
  if (GetKeyState(VK_SHIFT) < 0) state |= ssShift;
  if (GetKeyState(VK_MENU) < 0) state |= ssAlt;
  if (GetKeyState(VK_CONTROL) < 0) state |= ssCtrl;
  return state;
}

}  // namespace brelinde
