// The settings dialog, driven through its controls the way a user drives it (QTest, offscreen).
// The hive is the real SQLite file in a temp folder, watched by a thin wrapper that records every
// write in order and can refuse to create the settings key.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/DialogPlacement.h"
#include "config/Links.h"
#include "config/SettingsStore.h"
#include "pageview/TransitionCatalogue.h"
#include "platform/Errors.h"
#include "platform/Forms.h"
#include "platform/Registry.h"
#include "platform/posix/SqliteHive.h"
#include "protocol/ScreenSaver.h"
#include "protocol/StartUp.h"
#include "shells/qt/Application.h"
#include "shells/qt/ConfigDialog.h"
#include "shells/qt/DialogControls.h"
#include "shells/qt/StartConfig.h"
#include "tests/support/FakeSystem.h"
#include "tests/support/TestFolders.h"

namespace brelinde {
namespace {

// The settings key as a std::string, the type the hive and TRegistry calls take.
const std::string kKey(kSettingsKey);

// The real hive, with a record of every write and a switch that makes the settings key
// impossible to create (so every write fails, as when the hive cannot be written).
class WatchedHive : public Hive {
 public:
  // Every call goes to the SqliteHive file at path. Only SetValue adds to the record, and only
  // CreateKey can be made to refuse.
  explicit WatchedHive(std::string path) : inner_(std::move(path)) {}

  // One "name=value" per SetValue, in call order, recorded even when the write itself fails.
  std::vector<std::string> writes;
  // When set, CreateKey answers nullopt for every key. Nothing can then be created, so every write
  // through a settings store fails.
  bool refuse_create = false;
  // Reads through this reference skip the write record, so tests can check stored values without
  // adding entries to it.
  SqliteHive& Inner() { return inner_; }

  std::optional<std::string> FindKey(const std::string& key) override {
    return inner_.FindKey(key);
  }
  std::optional<std::string> CreateKey(const std::string& key) override {
    if (refuse_create) return std::nullopt;
    return inner_.CreateKey(key);
  }
  std::optional<RegValue> GetValue(const std::string& key, const std::string& name) override {
    return inner_.GetValue(key, name);
  }
  bool SetValue(const std::string& key, const std::string& name, const RegValue& value) override {
    // The write is recorded before it is forwarded, so a failing write still shows up in the list.
    writes.push_back(name + "=" + Describe(value));
    return inner_.SetValue(key, name, value);
  }
  std::vector<std::string> SubKeyNames(const std::string& key) override {
    return inner_.SubKeyNames(key);
  }
  std::vector<std::pair<std::string, RegValue>> Values(const std::string& key) override {
    return inner_.Values(key);
  }
  bool DeleteValue(const std::string& key, const std::string& name) override {
    return inner_.DeleteValue(key, name);
  }
  bool DeleteKey(const std::string& key) override { return inner_.DeleteKey(key); }
  std::string LastError() const override { return inner_.LastError(); }

  // "23" for a REG_DWORD, "type N" for anything else.
  static std::string Describe(const RegValue& value) {
    // Only a 4-byte REG_DWORD is shown as a number, and it is read signed: 0xFFFFFFFF is shown as
    // "-1".
    if (value.type != REG_DWORD || value.data.size() != 4)
      return "type " + std::to_string(value.type);
    return std::to_string(static_cast<int32_t>(DwordBits(value.data)));
  }

 private:
  SqliteHive inner_;
};

class DialogTest : public ::testing::Test {
 protected:
  // A QApplication may exist only once per process and must outlive every widget. So it is created
  // on the first run and never deleted.
  static void SetUpTestSuite() {
    if (!QApplication::instance()) new TApplication();  // lives for the whole program
  }

  void SetUp() override {
    // Each SetUp makes a new wrapper with an empty write record over the same file in the temp
    // folder.
    hive_ = std::make_unique<WatchedHive>(dir_.Path() + "/registry.db");
    SetHive(hive_.get());
    ParentWindow = 0;
    // Exceptions that reach the application are collected into errors_ instead of being shown, so
    // tests can compare the messages.
    SetApplicationExceptionHandler(
        [this](const std::exception& e) { errors_.push_back(e.what()); });
  }

  void TearDown() override {
    // The default handler is put back so that a later test, or the program's end, does not call
    // into this fixture's errors_.
    SetApplicationExceptionHandler(TApplication::ShowException);
    SetHive(nullptr);
    ParentWindow = 0;
  }

  // What the settings key holds, as the store would write it; before any dialog runs.
  void Store(const std::string& name, int32_t value) {
    // Writes the value the way the store does, through TRegistry, then clears the record so that
    // only the dialog's own writes are checked.
    TRegistry reg;
    reg.OpenKey(kKey, true);
    reg.WriteInteger(name, value);
    hive_->writes.clear();
  }

