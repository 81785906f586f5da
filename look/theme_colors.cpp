// Theme switching and the colours each theme gives the window's areas.
#include "velda/velda_ide_bootstrap.hpp"

namespace {

struct Palette {
  const char* window_bg;
  const char* editor_bg;
  const char* editor_fg;
  const char* status_bg;
  const char* status_fg;
  const char* status_meta_fg;
};

const Palette kLight{"#ffffff", "#ffffff", "#212529", "#f8f9fa", "#364152", "#7b8794"};
const Palette kDark{"#222222", "#2b3035", "#e9ecef", "#212529", "#cfd6dd", "#8f9aa3"};

}  // namespace

void VUZOVU::_apply_theme_colors() {
  const Palette& p = (!theme_var.empty() && theme_var.get() == "darkly") ? kDark : kLight;
  auto cosmetic = [](auto fn) {
    try {
      fn();
    } catch (const tk::TclError&) {
    }
  };
  for (const tk::Widget* paned : {&editor_output_paned, &top_row_paned, &bottom_row_paned})
    if (paned->exists())
      cosmetic([&] {
        paned->configure({"-bg", p.window_bg, "-bd", 0, "-relief", "flat", "-sashrelief", "flat"});
      });
  for (const tk::Widget* editor : {&model_text, &data_text})
    if (editor->exists())
      cosmetic([&] {
        editor->configure({"-bg", p.editor_bg, "-fg", p.editor_fg, "-insertbackground", p.editor_fg,
                           "-relief", "flat", "-bd", 0, "-highlightbackground", p.window_bg,
                           "-highlightcolor", p.window_bg});
      });
  if (editor_notebook.exists())
    cosmetic([&] { editor_notebook.configure({"-style", "TNotebook", "-padding", 0}); });
  for (const tk::Widget* text : {&output_text, &genai_prompt_text})
    if (text->exists())
      cosmetic([&] {
        text->configure({"-bg", p.editor_bg, "-fg", p.editor_fg, "-insertbackground", p.editor_fg});
      });
  if (request_listbox.exists())
    cosmetic([&] { request_listbox.configure({"-bg", p.editor_bg, "-fg", p.editor_fg}); });
  style.configure("StatusBar.TFrame", {"-background", p.status_bg});
  style.configure("StatusBar.TLabel", {"-background", p.status_bg, "-foreground", p.status_fg,
                                       "-font", interface_button_font});
  style.configure("StatusBarMeta.TLabel", {"-background", p.status_bg, "-foreground",
                                           p.status_meta_fg, "-font", interface_button_font});
  if (status_bar.exists() && !status_bar_labels.empty()) {
    cosmetic([&] { status_bar.configure({"-style", "StatusBar.TFrame"}); });
    for (size_t i = 0; i < status_bar_labels.size(); ++i)
      cosmetic([&] {
        status_bar_labels[i].configure(
            {"-style", i == 0 ? "StatusBar.TLabel" : "StatusBarMeta.TLabel"});
      });
  }
}

void VUZOVU::set_theme(const std::string& theme_name) {
  if (theme_name != "flatly" && theme_name != "darkly") return;
  theme_var.set(theme_name);
  style.theme_use(theme_name);
  _apply_theme_colors();
  highlight(model_text, false, true);
  highlight(data_text, true, true);
  _save_settings();
}

std::function<void()> VUZOVU::_make_theme_cmd(const std::string& theme) {
  return [this, theme] { tk_->after_idle([this, theme] { set_theme(theme); }); };
}
