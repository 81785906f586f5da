// The GenAI menu rebuilt from model lists handed to it, the selection it restores or makes,
// and the model and method choices made through its items.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/genai/genai_fixture.hpp"

namespace {

using genai_test::GenaiTest;

// Adds helpers that read the current choice, drop the settings file, and rebuild the window over
// given settings text.
class GenaiModelMenu : public GenaiTest {
 protected:
  // Joins provider and model with a bar, showing "-" for an unset one. So "-|-" means nothing is
  // chosen, while "ollama|m1" means both are set.
  std::string chosen() {
    return win().genai_provider.value_or("-") + "|" + win().genai_model.value_or("-");
  }
  // Once the file is removed, a later settings_exist() shows whether a step wrote the settings
  // again.
  void forget_settings() { std::filesystem::remove(workspace_->settings_path()); }
  // A window built after the settings file holds `text`, with its discovery ended.
  void window_with_settings(const std::string& text) {
    // The file is written before make_window so the new window reads it at start-up. Waiting for
    // discovery then lets the test's own populate calls come after the window's.
    corvane_test::write_file(workspace_->settings_path(), text);
    make_window();
    wait_for_discovery();
  }
};

// Empty provider lists add no cascade, so only Ollama appears; its single model becomes the
// choice.
TEST_F(GenaiModelMenu, WithModelsTheMenuListsProvidersMethodsPanelAndSolveAndExplain) {
  win()._populate_genai_model_menus(
      Json::parse(R"({"openai": [], "google": [], "ollama": ["m1"]})"));
  EXPECT_EQ(genai_entries(),
            (std::vector<std::string>{"Ollama >", "---", "Method >", "Show GenAI Panel | normal",
                                      "---", "Solve & Explain | normal"}));
  EXPECT_EQ(win().genai_menu.call({"entrycget", "Solve & Explain", "-accelerator"}), "Ctrl+E");
  EXPECT_EQ(win().menubar.call({"entrycget", "GenAI", "-state"}), "normal");
  EXPECT_EQ(chosen(), "ollama|m1");
  EXPECT_EQ(labels(cascade("Method")),
            (std::vector<std::string>{"Morvix", "Standard", "Chain of Thought", "Tree of Thoughts",
                                      "CAFA", "Chain of Experts", "Reflexion"}));

  // The three providers, in their fixed order; items sorted by code point.
  win()._populate_genai_model_menus(
      Json::parse(R"({"openai": ["gpt"], "google": ["b", "A", "a"], "ollama": ["m1"]})"));
  // Only the first three entries are checked. The cascades follow a fixed provider order, not the
  // order the keys have in the parsed Json.
  const auto all = genai_entries();
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 3),
            (std::vector<std::string>{"OpenAI >", "Gemini >", "Ollama >"}));
  // Code-point order puts "A" (0x41) before "a" (0x61) and "b" (0x62), unlike a case-insensitive
  // sort.
  EXPECT_EQ(labels(cascade("Gemini")), (std::vector<std::string>{"A", "a", "b"}));
  // Each item's -value is "provider|model" with the provider key "google", not the shown label
  // "Gemini".
  EXPECT_EQ(cascade("Gemini").call({"entrycget", 0, "-value"}), "google|A");
  EXPECT_EQ(cascade("Gemini").cget("-tearoff"), "0");
  EXPECT_EQ(win().genai_selection_var.get(), "ollama|m1") << "the chosen model stays marked";
}

TEST_F(GenaiModelMenu, DebugModeAddsTheVerboseLogsCheck) {
  // Passing true builds the window this test names debug mode; its menu has two more entries after
  // the six of the plain menu.
  make_window(true);
  wait_for_discovery();
  win()._populate_genai_model_menus(Json{{"ollama", {"m1"}}});
  auto all = genai_entries();
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[6], "---");
  EXPECT_EQ(all[7], "Verbose LLM progress logs | normal");
  const bool before = win().verbose_llm_var.get();
  win().genai_menu.call({"invoke", "Verbose LLM progress logs"});
  EXPECT_EQ(win().verbose_llm_var.get(), !before);
  // The toggle is saved at once, so the settings file already holds the new value.
  EXPECT_EQ(settings().at("verbose-llm-logs"), !before);
}

// With nothing chosen, the fallback uses the first non-empty provider in the fixed order, here
// google since openai is empty. It takes that provider's first model as listed, "b", not "A" as
// the sorted menu shows it.
TEST_F(GenaiModelMenu, FallbackTakesTheFirstListedModelAndSavesIt) {
  win()._populate_genai_model_menus(
      Json::parse(R"({"openai": [], "google": ["b", "A", "a"], "ollama": ["m1"]})"));
  EXPECT_EQ(chosen(), "google|b");
  EXPECT_EQ(win().genai_selection_var.get(), "google|b");
  EXPECT_EQ(saved_selection(), "google|b");
  // The status joins provider, model and method label with bullets; Morvix is the method label in
  // place here.
  EXPECT_EQ(win().status_genai_var.get(), "GenAI: google \u2022 b \u2022 Morvix");
}

