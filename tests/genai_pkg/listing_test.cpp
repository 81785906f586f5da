// Model discovery against the fake provider over HTTP on 127.0.0.1.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "tests/genai_pkg/genai_test_support.hpp"
#include "velda/genai/model_discovery.hpp"

using namespace genai_test;
using velda::genai::list_gemini_models;
using velda::genai::list_ollama_models;
using velda::genai::list_openai_models;

namespace {

// A port on 127.0.0.1 that nothing listens on.
int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // `sin_port` is still zero from the value-initialisation, so `bind` lets the kernel choose any
  // free loopback port, and `getsockname` then reads back the number it chose.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace

// The tests add nothing to GenaiTest and use its fake provider, its key and its log capture as
// they are.
class ListingTest : public GenaiTest {};

TEST_F(ListingTest, EachProviderListsInItsOwnOrder) {
  fake.set_openai_models({"gpt-b", "gpt-a", "o-mini"});
  fake.set_ollama_models({"llama3:8b", "qwen2:7b"});
  // The flag beside each Gemini name decides whether it is listed: "embedding-001" carries false
  // and is missing from the expected list. A page size of 2 over four entries gives two pages,
  // hence two Gemini requests below.
  fake.set_gemini_models(
      {{"gemini-pro", true}, {"embedding-001", false}, {"gemini-flash", true}, {"gemini-z", true}},
      /*page_size=*/2);
  fake.require_key(kKey);

  // The expected lists keep the order in which the fake was given the names, so no listing sorts
  // its result.
  EXPECT_EQ(list_openai_models(), (std::vector<std::string>{"gpt-b", "gpt-a", "o-mini"}));
  EXPECT_EQ(list_gemini_models(),
            (std::vector<std::string>{"gemini-pro", "gemini-flash", "gemini-z"}));
  EXPECT_EQ(list_ollama_models(), (std::vector<std::string>{"llama3:8b", "qwen2:7b"}));

  auto got = fake.received();
  // Requests are recorded in call order, so indices 0 to 3 follow the three listing calls above.
  ASSERT_EQ(got.size(), 4u);  // one OpenAI, two Gemini pages, one Ollama
  EXPECT_EQ(got[0].path, "/v1/models");
  EXPECT_EQ(got[0].headers["authorization"], std::string("Bearer ") + kKey);
  EXPECT_EQ(got[1].path, "/v1beta/models");
  EXPECT_EQ(got[1].headers["x-goog-api-key"], kKey);
  EXPECT_EQ(got[2].path, "/v1beta/models");
  // The second Gemini request asks for the next page by its token, which shows the listing follows
  // the pages to the end.
  EXPECT_NE(got[2].query.find("pageToken=2"), std::string::npos);
  EXPECT_EQ(got[3].path, "/api/tags");
  // Ollama is asked without any authorization header even though a key is required for the others.
  EXPECT_EQ(got[3].headers.count("authorization"), 0u);
  // Each provider carries the key in a header, so no query string may contain it.
  for (const auto& r : got) EXPECT_EQ(r.query.find(kKey), std::string::npos) << r.query;
}

TEST_F(ListingTest, WithoutAKeyNothingIsListedAndNothingIsAsked) {
  // This swaps in an empty key for the scope of the test; both keyed listings then return empty
  // without sending a single request.
  fake::FakeEnvironment no_keys(fake, "");
  fake.set_openai_models({"gpt-a"});
  fake.set_gemini_models({{"gemini-pro", true}});
  EXPECT_TRUE(list_openai_models().empty());
  EXPECT_TRUE(list_gemini_models().empty());
  EXPECT_TRUE(fake.received().empty());
}

TEST_F(ListingTest, FailuresListNothingAndAreLoggedWithoutTheKey) {
  struct Case {
    const char* name;
    fake::Reply reply;
    const char* logged;
  };
  // Each case queues one reply for one OpenAI listing. The 401 body carries a key-like token that
  // the log must show as "[key]", and the other two cases fail on the body rather than on the
  // status.
  const Case cases[] = {
      {"error status",
       {401, R"({"error":{"message":"Incorrect API key provided: TEST-KEY-7c1e9a"}})"},
       "HTTP 401: Incorrect API key provided: [key]"},
      {"malformed JSON", {200, "{\"data\": [", 0}, "the reply is not valid JSON"},
      {"wrong shape", {200, R"({"items": []})", 0}, "the model list has no \"data\" array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.push_raw(c.reply);
    EXPECT_TRUE(list_openai_models().empty());
    std::string text = logs.all_text();
    EXPECT_NE(text.find(std::string("OpenAI: ") + c.logged), std::string::npos) << text;
    EXPECT_EQ(text.find(kKey), std::string::npos) << text;
  }
}

TEST_F(ListingTest, AnOllamaHostThatDoesNotAnswerListsNothing) {
  ::setenv("OLLAMA_HOST", ("127.0.0.1:" + std::to_string(closed_port())).c_str(), 1);
  EXPECT_TRUE(list_ollama_models().empty());
  EXPECT_NE(logs.all_text().find("Ollama: cannot connect"), std::string::npos);
}

TEST_F(ListingTest, ASlowProviderTimesOut) {
  velda::genai::set_timeouts({.connect_ms = 2000, .listing_ms = 300, .generation_ms = 300});
  // The 5000 ms on this reply outlast the 300 ms listing timeout. The 4 s bound then shows the
  // call gave up long before the reply could arrive, and the logged "0.3 s" is `listing_ms` in
  // seconds.
  fake.push_raw({200, R"({"models":[{"name":"late"}]})", 5000});
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(list_ollama_models().empty());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  EXPECT_NE(logs.all_text().find("Ollama: no answer within 0.3 s"), std::string::npos)
      << logs.all_text();
}
