/*
 * Each widget call puts the widget's path before the given words and runs them through the
 * interpreter, so call, configure and cget all go through call_obj; make runs the creating
 * command, then wraps the path in a handle.
 */
#include "tk/widget.hpp"

namespace tk {

bool Widget::exists() const {
  if (empty()) return false;
  // winfo exists answers "1" for a live window and "0" otherwise.
  return ip_->call({"winfo", "exists", path_}) == "1";
}

Obj Widget::call_obj(const std::vector<Obj>& words) const {
  std::vector<Obj> all;
  all.reserve(words.size() + 1);
  all.emplace_back(path_);
  all.insert(all.end(), words.begin(), words.end());
  return ip_->call_obj(all);
}

std::string Widget::call(const std::vector<Obj>& words) const {
  return call_obj(words).str();
}

void Widget::configure(const std::vector<Obj>& options) const {
  std::vector<Obj> words{"configure"};
  words.insert(words.end(), options.begin(), options.end());
  call(words);
}

std::string Widget::cget(const std::string& option) const {
  return call({"cget", option});
}

Widget make(Interp& ip, const std::string& command, const std::string& path,
            const std::vector<Obj>& options) {
  std::vector<Obj> words{command, path};
  words.insert(words.end(), options.begin(), options.end());
  ip.call(words);
  return Widget(ip, path);
}

}  // namespace tk