TEST_F(GenaiModelMenu, SavedModelIsRestoredWhenOfferedElseTheFirstIsChosenAndSaved) {
  // The saved selection is loaded into the variable before any model list is offered.
  window_with_settings(R"({"genai-selection": "openai|gpt-old"})");
  EXPECT_EQ(win().genai_selection_var.get(), "openai|gpt-old");
  // gpt-old is chosen though it is listed second, because it matches the saved selection.
  win()._populate_genai_model_menus(Json::parse(R"({"openai": ["gpt-x", "gpt-old"]})"));
  EXPECT_EQ(chosen(), "openai|gpt-old");
  EXPECT_EQ(saved_selection(), "openai|gpt-old");

  // The saved "gone" is not offered, so the first listed model, gpt-x, replaces it and is saved.
  window_with_settings(R"({"genai-selection": "openai|gone"})");
  win()._populate_genai_model_menus(Json::parse(R"({"openai": ["gpt-x", "gpt-y"]})"));
  EXPECT_EQ(chosen(), "openai|gpt-x");
  EXPECT_EQ(win().genai_selection_var.get(), "openai|gpt-x");
  EXPECT_EQ(saved_selection(), "openai|gpt-x");
}

TEST_F(GenaiModelMenu, RebuildKeepsTheChoiceWithoutWritingTheSettings) {
  win()._populate_genai_model_menus(Json{{"ollama", {"m1", "m2"}}});
  // Index 1 of the sorted Ollama items is m2. Invoking it is a user choice, so it is saved.
  cascade("Ollama").call({"invoke", 1});
  EXPECT_EQ(chosen(), "ollama|m2");
  EXPECT_EQ(saved_selection(), "ollama|m2");

  forget_settings();
  win()._populate_genai_model_menus(Json{{"ollama", {"m1", "m2"}}});
  EXPECT_EQ(chosen(), "ollama|m2");
  EXPECT_FALSE(settings_exist()) << "a chosen model still offered writes nothing";

  // No longer offered: it stays chosen all the same.
  win()._populate_genai_model_menus(Json{{"openai", {"gpt"}}});
  EXPECT_EQ(chosen(), "ollama|m2");
  EXPECT_FALSE(settings_exist());

  // Choosing the chosen model again rewrites the settings.
  win()._populate_genai_model_menus(Json{{"ollama", {"m1", "m2"}}});
  // Invoking an item runs the selection handler even when the value is unchanged, so the file
  // removed earlier is written again.
  cascade("Ollama").call({"invoke", 1});
  EXPECT_EQ(saved_selection(), "ollama|m2");
}

TEST_F(GenaiModelMenu, WithoutModelsTheMenuIsDisabledExceptToInterruptAnOperation) {
  const Json none = Json::parse(R"({"openai": [], "google": [], "ollama": []})");
  win()._populate_genai_model_menus(none);
  EXPECT_EQ(genai_entries(), (std::vector<std::string>{"No models available | disabled"}));
  EXPECT_EQ(win().menubar.call({"entrycget", "GenAI", "-state"}), "disabled");
  EXPECT_EQ(chosen(), "-|-");

  // A running foreground operation adds an interrupt entry, which enables the GenAI menubar item
  // even with no models.
  OperationPtr solve = start_solve();
  ASSERT_TRUE(solve);
  EXPECT_EQ(genai_entries(), (std::vector<std::string>{"Interrupt Solve Model | normal"}));
  EXPECT_EQ(win().menubar.call({"entrycget", "GenAI", "-state"}), "normal");
  win()._finish_foreground_operation(solve);
  // Finishing the operation brings back the no-models menu, so the menu is rebuilt on both start
  // and finish.
  EXPECT_EQ(genai_entries(), (std::vector<std::string>{"No models available | disabled"}));
  EXPECT_EQ(win().menubar.call({"entrycget", "GenAI", "-state"}), "disabled");
}

TEST_F(GenaiModelMenu, ANameWithABarSurvivesARestart) {
  win()._populate_genai_model_menus(Json{{"ollama", {"llama|7b"}}});
  EXPECT_EQ(chosen(), "ollama|llama|7b");
  EXPECT_EQ(saved_selection(), "ollama|llama|7b");

  // The new window reads the saved selection at construction, before discovery, and splits it at
  // the first bar only: provider "ollama", model "llama|7b".
  make_window();
  EXPECT_EQ(win()._desired_genai_provider.value_or(""), "ollama");
  EXPECT_EQ(win()._desired_genai_model.value_or(""), "llama|7b");
  wait_for_discovery();
  win()._populate_genai_model_menus(Json{{"ollama", {"other", "llama|7b"}}});
  EXPECT_EQ(chosen(), "ollama|llama|7b");
}

