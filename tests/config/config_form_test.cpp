// The settings dialog's logic driven through a fake window that needs no toolkit: creation,
// loading and saving, the picture folder (real folders), OK, Abbrechen, Enter and Escape, the
// links, the host window and the failure paths; and the placement table that Config.ui is turned
// into. The fake knows the controls from that table, so a name or a kind the logic gets wrong fails
// here, in every shell's build.
#include "config/ConfigForm.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/DialogPlacement.h"
#include "config/Links.h"
#include "config/SettingsStore.h"
#include "pageview/TransitionCatalogue.h"
#include "platform/Errors.h"
#include "platform/Registry.h"
#include "protocol/ScreenSaver.h"
#include "tests/support/FakeSystem.h"
#include "tests/support/RecordingHive.h"
#ifndef _WIN32
#include "tests/support/PlainUser.h"
#endif
#include "tests/support/TestFolders.h"

namespace brelinde {
namespace {

using namespace std::string_literals;
using form::TControlKind;

// Walks the whole placement table in order and returns the first control with that name, or
// nullptr when the form has none. Expect turns the nullptr into an error, so the other callers
// here can dereference the result once a name has passed Expect.
const form::TControlPlacement* Placement(const std::string& name) {
  for (const form::TControlPlacement& control : form::Controls()) {
    if (control.name == name) return &control;
  }
  return nullptr;
}

// The window side: the form's controls as the placement table declares them, and a record of
// what the logic did with them. Asking for a control the form lacks, or of the wrong kind, is
// an error.
class FakeDialogWindow : public TDialogWindow {
 public:
  // Seeds every caption from the table. Each page control then gets the first Page listed under it
  // as its active page: the count check keeps later pages from overwriting it, so t1 stays active
  // for PageControl1 until the logic changes it.
  FakeDialogWindow() {
    for (const form::TControlPlacement& control : form::Controls()) {
      captions[std::string(control.name)] = std::string(control.caption);
      // The form data declares each page control's first page active.
      if (control.kind == TControlKind::Page && !active_pages.count(std::string(control.parent)))
        active_pages[std::string(control.parent)] = std::string(control.name);
    }
  }

  // Handle reports this fixed value only after CreateHandle has succeeded. Before that it reports
  // 0. The link test compares each link's owning window with it.
  static constexpr WindowHandle kHandle = 0x2a0b6;
  // Open sets this, so Close reaches the form's DoClose the same way a close request from the
  // platform does.
  TConfig* form = nullptr;  // gets DoClose when the window closes
  std::optional<TCreateParams> params;
  // When this is set, CreateHandle throws it before recording params. A failed creation therefore
  // leaves params empty.
  std::optional<EWindowError> create_error;  // what CreateHandle raises, if anything
  bool tool_window = false;
  std::map<std::string, std::string> captions;
  std::map<std::string, std::vector<std::string>> items;
  std::map<std::string, int> item_index;
  std::map<std::string, std::string> active_pages;
  std::map<std::string, std::vector<std::string>> lines;
  std::map<std::string, std::pair<int, int>> picture_sizes;
  std::map<std::string, std::string> texts;
  // nullopt plays a cancelled chooser. A string plays a folder the user picked.
  std::optional<std::string> chooser_answer;  // what the folder chooser gives back
  // Records the starting folder of each chooser opening, in order, so a test can check how the
  // typed text was expanded.
  std::vector<std::string> chooser_starts;
  std::string focused;
  // Counts Close calls. A test resets it to 0 when it reuses the window across cases.
  int closes = 0;

