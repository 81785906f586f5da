// Keeps the Generate/Ask control as wide as the prompt's text area, its two halves even.
#include "editors/scrolled_text.hpp"
#include "genai/composer_rules.hpp"
#include "velda/velda_ide_bootstrap.hpp"

void GenaiPart::_sync_genai_mode_width() {
  if (genai_mode_frame.empty() || genai_prompt_text.empty()) return;
  tk::Interp& ip = *tk_;
  try {
    int prompt_width = std::stoi(ip.call({"winfo", "width", genai_prompt_text.path()}));
    int scrollbar_width = 0;
    if (tk::Widget scrollbar = editors::text_vbar(genai_prompt_text)) {
      int requested = std::stoi(ip.call({"winfo", "reqwidth", scrollbar.path()}));
      int current = std::stoi(ip.call({"winfo", "width", scrollbar.path()}));
      scrollbar_width = std::max(requested, current);
    }
    ip.call({"grid", "columnconfigure", genai_mode_frame.path(), 1, "-minsize",
             genai_area::mode_gap_width(prompt_width)});
    ip.call({"grid", "configure", genai_mode_frame.path(), "-padx", tk::Obj{0, scrollbar_width}});
  } catch (const std::exception&) {
    // A widget gone while the window closes: the control keeps what it had.
  }
}

void GenaiPart::_on_genai_prompt_configure() {
  tk_->after_idle([this] { _sync_genai_mode_width(); });
}
