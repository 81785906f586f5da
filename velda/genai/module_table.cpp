// The compiled-in table of method modules, built on first use and kept for the process.
#include <map>
#include <mutex>

#include "velda/genai/method_module.hpp"

namespace velda::genai {

// Each factory makes one module; factory() maps the keys to them, and import_module calls a
// factory at most once per name.
ModulePtr make_velda_generative();
ModulePtr make_velda_standard();
ModulePtr make_velda_chain_of_thought();
ModulePtr make_velda_tree_of_thoughts();
ModulePtr make_velda_cafa();
ModulePtr make_velda_chain_of_experts();
ModulePtr make_velda_reflexion();

namespace {

// built caches each module made by import; replaced holds the substitutes set by replace_module,
// which are looked up first and never copied into built.
struct Table {
  std::mutex mutex;
  std::map<std::string, ModulePtr> built;
  std::map<std::string, ModulePtr> replaced;
};

Table& table() {
  // A function-local static is constructed on first use, and the language makes that construction
  // thread-safe.
  static Table t;
  return t;
}

ModulePtr (*factory(const std::string& key))() {
  static const std::map<std::string, ModulePtr (*)()> factories = {
      {"velda_generative", make_velda_generative},
      {"velda_standard", make_velda_standard},
      {"velda_chain_of_thought", make_velda_chain_of_thought},
      {"velda_tree_of_thoughts", make_velda_tree_of_thoughts},
      {"velda_cafa", make_velda_cafa},
      {"velda_chain_of_experts", make_velda_chain_of_experts},
      {"velda_reflexion", make_velda_reflexion},
  };
  auto it = factories.find(key);
  return it == factories.end() ? nullptr : it->second;
}

}  // namespace

ModulePtr import_module(const std::string& full_name) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // A substitute wins even over a module already built; erasing it lets the cached built module
  // show through again.
  if (auto it = t.replaced.find(full_name); it != t.replaced.end()) return it->second;
  if (auto it = t.built.find(full_name); it != t.built.end()) return it->second;
  const std::string prefix = kPackagePrefix;
  // rfind with position 0 is a prefix test: "velda.genai.velda_cafa" gives the key "velda_cafa",
  // and a name without the prefix gets no factory.
  auto make = full_name.rfind(prefix, 0) == 0 ? factory(full_name.substr(prefix.size())) : nullptr;
  if (!make) throw ModuleNotFoundError(full_name);
  // The module is made and stored while the lock is held, so concurrent imports of one name build
  // it once and share the same object.
  return t.built[full_name] = make();
}

void replace_module(const std::string& full_name, ModulePtr module) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // An empty pointer erases the substitute rather than storing an empty entry.
  if (module)
    t.replaced[full_name] = std::move(module);
  else
    t.replaced.erase(full_name);
}

}  // namespace velda::genai
