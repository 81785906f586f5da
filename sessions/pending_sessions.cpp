// Least forms of the history's actions (context menu, New Session) so the window links.
#include "velda/velda_ide_bootstrap.hpp"

void VUZOVU::_on_request_right_click(int, int, int) {}
void VUZOVU::new_session() {}
