#include "base/json.hpp"

#include <unordered_map>
#include <vector>

namespace base {
namespace {

using Members = std::vector<std::pair<const std::string, Json>>;

Members& members_of(Json& object) {
  if (object.is_null()) object = Json::object();
  return static_cast<Members&>(object.get_ref<Json::object_t&>());
}

// Builds the document in place; each open object keeps an index of its keys.
class OrderedBuilder : public nlohmann::json_sax<Json> {
 public:
  Json result;

  bool null() override { return put(Json()); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
  bool string(string_t& v) override { return put(Json(std::move(v))); }
  bool binary(binary_t& v) override { return put(Json::binary(std::move(v))); }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& k) override {
    stack_.back().key = std::move(k);
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    if (auto* pe = dynamic_cast<const nlohmann::detail::parse_error*>(&e)) throw *pe;
    throw e;
  }

 private:
  struct Frame {
    Json* node;
    std::string key;
    std::unordered_map<std::string, std::size_t> index;
  };

  // Places a value in the open container (or as the document) and returns where it lives.
  Json* place(Json&& v) {
    if (stack_.empty()) {
      result = std::move(v);
      return &result;
    }
    Frame& f = stack_.back();
    if (f.node->is_array()) {
      auto& items = f.node->get_ref<Json::array_t&>();
      items.push_back(std::move(v));
      return &items.back();
    }
    Members& members = members_of(*f.node);
    auto [it, fresh] = f.index.emplace(f.key, members.size());
    if (!fresh) {
      members[it->second].second = std::move(v);
      return &members[it->second].second;
    }
    members.emplace_back(std::move(f.key), std::move(v));
    return &members.back().second;
  }
  bool put(Json&& v) {
    place(std::move(v));
    return true;
  }
  bool open(Json&& container) {
    if (stack_.size() >= kMaxJsonDepth)
      throw nlohmann::json::parse_error::create(
          101, 0, "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels", nullptr);
    stack_.push_back(Frame{place(std::move(container)), {}, {}});
    return true;
  }

  std::vector<Frame> stack_;
};

}  // namespace

void append_member(Json& object, std::string key, Json value) {
  members_of(object).emplace_back(std::move(key), std::move(value));
}

ObjectIndex::ObjectIndex(Json& object) : object_(object) {
  Members& members = members_of(object_);
  at_.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) at_.emplace(members[i].first, i);
}

Json* ObjectIndex::find(const std::string& key) {
  auto it = at_.find(key);
  return it == at_.end() ? nullptr : &members_of(object_)[it->second].second;
}

Json& ObjectIndex::add(const std::string& key, Json value) {
  Members& members = members_of(object_);
  at_.emplace(key, members.size());
  members.emplace_back(key, std::move(value));
  return members.back().second;
}

Json parse_json(std::string_view text) {
  OrderedBuilder builder;
  Json::sax_parse(text.begin(), text.end(), &builder);
  return std::move(builder.result);
}

}  // namespace base
