/* A libXinerama.so.1 whose heads come from BRELINDE_TEST_HEADS ("WxH+X+Y,..."): Wine takes its
   monitors from Xinerama where the X server has no RandR, and Xvfb cannot place its screens side
   by side. Built and put on LD_LIBRARY_PATH by show_mirrors.sh. */
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

Bool XineramaQueryExtension(Display *display, int *event_base, int *error_base) {
  (void)display;
  *event_base = 0;
  *error_base = 0;
  return True;
}

Status XineramaQueryVersion(Display *display, int *major, int *minor) {
  (void)display;
  *major = 1;
  *minor = 1;
  return 1;
}

Bool XineramaIsActive(Display *display) {
  (void)display;
  return True;
}

XineramaScreenInfo *XineramaQueryScreens(Display *display, int *number) {
  (void)display;
  *number = 0;
  const char *heads = getenv("BRELINDE_TEST_HEADS");
  if (!heads) return NULL;
  XineramaScreenInfo *list = calloc(16, sizeof *list);
  if (!list) return NULL;
  for (const char *p = heads; *p && *number < 16;) {
    int w, h, x, y, used = 0;
    if (sscanf(p, "%dx%d+%d+%d%n", &w, &h, &x, &y, &used) != 4) break;
    list[*number] = (XineramaScreenInfo){*number, (short)x, (short)y, (short)w, (short)h};
    ++*number;
    p += used;
    if (*p == ',') ++p;
  }
  return list;
}
