// The window-wide keyboard shortcuts and the key handlers of the editors' undo and redo.
#include "shell/class_keys.hpp"
#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

void ShellPart::_bind_shortcuts() {
  tk::Interp& ip = *tk_;
  // Each handler is a plain function of the window, whichever part declares its member.
  using Handler = std::string (*)(VUZOVU&);
  const std::pair<const char*, std::pair<Handler, const char*>> table[] = {
      {"s", {[](VUZOVU& w) { return w.save_current_buffer(); }, "save_current_buffer"}},
      {"n", {[](VUZOVU& w) { return w._new_model_shortcut(); }, "_new_model_shortcut"}},
      {"r", {[](VUZOVU& w) { return w._run_model_shortcut(); }, "_run_model_shortcut"}},
      {"g", {[](VUZOVU& w) { return w._genai_generate_shortcut(); }, "_genai_generate_shortcut"}},
      {"i", {[](VUZOVU& w) { return w._genai_feedback_shortcut(); }, "_genai_feedback_shortcut"}},
      {"e",
       {[](VUZOVU& w) { return w._genai_solve_and_explain_shortcut(); },
        "_genai_solve_and_explain_shortcut"}},
      {"f", {[](VUZOVU& w) { return w._find_shortcut(); }, "_find_shortcut"}},
  };
  std::vector<std::string> modifiers{"Control"};
#ifdef __APPLE__
  modifiers.push_back("Command");
#endif
  // Each handler is a command of its own; the binding calls it through a gate that leaves
  // the key alone while one of Tk's own dialogs is open.
  std::vector<std::pair<std::string, std::string>> handlers;
  for (const auto& [key, handler] : table) {
    Handler run = handler.first;
    handlers.emplace_back(
        key, ip.command([this, run](const std::vector<std::string>&) { return run(window()); },
                        handler.second));
  }
  for (const std::string& modifier : modifiers)
    for (const auto& [key, handler_command] : handlers)
      ip.bind("all", "<" + modifier + "-" + key + ">",
              [this, &ip = ip](const std::vector<std::string>& args) {
                if (shell::shortcuts_suspended(ip, args.at(0))) return std::string("break");
                ip.call({args.at(1)});
                return std::string("break");
              },
              {"%W", handler_command});
  // The keys act as shortcuts only: no text widget also edits or moves its caret on them.
  std::vector<std::string> letters;
  for (const auto& [key, handler] : table) letters.push_back(key);
  shell::quiet_text_class_shortcut_keys(ip, modifiers, letters);
}

std::string ShellPart::_new_model_shortcut() {
  window().new_model();
  return "break";
}

std::string ShellPart::_run_model_shortcut() {
  if (!window()._solver_alive()) window().run_model();
  return "break";
}

std::string ShellPart::_genai_generate_shortcut() {
  window().genai_generate();
  return "break";
}

std::string ShellPart::_genai_feedback_shortcut() {
  window().genai_feedback();
  return "break";
}

std::string ShellPart::_genai_solve_and_explain_shortcut() {
  window()._genai_solve_and_explain();
  return "break";
}

std::string ShellPart::_find_shortcut() {
  window()._open_find_replace_dialog(false);
  return "break";
}

std::string ShellPart::_undo_shortcut() {
  window()._undo();
  return "break";
}

std::string ShellPart::_redo_shortcut() {
  window()._redo();
  return "break";
}