  // The throw comes before the assignment, so params.has_value() tells whether a window was ever
  // created.
  void CreateHandle(const TCreateParams& p) override {
    if (create_error) throw *create_error;
    params = p;
  }
  // 0 stands for no window until CreateHandle has stored params.
  WindowHandle Handle() const override { return params ? kHandle : 0; }
  void SetApplicationToolWindow() override { tool_window = true; }
  // Captions are accepted only for the kinds a caption makes sense on. A name from the wrong kind
  // of control throws through Expect.
  void SetCaption(const std::string& control, const std::string& text) override {
    Expect(control, {TControlKind::Form, TControlKind::Button, TControlKind::StaticText,
                     TControlKind::GroupBox, TControlKind::Page});
    captions[control] = text;
  }
  // Replacing a combo box's entries also clears its selection to -1, so a stale index cannot point
  // past the new list.
  void SetItems(const std::string& list, const std::vector<std::string>& entries) override {
    Expect(list, {TControlKind::ComboBox});
    items[list] = entries;
    item_index[list] = -1;
  }
  // at() throws for a combo box that never got items, instead of quietly inventing a selection.
  int ItemIndex(const std::string& list) const override {
    Expect(list, {TControlKind::ComboBox});
    return item_index.at(list);
  }
  // -1 (no selection) is allowed. With two entries the valid indices are -1, 0 and 1, and 2
  // throws. Tests that write item_index directly bypass this check on purpose.
  void SetItemIndex(const std::string& list, int index) override {
    Expect(list, {TControlKind::ComboBox});
    if (index < -1 || index >= static_cast<int>(items[list].size()))
      throw std::out_of_range(list + " has no entry " + std::to_string(index));
    item_index[list] = index;
  }
  // The constructor seeded an active page for PageControl1, so at() only throws for a page control
  // the table does not hold.
  std::string ActivePage(const std::string& pages) const override {
    Expect(pages, {TControlKind::PageControl});
    return active_pages.at(pages);
  }
  // Besides the kind checks, the page must belong to this page control according to the table.
  // Placement cannot be null here because Expect has already found the page.
  void SetActivePage(const std::string& pages, const std::string& page) override {
    Expect(pages, {TControlKind::PageControl});
    Expect(page, {TControlKind::Page});
    if (Placement(page)->parent != pages)
      throw std::invalid_argument(page + " is not a page of " + pages);
    active_pages[pages] = page;
  }
  void SetLines(const std::string& memo, const std::vector<std::string>& text) override {
    Expect(memo, {TControlKind::Memo});
    lines[memo] = text;
  }
  void SetPicture(const std::string& image, const DecodedImage& picture) override {
    Expect(image, {TControlKind::Image});
    picture_sizes[image] = {picture.width, picture.height};
  }
  // An edit that was never written reads as empty. The function is const, so it uses find rather
  // than operator[] to avoid adding an entry.
  std::string Text(const std::string& edit) const override {
    Expect(edit, {TControlKind::Edit});
    const auto found = texts.find(edit);
    return found == texts.end() ? std::string() : found->second;
  }
  void SetText(const std::string& edit, const std::string& text) override {
    Expect(edit, {TControlKind::Edit});
    texts[edit] = text;
  }
  // Records where the chooser would open, then hands back the prepared answer. The same answer is
  // returned on every call until the test changes it.
  std::optional<std::string> ChooseFolder(const std::string& start) override {
    chooser_starts.push_back(start);
    return chooser_answer;
  }
  std::string FocusedControl() const override { return focused; }
  // The count goes up before DoClose runs, so a close that throws inside the form still counts as
  // one.
  void Close() override {
    ++closes;
    if (form) form->DoClose();
  }

 private:
  // A name missing from the placement table and a name of the wrong kind both throw
  // invalid_argument. A wrong name or kind used by the logic therefore shows up as an exception
  // instead of being recorded silently.
  static void Expect(const std::string& name, std::initializer_list<TControlKind> kinds) {
    const form::TControlPlacement* control = Placement(name);
    if (!control) throw std::invalid_argument("the form has no control " + name);
    if (std::find(kinds.begin(), kinds.end(), control->kind) == kinds.end())
      throw std::invalid_argument(name + " is not a control of that kind");
  }
};

// Each test gets a fresh recording hive, fake system and fake window. Exceptions reported by the
// application are collected in errors_ so tests can compare the exact messages.
class ConfigFormTest : public ::testing::Test {
 protected:
  // ParentWindow 0 means no host window. The handler stores each report's what() text instead of
  // showing a box.
  void SetUp() override {
    SetHive(&hive_);
    ParentWindow = 0;
    SetApplicationExceptionHandler(
        [this](const std::exception& e) { errors_.push_back(e.what()); });
  }
  // Undoes SetUp so no later test sees this fixture's hive, handler or host.
  void TearDown() override {
    SetApplicationExceptionHandler(nullptr);
    SetHive(nullptr);
    ParentWindow = 0;
  }

  // The dialog is built against window_, which then gets a pointer back to it for Close. Clearing
  // the writes afterwards drops the records left by the test's own Store calls, so writes lists
  // only what the dialog does from here on.
  std::unique_ptr<TConfig> Open() {
    auto config = std::make_unique<TConfig>(window_);
    window_.form = config.get();
    hive_.writes.clear();
    return config;
  }

  // Creates the settings key before setting the value, so a value can be stored into a hive that
  // is still empty.
  void Store(const std::string& name, const RegValue& value) {
    hive_.CreateKey(std::string(kSettingsKey));
    hive_.SetValue(std::string(kSettingsKey), name, value);
  }
  // Appends a NUL terminator as registry strings carry one. Stored cuts at the first NUL again.
  void StoreFolder(uint32_t type, const std::string& text) {
    Store("PictureFolder", {type, text + '\0'});
  }
  // Stores the bits of the signed value: -1 becomes 0xFFFFFFFF and INT32_MIN becomes 0x80000000.
  // Stored casts them back to the signed numbers.
  void StoreInteger(const std::string& name, int32_t value) {
    Store(name, {REG_DWORD, DwordBytes(static_cast<uint32_t>(value))});
  }
  // "23" for a REG_DWORD, "sz TEXT" or "expand_sz TEXT" for a string, "type N" for another
  // type, nullopt when absent.
  std::optional<std::string> Stored(const std::string& name) {
    // Reads straight from the hive, so the result is what actually sits there, whatever the dialog
    // believes.
    const auto value = hive_.GetValue(std::string(kSettingsKey), name);
    if (!value) return std::nullopt;
    if (value->type == REG_SZ || value->type == REG_EXPAND_SZ) {
      // Cuts at the first NUL. When there is none, find gives npos and substr keeps the whole
      // text.
      return (value->type == REG_SZ ? "sz " : "expand_sz ") +
             value->data.substr(0, value->data.find('\0'));
    }
    if (value->type != REG_DWORD) return "type " + std::to_string(value->type);
    // The cast back to int32_t makes a stored 0xFFFFFFFF print as "-1", which is how the cases
    // write an empty selection.
    return std::to_string(static_cast<int32_t>(DwordBits(value->data)));
  }
  // Makes the host both the dialog's parent and an existing window in the fake system, with a
  // rectangle, so the dialog treats it as a live owner.
  void WithHost(WindowHandle host) {
    ParentWindow = host;
    sys_->windows[host] = TRect{10, 10, 400, 300};
  }

