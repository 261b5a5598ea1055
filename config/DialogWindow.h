// What the settings dialog's logic (TConfig) needs from its window, without a toolkit.
//
// A shell (the Qt dialog of Config.ui here, a Win32 dialog on Windows) builds the controls of
// DialogPlacement.h, implements this interface over them and feeds TConfig the user's actions:
//
// - a list's entry picked or an edit's text changed by the user: TConfig::Changed(name) (a shell
//   may also pass the changes TConfig makes itself; it ignores those);
// - every click on a control: TConfig::Click(name). Controls without a handler ignore it, so a
//   shell may pass every click of a picture, hot area, static text or button;
// - the Enter and Escape keys that no control took for itself: TConfig::DialogKey; a shell must
//   not let its toolkit close the dialog on Escape or press a button on Enter by itself (on
//   Windows, under the dialog manager: IDCANCEL and IDOK go to DialogKey, and a click that the
//   manager makes for Enter on a focused button is that button's click, as DialogKey would make);
// - the window closing, by Close() below or by the platform (Alt+F4, WM_CLOSE): TConfig::DoClose()
//   once, before the window goes; the shell then ends the dialog's run (and with it the
//   application: the dialog is its main window).
//
// The host window of /c is disabled, enabled again and brought to the front by TConfig itself,
// through System (EnableWindow, SetForegroundWindow): a shell only makes it the owner.
//
// Controls are named as in the placement table. TConfig runs each handler under Guarded, so an
// error reaches the application's error report (ApplicationExceptionHandler, which the shell's
// application object installs) and the run goes on; only the constructor's own failures (the
// owner window does not exist) propagate to whoever creates the dialog.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pictures/JpegDecode.h"
#include "platform/Forms.h"

namespace brelinde {

// The two keys a dialog gives a meaning of its own.
enum class TDialogKey { Enter, Escape };

class TDialogWindow {
 public:
  virtual ~TDialogWindow() = default;

  // Creates the system window. params.WndParent, when not 0, is a window of another program
  // that becomes the dialog's owner (TConfig has checked that it exists; a shell that still
  // cannot use it raises EWindowError).
  virtual void CreateHandle(const TCreateParams& params) = 0;
  // The dialog's own window (0 before CreateHandle): the owner of what a link opens.
  virtual WindowHandle Handle() const = 0;
  // WS_EX_TOOLWINDOW on the application's own hidden window: no task-bar button for the run.
  virtual void SetApplicationToolWindow() = 0;

  // Sets the caption of the form (named as the form, "Config") or of a control.
  virtual void SetCaption(const std::string& control, const std::string& text) = 0;

  // A drop-down list: its entries (set with none selected), and the selected one (-1: none).
  // SetItemIndex takes -1 or an index the list has.
  virtual void SetItems(const std::string& list, const std::vector<std::string>& items) = 0;
  virtual int ItemIndex(const std::string& list) const = 0;
  virtual void SetItemIndex(const std::string& list, int index) = 0;

  // The page shown by a page control, by the page's name.
  virtual std::string ActivePage(const std::string& pages) const = 0;
  virtual void SetActivePage(const std::string& pages, const std::string& page) = 0;

  // A memo's text, one entry a line.
  virtual void SetLines(const std::string& memo, const std::vector<std::string>& lines) = 0;
  // An image's picture (24-bit RGB rows); with auto-size on, the image takes the picture's size.
  virtual void SetPicture(const std::string& image, const DecodedImage& picture) = 0;

  // An edit's text.
  virtual std::string Text(const std::string& edit) const = 0;
  virtual void SetText(const std::string& edit, const std::string& text) = 0;

  // The desktop's folder chooser, opened at start: the folder picked, or nullopt when the user
  // cancelled it.
  virtual std::optional<std::string> ChooseFolder(const std::string& start) = 0;

  // The control that has the keyboard focus; empty when none of the form's has it.
  virtual std::string FocusedControl() const = 0;

  // Closes the dialog: the shell calls TConfig::DoClose and ends the dialog's run once the
  // action under way has been handled.
  virtual void Close() = 0;
};

}  // namespace brelinde
