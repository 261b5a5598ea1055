#include "config/ConfigForm.h"

#include <algorithm>
#include <optional>

#include "config/DialogPlacement.h"
#include "config/Links.h"
#include "config/SettingsStore.h"
#include "pageview/TransitionCatalogue.h"
#include "pictures/Resources.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "protocol/ScreenSaver.h"

namespace brelinde {
namespace {

constexpr const char* kProductName = "Kaltvor - Brelinde";
constexpr const char* kMakerName = "Kaltvor";

// The controls the logic works on, named as in the form data.
constexpr const char* kForm = "Config";
constexpr const char* kPages = "PageControl1";
constexpr const char* kTipsPage = "t4";
constexpr const char* kEffectList = "comboEffekt";
constexpr const char* kCredits = "Memo1";
constexpr const char* kInfoImage = "Image1";
constexpr const char* kPicturesPage = "t5";
constexpr const char* kPicturesList = "comboBilder";
constexpr const char* kFolderEdit = "editOrdner";
constexpr const char* kFolderMessage = "textOrdner";
// The entries of kPicturesList, in this order.
constexpr int kBuiltInPictures = 0;
constexpr int kFolderPictures = 1;

// The pages whose number SaveSettings stores; the Tips and picture pages have none.
constexpr std::pair<const char*, int32_t> kNumberedPages[] = {{"t1", 1}, {"t2", 2}, {"t3", 3}};

struct ClickBinding {
  std::string_view control;
  void (TConfig::*handler)();
};

// Controls that share a handler open the same page.
constexpr ClickBinding kClickBindings[] = {
    {"Image1", &TConfig::Image1Click},           {"Image3", &TConfig::Image3Click},
    {"Image4", &TConfig::StaticText5Click},      {"Image5", &TConfig::Image5Click},
    {"Image6", &TConfig::Image6Click},           {"Image7", &TConfig::Image7Click},
    {"Image8", &TConfig::Image8Click},           {"Image9", &TConfig::Image5Click},
    {"Image10", &TConfig::StaticText5Click},     {"StaticText1", &TConfig::StaticText1Click},
    {"StaticText5", &TConfig::StaticText5Click}, {"Button1", &TConfig::Button1Click},
    {"Image13", &TConfig::Image13Click},         {"Image12", &TConfig::Image12Click},
    {"Image11", &TConfig::Image11Click},         {"Button9", &TConfig::Button9Click},
    {"Button10", &TConfig::Button10Click},       {"buttonOrdner", &TConfig::ButtonOrdnerClick},
};

const form::TControlPlacement* FindControl(std::string_view name) {
  const auto controls = form::Controls();
  const auto found =
      std::find_if(controls.begin(), controls.end(),
                   [name](const form::TControlPlacement& c) { return c.name == name; });
  return found == controls.end() ? nullptr : &*found;
}

// Whether the dialog has the picture folder's page (a table made with UiPlacement.cmake's
// LEAVE_OUT may have none): without it the folder is neither shown nor stored, and a stored one
// stays as it is.
bool HasFolderPage() { return FindControl(kPicturesPage) != nullptr; }

std::string_view DefaultButton() {
  for (const form::TControlPlacement& control : form::Controls()) {
    if (control.default_button) return control.name;
  }
  return {};
}

// Holds a flag up for a scope, also when the scope is left by an exception.
class RaisedFlag {
 public:
  explicit RaisedFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~RaisedFlag() { flag_ = false; }
  RaisedFlag(const RaisedFlag&) = delete;
  RaisedFlag& operator=(const RaisedFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace

TConfig::TConfig(TDialogWindow& window) : window_(window) {
  window_.SetItems(kEffectList, {kTransitionNames.begin(), kTransitionNames.end()});
  window_.SetLines(kCredits, CreditLines());
  if (HasFolderPage()) {
    window_.SetItems(kPicturesList,
                     {std::string(msg::kPicturesBuiltIn), std::string(msg::kPicturesFromFolder)});
  }

  TCreateParams params;
  CreateParams(params);
  try {
    window_.CreateHandle(params);
  } catch (...) {
    // No dialog will enable the host again: it gets its input back now.
    if (params.WndParent != 0) (void)Sys().EnableWindow(params.WndParent, true);
    throw;
  }
  Guarded([this] { FormCreate(); });
}

std::vector<std::string_view> TConfig::ClickableControls() {
  std::vector<std::string_view> names;
  for (const ClickBinding& binding : kClickBindings) {
    // Not those of a page this build's table leaves out.
    if (FindControl(binding.control)) names.push_back(binding.control);
  }
  return names;
}

std::vector<std::string> TConfig::CreditLines() {
  const std::string date = BRELINDE_RELEASE_DATE;
  const std::string year = date.substr(0, 4);
  return {
      "N a m e",
      kProductName,
      "",
      "V e r s i o n",
      BRELINDE_VERSION,
      "",
      "R e l e a s e",
      date,
      "",
      "T y p e",
      "Freeware",
      "",
      "F o t o s",
      kMakerName,  // covered by StaticText1
      "",
      "C o d i n g ,   D e s i g n",
      kMakerName,  // covered by StaticText5
      "",
      "C o p y r i g h t",
      "\u00a9 " + year + " " + kMakerName + "; photographs \u00a9 their authors",
  };
}

void TConfig::Click(std::string_view control) {
  for (const ClickBinding& binding : kClickBindings) {
    if (binding.control == control) {
      Guarded([this, &binding] { (this->*binding.handler)(); });
      return;
    }
  }
}

void TConfig::Changed(std::string_view control) {
  if (updating_ || (control != kFolderEdit && control != kPicturesList)) return;
  Guarded([this, control] {
    // Typing a folder chooses it.
    if (control == kFolderEdit && !window_.Text(kFolderEdit).empty()) {
      const RaisedFlag updating(updating_);
      window_.SetItemIndex(kPicturesList, kFolderPictures);
    }
    ShowFolderProblem();
  });
}

void TConfig::DialogKey(TDialogKey key) {
  if (key != TDialogKey::Enter) return;  // Escape: bound to no button
  const std::string focused = window_.FocusedControl();
  const form::TControlPlacement* control = FindControl(focused);
  Click(control && control->kind == form::TControlKind::Button ? std::string_view(focused)
                                                               : DefaultButton());
}

void TConfig::DoClose() {
  Guarded([this] { FormClose(); });
}

void TConfig::CreateParams(TCreateParams& params) {
  params = TCreateParams{};
  if (ParentWindow == 0) return;
  // A handle that names no window stops the creation before anything is changed.
  if (!Sys().GetWindowRect(ParentWindow)) {
    throw EWindowError(Format(msg::kNoSuchWindow, static_cast<long long>(ParentWindow)));
  }
  params.WndParent = ParentWindow;
  (void)Sys().EnableWindow(ParentWindow, false);
  window_.SetApplicationToolWindow();
}

void TConfig::FormCreate() {
  window_.SetPicture(kInfoImage, DecodeJpeg(ResourceBytes(kInfoPictureId), PixelFormat::RGB24));
  LoadSettings();
  window_.SetCaption(kForm, kProductName);
}

void TConfig::LoadSettings() {
  window_.SetActivePage(kPages, kTipsPage);
  const int32_t effect = ReadStoredEffect();
  // An index the list does not have selects nothing.
  const bool listed = effect >= 0 && static_cast<size_t>(effect) < kTransitionNames.size();
  window_.SetItemIndex(kEffectList, listed ? effect : -1);

  if (!HasFolderPage()) return;
  const std::string folder = StoredPictureFolderText();
  {
    const RaisedFlag updating(updating_);
    window_.SetText(kFolderEdit, folder);
    window_.SetItemIndex(kPicturesList, folder.empty() ? kBuiltInPictures : kFolderPictures);
  }
  // A stored folder that has gone is said as soon as the page is seen.
  ShowFolderProblem();
}

void TConfig::SaveSettings() {
  std::optional<int32_t> page;
  const std::string active = window_.ActivePage(kPages);
  for (const auto& [name, number] : kNumberedPages) {
    if (active == name) page = number;
  }
  SaveStoredSettings(page, window_.ItemIndex(kEffectList));
  if (!HasFolderPage()) return;
  SavePictureFolder(window_.ItemIndex(kPicturesList) == kFolderPictures ? window_.Text(kFolderEdit)
                                                                        : std::string());
}

std::string TConfig::FolderProblem() const {
  if (!HasFolderPage() || window_.ItemIndex(kPicturesList) != kFolderPictures) return {};
  const std::string text = window_.Text(kFolderEdit);
  if (text.empty()) return std::string(msg::kFolderNotGiven);
  // Checked as the show will use it.
  const std::string folder = FolderNeedsExpanding(text) ? ExpandStoredFolder(text) : text;
  if (!FolderIdentity(folder)) return std::string(msg::kFolderMissing);
  if (!ReadFolderItems(folder)) return std::string(msg::kFolderNotReadable);
  return {};
}

void TConfig::ShowFolderProblem() {
  if (HasFolderPage()) window_.SetCaption(kFolderMessage, FolderProblem());
}

void TConfig::Button9Click() {
  // A folder the show could not use is not stored, and nothing else is either: the user sees why
  // and corrects it or cancels.
  const std::string problem = FolderProblem();
  if (!problem.empty()) {
    window_.SetCaption(kFolderMessage, problem);
    window_.SetActivePage(kPages, kPicturesPage);
    return;
  }
  SaveSettings();
  window_.Close();
}

void TConfig::ButtonOrdnerClick() {
  const std::string text = window_.Text(kFolderEdit);
  const std::optional<std::string> chosen =
      window_.ChooseFolder(FolderNeedsExpanding(text) ? ExpandStoredFolder(text) : text);
  if (!chosen) return;
  {
    const RaisedFlag updating(updating_);
    window_.SetText(kFolderEdit, *chosen);
    window_.SetItemIndex(kPicturesList, kFolderPictures);
  }
  ShowFolderProblem();
}

void TConfig::Button10Click() { window_.Close(); }

void TConfig::FormClose() {
  if (ParentWindow == 0) return;
  (void)Sys().EnableWindow(ParentWindow, true);
  (void)Sys().SetForegroundWindow(ParentWindow);
}

void TConfig::OpenPage(std::string_view url) {
  (void)Sys().OpenUrl(window_.Handle(), std::string(url));
}

void TConfig::Image1Click() { OpenPage(links::kImage1Click); }
void TConfig::Image3Click() { OpenPage(links::kImage3Click); }
void TConfig::Image7Click() { OpenPage(links::kImage7Click); }
void TConfig::Image8Click() { OpenPage(links::kImage8Click); }
void TConfig::Image5Click() { OpenPage(links::kImage5Click); }
void TConfig::Image6Click() { OpenPage(links::kImage6Click); }
void TConfig::StaticText5Click() { OpenPage(links::kStaticText5Click); }
void TConfig::StaticText1Click() { OpenPage(links::kStaticText1Click); }
void TConfig::Button1Click() { OpenPage(links::kButton1Click); }
void TConfig::Image13Click() { OpenPage(links::kImage13Click); }
void TConfig::Image12Click() { OpenPage(links::kImage12Click); }
void TConfig::Image11Click() { OpenPage(links::kImage11Click); }

}  // namespace brelinde
