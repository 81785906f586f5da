// The editor font size: editors, prompt, output panel and the model editor's comments.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// Throws an error of kind AttributeError naming the role when the widget was never made, so a font
// change before the editors exist fails loudly instead of passing unnoticed.
void set_font(const tk::Widget& widget, const char* role, const tk::Obj& font) {
  if (widget.empty()) throw base::Error("AttributeError", std::string("no ") + role);
  widget.configure({"-font", font});
}

}  // namespace

void ShellPart::_change_font_size(int size) {
  // Stored first because _save_settings at the end reads current_font_size, not the variable.
  current_font_size = size;
  base::carry_on(base::log::WINDOW_CHANNEL, [&] {
    if (!font_size_var.empty()) font_size_var.set(size);
  });
  tk::Obj editor_font{editor_font_family, size};
  // The output panel runs one point smaller above 10: size 12 gives 11, while size 10 stays 10.
  tk::Obj output_font{editor_font_family, size > 10 ? size - 1 : size};
  set_font(window().model_text, "model_text", editor_font);
  set_font(window().data_text, "data_text", editor_font);
  set_font(window().output_text, "output_text", output_font);
  if (!window().genai_prompt_text.empty())
    window().genai_prompt_text.configure({"-font", editor_font});
  // The COMMENT tag carries its own font, so it must be reset here, in italic at the new size, or
  // comments would keep the old size.
  window().model_text.call(
      {"tag", "configure", "COMMENT", "-font", tk::Obj{editor_font_family, size, "italic"}});
  window()._update_caret_position(window().model_text);
  window()._apply_theme_colors();
  window()._sync_genai_mode_width();
  _save_settings();
}

std::function<void()> ShellPart::_make_change_font_cmd(int size) {
  return [this, size] { _change_font_size(size); };
}
