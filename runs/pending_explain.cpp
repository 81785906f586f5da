// Least form of the explanation worker of Solve & Explain, until the GenAI requests bring the
// real one: it explains nothing and finishes the operation from a zero-delay timer, the way
// the worker hands its end back to the Tk thread.
#include "velda/velda_ide_bootstrap.hpp"

void VUZOVU::_run_feedback(const OperationPtr& operation, const Json&) {
  tk_->after(0, [this, operation] { _finish_foreground_operation(operation); });
}
