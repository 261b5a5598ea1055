// TConfig, the settings dialog: the transition between pictures, the pictures shown (the built-in
// ones or a folder's), an info picture, links, the credits and download tips. Plain C++: its
// controls are the form data of Config.ui (placed by a shell, see DialogPlacement.h), its window a
// TDialogWindow, and its behaviour the event handlers below, the same in every shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/DialogWindow.h"

namespace brelinde {

class TConfig {
 public:
  // Gives the controls what the form data leaves to the program (the list's entries, the
  // credits), creates the window (CreateParams) and runs FormCreate, whose errors are reported
  // and do not stop the creation. Raises EWindowError when ParentWindow names no window; the
  // host is left as it was then.
  explicit TConfig(TDialogWindow& window);
  TConfig(const TConfig&) = delete;
  TConfig& operator=(const TConfig&) = delete;

  // What a shell hands on (see DialogWindow.h); each runs under the application's error report.
  // A click on a control, by name: its handler, or nothing for a control without one.
  void Click(std::string_view control);
  // A list's entry picked or an edit's text changed: the picture folder's choice and what is said
  // under its field follow.
  void Changed(std::string_view control);
  // Enter presses the focused button, or else the default button; Escape is bound to no button.
  void DialogKey(TDialogKey key);
  // The window closes: FormClose.
  void DoClose();

  // The controls of the form that have a click handler, by name.
  static std::vector<std::string_view> ClickableControls();
  // Memo1's 20 lines: seven letter-spaced headings, each with its value and an empty line between.
  static std::vector<std::string> CreditLines();

  // With a host window the dialog behaves as that window's modal dialog: owned by it, the host
  // disabled, and no task-bar button of its own.
  void CreateParams(TCreateParams& params);

  // Event handlers.
  void FormCreate();
  void FormClose();
  void Button9Click();
  void Button10Click();
  // The desktop's folder chooser: the folder picked becomes the picture folder.
  void ButtonOrdnerClick();
  // Link handlers: each opens one web page and leaves the dialog open.
  void Image1Click();
  void Image3Click();
  void Image7Click();
  void Image8Click();
  void Image5Click();
  void Image6Click();
  void StaticText5Click();
  void StaticText1Click();
  void Button1Click();
  void Image13Click();
  void Image12Click();
  void Image11Click();

  void LoadSettings();
  void SaveSettings();

 private:
  // The desktop opens the page for the dialog's window; whether it could is not the dialog's
  // concern.
  void OpenPage(std::string_view url);
  // Why the picture folder of the form cannot be stored (the sentence under its field), or empty:
  // the built-in pictures are chosen, or the folder is one that can be read.
  std::string FolderProblem() const;
  void ShowFolderProblem();

  TDialogWindow& window_;
  bool updating_ = false;  // the logic itself changes the folder's controls: no Changed for it
};

}  // namespace brelinde
