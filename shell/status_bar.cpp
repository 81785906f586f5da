// The status bar: a message segment and five context segments. No text may push a segment
// out of the window: a bar narrower than its segments clips the syntax segment first, then
// the message, never the others.
#include "base/long_text.hpp"
#include "velda/velda_ide_bootstrap.hpp"

void ShellPart::_setup_status_bar() {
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
  // Segments are packed, not gridded, so that a short bar takes its room from the segments
  // that can give it. Pack hands out room in packing order: the caret, solver, GenAI and time
  // segments keep their natural width at the right-hand end, the message then gets the width
  // of its text (and all spare width), and the syntax segment what is left, clipped.
  status_bar_labels.clear();
  const tk::StringVar* vars[] = {&status_message_var, &status_syntax_var, &status_caret_var,
                                 &status_solver_var,  &status_genai_var,  &status_runtime_var};
  for (int i = 0; i < 6; ++i)
    status_bar_labels.push_back(
        tk::make(ip, "ttk::label", status_bar.path() + ".segment" + std::to_string(i),
                 {"-textvariable", vars[i]->name(), "-anchor", i == 5 ? "e" : "w", "-style",
                  i == 0 ? "StatusBar.TLabel" : "StatusBarMeta.TLabel"}));
  for (int i : {5, 4, 3, 2})
    ip.call({"pack", status_bar_labels[i].path(), "-side", "right", "-padx", tk::Obj{10, 0}});
  ip.call({"pack", status_bar_labels[0].path(), "-side", "left", "-fill", "x", "-expand", 1});
  ip.call({"pack", status_bar_labels[1].path(), "-side", "right", "-padx", tk::Obj{10, 0}});
  _refresh_status_context();
}

void ShellPart::_set_status_message(const std::string& message) {
  // One line's worth at most: a huge message (an error echoing a 1 MB name) would stall the
  // label's layout.
  constexpr std::size_t kStatusTextLimit = 500;
  status_message_var.set(message.empty() ? "Ready"
                                         : base::shorten_middle(message, kStatusTextLimit));
}

void ShellPart::_refresh_status_context() {
  std::string solver_name = (!solver.empty() && solver.get() == "gurobi") ? "Gurobi" : "SciPy";
  status_solver_var.set("Solver: " + solver_name);
  std::string method_label = window().genai_method_var.empty()
                                 ? "Morvix"
                                 : window()._label_for_method(window().genai_method_var.get());
  if (window().genai_provider && window().genai_model && !window().genai_provider->empty() &&
      !window().genai_model->empty())
    status_genai_var.set("GenAI: " + *window().genai_provider + " \u2022 " + *window().genai_model +
                         " \u2022 " + method_label);
  else
    status_genai_var.set("GenAI: none");
}
