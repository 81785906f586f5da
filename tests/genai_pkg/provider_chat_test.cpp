// One chat turn of each provider: what goes on the wire (images included), and how failures
// become ProviderErrors that name the provider and never the key.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/genai_pkg/genai_test_support.hpp"
#include "velda/genai/images.hpp"
#include "velda/genai/provider_error.hpp"
#include "velda/genai/providers.hpp"

using namespace genai_test;
using nlohmann::json;
using velda::genai::ChatRequest;
using velda::genai::ProviderError;

// `with_images` writes a PNG and a JPEG and loads both for a provider that accepts those two
// types. The request's four fields are the model, the system text, the user text and the loaded
// images.
class ProviderChatTest : public GenaiTest {
 protected:
  ChatRequest with_images() {
    write(path("a.png"), png_bytes());
    write(path("b.jpg"), jpeg_bytes());
    return {
        "m-1", "SYSTEM TEXT", "USER TEXT",
        velda::genai::load_images({path("a.png"), path("b.jpg")}, {{"image/png", "image/jpeg"}})};
  }
  std::string b64(const std::string& bytes) { return velda::genai::base64_encode(bytes); }
};

TEST_F(ProviderChatTest, OpenAISendsImagesAsDataUrls) {
  fake.push_text("reply one");
  EXPECT_EQ(velda::genai::make_provider("openai")->chat(with_images()), "reply one");
  auto chats = fake.chats();
  ASSERT_EQ(chats.size(), 1u);
  EXPECT_EQ(chats[0].path, "/v1/chat/completions");
  EXPECT_EQ(chats[0].headers["authorization"], std::string("Bearer ") + kKey);
  json body = json::parse(chats[0].body);
  EXPECT_EQ(body["model"], "m-1");
  EXPECT_EQ(body["messages"][0], (json{{"role", "system"}, {"content", "SYSTEM TEXT"}}));
  const json& content = body["messages"][1]["content"];
  EXPECT_EQ(body["messages"][1]["role"], "user");
  EXPECT_EQ(content[0], (json{{"type", "text"}, {"text", "USER TEXT"}}));
  // OpenAI gets each image as a data URL: the MIME type, then ";base64," and the encoded bytes.
  EXPECT_EQ(content[1]["image_url"]["url"], "data:image/png;base64," + b64(png_bytes()));
  EXPECT_EQ(content[2]["image_url"]["url"], "data:image/jpeg;base64," + b64(jpeg_bytes()));
}

TEST_F(ProviderChatTest, OpenAIWithoutImagesSendsPlainContent) {
  fake.push_text("plain");
  // Without images, the user content is a plain string rather than an array of parts.
  velda::genai::make_provider("openai")->chat({"m", "S", "U", {}});
  EXPECT_EQ(json::parse(fake.chats()[0].body)["messages"][1]["content"], "U");
}

TEST_F(ProviderChatTest, GeminiSendsInlineDataAndKeepsTheKeyInAHeader) {
  // The reply has two text parts, and the provider joins them with nothing in between, giving
  // "part a part b".
  fake.push_raw({200,
                 R"({"candidates":[{"content":{"role":"model","parts":[{"text":"part a "},)"
                 R"({"text":"part b"}]}}]})",
                 0});
  EXPECT_EQ(velda::genai::make_provider("google")->chat(with_images()), "part a part b");
  auto chats = fake.chats();
  ASSERT_EQ(chats.size(), 1u);
  EXPECT_EQ(chats[0].path, "/v1beta/models/m-1:generateContent");
  // An empty query shows the Gemini key travels only in the header, never in the URL.
  EXPECT_EQ(chats[0].query, "");
  EXPECT_EQ(chats[0].headers["x-goog-api-key"], kKey);
  json body = json::parse(chats[0].body);
  EXPECT_EQ(body["systemInstruction"], (json{{"parts", {{{"text", "SYSTEM TEXT"}}}}}));
  const json& parts = body["contents"][0]["parts"];
  EXPECT_EQ(body["contents"][0]["role"], "user");
  EXPECT_EQ(parts[0], (json{{"text", "USER TEXT"}}));
  EXPECT_EQ(parts[1]["inline_data"],
            (json{{"mime_type", "image/png"}, {"data", b64(png_bytes())}}));
  EXPECT_EQ(parts[2]["inline_data"]["mime_type"], "image/jpeg");
}

TEST_F(ProviderChatTest, OllamaSendsBareBase64ImagesWithoutStreaming) {
  fake.push_text("llama says");
  EXPECT_EQ(velda::genai::make_provider("ollama")->chat(with_images()), "llama says");
  auto chats = fake.chats();
  ASSERT_EQ(chats.size(), 1u);
  EXPECT_EQ(chats[0].path, "/api/chat");
  json body = json::parse(chats[0].body);
  EXPECT_EQ(body["stream"], false);
  EXPECT_EQ(body["messages"][0], (json{{"role", "system"}, {"content", "SYSTEM TEXT"}}));
  // Ollama takes images as bare base64 strings in the user message, with no data-URL prefix and no
  // MIME type.
  EXPECT_EQ(body["messages"][1]["images"], (json{b64(png_bytes()), b64(jpeg_bytes())}));
}

