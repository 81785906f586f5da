// The history list beside the output panel: its area, selection, and the selected session.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "velda/velda_ide_bootstrap.hpp"

// Adds the panel as a pane of `parent` with a 180 minimum size, and rings a gridded listbox and
// scrollbar with the surface's highlight border. It routes selection and right-click events to the
// handlers below, then clears pending revisions and refreshes the panel state.
void SessionsPart::_setup_sessions_panel(const tk::Widget& parent) {
  tk::Interp& ip = *tk_;
  genai_sessions_panel = tk::make(ip, "ttk::frame", parent.path() + ".sessions",
                                  {"-style", "Sidebar.TFrame", "-width", 300, "-padding", 0});
  parent.call({"add", genai_sessions_panel.path(), "-minsize", 180});
  ip.call({"pack", "propagate", genai_sessions_panel.path(), 0});
  // Weight 1 on row and column 0 lets the surface take all space the panel gets as it is resized.
  ip.call({"grid", "columnconfigure", genai_sessions_panel.path(), 0, "-weight", 1});
  ip.call({"grid", "rowconfigure", genai_sessions_panel.path(), 0, "-weight", 1});

  // The one-pixel ring of the surface is the list's inset border.
  sessions_surface = tk::make(ip, "frame", genai_sessions_panel.path() + ".surface",
                              {"-bd", 0, "-highlightthickness", 1});
  ip.call({"grid", sessions_surface.path(), "-row", 0, "-column", 0, "-sticky", "nsew", "-padx", 5,
           "-pady", 5});
  ip.call({"grid", "columnconfigure", sessions_surface.path(), 0, "-weight", 1});
  ip.call({"grid", "rowconfigure", sessions_surface.path(), 0, "-weight", 1});

  // With -exportselection 0 the listbox keeps its selected row when another widget takes the X
  // selection, such as text selected in an editor.
  request_listbox = tk::make(ip, "listbox", sessions_surface.path() + ".list",
                             {"-exportselection", 0, "-height", 10, "-activestyle", "none"});
  // The scrollbar moves the list through yview, and the list reports its view back through the
  // scrollbar's set, so each follows the other.
  tk::Widget scrollbar =
      tk::make(ip, "ttk::scrollbar", sessions_surface.path() + ".vbar",
               {"-orient", "vertical", "-command", tk::list({request_listbox.path(), "yview"})});
  request_listbox.configure({"-yscrollcommand", tk::list({scrollbar.path(), "set"})});
  ip.call({"grid", request_listbox.path(), "-row", 0, "-column", 0, "-sticky", "nsew"});
  ip.call({"grid", scrollbar.path(), "-row", 0, "-column", 1, "-sticky", "ns"});
  window()._bind_autohide_vertical_scrollbar(request_listbox, scrollbar);

  ip.bind(request_listbox.path(), "<<ListboxSelect>>", [this](const std::vector<std::string>&) {
    _on_request_select();
    return std::string();
  });
  request_context_menu =
      tk::make(ip, "menu", ip.child_path(".", "request_context_menu"), {"-tearoff", 0});
  // The fields arrive in the order of the substitutions given at binding: %y is the click's y
  // within the list, %X and %Y its root coordinates for posting the menu.
  auto right_click = [this](const std::vector<std::string>& fields) {
    _on_request_right_click(std::stoi(fields.at(0)), std::stoi(fields.at(1)),
                            std::stoi(fields.at(2)));
    return std::string();
  };
  // On macOS Tk the right button is also reported as button 2, and Control-click stands for a
  // right click.
  std::vector<const char*> sequences = {"<Button-3>"};
#ifdef __APPLE__
  sequences.push_back("<Button-2>");
  sequences.push_back("<Control-Button-1>");
#endif
  for (const char* sequence : sequences)
    ip.bind(request_listbox.path(), sequence, right_click, {"%y", "%X", "%Y"});

  window()._clear_pending_genai_revisions();
  window()._refresh_genai_panel_state();
}

// Maps the first selected row to the id at the same position in _output_session_ids(), marks it as
// viewed and shows it. An empty selection or an index outside the ids does nothing, and any
// exception is logged rather than leaving the Tk callback.
void SessionsPart::_on_request_select() {
  try {
    tk::Obj selection = request_listbox.call_obj({"curselection"});
    const std::optional<std::vector<tk::Obj>> items = tk::list_elements(selection);
    if (!items || items->empty()) return;
    long index = std::stol(items->front().str());
    // With 3 ids, index 3 or any negative index returns without a change.
    if (index < 0 || index >= static_cast<long>(_output_session_ids().size())) return;
    std::string sid = _output_session_ids()[static_cast<size_t>(index)];
    _viewing_output_session_id = sid;
    _show_output_session(sid);
  } catch (const std::exception& failure) {
    base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
  }
}

// When no row is selected or curselection fails, it uses the row last right-clicked, so menu
// commands still find their session after the selection is gone.
std::optional<std::string> SessionsPart::_get_selected_request_session_id() {
  std::optional<long> index;
  try {
    tk::Obj selection = request_listbox.call_obj({"curselection"});
    const std::optional<std::vector<tk::Obj>> items = tk::list_elements(selection);
    if (items && !items->empty()) index = std::stol(items->front().str());
  } catch (const std::exception&) {
    index.reset();
  }
  if (!index && _last_request_popup_index) index = *_last_request_popup_index;
  // A stale popup index past the end of a shortened id list gives nullopt rather than a wrong
  // session.
  if (!index || *index < 0 || *index >= static_cast<long>(_output_session_ids().size()))
    return std::nullopt;
  return _output_session_ids()[static_cast<size_t>(*index)];
}
