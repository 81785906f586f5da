// Export Model: compiles the editors' model and data into a standalone program and saves it.
#include "runs/export_script.hpp"

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "shell/tk_dialogs.hpp"
#include "velda/core/velda_core.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace runs {

std::string export_default_name(const std::optional<std::string>& model_file,
                                const std::string& solver_choice) {
  // Any choice other than "gurobi", an empty one included, names the file for scipy.
  std::string word = solver_choice == "gurobi" ? "gurobi" : "scipy";
  if (!model_file || model_file->empty()) return "model_" + word + ".py";
  // E.g. model file "plans/week.mod" with solver "highs" gives "week_scipy.py".
  std::string base = base::splitext(base::basename(*model_file)).first;
  return base + "_" + word + ".py";
}

std::string export_text(const std::string& program) {
  return base::rstrip_newlines(program);
}

}  // namespace runs

void RunsPart::export_model() {
  // Nothing is cleared or compiled while another operation holds the window.
  if (!window()._ensure_no_active_operation("Export model")) return;
  try {
    window()._clear_output("Export model...");
    // Tk's "end" index includes the final line feed that the text widget always keeps, so trailing
    // line feeds are dropped before the emptiness test.
    std::string model_code = base::rstrip_newlines(window().model_text.call({"get", "1.0", "end"}));
    std::string data_code = base::rstrip_newlines(window().data_text.call({"get", "1.0", "end"}));
    // A model of only white space counts as empty and stops the export before the compiler is
    // built.
    if (base::strip(model_code).empty()) {
      shell::tk_dialog(*tk_, {"tk_messageBox", "-title", "Export model", "-message",
                              "Model editor is empty.", "-icon", "warning", "-type", "ok"});
      return;
    }
    // With no solver chosen, the export compiles for gurobi.
    std::string solver_choice = window().solver.empty() ? "gurobi" : window().solver.get();

    std::string program;
    try {
      velda::core::RIRCompiler compiler;
      std::optional<std::string> data;
      // Data of only white space is passed as no data at all, not as an empty string.
      if (!base::strip(data_code).empty()) data = data_code;
      program = compiler.compile_model(model_code, data, solver_choice).program;
      // An empty program is treated as a compile failure, so no empty script is ever offered for
      // saving.
      if (program.empty()) throw base::ValueError("Compiler returned no generated code.");
    } catch (const std::exception& e) {
      std::string detail = base::describe(e);
      window()._append_output("\nExport failed:\n" + detail + "\n\n" +
                              base::trace_text(e, {"export_model", "RIRCompiler.compile_model"}) +
                              "\n");
      window().status_var.set("Error: Export failed: " + detail);
      shell::tk_dialog(*tk_, {"tk_messageBox", "-title", "Export model", "-message",
                              "Export failed:\n" + detail, "-icon", "error", "-type", "ok"});
      return;
    }

    std::string text = runs::export_text(program);
    std::string dest_path = shell::tk_dialog(
        *tk_, {"tk_getSaveFile", "-defaultextension", ".py", "-initialfile",
               runs::export_default_name(window().model_file, solver_choice), "-filetypes",
               tk::Obj{tk::Obj{"Python files", "*.py"}, tk::Obj{"All files", "*.*"}}});
    // An empty path means the dialog was cancelled: nothing is written and the status stays as it
    // was.
    if (dest_path.empty()) return;
    // A failure leaves the old file, or says that it is incomplete and where its old text is.
    base::replace_user_file(dest_path, text);
    window().status_var.set("Exported model to " + dest_path);
  } catch (const std::exception& e) {
    std::string detail = base::describe(e);
    window()._append_output("\nUnexpected export error:\n" + detail + "\n\n" +
                            base::trace_text(e, {"export_model"}) + "\n");
    window().status_var.set("Unexpected error during export: " + detail);
    shell::tk_dialog(*tk_, {"tk_messageBox", "-title", "Export model", "-message",
                            "Unexpected error:\n" + detail, "-icon", "error", "-type", "ok"});
    // This replaces the status text set a few lines earlier, so "Export failed: ..." is the one
    // left showing.
    window().status_var.set("Export failed: " + detail);
  }
}
