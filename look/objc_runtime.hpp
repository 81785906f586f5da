#pragma once
// The Objective-C runtime of macOS reached as a plain function library, behind a small
// interface: the window's identity and appearance are sequences of messages over it, and a
// test can check those sequences with a fake runtime on any platform.
#include <memory>

namespace look {

using ObjcId = void*;   // an object or class; null is nil
using ObjcSel = void*;  // a selector

class ObjcRuntime {
 public:
  virtual ~ObjcRuntime() = default;
  virtual ObjcId get_class(const char* name) = 0;       // objc_getClass; null when unknown
  virtual ObjcSel register_name(const char* name) = 0;  // sel_registerName
  // objc_msgSend, typed for each argument list the window uses.
  virtual ObjcId send(ObjcId receiver, ObjcSel selector) = 0;
  virtual ObjcId send_utf8(ObjcId receiver, ObjcSel selector, const char* bytes) = 0;
  virtual ObjcId send_object(ObjcId receiver, ObjcSel selector, ObjcId argument) = 0;
  virtual ObjcId send_objects(ObjcId receiver, ObjcSel selector, ObjcId first, ObjcId second) = 0;
};

// Opens "/usr/lib/libobjc.A.dylib" with its three functions; none when that fails.
std::unique_ptr<ObjcRuntime> open_objc_runtime();

// Process name and the main bundle's "CFBundleName" and "CFBundleDisplayName" set to
// `app_name` (UTF-8). Stops quietly where the platform gives no main bundle.
void set_application_identity(ObjcRuntime& rt, const char* app_name);
// NSAppearanceNameDarkAqua for the theme "darkly" exactly, NSAppearanceNameAqua otherwise.
void set_application_appearance(ObjcRuntime& rt, const char* theme_name);

}  // namespace look
