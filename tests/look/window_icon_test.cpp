// The window icon: set on the main window only, its photo image released, and the two
// messages when it cannot be set.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/program_files.hpp"
#include "look/window_icon.hpp"
#include "tests/support/window_fixture.hpp"
#include "tests/support/x_windows.hpp"

using corvane_test::WindowTest;

namespace {

// Fixture that asks the X windows helper whether a toplevel carries a window manager icon.
class WindowIcon : public WindowTest {
 protected:
  bool has_wm_icon(const std::string& toplevel) {
    return corvane_test::has_wm_icon(ip(), toplevel);
  }
};

// Calling _set_icon again must print nothing and leave the list of photo images unchanged, so the
// photo it creates is not kept. A toplevel created afterwards has no icon, so only "." gets it.
TEST_F(WindowIcon, MainWindowOnlyAndThePhotoImageIsReleased) {
  auto photos = [&] {
    std::vector<std::string> out;
    auto names = tk::list_elements(ip().call_obj({"image", "names"}));
    for (const tk::Obj& name : names.value())
      if (ip().call({"image", "type", name}) == "photo") out.push_back(name.str());
    return out;
  };
  EXPECT_TRUE(has_wm_icon("."));
  std::vector<std::string> before = photos();
  testing::internal::CaptureStdout();
  win()._set_icon();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(photos(), before);
  EXPECT_TRUE(has_wm_icon("."));

  ip().call({"toplevel", ".later"});
  EXPECT_FALSE(has_wm_icon(".later"));
}

TEST_F(WindowIcon, ShippedIconLiesInTheDataFolderBesideTheProgram) {
  auto path = base::program_data_path("icon/direrar.png");
  // program_data_path returns an optional, which is asserted before it is dereferenced.
  ASSERT_TRUE(path);
  EXPECT_TRUE(std::filesystem::is_regular_file(*path));
}

// Success returns nullopt. A missing file gives an error naming it, and an undecodable one gives
// Tk's "couldn't recognize" message. No image whose name contains "image" may be left behind.
TEST_F(WindowIcon, MissingOrUndecodableFileGivesTheSecondTrysError) {
  EXPECT_EQ(look::set_main_window_icon(ip(), *base::program_data_path("icon/direrar.png")),
            std::nullopt);

  std::string missing = workspace_->path("nothing.png");
  auto error = look::set_main_window_icon(ip(), missing);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("nothing.png"), std::string::npos) << *error;

  std::string broken = workspace_->path("direrar.png");
  corvane_test::write_file(broken, "not a picture");
  error = look::set_main_window_icon(ip(), broken);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("couldn't recognize"), std::string::npos) << *error;
  EXPECT_EQ(ip().call({"image", "names"}).find("image"), std::string::npos);
}

}  // namespace
