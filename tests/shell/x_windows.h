#pragma once
// Looking for another program's window on the private X server. Include
// last: Xlib's macros clash with names in other headers.
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace vt::test {

// While it lives, X errors are dropped instead of reaching GDK's handler,
// which ends the whole process on any error it did not expect. Another
// client's window may go away between listing it and asking about it.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* dpy) : dpy_(dpy) {
    XSync(dpy_, False);
    previous_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~XErrorTrap() {
    XSync(dpy_, False);  // errors of our requests arrive before the handler goes back
    XSetErrorHandler(previous_);
  }
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

 private:
  Display* dpy_;
  XErrorHandler previous_ = nullptr;
};

inline std::vector<Window> top_level_windows(Display* dpy) {
  XErrorTrap trap(dpy);
  Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
  unsigned count = 0;
  std::vector<Window> out;
  if (XQueryTree(dpy, root, &root, &parent, &children, &count)) out.assign(children, children + count);
  if (children) XFree(children);
  return out;
}

// The first of `candidates` that is mapped and has that title, or 0; one
// that is gone by now is passed over.
inline Window window_titled(Display* dpy, const std::vector<Window>& candidates, const std::string& title) {
  XErrorTrap trap(dpy);
  for (Window w : candidates) {
    char* name = nullptr;
    XWindowAttributes attrs;
    bool match = XFetchName(dpy, w, &name) && name && title == name && XGetWindowAttributes(dpy, w, &attrs) &&
                 attrs.map_state == IsViewable;
    if (name) XFree(name);
    if (match) return w;
  }
  return 0;
}

inline Window find_window(Display* dpy, const std::string& title) {
  return window_titled(dpy, top_level_windows(dpy), title);
}

}  // namespace vt::test
