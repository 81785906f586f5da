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

ProgressLogHandler::ProgressLogHandler(const std::string& channel, bool verbose,
                                       velda::genai::Progress progress) {
  if (!verbose) return;
  logger_ = &base::log::get(channel);
  old_level_ = logger_->level();
  handler_id_ = logger_->add_handler(
      [progress = std::move(progress)](const base::log::Record& r) { emit(r, progress); });
  logger_->set_level(base::log::DEBUG);
}

void ProgressLogHandler::detach() {
  if (!logger_ || !handler_id_) return;
  try {
    logger_->remove_handler(*handler_id_);
    logger_->set_level(old_level_);
  } catch (const std::exception&) {
  }
  handler_id_.reset();
}

void ProgressLogHandler::emit(const base::log::Record& record,
                              const velda::genai::Progress& progress) {
  std::string text;
  try {
    text = record.format();
  } catch (const std::exception&) {
    text = record.get_message();
  }
  progress(text);
}

}  // namespace genai
