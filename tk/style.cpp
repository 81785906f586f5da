/*
 * Wraps ttk::style: each method builds the command as separate words and runs it through
 * Interp::call, so a style name or value is never parsed as a script. A Style built without an
 * interpreter has nothing to call; empty() reports this.
 */
#include "tk/style.hpp"

namespace tk {

void Style::theme_use(const std::string& name) const {
  ip_->call({"ttk::style", "theme", "use", name});
}

std::string Style::theme_use() const {
  return ip_->call({"ttk::style", "theme", "use"});
}

void Style::configure(const std::string& style, const std::vector<Obj>& options) const {
  // The options are appended as given, normally as -option value pairs.
  std::vector<Obj> words{"ttk::style", "configure", style};
  words.insert(words.end(), options.begin(), options.end());
  ip_->call(words);
}

void Style::map(const std::string& style, const std::vector<Obj>& options) const {
  std::vector<Obj> words{"ttk::style", "map", style};
  words.insert(words.end(), options.begin(), options.end());
  ip_->call(words);
}

std::string Style::lookup(const std::string& style, const std::string& option) const {
  return ip_->call({"ttk::style", "lookup", style, option});
}

Obj Style::layout(const std::string& style) const {
  return ip_->call_obj({"ttk::style", "layout", style});
}

void Style::layout(const std::string& style, const Obj& layout) const {
  ip_->call({"ttk::style", "layout", style, layout});
}

}  // namespace tk
