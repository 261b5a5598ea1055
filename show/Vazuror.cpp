#include "show/Vazuror.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "config/SettingsStore.h"
#include "pictures/Resources.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Registry.h"
#include "platform/StartupTrace.h"
#include "platform/System.h"
#include "protocol/CommandLine.h"
#include "protocol/ScreenSaver.h"
#include "show/SlideOrder.h"
#include "show/SlidePages.h"
#include "show/TempNames.h"

namespace brelinde {

TVazuror* Vazuror = nullptr;
bool RestoreTransitionsOff = false;

namespace {

constexpr const char* kNavigatingKey = "AppEvents\\Schemes\\Apps\\Explorer\\Navigating\\.current";
constexpr const char* kDefaultValue = "";
constexpr std::string_view kSoundMarker = "[deactivated]";
constexpr const char* kBrowserMainKey = "Software\\Microsoft\\Internet Explorer\\Main";
constexpr const char* kPageTransitions = "Page_Transitions";

constexpr int kTicksBeforeFirstPicture = 20;
constexpr int kTicksBetweenPicturesMin = 60;  // plus Random(30): 60 to 89
constexpr int kTicksBetweenPicturesSpread = 30;
// How long a built-in picture standing in for the folder's photo stays at least: its transition.
constexpr int kStandInTicks = 30;
constexpr int kTimerInterval = 100;  // ms
constexpr int kMinBrowserClientWidth = 700;
// A show waits this long at most for a hive that another process holds, per access: a locked
// hive must not freeze the show or keep it from ending.
constexpr int kShowHiveWaitMs = 250;

TRecoveryJournal* ShowJournal() { return Vazuror ? &Vazuror->Journal() : nullptr; }

// Records the value as it lies in the hive before the show changes it. False when it cannot be
// recorded: then the show leaves it alone, for a change that a crash could not undo is worse
// than a sound that plays.
bool RecordBeforeChange(TRegistry& reg, const char* key, const char* name) {
  TRecoveryJournal* journal = ShowJournal();
  if (!journal) return true;
  const std::optional<RegValue> before = reg.ReadValue(name);
  return !before || journal->RecordValue(key, name, *before);
}

// The change of a recorded value. A write that fails changed nothing: its record goes with it.
void WriteRecorded(const char* key, const char* name, const std::function<void()>& write) {
  try {
    write();
  } catch (const std::exception&) {
    if (TRecoveryJournal* journal = ShowJournal()) journal->ForgetValue(key, name);
    throw;
  }
}

// One restoring step of the end. A failure on a value the show changed puts the value back as
// recorded; a value the show did not change is none of its business. The first failure is kept
// for the one report.
void RestoreStep(const char* key, const char* name, const std::function<void()>& restore,
                 std::exception_ptr& first) {
  TRecoveryJournal* journal = ShowJournal();
  try {
    restore();
    if (journal) journal->ForgetValue(key, name);
  } catch (const std::exception&) {
    const std::optional<RegValue> before = journal ? journal->Before(key, name) : std::nullopt;
    if (!before) return;
    if (!first) first = std::current_exception();
    try {
      TRegistry reg;
      if (reg.OpenKey(key, false)) reg.WriteValue(name, *before);
      journal->ForgetValue(key, name);
    } catch (const std::exception&) {
      // The record stays: the next start of the program puts the value back.
    }
  }
}

// Everything of the end that is not the window's: the values and the temp files. Returns the
// first failure.
std::exception_ptr UndoShowChanges(TVazuror& show, const std::vector<std::string>& files) {
  std::exception_ptr first;
  RestoreStep(kNavigatingKey, kDefaultValue, RestoreNavigationSound, first);
  RestoreStep(
      kBrowserMainKey, kPageTransitions,
      [] {
        if (RestoreTransitionsOff) RestorePageTransitions();
      },
      first);
  System& sys = Sys();
  for (const std::string& file : files) {
    // Something other than our file at that path (a folder, a link) was never written by us.
    if (sys.RemoveFile(file) || !IsOwnRegularFile(file)) show.Journal().ForgetFile(file);
  }
  return first;
}

}  // namespace

// ---- Registry values of other software, changed for the show --------------------------------

void MuteNavigationSound() {
  TRegistry reg;
  if (!reg.OpenKey(kNavigatingKey, false)) return;
  if (reg.ValueExists(kDefaultValue)) {
    const std::string sound = reg.ReadString(kDefaultValue);
    if (!RecordBeforeChange(reg, kNavigatingKey, kDefaultValue)) return;
    WriteRecorded(kNavigatingKey, kDefaultValue,
                  [&] { reg.WriteString(kDefaultValue, sound + std::string(kSoundMarker)); });
  }
  reg.CloseKey();
}

void RestoreNavigationSound() {
  TRegistry reg;
  if (!reg.OpenKey(kNavigatingKey, false)) return;
  if (reg.ValueExists(kDefaultValue)) {
    std::string sound = reg.ReadString(kDefaultValue);
    if (const size_t marker = sound.find(kSoundMarker); marker != std::string::npos)
      sound.resize(marker);
    reg.WriteString(kDefaultValue, sound);
  }
  reg.CloseKey();
}

void EnablePageTransitions() {
  TRegistry reg;
  if (!reg.OpenKey(kBrowserMainKey, false)) return;
  if (reg.ValueExists(kPageTransitions)) {
    const bool was_off = reg.ReadInteger(kPageTransitions) == 0;
    if (!RecordBeforeChange(reg, kBrowserMainKey, kPageTransitions)) return;
    WriteRecorded(kBrowserMainKey, kPageTransitions,
                  [&] { reg.WriteInteger(kPageTransitions, 1); });
    RestoreTransitionsOff = was_off;
  }
  reg.CloseKey();
}

void RestorePageTransitions() {
  TRegistry reg;
  if (!reg.OpenKey(kBrowserMainKey, false)) return;
  if (reg.ValueExists(kPageTransitions)) reg.WriteInteger(kPageTransitions, 0);
  reg.CloseKey();
}

// ---- Creation -----------------------------------------------------------------------------

TVazuror::TVazuror(TFormWindow& window, TWebBrowserView& browser)
    : TForm(window), WebBrowser1(browser), Timer1(window) {
  // The form data.
  TFormStyle style;
  style.border_none = true;
  style.color = 0x000000;
  style.stay_on_top = true;
  style.key_preview = true;
  style.scroll_bars = false;
  window.ApplyStyle(style);
  window.SetBounds(774, 365, 720, 664);

  Image1.Left = 40;
  Image1.Top = 16;
  Image1.Width = 169;
  Image1.Height = 328;
  Image1.AutoSize = true;
  Image1.Stretch = true;
  Image1.Visible = false;

  WebBrowser1.SetLeft(88);
  WebBrowser1.SetTop(412);
  WebBrowser1.SetWidth(257);
  WebBrowser1.SetHeight(185);

  Memo1.Visible = false;
  ListBox1.Visible = false;

  Timer1.SetInterval(kTimerInterval);
  Timer1.SetEnabled(true);

  OnActivate = [this] { FormActivate(); };
  OnClose = [this](TCloseAction& action) { FormClose(action); };
  OnKeyDown = [this](uint16_t& key, TShiftState shift) { FormKeyDown(key, shift); };

  // A preview needs a host: 0 names no window, like any handle of a window that does not exist.
  if (RunMode == rmPreview && ParentWindow == 0)
    throw EWindowError(Format(msg::kNoSuchWindow, 0LL));
  // The window must exist (inside its host, for a preview) before the show changes anything.
  CreateHandle();
  SetHiveWaitLimit(kShowHiveWaitMs);
  FJournal = std::make_unique<TRecoveryJournal>();
  Vazuror = this;
  DoCreate([this] { FormCreate(); });
  // A failed step left the window where the form data put it: it must still cover the screen
  // (or its host) and have no task-bar button.
  if (!FPlaced) DoCreate([this] { PlaceWindow(); });
}

TVazuror::~TVazuror() {
  if (Vazuror == this) Vazuror = nullptr;
}

void TVazuror::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  if (ParentWindow != 0) {
    params.WndParent = ParentWindow;
    params.Style = WS_CHILD | WS_VISIBLE;
  }
}