  std::optional<std::string> Stored(const std::string& name) {
    // Reads the file directly and returns nullopt when the value is absent.
    auto value = hive_->Inner().GetValue(kKey, name);
    if (!value) return std::nullopt;
    return WatchedHive::Describe(*value);
  }

  std::unique_ptr<TConfigDialog> Open() {
    auto dialog = std::make_unique<TConfigDialog>();
    dialog->show();
    dialog->activateWindow();
    // Waiting for activation makes sure focus, key presses and clicks reach the dialog.
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    return dialog;
  }

  template <class T = QWidget>
  static T* Control(QWidget* dialog, const char* name) {
    // A missing control fails the test but still returns nullptr, so callers that go on using the
    // result check it first, as the placement loop does.
    T* control = dialog->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  static void ShowPage(QWidget* dialog, const char* page) {
    auto* pages = Control<QTabWidget>(dialog, "PageControl1");
    pages->setCurrentWidget(Control(dialog, page));
  }

  static void Click(QWidget* dialog, const char* name) {
    QTest::mouseClick(Control(dialog, name), Qt::LeftButton);
  }

  // The key goes where the keyboard's input goes: the focused control, else the dialog.
  static void Press(QWidget* dialog, Qt::Key key) {
    // QTest sends a key to one widget, so this picks the one that holds focus, as the keyboard
    // would.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
    QTest::keyClick(target, key);
  }

  // Nothing may reach the user's own hive.
  test_support::TempConfigHome dir_{"brelinde-dialog"};
  std::unique_ptr<WatchedHive> hive_;
  std::vector<std::string> errors_;
  ScopedFakeSystem sys_;
};

// ---- The form as declared ------------------------------------------------------------------

struct Placement {
  const char* name;
  const char* parent;
  // Geometry in pixels, relative to the named parent widget.
  int x, y, w, h;
};

// Each page is shown in turn, and only controls visible there are checked. Page-bound controls are
// therefore checked on their own page, and controls outside the pages on every page.
TEST_F(DialogTest, EveryControlSitsAtItsDeclaredPlaceInsideItsParent) {
  const Placement placements[] = {
      {"PageControl1", "Config", 5, 5, 502, 354},
      {"Panel1", "Config", 0, 360, 513, 41},
      {"Button9", "Panel1", 332, 8, 83, 25},
      {"Button10", "Panel1", 424, 8, 83, 25},
      {"GroupBox4", "t1", 4, 3, 485, 54},
      {"comboEffekt", "GroupBox4", 10, 20, 447, 21},
      {"GroupBox10", "t1", 4, 60, 485, 261},
      {"Image1", "GroupBox10", 12, 14, 445, 241},
      {"Image2", "t2", 4, 8, 486, 313},
      {"Image3", "t2", 8, 16, 289, 65},
      {"Image4", "t2", 8, 80, 289, 65},
      {"Image5", "t2", 8, 144, 289, 65},
      {"Image6", "t2", 8, 208, 289, 65},
      {"Image7", "t2", 8, 272, 289, 22},
      {"Image8", "t2", 8, 294, 289, 22},
      {"Image9", "t2", 296, 16, 193, 305},
      {"AboutShape4", "t3", 4, 8, 486, 310},
      {"Memo1", "t3", 6, 32, 323, 273},
      {"Image10", "t3", 344, 100, 100, 100},
      {"Button1", "t3", 344, 229, 100, 25},
      {"StaticText1", "t3", 124, 201, 89, 17},
      {"StaticText5", "t3", 124, 240, 89, 17},
      {"Image14", "t4", 4, 8, 486, 313},
      {"Image13", "t4", 16, 14, 465, 137},
      {"Image12", "t4", 16, 176, 217, 137},
      {"Image11", "t4", 256, 176, 225, 137},
      {"GroupBox11", "t5", 4, 3, 485, 110},
      {"comboBilder", "GroupBox11", 10, 20, 447, 21},
      {"editOrdner", "GroupBox11", 10, 52, 355, 21},
      {"buttonOrdner", "GroupBox11", 374, 50, 83, 25},
      {"textOrdner", "GroupBox11", 10, 80, 447, 17},
  };
  auto dialog = Open();
  EXPECT_EQ(dialog->objectName(), "Config");
  EXPECT_EQ(dialog->size(), QSize(513, 401));
  // Equal minimum and maximum sizes mean the user cannot resize the dialog.
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "the border is not resizable";
  for (const char* page : {"t1", "t2", "t3", "t4", "t5"}) {
    ShowPage(dialog.get(), page);
    for (const Placement& p : placements) {
      QWidget* control = Control(dialog.get(), p.name);
      if (!control || !control->isVisibleTo(dialog.get())) continue;
      SCOPED_TRACE(p.name);
      EXPECT_EQ(control->parentWidget()->objectName(), p.parent);
      EXPECT_EQ(control->geometry(), QRect(p.x, p.y, p.w, p.h));
      // Nothing is clipped: every control lies wholly inside what its parent shows.
      EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry()))
          << "parent is " << control->parentWidget()->width() << "x"
          << control->parentWidget()->height();
    }
  }
}

TEST_F(DialogTest, CaptionsFontAndBorderAreThoseOfTheForm) {
  auto dialog = Open();
  auto* pages = Control<QTabWidget>(dialog.get(), "PageControl1");
  ASSERT_EQ(pages->count(), 5);
  const char* titles[] = {"Options", "Links", "About", "Tips", "Bilder"};
  const char* names[] = {"t1", "t2", "t3", "t4", "t5"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(pages->tabText(i), titles[i]);
    EXPECT_EQ(pages->widget(i)->objectName(), names[i]);
  }
  EXPECT_EQ(Control<QGroupBox>(dialog.get(), "GroupBox4")->title(), " Transition  ");
  EXPECT_EQ(Control<QGroupBox>(dialog.get(), "GroupBox10")->title(), " Info  ");
  EXPECT_EQ(Control<QGroupBox>(dialog.get(), "GroupBox11")->title(), " Bilder  ");
  EXPECT_EQ(Control<QPushButton>(dialog.get(), "buttonOrdner")->text(), "Wählen...");
  EXPECT_EQ(Control<QPushButton>(dialog.get(), "Button9")->text(), "OK");
  EXPECT_EQ(Control<QPushButton>(dialog.get(), "Button10")->text(), "Abbrechen");
  EXPECT_EQ(Control<QPushButton>(dialog.get(), "Button1")->text(), "Donate...");
  EXPECT_EQ(Control<QLabel>(dialog.get(), "StaticText1")->text(), "Kaltvor");
  EXPECT_EQ(Control<QLabel>(dialog.get(), "StaticText5")->text(), "Kaltvor");
  EXPECT_TRUE(Control<QPushButton>(dialog.get(), "Button9")->isDefault());

  // 8 points, in the nearest font the machine has to the form's own, on every control (the
  // list's pop-up, a window of its own, included).
  EXPECT_EQ(dialog->font().family(), "MS Sans Serif");
  EXPECT_EQ(dialog->font().pointSize(), 8);
  // QFontInfo reports the font actually resolved. Comparing each control's family with the form's
  // checks that every control got the same substitute, whatever the machine has installed.
  const QFontInfo form_font(dialog->font());
  EXPECT_EQ(form_font.pointSize(), 8);
  QList<QWidget*> controls = dialog->findChildren<QWidget*>();
  // The list's pop-up view is a window of its own, not found among the dialog's children, so it is
  // added by hand.
  controls.append(Control<QComboBox>(dialog.get(), "comboEffekt")->view());
  for (QWidget* control : controls) {
    const QFontInfo font(control->font());
    EXPECT_EQ(font.family(), form_font.family()) << control->objectName().toStdString();
    EXPECT_EQ(font.pointSize(), 8) << control->objectName().toStdString();
  }

  // A title bar with no border icons at all.
  const Qt::WindowFlags flags = dialog->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                        Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

  // The pictures stored with the form, the decoded info picture, auto-size at work.
  for (auto [name, size] : {std::pair{"Image1", QSize(445, 241)},
                            {"Image2", QSize(486, 313)},
                            {"Image14", QSize(486, 313)},
                            {"Image10", QSize(100, 100)}}) {
    const QPixmap picture = Control<QLabel>(dialog.get(), name)->pixmap();
    EXPECT_EQ(picture.size(), size) << name;
  }
  // The hot areas are clickable spots laid over the pictures, so they carry no picture of their
  // own.
  for (const char* hot : {"Image3", "Image9", "Image11", "Image13"}) {
    EXPECT_TRUE(Control<QLabel>(dialog.get(), hot)->pixmap().isNull()) << hot << " draws nothing";
  }
}

// The table a shell that builds its own controls uses is made from the same Config.ui: it must
// say what Qt made of the form, control by control.
TEST_F(DialogTest, ThePlacementTableIsTheFormAsQtBuildsIt) {
  auto dialog = Open();
  auto* pages = Control<QTabWidget>(dialog.get(), "PageControl1");
  std::map<std::string, int>
      last_place;  // per parent: where its last control stood among its children
  // Each row names one control of the placement table. The Form row is checked against the dialog
  // itself, and Page rows against their tab. Both end with continue, so their parent, geometry and
  // stacking checks below are skipped.
  for (const form::TControlPlacement& row : form::Controls()) {
    const QString name =
        QString::fromUtf8(row.name.data(), static_cast<qsizetype>(row.name.size()));
    SCOPED_TRACE(name.toStdString());
    QWidget* control =
        row.kind == form::TControlKind::Form ? dialog.get() : Control(dialog.get(), name.toUtf8());
    if (!control) continue;
    EXPECT_EQ(control->objectName(), name);
    const QString caption =
        QString::fromUtf8(row.caption.data(), static_cast<qsizetype>(row.caption.size()));
    switch (row.kind) {
      case form::TControlKind::Form:
        EXPECT_EQ(dialog->size(), QSize(row.width, row.height));
        EXPECT_EQ(dialog->font().family().toStdString(), form::kFormFont.family);
        EXPECT_EQ(dialog->font().pointSize(), form::kFormFont.points);
        continue;
      case form::TControlKind::Page:
        EXPECT_EQ(pages->tabText(pages->indexOf(control)), caption);
        // Page rows count up from 0 per parent, so the k-th page row must be tab k.
        EXPECT_EQ(pages->indexOf(control), last_place[std::string(row.parent)]++);
        continue;
      case form::TControlKind::GroupBox:
        EXPECT_EQ(qobject_cast<QGroupBox*>(control)->title(), caption);
        break;
      case form::TControlKind::Button:
        EXPECT_EQ(qobject_cast<QPushButton*>(control)->text(), caption);
        EXPECT_EQ(qobject_cast<QPushButton*>(control)->isDefault(), row.default_button);
        break;
      case form::TControlKind::StaticText:
        EXPECT_EQ(qobject_cast<QLabel*>(control)->text(), caption);
        break;
      case form::TControlKind::ComboBox:
        EXPECT_EQ(qobject_cast<QComboBox*>(control)->maxVisibleItems(), row.drop_down_rows);
        EXPECT_EQ(qobject_cast<QComboBox*>(control)->view()->sizeHintForRow(0), row.row_height);
        break;
      case form::TControlKind::Edit:
        EXPECT_NE(qobject_cast<QLineEdit*>(control), nullptr);
        break;
      case form::TControlKind::Image:
        EXPECT_NE(qobject_cast<TImage*>(control), nullptr);
        EXPECT_EQ(control->cursor().shape() == Qt::PointingHandCursor, row.hand_cursor);
        break;
      default:
        break;
    }
    EXPECT_EQ(control->parentWidget()->objectName().toStdString(), row.parent);
    EXPECT_EQ(control->geometry(), QRect(row.left, row.top, row.width, row.height));
    // Table order is stacking order: each control stands after the one before it in its parent.
    const int place = static_cast<int>(control->parentWidget()->children().indexOf(control));
    // For a parent seen for the first time, the place starts at -1, so its first control may stand
    // at any index.
    auto [last, first] = last_place.try_emplace(std::string(row.parent), -1);
    // Strictly greater: each row must stand later among its parent's children than the row before
    // it.
    EXPECT_GT(place, last->second);
    last->second = place;
  }
}

TEST_F(DialogTest, TheCreditsLineUpWithTheMakerLinks) {
  auto dialog = Open();
  auto* memo = Control<QTextEdit>(dialog.get(), "Memo1");
  // Split on '\n', so 20 entries means 20 lines, with no line break at the end.
  const QStringList lines = memo->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 20);
  EXPECT_EQ(lines[0], "N a m e");
  EXPECT_EQ(lines[1], "Kaltvor - Brelinde");
  EXPECT_EQ(lines[4], BRELINDE_VERSION);
  EXPECT_EQ(lines[15], "C o d i n g ,   D e s i g n");
  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_FALSE(memo->focusPolicy() & Qt::TabFocus);
  EXPECT_EQ(memo->viewport()->cursor().shape(), Qt::ArrowCursor);
  // Line k lies at y = 32 + 13k on the page, so the two links cover lines 13 and 16.
  ShowPage(dialog.get(), "t3");
  const auto line_top = [memo](int k) {
    const QTextBlock block = memo->document()->findBlockByNumber(k);
    const QRectF box = memo->document()->documentLayout()->blockBoundingRect(block);
    // Maps the block's top from document coordinates through the viewport and the memo to the
    // page.
    return memo->mapTo(memo->parentWidget(), memo->viewport()->mapTo(memo, box.topLeft().toPoint()))
        .y();
  };
  for (int k = 0; k < 20; ++k) EXPECT_EQ(line_top(k), 32 + 13 * k) << "line " << k;
  for (auto [line, link] : {std::pair{13, "StaticText1"}, {16, "StaticText5"}}) {
    const QWidget* label = Control(dialog.get(), link);
    EXPECT_EQ(label->y(), line_top(line)) << link;
    EXPECT_GE(label->geometry().bottom() + 1, line_top(line) + 13) << link;
    EXPECT_LE(label->geometry().bottom() + 1, line_top(line + 2))
        << link << " reaches the next heading";
  }
}

