#pragma once
#include "tk/interp.hpp"

namespace look {
// Creates the "flatly" and "darkly" ttk themes once per interpreter.
void register_themes(tk::Interp& ip);
}  // namespace look
