#pragma once
// Named log channels in a dotted hierarchy ("velda.genai.velda_standard"), each with an
// optional own level and handlers that can be attached and removed while others log.
// Records nobody handles reach a last resort that prints warnings and errors to stderr.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace base::log {

enum Level { NOTSET = 0, DEBUG = 10, INFO = 20, WARNING = 30, ERROR = 40, CRITICAL = 50 };

struct Record {
  std::string channel;
  int level;
  std::string message;
  std::vector<std::string> args;  // substituted for the message's "%s" placeholders, in order
  std::string exc_text;           // exception and stack text, when the record carries them
  // The message with its arguments substituted ("%%" gives "%"); a record without arguments
  // gives its message as it is. Throws base::ValueError when the counts disagree.
  std::string get_message() const;
  // The default formatting: get_message(), then the exception text on further lines.
  std::string format() const;
};

using Handler = std::function<void(const Record&)>;

class Logger {
 public:
  explicit Logger(std::string name, Logger* parent) : name_(std::move(name)), parent_(parent) {}
  const std::string& name() const { return name_; }
  void set_level(std::optional<int> level);
  std::optional<int> level() const;
  int effective_level() const;  // own level, else the nearest ancestor's, else WARNING
  // Returns an id for remove_handler.
  int add_handler(Handler h);
  void remove_handler(int id);

  void log(int level, const std::string& message, std::vector<std::string> args = {},
           std::string exc_text = {});
  void debug(const std::string& m, std::vector<std::string> args = {}) {
    log(DEBUG, m, std::move(args));
  }
  void info(const std::string& m, std::vector<std::string> args = {}) {
    log(INFO, m, std::move(args));
  }
  void warning(const std::string& m, std::vector<std::string> args = {}) {
    log(WARNING, m, std::move(args));
  }
  void error(const std::string& m, std::vector<std::string> args = {}) {
    log(ERROR, m, std::move(args));
  }

 private:
  bool handle(const Record& r);  // true when a handler took it
  std::string name_;
  Logger* parent_;
  mutable std::mutex mutex_;
  std::optional<int> level_;
  std::vector<std::pair<int, Handler>> handlers_;
  int next_id_ = 0;
};

// The channel of that name, made on first use; "" is the root.
Logger& get(const std::string& name);

// The window's channel: what the window's areas log, and the failures they pass over.
inline const std::string WINDOW_CHANNEL = "velda.velda_ide_bootstrap";

}  // namespace base::log

namespace base {
// A multi-line report of where a failure passed, ending with a line of its kind and message.
std::string trace_text(const std::exception& e, const std::vector<std::string>& where);
}  // namespace base
