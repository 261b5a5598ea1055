// The Qt shell of the settings dialog: the controls of Config.ui in a QDialog, the window side
// of TConfig (TDialogWindow), and Qt's clicks, keys and close requests handed to it. The
// dialog's behaviour is TConfig's (config/ConfigForm.h).
#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "config/DialogWindow.h"

class QWindow;
namespace Ui {
class TConfig;
}

namespace brelinde {

class TConfig;

class TConfigDialog : public QDialog, public TDialogWindow {
  Q_OBJECT

 public:
  // Creates the dialog from its form data and TConfig over it (which runs FormCreate); owned by
  // ParentWindow when that names a window. Throws EWindowError when ParentWindow names no window.
  explicit TConfigDialog(QWidget* parent = nullptr);
  ~TConfigDialog() override;

  void setVisible(bool visible) override;

  // TDialogWindow.
  void CreateHandle(const TCreateParams& params) override;
  // The X window once there is one; nothing on X11 uses it as an owner.
  WindowHandle Handle() const override { return static_cast<WindowHandle>(effectiveWinId()); }
  void SetApplicationToolWindow() override { tool_window_ = true; }
  void SetCaption(const std::string& control, const std::string& text) override;
  void SetItems(const std::string& list, const std::vector<std::string>& items) override;
  int ItemIndex(const std::string& list) const override;
  void SetItemIndex(const std::string& list, int index) override;
  std::string ActivePage(const std::string& pages) const override;
  void SetActivePage(const std::string& pages, const std::string& page) override;
  void SetLines(const std::string& memo, const std::vector<std::string>& lines) override;
  void SetPicture(const std::string& image, const DecodedImage& picture) override;
  std::string Text(const std::string& edit) const override;
  void SetText(const std::string& edit, const std::string& text) override;
  std::optional<std::string> ChooseFolder(const std::string& start) override;
  std::string FocusedControl() const override;
  void Close() override { close(); }

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The control of that name: the form itself for its own name; throws for an unknown name.
  template <class T = QWidget>
  T* Control(const std::string& name) const;
  void ConnectHandlers();

  std::unique_ptr<Ui::TConfig> ui_;
  std::unique_ptr<QWindow> owner_;  // the host window, when the platform can name a foreign one
  bool tool_window_ = false;
  std::unique_ptr<TConfig> config_;  // made last: it creates the window and runs FormCreate
};

}  // namespace brelinde
