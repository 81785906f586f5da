#include "base/json.hpp"

#include "base/json_split.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

namespace base {
namespace {

using Members = std::vector<std::pair<const std::string, Json>>;

Members& members_of(Json& object) {
  if (object.is_null()) object = Json::object();
  return static_cast<Members&>(object.get_ref<Json::object_t&>());
}

// Builds the document from the parser's events. Each open container gathers its elements in a
// frame and becomes a value once, at its end, moved into a vector of exactly its size: no
// member is ever copied (a vector of const-keyed pairs copies every value when it grows), and
// the frames keep their buffers for the next container at the same depth.
class OrderedBuilder : public nlohmann::json_sax<Json> {
 public:
  using Member = std::pair<std::string, Json>;

  // `enclosing`: containers around the text being read, counted against kMaxJsonDepth. With
  // `keep_members`, an object at the top is left as its members, keys still movable.
  explicit OrderedBuilder(std::size_t enclosing = 0, bool keep_members = false)
      : enclosing_(enclosing), keep_members_(keep_members) {}

  Json result;
  std::vector<Member> members;

  bool null() override { return put(Json()); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
  // Copied, not moved: the parser reuses the one buffer (and its capacity) for every text.
  bool string(string_t& v) override { return put(Json(v)); }
  bool binary(binary_t& v) override { return put(Json::binary(std::move(v))); }
  bool start_object(std::size_t) override { return open(false); }
  bool key(string_t& k) override {
    frames_[depth_ - 1].key = k;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_array() override { return close(); }
  // Every fault of the text is a parse error: the parser reports a number beyond a double's
  // range as out_of_range, which the reader's callers would not expect.
  bool parse_error(std::size_t at, const std::string&,
                   const nlohmann::detail::exception& e) override {
    if (auto* pe = dynamic_cast<const nlohmann::detail::parse_error*>(&e)) throw *pe;
    std::string what = e.what();
    if (std::size_t end = what.find("] ");
        what.rfind("[json.exception.", 0) == 0 && end != std::string::npos)
      what.erase(0, end + 2);
    throw nlohmann::json::parse_error::create(101, at, what, nullptr);
  }

 private:
  // Hashes and compares members by their position, so the index holds no copy of a key.
  struct KeyAt {
    const std::vector<Member>* members;
    std::size_t operator()(std::size_t i) const {
      return std::hash<std::string>()((*members)[i].first);
    }
    bool operator()(std::size_t a, std::size_t b) const {
      return (*members)[a].first == (*members)[b].first;
    }
  };

  struct Frame {
    Frame() : index(0, KeyAt{&members}, KeyAt{&members}) {}
    bool array = false;
    std::vector<Json> items;
    std::vector<Member> members;
    std::string key;
    // Positions in `members`, kept only once an object is too large to scan for a repeat.
    std::unordered_set<std::size_t, KeyAt, KeyAt> index;
  };

  static constexpr std::size_t kScanLimit = 16;

  bool put(Json&& v) {
    if (depth_ == 0) {
      result = std::move(v);
      return true;
    }
    Frame& f = frames_[depth_ - 1];
    if (f.array) {
      f.items.push_back(std::move(v));
      return true;
    }
    // A repeated key keeps its first place and takes the last value. Small objects are
    // scanned; larger ones are indexed once they pass the scan limit.
    if (f.members.size() < kScanLimit) {
      for (Member& m : f.members)
        if (m.first == f.key) {
          m.second = std::move(v);
          return true;
        }
      f.members.emplace_back(f.key, std::move(v));
      return true;
    }
    if (f.index.empty())
      for (std::size_t i = 0; i < f.members.size(); ++i) f.index.insert(i);
    f.members.emplace_back(f.key, std::move(v));
    auto [at, fresh] = f.index.insert(f.members.size() - 1);
    if (!fresh) {
      f.members[*at].second = std::move(f.members.back().second);
      f.members.pop_back();
    }
    return true;
  }

  bool open(bool is_array) {
    if (enclosing_ + depth_ >= kMaxJsonDepth)
      throw nlohmann::json::parse_error::create(
          101, 0, "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels", nullptr);
    if (depth_ == frames_.size()) frames_.emplace_back();  // a deque: frames never move
    frames_[depth_++].array = is_array;
    return true;
  }

  bool close() {
    Frame& f = frames_[--depth_];
    Json value;
    if (depth_ == 0 && keep_members_ && !f.array) {
      members = std::move(f.members);
      f.members.clear();
      f.index.clear();
      return true;
    }
    if (f.array) {
      Json::array_t items;
      items.reserve(f.items.size());
      std::move(f.items.begin(), f.items.end(), std::back_inserter(items));
      value = Json(std::move(items));
    } else {
      value = Json::object();
      Members& members = members_of(value);
      members.reserve(f.members.size());
      for (Member& m : f.members) members.emplace_back(std::move(m.first), std::move(m.second));
    }
    f.items.clear();
    f.members.clear();
    f.index.clear();
    return put(std::move(value));
  }

  std::deque<Frame> frames_;
  std::size_t depth_ = 0;  // frames in use
  std::size_t enclosing_;
  bool keep_members_;
};

Json parse_strictly(std::string_view text) {
  OrderedBuilder builder;
  Json::sax_parse(text.begin(), text.end(), &builder);
  return std::move(builder.result);
}

// The text of members of an object, read as that object: "{" + members + "}".
class BracedMembers {
 public:
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    iterator(std::string_view inner, std::size_t at) : inner_(inner), at_(at) {}
    char operator*() const { return at_ == 0 ? '{' : at_ <= inner_.size() ? inner_[at_ - 1] : '}'; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }
    bool operator!=(const iterator& other) const { return at_ != other.at_; }

   private:
    std::string_view inner_;
    std::size_t at_;
  };

  explicit BracedMembers(std::string_view inner) : inner_(inner) {}
  iterator begin() const { return iterator(inner_, 0); }
  iterator end() const { return iterator(inner_, inner_.size() + 2); }

 private:
  std::string_view inner_;
};

// One part: a member's whole value, or a run of the members of a member's (object) value.
struct Part {
  std::string_view text;
  bool members_only;
  Json value;                                         // of a whole value
  std::vector<std::pair<std::string, Json>> members;  // of a run of members
};

// Runs fn(0) .. fn(count - 1) on up to `most` threads, this one included.
void on_threads(std::size_t count, std::size_t most, const std::function<void(std::size_t)>& fn) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) fn(i);
  };
  std::size_t threads =
      std::min<std::size_t>({count, std::max(1u, std::thread::hardware_concurrency()), most});
  std::vector<std::thread> workers;
  for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  for (std::thread& w : workers) w.join();
}

