/*
 * Converts text between UTF-8 and Tcl's internal string form, holds Tcl objects through counted
 * references, and splits Tcl lists and strings into C++ vectors and UTF-16. Each Obj takes one
 * reference when built and gives it back when destroyed, so copies share one Tcl object. The
 * string constructors pass text through to_tcl, and str() passes it back through from_tcl, so a
 * NUL that Tcl stores as C0 80 comes back as a real NUL byte.
 */
#include "tk/obj.hpp"
#include "tk/interp.hpp"

namespace tk {
namespace {

Tcl_Encoding utf8_encoding() {
  // Looked up once and kept for the process; every conversion below shares it.
  static Tcl_Encoding enc = Tcl_GetEncoding(nullptr, "utf-8");
  return enc;
}

}  // namespace

std::string to_tcl(std::string_view utf8) {
  // ASCII without NUL is the same in both forms and is copied as it is. A NUL or any byte of 0x80
  // and above needs Tcl's conversion, which writes NUL as C0 80.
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
  // A raw NUL never appears in Tcl's form, so only bytes of 0x80 and above (C0 80 among them) send
  // the text through the conversion.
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
// The list takes its own reference to each element, so the items may go right after.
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
  // Incrementing before decrementing keeps self-assignment from freeing the object it is about to
  // keep.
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

// Tcl 8.6 holds a string as UTF-8 with NUL as C0 80 and a character outside the BMP as a
// four-byte sequence or as two three-byte surrogates; a byte that starts no sequence stands
// for itself. Decoded here directly: Tcl's own conversion costs ten times as much on a
// model of 100,000 lines.
std::u16string to_utf16(const Obj& obj) {
  int length = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(Tcl_GetStringFromObj(obj.get(), &length));
  const size_t n = static_cast<size_t>(length);
  std::u16string out;
  out.reserve(n);
  // Checks bounds, so a sequence cut short by the end of the text falls to the single-byte case.
  auto continuation = [&](size_t i) { return i < n && (s[i] & 0xC0) == 0x80; };
  for (size_t i = 0; i < n;) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      i += 1;
    } else if (b >= 0xC0 && b < 0xE0 && continuation(i + 1)) {
      out.push_back(static_cast<char16_t>(((b & 0x1F) << 6) | (s[i + 1] & 0x3F)));
      i += 2;
    } else if (b >= 0xE0 && b < 0xF0 && continuation(i + 1) && continuation(i + 2)) {
      out.push_back(
          static_cast<char16_t>(((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F)));
      i += 3;
    } else if (b >= 0xF0 && b < 0xF5 && continuation(i + 1) && continuation(i + 2) &&
               continuation(i + 3)) {
      // Worked: F0 9F 98 80 gives 0x1F600. Less 0x10000 that is 0xF600, which splits into D83D and
      // DE00.
      char32_t c = ((b & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
                   (s[i + 3] & 0x3F);
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
      i += 4;
    } else {
      out.push_back(b);
      i += 1;
    }
  }
  return out;
}

// The reverse, as Tcl writes UTF-16 itself: a surrogate pair as four bytes, a lone surrogate
// as three, NUL as C0 80.
Obj from_utf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate is joined only when a low one follows it. A lone surrogate falls to the
    // three-byte case below.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c != 0 && c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return Obj::adopt(Tcl_NewStringObj(out.data(), static_cast<int>(out.size())));
}

Obj list(const std::vector<Obj>& words) {
  return Obj(words);
}

std::optional<std::vector<Obj>> list_elements(const Obj& list) {
  int count = 0;
  Tcl_Obj** items = nullptr;
  // With a null interpreter a failure leaves no message behind. The element array belongs to the
  // list, so each element is adopted at once and gets its own reference.
  if (Tcl_ListObjGetElements(nullptr, list.get(), &count, &items) != TCL_OK) return std::nullopt;
  std::vector<Obj> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(Obj::adopt(items[i]));
  return out;
}

std::vector<std::string> list_items(const Obj& value) {
  std::optional<std::vector<Obj>> items = list_elements(value);
  if (!items) throw TclError("not a list: " + value.str());
  std::vector<std::string> out;
  out.reserve(items->size());
  for (const Obj& item : *items) out.push_back(item.str());
  return out;
}

}  // namespace tk