TEST_F(DialogTest, TheTransitionListHoldsTheCatalogueNamesAndShowsTwentyRowsWhenOpen) {
  // Only the list's contents matter here, so the dialog is shown without waiting for it to become
  // active.
  TConfigDialog dialog;
  dialog.show();
  auto* combo = dialog.findChild<QComboBox*>("comboEffekt");
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), static_cast<int>(kTransitionNames.size()));
  for (int i = 0; i < combo->count(); ++i) {
    EXPECT_EQ(combo->itemText(i).toStdString(), kTransitionNames[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(combo->currentIndex(), kDefaultEffect);
  EXPECT_FALSE(combo->isEditable()) << "a drop-down list takes no typing";
  EXPECT_EQ(combo->maxVisibleItems(), 20);
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  EXPECT_EQ(view->sizeHintForRow(0), 13);
  // With 13-pixel rows, twenty rows need at least 260 pixels and stay below 273.
  EXPECT_GE(view->height(), 20 * 13);
  EXPECT_LT(view->height(), 21 * 13) << "twenty rows, not all 25";
  // The five rows below are reachable, and the list shows that they exist.
  EXPECT_TRUE(view->verticalScrollBar()->isVisible());
  // The scroll range equals the rows beyond the twenty shown, one step per row.
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 5) << "a step a row";
  combo->hidePopup();
}

// ---- Opening: page, caption, selection ---------------------------------------------------------

TEST_F(DialogTest, OpensOnTheTipsPageWhateverPageWasStored) {
  // A stored value of 0 stands for "nothing written", because Store is skipped for it.
  for (int stored : {0, 1, 2, 3}) {
    SCOPED_TRACE(stored);
    if (stored) Store("ActiveTabSheet", stored);
    auto dialog = Open();
    EXPECT_EQ(Control<QTabWidget>(dialog.get(), "PageControl1")->currentWidget()->objectName(),
              "t4");
    EXPECT_EQ(dialog->windowTitle(), "Kaltvor - Brelinde");
  }
  EXPECT_TRUE(errors_.empty());
}

struct StoredEffectCase {
  // nullopt means no Effect value is written before the dialog opens.
  std::optional<int32_t> stored;
  int selected;
  const char* shown;
  const char* stored_by_ok;
};

TEST_F(DialogTest, TheStoredEffectSelectsItsEntryAndOkStoresTheSelection) {
  // Nothing stored selects 23. Values outside the list, 25 and -1, select nothing (index -1, empty
  // text), and OK then writes -1.
  const StoredEffectCase cases[] = {
      {std::nullopt, 23, "Fade", "23"},
      {24, 24, "Random", "24"},
      {0, 0, "Box in", "0"},
      {25, -1, "", "-1"},
      {-1, -1, "", "-1"},
      {5, 5, "Wipe down", "5"},
  };
  for (const StoredEffectCase& c : cases) {
    SCOPED_TRACE(c.stored.value_or(999));
    TearDown();
    SetUp();
    if (c.stored) Store("Effect", *c.stored);
    auto dialog = Open();
    auto* combo = Control<QComboBox>(dialog.get(), "comboEffekt");
    EXPECT_EQ(combo->currentIndex(), c.selected);
    EXPECT_EQ(combo->currentText(), c.shown);
    Click(dialog.get(), "Button9");
    EXPECT_EQ(Stored("Effect"), c.stored_by_ok);
    EXPECT_TRUE(errors_.empty());
  }
}

TEST_F(DialogTest, NothingStoredLeavesAnEmptySettingsKeyAndShowsFade) {
  auto dialog = Open();
  EXPECT_EQ(Control<QComboBox>(dialog.get(), "comboEffekt")->currentText(), "Fade");
  // Opening creates the settings key but puts no value in it and records no write.
  EXPECT_TRUE(hive_->Inner().FindKey(kKey).has_value());
  EXPECT_TRUE(hive_->Inner().Values(kKey).empty());
  EXPECT_TRUE(hive_->writes.empty());
}

// ---- Confirming and cancelling ----------------------------------------------------------------

struct PageCase {
  const char* page;
  std::vector<std::string> writes;
};

TEST_F(DialogTest, OkOnEachPageWritesExactlyThePageNumberThenTheEffect) {
  // t4 is the tips page and stores no page number. The other pages store 1 to 3, always before the
  // effect; index 7 gives "Effect=7".
  const PageCase cases[] = {
      {"t1", {"ActiveTabSheet=1", "Effect=7"}},
      {"t2", {"ActiveTabSheet=2", "Effect=7"}},
      {"t3", {"ActiveTabSheet=3", "Effect=7"}},
      {"t4", {"Effect=7"}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.page);
    TearDown();
    SetUp();
    auto dialog = Open();
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    Control<QComboBox>(dialog.get(), "comboEffekt")->setCurrentIndex(7);
    ShowPage(dialog.get(), c.page);
    Click(dialog.get(), "Button9");
    EXPECT_EQ(hive_->writes, c.writes);
    EXPECT_FALSE(dialog->isVisible());
    // finished fires once whether the dialog is accepted or closed.
    EXPECT_EQ(finished.count(), 1) << "the main window closed, so the application ends";
  }
}

TEST_F(DialogTest, OkOnTheTipsPageKeepsTheEarlierPageNumber) {
  // OK on t4 writes no page number, so the 2 stored earlier stays in the file.
  Store("ActiveTabSheet", 2);
  auto dialog = Open();
  Click(dialog.get(), "Button9");
  EXPECT_EQ(Stored("ActiveTabSheet"), "2");
  EXPECT_EQ(Stored("Effect"), "23");
}

TEST_F(DialogTest, AbbrechenClosesAndWritesNothing) {
  Store("Effect", 3);
  auto dialog = Open();
  QSignalSpy finished(dialog.get(), &QDialog::finished);
  Control<QComboBox>(dialog.get(), "comboEffekt")->setCurrentIndex(9);
  ShowPage(dialog.get(), "t1");
  Click(dialog.get(), "Button10");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(finished.count(), 1);
  EXPECT_TRUE(hive_->writes.empty());
  EXPECT_EQ(Stored("Effect"), "3");
}

TEST_F(DialogTest, EscapeNeitherClosesNorWrites) {
  auto dialog = Open();
  // Escape is sent both to the focused control and to the dialog itself, on a page with controls
  // and on the tips page.
  for (const char* page : {"t1", "t4"}) {
    ShowPage(dialog.get(), page);
    Press(dialog.get(), Qt::Key_Escape);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
  }
  // Lets any deferred close run, so a delayed close would still be seen by the checks below.
  QApplication::processEvents();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(hive_->writes.empty());
}

TEST_F(DialogTest, EnterPressesOk) {
  // Both Return keys, sent to whatever holds focus, act as OK. The dialog opens on t4 with the
  // default 23, so the only write is "Effect=23".
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    TearDown();
    SetUp();
    auto dialog = Open();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    Press(dialog.get(), key);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(hive_->writes, std::vector<std::string>{"Effect=23"});
  }
}

