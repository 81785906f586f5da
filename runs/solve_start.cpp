// Solve Model: checks the data, writes the working files and starts corvane-solver.
#include "base/error.hpp"
#include "base/paths.hpp"
#include "editors/file_binding.hpp"
#include "editors/file_text.hpp"
#include "editors/outside_changes.hpp"
#include "runs/data_checks.hpp"
#include "runs/solver_process.hpp"
#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

bool given(const std::optional<std::string>& path) {
  return path && !path->empty();
}

// The file a solve writes an editor into when it is not a working file: the path given for
// this solve, else the editor's own file; empty for neither.
std::string target_of(const std::optional<std::string>& given_path,
                      const std::optional<std::string>& bound) {
  return given(given_path) ? *given_path : bound.value_or("");
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// Writes a working file unless it already holds exactly `bytes`, and gives its status. Every
// write is flushed to the disk (the fsync), whether it replaces the file whole or writes it in
// place behind a flushed copy of its old text, and can wait behind any flush in progress (a
// rewrite of a long session file): solving the same model again needs no write at all. The
// file as the window left it is told by its status alone; another is compared byte for byte.
base::FileStatus write_working_file(const std::optional<editors::FileText>& noted,
                                    const std::string& path, const std::string& bytes) {
  const std::optional<bool> known = editors::holds_exactly_as_noted(noted, path, bytes);
  if (known == true) return *noted->status;
  // A file not readable as it stands is written: the write replaces it or reports why not.
  if (!known)
    if (const std::optional<base::FileStatus> held = editors::status_if_holding(path, bytes))
      return *held;
  return base::replace_user_file(path, bytes);
}

}  // namespace

bool RunsPart::_solver_alive() const {
  return _solver_process && _solver_process->alive();
}

void RunsPart::run_model(bool explain_after_solve,
                         const std::optional<std::string>& model_file_override,
                         const std::optional<std::string>& data_file_override) {
  if (_solver_alive()) {
    shell::tk_dialog(*tk_, {"tk_messageBox", "-title", "Solve Model", "-message",
                            "Model is already running.", "-icon", "info", "-type", "ok"});
    return;
  }
  std::string model_code = base::rstrip_newlines(window().model_text.call({"get", "1.0", "end"}));
  std::string data_code = base::rstrip_newlines(window().data_text.call({"get", "1.0", "end"}));
  std::string solver_value = window().solver.empty() ? "gurobi" : window().solver.get();
  const ShownBeforeSolve before{window().status_var.get(), window()._current_output_session_id,
                                window()._viewing_output_session_id};

  OperationPtr operation = window()._start_foreground_operation(
      {"solve", "Solve Model", "Solve: Solving model...", "Solving model...", solver_value,
       model_file_override, data_file_override, explain_after_solve});
  if (!operation) return;

  // From here on every failure is reported and finishes the operation.
  try {
    if (given(window().data_file) && base::exists(*window().data_file)) {
      // The data check runs beside the window, which keeps answering (a large data text
      // takes a noticeable time to parse); the solve goes on when its answer arrives.
      operation->job = _jobs.start(
          "data check",
          [data_code](const tk::JobContext&) { return runs::data_parse_failure(data_code); },
          [this, operation, model_code, data_code, solver_value,
           before](const std::optional<std::string>& failure) {
            // An interrupt may have ended the operation meanwhile.
            if (window()._active_operation != operation || operation->cancel_requested) return;
            _solve_after_data_check(operation, failure, model_code, data_code, solver_value,
                                    before);
          },
          [this, operation](std::exception_ptr failure) {
            if (window()._active_operation != operation || operation->cancel_requested) return;
            std::string what = "unknown failure";
            try {
              std::rethrow_exception(failure);
            } catch (const std::exception& e) {
              what = e.what();
            } catch (...) {
              // Only standard exceptions carry a text; the placeholder stands for the rest.
            }
            _abort_solve(operation, "Error starting solve: " + what);
          });
      return;
    }
  } catch (const std::exception& e) {
    _abort_solve(operation, std::string("Error starting solve: ") + e.what());
    return;
  }
  _solve_after_data_check(operation, std::nullopt, model_code, data_code, solver_value, before);
}

