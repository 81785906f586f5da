// The file list of Tk's file dialog in the active theme, through a class mixed into Tk's
// IconList: it colours each list as Tk makes it, keeps deselected names in the list's colour,
// and recolours a list that already exists.
#include "look/file_dialog_colors.hpp"

namespace look {

namespace {

// The colours live in ::corvane::file_list_colours, a list of background and name colour.
// `canvas` and `fill` are the IconList's own variables: its canvas and the colour it gives
// each name it adds.
const char* const kThemedIconList = R"tcl(
namespace eval ::corvane {}
oo::class create ::corvane::ThemedIconList {
  method Create {} {
    next
    my variable canvas fill
    if {[info exists ::corvane::file_list_colours]} {
      lassign $::corvane::file_list_colours bg fg
      $canvas configure -background $bg
      set fill $fg
    }
  }
  method DrawSelection {} {
    next
    my variable canvas fill
    foreach item [$canvas find all] {
      if {[$canvas type $item] eq "text" && "selectionText" ni [$canvas gettags $item]} {
        $canvas itemconfigure $item -fill $fill
      }
    }
  }
  method recolour {bg fg} {
    my variable canvas fill
    $canvas configure -background $bg
    set fill $fg
    my DrawSelection
  }
}
oo::define ::tk::IconList mixin ::corvane::ThemedIconList
)tcl";

void install_themed_icon_list(tk::Interp& ip) {
  if (!ip.call({"info", "commands", "::corvane::ThemedIconList"}).empty()) return;
  // Tk loads its IconList on first use; the mixin needs the class now.
  ip.call({"auto_load", "::tk::IconList"});
  ip.eval_constant(kThemedIconList);
}

}  // namespace

void theme_file_dialog_lists(tk::Interp& ip, const std::string& bg, const std::string& fg) {
  install_themed_icon_list(ip);
  ip.call({"set", "::corvane::file_list_colours", tk::Obj{bg, fg}});
  for (const std::string& list :
       tk::list_items(ip.call_obj({"info", "class", "instances", "::tk::IconList"})))
    ip.call({list, "recolour", bg, fg});
}

}  // namespace look
