#!/bin/sh
# Fails, naming each place, when product code has a catch block with nothing in it: a catch
# handles the failure, hands it to base::carry_on / base::log_passed_over, or says in a
# comment why silence is right there. Run from the source tree's top folder.
find base editors external find genai highlight look runs sessions shell tk velda \
  \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.c' \) -print | sort |
  xargs awk '
    function report() { print FILENAME ":" start ": empty catch without a comment: " head; found = 1 }
    FNR == 1 { open = 0 }
    open {
      if ($0 ~ /^[ \t]*$/) next
      if ($0 ~ /^[ \t]*}/) report()
      open = 0
      next
    }
    /catch[ \t]*\([^)]*\)[ \t]*\{[ \t]*\}/ { start = FNR; head = $0; report(); next }
    /catch[ \t]*\([^)]*\)[ \t]*\{[ \t]*$/ { open = 1; start = FNR; head = $0 }
    END { exit found }'
