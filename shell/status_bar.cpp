// The status bar: a message segment and five context segments.
#include "base/long_text.hpp"
#include "velda/velda_ide_bootstrap.hpp"

void VUZOVU::_setup_status_bar() {
  tk::Interp& ip = *tk_;
  status_message_var = tk::StringVar(ip, "Ready");
  status_syntax_var = tk::StringVar(ip, "Syntax OK");
  status_caret_var = tk::StringVar(ip, "Ln 1, Col 0");
  status_solver_var = tk::StringVar(ip, "Solver: Gurobi");
  status_genai_var = tk::StringVar(ip, "GenAI: none");
  status_runtime_var = tk::StringVar(ip, "");

  status_var = StatusVarProxy([this](const std::string& m) { _set_status_message(m); },
                              [this] { return status_message_var.get(); });

  status_bar = tk::make(ip, "ttk::frame", ".status_bar",
                        {"-style", "StatusBar.TFrame", "-padding", tk::Obj{6, 1}});
  // The bar sits under the pane tree, but it is given its height first: the panes ask for
  // more than 700 pixels, and a bar packed after them would get no room at all.
  std::vector<tk::Obj> pack{"pack", status_bar.path(), "-side", "bottom", "-fill", "x"};
  if (editor_output_paned.exists()) {
    pack.emplace_back("-before");
    pack.emplace_back(editor_output_paned.path());
  }
  ip.call(pack);
  ip.call({"grid", "columnconfigure", status_bar.path(), 0, "-weight", 1});

  status_bar_labels.clear();
  const tk::StringVar* vars[] = {&status_message_var, &status_syntax_var, &status_caret_var,
                                 &status_solver_var,  &status_genai_var,  &status_runtime_var};
  for (int i = 0; i < 6; ++i) {
    tk::Widget label =
        tk::make(ip, "ttk::label", status_bar.path() + ".segment" + std::to_string(i),
                 {"-textvariable", vars[i]->name(), "-anchor", i == 5 ? "e" : "w", "-style",
                  i == 0 ? "StatusBar.TLabel" : "StatusBarMeta.TLabel"});
    ip.call({"grid", label.path(), "-row", 0, "-column", i, "-sticky", i == 0 ? "ew" : "w", "-padx",
             i == 0 ? tk::Obj{0, 0} : tk::Obj{10, 0}});
    status_bar_labels.push_back(label);
  }
  _refresh_status_context();
}

void VUZOVU::_set_status_message(const std::string& message) {
  // One line's worth at most: a huge message (an error echoing a 1 MB name) would stall the
  // label's layout.
  constexpr std::size_t kStatusTextLimit = 500;
  status_message_var.set(message.empty() ? "Ready"
                                         : base::shorten_middle(message, kStatusTextLimit));
}

void VUZOVU::_refresh_status_context() {
  std::string solver_name = (!solver.empty() && solver.get() == "gurobi") ? "Gurobi" : "SciPy";
  status_solver_var.set("Solver: " + solver_name);
  std::string method_label =
      genai_method_var.empty() ? "Morvix" : _label_for_method(genai_method_var.get());
  if (genai_provider && genai_model && !genai_provider->empty() && !genai_model->empty())
    status_genai_var.set("GenAI: " + *genai_provider + " \u2022 " + *genai_model + " \u2022 " +
                         method_label);
  else
    status_genai_var.set("GenAI: none");
}
