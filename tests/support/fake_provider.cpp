/*
 * Runs a local HTTP server that imitates the OpenAI, Gemini and Ollama APIs for tests. Each
 * request is recorded and then answered by answer() from scripted state guarded by one mutex.
 * Queued raw replies are served first; after that, any POST takes the next queued text in that
 * API's chat shape, and other requests get a model listing, paged for Gemini. When a key is
 * required, a non-Ollama request with a different key gets 401. FakeEnvironment points the
 * clients' environment variables at the server and restores them when destroyed.
 */
#include "tests/support/fake_provider.hpp"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace fake {
namespace {

using nlohmann::json;

// Ollama puts the message directly under error, while the other two APIs nest it under error's
// message field.
json error_body(const std::string& api, const std::string& message) {
  if (api == "ollama") return {{"error", message}};
  return {{"error", {{"message", message}}}};
}

// Wraps a text in the named API's chat response shape; any name other than openai or google gets
// the Ollama shape.
json wrap_text(const std::string& api, const std::string& text) {
  if (api == "openai")
    return {{"choices", json::array({{{"index", 0},
                                      {"message", {{"role", "assistant"}, {"content", text}}},
                                      {"finish_reason", "stop"}}})}};
  if (api == "google")
    return {
        {"candidates",
         json::array({{{"content", {{"role", "model"}, {"parts", json::array({{{"text", text}}})}}},
                       {"finishReason", "STOP"}}})}};
  return {{"model", "m"}, {"message", {{"role", "assistant"}, {"content", text}}}, {"done", true}};
}

}  // namespace

// The API is judged only by the path prefix, and any path outside /v1beta/ and /v1/ counts as
// Ollama.
std::string Received::api() const {
  if (path.rfind("/v1beta/", 0) == 0) return "google";
  if (path.rfind("/v1/", 0) == 0) return "openai";
  return "ollama";
}

// Every POST counts as a chat request whatever its path, and everything else is a listing.
bool Received::is_chat() const {
  return method == "POST";
}

FakeProvider::FakeProvider() : server_(std::make_unique<httplib::Server>()) {
  // One handler serves every GET and POST path and runs on the server's thread.
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    Received r;
    r.method = req.method;
    r.path = req.path;
    r.body = req.body;
    // Header names are lower-cased so answer() finds authorization and x-goog-api-key in whatever
    // case the client sent them.
    for (const auto& [name, value] : req.headers) {
      std::string lower;
      for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      r.headers[lower] = value;
    }
    // Parameters are joined back into name=value pairs separated by &, which answer() searches for
    // pageToken.
    std::string query;
    for (const auto& [name, value] : req.params)
      query += (query.empty() ? "" : "&") + name + "=" + value;
    r.query = query;
    Answer a = answer(r);
    // The delay runs after answer() has released the mutex, so a slow reply blocks neither other
    // requests nor setters. wait_ms ends early once the destructor sets stopping_.
    wait_ms(a.delay_ms);
    res.status = a.status;
    // httplib compresses a body of type "application/json" for a client that accepts brotli,
    // which takes seconds for a reply of several MB: such a reply names its charset too, as
    // Ollama's server does, and goes uncompressed.
    res.set_content(a.body, a.body.size() > (1u << 20) ? "application/json; charset=utf-8"
                                                       : "application/json");
  };
  server_->Get(".*", handle);
  server_->Post(".*", handle);
  // Binding to any port gives the fake a free port, which url() reports; listening then runs on
  // its own thread.
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only ends a server that already runs: wait for it, so a fake that nobody called
  // still stops.
  while (!server_->is_running()) std::this_thread::yield();
}

