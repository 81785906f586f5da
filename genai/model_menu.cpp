// The GenAI menu: the one background discovery of the providers' models at start-up, and
// the menu rebuilt from the discovered lists at every start and finish of an operation.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "genai/model_choice.hpp"
#include "velda/genai/transfers.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {
// How long after the first idle turn discovery waits, so the first frame is drawn first.
constexpr int DISCOVERY_DELAY_MS = 100;
}  // namespace

void GenaiPart::_build_genai_model_menus_async() {
  if (_genai_loading) return;
  _genai_loading = true;
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { _clear_genai_menu(); });
  window().genai_menu.call({"add", "command", "-label", "Loading models...", "-state", "disabled"});
  base::carry_on(base::log::WINDOW_CHANNEL, [&] {
    window().menubar.call({"entryconfigure", "GenAI", "-state", "normal"});
  });
  // The job is given nothing of the window: it calls the listings and hands the lists
  // over; the close cancels it (its transfers stop) and drops its hand-off.
  // It starts a moment after the event loop first idles, once the window's map is done: its
  // first transfer loads libcurl and TLS, which would otherwise compete with the first frame.
  tk_->after_idle([this] { tk_->after(DISCOVERY_DELAY_MS, [this] { _start_model_discovery(); }); });
}

void GenaiPart::_start_model_discovery() {
  if (_shutting_down) return;  // closed before discovery began: nothing to list
  _jobs.start(
      "model discovery",
      [](const tk::JobContext& job) {
        velda::genai::CancelScope cancel(job.cancel_flag());
        Json found = Json::object();
        for (const genai_area::MenuProvider& provider : genai_area::MENU_PROVIDERS) {
          std::vector<std::string> models;
          try {
            if (!job.cancelled()) models = provider.list_models();
          } catch (const std::exception&) {
            models.clear();  // a failed listing offers nothing
          }
          found[provider.key] = models;
        }
        return found;
      },
      [this](const Json& found) {
        _genai_loading = false;
        _populate_genai_model_menus(found);
      });
}

// Empties the GenAI menu and releases the submenus and commands of its previous content.
void GenaiPart::_clear_genai_menu() {
  window().genai_menu.call({"delete", 0, "end"});
  std::vector<tk::Obj> destroy{"destroy"};
  for (const std::string& child :
       tk::list_items(tk_->call_obj({"winfo", "children", window().genai_menu.path()})))
    destroy.emplace_back(child);
  tk_->call(destroy);
  for (const std::string& name : _genai_menu_commands) tk_->delete_command(name);
  _genai_menu_commands.clear();
}

std::string GenaiPart::_genai_menu_command(std::function<void()> fn) {
  _genai_menu_commands.push_back(tk_->command(
      [fn = std::move(fn)](const std::vector<std::string>&) {
        fn();
        return std::string();
      },
      "genai_menu"));
  return _genai_menu_commands.back();
}

void GenaiPart::_populate_genai_model_menus(const Json& provider_models) {
  if (_shutting_down) return;
  tk::Interp& ip = *tk_;
  if (window().genai_menu.empty()) {
    window().genai_menu =
        tk::make(ip, "menu", ip.child_path(window().menubar.path(), "genai"), {"-tearoff", 0});
    window().menubar.call(
        {"add", "cascade", "-label", "GenAI", "-menu", window().genai_menu.path()});
  }
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { _clear_genai_menu(); });
  _genai_provider_models = provider_models;
  const bool any = genai_area::has_models(provider_models);
  OperationPtr active = window()._active_operation;
  auto interrupt_entry = [&] {
    window().genai_menu.call(
        {"add", "command", "-label", "Interrupt " + active->label, "-command",
         _genai_menu_command([this] { window().interrupt_active_operation(); })});
  };

  if (!any) {
    if (active)
      interrupt_entry();
    else
      window().genai_menu.call(
          {"add", "command", "-label", "No models available", "-state", "disabled"});
    base::carry_on(base::log::WINDOW_CHANNEL, [&] {
      window().menubar.call({"entryconfigure", "GenAI", "-state", active ? "normal" : "disabled"});
    });
    return;
  }

  for (const genai_area::MenuProvider& provider : genai_area::MENU_PROVIDERS) {
    std::vector<std::string> models = genai_area::models_of(provider_models, provider.key);
    if (models.empty()) continue;
    tk::Widget sub = tk::make(ip, "menu", ip.child_path(window().genai_menu.path(), provider.key),
                              {"-tearoff", 0});
    for (const std::string& model : genai_area::menu_order(models))
      sub.call({"add", "radiobutton", "-label", model, "-variable", genai_selection_var.name(),
                "-value", std::string(provider.key) + "|" + model, "-command",
                _genai_menu_command(_make_select_model_cmd(provider.key, model))});
    window().genai_menu.call({"add", "cascade", "-label", provider.label, "-menu", sub.path()});
  }
  window().genai_menu.call({"add", "separator"});
  tk::Widget methods =
      tk::make(ip, "menu", ip.child_path(window().genai_menu.path(), "method"), {"-tearoff", 0});
  for (const auto& [label, key] : _genai_methods)
    methods.call({"add", "radiobutton", "-label", label, "-variable", genai_method_var.name(),
                  "-value", key, "-command",
                  _genai_menu_command(_make_select_genai_method_cmd(key))});
  window().genai_menu.call({"add", "cascade", "-label", "Method", "-menu", methods.path()});
  window().genai_menu.call({"add", "checkbutton", "-label", "Show GenAI Panel", "-variable",
                            show_genai_panel_var.name(), "-onvalue", 1, "-offvalue", 0, "-command",
                            _genai_menu_command([this] { _toggle_genai_panel_visibility(); })});
  window().genai_menu.call({"add", "separator"});
  if (active)
    interrupt_entry();
  else
    window().genai_menu.call({"add", "command", "-label", "Solve & Explain", "-accelerator",
                              window()._accel("E"), "-command",
                              _genai_menu_command([this] { _genai_solve_and_explain(); })});
  if (window().debug) {
    window().genai_menu.call({"add", "separator"});
    window().genai_menu.call({"add", "checkbutton", "-label", "Verbose LLM progress logs",
                              "-variable", window().verbose_llm_var.name(), "-onvalue", 1,
                              "-offvalue", 0, "-command",
                              _genai_menu_command([this] { window()._save_settings(); })});
  }
  base::carry_on(base::log::WINDOW_CHANNEL, [&] {
    window().menubar.call({"entryconfigure", "GenAI", "-state", "normal"});
  });

  std::optional<genai_area::Selection> selection;
  try {
    selection = genai_area::restore_selection(provider_models, {genai_provider, genai_model},
                                              {_desired_genai_provider, _desired_genai_model});
  } catch (const std::exception&) {
    selection.reset();
  }
  if (!selection) return;
  base::carry_on(base::log::WINDOW_CHANNEL,
                 [&] { genai_selection_var.set(selection->provider + "|" + selection->model); });
  if (selection->announce) _on_select_genai_model(selection->provider, selection->model);
}
