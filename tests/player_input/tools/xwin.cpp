// Test helper acting on a program's X window, as a player would: "xwin <pid>
// key <key name> [hold ms]" presses and releases a key in it (the window
// takes the keyboard focus first); "xwin <pid> shot <out.ppm>" writes what the
// window shows. The window is the mapped one whose _NET_WM_PID is <pid>, so
// test hosts of the same title on one X server are never mistaken for each
// other. Status 0 when done, 1 when no such window is mapped, 2 for bad
// arguments, 3 without a display or XTest, 4 when the picture cannot be read
// or written.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/common/x_picture.h"

namespace {

// The process id the window's owner gave it, or 0.
unsigned long window_pid(Display* d, Window w) {
  static const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
  if (pid_atom == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  unsigned long pid = 0;
  if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && count == 1) pid = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
  }
  return pid;
}

Window find(Display* d, Window w, unsigned long pid) {
  XWindowAttributes a;
  if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && a.width > 1 && window_pid(d, w) == pid)
    return w;
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) found = find(d, kids[i], pid);
    if (kids) XFree(kids);
  }
  return found;
}

int press(Display* d, Window w, const char* key, int hold_ms) {
  const KeySym sym = XStringToKeysym(key);
  if (sym == NoSymbol) return 2;
  int ev = 0, er = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d, &ev, &er, &major, &minor)) return 3;
  XRaiseWindow(d, w);
  // Should the window go before the key does, the key goes nowhere rather
  // than to whatever window lies under the pointer.
  XSetInputFocus(d, w, RevertToNone, CurrentTime);
  XSync(d, False);
  const KeyCode code = XKeysymToKeycode(d, sym);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XSync(d, False);
  usleep((useconds_t)hold_ms * 1000);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XSync(d, False);
  return 0;
}

int shot(Display* d, Window w, const char* path) {
  // On top first, and a few presentations later, so that the picture is the
  // window's own and not a window lying over it.
  XRaiseWindow(d, w);
  XSync(d, False);
  usleep(100 * 1000);
  int width = 0, height = 0;
  std::vector<unsigned char> rgb = testdir::x_drawable_rgb(d, w, &width, &height);
  return !rgb.empty() && testdir::x_write_ppm(path, rgb, width, height) ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const unsigned long pid = std::strtoul(argv[1], nullptr, 10);
  if (pid == 0) return 2;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 3;
  int status = 1;
  if (Window w = find(d, DefaultRootWindow(d), pid)) {
    if (!std::strcmp(argv[2], "key")) status = press(d, w, argv[3], argc > 4 ? std::atoi(argv[4]) : 100);
    else if (!std::strcmp(argv[2], "shot")) status = shot(d, w, argv[3]);
    else status = 2;
  }
  XCloseDisplay(d);
  return status;
}
