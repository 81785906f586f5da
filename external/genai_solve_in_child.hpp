#pragma once
// The GenAI package solves generated models (Reflexion) through the solver process, as every
// solve of this program runs: CBC never runs in the window's process.

// Installs the package's solve runner once; later calls do nothing.
void install_genai_solve_in_child();
