#include "tk/obj.hpp"

namespace tk {
namespace {

Tcl_Encoding utf8_encoding() {
  static Tcl_Encoding enc = Tcl_GetEncoding(nullptr, "utf-8");
  return enc;
}

}  // namespace

std::string to_tcl(std::string_view utf8) {
  bool plain = true;
  for (unsigned char c : utf8) {
    if (c == 0 || c >= 0x80) {
      plain = false;
      break;
    }
  }
  if (plain) return std::string(utf8);
  Tcl_DString ds;
  Tcl_ExternalToUtfDString(utf8_encoding(), utf8.data(), static_cast<int>(utf8.size()), &ds);
  std::string out(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds));
  Tcl_DStringFree(&ds);
  return out;
}

std::string from_tcl(const char* tcl, int length) {
  bool plain = true;
  for (int i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(tcl[i]) >= 0x80) {
      plain = false;
      break;
    }
  }
  if (plain) return std::string(tcl, length);
  Tcl_DString ds;
  Tcl_UtfToExternalDString(utf8_encoding(), tcl, length, &ds);
  std::string out(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds));
  Tcl_DStringFree(&ds);
  return out;
}

std::string from_tcl(Tcl_Obj* obj) {
  int len = 0;
  const char* s = Tcl_GetStringFromObj(obj, &len);
  return from_tcl(s, len);
}

Obj::Obj() : Obj(Tcl_NewObj(), true) {}
Obj::Obj(const std::string& utf8) : Obj(std::string_view(utf8)) {}
Obj::Obj(std::string_view utf8) : obj_(nullptr) {
  std::string t = to_tcl(utf8);
  obj_ = Tcl_NewStringObj(t.data(), static_cast<int>(t.size()));
  Tcl_IncrRefCount(obj_);
}
Obj::Obj(const char* utf8) : Obj(std::string_view(utf8)) {}
Obj::Obj(int v) : Obj(Tcl_NewIntObj(v), true) {}
Obj::Obj(long v) : Obj(Tcl_NewLongObj(v), true) {}
Obj::Obj(long long v) : Obj(Tcl_NewWideIntObj(v), true) {}
Obj::Obj(double v) : Obj(Tcl_NewDoubleObj(v), true) {}
Obj::Obj(bool v) : Obj(Tcl_NewBooleanObj(v ? 1 : 0), true) {}
Obj::Obj(const std::vector<Obj>& items) : obj_(Tcl_NewListObj(0, nullptr)) {
  Tcl_IncrRefCount(obj_);
  for (const Obj& o : items) Tcl_ListObjAppendElement(nullptr, obj_, o.get());
}
Obj::Obj(std::initializer_list<Obj> items) : Obj(std::vector<Obj>(items)) {}
Obj Obj::adopt(Tcl_Obj* o) {
  return Obj(o, true);
}
Obj Obj::bytes(std::string_view raw) {
  return Obj(Tcl_NewByteArrayObj(reinterpret_cast<const unsigned char*>(raw.data()),
                                 static_cast<int>(raw.size())),
             true);
}
Obj::Obj(const Obj& other) : obj_(other.obj_) {
  Tcl_IncrRefCount(obj_);
}
Obj& Obj::operator=(const Obj& other) {
  Tcl_IncrRefCount(other.obj_);
  Tcl_DecrRefCount(obj_);
  obj_ = other.obj_;
  return *this;
}
Obj::~Obj() {
  Tcl_DecrRefCount(obj_);
}

std::string Obj::str() const {
  return from_tcl(obj_);
}

Obj list(const std::vector<Obj>& words) {
  return Obj(words);
}

std::optional<std::vector<Obj>> list_elements(const Obj& list) {
  int count = 0;
  Tcl_Obj** items = nullptr;
  if (Tcl_ListObjGetElements(nullptr, list.get(), &count, &items) != TCL_OK) return std::nullopt;
  std::vector<Obj> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(Obj::adopt(items[i]));
  return out;
}

}  // namespace tk