TEST_F(DialogTest, EnterInTheTransitionListPressesOk) {
  auto dialog = Open();
  ShowPage(dialog.get(), "t1");
  auto* combo = Control<QComboBox>(dialog.get(), "comboEffekt");
  combo->setFocus();
  // With the list closed, the arrow key moves the selection directly, from 23 to 24.
  QTest::keyClick(combo, Qt::Key_Down);  // the next entry, as the arrow key picks it
  QTest::keyClick(combo, Qt::Key_Return);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(hive_->writes, (std::vector<std::string>{"ActiveTabSheet=1", "Effect=24"}));
}

TEST_F(DialogTest, TheTabOrderTakesAbbrechenBeforeOk) {
  auto dialog = Open();
  QWidget* cancel = Control(dialog.get(), "Button10");
  QWidget* next = cancel->nextInFocusChain();
  while (next && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
  EXPECT_EQ(next, Control(dialog.get(), "Button9"));
}

// ---- Links ----------------------------------------------------------------------------------

struct LinkCase {
  const char* page;
  const char* control;
  // The address the click must open.
  std::string_view url;  // empty: the spot opens nothing
};

// Each click lands on the control's centre as the page sees it. The assertion first checks that
// this control is the topmost one there, so a picture beneath cannot take the click instead.
// Several spots share an address, such as Image4, Image10 and StaticText5. Each click must open
// exactly one address and leave the dialog open.
TEST_F(DialogTest, EveryHotAreaAndLinkOpensItsPageAndStoresNothing) {
  const LinkCase cases[] = {
      {"t1", "Image1", links::kImage1Click},
      {"t2", "Image3", links::kImage3Click},
      {"t2", "Image4", links::kStaticText5Click},
      {"t2", "Image5", links::kImage5Click},
      {"t2", "Image6", links::kImage6Click},
      {"t2", "Image7", links::kImage7Click},
      {"t2", "Image8", links::kImage8Click},
      {"t2", "Image9", links::kImage5Click},
      {"t3", "Image10", links::kStaticText5Click},
      {"t3", "StaticText1", links::kStaticText1Click},
      {"t3", "StaticText5", links::kStaticText5Click},
      {"t3", "Button1", links::kButton1Click},
      {"t4", "Image13", links::kImage13Click},
      {"t4", "Image12", links::kImage12Click},
      {"t4", "Image11", links::kImage11Click},
  };
  auto dialog = Open();
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.control);
    sys_->opened_urls.clear();
    ShowPage(dialog.get(), c.page);
    // Click where the control lies on its page, so whatever is on top there takes the click.
    QWidget* page = Control(dialog.get(), c.page);
    QWidget* control = Control(dialog.get(), c.control);
    const QPoint spot = control->mapTo(page, control->rect().center());
    QWidget* hit = page->childAt(spot);
    ASSERT_EQ(hit, control) << "covered by " << (hit ? hit->objectName().toStdString() : "nothing");
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(page, spot));
    EXPECT_EQ(sys_->opened_urls, std::vector<std::string>{std::string(c.url)});
    EXPECT_TRUE(dialog->isVisible());
  }
  EXPECT_TRUE(hive_->writes.empty());
}

