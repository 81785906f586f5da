// libcurl transfers with limits and a process-wide abort. An abort moves a counter on; each
// transfer remembers the counter of its scope and stops (from libcurl's progress callback)
// once the counter has moved.
#include "velda/genai/http_client.hpp"

#include <atomic>
#include <memory>
#include <mutex>

#include "velda/genai/curl_library.hpp"
#include "velda/genai/transfers.hpp"

namespace velda::genai {
namespace {

// Starts at 1 so that 0 in t_scope_epoch can mean "outside any scope"; each abort moves it on by
// one.
std::atomic<long> g_abort_epoch{1};
thread_local long t_scope_epoch = 0;                             // 0: outside any scope
thread_local std::shared_ptr<const std::atomic<bool>> t_cancel;  // the CancelScope's flag
// Guards g_limits, which set_timeouts may change while other threads read it through timeouts().
std::mutex g_limits_mutex;
Timeouts g_limits;

// Per-transfer state that libcurl hands back to on_data and on_progress through their user
// pointers; it lives on http_send's stack for the whole transfer.
struct Transfer {
  long epoch;
  const std::atomic<bool>* cancel;  // the thread's cancel flag, or null
  std::string body;
  bool too_large = false;
};

// Returning fewer bytes than offered makes libcurl stop with a write error; too_large lets
// http_send report that as TooLarge. For example, a body of 32 MB minus 10 bytes receiving 16 more
// is refused.
size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (t->body.size() + n > kMaxReplyBytes) {
    t->too_large = true;
    return 0;
  }
  t->body.append(data, n);
  return n;
}

// A non-zero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, so an abort or
// cancel takes effect while a transfer is already running, not only before it starts.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return g_abort_epoch.load() != t->epoch || (t->cancel && t->cancel->load()) ? 1 : 0;
}

}  // namespace

Timeouts timeouts() {
  std::lock_guard<std::mutex> lock(g_limits_mutex);
  return g_limits;
}

void set_timeouts(const Timeouts& limits) {
  std::lock_guard<std::mutex> lock(g_limits_mutex);
  g_limits = limits;
}

// Transfers holding an older epoch stop at their next progress callback; a transfer started later
// outside any scope takes the new value and runs normally.
void abort_all_transfers() {
  ++g_abort_epoch;
}

// Saves the thread's previous flag and restores it in the destructor, so nested scopes hand back
// the outer flag when they end.
CancelScope::CancelScope(std::shared_ptr<const std::atomic<bool>> flag)
    : saved_(std::move(t_cancel)) {
  t_cancel = std::move(flag);
}

CancelScope::~CancelScope() {
  t_cancel = std::move(saved_);
}

bool cancel_requested() {
  return t_cancel && t_cancel->load();
}

// Only the outermost scope records the epoch; nested scopes keep it, so an abort during the outer
// scope also fails transfers started later in inner ones.
TransferScope::TransferScope() : saved_(t_scope_epoch) {
  if (saved_ == 0) t_scope_epoch = g_abort_epoch.load();
}

TransferScope::~TransferScope() {
  t_scope_epoch = saved_;
}

HttpResponse http_send(const HttpRequest& request) {
  const CurlLibrary& lib = curl_library();
  // Inside a scope the scope's epoch is used: if the scope recorded 5 and an abort made it 6, this
  // transfer is refused before any connection is made.
  Transfer t{t_scope_epoch ? t_scope_epoch : g_abort_epoch.load(), t_cancel.get(), {}, false};
  if (g_abort_epoch.load() != t.epoch || cancel_requested())
    throw TransferFailure(TransferFailure::Aborted, "the transfer was aborted");

  std::unique_ptr<CURL, decltype(lib.easy_cleanup)> curl(lib.easy_init(), lib.easy_cleanup);
  if (!curl) throw TransferFailure(TransferFailure::Other, "cannot start a transfer");
  curl_slist* list = nullptr;
  for (const auto& h : request.headers) list = lib.slist_append(list, h.c_str());
  std::unique_ptr<curl_slist, decltype(lib.slist_free_all)> headers(list, lib.slist_free_all);
  // libcurl writes its error text here during easy_perform, so the buffer must stay alive until
  // the result is read.
  char error[CURL_ERROR_SIZE] = {0};

  CURL* c = curl.get();
  lib.easy_setopt(c, CURLOPT_URL, request.url.c_str());
  lib.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  lib.easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  // Stops libcurl from using signals for its timeouts, which threads doing transfers at the same
  // time would otherwise disturb.
  lib.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeouts().connect_ms);
  lib.easy_setopt(c, CURLOPT_TIMEOUT_MS, request.total_ms);
  lib.easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  lib.easy_setopt(c, CURLOPT_WRITEDATA, &t);
  lib.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  lib.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  lib.easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  lib.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // An empty string makes libcurl offer every encoding it supports and decode the reply, so
  // on_data receives plain bytes.
  lib.easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  if (request.method == "POST") {
    lib.easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl does not copy the body; request.body must stay unchanged until easy_perform returns,
    // and the explicit size lets a body of any bytes be sent.
    lib.easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    lib.easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }

  CURLcode rc = lib.easy_perform(c);
  if (rc != CURLE_OK) {
    std::string text = error[0] ? error : lib.easy_strerror(rc);
    TransferFailure::Kind kind = TransferFailure::Other;
    if (rc == CURLE_OPERATION_TIMEDOUT) kind = TransferFailure::Timeout;
    if (rc == CURLE_COULDNT_CONNECT) kind = TransferFailure::Refused;
    if (rc == CURLE_ABORTED_BY_CALLBACK) kind = TransferFailure::Aborted;
    // Checked last, so a reply cut off by on_data is reported as TooLarge rather than as libcurl's
    // write error.
    if (t.too_large) kind = TransferFailure::TooLarge;
    if (kind == TransferFailure::Aborted) text = "the transfer was aborted";
    if (kind == TransferFailure::TooLarge) text = "the reply is larger than 32 MB";
    throw TransferFailure(kind, text);
  }
  HttpResponse response;
  // Any HTTP status, including 4xx and 5xx, is returned as a response; judging the status is left
  // to the caller.
  lib.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(t.body);
  return response;
}

}  // namespace velda::genai