void TVazuror::FormCreate() {
  // First, so that a failing step below cannot leave the filter without the standard handling.
  FOldWindowProc = WindowProc;
  MuteNavigationSound();
  EnablePageTransitions();
  WebBrowser1.SetLeft(Width());
  Window().SetDoubleBuffered(true);
  PlaceWindow();
  FTicksLeft = kTicksBeforeFirstPicture;
  ReadEffect();
}

// Creation steps 6 to 8: the window's place, no task-bar button, its height.
void TVazuror::PlaceWindow() {
  if (RunMode == rmPreview) {
    const auto host = Sys().GetWindowRect(ParentWindow);
    if (!host) throw EWindowError(Format(msg::kNoSuchWindow, static_cast<long long>(ParentWindow)));
    Window().SetBounds(0, 0, host->Width(), host->Height());
  } else {
    Window().Maximize();
  }
  FPlaced = true;
  Window().SetApplicationToolWindow();
  SetHeight(ClientHeight());
}

// A transition given for this run only (the hack's --effect) is taken instead and never stored.
void TVazuror::ReadEffect() {
  const auto run_only = RunOnlyEffect();
  FEffect = run_only ? *run_only : ReadStoredEffect();
}

// ---- Activation and ticks -----------------------------------------------------------------

void TVazuror::FormActivate() {
  if (FShowEnded) return;  // an ended show writes no more files
  FActivated = false;
  try {
    Randomize();
    ListBox1.Items.clear();
    for (int n = 0; n < kSlideCount; ++n) ListBox1.Items.push_back(std::to_string(n));
    FSlideIndex = static_cast<int32_t>(ListBox1.Items.size());
    for (const std::string* earlier : {&FPictureFile, &FPageFile}) {
      if (!earlier->empty()) FEarlierFiles.push_back(*earlier);
    }
    FPictureFile = MakeTempName("jpg");
    FPageFile = MakeTempName("htm");
    // Before the files are written, so that a crash cannot leave them unknown. A failed record is
    // reported; the files are still written, in our own temp folder, and deleted at the end.
    Journal().RecordFiles({FPictureFile, FPageFile});
    FTransitionMeta = TransitionMeta(FEffect);
    // The folder's walk and the first photo's decode run while the blank page shows.
    if (!FPhotos) {
      if (const auto folder = ReadPictureFolder()) FPhotos = std::make_unique<PhotoSource>(*folder);
    }
    if (FPhotos) FPhotos->Prepare(std::max(1, Width()), std::max(1, Height()));
    WritePage(BuildBlankPage(FTransitionMeta));
    TraceStartup("first page written");
    WebBrowser1.Navigate(FPageFile);
    PlaceBrowser();
    FActivated = true;
  } catch (...) {
    // The input watch comes all the same: a full-screen show must still end on input.
    InstallFilter();
    throw;
  }
  InstallFilter();
}