// Joins the runs of members of one object, read apart, by the usual rule: a repeated key
// keeps its first place and takes the last value.
Json join_members(std::vector<Part>& parts, std::size_t first, std::size_t last) {
  std::size_t count = 0;
  for (std::size_t p = first; p < last; ++p) count += parts[p].members.size();
  Json value = Json::object();
  Members& joined = members_of(value);
  joined.reserve(count);
  for (std::size_t p = first; p < last; ++p)
    for (auto& [k, v] : parts[p].members) joined.emplace_back(std::move(k), std::move(v));
  // Each run has its keys once; only a key found in two runs needs the rule.
  ObjectIndex index(value);
  bool repeated = false;
  for (auto& member : joined) repeated = repeated || index.find(member.first) != &member.second;
  if (!repeated) return value;
  Json unique = Json::object();
  ObjectIndex kept(unique);
  for (auto& [k, v] : joined) {
    if (Json* seen = kept.find(k))
      *seen = std::move(v);
    else
      kept.add(k, std::move(v));
  }
  return unique;
}

// Cuts the members of one object's text into runs of about `bytes` each, as parts. A run
// holds at least one member, so a member longer than a part is a part of its own.
void add_runs(const std::vector<MemberText>& runs, std::size_t bytes, std::vector<Part>& parts) {
  for (std::size_t i = 0; i < runs.size();) {
    const char* from = runs[i].key.data();
    auto end_of = [&](std::size_t m) { return runs[m].value.data() + runs[m].value.size(); };
    std::size_t j = i + 1;
    while (j < runs.size() && static_cast<std::size_t>(end_of(j) - from) <= bytes) ++j;
    parts.push_back({std::string_view(from, end_of(j - 1) - from), true, Json(), {}});
    i = j;
  }
}

// Whether the text of a part, read alone, is read as it is inside the whole text. The lexer
// takes a NUL byte for the end of its input and skips a byte order mark at its start: a part
// would stop early at "1\0junk" where the whole text goes on to the junk and fails.
bool reads_as_in_place(const Part& part) {
  if (std::memchr(part.text.data(), '\0', part.text.size())) return false;
  return part.members_only || part.text.empty() || part.text.front() != '\xEF';
}

