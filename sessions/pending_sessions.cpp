// Least form of the output panel, the history list and the session file.
#include "base/time.hpp"
#include "velda/velda_ide_bootstrap.hpp"

void VUZOVU::_setup_output(const tk::Widget& parent) {
  tk::Interp& ip = *tk_;
  output_frame = tk::make(ip, "ttk::frame", parent.path() + ".output");
  parent.call({"add", output_frame.path(), "-minsize", 150});
  output_text = tk::make(ip, "text", output_frame.path() + ".text",
                         {"-wrap", "word", "-state", "disabled", "-font",
                          tk::Obj{editor_font_family, current_font_size - 1}});
  ip.call({"pack", output_text.path(), "-fill", "both", "-expand", 1});
}

void VUZOVU::_setup_sessions_panel(const tk::Widget& parent) {
  tk::Interp& ip = *tk_;
  genai_sessions_panel = tk::make(ip, "ttk::frame", parent.path() + ".sessions",
                                  {"-style", "Sidebar.TFrame", "-width", 300, "-padding", 0});
  parent.call({"add", genai_sessions_panel.path(), "-minsize", 180});
  ip.call({"pack", "propagate", genai_sessions_panel.path(), 0});
  request_listbox = tk::make(ip, "listbox", genai_sessions_panel.path() + ".list");
  ip.call({"pack", request_listbox.path(), "-fill", "both", "-expand", 1});
}

std::string VUZOVU::_clear_output(const std::string& header) {
  std::string id = base::format_local(base::Clock::now(), "%Y-%m-%d %H:%M:%S.%f");
  _output_sessions[id] = header.empty() ? "" : header + "\n";
  _output_session_ids.insert(_output_session_ids.begin(), id);
  _current_output_session_id = id;
  _viewing_output_session_id = id;
  return id;
}

void VUZOVU::_append_output(const std::string& text, const std::optional<std::string>& sid) {
  auto id = sid ? sid : _current_output_session_id;
  if (id && _output_sessions.contains(*id)) _output_sessions[*id].get_ref<std::string&>() += text;
}

std::string VUZOVU::_format_prompt_for_output(const std::string& label,
                                              const std::optional<PromptInput>& p) {
  return label + (p ? p->text : "");
}

void VUZOVU::_record_output_session_artifacts(const std::optional<std::string>&, const ArtifactArg&,
                                              const ArtifactArg&) {}
void VUZOVU::_save_session() {}
void VUZOVU::_load_session() {}
void VUZOVU::new_session() {}
