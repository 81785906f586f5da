// The two ttk themes of the window, "flatly" (light) and "darkly" (dark), built on clam.
#include "look/themes.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace look {

void register_themes(tk::Interp& ip) {
  // Runs at most once per interpreter. lsearch gives "-1" only when "flatly" is absent, and since
  // both themes are created together here, finding one means both exist. Creating a theme under a
  // name that already exists would be an error.
  if (ip.call({"lsearch", "-exact", ip.call_obj({"ttk::style", "theme", "names"}), "flatly"}) !=
      "-1")
    return;
  // Both themes inherit everything from clam and override only the root style, TButton, the
  // notebook tab padding and Sidebar.TFrame. The window's own colour table is then applied to
  // individual widgets on top of these.
  ip.eval_constant(R"tcl(
    ttk::style theme create flatly -parent clam -settings {
      ttk::style configure . -background #ffffff -foreground #212529 \
          -fieldbackground #ffffff -bordercolor #ced4da -lightcolor #ffffff \
          -darkcolor #ced4da -troughcolor #e9ecef -selectbackground #2c3e50 \
          -selectforeground #ffffff -focuscolor #2c3e50
      ttk::style configure TButton -background #2c3e50 -foreground #ffffff -padding {8 4}
      ttk::style map TButton -background {active #1e2b37 disabled #95a5a6}
      ttk::style configure TNotebook.Tab -padding {10 4}
      ttk::style configure Sidebar.TFrame -background #f8f9fa
    }
    ttk::style theme create darkly -parent clam -settings {
      ttk::style configure . -background #222222 -foreground #ffffff \
          -fieldbackground #2f2f2f -bordercolor #444444 -lightcolor #303030 \
          -darkcolor #222222 -troughcolor #303030 -selectbackground #375a7f \
          -selectforeground #ffffff -focuscolor #375a7f
      ttk::style configure TButton -background #375a7f -foreground #ffffff -padding {8 4}
      ttk::style map TButton -background {active #2b4764 disabled #444444}
      ttk::style configure TNotebook.Tab -padding {10 4}
      ttk::style configure Sidebar.TFrame -background #2b3035
    }
  )tcl");
}

}  // namespace look
