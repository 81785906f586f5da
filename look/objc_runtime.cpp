/*
 * Loads the Objective-C runtime library at run time and wraps its three C entry points behind
 * ObjcRuntime, then drives the application's name and appearance as chains of messages through
 * that interface. open_objc_runtime yields a DylibRuntime only when the library opens and all
 * three symbols resolve; that runtime owns the library handle and closes it when destroyed.
 * set_application_identity and set_application_appearance accept any ObjcRuntime, so their work is
 * limited to looking up classes, registering selectors and sending messages, with no dlsym of
 * their own.
 */
#include "look/objc_runtime.hpp"

#include <dlfcn.h>

#include <cstring>

namespace look {

namespace {

class DylibRuntime : public ObjcRuntime {
 public:
  static std::unique_ptr<ObjcRuntime> open() {
    // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps the library's symbols out
    // of the global namespace for later loads.
    void* lib = dlopen("/usr/lib/libobjc.A.dylib", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    auto rt = std::unique_ptr<DylibRuntime>(new DylibRuntime(lib));
    // Returning null destroys rt, whose destructor closes the library, so a runtime with any
    // missing function never reaches a caller.
    if (!rt->get_class_ || !rt->register_name_ || !rt->msg_send_) return nullptr;
    return rt;
  }
  ~DylibRuntime() override { dlclose(lib_); }

  ObjcId get_class(const char* name) override { return get_class_(name); }
  ObjcSel register_name(const char* name) override { return register_name_(name); }
  ObjcId send(ObjcId r, ObjcSel s) override {
    // objc_msgSend has no fixed signature; each send casts it to the exact argument list of that
    // message (here receiver and selector only) before calling.
    return reinterpret_cast<ObjcId (*)(ObjcId, ObjcSel)>(msg_send_)(r, s);
  }
  ObjcId send_utf8(ObjcId r, ObjcSel s, const char* bytes) override {
    return reinterpret_cast<ObjcId (*)(ObjcId, ObjcSel, const char*)>(msg_send_)(r, s, bytes);
  }
  ObjcId send_object(ObjcId r, ObjcSel s, ObjcId a) override {
    return reinterpret_cast<ObjcId (*)(ObjcId, ObjcSel, ObjcId)>(msg_send_)(r, s, a);
  }
  ObjcId send_objects(ObjcId r, ObjcSel s, ObjcId a, ObjcId b) override {
    return reinterpret_cast<ObjcId (*)(ObjcId, ObjcSel, ObjcId, ObjcId)>(msg_send_)(r, s, a, b);
  }

 private:
  explicit DylibRuntime(void* lib) : lib_(lib) {
    get_class_ = reinterpret_cast<ObjcId (*)(const char*)>(dlsym(lib, "objc_getClass"));
    register_name_ = reinterpret_cast<ObjcSel (*)(const char*)>(dlsym(lib, "sel_registerName"));
    // A symbol that is not found leaves its pointer null, which open() checks before handing the
    // runtime out.
    msg_send_ = reinterpret_cast<void (*)()>(dlsym(lib, "objc_msgSend"));
  }
  void* lib_;
  ObjcId (*get_class_)(const char*) = nullptr;
  ObjcSel (*register_name_)(const char*) = nullptr;
  void (*msg_send_)() = nullptr;  // cast to the argument list of each message
};

}  // namespace

std::unique_ptr<ObjcRuntime> open_objc_runtime() {
  return DylibRuntime::open();
}

void set_application_identity(ObjcRuntime& rt, const char* app_name) {
  ObjcId process_info_class = rt.get_class("NSProcessInfo");
  ObjcId string_class = rt.get_class("NSString");
  ObjcSel process_info_sel = rt.register_name("processInfo");
  ObjcSel set_process_name = rt.register_name("setProcessName:");
  ObjcSel string_with_utf8 = rt.register_name("stringWithUTF8String:");
  // The NSString made from app_name is created once and reused for the process name and for both
  // bundle keys below.
  ObjcId process_info = rt.send(process_info_class, process_info_sel);
  ObjcId ns_app_name = rt.send_utf8(string_class, string_with_utf8, app_name);
  rt.send_object(process_info, set_process_name, ns_app_name);

  ObjcId bundle_class = rt.get_class("NSBundle");
  ObjcId main_bundle = rt.send(bundle_class, rt.register_name("mainBundle"));
  if (!main_bundle) return;
  ObjcSel info_dictionary = rt.register_name("infoDictionary");
  ObjcSel set_object_for_key = rt.register_name("setObject:forKey:");
  ObjcId info_dict = rt.send(main_bundle, info_dictionary);
  for (const char* key : {"CFBundleName", "CFBundleDisplayName"}) {
    ObjcId ns_key = rt.send_utf8(string_class, string_with_utf8, key);
    // setObject:forKey: takes the value first and the key second, so ns_app_name goes before
    // ns_key.
    rt.send_objects(info_dict, set_object_for_key, ns_app_name, ns_key);
  }
}

void set_application_appearance(ObjcRuntime& rt, const char* theme_name) {
  ObjcId application_class = rt.get_class("NSApplication");
  ObjcId appearance_class = rt.get_class("NSAppearance");
  ObjcId string_class = rt.get_class("NSString");
  // A missing class ends the call before any message is sent.
  if (!application_class || !appearance_class || !string_class) return;
  ObjcSel shared_application = rt.register_name("sharedApplication");
  ObjcSel set_appearance = rt.register_name("setAppearance:");
  ObjcSel string_with_utf8 = rt.register_name("stringWithUTF8String:");
  ObjcSel appearance_named = rt.register_name("appearanceNamed:");
  ObjcId ns_app = rt.send(application_class, shared_application);
  if (!ns_app) return;
  // strcmp compares the whole name, so only "darkly" gives the dark appearance; "flatly", "Darkly"
  // or any other name gives the light one.
  const char* appearance_name =
      std::strcmp(theme_name, "darkly") == 0 ? "NSAppearanceNameDarkAqua" : "NSAppearanceNameAqua";
  ObjcId ns_appearance_name = rt.send_utf8(string_class, string_with_utf8, appearance_name);
  if (!ns_appearance_name) return;
  ObjcId appearance = rt.send_object(appearance_class, appearance_named, ns_appearance_name);
  rt.send_object(ns_app, set_appearance, appearance);
}

}  // namespace look
