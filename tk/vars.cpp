/*
 * Gives each Var a unique global Tcl name under ::corvane:: and reads and writes it through the
 * interpreter, turning a Tcl failure into a TclError with the interpreter's message. Each typed
 * constructor sets an initial value, so the variable exists before any get.
 */
#include "tk/vars.hpp"

#include <cmath>

namespace tk {

Var::Var(Interp& ip, const std::string& hint) : ip_(&ip) {
  // Shared by every Var in the process, so names never repeat: the first two StringVars get
  // "::corvane::s_var1" and "::corvane::s_var2".
  static long counter = 0;
  name_ = "::corvane::" + hint + "_var" + std::to_string(++counter);
}

Obj Var::raw_get() const {
  Tcl_Obj* v =
      Tcl_GetVar2Ex(ip_->raw(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
  if (!v) throw TclError(from_tcl(Tcl_GetObjResult(ip_->raw())));
  return Obj::adopt(v);
}

void Var::raw_set(const Obj& value) const {
  if (!Tcl_SetVar2Ex(ip_->raw(), name_.c_str(), nullptr, value.get(),
                     TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG))
    throw TclError(from_tcl(Tcl_GetObjResult(ip_->raw())));
}

StringVar::StringVar(Interp& ip, const std::string& initial) : Var(ip, "s") {
  set(initial);
}
std::string StringVar::get() const {
  return raw_get().str();
}
void StringVar::set(const std::string& value) const {
  raw_set(Obj(value));
}

BooleanVar::BooleanVar(Interp& ip, bool initial) : Var(ip, "b") {
  set(initial);
}
bool BooleanVar::get() const {
  int b = 0;
  Obj v = raw_get();
  if (Tcl_GetBooleanFromObj(ip_->raw(), v.get(), &b) != TCL_OK)
    throw TclError(from_tcl(Tcl_GetObjResult(ip_->raw())));
  return b != 0;
}
void BooleanVar::set(bool value) const {
  raw_set(Obj(value));
}

IntVar::IntVar(Interp& ip, int initial) : Var(ip, "i") {
  set(initial);
}
int IntVar::get() const {
  Obj v = raw_get();
  int i = 0;
  // A plain integer is taken without an error message; otherwise a double is cut toward zero, so
  // 3.7 gives 3 and -3.7 gives -3.
  if (Tcl_GetIntFromObj(nullptr, v.get(), &i) == TCL_OK) return i;
  double d = 0;
  if (Tcl_GetDoubleFromObj(ip_->raw(), v.get(), &d) != TCL_OK)
    throw TclError(from_tcl(Tcl_GetObjResult(ip_->raw())));
  return static_cast<int>(std::trunc(d));
}
void IntVar::set(int value) const {
  raw_set(Obj(value));
}

}  // namespace tk
