// What the start of a window holds so that its first frame comes sooner: fonts kept loaded
// while widgets come and go.
#include <tk.h>

#include "tk/interp.hpp"

namespace tk {

void Interp::keep_font_loaded(const std::string& name) {
  Tk_Window main = Tk_MainWindow(interp_);
  if (!main) return;
  Tcl_Obj* font = Tcl_NewStringObj(name.c_str(), static_cast<int>(name.size()));
  Tcl_IncrRefCount(font);
  if (!Tk_AllocFontFromObj(interp_, main, font)) {
    Tcl_DecrRefCount(font);
    throw TclError(Tcl_GetStringResult(interp_));
  }
  // Released while the root window still exists: Tk frees its fonts right after.
  if (held_fonts_.empty())
    Tk_CreateEventHandler(main, StructureNotifyMask, &Interp::release_fonts_on_destroy, this);
  held_fonts_.push_back(font);
}

void Interp::release_fonts_on_destroy(ClientData data, XEvent* event) {
  if (event->type == DestroyNotify) static_cast<Interp*>(data)->release_fonts();
}

void Interp::release_fonts() {
  Tk_Window main = interp_ ? Tk_MainWindow(interp_) : nullptr;
  for (Tcl_Obj* font : held_fonts_) {
    if (main) Tk_FreeFontFromObj(main, font);
    Tcl_DecrRefCount(font);
  }
  held_fonts_.clear();
}

}  // namespace tk
