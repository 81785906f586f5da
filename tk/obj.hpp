#pragma once
// A counted reference to a Tcl_Obj, built from C++ values. Text crosses as UTF-8 and is
// converted to Tcl's internal form, so NUL and characters outside the BMP survive.
#include <tcl.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tk {

class Obj {
 public:
  Obj();  // the empty text
  Obj(const std::string& utf8);
  Obj(std::string_view utf8);
  Obj(const char* utf8);
  Obj(int v);
  Obj(long v);
  Obj(long long v);
  Obj(double v);
  Obj(bool v);
  Obj(const std::vector<Obj>& list);
  Obj(std::initializer_list<Obj> list);
  static Obj adopt(Tcl_Obj* o);            // takes a reference to an existing object
  static Obj bytes(std::string_view raw);  // a byte array (image data), not text
  Obj(const Obj& other);
  Obj& operator=(const Obj& other);
  ~Obj();

  Tcl_Obj* get() const { return obj_; }
  std::string str() const;  // as UTF-8

 private:
  explicit Obj(Tcl_Obj* o, bool) : obj_(o) { Tcl_IncrRefCount(obj_); }
  Tcl_Obj* obj_;
};

// UTF-8 to Tcl's internal string form, and back.
std::string to_tcl(std::string_view utf8);
std::string from_tcl(const char* tcl, int length);
std::string from_tcl(Tcl_Obj* obj);

// Text as Tcl holds it in UTF-16 code units, the unit of Tk 8.6's character counts (a
// character outside the BMP is a surrogate pair, two characters), and back.
std::u16string to_utf16(const Obj& obj);
Obj from_utf16(std::u16string_view text);

// A list built from words, for a script that names a registered command.
Obj list(const std::vector<Obj>& words);

// The elements of a Tcl list; none when the value is not a well-formed list.
std::optional<std::vector<Obj>> list_elements(const Obj& list);
// The same as UTF-8 texts; throws TclError for a value that is no list.
std::vector<std::string> list_items(const Obj& value);

}  // namespace tk