TEST_F(DialogTest, ThePicturesOutsideTheHotAreasOpenNothing) {
  auto dialog = Open();
  // Spots on the page pictures that lie outside every hot area.
  for (auto [page, spot] : {std::pair{"t2", QPoint(6, 10)},
                            {"t2", QPoint(100, 318)},
                            {"t4", QPoint(8, 160)},
                            {"t4", QPoint(240, 250)},
                            {"t3", QPoint(400, 40)}}) {
    ShowPage(dialog.get(), page);
    QWidget* hit = Control(dialog.get(), page)->childAt(spot);
    ASSERT_NE(hit, nullptr);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(Control(dialog.get(), page), spot));
    EXPECT_TRUE(sys_->opened_urls.empty()) << hit->objectName().toStdString() << " opened a page";
  }
}

TEST_F(DialogTest, AClickNeedsPressAndReleaseOnTheSameControl) {
  auto dialog = Open();
  ShowPage(dialog.get(), "t4");
  QWidget* area = Control(dialog.get(), "Image13");
  QTest::mousePress(area, Qt::LeftButton, {}, QPoint(5, 5));
  // The release falls outside the control, so the press and release do not form a click. The
  // right-button click that follows must not open anything either.
  QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(-20, 5));  // let go outside
  QTest::mouseClick(area, Qt::RightButton);
  EXPECT_TRUE(sys_->opened_urls.empty());
}

