// The docked GenAI composer: its widgets, their grid places, commands and bindings. It is
// built once; what depends on the mode, the attachments and the running operation is set
// afterwards by _refresh_genai_panel_state (composer_state.cpp).
#include "editors/scrolled_text.hpp"
#include "look/label_wrap.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// A Tcl command that runs `fn` and gives nothing back.
std::string action(tk::Interp& ip, std::function<void()> fn) {
  // Registers `fn` as a new Tcl command under the "genai_composer" prefix and returns its
  // generated name, which callers pass as a widget's -command. The Tcl arguments are ignored and
  // the command's result is always the empty string.
  return ip.command(
      [fn = std::move(fn)](const std::vector<std::string>&) {
        fn();
        return std::string();
      },
      "genai_composer");
}

// Puts the Sidebar style first so every frame of the panel shares one look; the caller's options
// follow it in the option list.
tk::Widget sidebar_frame(tk::Interp& ip, const std::string& path,
                         std::vector<tk::Obj> options = {}) {
  options.insert(options.begin(), {"-style", "Sidebar.TFrame"});
  return tk::make(ip, "ttk::frame", path, options);
}

// Builds "grid <path> -row r -column c" and appends any extra grid options, so grid(ip, w, 1, 0,
// {"-sticky", "ew"}) issues "grid <path> -row 1 -column 0 -sticky ew".
void grid(tk::Interp& ip, const tk::Widget& w, int row, int column,
          std::vector<tk::Obj> options = {}) {
  std::vector<tk::Obj> words{"grid", w.path(), "-row", row, "-column", column};
  words.insert(words.end(), options.begin(), options.end());
  ip.call(words);
}

// `what` is "columnconfigure" or "rowconfigure"; weight(ip, panel, "rowconfigure", 0, 1) lets row
// 0 of the panel take all extra height.
void weight(tk::Interp& ip, const tk::Widget& w, const char* what, int index, int value) {
  ip.call({"grid", what, w.path(), index, "-weight", value});
}

}  // namespace

