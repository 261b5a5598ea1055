// The settings dialog's controls as its form data declares them, for a shell that builds them
// itself. Config.ui is the one source: the Qt shell loads it, and the build turns it into this
// table (config/UiPlacement.cmake writes DialogPlacement.cpp into the build folder), so the
// Windows shell builds the same controls at the same places with no copy kept by hand.
//
// For the Windows shell:
// - Create the controls in table order, each as a child of the control its parent names (the
//   form's client area for the form's children). The order is also the stacking order: a control
//   lies above the ones before it with the same parent, so the hot areas lie over their pictures
//   and the about page's shape lies behind everything.
// - Positions and sizes are pixels at 96 dpi, relative to the parent's client area. A group
//   box's children count from the box's outer corner (its frame runs through the caption); where
//   a group box cannot hold controls (a Windows button of that style), make them its siblings,
//   offset by the box's place and created after it.
// - A page has no box of its own: it fills its page control's display area (TabCtrl_AdjustRect);
//   its children count from there. Pages are the tabs, in table order, captioned by caption.
// - Kinds: PageControl a tab control, Panel a plain child window without a border, GroupBox a
//   group box, ComboBox a drop-down list (no typing) showing drop_down_rows rows of row_height when
//   open, Button a push button, Image a picture (or, without one, a transparent hot area),
//   StaticText a one-line text in a window of its own, Memo a read-only multi-line text with no
//   border and no scroll bars, lines centred and row_height apart, Shape a rectangle filled with
//   fill_color inside a one-pixel text_color outline (black when none is given), Edit a one-line
//   text field with a border that the user types into.
// - The form's row gives its client size and declared caption: a dialog frame that cannot be
//   resized, a title bar with no border icons (no system menu), centred on the screen when shown.
// - Every control uses kFormFont; underline adds an underline. Captions are UTF-8.
// - The list's entries, the memo's lines, the info picture and the run-time caption come from
//   the dialog's logic (TConfig, through TDialogWindow), not from this table.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace brelinde::form {

enum class TControlKind : uint8_t {
  Form,
  PageControl,
  Page,
  Panel,
  GroupBox,
  ComboBox,
  Button,
  Image,
  StaticText,
  Memo,
  Shape,
  Edit,
};

struct TControlPlacement {
  std::string_view name;
  std::string_view parent;  // empty for the form itself
  TControlKind kind;
  int left, top, width, height;  // the form's: its client area; a page's: all 0
  std::string_view caption;      // button, static text, group box, page, form; else empty
  std::string_view picture;      // file of a picture stored with the form (pictures/), or empty
  int32_t text_color;            // 0xRRGGBB, or -1: the system's window-text colour
  int32_t fill_color;            // 0xRRGGBB, or -1: the parent's background shows
  int drop_down_rows;            // rows the open list shows; 0 for anything but a list
  int row_height;                // a list's rows when open, a memo's lines; 0 for the rest
  bool underline;
  bool hand_cursor;
  bool auto_size;       // an image takes its picture's size
  bool default_button;  // the Enter key presses it (TConfig::DialogKey decides)
};

struct TFormFont {
  std::string_view family;  // as the form names it; a shell substitutes a font it has
  int points;
};

extern const TFormFont kFormFont;

// Every control, the form first, then in the order the form data declares them.
std::span<const TControlPlacement> Controls();

// The controls the Tab key visits, in order (the others are not tab stops).
std::span<const std::string_view> TabOrder();

}  // namespace brelinde::form
