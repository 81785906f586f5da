#include <gtest/gtest.h>

#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;

namespace {

class GenaiModelMenu : public WindowTest {};

TEST_F(GenaiModelMenu, DiscoveryChoosesTheRememberedModelAndRebuildsReleaseOldEntries) {
  pump_until([&] { return !win()._genai_loading; });
  win()._desired_genai_provider = "ollama";
  win()._desired_genai_model = "m2";
  Json models = Json::parse(R"({"openai": ["gpt"], "google": [], "ollama": ["m1", "m2"]})");
  win()._populate_genai_model_menus(models);
  EXPECT_EQ(win().genai_provider.value_or(""), "ollama");
  EXPECT_EQ(win().genai_model.value_or(""), "m2");
  EXPECT_EQ(win().status_genai_var.get(), "GenAI: ollama \u2022 m2 \u2022 Morvix");
  EXPECT_EQ(win().genai_menu.call({"entrycget", "last", "-label"}), "Solve & Explain");

  auto live = [&] {
    return ip().call({"llength", ip().call_obj({"info", "commands", "::corvane::genai_menu*"})}) +
           "/" +
           ip().call({"llength", ip().call_obj({"winfo", "children", win().genai_menu.path()})});
  };
  std::string after_first = live();
  for (int i = 0; i < 5; ++i) win()._populate_genai_model_menus(models);
  EXPECT_EQ(live(), after_first);

  win()._populate_genai_model_menus(Json::object());
  EXPECT_EQ(win().genai_menu.call({"entrycget", "last", "-label"}), "No models available");
}

}  // namespace
