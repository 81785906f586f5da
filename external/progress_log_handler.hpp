#pragma once
// While verbose LLM logs are on, a GenAI request copies every record of its method module's
// log channel, from DEBUG up, into its own progress for as long as the module's call runs.
// Tk-free: the progress function does its own hand-off to the Tk thread.
#include <functional>
#include <optional>
#include <string>

#include "base/log.hpp"

using ProgressFn = std::function<void(const std::string&)>;

// Bound to one request run's progress; holds nothing else and has no formatter.
class ProgressLogHandler {
 public:
  explicit ProgressLogHandler(ProgressFn progress) : progress_(std::move(progress)) {}
  // The record formatted (message with its arguments, then the exception text), or its
  // plain message when that fails, handed to progress. A failure of the plain message or of
  // progress leaves emit.
  void emit(const base::log::Record& record) const;

 private:
  ProgressFn progress_;
};

// Attaches a handler to the channel for one call, when `verbose`: the handler at DEBUG and
// the channel's own level at DEBUG. detach (also run by the destructor) removes the handler
// and puts the channel's own level back as it was, unset included; its failures are ignored.
class ProgressLogAttachment {
 public:
  ProgressLogAttachment(const std::string& channel_name, bool verbose, ProgressFn progress);
  ~ProgressLogAttachment();
  ProgressLogAttachment(const ProgressLogAttachment&) = delete;
  ProgressLogAttachment& operator=(const ProgressLogAttachment&) = delete;
  void detach();
  bool attached() const { return handler_id_.has_value(); }

 private:
  base::log::Logger& channel_;
  std::optional<int> old_level_;
  std::optional<int> handler_id_;
};
