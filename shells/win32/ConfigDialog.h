// The Win32 shell of the settings dialog: the controls of the form's placement table
// (config/DialogPlacement.h) as Windows controls in a window of their own, the window side of
// TConfig (TDialogWindow), and the user's clicks, keys and close requests handed to it. The
// dialog's behaviour is TConfig's (config/ConfigForm.h); nothing here knows a control's place,
// size or caption but from the table.
//
// The dialog is the process's one window: a dialog frame with a title and no border icons, owned
// by the host window of /c:HWND when there is one, run modally until it closes. Its pictures are
// resources named by their file's stem in upper case (DialogResources.rc).
#pragma once

#include <windows.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/DialogPlacement.h"
#include "config/DialogWindow.h"
#include "platform/win32/Win32System.h"

namespace brelinde {

class TConfig;

class TWin32ConfigDialog : public TDialogWindow {
 public:
  TWin32ConfigDialog();
  ~TWin32ConfigDialog() override;
  TWin32ConfigDialog(const TWin32ConfigDialog&) = delete;
  TWin32ConfigDialog& operator=(const TWin32ConfigDialog&) = delete;

  // Creates TConfig over this window (which creates the window and runs FormCreate), shows the
  // dialog centred on the screen and handles messages until it has closed. Raises what the
  // creation raises; the host window is enabled again on every path.
  void Run();

  // Reports an error raised while a message was handled: in an error box owned by the dialog.
  void ShowError(const std::exception& e) const;

  // TDialogWindow.
  void CreateHandle(const TCreateParams& params) override;
  WindowHandle Handle() const override {
    return controls_.empty() ? 0 : FromHwnd(controls_.front().hwnd);
  }
  void SetApplicationToolWindow() override {}  // an owned window has no task-bar button
  void SetCaption(const std::string& control, const std::string& text) override;
  void SetItems(const std::string& list, const std::vector<std::string>& items) override;
  int ItemIndex(const std::string& list) const override;
  void SetItemIndex(const std::string& list, int index) override;
  std::string ActivePage(const std::string& pages) const override;
  void SetActivePage(const std::string& pages, const std::string& page) override;
  void SetLines(const std::string& memo, const std::vector<std::string>& lines) override;
  void SetPicture(const std::string& image, const DecodedImage& picture) override;
  std::string FocusedControl() const override;
  std::string Text(const std::string& edit) const override;
  void SetText(const std::string& edit, const std::string& text) override;
  std::optional<std::string> ChooseFolder(const std::string& start) override;
  void Close() override;

  // One control of the table and its window.
  struct Control {
    const form::TControlPlacement* place = nullptr;
    TWin32ConfigDialog* dialog = nullptr;
    HWND hwnd = nullptr;
    HBITMAP picture = nullptr;
    int picture_width = 0, picture_height = 0;
    bool pressed = false;  // an image: the left button went down on it
    // A list's entries and selection, an edit's text: what TConfig set before the window existed.
    std::vector<std::string> items;
    int item_index = -1;
    std::string text;

    LRESULT Receive(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
      return dialog->Receive(*this, window, msg, wparam, lparam);
    }
  };

  // A message of one of the dialog's own windows (the form, a page, the panel, an image, a shape).
  LRESULT Receive(Control& control, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

 private:
  // Where a control's window goes. A page's children count from its display area; a group box's
  // (a Windows button, which holds no controls) become its siblings, offset by the box's place.
  struct Host {
    HWND window = nullptr;
    int dx = 0, dy = 0;
  };
  Host HostOf(const form::TControlPlacement& place) const;

  Control& Find(const std::string& name, form::TControlKind kind);
  const Control& Find(const std::string& name, form::TControlKind kind) const;
  Control* FindByHwnd(HWND hwnd);
  std::vector<const Control*> Pages() const;

  void CreateFonts();
  void CreateControl(Control& control);
  void ApplyState();
  void ShowPage(int index);
  void StepPage(int step);
  void StepFocus(int step);
  void UpdateDefaultButton();
  bool HandleKey(const MSG& msg);
  void Finish();
  HBRUSH Brush(int32_t rgb);
  void SetBitmap(Control& control, HBITMAP bitmap);
  void Paint(Control& control, HWND hwnd);
  bool SetCursorFor(HWND hwnd) const;

  std::vector<Control> controls_;  // the table's order
  HFONT font_ = nullptr;
  HFONT underlined_font_ = nullptr;
  std::map<int32_t, HBRUSH> brushes_;
  RECT page_area_{};  // the page control's display area, in the form's client coordinates
  // What TConfig sets before the window exists (a list's and an edit's live in its Control).
  std::vector<std::string> lines_;
  std::string caption_;
  std::string active_page_;
  HWND focus_ = nullptr;  // the control that had the focus when the form was last deactivated
  HWND default_look_ = nullptr;
  bool close_requested_ = false;
  bool closed_ = false;
  std::unique_ptr<TConfig> config_;
};

// Runs the settings dialog: Brelinde.scr /c, /c:HWND, no argument or an unknown one. Returns when
// it has closed.
void StartConfig();

}  // namespace brelinde
