/*
 * Copies a log channel's records into a request's progress while an attachment lives. The
 * attachment adds a handler that forwards records from DEBUG up through ProgressLogHandler::emit
 * and raises the channel to DEBUG. detach removes the handler, then restores the old level, once.
 */
#include "external/progress_log_handler.hpp"

#include "base/carry_on.hpp"
#include "base/log.hpp"

void ProgressLogHandler::emit(const base::log::Record& record) const {
  std::string text;
  try {
    text = record.format();
  } catch (const std::exception&) {
    text = record.get_message();
  }
  progress_(text);
}

ProgressLogAttachment::ProgressLogAttachment(const std::string& channel_name, bool verbose,
                                             ProgressFn progress)
    : channel_(base::log::get(channel_name)), old_level_(channel_.level()) {
  // When not verbose, handler_id_ stays empty: the channel's level is never touched, attached() is
  // false and detach returns at once.
  if (!verbose) return;
  ProgressLogHandler handler(std::move(progress));
  // The lambda holds its own copy of the handler, and with it the progress function, for as long
  // as the channel keeps it.
  handler_id_ = channel_.add_handler([handler](const base::log::Record& record) {
    if (record.level >= base::log::DEBUG) handler.emit(record);
  });
  channel_.set_level(base::log::DEBUG);
}

ProgressLogAttachment::~ProgressLogAttachment() {
  detach();
}

void ProgressLogAttachment::detach() {
  if (!handler_id_) return;
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { channel_.remove_handler(*handler_id_); });
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { channel_.set_level(old_level_); });
  handler_id_.reset();
}
