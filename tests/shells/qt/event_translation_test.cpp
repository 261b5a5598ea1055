// The show window's translation of Qt events into message records, one row per kind of event.
#include "shells/qt/EventTranslation.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brelinde {
namespace {

using MakeEvent = std::function<std::unique_ptr<QEvent>()>;

// Builds a factory for a key event: the scan code becomes the event's native scan code, while the
// native virtual key and native modifiers stay 0 and the text is empty. The translation therefore
// has only the Qt key and modifiers from which to pick a virtual-key code.
MakeEvent Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, quint32 scan_code,
              bool auto_repeat = false) {
  return [=] {
    return std::make_unique<QKeyEvent>(type, key, modifiers, scan_code, 0, 0, QString(),
                                       auto_repeat);
  };
}

// The global position is the local one shifted by (1000, 1000), so a translation that read the
// wrong position would give a different lParam. The held buttons equal the changing button.
MakeEvent Mouse(QEvent::Type type, Qt::MouseButton button, QPointF at) {
  return [=] {
    return std::make_unique<QMouseEvent>(type, at, at + QPointF(1000, 1000), button, button,
                                         Qt::NoModifier);
  };
}

// Only the vertical angle delta is set, and the pixel delta is zero. The rows expect the global
// position in lParam: (100, 200) becomes 200 << 16 | 100 = 0x00C80064.
MakeEvent Wheel(int angle_y, QPointF at, QPointF global) {
  return [=] {
    return std::make_unique<QWheelEvent>(at, global, QPoint(), QPoint(0, angle_y), Qt::NoButton,
                                         Qt::NoModifier, Qt::NoScrollPhase, false);
  };
}

// A bare event of the given type, for activation, close, state-change and show rows that carry no
// payload.
MakeEvent Plain(QEvent::Type type) {
  return [=] { return std::make_unique<QEvent>(type); };
}

// Three flags per context. kMinimized differs from kRunningActive only in the third flag, and in
// the rows below only that flag turns a state change into SC_MINIMIZE. kNotRunning's false first
// flag suppresses activation messages but not key messages.
constexpr EventContext kRunningInactive{true, false, false};
constexpr EventContext kRunningActive{true, true, false};
constexpr EventContext kNotRunning{false, false, false};
constexpr EventContext kMinimized{true, true, true};

// Keeps the 32-bit pattern while making it signed, so lParams with the top bit set can be written
// as hex. For example, 0xC0260001 compares as a negative int32_t.
constexpr int32_t LParam(uint32_t bits) { return static_cast<int32_t>(bits); }

// One expectation per event kind. An empty message means no message is expected. An empty shift
// means no shift state is expected, as for mouse, wheel and plain events. A shift of 0 means a key
// event with no modifiers. A false consumed means Qt still handles the event.
struct Row {
  std::string name;
  // A factory rather than an event, so each loop pass owns a fresh event through its unique_ptr.
  MakeEvent make;
  EventContext context;
  std::optional<TMessage> message;
  std::optional<TShiftState> shift;
  bool consumed;
};

