// Prints the XScreenSaver settings description of the hack, with the transition list taken from
// the same table the settings dialog shows, so the two can never disagree.
#include <cstdio>

#include "pageview/TransitionCatalogue.h"

// The XML goes to standard output as one fixed document plus one option per transition.
int main() {
  std::printf(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<screensaver name=\"brelinde\" _label=\"Brelinde\">\n"
      "  <command arg=\"--root\"/>\n"
      "  <select id=\"effect\">\n"
      "    <option id=\"stored\" _label=\"Transition chosen in the Brelinde settings\"/>\n");
  // Each option's id and argument carry the same index, the name's position in kTransitionNames,
  // e.g. "effect3" passes "--effect 3"; the "stored" option above passes no argument.
  for (size_t i = 0; i < brelinde::kTransitionNames.size(); ++i) {
    const auto name = brelinde::kTransitionNames[i];
    // The names are string_views, not terminated, so the length is given with %.*s.
    std::printf("    <option id=\"effect%zu\" _label=\"%.*s\" arg-set=\"--effect %zu\"/>\n", i,
                static_cast<int>(name.size()), name.data(), i);
  }
  // The "%%" prints a single "%", which XScreenSaver's settings replace with the chosen folder.
  std::printf(
      "  </select>\n"
      "  <file id=\"folder\" _label=\"Picture folder (empty: XScreenSaver's image folder or the "
      "built-in pictures)\" arg=\"--folder %%\"/>\n"
      "  <_description>\n"
      "Brelinde shows 24 photographs one at a time in a shuffled order, each fitted to the\n"
      "screen on black and brought in by an animated transition. A transition chosen here\n"
      "holds for XScreenSaver's runs only; the first entry uses the one stored by the\n"
      "Brelinde settings dialog (brelinde). A picture folder shows your own photos instead;\n"
      "without one, the image folder of XScreenSaver's settings is used when it chooses random\n"
      "images, else the folder stored by the dialog or the built-in pictures.\n"
      "  </_description>\n"
      "</screensaver>\n");
  return 0;
}
