#pragma once
// Limits and cancellation of the package's HTTP transfers.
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

}  // namespace velda::genai
