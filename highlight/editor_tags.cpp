// Token tags of both editors, created in the order of TOKEN_COLORS, then ERROR.
#include "velda/velda_ide_bootstrap.hpp"

void VUZOVU::_setup_tag_configs() {
  for (const tk::Widget* editor : {&model_text, &data_text}) {
    for (const auto& [kind, colour] : TOKEN_COLORS)
      editor->call({"tag", "configure", kind, "-foreground", colour});
    editor->call({"tag", "configure", "ERROR", "-background", "#f8d7da"});
  }
  model_text.call({"tag", "configure", "COMMENT", "-font",
                   tk::Obj{editor_font_family, current_font_size, "italic"}});
}

void VUZOVU::highlight(const tk::Widget&, bool, bool) {}

void VUZOVU::_on_text_change(const tk::Widget& text_widget, bool) {
  _update_caret_position(text_widget);
}
