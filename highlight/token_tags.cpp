// The token tags of both editors, the ERROR tag over them, and the italic model comments.
#include "find/text_mirror.hpp"
#include "highlight/long_lines.hpp"
#include "tk/text_edits.hpp"
#include "velda/velda_ide_bootstrap.hpp"

void HighlightPart::_setup_tag_configs() {
  // Created in table order, so a kind later in the table shows over an earlier one.
  for (const auto& [kind, colour] : TOKEN_COLORS) {
    window().model_text.call({"tag", "configure", kind, "-foreground", colour});
    window().data_text.call({"tag", "configure", kind, "-foreground", colour});
  }
  // Created last: the error line shows over every token colour.
  for (const tk::Widget* editor : {&window().model_text, &window().data_text})
    editor->call({"tag", "configure", "ERROR", "-background", "#e06c75", "-foreground", "black"});
  window().model_text.call(
      {"tag", "configure", "COMMENT", "-font",
       tk::Obj{window().editor_font_family, window().current_font_size, "italic"}});

  // Each editor reports its edits, so that a pass redoes only the lines they touched and a
  // search reads only those lines again.
  for (const tk::Widget* editor : {&window().model_text, &window().data_text}) {
    auto colours = std::make_shared<highlight::EditorColours>();
    auto mirror = std::make_shared<find::TextMirror>();
    _highlight_colours[editor->path()] = colours;
    window()._text_mirrors[editor->path()] = mirror;
    tk::watch_text_edits(*tk_, editor->path(), [colours, mirror](const tk::TextEdit& edit) {
      ++colours->edits;
      if (edit.whole) {
        colours->lose_track();
        mirror->lose_track();
      } else {
        colours->edited(edit.first, edit.old_lines, edit.new_lines);
        mirror->edit(edit.first, edit.old_lines, edit.new_lines);
      }
    });
    highlight::watch_long_line_views(*tk_, *editor, colours);
  }
}