TEST_F(DialogTest, TheTwelvePagesAllDiffer) {
  // Twelve distinct constants: any two with the same text would collapse in the set.
  const std::set<std::string_view> pages = {
      links::kImage1Click,      links::kImage3Click,      links::kImage7Click,
      links::kImage8Click,      links::kImage5Click,      links::kImage6Click,
      links::kStaticText5Click, links::kStaticText1Click, links::kButton1Click,
      links::kImage13Click,     links::kImage12Click,     links::kImage11Click,
  };
  EXPECT_EQ(pages.size(), 12u);
}

// ---- Failures -------------------------------------------------------------------------------

TEST_F(DialogTest, AFailingSaveShowsTheRegistryErrorAndTheDialogStaysOpen) {
  // With key creation refused, every write fails. The message names the first value OK tries to
  // write: the page number on t1 and t3, but Effect on t4, which writes no page number.
  const std::pair<const char*, const char*> cases[] = {
      {"t1", "Fehler beim Setzen der Daten für 'ActiveTabSheet'"},
      {"t3", "Fehler beim Setzen der Daten für 'ActiveTabSheet'"},
      {"t4", "Fehler beim Setzen der Daten für 'Effect'"},
  };
  ParentWindow = 4242;
  // Registering handle 4242 makes the host exist, so the dialog can be created and the host
  // disabled.
  sys_->windows[4242] = TRect{0, 0, 800, 600};
  hive_->refuse_create = true;
  auto dialog = Open();
  EXPECT_EQ(Control<QComboBox>(dialog.get(), "comboEffekt")->currentText(), "Fade");
  for (auto [page, message] : cases) {
    SCOPED_TRACE(page);
    errors_.clear();
    ShowPage(dialog.get(), page);
    Click(dialog.get(), "Button9");
    EXPECT_EQ(errors_, std::vector<std::string>{message});
    EXPECT_TRUE(dialog->isVisible());
  }
  // The host was disabled once on opening. While the dialog stays open after the failed saves, it
  // is neither enabled again nor activated.
  EXPECT_EQ(sys_->log, std::vector<std::string>{"EnableWindow 4242 false"})
      << "the host stays disabled";

  // Still usable: once the hive takes writes again, OK stores and closes.
  hive_->refuse_create = false;
  // The same dialog now saves and closes, so the failed attempts left it usable.
  Click(dialog.get(), "Button9");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(Stored("Effect"), "23");
}

