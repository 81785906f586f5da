// What a copy of Corvane needs from its own files, checked from wherever this program lies:
// in the build tree, and (through install_moved.sh) beside the installed program of a moved
// prefix. Data, Help links and the solver are all found from the program's own place.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/paths.hpp"
#include "base/program_files.hpp"
#include "shell/help_links.hpp"
#include "tests/support/window_fixture.hpp"
#include "tests/support/x_windows.hpp"

using corvane_test::WindowTest;

namespace {

// The file a file:// address names.
std::string path_of_file_url(const std::string& url) {
  EXPECT_TRUE(url.starts_with("file:///")) << url;
  std::string path;
  for (size_t i = 7; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      path += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += url[i];
    }
  }
  return path;
}

class InstalledCopy : public WindowTest {};

TEST_F(InstalledCopy, DataLiesBesideTheProgram) {
  auto data = base::program_data_dir();
  ASSERT_TRUE(data);
  std::filesystem::path exe = base::executable_dir();
  EXPECT_TRUE(*data == (exe.parent_path() / "share/corvane").string() ||
              *data == (exe / "share/corvane").string())
      << *data;
  for (const char* item : {"icon/direrar.png", "docs/user-guide.md", "examples/README.md",
                           "examples/knapsack.mod", "examples/knapsack.dat"})
    EXPECT_TRUE(std::filesystem::is_regular_file(*data + "/" + item)) << item;
}

TEST_F(InstalledCopy, HelpLinksNameFilesThatExist) {
  for (const std::string& url : {shell::user_guide_url(), shell::examples_url()}) {
    EXPECT_EQ(url.find(' '), std::string::npos) << url;
    std::string path = path_of_file_url(url);
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << url;
    EXPECT_TRUE(path.starts_with(*base::program_data_dir())) << url;
  }
}

TEST_F(InstalledCopy, WindowShowsTheIcon) {
  EXPECT_TRUE(corvane_test::has_wm_icon(ip(), "."));
}

TEST_F(InstalledCopy, SolveRunsInTheHelperBesideTheProgram) {
  std::string examples = *base::program_data_path("examples");
  set_text(win().model_text, base::read_file(examples + "/knapsack.mod"));
  set_text(win().data_text, base::read_file(examples + "/knapsack.dat"));
  win().run_model();
  std::string out;
  ASSERT_TRUE(pump_until(
      [&] {
        out = text_of(win().output_text);
        return out.find("\nMessage: ") != std::string::npos;
      },
      30000))
      << out;
  EXPECT_NE(out.find("\nStatus: optimal\n"), std::string::npos) << out;
}

}  // namespace
