#pragma once
// Records that several parts of the main window hold: the running foreground operation and
// the status bar's message segment, and the artifact argument that was not given.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "tk/jobs.hpp"

// The one running foreground operation (a solve, a generation or an Ask request). Told
// apart by identity only: hold it by shared_ptr and compare pointers.
struct ForegroundOperation {
  std::string kind;
  std::string label;
  std::string session_id;
  std::optional<std::string> solver_choice;
  std::optional<std::string> model_file;
  std::optional<std::string> data_file;
  bool explain_after_solve = false;
  std::atomic<bool> cancel_requested{false};
  tk::Job job;  // the background job working for it, cancelled by an interrupt (Tk thread)
};
using OperationPtr = std::shared_ptr<ForegroundOperation>;

// What starts a foreground operation. Given by name:
// {.kind = ..., .label = ..., .header = ..., .status = ...}.
struct OperationStart {
  std::string kind{}, label{}, header{}, status{};
  std::optional<std::string> solver_choice{}, model_file{}, data_file{};
  bool explain_after_solve = false;
};

// Gives the status bar's message segment the set/get interface of a Tk string variable.
class StatusVarProxy {
 public:
  StatusVarProxy() = default;
  StatusVarProxy(std::function<void(const std::string&)> setter,
                 std::function<std::string()> getter)
      : _setter(std::move(setter)), _getter(std::move(getter)) {}
  void set(const std::string& value) const { _setter(value); }
  std::string get() const { return _getter(); }
  bool empty() const { return !_setter; }

 private:
  std::function<void(const std::string&)> _setter;
  std::function<std::string()> _getter;
};

// Marks an argument of _record_output_session_artifacts that was not given: the stored field
// is left unchanged. Equal to nothing but itself.
struct SessionArtifactUnset {
  bool operator==(const SessionArtifactUnset&) const = default;
};
inline constexpr SessionArtifactUnset SESSION_ARTIFACT_UNSET{};
using ArtifactArg = std::variant<SessionArtifactUnset, std::string>;
