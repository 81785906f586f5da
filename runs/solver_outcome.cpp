// Decoding the solver child's message and wait status into one outcome, and its log line.
#include "runs/solver_outcome.hpp"

#include <sys/wait.h>

#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/log.hpp"

namespace runs {

namespace {

using Json = base::Json;

// Builds the value of a message from the reader's events, appending each member to its
// object without a look for a repeat.
class MessageBuilder : public nlohmann::json_sax<Json> {
 public:
  // Filled by put once the outermost value completes, when no container is left open.
  Json result;

  // Every scalar event goes through put; each handler returns true so the parser keeps going.
  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
  bool string(string_t& v) override { return put(Json(std::move(v))); }
  bool binary(binary_t& v) override { return put(Json::binary(std::move(v))); }
  bool start_object(std::size_t) override { return open(false); }
  // The key waits in the open object's frame until put pairs it with the next value and moves it
  // out.
  bool key(string_t& k) override {
    stack_.back().key = std::move(k);
    return true;
  }
  // The collected members are moved straight into the object's underlying container in arrival
  // order, skipping a keyed insert's search; a repeated key would stay twice.
  bool end_object() override {
    Frame f = std::move(stack_.back());
    stack_.pop_back();
    Json value = Json::object();
    auto& members = static_cast<Json::object_t::Container&>(value.get_ref<Json::object_t&>());
    members.reserve(f.members.size());
    for (auto& m : f.members) members.emplace_back(std::move(m.first), std::move(m.second));
    return put(std::move(value));
  }
  bool start_array(std::size_t) override { return open(true); }
  bool end_array() override {
    Frame f = std::move(stack_.back());
    stack_.pop_back();
    return put(Json(Json::array_t(std::make_move_iterator(f.items.begin()),
                                  std::make_move_iterator(f.items.end()))));
  }
  // A parse_error is rethrown as it is; any other reader exception is rewrapped as parse_error 101
  // at the byte position, so callers catch one type.
  bool parse_error(std::size_t at, const std::string&,
                   const nlohmann::detail::exception& e) override {
    if (auto* pe = dynamic_cast<const nlohmann::detail::parse_error*>(&e)) throw *pe;
    throw nlohmann::detail::parse_error::create(101, at, e.what(), nullptr);
  }

 private:
  // One frame per open container: arrays use only items, objects only members and the pending key.
  struct Frame {
    bool array = false;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;
    std::string key;
  };

  bool open(bool array) {
    // Checked before the push, so with base::kMaxJsonDepth containers already open the next one
    // throws; its position is given as 0.
    if (stack_.size() >= base::kMaxJsonDepth)
      throw nlohmann::detail::parse_error::create(
          101, 0, "nesting deeper than " + std::to_string(base::kMaxJsonDepth) + " levels",
          nullptr);
    stack_.emplace_back();
    stack_.back().array = array;
    return true;
  }
  bool put(Json&& v) {
    // An empty stack means the value is the whole document, such as a bare top-level scalar.
    if (stack_.empty()) {
      result = std::move(v);
      return true;
    }
    Frame& f = stack_.back();
    if (f.array)
      f.items.push_back(std::move(v));
    else
      f.members.emplace_back(std::move(f.key), std::move(v));
    return true;
  }

  std::vector<Frame> stack_;
};

}  // namespace

Json parse_solver_message(std::string_view body) {
  MessageBuilder builder;
  Json::sax_parse(body.begin(), body.end(), &builder);
  return std::move(builder.result);
}

std::string describe_wait_status(const std::optional<int>& status) {
  if (!status) return "not collected";
  if (WIFEXITED(*status)) return "exit " + std::to_string(WEXITSTATUS(*status));
  if (WIFSIGNALED(*status)) {
    int sig = WTERMSIG(*status);
    const char* name = strsignal(sig);
    return "signal " + std::to_string(sig) + (name ? std::string(" (") + name + ")" : "");
  }
  // A status that is neither an exit nor a signal, such as a stopped child, is printed raw.
  return "status " + std::to_string(*status);
}

SolverOutcome decode_solver_outcome(std::optional<base::Json> message,
                                    std::optional<int> wait_status, long pid) {
  SolverOutcome outcome;
  outcome.wait_status = wait_status;
  std::string kind;
  // Without a message the kind stays died and the payload null.
  if (message) {
    if (message->is_object()) {
      if (auto k = message->find("kind"); k != message->end() && k->is_string()) kind = *k;
      if (auto p = message->find("payload"); p != message->end()) outcome.payload = std::move(*p);
    }
    // A success without a payload keeps a null payload, which _handle_solver_outcome's mapping
    // check then rejects.
    if (kind == "success") {
      outcome.kind = SolverOutcome::Kind::success;
    } else {
      outcome.kind = SolverOutcome::Kind::error;
      outcome.error_text = outcome.payload.is_string() ? outcome.payload.get<std::string>()
                                                       : base::str(outcome.payload);
    }
  }
  // Logged on every call, after decoding; pid reads 0 when the caller gives none.
  auto& channel = base::log::get("corvane.runs.solver");
  std::string ended = describe_wait_status(wait_status);
  std::string child = std::to_string(pid);
  // Only a missing message warns; an error message logs at debug with its kind, empty when the
  // message carried none.
  if (!message)
    channel.warning("solver child %s ended without a message (%s)", {child, ended});
  else
    channel.debug("solver child %s reported %s (%s)", {child, kind, ended});
  return outcome;
}

}  // namespace runs
