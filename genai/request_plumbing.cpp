#include "genai/request_plumbing.hpp"

#include "tk/interp.hpp"

namespace genai {

void handoff(VUZOVU& w, std::function<void()> fn) {
  VUZOVU* window = &w;
  tk::post([window, fn = std::move(fn)] {
    if (window->_shutting_down || window->destroyed()) return;
    fn();
  });
}

velda::genai::Progress make_progress(VUZOVU& w, const OperationPtr& operation) {
  VUZOVU* window = &w;
  return [window, operation](const std::string& msg) {
    if (operation->cancel_requested) return;
    std::string line = msg;
    if (line.empty() || line.back() != '\n') line += '\n';
    handoff(*window,
            [window, operation, line] { window->_append_output(line, operation->session_id); });
  };
}

Failure failure_of(const std::exception& e) {
  if (const auto* err = dynamic_cast<const base::Error*>(&e)) return {err->kind(), err->message()};
  if (dynamic_cast<const std::bad_alloc*>(&e)) return {"MemoryError", e.what()};
  return {"Exception", e.what()};
}

}  // namespace genai
