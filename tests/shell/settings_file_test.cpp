/*
 * Checks how the window reads and writes its JSON settings file. Each case writes a file under the
 * workspace's config folder, builds a fresh window, and compares what it printed and the window's
 * variables with expected values. Saving is checked to write five keys in a fixed layout, drop
 * unknown keys, and keep a remembered provider and model until one is chosen. Other cases cover an
 * unwritable save path, a config folder that cannot be made, and verbose logging in the debug
 * window. Building in SetUp is off, so each test must call start_with or make_window before win().
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;

namespace {

class SettingsFile : public WindowTest {
 protected:
  // Turning off the fixture's automatic build lets start_with write the settings file before the
  // window exists, since the window reads it while it is being built.
  SettingsFile() { build_in_setup_ = false; }
  // Writes the settings file, builds the window and returns what it printed.
  std::string start_with(const std::string& file_text) {
    // The settings file lives in a corvane subfolder of the config directory, and that folder must
    // exist before write_file can create the file.
    std::filesystem::create_directories(workspace_->config_dir() + "/corvane");
    corvane_test::write_file(workspace_->settings_path(), file_text);
    // Capture starts just before construction, so the returned text holds only what the window
    // printed while loading, including any load warning.
    testing::internal::CaptureStdout();
    make_window();
    return testing::internal::GetCapturedStdout();
  }
};

// The rows show the parsing rules. A fractional size is truncated (13.7 gives 13), and a numeric
// string or true is converted ("14" gives 14, true gives 1). An unusable size resets the whole
// file to defaults, so a valid theme in the same file is lost. Theme names match case-sensitively,
// and the string "false" turns verbose logging on.
TEST_F(SettingsFile, SavedValuesAndWhatTheWindowMakesOfThem) {
  // A selection string is split at its first bar ("a|b|c" gives provider a, model b|c). No bar, an
  // empty provider, or an object without a model leaves all three selection fields empty. JSON
  // null gives defaults silently, while an array, truncated JSON or undecodable bytes print the
  // load warning.
  struct Case {
    const char* file;
    int font_size;
    const char* theme;
    bool verbose;
    const char* selection;
    const char* provider;  // "" for none
    const char* model;
    const char* printed;  // start of what is printed, "" for nothing
  } cases[] = {
      {R"({"font-size": 14})", 14, "flatly", false, "", "", "", ""},
      {R"({"font-size": 13})", 13, "flatly", false, "", "", "", ""},
      {R"({"font-size": 13.7})", 13, "flatly", false, "", "", "", ""},
      {R"({"font-size": "14"})", 14, "flatly", false, "", "", "", ""},
      {R"({"font-size": true})", 1, "flatly", false, "", "", "", ""},
      {R"({"font-size": "abc", "theme": "darkly"})", 12, "flatly", false, "", "", "", ""},
      // sizes beyond the integer range are bad sizes too
      {R"({"font-size": 1e300, "theme": "darkly"})", 12, "flatly", false, "", "", "", ""},
      {R"({"font-size": 4294967308, "theme": "darkly"})", 12, "flatly", false, "", "", "", ""},
      {R"({"font-size": -2147483649.5})", 12, "flatly", false, "", "", "", ""},
      {R"({"font-size": 18446744073709551615})", 12, "flatly", false, "", "", "", ""},
      {R"({"theme": "darkly"})", 12, "darkly", false, "", "", "", ""},
      {R"({"theme": "Darkly"})", 12, "flatly", false, "", "", "", ""},
      {R"({"verbose-llm-logs": "false"})", 12, "flatly", true, "", "", "", ""},
      {R"({"genai-selection": "a|b|c"})", 12, "flatly", false, "a|b|c", "a", "b|c", ""},
      {R"({"genai-selection": "|m"})", 12, "flatly", false, "", "", "", ""},
      {R"({"genai-selection": "openai"})", 12, "flatly", false, "", "", "", ""},
      {R"({"genai-selection": {"provider": "ollama"}})", 12, "flatly", false, "", "", "", ""},
      {R"({"genai-selection": {"provider": "ollama", "model": "m1"}})", 12, "flatly", false,
       "ollama|m1", "ollama", "m1", ""},
      {"null", 12, "flatly", false, "", "", "", ""},
      {"[]", 12, "flatly", false, "", "", "", "Warning: failed to load settings: "},
      {"{\"theme\": ", 12, "flatly", false, "", "", "", "Warning: failed to load settings: "},
      {"\xff\xfe", 12, "flatly", false, "", "", "", "Warning: failed to load settings: "},
  };
  // Each row builds a new window through start_with, so no state carries between rows, and
  // SCOPED_TRACE labels any failure with the file text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string printed = start_with(c.file);
    // rfind at position 0 returns 0 only when the output starts with the expected prefix, so the
    // rest of the warning may vary.
    if (*c.printed)
      EXPECT_EQ(printed.rfind(c.printed, 0), 0u) << printed;
    else
      EXPECT_EQ(printed, "");
    // The size is checked both as the applied font size and as the menu variable, and the theme
    // both in its variable and in what the ttk style actually uses.
    EXPECT_EQ(win().current_font_size, c.font_size);
    EXPECT_EQ(win().font_size_var.get(), c.font_size);
    EXPECT_EQ(win().theme_var.get(), c.theme);
    EXPECT_EQ(win().style.theme_use(), c.theme);
    EXPECT_EQ(win().verbose_llm_var.get(), c.verbose);
    EXPECT_EQ(win().genai_selection_var.get(), c.selection);
    // The desired provider and model are optionals, and value_or("") maps an unset one to the
    // empty expectation.
    EXPECT_EQ(win()._desired_genai_provider.value_or(""), c.provider);
    EXPECT_EQ(win()._desired_genai_model.value_or(""), c.model);
  }
}

TEST_F(SettingsFile, SaveWritesTheFiveKeysAndKeepsTheRememberedModel) {
  start_with(R"({"font-size": 13.7, "theme": "other", "verbose-llm-logs": "false",
                 "genai-selection": {"provider": "ollama", "model": "mod\u00e8le"},
                 "genai-method": "", "extra": 1})");
  // The save writes only theme, font-size, verbose-llm-logs, genai-selection and genai-method, in
  // that order. The unknown key is dropped and the unknown theme becomes flatly. 13.7 is written
  // as 13, the empty method becomes velda_generative, and the accented character goes back out as
  // an escape.
  win()._save_settings();
  // No model chosen yet (discovery offered none): the remembered choice stays in the file.
  EXPECT_EQ(corvane_test::read_file(workspace_->settings_path()),
            "{\n"
            "    \"theme\": \"flatly\",\n"
            "    \"font-size\": 13,\n"
            "    \"verbose-llm-logs\": true,\n"
            "    \"genai-selection\": \"ollama|mod\\u00e8le\",\n"
            "    \"genai-method\": \"velda_generative\"\n"
            "}");
  // Once the window has a provider and model, the saved selection is built from them as
  // provider|model instead of the remembered choice.
  win().genai_provider = "openai";
  win().genai_model = "gpt";
  win()._save_settings();
  EXPECT_NE(corvane_test::read_file(workspace_->settings_path()).find("\"openai|gpt\""),
            std::string::npos);
}

TEST_F(SettingsFile, SavedDarkThemeIsAppliedAndRewrittenAtStart) {
  // Start-up rewrites the file, and finding font-size followed by a comma shows the save layout
  // was used, since in the input font-size was the last key.
  start_with(R"({"theme": "darkly", "font-size": 14})");
  EXPECT_EQ(win().theme_var.get(), "darkly");
  EXPECT_NE(corvane_test::read_file(workspace_->settings_path()).find("\"font-size\": 14,"),
            std::string::npos);
}

TEST_F(SettingsFile, UnwritableLocationPrintsTheSaveWarning) {
  make_window();
  // A path inside a folder that does not exist makes the write fail, and the save reports it with
  // a printed warning.
  win()._config_path = workspace_->path("missing-dir/settings.json");
  testing::internal::CaptureStdout();
  win()._save_settings();
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.rfind("Warning: failed to save settings: ", 0), 0u) << printed;
}

TEST_F(SettingsFile, ConfigFolderThatCannotBeMadeFallsBackToWorkingFolder) {
  // A file where the configuration folder should be.
  corvane_test::write_file(workspace_->config_dir() + "/corvane", "not a folder");
  make_window();
  EXPECT_EQ(win()._config_path, workspace_->dir() + "/settings.json");
}

TEST_F(SettingsFile, DebugWindowTurnsVerboseOnWithoutSavedFlag) {
  // Passing true builds the debug window, which turns verbose logging on although no saved file
  // sets it.
  make_window(true);
  EXPECT_TRUE(win().verbose_llm_var.get());
}

}  // namespace