FakeProvider::~FakeProvider() {
  {
    // stopping_ is set under the mutex before the notify, so a handler in wait_ms sees it and
    // returns. stop() and join then finish without sitting out long delays.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stopping_cv_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void FakeProvider::wait_ms(int ms) {
  // Zero or negative delays return at once without taking the lock.
  if (ms <= 0) return;
  std::unique_lock<std::mutex> lock(mutex_);
  stopping_cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

std::string FakeProvider::url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

void FakeProvider::set_openai_models(std::vector<std::string> ids) {
  std::lock_guard<std::mutex> lock(mutex_);
  openai_models_ = std::move(ids);
}

void FakeProvider::set_ollama_models(std::vector<std::string> names) {
  std::lock_guard<std::mutex> lock(mutex_);
  ollama_models_ = std::move(names);
}

void FakeProvider::set_gemini_models(std::vector<std::pair<std::string, bool>> models,
                                     size_t page_size) {
  std::lock_guard<std::mutex> lock(mutex_);
  gemini_models_ = std::move(models);
  // A page size of 0 becomes 1, so each Gemini page advances by at least one model.
  gemini_page_size_ = page_size ? page_size : 1;
}

void FakeProvider::push_text(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  texts_.push_back(std::move(text));
}

void FakeProvider::push_raw(Reply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  raws_.push_back(std::move(reply));
}

void FakeProvider::set_delays_ms(int listing_ms, int chat_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  listing_delay_ms_ = listing_ms;
  chat_delay_ms_ = chat_ms;
}

void FakeProvider::require_key(std::string key) {
  std::lock_guard<std::mutex> lock(mutex_);
  key_ = std::move(key);
}

std::vector<Received> FakeProvider::received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::vector<Received> FakeProvider::chats() const {
  std::vector<Received> out;
  // Filters a copy, so the lock is held only while received() makes it.
  for (auto& r : received())
    if (r.is_chat()) out.push_back(r);
  return out;
}

size_t FakeProvider::pending_texts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return texts_.size();
}

FakeProvider::Answer FakeProvider::answer(const Received& r) {
  std::lock_guard<std::mutex> lock(mutex_);
  received_.push_back(r);
  const std::string api = r.api();
  // Keys are checked only when one was required, and never for Ollama. OpenAI sends the key as a
  // Bearer authorization header and Gemini in x-goog-api-key; a missing header counts as an empty
  // key.
  if (!key_.empty() && api != "ollama") {
    std::string sent;
    if (api == "openai") {
      auto it = r.headers.find("authorization");
      if (it != r.headers.end() && it->second.rfind("Bearer ", 0) == 0) sent = it->second.substr(7);
    } else {
      auto it = r.headers.find("x-goog-api-key");
      if (it != r.headers.end()) sent = it->second;
    }
    if (sent != key_)
      return {401, error_body(api, "Incorrect API key provided: " + sent).dump(), 0};
  }
  // A raw reply answers the next request of any kind, chat or listing, with its own delay in place
  // of the configured ones.
  if (!raws_.empty()) {
    Reply raw = raws_.front();
    raws_.pop_front();
    return {raw.status, raw.body, raw.delay_ms};
  }
  if (r.is_chat()) {
    // A chat with no queued text gets 500, so a test that scripts too few replies sees an error.
    if (texts_.empty()) return {500, error_body(api, "no scripted reply").dump(), chat_delay_ms_};
    std::string text = texts_.front();
    texts_.pop_front();
    return {200, wrap_text(api, text).dump(), chat_delay_ms_};
  }
  const int delay = listing_delay_ms_;
  if (api == "openai") {
    json data = json::array();
    for (const auto& id : openai_models_) data.push_back({{"id", id}, {"object", "model"}});
    return {200, json{{"object", "list"}, {"data", data}}.dump(), delay};
  }
  if (api == "ollama") {
    json models = json::array();
    for (const auto& name : ollama_models_) models.push_back({{"name", name}, {"model", name}});
    return {200, json{{"models", models}}.dump(), delay};
  }
  // The Gemini pageToken holds a start index; 10 is the length of "pageToken=". With 5 models and
  // page size 2, pages start at 0, 2 and 4, returning tokens "2" and "4", and the last page has no
  // nextPageToken.
  size_t start = 0;
  if (auto at = r.query.find("pageToken="); at != std::string::npos)
    start = std::strtoul(r.query.c_str() + at + 10, nullptr, 10);
  json models = json::array();
  size_t end = std::min(gemini_models_.size(), start + gemini_page_size_);
  for (size_t i = start; i < end; ++i) {
    // A true flag marks a model that can generate content; any other model lists only embedding.
    json methods = gemini_models_[i].second ? json::array({"generateContent", "countTokens"})
                                            : json::array({"embedContent"});
    models.push_back(
        {{"name", "models/" + gemini_models_[i].first}, {"supportedGenerationMethods", methods}});
  }
  json page = {{"models", models}};
  if (end < gemini_models_.size()) page["nextPageToken"] = std::to_string(end);
  return {200, page.dump(), delay};
}

FakeEnvironment::FakeEnvironment(const FakeProvider& fake, const std::string& key) {
  // Each variable's old value, or its absence, is saved before the change, and an empty value
  // unsets the variable.
  auto set = [this](const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value.empty())
      ::unsetenv(name);
    else
      ::setenv(name, value.c_str(), 1);
  };
  set("OPENAI_BASE_URL", fake.url() + "/v1");
  set("GEMINI_BASE_URL", fake.url() + "/v1beta");
  set("OLLAMA_HOST", fake.url());
  set("OPENAI_API_KEY", key);
  set("GEMINI_API_KEY", key);
}

FakeEnvironment::~FakeEnvironment() {
  // Restoring runs in reverse order, so if a name had been set twice, its earliest saved value
  // would win.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second)
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    else
      ::unsetenv(it->first.c_str());
  }
}

std::string code_reply(const std::string& model, const std::string& data,
                       const std::string& prose) {
  // Builds a reply of the prose followed by a rir-model and a rir-data fenced block.
  return prose + "\n\n```rir-model\n" + model + "\n```\n\n```rir-data\n" + data + "\n```\n";
}

std::string padded_data(const std::string& data, size_t bytes) {
  std::string padded = data;
  char line[64];
  // Numbered comment lines are added until the size exceeds bytes, so the result overshoots by at
  // most one line. Data already longer than bytes is returned unchanged.
  for (long n = 1; padded.size() <= bytes; ++n) {
    std::snprintf(line, sizeof line, "// padding line %07ld of the data\n", n);
    padded += line;
  }
  return padded;
}

}  // namespace fake
