#include "shells/win32/PageView.h"

#include <algorithm>
#include <random>
#include <utility>

#include "platform/Errors.h"
#include "platform/StartupTrace.h"
#include "platform/win32/Win32System.h"
#include "shells/win32/ObjectWindowClass.h"

namespace brelinde {
namespace {

constexpr wchar_t kClassName[] = L"BrelindePageView";

// The first page of the process has arrived (for the start-up trace).
bool g_page_rendered = false;

// More rectangles of damage than this are asked for as their bounds.
constexpr size_t kMaxDamageRects = 256;

uint64_t FreshSeed() {
  std::random_device device;
  return (static_cast<uint64_t>(device()) << 32) ^ device();
}

// DwmFlush and DwmIsCompositionEnabled where dwmapi exists (not before Vista, not everywhere).
struct Dwm {
  using FlushFn = HRESULT(WINAPI*)();
  using EnabledFn = HRESULT(WINAPI*)(BOOL*);
  FlushFn flush = nullptr;
  EnabledFn enabled = nullptr;
  Dwm() {
    if (HMODULE dll = LoadLibraryW(L"dwmapi.dll")) {
      flush = reinterpret_cast<FlushFn>(reinterpret_cast<void*>(GetProcAddress(dll, "DwmFlush")));
      enabled = reinterpret_cast<EnabledFn>(
          reinterpret_cast<void*>(GetProcAddress(dll, "DwmIsCompositionEnabled")));
    }
  }
  bool Composing() const {
    BOOL on = FALSE;
    return flush && enabled && SUCCEEDED(enabled(&on)) && on;
  }
};

const Dwm& TheDwm() {
  static const Dwm dwm;
  return dwm;
}

// The refresh rate of the monitor that shows most of window, 60 Hz where none is told.
double RefreshRate(HWND window) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
  if (monitor && GetMonitorInfoW(monitor, &info) &&
      EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode) &&
      mode.dmDisplayFrequency > 1) {
    return mode.dmDisplayFrequency;
  }
  return 60.0;
}

// One clock for every view of the process: mirrors start their transitions in step.
struct Clock {
  LARGE_INTEGER frequency{}, origin{};
  Clock() {
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&origin);
  }
};
const Clock& TheClock() {
  static const Clock clock;
  return clock;
}

}  // namespace

// ---- Pacing -------------------------------------------------------------------------------

FramePacer::FramePacer(HWND target, UINT message) : target_(target), message_(message) {
  QueryPerformanceFrequency(&frequency_);
#ifdef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                  TIMER_ALL_ACCESS);
#endif
  // Before Windows 10 1803 there is no high-resolution timer: the ordinary one, with a finer
  // system timer while a transition plays.
  if (!timer_) timer_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  thread_ = std::thread([this] { Run(); });
}

FramePacer::~FramePacer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  thread_.join();
  if (timer_) CloseHandle(timer_);
}

void FramePacer::Start() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) return;
    running_ = true;
  }
  next_ = 0;
  pending_ = false;
  wake_.notify_one();
}

void FramePacer::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
}

void FramePacer::Run() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || running_; });
      if (quit_) return;
    }
    WaitForRefresh();
    if (!pending_.exchange(true)) {
      if (!PostMessageW(target_, message_, 0, 0)) pending_ = false;
    }
  }
}

void FramePacer::WaitForRefresh() {
  const auto period =
      static_cast<LONGLONG>(static_cast<double>(frequency_.QuadPart) / RefreshRate(target_));
  LARGE_INTEGER now;
  const Dwm& dwm = TheDwm();
  if (dwm.Composing()) {
    LARGE_INTEGER before;
    QueryPerformanceCounter(&before);
    const bool flushed = SUCCEEDED(dwm.flush());
    QueryPerformanceCounter(&now);
    // A flush that returns at once waited for no refresh (no compositor behind it): the timer.
    if (flushed && now.QuadPart - before.QuadPart >= period / 4) {
      next_ = now.QuadPart;
      return;
    }
  }
  QueryPerformanceCounter(&now);
  next_ = next_ == 0 || next_ + period < now.QuadPart ? now.QuadPart + period : next_ + period;
  if (!timer_) {
    Sleep(static_cast<DWORD>((next_ - now.QuadPart) * 1000 / frequency_.QuadPart));
    return;
  }
  // Relative due time in 100 ns units (negative: relative).
  LARGE_INTEGER due;
  due.QuadPart = -((next_ - now.QuadPart) * 10000000 / frequency_.QuadPart);
  if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(timer_, INFINITE);
  }
}

// ---- The view -----------------------------------------------------------------------------