  // Declared in this order, so the hive and the fake system exist before the window and the
  // dialogs that use them.
  test_support::RecordingHive hive_;
  ScopedFakeSystem sys_;
  FakeDialogWindow window_;
  std::vector<std::string> errors_;
};

// ---- Creation and loading ----------------------------------------------------------------------

TEST_F(ConfigFormTest, CreationFillsTheFormOpensOnTheTipsPageAndStoresNothing) {
  // Stores page 2 as the last OK's page. The dialog still has to open on t4.
  StoreInteger("ActiveTabSheet", 2);  // the page of the last OK does not matter
  auto config = Open();
  // The combo box must list the catalogue's transition names in catalogue order.
  const std::vector<std::string> names(kTransitionNames.begin(), kTransitionNames.end());
  EXPECT_EQ(window_.items["comboEffekt"], names);
  // With no stored Effect, the selection is the default effect.
  EXPECT_EQ(window_.item_index["comboEffekt"], kDefaultEffect);
  EXPECT_EQ(window_.active_pages["PageControl1"], "t4");
  EXPECT_EQ(window_.captions["Config"], "Kaltvor - Brelinde");
  EXPECT_EQ(window_.picture_sizes["Image1"], std::make_pair(445, 241));

  const std::vector<std::string>& credits = window_.lines["Memo1"];
  ASSERT_EQ(credits.size(), 20u);
  const std::pair<size_t, const char*> headings[] = {
      {0, "N a m e"},
      {3, "V e r s i o n"},
      {6, "R e l e a s e"},
      {9, "T y p e"},
      {12, "F o t o s"},
      {15, "C o d i n g ,   D e s i g n"},
      {18, "C o p y r i g h t"},
  };
  for (auto [line, heading] : headings) {
    EXPECT_EQ(credits[line], heading);
    if (line > 0) {
      EXPECT_EQ(credits[line - 1], "") << "an empty line before " << heading;
    }
  }
  EXPECT_EQ(credits[1], "Kaltvor - Brelinde");
  EXPECT_EQ(credits[4], BRELINDE_VERSION);
  // Lines 13 and 16 lie under the two maker links, which show the same name.
  EXPECT_EQ(credits[13], window_.captions["StaticText1"]);
  EXPECT_EQ(credits[16], window_.captions["StaticText5"]);

  // Without a host, the window has no parent and stays a normal application window. No system call
  // is made, nothing is written and nothing is reported.
  EXPECT_EQ(window_.params->WndParent, 0);
  EXPECT_FALSE(window_.tool_window);
  EXPECT_TRUE(sys_->log.empty());
  EXPECT_TRUE(hive_.writes.empty());
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ConfigFormTest, TheStoredEffectSelectsItsEntryAndOkStoresTheSelection) {
  struct Case {
    std::optional<int32_t> stored;
    int selected;
    const char* stored_by_ok;
  };
  // The table covers four situations. No stored value selects 23. Values 0 to 24 select
  // themselves. 25, -1 and INT32_MIN select nothing (-1), which shows out-of-range values are
  // rejected on both sides without overflowing. In every case OK writes back the selection it
  // shows, including -1.
  const Case cases[] = {
      {std::nullopt, 23, "23"}, {24, 24, "24"}, {0, 0, "0"},           {5, 5, "5"},
      {25, -1, "-1"},           {-1, -1, "-1"}, {INT32_MIN, -1, "-1"},
  };
  for (const Case& c : cases) {
    // 999 labels the case that has no stored value.
    SCOPED_TRACE(c.stored.value_or(999));
    // Assigning in place keeps the hive pointer set by SetUp valid, while emptying both the values
    // and the write record.
    hive_ = test_support::RecordingHive();
    if (c.stored) StoreInteger("Effect", *c.stored);
    auto config = Open();
    EXPECT_EQ(window_.item_index["comboEffekt"], c.selected);
    // Button9 is OK.
    config->Click("Button9");
    EXPECT_EQ(Stored("Effect"), c.stored_by_ok);
    // The dialog opened on t4, so OK stores no page number and Effect is the only write.
    EXPECT_EQ(hive_.writes, std::vector<std::string>{"Effect"});
  }
  EXPECT_TRUE(errors_.empty());
}

// ---- OK and Abbrechen --------------------------------------------------------------------------

TEST_F(ConfigFormTest, OkStoresThePageNumberThenTheEffectAbbrechenNothingAndBothFreeTheHost) {
  struct Case {
    const char* page;
    const char* button;
    std::vector<std::string> writes;
    std::optional<std::string> page_stored;
  };
  // On t1 to t3, OK writes the page number first and the effect second. On t4 it writes only the
  // effect. Button10, Abbrechen, writes nothing. Every case closes the dialog once.
  const Case cases[] = {
      {"t1", "Button9", {"ActiveTabSheet", "Effect"}, "1"},
      {"t2", "Button9", {"ActiveTabSheet", "Effect"}, "2"},
      {"t3", "Button9", {"ActiveTabSheet", "Effect"}, "3"},
      {"t4", "Button9", {"Effect"}, std::nullopt},
      {"t1", "Button10", {}, std::nullopt},
      {"t4", "Button10", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.button);
    hive_ = test_support::RecordingHive();
    // The log and the close count carry over between cases, so they are cleared here. Open clears
    // the writes itself.
    sys_->log.clear();
    window_.closes = 0;
    WithHost(1234);
    auto config = Open();
    EXPECT_EQ(window_.params->WndParent, 1234);
    EXPECT_TRUE(window_.tool_window) << "no task-bar button while a host owns the dialog";
    // The host is disabled while the dialog is open, so it cannot be used behind the modal dialog.
    EXPECT_EQ(sys_->log, std::vector<std::string>{"EnableWindow 1234 false"});
    // Writing the fake's fields directly plays a user who picked effect 7 and switched to c.page.
    window_.item_index["comboEffekt"] = 7;
    window_.active_pages["PageControl1"] = c.page;
    config->Click(c.button);
    EXPECT_EQ(hive_.writes, c.writes);
    EXPECT_EQ(Stored("ActiveTabSheet"), c.page_stored);
    if (!c.writes.empty()) {
      EXPECT_EQ(Stored("Effect"), "7");
    }
    EXPECT_EQ(window_.closes, 1);
    // Closing enables the host again and then brings it to the front, in that order, after the
    // disable made at creation.
    EXPECT_EQ(sys_->log,
              (std::vector<std::string>{"EnableWindow 1234 false", "EnableWindow 1234 true",
                                        "SetForegroundWindow 1234"}));
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ConfigFormTest, AClosingWithoutAHostTouchesNoWindow) {
  auto config = Open();
  // With no host there is nothing to enable again or bring forward, and a plain close stores
  // nothing.
  config->DoClose();  // a close request of the platform (Alt+F4) takes this path alone
  EXPECT_TRUE(sys_->log.empty());
  EXPECT_TRUE(hive_.writes.empty());
}

TEST_F(ConfigFormTest, EnterPressesTheFocusedButtonOrElseOkAndEscapeNothing) {
  struct Case {  // NOLINT(clang-analyzer-optin.performance.Padding): columns in reading order
    TDialogKey key;
    const char* focused;
    int closes;
    std::vector<std::string> writes;
    std::vector<std::string> opened;
  };
  // Enter acts as OK wherever the focus is, unless it sits on a button, which it then presses. On
  // Button10 that closes without writes; on Button1 it opens Button1's link and leaves the dialog
  // open. Escape triggers none of this here, whatever has the focus.
  const Case cases[] = {
      {TDialogKey::Enter, "", 1, {"Effect"}, {}},
      {TDialogKey::Enter, "PageControl1", 1, {"Effect"}, {}},
      {TDialogKey::Enter, "comboEffekt", 1, {"Effect"}, {}},
      {TDialogKey::Enter, "Image13", 1, {"Effect"}, {}},  // a picture is no button
      {TDialogKey::Enter, "Button9", 1, {"Effect"}, {}},
      {TDialogKey::Enter, "Button10", 1, {}, {}},
      {TDialogKey::Enter, "Button1", 0, {}, {std::string(links::kButton1Click)}},
      {TDialogKey::Escape, "", 0, {}, {}},
      {TDialogKey::Escape, "comboEffekt", 0, {}, {}},
      {TDialogKey::Escape, "Button9", 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key == TDialogKey::Enter ? "Enter on " : "Escape on ") + c.focused);
    // Writes are not reset by hand because Open clears them, but closes and opened URLs are.
    window_.closes = 0;
    sys_->opened_urls.clear();
    auto config = Open();
    window_.focused = c.focused;
    config->DialogKey(c.key);
    EXPECT_EQ(window_.closes, c.closes);
    EXPECT_EQ(hive_.writes, c.writes);
    EXPECT_EQ(sys_->opened_urls, c.opened);
  }
}

// ---- Links -------------------------------------------------------------------------------------

TEST_F(ConfigFormTest, EveryLinkOpensItsPageAndLeavesTheDialogOpen) {
  struct Case {
    const char* control;
    std::string_view url;  // empty: the control opens nothing
  };
  // Some pictures share a target: Image4 and Image10 open StaticText5's page, and Image9 opens
  // Image5's. Controls with an empty URL must open nothing.
  const Case cases[] = {
      {"Image1", links::kImage1Click},
      {"Image3", links::kImage3Click},
      {"Image4", links::kStaticText5Click},
      {"Image5", links::kImage5Click},
      {"Image6", links::kImage6Click},
      {"Image7", links::kImage7Click},
      {"Image8", links::kImage8Click},
      {"Image9", links::kImage5Click},
      {"Image10", links::kStaticText5Click},
      {"StaticText1", links::kStaticText1Click},
      {"StaticText5", links::kStaticText5Click},
      {"Button1", links::kButton1Click},
      {"Image13", links::kImage13Click},
      {"Image12", links::kImage12Click},
      {"Image11", links::kImage11Click},
      {"Image2", {}},  // the page pictures under the hot areas
      {"Image14", {}},
      {"AboutShape4", {}},
      {"Memo1", {}},
      {"t2", {}},
  };
  // A single dialog takes every click, which also shows that no link closes it.
  auto config = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    sys_->opened_urls.clear();
    sys_->url_owners.clear();
    config->Click(c.control);
    const std::vector<std::string> expected =
        c.url.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::string(c.url)};
    EXPECT_EQ(sys_->opened_urls, expected);
    // Each page that opens is owned by the dialog's own window handle, one owner per URL.
    EXPECT_EQ(sys_->url_owners, std::vector<WindowHandle>(expected.size(), window_.kHandle))
        << "a page opens for the dialog's own window";
  }
  EXPECT_EQ(window_.closes, 0);
  EXPECT_TRUE(hive_.writes.empty());
}