TEST_F(ProviderChatTest, FailuresNameTheProviderAndWhatHappened) {
  struct Case {
    const char* provider;
    fake::Reply reply;
    std::string message;
  };
  const std::string long_text(400, 'x');
  // The error text is taken from each provider's own shape: `error.message` for OpenAI and Gemini,
  // `error` as a string for Ollama. A body that is not JSON is quoted as it stands, a key-like
  // token becomes "[key]", and a 400-character message is cut to 300 characters followed by "...".
  const Case cases[] = {
      {"openai",
       {429, R"({"error":{"message":"Rate limit reached"}})"},
       "OpenAI: HTTP 429: Rate limit reached"},
      {"google",
       {400, R"({"error":{"code":400,"message":"Bad model"}})"},
       "Gemini: HTTP 400: Bad model"},
      {"ollama",
       {404, R"({"error":"model 'm' not found"})"},
       "Ollama: HTTP 404: model 'm' not found"},
      {"ollama", {500, "<html>oops</html>"}, "Ollama: HTTP 500: <html>oops</html>"},
      {"openai", {200, "not json"}, "OpenAI: the reply is not valid JSON"},
      {"openai", {200, R"({"choices":[]})"}, "OpenAI: the reply holds no message text"},
      {"google",
       {200, R"({"promptFeedback":{"blockReason":"SAFETY"}})"},
       "Gemini: the reply holds no text (blocked: SAFETY)"},
      {"openai",
       {401, R"({"error":{"message":"Incorrect API key provided: TEST-KEY-7c1e9a."}})"},
       "OpenAI: HTTP 401: Incorrect API key provided: [key]."},
      {"openai",
       {500, R"({"error":{"message":")" + long_text + R"("}})"},
       "OpenAI: HTTP 500: " + std::string(300, 'x') + "..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    fake.push_raw(c.reply);
    try {
      velda::genai::make_provider(c.provider)->chat({"m", "S", "U", {}});
      ADD_FAILURE() << "no error";
    } catch (const ProviderError& e) {
      EXPECT_EQ(e.message(), c.message);
      EXPECT_EQ(e.kind(), "ProviderError");
    }
  }
}

TEST_F(ProviderChatTest, AMissingKeyFailsBeforeAnyCall) {
  // Without a key, OpenAI and Gemini fail before any request is sent, and an unknown provider name
  // fails already in `make_provider`.
  fake::FakeEnvironment no_keys(fake, "");
  EXPECT_THROW(velda::genai::make_provider("openai")->chat({"m", "S", "U", {}}), ProviderError);
  EXPECT_THROW(velda::genai::make_provider("google")->chat({"m", "S", "U", {}}), ProviderError);
  EXPECT_TRUE(fake.received().empty());
  EXPECT_THROW(velda::genai::make_provider("mistral"), ProviderError);
}

TEST_F(ProviderChatTest, AbortEndsATransferInFlight) {
  // The reply to the first call is held for 20000 ms. The helper thread waits up to 5 s for the
  // fake to record the request and then aborts every transfer, and the 10 s bound shows the abort
  // ended the call before that reply could come.
  fake.push_raw({200, "{}", 20000});
  std::thread aborter([this] {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (fake.received().empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    velda::genai::abort_all_transfers();
  });
  auto started = std::chrono::steady_clock::now();
  try {
    velda::genai::make_provider("ollama")->chat({"m", "S", "U", {}});
    ADD_FAILURE() << "no error";
  } catch (const ProviderError& e) {
    EXPECT_EQ(e.message(), "Ollama: the transfer was aborted");
  }
  aborter.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  // A transfer that starts after the abort runs normally.
  fake.push_text("after");
  EXPECT_EQ(velda::genai::make_provider("ollama")->chat({"m", "S", "U", {}}), "after");
}

TEST_F(ProviderChatTest, ImagesThatCannotBeSentFailClearly) {
  write(path("notes.png"), "just some text, not an image");
  write(path("big.png"), png_bytes());
  // `20 << 20` is 20971520; one byte more puts the file just past the 20 MB size limit.
  ASSERT_EQ(::truncate(path("big.png").c_str(), (20 << 20) + 1), 0);
  write(path("anim.gif"), gif_bytes());
  write(path("pic.webp"), webp_bytes());
  // Sent as they are to a provider that takes them.
  const velda::genai::AcceptedImages takes_all{
      {"image/png", "image/jpeg", "image/gif", "image/webp"}, true};
  struct Case {
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {"notes.png", "notes.png is not a supported image"},
      {"big.png", "big.png is larger than 20 MB"},
      {"missing.png", "missing.png cannot be read: No such file or directory"},
  };
  for (const auto& c : cases) {
    try {
      velda::genai::load_images({path(c.file)}, takes_all);
      ADD_FAILURE() << c.file;
    } catch (const ProviderError& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
  // GIF and WebP files are accepted, and their MIME types are found from the files' contents.
  auto parts = velda::genai::load_images({path("anim.gif"), path("pic.webp")}, takes_all);
  EXPECT_EQ(parts[0].mime, "image/gif");
  EXPECT_EQ(parts[1].mime, "image/webp");
}

TEST(Base64, MatchesTheStandardAlphabetAndPadding) {
  // Inputs of 0 to 4 bytes cover each padding case: 1 byte leaves two '=', 2 bytes leave one, and
  // 3 bytes leave none. The last input contains a zero byte, so it is built with an explicit
  // length.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\xfe\x00", 3), "//4A"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(velda::genai::base64_encode(in), out);
}
