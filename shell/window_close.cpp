// Closing the main window: cancel the background jobs, stop a running solve, save settings
// and session, join the jobs (bounded), destroy, quit.
#include <iostream>

#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "velda/genai/transfers.hpp"
#include "velda/velda_ide_bootstrap.hpp"

void ShellPart::_on_close() {
  _shutting_down = true;
  velda::genai::abort_all_transfers();  // no GenAI worker keeps waiting on a provider
  _jobs.cancel_all();  // their work stops meanwhile; nothing of theirs arrives any more
  // A pass must not run once the window is going.
  window()._cancel_all_scheduled_highlights();
  // Also a child that has ended with its message unread: the stop drains and records it.
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { window().stop_model(); });
  _save_settings();
  // A history still loading is taken in first, so the final rewrite writes all of it.
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { window()._complete_session_load(); });
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { window()._save_session(); });
  // Bounded: a job that cannot end in time is left to the process's end (tk/jobs.hpp).
  _jobs.close();
  std::optional<tk::TclError> destroy_error;
  try {
    tk_->call({"destroy", "."});
    _destroyed = true;
  } catch (const tk::TclError& e) {
    destroy_error = e;
  }
  tk_->quit();
  tk_->shutdown();
  if (destroy_error) throw *destroy_error;
}