TEST_F(ConfigFormTest, EveryControlWithAHandlerIsAClickableControlOfTheForm) {
  // Every name the dialog handles clicks for must exist in the placement table with a clickable
  // kind.
  for (const std::string_view name : TConfig::ClickableControls()) {
    SCOPED_TRACE(name);
    const form::TControlPlacement* control = Placement(std::string(name));
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->kind == TControlKind::Image || control->kind == TControlKind::StaticText ||
                control->kind == TControlKind::Button);
    // A link looks like one; the buttons are buttons.
    EXPECT_TRUE(control->hand_cursor || control->kind == TControlKind::Button);
  }
}

// ---- Failures ----------------------------------------------------------------------------------

TEST_F(ConfigFormTest, AFailingSaveIsReportedAndTheDialogStaysOpenWithTheHostDisabled) {
  // For each page, the message names the first write that fails. On t1 and t3 that is
  // ActiveTabSheet, so the effect is never attempted or named. On t4 only the effect is written.
  const std::pair<const char*, const char*> cases[] = {
      {"t1", "Fehler beim Setzen der Daten für 'ActiveTabSheet'"},
      {"t3", "Fehler beim Setzen der Daten für 'ActiveTabSheet'"},
      {"t4", "Fehler beim Setzen der Daten für 'Effect'"},
  };
  WithHost(4242);
  auto config = Open();
  // From here on every write fails, for all three cases.
  hive_.fail_writes = true;
  for (auto [page, message] : cases) {
    SCOPED_TRACE(page);
    errors_.clear();
    window_.active_pages["PageControl1"] = page;
    config->Click("Button9");
    EXPECT_EQ(errors_, std::vector<std::string>{message});
    EXPECT_EQ(window_.closes, 0);
  }
  // Only the disable from creation is logged: a failed save neither re-enables the host nor brings
  // it forward.
  EXPECT_EQ(sys_->log, std::vector<std::string>{"EnableWindow 4242 false"});

  // Still usable: once the hive takes writes again, OK stores and closes.
  hive_.fail_writes = false;
  config->Click("Button9");
  // 23 is the effect selected at creation, still untouched after the failed attempts.
  EXPECT_EQ(Stored("Effect"), "23");
  EXPECT_EQ(window_.closes, 1);
}

