// The GenAI requests as far as the composer reaches them: the commands that open the
// composer, and the Generate, Ask and Solve & Explain requests, which do nothing yet.
#include "velda/velda_ide_bootstrap.hpp"

void VUZOVU::genai_generate() {
  _open_genai_panel("generate");
}

void VUZOVU::genai_feedback() {
  _open_genai_panel("ask");
}

void VUZOVU::_run_genai_generate(const PromptInput&) {}

void VUZOVU::_run_genai_feedback(const PromptInput&) {}

void VUZOVU::_genai_solve_and_explain() {}