Win32PageView::Win32PageView()
    : engine_([this](pageview::RenderJob job) { worker_->Post(std::move(job)); }, FreshSeed()) {
  char path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("BRELINDE_FRAME_LOG", path, sizeof path);
  if (length > 0 && length < sizeof path) {
    frame_log_ = std::fopen(path, "a");
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // 100 ns steps since 1601; the Unix epoch is 11644473600 s later.
    const long long steps = (static_cast<long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // The clock's origin on the epoch's scale: now, less the clock's reading.
    origin_epoch_ns_ = (steps - 116444736000000000LL) * 100 - static_cast<long long>(Now() * 1e9);
  }
  // The worker reports on its own thread; the window's thread takes the result.
  worker_ = std::make_unique<pageview::RenderWorker>([this](pageview::RenderResult result) {
    {
      std::lock_guard<std::mutex> lock(results_mutex_);
      results_.push_back(std::move(result));
    }
    if (HWND hwnd = hwnd_.load()) PostMessageW(hwnd, kResultMessage, 0, 0);
  });
}

Win32PageView::~Win32PageView() {
  // Stop the threads first: nothing they hand over may outlive the view.
  worker_.reset();
  pacer_.reset();
  if (HWND hwnd = hwnd_.load()) DestroyWindow(hwnd);
  if (frame_log_) std::fclose(frame_log_);
}

void Win32PageView::LogLine(const std::string& what) {
  if (!frame_log_) return;
  const auto ns = origin_epoch_ns_ + static_cast<long long>(Now() * 1e9);
  std::fprintf(frame_log_, "%lld %s\n", ns, what.c_str());
  std::fflush(frame_log_);
}

double Win32PageView::Now() const {
  const Clock& clock = TheClock();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart - clock.origin.QuadPart) /
         static_cast<double>(clock.frequency.QuadPart);
}

void Win32PageView::Attach(HWND parent) {
  RegisterObjectWindowClass<Win32PageView>(kClassName, 0, false);
  parent_ = parent;
  HWND hwnd = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kClassName, L"",
                              WS_CHILD | WS_CLIPSIBLINGS | (visible_ ? WS_VISIBLE : 0), left_, top_,
                              width_, height_, parent, nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd) throw EWindowError(SystemErrorText(GetLastError()));
  hwnd_ = hwnd;
  pacer_ = std::make_unique<FramePacer>(hwnd, kFrameMessage);
  UpdateGeometry();
  // Results that arrived before the window existed.
  PostMessageW(hwnd, kResultMessage, 0, 0);
}

void Win32PageView::Navigate(const std::string& path) {
  const bool was_animating = engine_.Animating();
  engine_.Navigate(path);
  LogLine("navigated");
  Navigated(path, was_animating);
}

void Win32PageView::Follow(pageview::PageDocument page, const pageview::TransitionChoice& choice) {
  const bool was_animating = engine_.Animating();
  engine_.Navigate(std::move(page), choice);
  Navigated(std::string(), was_animating);
}

void Win32PageView::Navigated(const std::string& path, bool was_animating) {
  if (was_animating) {
    // The transition was finished at once.
    if (pacer_) pacer_->Stop();
    InvalidateWhole();
    LogLine("finished");
  }
  if (!path.empty() && OnNavigated) OnNavigated(path);
}

pageview::Rect Win32PageView::DisplayRect() const {
  const pageview::Rect& v = engine_.Geometry().visible;
  const pageview::Frame& frame = engine_.Display();
  return {left_ + v.x, top_ + v.y, frame.width, frame.height};
}

void Win32PageView::SetVisible(bool visible) {
  visible_ = visible;
  if (HWND hwnd = hwnd_.load()) ShowWindow(hwnd, visible ? SW_SHOWNA : SW_HIDE);
}