TEST_F(DialogTest, AWronglyTypedEffectIsReportedOnceAndOkReplacesIt) {
  {
    TRegistry reg;
    reg.OpenKey(kKey, true);
    // A string where the dialog expects an integer.
    reg.WriteString("Effect", "abc");
  }
  auto dialog = Open();
  // The read error is reported while the dialog opens. The test then expects a different caption,
  // no selection, the tips page and the info picture.
  EXPECT_EQ(errors_, std::vector<std::string>{"Ungültiger Datentyp für 'Effect'"});
  EXPECT_EQ(dialog->windowTitle(), "Vorlage");
  EXPECT_EQ(Control<QComboBox>(dialog.get(), "comboEffekt")->currentIndex(), -1);
  EXPECT_EQ(Control<QTabWidget>(dialog.get(), "PageControl1")->currentWidget()->objectName(), "t4");
  EXPECT_EQ(Control<QLabel>(dialog.get(), "Image1")->pixmap().size(), QSize(445, 241));
  Click(dialog.get(), "Button9");
  EXPECT_EQ(errors_.size(), 1u);
  // OK raises no second error and overwrites the string with the DWORD -1, the value for "no
  // selection".
  EXPECT_EQ(Stored("Effect"), "-1");
  EXPECT_FALSE(dialog->isVisible());
}

