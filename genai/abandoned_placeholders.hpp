#pragma once
// Start-up cleaning of "tmp": a Generate reserves its two files empty before its method
// writes them, and a process killed in between leaves the empty pair behind.
class VUZOVU;

namespace genai_area {

// Removes the empty generated files ("gen_velda_*") in "tmp" that the session file does not
// name and no editor is bound to. Nothing is removed while the session file cannot be read.
void remove_abandoned_generated_files(VUZOVU& w);

}  // namespace genai_area
