// The images attached to the next prompt: an ordered list of full paths without repeats,
// shown by base name in the composer's list. The files are never opened here; the GenAI
// package reads them when a request sends them.
#include <algorithm>

#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// Releases a popped-up menu's grab when it goes out of scope, also after a failure.
class GrabRelease {
 public:
  // The menu is held by reference, so the widget must outlive this guard; only its path is read
  // when the destructor runs.
  GrabRelease(tk::Interp& ip, const tk::Widget& menu) : ip_(ip), menu_(menu) {}
  ~GrabRelease() {
    // carry_on logs a failing release on the window channel instead of letting it escape the
    // destructor, which may run while an exception unwinds.
    base::carry_on(base::log::WINDOW_CHANNEL, [&] { ip_.call({"grab", "release", menu_.path()}); });
  }
  GrabRelease(const GrabRelease&) = delete;
  GrabRelease& operator=(const GrabRelease&) = delete;

 private:
  tk::Interp& ip_;
  const tk::Widget& menu_;
};

}  // namespace

// The rows are rebuilt from scratch so that row i always shows _genai_attachment_paths[i], which
// removal relies on; the panel state is refreshed even when the listbox does not exist.
void GenaiPart::_refresh_genai_attachment_list() {
  if (genai_attachment_listbox) {
    genai_attachment_listbox.call({"delete", 0, "end"});
    for (const std::string& path : _genai_attachment_paths)
      genai_attachment_listbox.call({"insert", "end", base::basename(path)});
  }
  _refresh_genai_panel_state();
}

void GenaiPart::_genai_add_images() {
  std::vector<std::string> chosen;
  try {
    // With -multiple, tk_getOpenFile returns a Tcl list of full paths, and an empty list when the
    // dialog is cancelled.
    chosen = tk::list_items(tk::Obj(shell::tk_dialog(
        *tk_, {"tk_getOpenFile", "-title", "Attach images", "-multiple", 1, "-filetypes",
               tk::Obj{tk::Obj{"Image files", "*.png *.jpg *.jpeg *.webp *.bmp *.gif *.tif *.tiff"},
                       tk::Obj{"All files", "*.*"}}})));
  } catch (const std::exception&) {
    chosen.clear();  // a failing dialog attaches nothing
  }
  // Nothing was chosen, so the list is left as it was and not redrawn.
  if (chosen.empty()) return;
  for (const std::string& path : chosen) {
    if (path.empty()) continue;
    // A path already attached is skipped. Each new path is appended before the next one is
    // checked, so a path chosen twice in one dialog is also added only once, and the earlier order
    // is kept.
    if (std::find(_genai_attachment_paths.begin(), _genai_attachment_paths.end(), path) !=
        _genai_attachment_paths.end())
      continue;
    _genai_attachment_paths.push_back(path);
  }
  _refresh_genai_attachment_list();
}

void GenaiPart::_genai_remove_selected_image() {
  if (!genai_attachment_listbox) return;
  std::vector<std::string> rows =
      tk::list_items(genai_attachment_listbox.call_obj({"curselection"}));
  if (rows.empty()) return;
  // Only the first selected row is removed; its index is also its position in the vector because
  // the rows mirror it.
  long index = std::stol(rows[0]);
  if (index >= 0 && index < static_cast<long>(_genai_attachment_paths.size()))
    _genai_attachment_paths.erase(_genai_attachment_paths.begin() + index);
  _refresh_genai_attachment_list();
}

void GenaiPart::_genai_clear_images() {
  _genai_attachment_paths.clear();
  _refresh_genai_attachment_list();
}

void GenaiPart::_on_genai_attachment_right_click(int x, int y, int x_root, int y_root) {
  if (!genai_attachment_listbox) return;
  tk::Interp& ip = *tk_;
  const tk::Widget& list = genai_attachment_listbox;
  const tk::Widget& menu = genai_attachment_menu;
  // The guard is built before the first call that can throw, so the grab is released on every way
  // out: after tk_popup, or when a stoi or Tk call fails.
  GrabRelease release(ip, menu);
  const int rows = std::stoi(list.call({"size"}));
  bool hit = false;
  // The selection is cleared first, so a click outside every row leaves nothing selected and
  // disables "Remove selected".
  list.call({"selection", "clear", 0, "end"});
  if (rows > 0) {
    // nearest returns the closest row even for a click below the last one, hence the bbox test.
    // With rows 18 px tall starting at y1 = 0, a click at y = 100 on a three-row list gives index
    // 2, whose box spans 36 to 54, so there is no hit.
    const int index = std::stoi(list.call({"nearest", y}));
    std::vector<std::string> box = tk::list_items(list.call_obj({"bbox", index}));
    // bbox gives an empty list for a row that is not visible, and then there is no hit.
    if (box.size() == 4) {
      const int x1 = std::stoi(box[0]), y1 = std::stoi(box[1]);
      const int width = std::stoi(box[2]), height = std::stoi(box[3]);
      if (y1 <= y && y <= y1 + height && x1 <= x && x <= x1 + width) {
        list.call({"selection", "set", index});
        list.call({"activate", index});
        hit = true;
      }
    }
  }
  const bool has_any = !_genai_attachment_paths.empty();
  // Remove is enabled only for a click on a row; Clear all is enabled whenever any image is
  // attached, wherever the click fell.
  menu.call({"entryconfigure", "Remove selected", "-state", hit ? "normal" : "disabled"});
  menu.call({"entryconfigure", "Clear all", "-state", has_any ? "normal" : "disabled"});
  ip.call({"tk_popup", menu.path(), x_root, y_root});
}
