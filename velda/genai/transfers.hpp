#pragma once
// Limits and cancellation of the package's HTTP transfers.
#include <atomic>
#include <memory>

namespace velda::genai {

// Connect limit of every transfer, and the whole-transfer limits of a listing and of a
// generation, in milliseconds.
struct Timeouts {
  long connect_ms = 5000;
  long listing_ms = 10000;
  long generation_ms = 300000;
};
Timeouts timeouts();
void set_timeouts(const Timeouts& limits);

// Aborts every transfer that runs now and every later transfer of a method call or listing
// that had started before this call; they fail with a ProviderError ("... aborted").
// Transfers of calls started afterwards run normally. The window calls it when it closes,
// so that closing never waits on a slow provider.
void abort_all_transfers();

// Ties the calling thread's work to a cancel flag until the scope ends: once the flag is set,
// a running transfer stops (from libcurl's progress callback), a later one fails before it
// starts ("... aborted"), so no further provider call is made, and cancel_requested() tells
// the package's other waits (a solve of a generated model) to stop.
class CancelScope {
 public:
  explicit CancelScope(std::shared_ptr<const std::atomic<bool>> flag);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  std::shared_ptr<const std::atomic<bool>> saved_;
};

// Whether the calling thread's work was cancelled (false outside any CancelScope).
bool cancel_requested();

}  // namespace velda::genai