TEST_F(GenaiModelMenu, ModelNamesFromTheNetworkShowLiterallyAndAreNeverEvaluated) {
  // Each name holds Tcl syntax: brackets, braces, a dollar sign, a semicolon or a backslash. Any
  // substitution would change a label or define ::pwned or y.
  const std::vector<std::string> names = {"x[exit]{$y}", "a b;set ::pwned 1", "back\\slash $::env",
                                          "}{ unbalanced", "[list"};
  Json models = Json::object();
  models["ollama"] = names;
  win()._populate_genai_model_menus(models);
  tk::Widget sub = cascade("Ollama");
  std::vector<std::string> shown = labels(sub);
  std::vector<std::string> sorted = names;
  // std::sort compares bytes, as the menu's code-point sort does, so the expected order matches.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(shown, sorted);
  for (size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(sub.call({"entrycget", static_cast<int>(i), "-value"}), "ollama|" + sorted[i]);
    // Invoking each item also sends its value through the handler, proving it comes back
    // unchanged.
    sub.call({"invoke", static_cast<int>(i)});
    EXPECT_EQ(chosen(), "ollama|" + sorted[i]);
    EXPECT_EQ(win().genai_selection_var.get(), "ollama|" + sorted[i]);
    EXPECT_EQ(win().status_genai_var.get(), "GenAI: ollama \u2022 " + sorted[i] + " \u2022 Morvix");
  }
  EXPECT_EQ(ip().call({"info", "exists", "::pwned"}), "0");
  EXPECT_EQ(ip().call({"info", "exists", "y"}), "0");
  EXPECT_TRUE(win().genai_menu.exists());
}

TEST_F(GenaiModelMenu, MethodAndPanelItemsActOnTheirVariables) {
  win()._populate_genai_model_menus(Json{{"ollama", {"m1"}}});
  // The label "Reflexion" maps to the stored key "velda_reflexion": the status shows the label,
  // while the variable and the settings hold the key.
  cascade("Method").call({"invoke", "Reflexion"});
  EXPECT_EQ(win().genai_method_var.get(), "velda_reflexion");
  EXPECT_EQ(win().status_genai_var.get(), "GenAI: ollama \u2022 m1 \u2022 Reflexion");
  EXPECT_EQ(settings().at("genai-method"), "velda_reflexion");

  // The panel starts visible, so the first invoke hides it and leaves top_row_paned with one pane
  // instead of two.
  win().genai_menu.call({"invoke", "Show GenAI Panel"});
  EXPECT_FALSE(win()._genai_panel_visible);
  EXPECT_EQ(tk::list_items(win().top_row_paned.call_obj({"panes"})).size(), 1u);
  win().genai_menu.call({"invoke", "Show GenAI Panel"});
  EXPECT_TRUE(win()._genai_panel_visible);
  EXPECT_EQ(tk::list_items(win().top_row_paned.call_obj({"panes"})).size(), 2u);
}

TEST_F(GenaiModelMenu, RebuildsReleaseTheEntriesOfTheMenuBefore) {
  Json models = Json::parse(R"({"openai": ["gpt"], "google": [], "ollama": ["m1", "m2"]})");
  win()._populate_genai_model_menus(models);
  // Gives "commands/children": the Tcl commands named ::corvane::genai_menu* and the child widgets
  // of the GenAI menu. Both counts would grow if a rebuild left earlier submenus or callbacks
  // behind.
  auto live = [&] {
    return ip().call({"llength", ip().call_obj({"info", "commands", "::corvane::genai_menu*"})}) +
           "/" +
           ip().call({"llength", ip().call_obj({"winfo", "children", win().genai_menu.path()})});
  };
  std::string after_first = live();
  // Five more rebuilds from the same lists must leave both counts where the first one left them.
  for (int i = 0; i < 5; ++i) win()._populate_genai_model_menus(models);
  EXPECT_EQ(live(), after_first);
}

TEST_F(GenaiModelMenu, ChoicesAndRebuildsAfterCloseBeginsChangeNothing) {
  win()._populate_genai_model_menus(Json{{"ollama", {"m1"}}});
  forget_settings();
  const auto before = genai_entries();
  // With _shutting_down set, the model choice, method choice and rebuild below must each leave the
  // menu, the variables and the settings untouched.
  win()._shutting_down = true;
  win()._on_select_genai_model("openai", "gpt");
  win()._on_select_genai_method("velda_cafa");
  win()._populate_genai_model_menus(Json::object());
  EXPECT_EQ(chosen(), "ollama|m1");
  // The method stays "velda_generative", the key in place before, so the "velda_cafa" choice was
  // dropped.
  EXPECT_EQ(win().genai_method_var.get(), "velda_generative");
  EXPECT_EQ(genai_entries(), before);
  EXPECT_FALSE(settings_exist());
  win()._shutting_down = false;
}

TEST_F(GenaiModelMenu, DiscoveryRunsOnceAtATime) {
  // While _genai_loading is set, a new discovery request returns without touching the menu.
  win()._genai_loading = true;
  const auto before = genai_entries();
  win()._build_genai_model_menus_async();
  EXPECT_EQ(genai_entries(), before);
  win()._genai_loading = false;

  // A new discovery shows the placeholder, then the lists the package gives (none here).
  win()._build_genai_model_menus_async();
  // The placeholder appears at once, before the background discovery ends.
  EXPECT_EQ(genai_entries(), (std::vector<std::string>{"Loading models... | disabled"}));
  wait_for_discovery();
  EXPECT_EQ(genai_entries(), (std::vector<std::string>{"No models available | disabled"}));
}

}  // namespace