TEST(EventTranslationTest, EachEventBecomesItsMessageRecord) {
  // Worked example, "key A down": repeat count 1 plus scan code 38 (0x26) << 16 gives 0x00260001,
  // and release sets bits 30 and 31 to give 0xC0260001. For Alt+F4, 70 = 0x46 and Alt adds
  // 0x20000000. Scan code 0x1A5 keeps 0xA5. A move to (-2, -3) packs 16-bit 0xFFFD above 0xFFFE,
  // and a wheel delta of -120 is 0xFF88 in the high word.
  const Row rows[] = {
      // Keys: virtual-key code; lParam = repeat count 1, scan code << 16, Alt << 29,
      // auto-repeat << 30, release 3 << 30.
      {"key A down", Key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38), kRunningActive,
       TMessage{WM_KEYDOWN, 'A', LParam(0x00260001), 0}, 0, true},
      {"key A up", Key(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 38), kRunningActive,
       TMessage{WM_KEYUP, 'A', LParam(0xC0260001), 0}, 0, true},
      {"key A auto-repeat", Key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, true),
       kRunningActive, TMessage{WM_KEYDOWN, 'A', LParam(0x40260001), 0}, 0, true},
      {"Alt+F4 down", Key(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier, 70), kRunningActive,
       TMessage{WM_SYSKEYDOWN, 0x73, LParam(0x20460001), 0}, ssAlt, true},
      {"Alt+F4 up", Key(QEvent::KeyRelease, Qt::Key_F4, Qt::AltModifier, 70), kRunningActive,
       TMessage{WM_SYSKEYUP, 0x73, LParam(0xE0460001), 0}, ssAlt, true},
      {"Shift+Ctrl+7",
       Key(QEvent::KeyPress, Qt::Key_7, Qt::ShiftModifier | Qt::ControlModifier, 16),
       kRunningActive, TMessage{WM_KEYDOWN, '7', LParam(0x00100001), 0}, ssShift | ssCtrl, true},
      {"Escape", Key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, 9), kRunningActive,
       TMessage{WM_KEYDOWN, 0x1B, LParam(0x00090001), 0}, 0, true},
      {"F24", Key(QEvent::KeyPress, Qt::Key_F24, Qt::NoModifier, 0), kRunningActive,
       TMessage{WM_KEYDOWN, 0x87, LParam(0x00000001), 0}, 0, true},
      {"Enter on the keypad", Key(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, 104),
       kRunningActive, TMessage{WM_KEYDOWN, 0x0D, LParam(0x00680001), 0}, 0, true},
      {"a key without a virtual-key code", Key(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, 0),
       kRunningActive, TMessage{WM_KEYDOWN, 0, LParam(0x00000001), 0}, 0, true},
      {"a scan code above a byte keeps its low byte",
       Key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, 0x1A5), kRunningActive,
       TMessage{WM_KEYDOWN, 0x20, LParam(0x00A50001), 0}, 0, true},
      {"a key before the run has started", Key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38),
       kNotRunning, TMessage{WM_KEYDOWN, 'A', LParam(0x00260001), 0}, 0, true},

      // Mouse: lParam = y << 16 | x, in the window's coordinates.
      {"move", Mouse(QEvent::MouseMove, Qt::NoButton, {5, 6}), kRunningActive,
       TMessage{WM_MOUSEMOVE, 0, LParam(0x00060005), 0}, std::nullopt, true},
      {"move left of and above the window", Mouse(QEvent::MouseMove, Qt::NoButton, {-2, -3}),
       kRunningActive, TMessage{WM_MOUSEMOVE, 0, LParam(0xFFFDFFFE), 0}, std::nullopt, true},
      {"left down", Mouse(QEvent::MouseButtonPress, Qt::LeftButton, {10, 20}), kRunningActive,
       TMessage{WM_LBUTTONDOWN, 0, LParam(0x0014000A), 0}, std::nullopt, true},
      {"left up", Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {10, 20}), kRunningActive,
       TMessage{WM_LBUTTONUP, 0, LParam(0x0014000A), 0}, std::nullopt, true},
      {"left double click", Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, {10, 20}),
       kRunningActive, TMessage{WM_LBUTTONDBLCLK, 0, LParam(0x0014000A), 0}, std::nullopt, true},
      {"right down", Mouse(QEvent::MouseButtonPress, Qt::RightButton, {1, 2}), kRunningActive,
       TMessage{WM_RBUTTONDOWN, 0, LParam(0x00020001), 0}, std::nullopt, true},
      {"right up", Mouse(QEvent::MouseButtonRelease, Qt::RightButton, {1, 2}), kRunningActive,
       TMessage{WM_RBUTTONUP, 0, LParam(0x00020001), 0}, std::nullopt, true},
      {"right double click", Mouse(QEvent::MouseButtonDblClick, Qt::RightButton, {1, 2}),
       kRunningActive, TMessage{WM_RBUTTONDBLCLK, 0, LParam(0x00020001), 0}, std::nullopt, true},
      {"middle down", Mouse(QEvent::MouseButtonPress, Qt::MiddleButton, {1, 2}), kRunningActive,
       TMessage{WM_MBUTTONDOWN, 0, LParam(0x00020001), 0}, std::nullopt, true},
      {"middle up", Mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, {1, 2}), kRunningActive,
       TMessage{WM_MBUTTONUP, 0, LParam(0x00020001), 0}, std::nullopt, true},
      {"middle double click", Mouse(QEvent::MouseButtonDblClick, Qt::MiddleButton, {1, 2}),
       kRunningActive, TMessage{WM_MBUTTONDBLCLK, 0, LParam(0x00020001), 0}, std::nullopt, true},
      {"back button down", Mouse(QEvent::MouseButtonPress, Qt::BackButton, {1, 2}), kRunningActive,
       TMessage{WM_XBUTTONDOWN, 0, LParam(0x00020001), 0}, std::nullopt, true},
      {"forward button up", Mouse(QEvent::MouseButtonRelease, Qt::ForwardButton, {1, 2}),
       kRunningActive, TMessage{WM_XBUTTONUP, 0, LParam(0x00020001), 0}, std::nullopt, true},
      {"an extra button's double click is a second up: no double-click message",
       Mouse(QEvent::MouseButtonDblClick, Qt::ExtraButton4, {1, 2}), kRunningActive,
       TMessage{WM_XBUTTONUP, 0, LParam(0x00020001), 0}, std::nullopt, true},

      // Wheel: wParam's high word is the signed delta, lParam the screen position.
      {"wheel up", Wheel(120, {1, 2}, {100, 200}), kRunningActive,
       TMessage{WM_MOUSEWHEEL, 120U << 16, LParam(0x00C80064), 0}, std::nullopt, true},
      {"wheel down", Wheel(-120, {1, 2}, {100, 200}), kRunningActive,
       TMessage{WM_MOUSEWHEEL, 0xFF88U << 16, LParam(0x00C80064), 0}, std::nullopt, true},

      // Activation reaches the form only once running, and only when it changes; Qt still
      // handles the event itself.
      {"activation", Plain(QEvent::WindowActivate), kRunningInactive,
       TMessage{WM_ACTIVATE, WA_ACTIVE, 0, 0}, std::nullopt, false},
      {"activation when already active", Plain(QEvent::WindowActivate), kRunningActive,
       std::nullopt, std::nullopt, false},
      {"activation before the run", Plain(QEvent::WindowActivate), kNotRunning, std::nullopt,
       std::nullopt, false},
      {"deactivation", Plain(QEvent::WindowDeactivate), kRunningActive,
       TMessage{WM_ACTIVATE, WA_INACTIVE, 0, 0}, std::nullopt, false},
      {"deactivation when already inactive", Plain(QEvent::WindowDeactivate), kRunningInactive,
       std::nullopt, std::nullopt, false},
      {"deactivation before the run", Plain(QEvent::WindowDeactivate), kNotRunning, std::nullopt,
       std::nullopt, false},

      // The window itself.
      {"close request", Plain(QEvent::Close), kRunningActive, TMessage{WM_CLOSE, 0, 0, 0},
       std::nullopt, true},
      {"minimised", Plain(QEvent::WindowStateChange), kMinimized,
       TMessage{WM_SYSCOMMAND, SC_MINIMIZE, 0, 0}, std::nullopt, false},
      {"another state change", Plain(QEvent::WindowStateChange), kRunningActive, std::nullopt,
       std::nullopt, false},
      {"an event the form does not hear of", Plain(QEvent::Show), kRunningActive, std::nullopt,
       std::nullopt, false},
  };
  // The rows share nothing, so their order does not matter.
  for (const Row& row : rows) {
    // Labels any failure with the row's name, since every row runs inside the same test.
    SCOPED_TRACE(row.name);
    // The event lives only for this pass; TranslateEvent receives it by reference.
    const std::unique_ptr<QEvent> event = row.make();
    const EventTranslation t = TranslateEvent(*event, row.context);
    // ASSERT rather than EXPECT, so the dereferences below are reached only when a message exists.
    // A mismatch ends the whole test, so later rows are not checked.
    ASSERT_EQ(t.message.has_value(), row.message.has_value());
    if (row.message) {
      EXPECT_EQ(t.message->Msg, row.message->Msg);
      EXPECT_EQ(t.message->WParam, row.message->WParam);
      EXPECT_EQ(t.message->LParam, row.message->LParam);
      // Result is expected to be 0 for every message, whatever the row's own record holds.
      EXPECT_EQ(t.message->Result, 0);
    }
    // Comparing the optionals themselves keeps an absent shift, as on mouse rows, distinct from an
    // empty shift state of 0, as on plain key rows.
    EXPECT_EQ(t.shift, row.shift);
    // Activation, deactivation, minimising, other state changes and shown events expect false here
    // so that Qt still acts on them. Keys, mouse, wheel and close expect true.
    EXPECT_EQ(t.consumed, row.consumed);
  }
}

}  // namespace
}  // namespace brelinde
