// Least form of the editor notebook and the file commands.
#include "velda/velda_ide_bootstrap.hpp"

// Builds a notebook with a Model tab and a Data tab below the editor frame, each tab a frame whose
// text widget fills it. The editor frame joins `parent` through its add command with -stretch
// always, so it takes a share of any extra space.
void VUZOVU::_setup_editors(const tk::Widget& parent) {
  tk::Interp& ip = *tk_;
  editor_frame = tk::make(ip, "ttk::frame", parent.path() + ".editors");
  parent.call({"add", editor_frame.path(), "-stretch", "always"});
  editor_notebook = tk::make(ip, "ttk::notebook", editor_frame.path() + ".notebook");
  ip.call({"pack", editor_notebook.path(), "-fill", "both", "-expand", 1});
  model_frame = tk::make(ip, "ttk::frame", editor_notebook.path() + ".model");
  data_frame = tk::make(ip, "ttk::frame", editor_notebook.path() + ".data");
  editor_notebook.call({"add", model_frame.path(), "-text", "Model"});
  editor_notebook.call({"add", data_frame.path(), "-text", "Data"});
  // One font list of family and size serves both texts, and both keep an undo history and leave
  // long lines unwrapped.
  tk::Obj font{editor_font_family, current_font_size};
  model_text = tk::make(ip, "text", model_frame.path() + ".text",
                        {"-undo", 1, "-font", font, "-wrap", "none"});
  data_text = tk::make(ip, "text", data_frame.path() + ".text",
                       {"-undo", 1, "-font", font, "-wrap", "none"});
  ip.call({"pack", model_text.path(), "-fill", "both", "-expand", 1});
  ip.call({"pack", data_text.path(), "-fill", "both", "-expand", 1});
}

void VUZOVU::on_tab_changed() {}
// The model tab was added first, so notebook index "0" is the model editor and any other index
// gives the data editor.
tk::Widget VUZOVU::_get_active_editor() {
  return editor_notebook.call({"index", "current"}) == "0" ? model_text : data_text;
}
tk::Widget VUZOVU::_get_active_text_widget() {
  return _get_active_editor();
}
std::string VUZOVU::_undo() {
  return "break";
}
std::string VUZOVU::_redo() {
  return "break";
}
void VUZOVU::new_model() {}
void VUZOVU::open_model() {}
void VUZOVU::open_data() {}
void VUZOVU::save_model() {}
void VUZOVU::save_model_as() {}
void VUZOVU::save_data() {}
void VUZOVU::save_data_as() {}
std::string VUZOVU::save_current_buffer() {
  return "break";
}
void VUZOVU::save_current_buffer_as() {}
std::pair<std::optional<std::string>, std::optional<std::string>> VUZOVU::_ensure_model_data_saved(
    const std::optional<std::string>&, const std::optional<std::string>&) {
  return {std::nullopt, std::nullopt};
}
