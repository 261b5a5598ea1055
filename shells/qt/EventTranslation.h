// What a Qt event of the show window becomes for its form: the message record with the Windows
// message number, wParam and lParam the form's handlers read. Pure: it looks only at the event and
// at the window's state passed in, so each row of the mapping can be checked on its own.
#pragma once

#include <QEvent>
#include <optional>

#include "platform/Forms.h"

namespace brelinde {

// What the window knows when the event arrives.
struct EventContext {
  bool running = false;    // the modal run has started: activation changes reach the form
  bool active = false;     // the form was last told that it is active
  bool minimized = false;  // the window's state after a state change
};

struct EventTranslation {
  std::optional<TMessage> message;   // the record for the form, if the event makes one
  std::optional<TShiftState> shift;  // the modifier state a key event brings
  bool consumed = false;             // the event ends here; Qt's own handling does not see it
};

// Keys: WM_KEYDOWN / WM_KEYUP, WM_SYSKEYDOWN / WM_SYSKEYUP with Alt held, the virtual-key code as
// wParam and lParam with repeat count 1, the scan code, Alt, auto-repeat and release bits. Mouse:
// a move, a press, release or double click of each button at the event's position (the extra
// buttons have no double-click message); the wheel's notches with its screen position.
// Activation and deactivation become WM_ACTIVATE only while running and when they change what the
// form was told; a close request is WM_CLOSE, a minimised window WM_SYSCOMMAND SC_MINIMIZE.
EventTranslation TranslateEvent(const QEvent& event, const EventContext& context);

}  // namespace brelinde
