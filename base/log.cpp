/*
 * Loggers keep their level and handlers under a per-logger mutex and are linked through parent
 * pointers that get() sets once. log() filters a record by the effective level, found by walking
 * up the chain, then offers it to the handlers of every logger from itself to the root. Warnings
 * and above that no handler took are printed to stderr. A record's text is formatted only when a
 * handler or the stderr fallback asks for it.
 */
#include "base/log.hpp"

#include <iostream>
#include <map>

#include "base/error.hpp"

namespace base::log {

void Logger::set_level(std::optional<int> level) {
  std::lock_guard<std::mutex> lock(mutex_);
  level_ = level;
}

std::optional<int> Logger::level() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return level_;
}

// A level explicitly set to NOTSET counts as unset, so the search goes on to the parent. Each
// level() call locks only that one logger.
int Logger::effective_level() const {
  for (const Logger* l = this; l; l = l->parent_) {
    auto lv = l->level();
    if (lv && *lv != NOTSET) return *lv;
  }
  return WARNING;
}

int Logger::add_handler(Handler h) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_.emplace_back(++next_id_, std::move(h));
  return next_id_;
}

void Logger::remove_handler(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(handlers_, [id](const auto& p) { return p.first == id; });
}

// Handlers are copied under the lock and called after it is released, so a handler can add or
// remove handlers on this logger without waiting on a lock held here.
bool Logger::handle(const Record& r) {
  std::vector<Handler> copy;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& p : handlers_) copy.push_back(p.second);
  }
  for (const auto& h : copy) h(r);
  return !copy.empty();
}

std::string Record::get_message() const {
  if (args.empty()) return message;
  std::string out;
  size_t next = 0;
  // Scans left to right: "%s" takes the next argument, "%%" gives one '%', any other '%' pair
  // stays as written, and a lone trailing '%' is kept. For example, "%s of %d%%" with {"3"} gives
  // "3 of %d%".
  for (size_t i = 0; i < message.size(); ++i) {
    if (message[i] != '%' || i + 1 == message.size()) {
      out += message[i];
      continue;
    }
    char c = message[++i];
    if (c == '%') {
      out += '%';
    } else if (c == 's') {
      if (next == args.size()) throw ValueError("not enough arguments for format string");
      out += args[next++];
    } else {
      out += '%';
      out += c;
    }
  }
  // Having fewer placeholders than arguments also throws, so format() can throw as well.
  if (next != args.size()) throw ValueError("not all arguments converted during string formatting");
  return out;
}

std::string Record::format() const {
  std::string out = get_message();
  if (!exc_text.empty()) out += "\n" + exc_text;
  return out;
}

void Logger::log(int level, const std::string& message, std::vector<std::string> args,
                 std::string exc_text) {
  if (level < effective_level()) return;
  Record r{name_, level, message, std::move(args), std::move(exc_text)};
  bool handled = false;
  // Every logger up to the root gets the record; nothing stops the walk once a handler takes it.
  // Writing `handled` after the call means no handle() call is skipped.
  for (Logger* l = this; l; l = l->parent_) handled = l->handle(r) || handled;
  // Unhandled debug and info records are dropped.
  if (handled || level < WARNING) return;
  try {
    std::cerr << r.format() << std::endl;
  } catch (const std::exception&) {
    // When formatting fails, the message is printed without substitution.
    std::cerr << message << std::endl;
  }
}

// One static mutex guards the registry for the whole lookup, including building any missing
// ancestors, so each name gets exactly one Logger and every parent exists before its child.
// Loggers are held by unique_ptr in the map, so returned references stay valid as the map grows.
Logger& get(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<Logger>> loggers;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = loggers.find(name);
  if (it != loggers.end()) return *it->second;
  Logger* parent = nullptr;
  if (!name.empty()) {
    size_t dot = name.find_last_of('.');
    std::string parent_name = dot == std::string::npos ? "" : name.substr(0, dot);
    // Parents are made first; unlock is not needed since get() is re-entered below.
    auto pit = loggers.find(parent_name);
    if (pit == loggers.end()) {
      // Build the chain from the root down.
      std::vector<std::string> chain;
      // Collects parent_name and each shorter prefix down to "", the root: for "a.b.c" the chain
      // is "a.b", "a", "".
      for (std::string n = parent_name;;) {
        chain.push_back(n);
        if (n.empty()) break;
        size_t d = n.find_last_of('.');
        n = d == std::string::npos ? "" : n.substr(0, d);
      }
      Logger* p = nullptr;
      // Walks from the root downward and creates only missing links, so each new logger receives
      // its already-built parent.
      for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
        auto& slot = loggers[*c];
        if (!slot) slot = std::make_unique<Logger>(*c, p);
        p = slot.get();
      }
      parent = p;
    } else {
      parent = pit->second.get();
    }
  }
  // Reached only for a name not yet present; the root "" is made with no parent.
  auto& slot = loggers[name];
  slot = std::make_unique<Logger>(name, parent);
  return *slot;
}

}  // namespace base::log

namespace base {

std::string trace_text(const std::exception& e, const std::vector<std::string>& where) {
  std::string out = "Traceback (most recent call last):\n";
  for (const auto& w : where) out += "  in " + w + "\n";
  const auto* err = dynamic_cast<const Error*>(&e);
  out += (err ? err->kind() : std::string("Exception")) + ": " + shown(e);
  return out;
}

}  // namespace base
