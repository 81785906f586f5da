// The macOS identity and appearance as message sequences, checked with a fake runtime.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "look/objc_runtime.hpp"

namespace {

// Hands out distinct fake handles and records every message as one line of text.
class FakeRuntime : public look::ObjcRuntime {
 public:
  // Each send appends one line: receiver name, selector name, then any argument names, for example
  // "NSBundle mainBundle".
  std::vector<std::string> log;
  // Class names for which get_class returns nil, to make the code under test stop before sending.
  std::set<std::string> missing_classes;
  // When set, a mainBundle send returns nil, as for a process without a bundle.
  bool no_main_bundle = false;
  // When set, a sharedApplication send returns nil.
  bool no_shared_application = false;

  // The "class " prefix keeps a class handle apart from a selector handle with the same spelling.
  look::ObjcId get_class(const char* name) override {
    if (missing_classes.count(name)) return nullptr;
    return handle("class " + std::string(name));
  }
  look::ObjcSel register_name(const char* name) override {
    return handle("sel " + std::string(name));
  }
  // Results are named "result of <selector>", so a later send to one logs as "result of mainBundle
  // infoDictionary"; repeating a selector gives back the same handle.
  look::ObjcId send(look::ObjcId r, look::ObjcSel s) override {
    log.push_back(name_of(r) + " " + name_of(s));
    if (no_main_bundle && name_of(s) == "mainBundle") return nullptr;
    if (no_shared_application && name_of(s) == "sharedApplication") return nullptr;
    return handle("result of " + name_of(s));
  }
  // The result is named @"<bytes>", which is how string arguments such as @"Corvane" appear in
  // later log lines.
  look::ObjcId send_utf8(look::ObjcId r, look::ObjcSel s, const char* bytes) override {
    log.push_back(name_of(r) + " " + name_of(s) + " \"" + bytes + "\"");
    return handle("@\"" + std::string(bytes) + "\"");
  }
  look::ObjcId send_object(look::ObjcId r, look::ObjcSel s, look::ObjcId a) override {
    log.push_back(name_of(r) + " " + name_of(s) + " " + name_of(a));
    return handle("result of " + name_of(s));
  }
  // Returns nil, so nothing can be sent on to this result.
  look::ObjcId send_objects(look::ObjcId r, look::ObjcSel s, look::ObjcId a,
                            look::ObjcId b) override {
    log.push_back(name_of(r) + " " + name_of(s) + " " + name_of(a) + " " + name_of(b));
    return nullptr;
  }

 private:
  // Interns a name: the first request takes the map's new size (1, 2, ...) as a fake pointer.
  // Handles are therefore never null, and equal names share one handle; names_ maps each back.
  void* handle(const std::string& name) {
    auto [it, added] = handles_.emplace(name, nullptr);
    if (added) it->second = reinterpret_cast<void*>(handles_.size());
    names_[it->second] = name;
    return it->second;
  }
  // Null prints as "nil" and the "class " and "sel " prefixes are dropped. An unknown pointer
  // makes at() throw.
  std::string name_of(void* p) const {
    if (!p) return "nil";
    std::string n = names_.at(p);
    for (const char* prefix : {"class ", "sel "})
      if (n.starts_with(prefix)) return n.substr(std::string(prefix).size());
    return n;
  }
  std::map<std::string, void*> handles_;
  std::map<void*, std::string> names_;
};

// The expected order sets the process name first. Then each bundle key goes into the main bundle's
// info dictionary, its key string made just before its setObject:forKey:.
TEST(MacosLook, IdentitySetsProcessNameAndBothBundleKeys) {
  FakeRuntime rt;
  look::set_application_identity(rt, "Corvane");
  EXPECT_EQ(rt.log, (std::vector<std::string>{
                        "NSProcessInfo processInfo",
                        "NSString stringWithUTF8String: \"Corvane\"",
                        "result of processInfo setProcessName: @\"Corvane\"",
                        "NSBundle mainBundle",
                        "result of mainBundle infoDictionary",
                        "NSString stringWithUTF8String: \"CFBundleName\"",
                        "result of infoDictionary setObject:forKey: @\"Corvane\" @\"CFBundleName\"",
                        "NSString stringWithUTF8String: \"CFBundleDisplayName\"",
                        "result of infoDictionary setObject:forKey: @\"Corvane\" "
                        "@\"CFBundleDisplayName\"",
                    }));
}

// With mainBundle nil the log ends right after asking for it, four lines in all, with no
// infoDictionary send. The accented name reaches stringWithUTF8String: as its UTF-8 bytes.
TEST(MacosLook, WithoutAMainBundleOnlyTheProcessNameIsSet) {
  FakeRuntime rt;
  rt.no_main_bundle = true;
  look::set_application_identity(rt, "Corvané");
  ASSERT_EQ(rt.log.size(), 4u);
  EXPECT_EQ(rt.log[1], "NSString stringWithUTF8String: \"Corvan\xC3\xA9\"");  // UTF-8 bytes
  EXPECT_EQ(rt.log[3], "NSBundle mainBundle");
}

// Only the exact lowercase "darkly" selects DarkAqua; "Darkly" and the empty name both fall back
// to Aqua.
TEST(MacosLook, AppearanceFollowsTheThemeName) {
  struct Case {
    const char* theme;
    const char* appearance;
  };
  for (const Case& c :
       {Case{"darkly", "NSAppearanceNameDarkAqua"}, Case{"flatly", "NSAppearanceNameAqua"},
        Case{"Darkly", "NSAppearanceNameAqua"}, Case{"", "NSAppearanceNameAqua"}}) {
    FakeRuntime rt;
    look::set_application_appearance(rt, c.theme);
    std::string name = std::string("@\"") + c.appearance + "\"";
    EXPECT_EQ(rt.log, (std::vector<std::string>{
                          "NSApplication sharedApplication",
                          std::string("NSString stringWithUTF8String: \"") + c.appearance + "\"",
                          "NSAppearance appearanceNamed: " + name,
                          "result of sharedApplication setAppearance: result of appearanceNamed:",
                      }))
        << c.theme;
  }
}

// If any one of the three classes is missing, not a single message is sent, so every class is
// looked up before the first send. A nil shared application stops after that one send.
TEST(MacosLook, AppearanceStopsWithoutItsClassesOrApplication) {
  for (const char* cls : {"NSApplication", "NSAppearance", "NSString"}) {
    FakeRuntime rt;
    rt.missing_classes.insert(cls);
    look::set_application_appearance(rt, "darkly");
    EXPECT_TRUE(rt.log.empty()) << cls;
  }
  FakeRuntime rt;
  rt.no_shared_application = true;
  look::set_application_appearance(rt, "darkly");
  EXPECT_EQ(rt.log, std::vector<std::string>{"NSApplication sharedApplication"});
}

// Off Apple platforms the loader returns null; on macOS this test asserts nothing.
TEST(MacosLook, NoRuntimeLibraryOffMacos) {
#ifndef __APPLE__
  EXPECT_EQ(look::open_objc_runtime(), nullptr);
#endif
}

}  // namespace