void TVazuror::InstallFilter() {
  // Read once the first page is on its way: the round trip waits for the display server, which
  // is busy with the window's first paint, while the page renders beside it.
  StartCursorPos = Sys().GetCursorPos();
  WindowProc = [this](TMessage& message) { SaverWindowProc(message); };
  if (RunMode == rmSaver) Window().SetCapture();
}

void TVazuror::Timer1Timer() {
  // An ended show, or one whose activation failed, writes nothing: no stack of error reports.
  if (FShowEnded || !FActivated) return;
  Window().ProcessMessages();
  if (FShowEnded) return;  // the show ended while messages were handled: nothing more to write
  if (FTicksLeft > 0) {
    --FTicksLeft;
    if (FStandIn && ++FStandInTicks >= kStandInTicks) ShowReadyPhoto();
  } else {
    ShowNextPicture();
  }
  Window().ProcessMessages();
}

void TVazuror::ShowNextPicture() {
  // A window of no size (no output active) still gets a page the view can lay out.
  const int width = std::max(1, Width());
  const int height = std::max(1, Height());
  if (FPhotos) {
    if (ShowReadyPhoto()) return;
    // Still being made (a slow decode, a walk that has found nothing yet): the photo on the screen
    // stays; nothing of the folder's on it yet, a built-in picture stands in.
    if (FStandIn && FFolderShown) return;
    FPhotos->Prepare(width, height);  // where the folder has nothing now, it looks again meanwhile
  }
  ++FSlideIndex;
  if (FSlideIndex >= static_cast<int32_t>(ListBox1.Items.size())) {
    FSlideIndex = 0;
    ShuffleStrings(ListBox1.Items);
  }
  FTicksLeft = Random(kTicksBetweenPicturesSpread) + kTicksBetweenPicturesMin;
  FFolderShown = false;
  FStandInTicks = 0;
  Image1.Visible = false;
  const int32_t picture = StrToInt(ListBox1.Items.at(static_cast<size_t>(FSlideIndex)));
  Image1.LoadFromResource(kFirstSlideId + picture);
  Image1.Picture.SaveToFile(FPictureFile);
  ShowPage(Image1.Width, Image1.Height);
}

// The folder's photo, when it is ready: shown at once. Otherwise FStandIn tells whether a
// built-in picture is to stand in for it (it is still being made) or not (the folder has none).
bool TVazuror::ShowReadyPhoto() {
  PhotoSource::Photo photo;
  const PhotoSource::Status status = FPhotos->Take(photo);
  FStandIn = status == PhotoSource::Status::kPreparing;
  if (status != PhotoSource::Status::kReady) return false;
  FTicksLeft = Random(kTicksBetweenPicturesSpread) + kTicksBetweenPicturesMin;
  FFolderShown = true;
  WriteWholeFile(FPictureFile, photo.jpeg);
  ShowPage(photo.width, photo.height);
  FPhotos->Prepare(std::max(1, Width()), std::max(1, Height()));
  return true;
}

