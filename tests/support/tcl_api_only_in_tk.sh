#!/bin/sh
# Fails, naming each place, when product code outside tk/ calls the Tcl/Tk C API (Tcl_..., Tk_...)
# or includes its headers: tk/ is the one layer over the toolkit. Run from the source tree's
# top folder.
# Files that may still do so, one per line, each with the reason, until the call moves into tk/
# (none today):
allowed='
'
status=0
for f in $(find base editors external find genai highlight look runs sessions shell velda \
             \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.c' \) -print | sort); do
  case "$allowed" in *"
$f
"*) continue ;; esac
  if grep -nE '\b(Tcl|Tk)_[A-Za-z]|#[ \t]*include[ \t]*[<"](tcl|tk)\.h[>"]' "$f" /dev/null; then
    status=1
  fi
done
exit $status
