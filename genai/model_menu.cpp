// The GenAI menu: background model discovery, model and method choices.
#include <thread>

#include "velda/genai/model_discovery.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

const std::pair<const char*, const char*> kProviders[] = {
    {"openai", "OpenAI"}, {"google", "Gemini"}, {"ollama", "Ollama"}};

}  // namespace

void VUZOVU::_build_genai_model_menus_async() {
  if (_genai_loading) return;
  _genai_loading = true;
  _clear_genai_menu();
  genai_menu.call({"add", "command", "-label", "Loading models...", "-state", "disabled"});
  menubar.call({"entryconfigure", "GenAI", "-state", "normal"});
  std::thread([this] {
    Json found = Json::object();
    auto guarded = [](auto fn) {
      try {
        return fn();
      } catch (const std::exception&) {
        return std::vector<std::string>{};
      }
    };
    found["openai"] = guarded(velda::genai::list_openai_models);
    found["google"] = guarded(velda::genai::list_gemini_models);
    found["ollama"] = guarded(velda::genai::list_ollama_models);
    tk::post([this, found] {
      _genai_loading = false;
      _populate_genai_model_menus(found);
    });
  }).detach();
}

// Empties the GenAI menu and releases the submenus and commands of its previous content.
void VUZOVU::_clear_genai_menu() {
  genai_menu.call({"delete", 0, "end"});
  tk::Obj children = tk_->call_obj({"winfo", "children", genai_menu.path()});
  std::vector<tk::Obj> destroy{"destroy"};
  int count = 0;
  Tcl_Obj** items = nullptr;
  Tcl_ListObjGetElements(nullptr, children.get(), &count, &items);
  for (int i = 0; i < count; ++i) destroy.push_back(tk::Obj::adopt(items[i]));
  tk_->call(destroy);
  for (const std::string& name : _genai_menu_commands) tk_->delete_command(name);
  _genai_menu_commands.clear();
}

std::string VUZOVU::_genai_menu_command(tk::Callback fn) {
  _genai_menu_commands.push_back(tk_->command(std::move(fn), "genai_menu"));
  return _genai_menu_commands.back();
}

void VUZOVU::_populate_genai_model_menus(const Json& provider_models) {
  if (_shutting_down) return;
  tk::Interp& ip = *tk_;
  _genai_provider_models = provider_models;
  _clear_genai_menu();
  bool any = false;
  for (const auto& [key, name] : kProviders) {
    if (!provider_models.contains(key) || provider_models[key].empty()) continue;
    any = true;
    tk::Widget sub = tk::make(ip, "menu", ip.child_path(genai_menu.path(), key), {"-tearoff", 0});
    for (const auto& model : provider_models[key]) {
      std::string m = model.get<std::string>();
      std::string provider = key;
      sub.call({"add", "radiobutton", "-label", m, "-variable", genai_selection_var.name(),
                "-value", provider + "|" + m, "-command",
                _genai_menu_command([this, provider, m](const std::vector<std::string>&) {
                  _on_select_genai_model(provider, m);
                  return std::string();
                })});
    }
    genai_menu.call({"add", "cascade", "-label", name, "-menu", sub.path()});
  }
  if (_active_operation)
    genai_menu.call({"add", "command", "-label", "Interrupt " + _active_operation->label,
                     "-command", _genai_menu_command([this](const std::vector<std::string>&) {
                       interrupt_active_operation();
                       return std::string();
                     })});
  else if (any)
    genai_menu.call({"add", "command", "-label", "Solve & Explain", "-accelerator", _accel("E"),
                     "-command", _genai_menu_command([this](const std::vector<std::string>&) {
                       _genai_solve_and_explain();
                       return std::string();
                     })});
  else
    genai_menu.call({"add", "command", "-label", "No models available", "-state", "disabled"});
  menubar.call({"entryconfigure", "GenAI", "-state", "normal"});

  if (any) {
    std::optional<std::pair<std::string, std::string>> choice;
    if (_desired_genai_provider && _desired_genai_model &&
        provider_models.contains(*_desired_genai_provider)) {
      for (const auto& m : provider_models[*_desired_genai_provider])
        if (m == *_desired_genai_model) choice = {*_desired_genai_provider, *_desired_genai_model};
    }
    if (!choice)
      for (const auto& [key, name] : kProviders)
        if (!choice && provider_models.contains(key) && !provider_models[key].empty())
          choice = {key, provider_models[key][0].get<std::string>()};
    if (choice) _on_select_genai_model(choice->first, choice->second);
  }
}

std::string VUZOVU::_label_for_method(const std::string& key) const {
  for (const auto& [label, k] : _genai_methods)
    if (k == key) return label;
  return "Morvix";
}

void VUZOVU::_on_select_genai_model(const std::string& provider_key,
                                    const std::string& model_name) {
  if (_shutting_down) return;
  genai_provider = provider_key;
  genai_model = model_name;
  genai_selection_var.set(provider_key + "|" + model_name);
  _refresh_genai_panel_state();
  _save_settings();
}

void VUZOVU::_on_select_genai_method(const std::string& method_key) {
  if (_shutting_down) return;
  genai_method_var.set(method_key);
  _refresh_genai_panel_state();
  _save_settings();
}
