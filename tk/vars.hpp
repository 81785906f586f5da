#pragma once
// Tk variables: namespaced Tcl variables with typed get and set, shareable with widgets
// through -variable and -textvariable.
#include <string>

#include "tk/interp.hpp"

namespace tk {

class Var {
 public:
  Var() = default;
  const std::string& name() const { return name_; }
  bool empty() const { return ip_ == nullptr; }

 protected:
  Var(Interp& ip, const std::string& hint);
  Obj raw_get() const;
  void raw_set(const Obj& value) const;
  Interp* ip_ = nullptr;
  std::string name_;
};

class StringVar : public Var {
 public:
  StringVar() = default;
  StringVar(Interp& ip, const std::string& initial = "");
  std::string get() const;
  void set(const std::string& value) const;
};

class BooleanVar : public Var {
 public:
  BooleanVar() = default;
  BooleanVar(Interp& ip, bool initial = false);
  bool get() const;  // throws TclError when the value is not a boolean
  void set(bool value) const;
};

class IntVar : public Var {
 public:
  IntVar() = default;
  IntVar(Interp& ip, int initial = 0);
  int get() const;  // a fraction is cut off; throws TclError when not a number
  void set(int value) const;
};

}  // namespace tk
