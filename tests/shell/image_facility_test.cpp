/*
 * Checks the application icon against the image facility. Each test first binds the two image
 * modules itself, because the fixture builds no window in setup. When either module is missing,
 * binding prints a one-line Pillow hint, and the window opens with a notice on standard output and
 * no icon. When both are present, the icon comes from the shipped picture and nothing is printed.
 */
#include <gtest/gtest.h>

#include "tests/support/window_fixture.hpp"
#include "tests/support/x_windows.hpp"

using corvane_test::WindowTest;

namespace {

class ImageFacilityTest : public WindowTest {
 protected:
  ImageFacilityTest() { build_in_setup_ = false; }
  void TearDown() override {
    // Rebinds both modules before the fixture's own teardown, so later tests start with the icon
    // loader present again.
    bind_image_facility(true, true);
    WindowTest::TearDown();
  }
};

TEST_F(ImageFacilityTest, MissingImageLoaderPrintsHintOnceAndWindowOpensWithoutIcon) {
  // Each pair leaves out exactly one of the two modules; both cases must give the same hint,
  // notice and missing icon.
  for (auto [image, image_tk] : {std::pair{false, true}, std::pair{true, false}}) {
    testing::internal::CaptureStdout();
    bind_image_facility(image, image_tk);
    std::string hint = testing::internal::GetCapturedStdout();
    EXPECT_NE(hint.find("Pillow"), std::string::npos);
    EXPECT_EQ(std::count(hint.begin(), hint.end(), '\n'), 1);
    EXPECT_FALSE(PILImage.image);
    EXPECT_FALSE(PILImage.image_tk);
    testing::internal::CaptureStdout();
    make_window();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Pillow not installed. Cannot set application icon.\n");
    EXPECT_FALSE(corvane_test::has_wm_icon(ip(), "."));
  }
}

TEST_F(ImageFacilityTest, IconIsSetFromTheShippedPicture) {
  testing::internal::CaptureStdout();
  make_window();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(corvane_test::has_wm_icon(ip(), "."));
}

}  // namespace
