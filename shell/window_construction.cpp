// Construction of the main window: shared state, saved settings, areas, bindings.
#include <limits>

#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "find/find_replace_dialog.hpp"
#include "genai/abandoned_placeholders.hpp"
#include "look/themes.hpp"
#include "shell/close_request.hpp"
#include "velda/genai/transfers.hpp"
#include "velda/velda_ide_bootstrap.hpp"

VUZOVU::VUZOVU(bool debug_flag) {
  // 1. The Tk root window.
  tk_ = std::make_unique<tk::Interp>();
  tk::Interp& ip = *tk_;
  // 2-5. Debug flag, title, platform identity, geometry.
  debug = debug_flag;
  ip.call({"wm", "title", ".", "Corvane"});
  _configure_macos_application_identity("Corvane");
  ip.call({"wm", "geometry", ".", "1150x700"});

  // 6. Shared state, in the order of its table.
  model_file.reset();
  data_file.reset();
  current_font_size = 12;
  // The default fonts of text widgets and themed widgets stay loaded: each text widget starts
  // with TkFixedFont before it takes its own font, and the queries below load both.
  ip.keep_font_loaded("TkFixedFont");
  ip.keep_font_loaded("TkDefaultFont");
  editor_font_family = ip.call({"font", "actual", "TkFixedFont", "-family"});
  interface_font_family = ip.call({"font", "actual", "TkDefaultFont", "-family"});
  interface_button_font = "TkDefaultFont";
  solver = tk::StringVar(ip, "gurobi");
  theme_var = tk::StringVar(ip, "flatly");
  show_genai_panel_var = tk::BooleanVar(ip, true);
  genai_selection_var = tk::StringVar(ip, "");
  genai_panel_mode_var = tk::StringVar(ip, "generate");
  genai_attach_output_var = tk::BooleanVar(ip, false);
  genai_prompt_title_var = tk::StringVar(ip, "Describe the optimization problem");
  genai_submit_label_var = tk::StringVar(ip, "Generate");
  genai_attachment_summary_var = tk::StringVar(ip, "No images attached");
  genai_pending_var = tk::StringVar(ip, "");

  // 7-8. Settings.
  _init_settings_storage();
  Json settings = _load_settings();

  // 9. Font size and theme, read in one guarded step.
  std::optional<std::string> desired_theme;
  {
    std::optional<long long> size = 12;
    if (settings.contains("font-size")) size = base::to_int(settings["font-size"]);
    // A size beyond the range of a font size fails the step like any other bad value.
    if (size &&
        (*size < std::numeric_limits<int>::min() || *size > std::numeric_limits<int>::max()))
      size.reset();
    if (size) {
      current_font_size = static_cast<int>(*size);
      if (settings.contains("theme")) {
        const Json& t = settings["theme"];
        desired_theme = t.is_string() ? t.get<std::string>() : base::str(t);
      }
    }
  }

  // 10-11. Verbose flag and font size variable.
  bool verbose =
      settings.contains("verbose-llm-logs") ? base::truthy(settings["verbose-llm-logs"]) : debug;
  verbose_llm_var = tk::BooleanVar(ip, verbose);
  font_size_var = tk::IntVar(ip, current_font_size);

  // 12-13. Generation methods and the chosen one.
  _genai_methods = {{"Morvix", "velda_generative"},
                    {"Standard", "velda_standard"},
                    {"Chain of Thought", "velda_chain_of_thought"},
                    {"Tree of Thoughts", "velda_tree_of_thoughts"},
                    {"CAFA", "velda_cafa"},
                    {"Chain of Experts", "velda_chain_of_experts"},
                    {"Reflexion", "velda_reflexion"}};
  std::string method = "velda_generative";
  if (settings.contains("genai-method") && settings["genai-method"].is_string() &&
      !settings["genai-method"].get<std::string>().empty())
    method = settings["genai-method"].get<std::string>();
  genai_method_var = tk::StringVar(ip, method);

  // 14. The remembered model selection.
  _desired_genai_provider.reset();
  _desired_genai_model.reset();
  if (settings.contains("genai-selection")) {
    const Json& sel = settings["genai-selection"];
    if (sel.is_string()) {
      const std::string& text = sel.get_ref<const std::string&>();
      size_t bar = text.find('|');
      if (bar != std::string::npos) {
        std::string provider = text.substr(0, bar), model = text.substr(bar + 1);
        if (!provider.empty() && !model.empty()) {
          _desired_genai_provider = provider;
          _desired_genai_model = model;
          genai_selection_var.set(text);
        }
      }
    } else if (sel.is_object()) {
      Json provider = sel.contains("provider") ? sel["provider"] : Json();
      Json model = sel.contains("model") ? sel["model"] : Json();
      if (base::truthy(provider) && base::truthy(model)) {
        _desired_genai_provider = base::str(provider);
        _desired_genai_model = base::str(model);
        genai_selection_var.set(*_desired_genai_provider + "|" + *_desired_genai_model);
      }
    }
  }

  // 15. Themed style with the light theme.
  look::register_themes(ip);
  style = tk::Style(ip);
  style.theme_use("flatly");

  // 16-22. Icon, menu bar, model discovery, panes, status bar, tags, colours.
  _set_icon();
  _setup_menu();
  _build_genai_model_menus_async();
  _setup_panes();
  _setup_status_bar();
  _setup_tag_configs();
  find::follow_editor_texts(*this);
  _apply_theme_colors();

  // 23. A saved dark theme.
  if (desired_theme && (*desired_theme == "flatly" || *desired_theme == "darkly") &&
      *desired_theme != theme_var.get())
    set_theme(*desired_theme);

  // 24. The session file; failures leave the window as it is.
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { _load_session(); });
  base::carry_on(base::log::WINDOW_CHANNEL,
                 [&] { genai_area::remove_abandoned_generated_files(*this); });

  // 25-29. Caret status, shortcuts, close request, side-panel width, resize.
  _update_caret_position(model_text);
  _bind_shortcuts();
  ip.call({"wm", "protocol", ".", "WM_DELETE_WINDOW",
           ip.command(
               [this](const std::vector<std::string>&) {
                 shell::close_after_asking(*this);
                 return std::string();
               },
               "close")});
  ip.after(0, [this] { _stabilize_initial_side_panel_width(); });
  ip.bind(
      ".", "<Configure>",
      [this](const std::vector<std::string>& a) {
        _on_window_resize(a.at(0));
        return std::string();
      },
      {"%W"}, true);
}

VUZOVU::~VUZOVU() {
  _shutting_down = true;
  velda::genai::abort_all_transfers();
  _jobs.close();  // before the interpreter goes; done already when the window was closed
  if (tk_) tk_->shutdown();
}
