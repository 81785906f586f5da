#!/bin/sh
# Fails, naming each include, when an include runs up the layering: velda/core, velda/genai,
# tk/ and base/ include no window folder, and editors/ and highlight/ include nothing of shell/
# or genai/. Run from the source tree's top folder.
window='shell|editors|sessions|runs|highlight|genai|find|look|external'
status=0
if grep -rnE "#[ \t]*include[ \t]*\"($window)/|#[ \t]*include[ \t]*\"velda/[a-z_]+\.hpp\"" \
     velda/core velda/genai tk base; then
  status=1
fi
if grep -rnE '#[ \t]*include[ \t]*"(shell|genai)/' editors highlight; then
  status=1
fi
exit $status