void RunsPart::_solve_after_data_check(const OperationPtr& operation,
                                       const std::optional<std::string>& failure,
                                       const std::string& model_code, const std::string& data_code,
                                       const std::string& solver_value,
                                       const ShownBeforeSolve& before) {
  try {
    if (failure) {
      _fail_solve(operation, "Error: Data file failed to parse: " + *failure);
      return;
    }
    std::vector<std::string> missing =
        runs::missing_data_names(runs::collect_data_names(model_code), data_code);
    if (!missing.empty()) {
      _fail_solve(operation, "Error: Data missing for: " + joined(missing));
      return;
    }

    // The editors' own files among those the solve writes: over another program's change only
    // after a question, asked now, right before the write, so that a change made while the
    // data was checked is asked about too. Cancel writes nothing and starts nothing.
    const std::vector<editors::EditorWrite> writes = {
        {&editors::MODEL_EDITOR, target_of(operation->model_file, window().model_file), model_code},
        {&editors::DATA_EDITOR, target_of(operation->data_file, window().data_file), data_code}};
    const bool go_on = editors::confirm_outside_changes(
        window(), writes, operation->explain_after_solve ? "Solve & Explain" : "Solve Model");
    // The question waited in an event loop of its own: an interrupt may have ended the solve.
    if (window()._active_operation != operation || operation->cancel_requested) return;
    if (!go_on) {
      _withdraw_solve(operation, before);
      return;
    }

    std::string model_path, data_path;
    try {
      // The same working folder as the requests' working files.
      std::string work_dir = editors::ensure_working_folder();
      model_path = editors::working_file_path(operation->model_file, window().model_file, work_dir,
                                              editors::WORKING_MODEL_NAME);
      data_path = editors::working_file_path(operation->data_file, window().data_file, work_dir,
                                             editors::WORKING_DATA_NAME);
      const base::FileStatus model_written = write_working_file(
          editors::noted_file_text(window(), editors::MODEL_EDITOR), model_path, model_code);
      const base::FileStatus data_written = write_working_file(
          editors::noted_file_text(window(), editors::DATA_EDITOR), data_path, data_code);
      // An editor's own file now holds the text solved: what the window last wrote to it.
      if (model_path == window().model_file)
        editors::note_file_text(window(), editors::MODEL_EDITOR, model_path, model_code,
                                model_written);
      if (data_path == window().data_file)
        editors::note_file_text(window(), editors::DATA_EDITOR, data_path, data_code, data_written);
    } catch (const std::exception& e) {
      _fail_solve(operation, std::string("Error saving temp files: ") + e.what());
      return;
    }
    _current_solver_choice = solver_value;
    operation->model_file = model_path;
    operation->data_file = data_path;

    std::shared_ptr<SolverProcess> process;
    try {
      process =
          SolverProcess::start(SolverProcess::helper_path(), model_path, data_path, solver_value);
      _solver_queue = process;
      _solver_process = process;
    } catch (const std::exception& e) {
      _solver_process.reset();
      _solver_queue.reset();
      _fail_solve(operation, std::string("Error starting solve: ") + e.what());
      return;
    }

    window()._set_run_menu_running(true);
    _start_run_timer();
    _watch_solver_pipe(operation, process);
    std::weak_ptr<SolverProcess> mine = process;
    tk_->after(100, [this, operation, mine] { _poll_solver(operation, mine); });
  } catch (const std::exception& e) {
    _abort_solve(operation, std::string("Error starting solve: ") + e.what());
  }
}

void RunsPart::_withdraw_solve(const OperationPtr& operation, const ShownBeforeSolve& before) {
  window()._finish_foreground_operation(operation);
  window()._discard_output_session(operation->session_id, before.current_session,
                                   before.viewing_session);
  window().status_var.set(before.status);
}

// Reports a failure before the child started: status, session block, end of the operation.
void RunsPart::_fail_solve(const OperationPtr& operation, const std::string& text) {
  try {
    window().status_var.set(text);
    window()._append_output("\n" + text + "\n", operation->session_id);
  } catch (const std::exception&) {
    window()._finish_foreground_operation(operation);
    throw;
  }
  window()._finish_foreground_operation(operation);
}