// Reads `text` in parts when it is a large object. Nothing when it is not, or when a part
// fails: the strict reader then reads the whole text and reports the fault as usual.
std::optional<Json> parse_in_parts(std::string_view text, const JsonParts& sizes) {
  if (text.size() < sizes.from) return std::nullopt;
  std::optional<std::vector<MemberText>> top = split_object_members(text);
  if (!top) return std::nullopt;
  std::vector<std::optional<std::vector<MemberText>>> inner(top->size());
  on_threads(top->size(), sizes.threads, [&](std::size_t m) {
    if ((*top)[m].value.size() >= 2 * sizes.bytes) inner[m] = split_object_members((*top)[m].value);
  });

  std::vector<Part> parts;
  std::vector<std::pair<std::size_t, std::size_t>> parts_of_member;  // [first, last)
  for (std::size_t m = 0; m < top->size(); ++m) {
    std::size_t first = parts.size();
    if (inner[m] && !inner[m]->empty())
      add_runs(*inner[m], sizes.bytes, parts);
    else
      parts.push_back({(*top)[m].value, false, Json(), {}});
    parts_of_member.emplace_back(first, parts.size());
  }

  std::atomic<bool> failed{false};
  on_threads(parts.size(), sizes.threads, [&](std::size_t i) {
    if (failed) return;
    try {
      Part& part = parts[i];
      if (!reads_as_in_place(part)) {
        failed = true;
        return;
      }
      OrderedBuilder builder(1, part.members_only);  // inside the top-level object
      if (part.members_only)
        Json::sax_parse(BracedMembers(part.text), &builder);
      else
        Json::sax_parse(part.text.begin(), part.text.end(), &builder);
      part.value = std::move(builder.result);
      part.members = std::move(builder.members);
    } catch (const std::exception&) {
      failed = true;
    }
  });
  if (failed) return std::nullopt;

  std::vector<Json> values(top->size());
  on_threads(top->size(), sizes.threads, [&](std::size_t m) {
    auto [first, last] = parts_of_member[m];
    values[m] = parts[first].members_only ? join_members(parts, first, last)
                                          : std::move(parts[first].value);
  });
  Json result = Json::object();
  ObjectIndex top_index(result);
  for (std::size_t m = 0; m < top->size(); ++m) {
    Json key;
    try {
      key = parse_strictly((*top)[m].key);
    } catch (const std::exception&) {
      return std::nullopt;  // the strict reader reports the fault
    }
    if (!key.is_string()) return std::nullopt;
    if (Json* seen = top_index.find(key.get_ref<const std::string&>()))
      *seen = std::move(values[m]);
    else
      top_index.add(key.get_ref<const std::string&>(), std::move(values[m]));
  }
  return result;
}

// Makes room for one more member. A vector of const-keyed pairs copies every value when it
// reallocates (such a pair cannot be moved); here the values are moved and only keys copied.
void reserve_one_more(Members& members) {
  if (members.size() < members.capacity()) return;
  Members grown;
  grown.reserve(std::max<std::size_t>(8, members.size() * 2));
  for (auto& member : members) grown.emplace_back(member.first, std::move(member.second));
  members.swap(grown);
}

}  // namespace

void append_member(Json& object, std::string key, Json value) {
  Members& members = members_of(object);
  reserve_one_more(members);
  members.emplace_back(std::move(key), std::move(value));
}

ObjectIndex::ObjectIndex(Json& object) : object_(object) {
  Members& members = members_of(object_);
  std::size_t size = 16;
  while (size < members.size() * 2) size *= 2;
  slots_.assign(size, 0);
  for (std::size_t i = 0; i < members.size(); ++i) insert_position(i);
}

std::size_t ObjectIndex::slot_of(std::string_view key) const {
  const Members& members = members_of(object_);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = std::hash<std::string_view>()(key) & mask;
  while (slots_[i] != 0 && members[slots_[i] - 1].first != key) i = (i + 1) & mask;
  return i;
}

// Indexes the member at `position`; a key already indexed keeps its first member.
void ObjectIndex::insert_position(std::size_t position) {
  if ((used_ + 1) * 2 > slots_.size()) {
    std::vector<std::size_t> old = std::move(slots_);
    slots_.assign(old.size() * 2, 0);
    used_ = 0;
    for (std::size_t taken : old)
      if (taken != 0) insert_position(taken - 1);
  }
  std::size_t i = slot_of(members_of(object_)[position].first);
  if (slots_[i] != 0) return;
  slots_[i] = position + 1;
  ++used_;
}

Json* ObjectIndex::find(const std::string& key) {
  std::size_t i = slot_of(key);
  return slots_[i] == 0 ? nullptr : &members_of(object_)[slots_[i] - 1].second;
}

Json& ObjectIndex::add(const std::string& key, Json value) {
  Members& members = members_of(object_);
  reserve_one_more(members);
  members.emplace_back(key, std::move(value));
  insert_position(members.size() - 1);
  return members.back().second;
}

Json parse_json(std::string_view text) {
  return parse_json(text, JsonParts{});
}

Json parse_json(std::string_view text, const JsonParts& parts) {
  if (std::optional<Json> parsed = parse_in_parts(text, parts)) return std::move(*parsed);
  return parse_strictly(text);
}

Json parse_json_whole(std::string_view text) {
  return parse_strictly(text);
}

}  // namespace base
