/*
 * Maps a Qt event to a Windows-style message record. Helpers build the key, mouse-button and
 * activation records, and TranslateEvent dispatches on the event type and builds the move, wheel,
 * close and minimise records itself. Nothing is kept between calls; activation and minimise
 * records depend only on the EventContext passed in.
 */
#include "shells/qt/EventTranslation.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

namespace brelinde {

namespace {

// Packs low into bits 0–15 and high into 16–31, each cut to 16 bits; (10, -1) gives 0xFFFF000A, so
// a negative coordinate keeps its two's-complement low word.
int32_t MakeLParam(int low, int high) {
  return static_cast<int32_t>((static_cast<uint32_t>(high & 0xFFFF) << 16) |
                              static_cast<uint32_t>(low & 0xFFFF));
}

// The Windows virtual-key code of a Qt key, as far as one exists (0 otherwise).
uint32_t VirtualKey(const QKeyEvent& e) {
  const int k = e.key();
  // Qt's letter and digit key codes equal their ASCII codes, which are also the virtual-key codes
  // of those keys.
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
    return static_cast<uint32_t>(k);
  // The F-keys run contiguously in both schemes: F1 gives 0x70, F5 gives 0x74.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 0x70 + static_cast<uint32_t>(k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace:
      return 0x08;
    case Qt::Key_Tab:
      return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 0x0D;
    case Qt::Key_Shift:
      return 0x10;
    case Qt::Key_Control:
      return 0x11;
    case Qt::Key_Alt:
      return 0x12;
    case Qt::Key_Pause:
      return 0x13;
    case Qt::Key_CapsLock:
      return 0x14;
    case Qt::Key_Escape:
      return 0x1B;
    case Qt::Key_Space:
      return 0x20;
    case Qt::Key_PageUp:
      return 0x21;
    case Qt::Key_PageDown:
      return 0x22;
    case Qt::Key_End:
      return 0x23;
    case Qt::Key_Home:
      return 0x24;
    case Qt::Key_Left:
      return 0x25;
    case Qt::Key_Up:
      return 0x26;
    case Qt::Key_Right:
      return 0x27;
    case Qt::Key_Down:
      return 0x28;
    case Qt::Key_Print:
      return 0x2C;
    case Qt::Key_Insert:
      return 0x2D;
    case Qt::Key_Delete:
      return 0x2E;
    case Qt::Key_Meta:
      return 0x5B;
    case Qt::Key_Menu:
      return 0x5D;
    default:
      return 0;
  }
}

TShiftState ShiftOf(Qt::KeyboardModifiers m) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

EventTranslation Key(const QKeyEvent& k) {
  const bool alt = k.modifiers() & Qt::AltModifier;
  const bool down = k.type() == QEvent::KeyPress;
  const uint32_t msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
  // Repeat count 1 in bits 0–15 and the scan code's low byte in bits 16–23, then bit 29 for Alt,
  // bit 30 for an auto-repeat, and bits 30 and 31 both set on a release.
  uint32_t lparam = 1 | ((k.nativeScanCode() & 0xFF) << 16);
  if (alt) lparam |= 1U << 29;
  if (k.isAutoRepeat()) lparam |= 1U << 30;
  if (!down) lparam |= 3U << 30;
  return {TMessage{msg, VirtualKey(k), static_cast<int32_t>(lparam), 0}, ShiftOf(k.modifiers()),
          true};
}

EventTranslation MouseButton(const QMouseEvent& m) {
  const QPoint p = m.position().toPoint();
  // kind is the offset from a button's down message: 0 for press, 1 for release, 2 for double
  // click, following the down, up, double-click order of the Windows mouse messages.
  const uint32_t kind = m.type() == QEvent::MouseButtonPress     ? 0
                        : m.type() == QEvent::MouseButtonRelease ? 1
                                                                 : 2;
  uint32_t msg = 0;
  switch (m.button()) {
    case Qt::LeftButton:
      msg = WM_LBUTTONDOWN + kind;
      break;
    case Qt::RightButton:
      msg = WM_RBUTTONDOWN + kind;
      break;
    case Qt::MiddleButton:
      msg = WM_MBUTTONDOWN + kind;
      break;
    default:
      msg = WM_XBUTTONDOWN + std::min(kind, 1U);  // no double click message
      break;
  }
  return {TMessage{msg, 0, MakeLParam(p.x(), p.y()), 0}, std::nullopt, true};
}

EventTranslation Activation(bool activate, const EventContext& context) {
  // No record before the modal run starts, or when the form already holds this state; a second
  // activate in a row gives an empty translation, left to Qt.
  if (!context.running || context.active == activate) return {};
  return {TMessage{WM_ACTIVATE, activate ? WA_ACTIVE : WA_INACTIVE, 0, 0}, std::nullopt, false};
}

}  // namespace

EventTranslation TranslateEvent(const QEvent& event, const EventContext& context) {
  switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return Key(static_cast<const QKeyEvent&>(event));
    case QEvent::MouseMove: {
      const QPoint p = static_cast<const QMouseEvent&>(event).position().toPoint();
      return {TMessage{WM_MOUSEMOVE, 0, MakeLParam(p.x(), p.y()), 0}, std::nullopt, true};
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return MouseButton(static_cast<const QMouseEvent&>(event));
    case QEvent::Wheel: {
      const auto& w = static_cast<const QWheelEvent&>(event);
      const QPoint p = w.globalPosition().toPoint();
      // The vertical angle delta fills wParam's high word, cut to 16 bits, and the low word stays
      // 0. lParam carries the screen position, not the widget one.
      const auto delta = static_cast<uint32_t>(w.angleDelta().y() & 0xFFFF) << 16;
      return {TMessage{WM_MOUSEWHEEL, delta, MakeLParam(p.x(), p.y()), 0}, std::nullopt, true};
    }
    case QEvent::WindowActivate:
      return Activation(true, context);
    case QEvent::WindowDeactivate:
      return Activation(false, context);
    case QEvent::Close:
      // The form decides: a close request is WM_CLOSE through the hook.
      return {TMessage{WM_CLOSE, 0, 0, 0}, std::nullopt, true};
    case QEvent::WindowStateChange:
      // Only a change that left the window minimised reports. It is not consumed, so Qt still
      // applies the state change.
      if (!context.minimized) return {};
      return {TMessage{WM_SYSCOMMAND, SC_MINIMIZE, 0, 0}, std::nullopt, false};
    default:
      return {};
  }
}

}  // namespace brelinde
