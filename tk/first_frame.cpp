// What the start of a window holds so that its first frame comes sooner: fonts kept loaded
// while widgets come and go, and input methods held off until the user first reaches the window.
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

void Interp::hold_input_methods(int at_most_ms) {
  if (input_methods_held_ || !Tk_MainWindow(interp_)) return;
  // Off already, or no input method on this display: nothing to hold.
  if (call({"tk", "useinputmethods"}) != "1") return;
  call({"tk", "useinputmethods", "0"});
  input_methods_held_ = true;
  input_methods_at_most_ms_ = at_most_ms;
  Tk_CreateGenericHandler(&Interp::release_input_methods_on_input, this);
}

int Interp::release_input_methods_on_input(ClientData data, XEvent* event) {
  auto* self = static_cast<Interp*>(data);
  switch (event->type) {
    case KeyPress:
    case ButtonPress:
    case FocusIn:
      // Before Tk handles the event: the window it goes to gets its input context now.
      self->release_input_methods();
      break;
    case MapNotify: {
      Tk_Window main = Tk_MainWindow(self->interp_);
      if (main && self->input_methods_timer_.empty() && event->xmap.window == Tk_WindowId(main))
        self->input_methods_timer_ = self->after(self->input_methods_at_most_ms_, [self] {
          self->input_methods_timer_.clear();
          self->release_input_methods();
        });
      break;
    }
    default:
      break;
  }
  return 0;  // Tk handles every event as usual
}

void Interp::release_input_methods() {
  if (!input_methods_held_) return;
  input_methods_held_ = false;
  Tk_DeleteGenericHandler(&Interp::release_input_methods_on_input, this);
  if (!input_methods_timer_.empty()) after_cancel(input_methods_timer_);
  input_methods_timer_.clear();
  if (!interp_ || !Tk_MainWindow(interp_)) return;  // the window is gone: nothing to turn on
  Tcl_Obj* words[] = {Tcl_NewStringObj("tk", -1), Tcl_NewStringObj("useinputmethods", -1),
                      Tcl_NewIntObj(1)};
  for (auto* w : words) Tcl_IncrRefCount(w);
  // Cannot fail while the root window exists; the result says only whether they are on.
  Tcl_EvalObjv(interp_, 3, words, TCL_EVAL_GLOBAL);
  Tcl_ResetResult(interp_);
  for (auto* w : words) Tcl_DecrRefCount(w);
}

}  // namespace tk