TEST_F(ConfigFormTest, AnEffectOfAnotherTypeIsReportedOnceAndOkReplacesIt) {
  // A string under Effect, where a REG_DWORD is expected.
  Store("Effect", {REG_SZ, "abc\0"s});
  auto config = Open();
  EXPECT_EQ(errors_, std::vector<std::string>{"Ungültiger Datentyp für 'Effect'"});
  // The creation went on without the steps after the failing read.
  EXPECT_EQ(window_.captions["Config"], "Vorlage");
  // The failed read leaves the effect list with no selection.
  EXPECT_EQ(window_.item_index["comboEffekt"], -1);
  EXPECT_EQ(window_.active_pages["PageControl1"], "t4");
  EXPECT_EQ(window_.picture_sizes["Image1"], std::make_pair(445, 241));
  config->Click("Button9");
  // OK replaces the string with a REG_DWORD holding -1, since Stored prints a plain number only
  // for REG_DWORD.
  EXPECT_EQ(Stored("Effect"), "-1");
  EXPECT_EQ(window_.closes, 1);
  // OK itself reported nothing, so the single error is still the one from the read.
  EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(ConfigFormTest, AHostThatCannotOwnTheDialogStopsTheCreationAndKeepsItsInput) {
  struct Case {
    bool exists;  // the handle names a window
    std::vector<std::string> log;
  };
  // A host handle that names no window stops creation before anything is disabled. A host that
  // exists, but whose window creation fails, is disabled and then enabled again, so it is left as
  // it was.
  const Case cases[] = {
      {false, {}},                                                  // nothing is disabled
      {true, {"EnableWindow 999 false", "EnableWindow 999 true"}},  // the shell could not use it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exists);
    sys_->log.clear();
    sys_->windows.clear();
    // Set directly rather than through WithHost, so each case controls whether 999 exists.
    ParentWindow = 999;
    if (c.exists) {
      sys_->windows[999] = TRect{0, 0, 10, 10};
      // CreateHandle will raise the same no-such-window error, formatted with 999.
      window_.create_error = EWindowError(Format(msg::kNoSuchWindow, 999LL));
    }
    try {
      TConfig config(window_);
      ADD_FAILURE() << "created";
    } catch (const EWindowError& e) {
      // The message names the handle that was given.
      EXPECT_STREQ(e.what(), "Das Fenster 999 existiert nicht.");
    }
    EXPECT_EQ(sys_->log, c.log);
    // params stays empty: CreateHandle either threw before recording it or was never called.
    EXPECT_FALSE(window_.params.has_value()) << "no window";
    EXPECT_TRUE(hive_.writes.empty());
  }
}

// ---- The picture folder -----------------------------------------------------------------------
// Linux paths, "~" and $NAME; the Windows dialog's folder is driven under Wine
// (tests/win32/config_dialog.sh).
#ifndef _WIN32

class PictureFolderFormTest : public ConfigFormTest {
 protected:
  // Builds a home folder with Bilder, Bilder/Urlaub and a plain file datei.jpg. The file gives a
  // path that exists but is not a folder.
  void SetUp() override {
    ConfigFormTest::SetUp();
    std::filesystem::create_directory(home_.Path() + "/Bilder");
    std::filesystem::create_directory(home_.Path() + "/Bilder/Urlaub");
    std::ofstream(home_.Path() + "/datei.jpg") << "no folder";
  }

  std::string Home() const { return home_.Path(); }
  // Index 0 is the built-in pictures and 1 is a folder, following the combo box's two entries.
  int Choice() { return window_.item_index["comboBilder"]; }
  std::string Message() { return window_.captions["textOrdner"]; }
  // Sets the edit's text and then fires its change event, as a user typing would.
  void Type(TConfig& config, const std::string& text) {
    window_.texts["editOrdner"] = text;
    config.Changed("editOrdner");
  }

  // Declared before home_variable_, which reads home_.Path() in its initializer. Members are built
  // in declaration order.
  test_support::TempFolder home_;
  test_support::ScopedEnv home_variable_{"HOME", home_.Path()};
};

TEST_F(PictureFolderFormTest, TheStoredFolderIsShownWithItsChoiceAndAGoneFolderIsSaidAtOnce) {
  struct Case {
    std::optional<std::pair<uint32_t, std::string>> stored;  // type and text, under the home
    int choice;
    std::string text;
    std::string_view message;
  };
  const std::string home = Home();
  // An absent, empty or non-string value means the built-in pictures with no text. A stored path
  // selects the folder choice and is shown as stored, without expansion. A missing folder, or a
  // path to a file, is reported as missing right at opening.
  const Case cases[] = {
      {std::nullopt, 0, "", ""},
      {std::make_pair(REG_SZ, std::string()), 0, "", ""},
      {std::make_pair(REG_SZ, home + "/Bilder"), 1, home + "/Bilder", ""},
      {std::make_pair(REG_EXPAND_SZ, std::string("~/Bilder/Urlaub")), 1, "~/Bilder/Urlaub", ""},
      {std::make_pair(REG_EXPAND_SZ, std::string("$HOME/Bilder")), 1, "$HOME/Bilder", ""},
      // The dialog reads "~" as the home whatever the type; its OK stores the text expandable.
      {std::make_pair(REG_SZ, std::string("~/Bilder")), 1, "~/Bilder", ""},
      {std::make_pair(REG_SZ, home + "/weg"), 1, home + "/weg", msg::kFolderMissing},
      {std::make_pair(REG_SZ, home + "/datei.jpg"), 1, home + "/datei.jpg", msg::kFolderMissing},
      {std::make_pair(REG_DWORD, std::string("abc")), 0, "", ""},  // no text: the built-in ones
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored->second : "(none)");
    hive_ = test_support::RecordingHive();
    // A message the dialog never sets would stay "?", so an expected empty message proves the
    // dialog cleared it.
    window_.captions["textOrdner"] = "?";
    if (c.stored) StoreFolder(c.stored->first, c.stored->second);
    auto config = Open();
    EXPECT_EQ(window_.items["comboBilder"],
              (std::vector<std::string>{"Die mitgelieferten Bilder", "Die Bilder eines Ordners"}));
    EXPECT_EQ(Choice(), c.choice);
    EXPECT_EQ(window_.texts["editOrdner"], c.text);
    EXPECT_EQ(Message(), c.message);
    EXPECT_TRUE(hive_.writes.empty());
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(PictureFolderFormTest, OkStoresAFolderThatCanBeReadAndKeepsTheDialogOpenOverOneThatCannot) {
  struct Case {
    std::optional<std::string> stored_before;  // a REG_SZ
    int choice;
    std::string text;
    std::vector<std::string> writes;  // empty: OK stored nothing and did not close
    std::optional<std::string> stored_after;
    std::string_view message;
  };
  const std::string home = Home();
  // With choice 0, OK empties a stored folder (an empty REG_SZ) and ignores the text. A plain path
  // is stored as REG_SZ; text with ~ or ${HOME} is stored as REG_EXPAND_SZ. A missing, non-folder
  // or empty path stores nothing, keeps the earlier value and leaves the dialog open with its
  // message.
  const Case cases[] = {
      {std::nullopt, 0, "", {"Effect"}, std::nullopt, ""},
      {std::nullopt, 0, home + "/weg", {"Effect"}, std::nullopt, ""},  // built-in: text unused
      {home + "/Bilder", 0, home + "/Bilder", {"Effect", "PictureFolder"}, "sz ", ""},
      {std::nullopt,
       1,
       home + "/Bilder",
       {"Effect", "PictureFolder"},
       "sz " + home + "/Bilder",
       ""},
      {home + "/Bilder",
       1,
       "~/Bilder/Urlaub",
       {"Effect", "PictureFolder"},
       "expand_sz ~/Bilder/Urlaub",
       ""},
      {std::nullopt,
       1,
       "${HOME}/Bilder",
       {"Effect", "PictureFolder"},
       "expand_sz ${HOME}/Bilder",
       ""},
      {std::nullopt, 1, home + "/weg", {}, std::nullopt, msg::kFolderMissing},
      {home + "/Bilder", 1, "~/weg", {}, "sz " + home + "/Bilder", msg::kFolderMissing},
      {std::nullopt, 1, home + "/datei.jpg", {}, std::nullopt, msg::kFolderMissing},
      {std::nullopt, 1, "", {}, std::nullopt, msg::kFolderNotGiven},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.choice) + " " + c.text);
    hive_ = test_support::RecordingHive();
    window_.closes = 0;
    if (c.stored_before) StoreFolder(REG_SZ, *c.stored_before);
    auto config = Open();
    // Starting on t4 keeps ActiveTabSheet out of the writes, so they list only Effect and
    // PictureFolder.
    window_.active_pages["PageControl1"] = "t4";
    window_.item_index["comboBilder"] = c.choice;
    window_.texts["editOrdner"] = c.text;
    config->Click("Button9");
    EXPECT_EQ(hive_.writes, c.writes);
    EXPECT_EQ(Stored("PictureFolder"), c.stored_after);
    EXPECT_EQ(Message(), c.message);
    // A case with no writes is one where OK refused. It must then not have closed.
    EXPECT_EQ(window_.closes, c.writes.empty() ? 0 : 1);
    // Over a folder that cannot be used, the page with the field comes to the front.
    EXPECT_EQ(window_.active_pages["PageControl1"], c.writes.empty() ? "t5" : "t4");
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(PictureFolderFormTest, AFolderWithoutReadPermissionIsSaidAndNotStored) {
  const std::string locked = Home() + "/gesperrt";
  std::filesystem::create_directory(locked);
  // With no permissions at all, the folder exists but cannot be read. This holds only for a user
  // other than root, hence the run as a plain user below.
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  const auto run = test_support::AsPlainUser(
      [&] {
        auto config = Open();
        Type(*config, locked);
        const std::string said = Message();
        config->Click("Button9");
        // The outcome is packed into one string so that it can come back from the run made as the
        // other user.
        return said + "|writes " + std::to_string(hive_.writes.size()) + "|closes " +
               std::to_string(window_.closes);
      },
      {Home()});
  // The permissions are given back before the assertions, because ASSERT_TRUE returns early and
  // the temp folder must still be removable.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  ASSERT_TRUE(run.ran) << run.output;
  EXPECT_EQ(run.output, std::string(msg::kFolderNotReadable) + "|writes 0|closes 0");
}

TEST_F(PictureFolderFormTest, TypingChoosingAndCancellingTheFolder) {
  const std::string good = Home() + "/Bilder";
  auto config = Open();
  ASSERT_EQ(Choice(), 0);

  // Typing a folder chooses the folder; what is said follows every change.
  Type(*config, Home() + "/Bild");
  // Typing any text switches the choice to the folder.
  EXPECT_EQ(Choice(), 1);
  // "Bild" is only the beginning of "Bilder", and no folder has that name.
  EXPECT_EQ(Message(), msg::kFolderMissing);
  Type(*config, good);
  EXPECT_EQ(Message(), "");
  Type(*config, "");
  EXPECT_EQ(Message(), msg::kFolderNotGiven);
  window_.item_index["comboBilder"] = 0;
  // The choice is written directly and then its change event is fired, as a user picking an entry
  // would.
  config->Changed("comboBilder");
  EXPECT_EQ(Message(), "") << "the built-in pictures need no folder";

  // The chooser opens at the folder typed, expanded as the show expands it; cancelling it changes
  // nothing, a folder picked is taken and chosen.
  window_.texts["editOrdner"] = "~/Bilder";
  // Cancelling the chooser is played by returning no folder.
  window_.chooser_answer = std::nullopt;
  config->Click("buttonOrdner");
  // "~/Bilder" is passed to the chooser already expanded to the home path.
  EXPECT_EQ(window_.chooser_starts, std::vector<std::string>{good});
  EXPECT_EQ(window_.texts["editOrdner"], "~/Bilder");
  // After a cancel, the choice stays on the built-in pictures even though the edit holds text.
  EXPECT_EQ(Choice(), 0);
  window_.chooser_answer = good + "/Urlaub";
  config->Click("buttonOrdner");
  EXPECT_EQ(window_.texts["editOrdner"], good + "/Urlaub");
  // A picked folder replaces the text and switches the choice to the folder.
  EXPECT_EQ(Choice(), 1);
  EXPECT_EQ(Message(), "");

  // Abbrechen stores nothing of it.
  config->Click("Button10");
  EXPECT_EQ(window_.closes, 1);
  // Open cleared the writes, and neither typing nor the chooser writes anything, so an empty
  // record shows Abbrechen stored nothing.
  EXPECT_TRUE(hive_.writes.empty());
  EXPECT_TRUE(errors_.empty());
}
#endif  // _WIN32

// ---- The placement table made from Config.ui ---------------------------------------------------

TEST(DialogPlacement, HoldsEveryControlOfTheFormOnceInsideItsParent) {
  // Each name the form must hold, which is every control from Config.ui.
  std::set<std::string_view> expected = {
      "Config",     "PageControl1", "t1",          "Panel1",      "Button10",    "Button9",
      "t2",         "t3",           "AboutShape4", "StaticText5", "Memo1",       "Image2",
      "Image3",     "Image4",       "Image5",      "Image6",      "Image7",      "Image8",
      "Image9",     "StaticText1",  "Image10",     "t4",          "Image13",     "Image12",
      "Image11",    "Image14",      "Button1",     "GroupBox4",   "comboEffekt", "GroupBox10",
      "Image1",     "t5",           "GroupBox11",  "comboBilder", "editOrdner",  "buttonOrdner",
      "textOrdner",
  };
  // The pages are expected in this order, which is the order the table lists them in.
  std::vector<std::string_view> expected_pages = {"t1", "t2", "t3", "t4", "t5"};
  std::set<std::string_view> seen;
  std::vector<std::string_view> pages;
  for (const form::TControlPlacement& control : form::Controls()) {
    SCOPED_TRACE(control.name);
    // insert reports false for a name already seen, which means a duplicate in the table.
    EXPECT_TRUE(seen.insert(control.name).second) << "twice";
    // The form is the root and the only control with no parent. It is not bounds-checked.
    if (control.kind == TControlKind::Form) {
      EXPECT_EQ(control.parent, "");
      continue;
    }
    // Made after its parent, and wholly inside it (a page's children inside the page control).
    ASSERT_TRUE(seen.count(control.parent)) << "parent " << control.parent << " comes later";
    const form::TControlPlacement* parent = Placement(std::string(control.parent));
    // Pages are checked only for sitting inside a page control, not for their size.
    if (control.kind == TControlKind::Page) {
      EXPECT_EQ(parent->kind, TControlKind::PageControl);
      pages.push_back(control.name);
      continue;
    }
    // A control on a page is measured against the page control, not the page.
    if (parent->kind == TControlKind::Page) parent = Placement(std::string(parent->parent));
    EXPECT_GE(control.left, 0);
    EXPECT_GE(control.top, 0);
    // For example, a control at left 10 with width 100 needs a parent at least 110 wide.
    EXPECT_LE(control.left + control.width, parent->width);
    EXPECT_LE(control.top + control.height, parent->height);
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(pages, expected_pages);
  EXPECT_EQ(Placement("editOrdner")->kind, TControlKind::Edit);

  const form::TControlPlacement& dialog = form::Controls().front();
  EXPECT_EQ(dialog.name, "Config");
  EXPECT_EQ(std::make_pair(dialog.width, dialog.height), std::make_pair(513, 401));
  EXPECT_EQ(form::kFormFont.family, "MS Sans Serif");
  EXPECT_EQ(form::kFormFont.points, 8);
  // Exactly one default button, Button9, which is the OK that Enter falls back to.
  const auto defaults = std::count_if(form::Controls().begin(), form::Controls().end(),
                                      [](const auto& c) { return c.default_button; });
  EXPECT_EQ(defaults, 1);
  EXPECT_TRUE(Placement("Button9")->default_button);
  // The tab order may name only controls the table holds.
  for (const std::string_view name : form::TabOrder()) EXPECT_TRUE(seen.count(name)) << name;
}

}  // namespace
}  // namespace brelinde