void Win32PageView::Place(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  if (HWND hwnd = hwnd_.load()) {
    SetWindowPos(hwnd, nullptr, left_, top_, width_, height_,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  UpdateGeometry();
}

void Win32PageView::UpdateGeometry() {
  // Only the part inside the parent can show: frames cover exactly that part.
  pageview::Rect visible{0, 0, width_, height_};
  if (parent_) {
    RECT client;
    if (GetClientRect(parent_, &client)) {
      visible =
          pageview::Intersect(visible, pageview::Rect{-left_, -top_, static_cast<int>(client.right),
                                                      static_cast<int>(client.bottom)});
    }
  }
  const pageview::ViewGeometry geometry{width_, height_, visible};
  if (geometry == engine_.Geometry()) return;
  engine_.SetGeometry(geometry);
  if (pacer_ && !engine_.Animating()) pacer_->Stop();
  InvalidateWhole();
}

void Win32PageView::TakeResults() {
  std::deque<pageview::RenderResult> results;
  {
    std::lock_guard<std::mutex> lock(results_mutex_);
    results.swap(results_);
  }
  for (pageview::RenderResult& result : results) {
    if (!engine_.Accept(std::move(result), Now())) continue;
    TraceStartupOnce("first page rendered", g_page_rendered);
    InvalidateWhole();
    LogLine("shown");
    if (engine_.Animating() && pacer_) pacer_->Start();
    if (OnShown) OnShown();
  }
}

void Win32PageView::NextFrame() {
  if (pacer_) pacer_->Taken();
  if (!engine_.Animating()) return;
  const bool playing = engine_.Advance(Now());
  HWND hwnd = hwnd_.load();
  const pageview::Rect& v = engine_.Geometry().visible;
  InvalidateDamage(hwnd, engine_.Changed(), v.x, v.y);
  UpdateWindow(hwnd);
  if (OnFrameChanged) OnFrameChanged(engine_.Changed());
  if (!playing) {
    if (pacer_) pacer_->Stop();
    LogLine("finished");
  }
}

void Win32PageView::InvalidateWhole() {
  if (HWND hwnd = hwnd_.load()) InvalidateRect(hwnd, nullptr, FALSE);
  if (OnFrameChanged) OnFrameChanged(pageview::Damage::Whole());
}

void InvalidateDamage(HWND hwnd, const pageview::Damage& damage, int x, int y) {
  if (damage.full) {
    InvalidateRect(hwnd, nullptr, FALSE);
    return;
  }
  // Many rectangles go as their bounds: the region's upkeep would cost more than the pixels.
  RECT bounds{};
  for (const pageview::Rect& r : damage.rects) {
    const RECT rect{x + r.x, y + r.y, x + r.Right(), y + r.Bottom()};
    if (damage.rects.size() <= kMaxDamageRects) {
      InvalidateRect(hwnd, &rect, FALSE);
    } else {
      UnionRect(&bounds, &bounds, &rect);
    }
  }
  if (damage.rects.size() > kMaxDamageRects) InvalidateRect(hwnd, &bounds, FALSE);
}

FramePaint::FramePaint(HWND hwnd) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (!region) return;
  if (GetUpdateRgn(hwnd, region, FALSE) == COMPLEXREGION) {
    std::vector<unsigned char> data(GetRegionData(region, 0, nullptr));
    auto* header = reinterpret_cast<RGNDATA*>(data.data());
    if (!data.empty() && GetRegionData(region, static_cast<DWORD>(data.size()), header)) {
      const auto* rects = reinterpret_cast<const RECT*>(header->Buffer);
      rects_.assign(rects, rects + header->rdh.nCount);
    }
  }
  DeleteObject(region);
}

int64_t FramePaint::Paint(HDC dc, const RECT& area, const pageview::Frame& frame, int x,
                          int y) const {
  const std::vector<RECT> whole{area};
  const std::vector<RECT>& rects = rects_.empty() ? whole : rects_;
  const RECT frame_rect{x, y, x + frame.width, y + frame.height};
  if (!frame.Empty()) {
    // Each part as a top-down 32-bit DIB of its own rows of the frame, as they are: no copy, and
    // only the part goes to the screen.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = frame.width;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    for (const RECT& r : rects) {
      RECT part;
      if (!IntersectRect(&part, &r, &frame_rect)) continue;
      const int rows = part.bottom - part.top;
      info.bmiHeader.biHeight = -rows;
      SetDIBitsToDevice(dc, part.left, part.top, static_cast<DWORD>(part.right - part.left),
                        static_cast<DWORD>(rows), part.left - x, 0, 0, static_cast<UINT>(rows),
                        frame.Row(part.top - y), &info, DIB_RGB_COLORS);
    }
    ExcludeClipRect(dc, frame_rect.left, frame_rect.top, frame_rect.right, frame_rect.bottom);
  }
  const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  int64_t painted = 0;
  for (const RECT& r : rects) {
    FillRect(dc, &r, black);
    painted += int64_t{r.right - r.left} * (r.bottom - r.top);
  }
  return painted;
}

void Win32PageView::Paint() {
  HWND hwnd = hwnd_.load();
  const FramePaint frame_paint(hwnd);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  static bool traced = false;
  if (g_page_rendered) TraceStartupOnce("first page painted", traced);
  const pageview::Rect& v = engine_.Geometry().visible;
  const int64_t painted = frame_paint.Paint(dc, ps.rcPaint, engine_.Display(), v.x, v.y);
  EndPaint(hwnd, &ps);
  if (frame_log_) LogLine(log_name_ + " " + std::to_string(painted));
}

LRESULT Win32PageView::Receive(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case kResultMessage:
      TakeResults();
      return 0;
    case kFrameMessage:
      NextFrame();
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // every pixel is painted from the frames
    case WM_NCHITTEST:
      return HTTRANSPARENT;  // mouse input belongs to the window beneath
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCDESTROY:
      // Destroyed with its parent (a preview's host went away): nothing posts to it any more.
      if (pacer_) pacer_->Stop();
      hwnd_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace brelinde
