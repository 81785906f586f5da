#pragma once
// A fake LLM provider on 127.0.0.1 that speaks the three APIs the GenAI package calls
// (OpenAI under /v1, Gemini under /v1beta, Ollama under /api), for tests over real HTTP.
// Chat replies come from a script; any reply can be slow, an error status or malformed.
// Every request is recorded.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace fake {

// A reply given as it goes on the wire.
struct Reply {
  int status = 200;
  std::string body;
  int delay_ms = 0;  // wait before answering (cut short when the fake stops)
};

struct Received {
  std::string method;
  std::string path;                            // without the query
  std::string query;                           // the raw query text, "" when none
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string api() const;  // "openai", "google" or "ollama", by the path
  bool is_chat() const;
};

class FakeProvider {
 public:
  FakeProvider();
  ~FakeProvider();
  FakeProvider(const FakeProvider&) = delete;
  FakeProvider& operator=(const FakeProvider&) = delete;

  std::string url() const;  // http://127.0.0.1:<port>

  void set_openai_models(std::vector<std::string> ids);
  void set_ollama_models(std::vector<std::string> names);
  // Gemini models by their bare name, and whether each can generate content; served
  // `page_size` to a page, linked by nextPageToken.
  void set_gemini_models(std::vector<std::pair<std::string, bool>> models, size_t page_size = 2);

  // The reply text of the next chat request of any API, wrapped in that API's own form.
  void push_text(std::string text);
  // The next answer to any request, listing or chat, exactly as given (taken first).
  void push_raw(Reply reply);
  // From now on every listing answers after `listing_ms`, every chat that is not given a raw
  // reply after `chat_ms`.
  void set_delays_ms(int listing_ms, int chat_ms);
  // Requests with another key (Bearer or x-goog-api-key) get 401 with an error text that
  // echoes the key they sent; "" checks nothing.
  void require_key(std::string key);

  std::vector<Received> received() const;
  std::vector<Received> chats() const;
  size_t pending_texts() const;

 private:
  struct Answer {
    int status;
    std::string body;
    int delay_ms;
  };
  Answer answer(const Received& request);
  void wait_ms(int ms);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable stopping_cv_;
  bool stopping_ = false;
  std::vector<std::string> openai_models_, ollama_models_;
  std::vector<std::pair<std::string, bool>> gemini_models_;
  size_t gemini_page_size_ = 2;
  int listing_delay_ms_ = 0;
  int chat_delay_ms_ = 0;
  std::deque<std::string> texts_;
  std::deque<Reply> raws_;
  std::string key_;
  std::vector<Received> received_;
};

// Points the package at the fake for the life of the object: OPENAI_BASE_URL,
// GEMINI_BASE_URL, OLLAMA_HOST, and OPENAI_API_KEY and GEMINI_API_KEY set to `key` ("" unsets
// them). The previous values come back afterwards.
class FakeEnvironment {
 public:
  explicit FakeEnvironment(const FakeProvider& fake, const std::string& key = "TEST-KEY-7c1e9a");
  ~FakeEnvironment();
  FakeEnvironment(const FakeEnvironment&) = delete;
  FakeEnvironment& operator=(const FakeEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Fenced model and data blocks as a provider would answer them.
std::string code_reply(const std::string& model, const std::string& data,
                       const std::string& prose = "Here is the model.");
// `data` followed by numbered comment lines, to more than `bytes` bytes in all: a block as
// long as a provider may send one.
std::string padded_data(const std::string& data, size_t bytes);

}  // namespace fake
