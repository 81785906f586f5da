#pragma once
// Start-up cleaning of "tmp": a Generate reserves its two files empty before its method
// writes them, and a process killed in between leaves the empty pair behind. Other windows
// in the same folder may hold fresh pairs, so only pairs past any Generate's time go.
class VUZOVU;

namespace genai_area {

// Removes the stale placeholders of "tmp" (see stale_placeholders) that no editor is bound
// to. Reads no file: a directory listing and a few stats.
void remove_abandoned_generated_files(VUZOVU& w);

}  // namespace genai_area
