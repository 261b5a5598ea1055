#include "shells/win32/ConfigDialog.h"

#include <commctrl.h>
#include <objbase.h>
#include <shobjidl.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <string_view>

#include "config/ConfigForm.h"
#include "platform/AsciiCase.h"
#include "platform/Errors.h"
#include "platform/Forms.h"
#include "platform/Log.h"
#include "platform/win32/MessageBoxes.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32System.h"
#include "shells/win32/ObjectWindowClass.h"

namespace brelinde {
namespace {

using form::TControlKind;
using form::TControlPlacement;

// The form, its pages and its panel: windows with the face colour of buttons.
constexpr wchar_t kPanelClass[] = L"BrelindeConfigPanel";
// Images and the shape: they paint every pixel they own themselves, and a hot area none.
constexpr wchar_t kPictureClass[] = L"BrelindeConfigPicture";
constexpr int kFirstControlId = 100;
// The positions are pixels at 96 dots per inch, so the font is sized for 96 too.
constexpr int kLayoutDpi = 96;

void RegisterClasses() {
  RegisterObjectWindowClass<TWin32ConfigDialog::Control>(
      kPanelClass, 0, true, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  RegisterObjectWindowClass<TWin32ConfigDialog::Control>(kPictureClass, 0, true);
  // The page control is the common controls' tab control.
  static const bool common = [] {
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    return InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)common;  // without it the tab control's creation fails and says why
}

// How a control of each kind is made, in the order of TControlKind: whether its window belongs to
// the dialog (its messages come to Receive), its window class and styles. The form itself is made
// before its controls.
struct ControlStyle {
  TControlKind kind;
  bool owned;
  const wchar_t* window_class;
  DWORD style;
  DWORD ex_style;
};
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr ControlStyle kControlStyles[] = {
    {TControlKind::Form, false, nullptr, 0, 0},
    // Tabs on several lines if needed; the pages lie above it and are not painted over.
    {TControlKind::PageControl, false, WC_TABCONTROLW,
     kChild | WS_TABSTOP | WS_CLIPSIBLINGS | TCS_MULTILINE, 0},
    // Shown by the page control.
    {TControlKind::Page, true, kPanelClass, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
     WS_EX_CONTROLPARENT},
    {TControlKind::Panel, true, kPanelClass, kChild | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
     WS_EX_CONTROLPARENT},
    {TControlKind::GroupBox, false, WC_BUTTONW, kChild | BS_GROUPBOX | WS_CLIPSIBLINGS, 0},
    {TControlKind::ComboBox, false, WC_COMBOBOXW,
     kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    {TControlKind::Button, false, WC_BUTTONW, kChild | WS_CLIPSIBLINGS, 0},
    {TControlKind::Image, true, kPictureClass, kChild, 0},
    {TControlKind::StaticText, false, WC_STATICW, kChild | SS_LEFT | SS_NOTIFY | SS_NOPREFIX, 0},
    {TControlKind::Memo, false, WC_EDITW,
     kChild | WS_CLIPSIBLINGS | ES_MULTILINE | ES_CENTER | ES_READONLY | ES_NOHIDESEL, 0},
    {TControlKind::Shape, true, kPictureClass, kChild | WS_CLIPSIBLINGS, 0},
    {TControlKind::Edit, false, WC_EDITW, kChild | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
};

constexpr bool InKindOrder() {
  for (size_t i = 0; i < std::size(kControlStyles); ++i) {
    if (static_cast<size_t>(kControlStyles[i].kind) != i) return false;
  }
  return std::size(kControlStyles) == static_cast<size_t>(TControlKind::Edit) + 1;
}
static_assert(InKindOrder(), "one row per control kind, in the order of TControlKind");

const ControlStyle& StyleOf(TControlKind kind) { return kControlStyles[static_cast<size_t>(kind)]; }

COLORREF ColorRef(int32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Releases a COM object when it goes out of scope.
struct ComRelease {
  void operator()(IUnknown* object) const {
    if (object) object->Release();
  }
};
template <class T>
using ComPtr = std::unique_ptr<T, ComRelease>;

[[noreturn]] void RaiseLastError() { throw EWindowError(SystemErrorText(GetLastError())); }

// A picture stored with the form is the resource named by its file's stem in upper case
// ("tips.jpg": TIPS); a bitmap is a BITMAP resource, anything else RCDATA.
std::wstring ResourceName(std::string_view file) {
  const std::string_view stem = file.substr(0, file.rfind('.'));
  std::wstring name;
  for (const char c : stem) name += static_cast<wchar_t>(AsciiUpper(c));
  return name;
}

bool IsBitmapFile(std::string_view file) {
  const size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(file.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == "bmp";
}

// A top-down 24-bit DIB section of a decoded picture (RGB rows become the DIB's BGR rows).
HBITMAP ToBitmap(const DecodedImage& image) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) RaiseLastError();
  const size_t stride = (static_cast<size_t>(image.width) * 3 + 3) & ~size_t{3};
  auto* out = static_cast<uint8_t*>(bits);
  for (size_t y = 0; y < static_cast<size_t>(image.height); ++y) {
    const uint8_t* src = image.pixels.data() + y * static_cast<size_t>(image.stride);
    uint8_t* dst = out + y * stride;
    for (size_t x = 0; x < static_cast<size_t>(image.width); ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  GdiFlush();
  return bitmap;
}

HBITMAP LoadFormPicture(std::string_view file) {
  const std::wstring name = ResourceName(file);
  const HINSTANCE module = GetModuleHandleW(nullptr);
  const auto not_found = [&] { return EResNotFound(Format(msg::kResourceNotFound, Narrow(name))); };
  if (IsBitmapFile(file)) {
    auto* bitmap = static_cast<HBITMAP>(
        LoadImageW(module, name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap) throw not_found();
    return bitmap;
  }
  HRSRC resource = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) throw not_found();
  const std::span<const std::byte> data(static_cast<const std::byte*>(bytes),
                                        SizeofResource(module, resource));
  return ToBitmap(DecodeJpeg(data, PixelFormat::RGB24));
}

int CALLBACK NoteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FamilyInstalled(HDC dc, const std::wstring& family) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  family.copy(wanted.lfFaceName, LF_FACESIZE - 1);
  bool found = false;
  EnumFontFamiliesExW(dc, &wanted, NoteFamily, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

// The form's face, or where it is missing the first stand-in that is there: its TrueType
// successor, then faces of the same grotesque build and width. (Wine without its own fonts has
// none of the first four: Nimbus Sans, fontconfig's twin of the grotesque, serves.)
std::wstring FormFontFamily() {
  const std::wstring declared = Widen(form::kFormFont.family);
  HDC screen = GetDC(nullptr);
  std::wstring chosen = declared;
  for (const std::wstring& family :
       {declared, std::wstring(L"Microsoft Sans Serif"), std::wstring(L"Tahoma"),
        std::wstring(L"Arial"), std::wstring(L"Nimbus Sans"), std::wstring(L"Liberation Sans"),
        std::wstring(L"DejaVu Sans")}) {
    if (FamilyInstalled(screen, family)) {
      chosen = family;
      break;
    }
  }
  ReleaseDC(nullptr, screen);
  return chosen;
}

// The program is per-monitor DPI aware (its manifest), but the form is laid out in pixels at 96
// dpi: its windows are made DPI-unaware, so that on a scaled display the system scales them, with
// GDI's text drawn crisp at the monitor's size (Windows 10 1809 and later; plain scaling from
// 1607). Windows without per-thread awareness shows the form at its 96-dpi size.
void LetTheSystemScaleTheForm() {
  using SetThreadContext = HANDLE(WINAPI*)(HANDLE);
  const auto set = reinterpret_cast<SetThreadContext>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
  if (!set) return;
  const auto context = [](INT_PTR value) { return reinterpret_cast<HANDLE>(value); };
  // DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED, else DPI_AWARENESS_CONTEXT_UNAWARE.
  if (!set(context(-5))) (void)set(context(-1));
}

}  // namespace

TWin32ConfigDialog::TWin32ConfigDialog() {
  const auto table = form::Controls();
  controls_.reserve(table.size());
  for (const TControlPlacement& place : table) {
    Control control;
    control.place = &place;
    control.dialog = this;
    controls_.push_back(control);
  }
  if (controls_.empty() || controls_.front().place->kind != TControlKind::Form) {
    throw EWindowError("the settings dialog's placement table has no form");
  }
  caption_ = std::string(controls_.front().place->caption);
  for (const Control& control : controls_) {
    if (control.place->kind == TControlKind::Page) {
      active_page_ = std::string(control.place->name);  // the first page, as the form declares
      break;
    }
  }
}

TWin32ConfigDialog::~TWin32ConfigDialog() {
  Finish();
  for (Control& control : controls_) {
    if (control.picture) DeleteObject(control.picture);
  }
  for (const auto& [rgb, brush] : brushes_) DeleteObject(brush);
  if (font_) DeleteObject(font_);
  if (underlined_font_) DeleteObject(underlined_font_);
}

TWin32ConfigDialog::Control& TWin32ConfigDialog::Find(const std::string& name, TControlKind kind) {
  return const_cast<Control&>(std::as_const(*this).Find(name, kind));
}

const TWin32ConfigDialog::Control& TWin32ConfigDialog::Find(const std::string& name,
                                                            TControlKind kind) const {
  for (const Control& control : controls_) {
    if (control.place->name == name) {
      if (control.place->kind != kind) break;
      return control;
    }
  }
  throw std::invalid_argument("the settings dialog has no such control: " + name);
}

TWin32ConfigDialog::Control* TWin32ConfigDialog::FindByHwnd(HWND hwnd) {
  if (!hwnd) return nullptr;
  for (Control& control : controls_) {
    if (control.hwnd == hwnd) return &control;
  }
  return nullptr;
}

std::vector<const TWin32ConfigDialog::Control*> TWin32ConfigDialog::Pages() const {
  std::vector<const Control*> pages;
  for (const Control& control : controls_) {
    if (control.place->kind == TControlKind::Page) pages.push_back(&control);
  }
  return pages;
}

void TWin32ConfigDialog::CreateFonts() {
  const std::wstring declared = Widen(form::kFormFont.family);
  const std::wstring family = FormFontFamily();
  LOGFONTW font{};
  font.lfHeight = -MulDiv(form::kFormFont.points, kLayoutDpi, 72);
  if (family != declared) {
    // A stand-in keeps the declared face's line height, the memo's rows: its lines then lie where
    // the form put the links over them.
    for (const Control& control : controls_) {
      if (control.place->kind == TControlKind::Memo) font.lfHeight = control.place->row_height;
    }
    // The declared face is a raster font, drawn without smoothing; so is its stand-in (smoothed,
    // its thin strokes come out grey at this size).
    font.lfQuality = NONANTIALIASED_QUALITY;
  }
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  family.copy(font.lfFaceName, LF_FACESIZE - 1);
  font_ = CreateFontIndirectW(&font);
  font.lfUnderline = TRUE;
  underlined_font_ = CreateFontIndirectW(&font);
  if (!font_ || !underlined_font_) RaiseLastError();
}

void TWin32ConfigDialog::CreateHandle(const TCreateParams& params) {
  RegisterClasses();
  CreateFonts();
  Control& form = controls_.front();
  const TControlPlacement& place = *form.place;
  // A dialog frame that cannot be resized, a title and no border icons: no system menu.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
  const DWORD ex_style = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  RECT frame{0, 0, place.width, place.height};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  HWND owner = nullptr;
  if (params.WndParent != 0) {
    owner = ToHwnd(params.WndParent);
    if (!IsWindow(owner)) {
      throw EWindowError(Format(msg::kNoSuchWindow, static_cast<long long>(params.WndParent)));
    }
  }
  form.hwnd = CreateWindowExW(ex_style, kPanelClass, Widen(caption_).c_str(), style,
                              (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                              (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, owner,
                              nullptr, GetModuleHandleW(nullptr), &form);
  if (!form.hwnd) RaiseLastError();
  for (size_t i = 1; i < controls_.size(); ++i) CreateControl(controls_[i]);
  ApplyState();
}

// The window that holds a control, past the group boxes above it, and the offset of their places.
TWin32ConfigDialog::Host TWin32ConfigDialog::HostOf(const TControlPlacement& place) const {
  Host host;
  for (std::string_view parent_name = place.parent;;) {
    const auto parent = std::ranges::find_if(
        controls_, [&](const Control& c) { return c.place->name == parent_name; });
    if (parent == controls_.end()) {
      throw EWindowError("the settings dialog's " + std::string(place.name) + " has no parent " +
                         std::string(parent_name));
    }
    if (parent->place->kind != TControlKind::GroupBox) {
      // A page lies over its page control's display area, in the page control's parent.
      host.window =
          parent->place->kind == TControlKind::PageControl ? GetParent(parent->hwnd) : parent->hwnd;
      return host;
    }
    host.dx += parent->place->left;
    host.dy += parent->place->top;
    parent_name = parent->place->parent;
  }
}

void TWin32ConfigDialog::CreateControl(Control& control) {
  const TControlPlacement& place = *control.place;
  const int id = kFirstControlId + static_cast<int>(&control - controls_.data());
  const Host host = HostOf(place);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring caption = Widen(place.caption);
  int left = place.left + host.dx, top = place.top + host.dy;
  int width = place.width, height = place.height;
  const ControlStyle& kind = StyleOf(place.kind);
  if (!kind.window_class) return;  // the form is made before its controls
  DWORD style = kind.style;
  DWORD ex_style = kind.ex_style;
  void* create_param = kind.owned ? &control : nullptr;
  switch (place.kind) {
    case TControlKind::Page:
      left = page_area_.left;
      top = page_area_.top;
      width = page_area_.right - page_area_.left;
      height = page_area_.bottom - page_area_.top;
      break;
    case TControlKind::ComboBox:
      // The window's height is the open list's: drop_down_rows rows and the list's border.
      height = place.height + place.drop_down_rows * place.row_height + 2;
      break;
    case TControlKind::Button:
      style |= place.default_button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
      break;
    case TControlKind::Image:
      // A hot area draws nothing: the picture beneath it shows through.
      if (place.picture.empty()) ex_style = WS_EX_TRANSPARENT;
      break;
    default:
      break;
  }
  const bool tab_stop = std::ranges::find(form::TabOrder(), place.name) != form::TabOrder().end();
  if (!tab_stop) style &= ~static_cast<DWORD>(WS_TABSTOP);
  control.hwnd =
      CreateWindowExW(ex_style, kind.window_class, caption.c_str(), style, left, top, width, height,
                      host.window, reinterpret_cast<HMENU>(INT_PTR{id}), instance, create_param);
  if (!control.hwnd) RaiseLastError();
  // A control lies above the ones made before it with the same parent.
  SetWindowPos(control.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SendMessageW(control.hwnd, WM_SETFONT,
               reinterpret_cast<WPARAM>(place.underline ? underlined_font_ : font_), FALSE);

  switch (place.kind) {
    case TControlKind::PageControl: {
      int index = 0;
      for (const Control& page : controls_) {
        if (page.place->kind != TControlKind::Page || page.place->parent != place.name) continue;
        std::wstring text = Widen(page.place->caption);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text.data();
        if (SendMessageW(control.hwnd, TCM_INSERTITEMW, index++, reinterpret_cast<LPARAM>(&item)) <
            0)
          RaiseLastError();
      }
      RECT area;
      GetClientRect(control.hwnd, &area);
      TabCtrl_AdjustRect(control.hwnd, FALSE, &area);
      OffsetRect(&area, left, top);
      page_area_ = area;
      break;
    }
    case TControlKind::ComboBox: {
      // Rows of row_height when open; the closed box as high as the form says.
      SendMessageW(control.hwnd, CB_SETITEMHEIGHT, 0, place.row_height);
      RECT box;
      GetWindowRect(control.hwnd, &box);
      const LRESULT field =
          SendMessageW(control.hwnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
      if (field > 0 && box.bottom - box.top != place.height) {
        SendMessageW(control.hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                     field + place.height - (box.bottom - box.top));
      }
      // The open list's height follows the last size given to the whole box, now that the font
      // and the rows are known (at creation it was measured with the system's font). The
      // common controls 6 list ignores that height and shows its "minimum visible" rows (30
      // by default, so all 25 entries): it is told the form's row count (version 5 ignores
      // the message).
      SendMessageW(control.hwnd, CB_SETMINVISIBLE, place.drop_down_rows, 0);
      SetWindowPos(control.hwnd, nullptr, 0, 0, width, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    case TControlKind::Memo:
      SendMessageW(control.hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
      break;
    case TControlKind::Image:
      if (!place.picture.empty()) SetBitmap(control, LoadFormPicture(place.picture));
      break;
    default:
      break;
  }
}

// What TConfig set before the window existed.
void TWin32ConfigDialog::ApplyState() {
  for (const Control& control : controls_) {
    switch (control.place->kind) {
      case TControlKind::ComboBox: {
        const int index = control.item_index;  // SetItems clears it
        const std::vector<std::string> items = control.items;
        SetItems(std::string(control.place->name), items);
        SetItemIndex(std::string(control.place->name), index);
        break;
      }
      case TControlKind::Edit:
        SetText(std::string(control.place->name), control.text);
        break;
      case TControlKind::Memo:
        SetLines(std::string(control.place->name), lines_);
        break;
      case TControlKind::PageControl:
        SetActivePage(std::string(control.place->name), active_page_);
        break;
      default:
        break;
    }
  }
}

void TWin32ConfigDialog::SetBitmap(Control& control, HBITMAP bitmap) {
  if (control.picture) DeleteObject(control.picture);
  control.picture = bitmap;
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  control.picture_width = info.bmWidth;
  control.picture_height = std::abs(info.bmHeight);
  if (!control.hwnd) return;
  // A picture hides what lies beneath it.
  SetWindowLongPtrW(control.hwnd, GWL_EXSTYLE,
                    GetWindowLongPtrW(control.hwnd, GWL_EXSTYLE) & ~LONG_PTR{WS_EX_TRANSPARENT});
  if (control.place->auto_size) {
    SetWindowPos(control.hwnd, nullptr, 0, 0, control.picture_width, control.picture_height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(control.hwnd, nullptr, FALSE);
}

void TWin32ConfigDialog::Run() {
  config_ = std::make_unique<TConfig>(*this);
  HWND form = controls_.front().hwnd;
  if (!form) return;
  ShowWindow(form, SW_SHOW);
  SetForegroundWindow(form);
  // The first control of the tab order has the focus, unless the activation gave it already.
  if (FocusedControl().empty()) StepFocus(1);
  UpdateDefaultButton();
  while (!closed_) {
    if (close_requested_ || !IsWindow(form)) break;
    MSG msg;
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    if (HandleKey(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    UpdateDefaultButton();
  }
  Finish();
}

// TConfig's close handler once, before the window goes (the host is enabled before its owned
// window disappears, so the activation goes back to it).
void TWin32ConfigDialog::Finish() {
  if (!closed_) {
    closed_ = true;
    if (config_) config_->DoClose();
  }
  if (HWND form = controls_.empty() ? nullptr : controls_.front().hwnd) DestroyWindow(form);
}

void TWin32ConfigDialog::ShowError(const std::exception& e) const {
  LogLine(e.what());
  ShowErrorBox(controls_.front().hwnd, e.what(), kApplicationTitle);
}

void TWin32ConfigDialog::Close() {
  close_requested_ = true;
  // Wakes the run, which closes the dialog once the message under way has been handled.
  if (HWND form = controls_.front().hwnd) PostMessageW(form, WM_NULL, 0, 0);
}

void TWin32ConfigDialog::SetCaption(const std::string& control, const std::string& text) {
  if (control == controls_.front().place->name) {
    caption_ = text;
    if (HWND form = controls_.front().hwnd) SetWindowTextW(form, Widen(text).c_str());
    return;
  }
  for (Control& c : controls_) {
    if (c.place->name != control) continue;
    switch (c.place->kind) {
      case TControlKind::GroupBox:
      case TControlKind::Button:
      case TControlKind::StaticText:
        if (c.hwnd) SetWindowTextW(c.hwnd, Widen(text).c_str());
        return;
      default:
        break;
    }
  }
  throw std::invalid_argument(control + " has no caption");
}

void TWin32ConfigDialog::SetItems(const std::string& list, const std::vector<std::string>& items) {
  Control& combo = Find(list, TControlKind::ComboBox);
  combo.items = items;
  combo.item_index = -1;
  if (!combo.hwnd) return;
  SendMessageW(combo.hwnd, CB_RESETCONTENT, 0, 0);
  for (const std::string& item : items) {
    const std::wstring text = Widen(item);
    SendMessageW(combo.hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendMessageW(combo.hwnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

int TWin32ConfigDialog::ItemIndex(const std::string& list) const {
  const Control& combo = Find(list, TControlKind::ComboBox);
  if (!combo.hwnd) return combo.item_index;
  const LRESULT index = SendMessageW(combo.hwnd, CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

void TWin32ConfigDialog::SetItemIndex(const std::string& list, int index) {
  Control& combo = Find(list, TControlKind::ComboBox);
  combo.item_index = index;
  if (combo.hwnd) SendMessageW(combo.hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::string TWin32ConfigDialog::ActivePage(const std::string& pages) const {
  const Control& tabs = Find(pages, TControlKind::PageControl);
  if (!tabs.hwnd) return active_page_;
  const int index = TabCtrl_GetCurSel(tabs.hwnd);
  const auto all = Pages();
  return index >= 0 && static_cast<size_t>(index) < all.size()
             ? std::string(all[index]->place->name)
             : std::string();
}

void TWin32ConfigDialog::SetActivePage(const std::string& pages, const std::string& page) {
  const Control& tabs = Find(pages, TControlKind::PageControl);
  const auto all = Pages();
  const auto found =
      std::ranges::find_if(all, [&](const Control* c) { return c->place->name == page; });
  if (found == all.end()) throw std::invalid_argument(pages + " has no page " + page);
  active_page_ = page;
  if (!tabs.hwnd) return;
  const int index = static_cast<int>(found - all.begin());
  TabCtrl_SetCurSel(tabs.hwnd, index);
  ShowPage(index);
}

void TWin32ConfigDialog::SetLines(const std::string& memo, const std::vector<std::string>& lines) {
  const Control& edit = Find(memo, TControlKind::Memo);
  lines_ = lines;
  if (!edit.hwnd) return;
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  SetWindowTextW(edit.hwnd, Widen(text).c_str());
}

void TWin32ConfigDialog::SetPicture(const std::string& image, const DecodedImage& picture) {
  SetBitmap(Find(image, TControlKind::Image), ToBitmap(picture));
}

std::string TWin32ConfigDialog::Text(const std::string& edit) const {
  const Control& field = Find(edit, TControlKind::Edit);
  if (!field.hwnd) return field.text;
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(field.hwnd)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(field.hwnd, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

void TWin32ConfigDialog::SetText(const std::string& edit, const std::string& text) {
  Control& field = Find(edit, TControlKind::Edit);
  field.text = text;
  if (field.hwnd) SetWindowTextW(field.hwnd, Widen(text).c_str());
}

// The system's folder chooser, modal to the dialog. It opens at start when that is a folder;
// else where the system likes (the last folder chosen).
std::optional<std::string> TWin32ConfigDialog::ChooseFolder(const std::string& start) {
  const auto unavailable = [](HRESULT hr) {
    return EWindowError(Format(msg::kChooserUnavailable, SystemErrorText(static_cast<DWORD>(hr))));
  };
  IFileOpenDialog* raw = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileOpenDialog, reinterpret_cast<void**>(&raw));
  if (FAILED(hr)) throw unavailable(hr);
  const ComPtr<IFileOpenDialog> chooser(raw);
  FILEOPENDIALOGOPTIONS options = 0;
  if (FAILED(hr = chooser->GetOptions(&options)) ||
      FAILED(hr = chooser->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM |
                                      FOS_PATHMUSTEXIST))) {
    throw unavailable(hr);
  }
  (void)chooser->SetTitle(Widen(msg::kChooseFolderTitle).c_str());
  const std::wstring folder = Widen(start);
  const DWORD attributes =
      folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    IShellItem* item = nullptr;
    if (SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(&item)))) {
      const ComPtr<IShellItem> at(item);
      (void)chooser->SetFolder(at.get());
    }
  }
  hr = chooser->Show(controls_.front().hwnd);
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
  if (FAILED(hr)) throw unavailable(hr);
  IShellItem* item = nullptr;
  if (FAILED(hr = chooser->GetResult(&item))) throw unavailable(hr);
  const ComPtr<IShellItem> result(item);
  PWSTR path = nullptr;
  if (FAILED(hr = result->GetDisplayName(SIGDN_FILESYSPATH, &path))) throw unavailable(hr);
  std::string chosen = Narrow(path);
  CoTaskMemFree(path);
  return chosen;
}

std::string TWin32ConfigDialog::FocusedControl() const {
  const HWND form = controls_.front().hwnd;
  for (HWND window = GetFocus(); window && window != form; window = GetParent(window)) {
    for (const Control& control : controls_) {
      if (control.hwnd == window) return std::string(control.place->name);
    }
  }
  return {};
}

void TWin32ConfigDialog::ShowPage(int index) {
  const auto pages = Pages();
  const HWND focus = GetFocus();
  for (size_t i = 0; i < pages.size(); ++i) {
    const HWND page = pages[i]->hwnd;
    if (!page || static_cast<int>(i) == index) continue;
    // The focus does not stay on a control that goes out of sight: the page control takes it.
    if (focus && IsChild(page, focus))
      SetFocus(Find(std::string(pages[i]->place->parent), TControlKind::PageControl).hwnd);
    ShowWindow(page, SW_HIDE);
  }
  if (index >= 0 && static_cast<size_t>(index) < pages.size() && pages[index]->hwnd) {
    ShowWindow(pages[index]->hwnd, SW_SHOW);
  }
}

void TWin32ConfigDialog::StepPage(int step) {
  const auto pages = Pages();
  if (pages.empty()) return;
  const HWND tabs = Find(std::string(pages.front()->place->parent), TControlKind::PageControl).hwnd;
  const int count = static_cast<int>(pages.size());
  const int next = ((TabCtrl_GetCurSel(tabs) + step) % count + count) % count;
  TabCtrl_SetCurSel(tabs, next);
  ShowPage(next);
}

// The Tab key follows the form's tab order, past controls that cannot take the focus (those of
// hidden pages).
void TWin32ConfigDialog::StepFocus(int step) {
  const auto order = form::TabOrder();
  const int count = static_cast<int>(order.size());
  if (count == 0) return;
  const std::string focused = FocusedControl();
  const auto at = std::ranges::find(order, focused);
  int index = at == order.end() ? (step > 0 ? -1 : count) : static_cast<int>(at - order.begin());
  for (int k = 0; k < count; ++k) {
    index = ((index + step) % count + count) % count;
    for (const Control& control : controls_) {
      if (control.place->name != order[static_cast<size_t>(index)]) continue;
      if (control.hwnd && IsWindowVisible(control.hwnd) && IsWindowEnabled(control.hwnd)) {
        SetFocus(control.hwnd);
        return;
      }
    }
  }
}

// The focused button shows as the default one; with the focus elsewhere, the form's default
// button does.
void TWin32ConfigDialog::UpdateDefaultButton() {
  const Control* focused = FindByHwnd(GetFocus());
  HWND want = nullptr;
  if (focused && focused->place->kind == TControlKind::Button) {
    want = focused->hwnd;
  } else {
    for (const Control& control : controls_) {
      if (control.place->default_button) want = control.hwnd;
    }
  }
  if (want == default_look_) return;
  default_look_ = want;
  for (const Control& control : controls_) {
    if (control.place->kind != TControlKind::Button || !control.hwnd) continue;
    SendMessageW(control.hwnd, BM_SETSTYLE, control.hwnd == want ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
                 TRUE);
  }
}

// The dialog's own keys: Ctrl+Tab and Ctrl+PageDown (with Shift, and Ctrl+PageUp, backwards)
// change the page, Tab follows the tab order, Enter and Escape go to TConfig. An open list keeps
// its keys, and the memo its Enter.
bool TWin32ConfigDialog::HandleKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  const HWND form = controls_.front().hwnd;
  if (msg.hwnd != form && !IsChild(form, msg.hwnd)) return false;
  for (const Control& control : controls_) {
    if (control.place->kind == TControlKind::ComboBox && control.hwnd &&
        SendMessageW(control.hwnd, CB_GETDROPPEDSTATE, 0, 0)) {
      return false;
    }
  }
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool alt = GetKeyState(VK_MENU) < 0;
  switch (msg.wParam) {
    case VK_TAB:
      if (alt) return false;
      if (ctrl)
        StepPage(shift ? -1 : 1);
      else
        StepFocus(shift ? -1 : 1);
      return true;
    case VK_NEXT:
    case VK_PRIOR:
      if (!ctrl || alt) return false;
      StepPage(msg.wParam == VK_NEXT ? 1 : -1);
      return true;
    case VK_RETURN:
    case VK_ESCAPE: {
      if (ctrl || alt || shift) return false;
      const Control* focused = FindByHwnd(GetFocus());
      if (msg.wParam == VK_RETURN && focused && focused->place->kind == TControlKind::Memo) {
        return false;
      }
      config_->DialogKey(msg.wParam == VK_RETURN ? TDialogKey::Enter : TDialogKey::Escape);
      return true;
    }
    default:
      return false;
  }
}

HBRUSH TWin32ConfigDialog::Brush(int32_t rgb) {
  HBRUSH& brush = brushes_[rgb];
  if (!brush) brush = CreateSolidBrush(ColorRef(rgb));
  return brush;
}

bool TWin32ConfigDialog::SetCursorFor(HWND hwnd) const {
  for (const Control& control : controls_) {
    if (control.hwnd != hwnd) continue;
    if (control.place->hand_cursor) {
      SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
      return true;
    }
    if (control.place->kind == TControlKind::Memo) {
      SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
      return true;
    }
    return false;
  }
  return false;
}

void TWin32ConfigDialog::Paint(Control& control, HWND hwnd) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  const TControlPlacement& place = *control.place;
  if (place.kind == TControlKind::Shape) {
    RECT rect;
    GetClientRect(hwnd, &rect);
    HPEN pen = CreatePen(PS_SOLID, 1, ColorRef(place.text_color < 0 ? 0 : place.text_color));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(
        dc, place.fill_color < 0 ? GetSysColorBrush(COLOR_BTNFACE) : Brush(place.fill_color));
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
  } else if (control.picture) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, control.picture);
    BitBlt(dc, 0, 0, control.picture_width, control.picture_height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  EndPaint(hwnd, &paint);
}

LRESULT TWin32ConfigDialog::Receive(Control& control, HWND hwnd, UINT msg, WPARAM wparam,
                                    LPARAM lparam) {
  const TControlKind kind = control.place->kind;
  const bool picture_window = kind == TControlKind::Image || kind == TControlKind::Shape;
  switch (msg) {
    case WM_NCDESTROY:
      control.hwnd = nullptr;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      return DefWindowProcW(hwnd, msg, wparam, lparam);
    case WM_SETCURSOR:
      if (LOWORD(lparam) == HTCLIENT && SetCursorFor(reinterpret_cast<HWND>(wparam))) return TRUE;
      break;
    default:
      break;
  }

  if (picture_window) {
    switch (msg) {
      case WM_ERASEBKGND:
        return 1;  // every pixel is painted, or (a hot area) none
      case WM_PAINT:
        Paint(control, hwnd);
        return 0;
      case WM_LBUTTONDOWN:
        control.pressed = true;
        SetCapture(hwnd);
        return 0;
      case WM_LBUTTONUP: {
        // A click: pressed on the control and released over it.
        const bool click = control.pressed;
        control.pressed = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        RECT rect;
        GetClientRect(hwnd, &rect);
        const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        if (click && PtInRect(&rect, at) && config_) config_->Click(control.place->name);
        return 0;
      }
      case WM_CAPTURECHANGED:
        control.pressed = false;
        return 0;
      default:
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    }
  }

  switch (msg) {
    case WM_COMMAND: {
      // A button's click (BN_CLICKED) or a static text's (STN_CLICKED, the same code).
      const Control* from = FindByHwnd(reinterpret_cast<HWND>(lparam));
      if (from && HIWORD(wparam) == BN_CLICKED && config_ &&
          (from->place->kind == TControlKind::Button ||
           from->place->kind == TControlKind::StaticText)) {
        config_->Click(from->place->name);
      }
      // The user picked an entry of a list or changed an edit's text.
      if (from && config_ &&
          ((from->place->kind == TControlKind::ComboBox && HIWORD(wparam) == CBN_SELCHANGE) ||
           (from->place->kind == TControlKind::Edit && HIWORD(wparam) == EN_CHANGE))) {
        config_->Changed(from->place->name);
      }
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->code == static_cast<UINT>(TCN_SELCHANGE)) {
        ShowPage(TabCtrl_GetCurSel(header->hwndFrom));
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
      // The colours the form gives a control; the face colour for the rest.
      const Control* from = FindByHwnd(reinterpret_cast<HWND>(lparam));
      if (!from) break;
      HDC dc = reinterpret_cast<HDC>(wparam);
      if (from->place->text_color >= 0) SetTextColor(dc, ColorRef(from->place->text_color));
      if (from->place->fill_color >= 0) {
        SetBkColor(dc, ColorRef(from->place->fill_color));
        return reinterpret_cast<LRESULT>(Brush(from->place->fill_color));
      }
      if (msg == WM_CTLCOLOREDIT) break;
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    default:
      break;
  }
  if (kind != TControlKind::Form) return DefWindowProcW(hwnd, msg, wparam, lparam);

  switch (msg) {
    case WM_ACTIVATE:
      // The focus comes back to the control that had it when the dialog was left.
      if (LOWORD(wparam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) focus_ = focus;
      } else if (focus_ && IsWindow(focus_) && IsWindowVisible(focus_)) {
        SetFocus(focus_);
      } else {
        StepFocus(1);
      }
      return 0;
    case WM_CLOSE:
      // A close request of the platform (Alt+F4) takes the way of "Abbrechen".
      Close();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wparam) Finish();
      return 0;
    case WM_DESTROY:
      // Destroyed from outside (its owner went away): the dialog's close handler still runs.
      if (!closed_) {
        closed_ = true;
        if (config_) config_->DoClose();
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

void StartConfig() {
  LetTheSystemScaleTheForm();
  // The folder chooser is a COM object that wants a single-threaded apartment on its thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  struct ComScope {
    bool joined;
    ~ComScope() {
      if (joined) CoUninitialize();
    }
  } scope{SUCCEEDED(com)};
  TWin32ConfigDialog dialog;
  // While the dialog runs, its errors are reported in a box it owns.
  ExceptionHandlerScope reports([&dialog](const std::exception& e) { dialog.ShowError(e); });
  dialog.Run();
}

}  // namespace brelinde