// The slide page of the picture just written, and the view sent there.
void TVazuror::ShowPage(int picture_width, int picture_height) {
  const int width = std::max(1, Width());
  const int height = std::max(1, Height());
  const std::string_view fit = FitAttribute(width, height, picture_width, picture_height);
  FTransitionMeta = TransitionMeta(FEffect);
  WritePage(BuildSlidePage(FTransitionMeta, width, height, FPictureFile, fit));
  WebBrowser1.Navigate(FPageFile);
  WebBrowser1.SetVisible(true);
}

void TVazuror::WritePage(const std::string& page) {
  Memo1.Text = page;
  Memo1.SaveToFile(FPageFile);
}

// The browser view overhangs the window so that its border and scroll bars lie outside it.
void TVazuror::PlaceBrowser() {
  System& sys = Sys();
  WebBrowser1.SetHeight(sys.GetSystemMetrics(SM_CYVSCROLL) + Height() + 4);
  WebBrowser1.SetWidth(sys.GetSystemMetrics(SM_CXHSCROLL) + Width() + 4);
  WebBrowser1.SetTop(-2);
  WebBrowser1.SetLeft(-2);
  if (WebBrowser1.ClientWidth() < kMinBrowserClientWidth)
    WebBrowser1.SetClientWidth(kMinBrowserClientWidth);
}

// ---- Messages and input -------------------------------------------------------------------

void TVazuror::WndProc(TMessage& message) {
  // Minimising hides the window; the show goes on.
  if (message.Msg == WM_SYSCOMMAND && (message.WParam & 0xFFF0) == SC_MINIMIZE) {
    Hide();
    return;
  }
  TForm::WndProc(message);
}

void TVazuror::SaverWindowProc(TMessage& message) {
  if (RunMode != rmSaver) {
    FOldWindowProc(message);
    return;
  }
  switch (message.Msg) {
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
      if (LoWord(message.WParam) == WA_INACTIVE) TryFinishShow();
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      TryFinishShow();
      break;
    case WM_MOUSEMOVE: {
      const TPoint now = Sys().GetCursorPos();
      if (std::abs(now.x - StartCursorPos.x) > MouseThreshold ||
          std::abs(now.y - StartCursorPos.y) > MouseThreshold) {
        TryFinishShow();
      }
      break;
    }
    default:
      FOldWindowProc(message);
      break;
  }
}

void TVazuror::TryFinishShow() {
  Window().ReleaseCapture();
  WindowProc = FOldWindowProc;
  if (VerifyPassword()) {
    FinishShow();
  } else {
    WindowProc = [this](TMessage& message) { SaverWindowProc(message); };
  }
  Window().SetCapture();
}

void TVazuror::FormKeyDown(uint16_t&, TShiftState) { Close(); }

void TVazuror::FormClose(TCloseAction&) { FinishShow(); }

// ---- The end ------------------------------------------------------------------------------

void FinishShow() {
  TVazuror* show = Vazuror;
  if (!show) return;
  show->FShowEnded = true;
  std::exception_ptr first;
  try {
    if (RunMode == rmSaver) SetSaverRunning(false);
  } catch (const std::exception&) {
    first = std::current_exception();
  }
  show->Timer1.SetEnabled(false);
  std::vector<std::string> files = {show->FPageFile, show->FPictureFile};
  files.insert(files.end(), show->FEarlierFiles.begin(), show->FEarlierFiles.end());
  const std::exception_ptr undo = UndoShowChanges(*show, files);
  if (!first) first = undo;
  show->Window().PostQuitMessage(0);
  if (first) std::rethrow_exception(first);
}

void FinishShowWithoutWindow() {
  // Also after FinishShow began: the display may have gone in the middle of it. Putting back
  // twice leaves what putting back once leaves.
  TVazuror* show = Vazuror;
  if (!show) return;
  show->FShowEnded = true;
  std::vector<std::string> files = {show->FPageFile, show->FPictureFile};
  files.insert(files.end(), show->FEarlierFiles.begin(), show->FEarlierFiles.end());
  if (const std::exception_ptr failed = UndoShowChanges(*show, files)) {
    try {
      std::rethrow_exception(failed);
    } catch (const std::exception& e) {
      LogLine(e.what());
    }
  }
}

}  // namespace brelinde