// ---- The host window ----------------------------------------------------------------------------

TEST_F(DialogTest, AHostWindowIsDisabledWhileOpenAndActivatedAfterEitherButton) {
  // The host is disabled as the dialog is created. Either button enables it again and then brings
  // it to the foreground, in that order.
  for (const char* button : {"Button9", "Button10"}) {
    SCOPED_TRACE(button);
    sys_->log.clear();
    ParentWindow = 1234;
    sys_->windows[1234] = TRect{10, 10, 400, 300};
    auto dialog = Open();
    EXPECT_EQ(sys_->log, std::vector<std::string>{"EnableWindow 1234 false"});
    Click(dialog.get(), button);
    EXPECT_EQ(sys_->log,
              (std::vector<std::string>{"EnableWindow 1234 false", "EnableWindow 1234 true",
                                        "SetForegroundWindow 1234"}));
  }
}

TEST_F(DialogTest, WithoutAHostNothingIsDisabledOrActivated) {
  auto dialog = Open();
  Click(dialog.get(), "Button10");
  EXPECT_TRUE(sys_->log.empty());
}

// Handle 999 is not among the fake windows, so the constructor throws EWindowError before anything
// is disabled.
TEST_F(DialogTest, AHostHandleThatNamesNoWindowStopsTheCreation) {
  ParentWindow = 999;
  try {
    TConfigDialog dialog;
    FAIL() << "created";
  } catch (const EWindowError& e) {
    EXPECT_STREQ(e.what(), "Das Fenster 999 existiert nicht.");
  }
  EXPECT_TRUE(sys_->log.empty()) << "nothing disabled";
}

// ---- StartConfig and the dispatch
// ----------------------------------------------------------------

struct DispatchCase {
  std::vector<std::string> args;
  WindowHandle parent;
};

TEST_F(DialogTest, TheConfigurationCommandLinesRunTheDialogUntilItCloses) {
  // Every line here ends in start_config, including "/x" and "/help", which the parser leaves at
  // rmNone. Only "/c" gets an owner, the registered foreground window 77.
  const DispatchCase cases[] = {
      {{"brelinde"}, 0},         {{"brelinde", "/c"}, 77},  // the foreground window owns it
      {{"brelinde", "/c:0"}, 0}, {{"brelinde", "/x"}, 0},  {{"brelinde", "/help", "123"}, 0},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.args.back());
    sys_->log.clear();
    sys_->foreground = 77;
    sys_->windows[77] = TRect{0, 0, 100, 100};
    bool started = false;
    StartUpModes modes;
    // Any other mode callback, or an error report, fails the test.
    modes.change_password = [] { FAIL(); };
    modes.start_show = [] { FAIL(); };
    modes.report_error = [](const std::string& report) { FAIL() << report; };
    modes.start_config = [&] {
      started = true;
      // The timer fires once StartConfig's event loop runs and clicks Abbrechen on the visible
      // dialog, so StartConfig returns and the loop can go on.
      QTimer::singleShot(0, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
          if (window->objectName() == "Config" && window->isVisible()) {
            QTest::mouseClick(window->findChild<QPushButton*>("Button10"), Qt::LeftButton);
          }
        }
      });
      StartConfig();
    };
    EXPECT_EQ(RunStartUp(c.args, modes), 0);
    EXPECT_TRUE(started);
    EXPECT_EQ(ParentWindow, c.parent);
    // An owner is disabled, enabled again and activated. Without one, no window call is logged.
    if (c.parent) {
      EXPECT_EQ(sys_->log,
                (std::vector<std::string>{"EnableWindow 77 false", "EnableWindow 77 true",
                                          "SetForegroundWindow 77"}));
    } else {
      EXPECT_TRUE(sys_->log.empty());
    }
  }
  EXPECT_TRUE(hive_->writes.empty());
}

TEST_F(DialogTest, AnOwnerThatIsGoneEndsStartUpWithTheWindowError) {
  std::string report;
  StartUpModes modes;
  modes.start_config = [] { StartConfig(); };
  modes.report_error = [&](const std::string& r) { report = r; };
  // Handle 555 names no window. So start-up returns 1 and reports the error's class name together
  // with its message.
  EXPECT_EQ(RunStartUp({"brelinde", "/c:555"}, modes), 1);
  EXPECT_NE(report.find("EWindowError"), std::string::npos) << report;
  EXPECT_NE(report.find("Das Fenster 555 existiert nicht."), std::string::npos) << report;
}

}  // namespace
}  // namespace brelinde