void GenaiPart::_setup_genai_panel(const tk::Widget& parent) {
  tk::Interp& ip = *tk_;

  // 1. The pane, at its fixed requested width.
  tk::Widget panel =
      sidebar_frame(ip, parent.path() + ".genai", {"-width", 300, "-padding", tk::Obj{5, 10}});
  // The 180 minimum keeps a sash drag from squeezing the panel below that width;
  // _set_genai_panel_visible re-adds the pane with the same minimum when it is shown again.
  parent.call({"add", panel.path(), "-minsize", 180});
  // With propagation off, the panel keeps its requested 300-pixel width instead of resizing to fit
  // its children.
  ip.call({"grid", "propagate", panel.path(), 0});
  weight(ip, panel, "columnconfigure", 0, 1);
  weight(ip, panel, "rowconfigure", 0, 1);
  // Stored so the panel can later be forgotten from or re-added to the paned window by path.
  genai_panel = panel;

  // 2. The panel's rows: blank band, mode control, composer, pending bar, footer.
  tk::Widget composer_panel =
      sidebar_frame(ip, panel.path() + ".composer_panel", {"-padding", tk::Obj{0, 0, 0, 0}});
  grid(ip, composer_panel, 0, 0, {"-sticky", "nsew"});
  weight(ip, composer_panel, "columnconfigure", 0, 1);
  // No widget is gridded into row 0, so this minimum alone makes the blank band at the top.
  ip.call({"grid", "rowconfigure", composer_panel.path(), 0, "-minsize", 24});

  // 3-4. The segmented mode control.
  genai_mode_frame = sidebar_frame(ip, composer_panel.path() + ".mode");
  grid(ip, genai_mode_frame, 1, 0, {"-sticky", "ew", "-pady", tk::Obj{2, 10}});
  // Columns 0 and 2 share a uniform group with equal weight, so both mode buttons stay the same
  // width; column 1 is only the gap between them.
  for (int column : {0, 2})
    ip.call({"grid", "columnconfigure", genai_mode_frame.path(), column, "-weight", 1, "-uniform",
             "genai-mode"});
  ip.call({"grid", "columnconfigure", genai_mode_frame.path(), 1, "-minsize", 4});
  // Generate starts with the active style to match the default mode; _refresh_genai_mode_buttons
  // swaps the two styles whenever the mode changes.
  genai_generate_mode_button =
      tk::make(ip, "ttk::button", genai_mode_frame.path() + ".generate",
               {"-text", "Generate", "-style", "GenaiModeActive.TButton", "-width", 8, "-command",
                action(ip, [this] { _set_genai_panel_mode("generate"); })});
  grid(ip, genai_generate_mode_button, 0, 0, {"-sticky", "ew"});
  genai_ask_mode_button =
      tk::make(ip, "ttk::button", genai_mode_frame.path() + ".ask",
               {"-text", "Ask", "-style", "GenaiMode.TButton", "-width", 8, "-command",
                action(ip, [this] { _set_genai_panel_mode("ask"); })});
  grid(ip, genai_ask_mode_button, 0, 2, {"-sticky", "ew"});

  // 5. The composer frame takes the panel's extra height.
  tk::Widget composer = sidebar_frame(ip, composer_panel.path() + ".composer");
  // Row 2 of composer_panel stays empty; the weight on row 3 below sends the panel's extra height
  // to the composer.
  grid(ip, composer, 3, 0, {"-sticky", "nsew", "-pady", tk::Obj{0, 0}});
  weight(ip, composer, "columnconfigure", 0, 1);
  weight(ip, composer_panel, "rowconfigure", 3, 1);

  // 6. Title.
  tk::Widget title =
      tk::make(ip, "ttk::label", composer.path() + ".title",
               {"-textvariable", genai_prompt_title_var.name(), "-style", "SidebarSection.TLabel"});
  grid(ip, title, 0, 0, {"-sticky", "w", "-pady", tk::Obj{0, 4}});
  look::wrap_label_to(ip, title, composer);

  // 7. The prompt, with a themed scrollbar that shows only while the text does not fit.
  genai_prompt_text =
      editors::make_scrolled_text(ip, composer.path(),
                                  {"-wrap", "word", "-height", 12, "-font",
                                   tk::Obj{window().editor_font_family, window().current_font_size},
                                   "-relief", "flat", "-borderwidth", 0});
  // The scrollbar is replaced first so that text_vbar, read afterwards, hands the new bar to the
  // autohide binding. Each time the bar shows or hides, the mode control's width is synced again.
  window()._replace_scrolled_text_vbar(genai_prompt_text);
  // The text lives inside its scrolled frame, so the frame is what gets gridded.
  grid(ip, editors::scrolled_frame(genai_prompt_text), 1, 0, {"-sticky", "nsew"});
  window()._bind_autohide_vertical_scrollbar(genai_prompt_text,
                                             editors::text_vbar(genai_prompt_text),
                                             [this] { _sync_genai_mode_width(); });

  // 8. Submission keys and the width follow-up.
  for (const char* sequence : {"<Control-Return>", "<Command-Return>"})
    ip.bind(genai_prompt_text.path(), sequence,
            [this](const std::vector<std::string>&) { return _submit_genai_from_event(); });
  ip.bind(
      genai_prompt_text.path(), "<Configure>",
      [this](const std::vector<std::string>&) {
        _on_genai_prompt_configure();
        return std::string();
      },
      {}, true);
  // Weight on row 1 lets the prompt take the composer's spare height, not the rows around it.
  weight(ip, composer, "rowconfigure", 1, 1);

  // 9. "Attach output".
  genai_attach_output_check =
      tk::make(ip, "ttk::checkbutton", composer.path() + ".attach_output",
               {"-text", "Attach output", "-variable", genai_attach_output_var.name(), "-style",
                "Sidebar.TCheckbutton"});
  // Because it is placed with grid, the refresh can hide it in Generate mode with "grid remove",
  // which remembers these options for a later "grid configure".
  grid(ip, genai_attach_output_check, 2, 0, {"-sticky", "w", "-pady", tk::Obj{8, 0}});

  // 10. The attachment block: summary and list.
  tk::Widget attachments = sidebar_frame(ip, composer.path() + ".attachments");
  grid(ip, attachments, 3, 0, {"-sticky", "ew", "-pady", tk::Obj{8, 0}});
  weight(ip, attachments, "columnconfigure", 0, 1);
  tk::Widget summary = tk::make(
      ip, "ttk::label", attachments.path() + ".summary",
      {"-textvariable", genai_attachment_summary_var.name(), "-style", "SidebarSubtle.TLabel"});
  grid(ip, summary, 0, 0, {"-sticky", "w"});
  look::wrap_label_to(ip, summary, attachments);
  // With -exportselection 0, selecting an attachment does not claim the X selection, so it does
  // not clear a selection in the prompt text.
  genai_attachment_listbox =
      tk::make(ip, "listbox", attachments.path() + ".list",
               {"-height", 4, "-exportselection", 0, "-activestyle", "none"});
  grid(ip, genai_attachment_listbox, 1, 0, {"-sticky", "ew", "-pady", tk::Obj{4, 0}});

  // 11. The attachment list's menu.
  genai_attachment_menu =
      tk::make(ip, "menu", ip.child_path(".", "genai_attachment_menu"), {"-tearoff", 0});
  genai_attachment_menu.call({"add", "command", "-label", "Attach images...", "-command",
                              action(ip, [this] { _genai_add_images(); })});
  genai_attachment_menu.call({"add", "command", "-label", "Remove selected", "-command",
                              action(ip, [this] { _genai_remove_selected_image(); })});
  genai_attachment_menu.call({"add", "separator"});
  genai_attachment_menu.call({"add", "command", "-label", "Clear all", "-command",
                              action(ip, [this] { _genai_clear_images(); })});

  // 12. The list's mouse bindings.
  auto right_click = [this](const std::vector<std::string>& f) {
    _on_genai_attachment_right_click(std::stoi(f.at(0)), std::stoi(f.at(1)), std::stoi(f.at(2)),
                                     std::stoi(f.at(3)));
    return std::string();
  };
  ip.bind(genai_attachment_listbox.path(), "<Button-3>", right_click, {"%x", "%y", "%X", "%Y"});
  // A double click on the list is a shortcut for "Attach images...".
  ip.bind(genai_attachment_listbox.path(), "<Double-Button-1>",
          [this](const std::vector<std::string>&) {
            _genai_add_images();
            return std::string();
          });
#ifdef __APPLE__
  // On macOS the secondary click arrives as Button-2 or as a Control-click, so both get the same
  // handler as Button-3.
  for (const char* sequence : {"<Button-2>", "<Control-Button-1>"})
    ip.bind(genai_attachment_listbox.path(), sequence, right_click, {"%x", "%y", "%X", "%Y"});
#endif

  // 13. The pending-revisions bar.
  genai_pending_frame = sidebar_frame(ip, composer_panel.path() + ".pending");
  grid(ip, genai_pending_frame, 4, 0, {"-sticky", "ew", "-pady", tk::Obj{10, 0}});
  weight(ip, genai_pending_frame, "columnconfigure", 0, 1);
  genai_pending_label =
      tk::make(ip, "ttk::label", genai_pending_frame.path() + ".label",
               {"-textvariable", genai_pending_var.name(), "-style", "SidebarSection.TLabel"});
  grid(ip, genai_pending_label, 0, 0, {"-sticky", "w"});
  look::wrap_label_to(ip, genai_pending_label, genai_pending_frame);
  tk::Widget actions = sidebar_frame(ip, genai_pending_frame.path() + ".actions");
  grid(ip, actions, 1, 0, {"-sticky", "e", "-pady", tk::Obj{6, 0}});
  genai_preview_button = tk::make(
      ip, "ttk::button", actions.path() + ".review",
      {"-text", "Review", "-command", action(ip, [this] { _show_pending_genai_diff_preview(); })});
  grid(ip, genai_preview_button, 0, 0);
  genai_apply_button = tk::make(
      ip, "ttk::button", actions.path() + ".apply",
      {"-text", "Apply", "-command", action(ip, [this] { _apply_pending_genai_revisions(); })});
  grid(ip, genai_apply_button, 0, 1, {"-padx", tk::Obj{6, 0}});
  genai_dismiss_button = tk::make(
      ip, "ttk::button", actions.path() + ".dismiss",
      {"-text", "Dismiss", "-command", action(ip, [this] { _clear_pending_genai_revisions(); })});
  grid(ip, genai_dismiss_button, 0, 2, {"-padx", tk::Obj{6, 0}});

  // 14. The footer with the submit button at its right.
  tk::Widget footer = sidebar_frame(ip, composer_panel.path() + ".footer");
  grid(ip, footer, 5, 0, {"-sticky", "ew", "-pady", tk::Obj{10, 0}});
  weight(ip, footer, "columnconfigure", 0, 1);
  // Both commands are created once and kept; _refresh_genai_panel_state only swaps the button's
  // -command between them, so no new Tcl command is made on each refresh.
  _genai_submit_command = action(ip, [this] { _submit_genai_request(); });
  _genai_interrupt_command = action(ip, [this] { window().interrupt_active_operation(); });
  // The label is tied to genai_submit_label_var, which the refresh sets to "Generate", "Ask" or
  // "Interrupt".
  genai_submit_button =
      tk::make(ip, "ttk::button", footer.path() + ".submit",
               {"-textvariable", genai_submit_label_var.name(), "-command", _genai_submit_command});
  grid(ip, genai_submit_button, 0, 0, {"-sticky", "e"});
}
