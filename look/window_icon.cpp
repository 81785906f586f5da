// The main window's icon: the PNG that ships with the program, in its data folder.
#include "look/window_icon.hpp"

#include <filesystem>
#include <iostream>

#include "base/paths.hpp"
#include "base/program_files.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace look {

namespace {

// Larger than any icon; a bigger file is not read into memory.
constexpr std::uintmax_t kMaxIconBytes = 4 * 1024 * 1024;

// Makes a photo image from `source` ("-data" bytes or "-file" path), gives it to the main
// window and releases it, also when the icon call fails. The window manager keeps a copy.
void set_icon_from(tk::Interp& ip, const tk::Obj& option, const tk::Obj& source) {
  std::string photo_image = ip.call({"image", "create", "photo", option, source});
  try {
    ip.call({"wm", "iconphoto", ".", photo_image});
  } catch (...) {
    ip.call({"image", "delete", photo_image});
    throw;
  }
  ip.call({"image", "delete", photo_image});
}

}  // namespace

std::optional<std::string> set_main_window_icon(tk::Interp& ip, const std::string& png_path) {
  try {
    if (!base::is_regular_file(png_path)) throw base::Error("FileNotFoundError", png_path);
    if (std::filesystem::file_size(png_path) > kMaxIconBytes)
      throw base::Error("ValueError", "icon file too large: " + png_path);
    set_icon_from(ip, "-data", tk::Obj::bytes(base::read_file(png_path)));
    return std::nullopt;
  } catch (const std::exception&) {
    // Tried once more from the file; that error is the one reported.
  }
  try {
    set_icon_from(ip, "-file", png_path);
    return std::nullopt;
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace look

void LookPart::_set_icon() {
  if (!PILImage.image || !PILImage.image_tk) {
    std::cout << "Pillow not installed. Cannot set application icon." << std::endl;
    return;
  }
  auto path = base::program_data_path("icon/direrar.png");
  std::optional<std::string> error =
      path ? look::set_main_window_icon(*tk_, *path)
           : std::optional<std::string>("no data folder (share/corvane) beside the program");
  if (error) std::cout << "Error loading icon: " << *error << std::endl;
}
