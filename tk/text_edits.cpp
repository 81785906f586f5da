/*
 * Wraps a Tk text widget's command so that each call that may change the content is reported to a
 * handler after it runs. watch_text_edits puts watched_command in place of the widget's command
 * procedure and keeps the old one in a Watch. Reads go straight through. An edit is first located
 * in lines through the widget's own index and get, then run, then reported as a TextEdit.
 */
#include "tk/text_edits.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tk {

namespace {

// The widget's own command, kept so that every call can be passed on to it.
struct Watch {
  Tcl_ObjCmdProc* proc;
  ClientData data;
  Tcl_CmdDeleteProc* delete_proc;
  ClientData delete_data;
  TextEditHandler on_edit;
  bool untracked = false;  // a peer shares the text: its edits never pass here
};

int pass_on(Watch* w, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  return w->proc(w->data, interp, objc, objv);
}

// `path sub arg` through the widget's own command; the result text, or none on an error.
std::optional<std::string> query(Watch* w, Tcl_Interp* interp, Tcl_Obj* path, const char* sub,
                                 Tcl_Obj* arg) {
  Tcl_Obj* sub_obj = Tcl_NewStringObj(sub, -1);
  Tcl_IncrRefCount(sub_obj);
  Tcl_Obj* words[] = {path, sub_obj, arg};
  // Goes through the kept procedure, not the wrapped command, so locating an edit never reports
  // anything itself.
  int rc = pass_on(w, interp, 3, words);
  Tcl_DecrRefCount(sub_obj);
  std::optional<std::string> result;
  if (rc == TCL_OK) result = Tcl_GetStringResult(interp);
  // Clearing the result keeps the query's text or error out of what the real call returns.
  Tcl_ResetResult(interp);
  return result;
}

std::optional<long> line_of(Watch* w, Tcl_Interp* interp, Tcl_Obj* path, Tcl_Obj* index) {
  std::optional<std::string> at = query(w, interp, path, "index", index);
  // An index comes back as line.char, e.g. 12.4; strtol stops at the dot and gives 12.
  if (!at || at->empty() || at->find('.') == std::string::npos) return std::nullopt;
  return std::strtol(at->c_str(), nullptr, 10);
}

long line_feeds(Tcl_Obj* text) {
  int length = 0;
  const char* s = Tcl_GetStringFromObj(text, &length);
  return static_cast<long>(std::count(s, s + length, '\n'));
}

// Line feeds of the character arguments objv[from], objv[from + 2], ... (tag lists between).
long line_feeds_of_chars(int objc, Tcl_Obj* const objv[], int from) {
  long n = 0;
  // After their indices, insert and replace take chars, tagList, chars, and so on, so every second
  // word from `from` is text.
  for (int i = from; i < objc; i += 2) n += line_feeds(objv[i]);
  return n;
}

bool is_one_of(const char* word, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (std::strcmp(word, n) == 0) return true;
  return false;
}

// Subcommands that never change the content.
bool reads_only(int objc, Tcl_Obj* const objv[]) {
  const char* sub = Tcl_GetString(objv[1]);
  if (is_one_of(sub, {"bbox", "cget", "compare", "configure", "count", "debug", "dlineinfo", "dump",
                      "get", "index", "mark", "scan", "search", "see", "tag", "xview", "yview",
                      "sync", "pendingsync"}))
    return true;
  if (std::strcmp(sub, "edit") == 0 && objc >= 3)
    return is_one_of(Tcl_GetString(objv[2]),
                     {"modified", "reset", "separator", "canundo", "canredo"});
  if (std::strcmp(sub, "peer") == 0 && objc >= 3)
    return std::strcmp(Tcl_GetString(objv[2]), "names") == 0;
  return false;
}

// Locates an insert, delete or replace before it runs; none when it cannot be located.
std::optional<TextEdit> locate(Watch* w, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  const char* sub = Tcl_GetString(objv[1]);
  if (std::strcmp(sub, "insert") == 0 && objc >= 4) {
    std::optional<long> first = line_of(w, interp, objv[0], objv[2]);
    if (!first) return std::nullopt;
    // Inserting "a\nb" at 5.3 gives {5, 1, 2}: one line becomes two.
    return TextEdit{*first, 1, 1 + line_feeds_of_chars(objc, objv, 3)};
  }
  if (std::strcmp(sub, "delete") == 0 && objc == 3) {
    std::optional<long> first = line_of(w, interp, objv[0], objv[2]);
    std::optional<std::string> ch = query(w, interp, objv[0], "get", objv[2]);
    if (!first || !ch) return std::nullopt;
    // Deleting one character spans two lines only when that character is the line feed between
    // them.
    return TextEdit{*first, *ch == "\n" ? 2L : 1L, 1};
  }
  if ((std::strcmp(sub, "delete") == 0 && objc == 4) ||
      (std::strcmp(sub, "replace") == 0 && objc >= 5)) {
    std::optional<long> first = line_of(w, interp, objv[0], objv[2]);
    std::optional<long> last = line_of(w, interp, objv[0], objv[3]);
    if (!first || !last) return std::nullopt;
    long added = objc >= 5 ? line_feeds_of_chars(objc, objv, 4) : 0;
    // Deleting 3.0 to 5.2 gives {3, 3, 1}, and replacing that range with "x\ny" gives {3, 3, 2}.
    // The max keeps the count at 1 when the last index comes before the first.
    return TextEdit{*first, std::max(*last - *first + 1, 1L), 1 + added};
  }
  return std::nullopt;
}

int watched_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  auto* w = static_cast<Watch*>(data);
  if (objc < 2 || reads_only(objc, objv)) return pass_on(w, interp, objc, objv);
  // After any peer subcommand other than names, the watch stays untracked for good, and every
  // later edit is reported only in the fallback form.
  if (std::strcmp(Tcl_GetString(objv[1]), "peer") == 0) w->untracked = true;
  std::optional<TextEdit> edit;
  if (!w->untracked) edit = locate(w, interp, objc, objv);
  // The handler may run Tcl; keep the command's own result for the caller.
  int rc = pass_on(w, interp, objc, objv);
  Tcl_Obj* result = Tcl_GetObjResult(interp);
  Tcl_IncrRefCount(result);
  TextEditHandler on_edit = w->on_edit;  // the handler may delete the widget, and `w`
  // A located edit that failed changed nothing and is not reported. An edit that could not be
  // located is reported in the fallback form with its last field set, whether it succeeded or not.
  if (rc == TCL_OK || !edit) {
    TextEdit reported = edit.value_or(TextEdit{1, 1, 1, true});
    Interp::guarded([&] { on_edit(reported); });
  }
  Tcl_SetObjResult(interp, result);
  Tcl_DecrRefCount(result);
  return rc;
}

void watch_deleted(ClientData data) {
  auto* w = static_cast<Watch*>(data);
  // The widget's own cleanup runs first, then the Watch goes. The Tcl command owned the Watch.
  if (w->delete_proc) w->delete_proc(w->delete_data);
  delete w;
}

}  // namespace

void watch_text_edits(Interp& ip, const std::string& path, TextEditHandler on_edit) {
  Tcl_CmdInfo info;
  // Only a command with an object procedure can be wrapped. Any other command is refused with a
  // TclError.
  if (!Tcl_GetCommandInfo(ip.raw(), path.c_str(), &info) || !info.objProc)
    throw TclError("no text widget command \"" + path + "\"");
  auto* w = new Watch{info.objProc, info.objClientData, info.deleteProc, info.deleteData,
                      std::move(on_edit)};
  info.objProc = watched_command;
  info.objClientData = w;
  info.deleteProc = watch_deleted;
  info.deleteData = w;
  Tcl_SetCommandInfo(ip.raw(), path.c_str(), &info);
}

}  // namespace tk
