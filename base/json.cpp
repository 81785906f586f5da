#include "base/json.hpp"

#include "base/json_split.hpp"

#include <algorithm>
#include <atomic>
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
  // `enclosing`: containers around the text being read, counted against kMaxJsonDepth.
  explicit OrderedBuilder(std::size_t enclosing = 0) : enclosing_(enclosing) {}

  Json result;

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
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    if (auto* pe = dynamic_cast<const nlohmann::detail::parse_error*>(&e)) throw *pe;
    throw e;
  }

 private:
  using Member = std::pair<std::string, Json>;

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

// A document of this size or more, with an object at its top, is read in parts on several
// threads: a 200 MB session file spends most of its reading time allocating its values.
constexpr std::size_t kPartsFrom = std::size_t{8} << 20;
constexpr std::size_t kPartBytes = std::size_t{2} << 20;

// One part: a member's whole value, or a run of the members of a member's (object) value.
struct Part {
  std::string_view text;
  bool members_only;
  Json value;
};

// Reads `text` in parts when it is a large object. Nothing when it is not, or when a part
// fails: the strict reader then reads the whole text and reports the fault as usual.
std::optional<Json> parse_in_parts(std::string_view text) {
  if (text.size() < kPartsFrom) return std::nullopt;
  std::optional<std::vector<MemberText>> top = split_object_members(text);
  if (!top) return std::nullopt;

  std::vector<Part> parts;
  std::vector<std::pair<std::size_t, std::size_t>> parts_of_member;  // [first, last)
  for (const MemberText& member : *top) {
    std::size_t first = parts.size();
    std::optional<std::vector<MemberText>> inner;
    if (member.value.size() >= 2 * kPartBytes) inner = split_object_members(member.value);
    if (inner && !inner->empty()) {
      for (std::size_t i = 0; i < inner->size();) {
        std::size_t j = i;
        const char* from = (*inner)[i].key.data();
        while (j < inner->size() &&
               static_cast<std::size_t>((*inner)[j].value.data() - from) < kPartBytes)
          ++j;
        const MemberText& last = (*inner)[j - 1];
        parts.push_back(
            {std::string_view(from, last.value.data() + last.value.size() - from), true, Json()});
        i = j;
      }
    } else {
      parts.push_back({member.value, false, Json()});
    }
    parts_of_member.emplace_back(first, parts.size());
  }

  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    for (std::size_t i = next++; i < parts.size() && !failed; i = next++) {
      try {
        Part& part = parts[i];
        OrderedBuilder builder(1);  // inside the top-level object
        if (part.members_only)
          Json::sax_parse(BracedMembers(part.text), &builder);
        else
          Json::sax_parse(part.text.begin(), part.text.end(), &builder);
        part.value = std::move(builder.result);
      } catch (const std::exception&) {
        failed = true;
      }
    }
  };
  std::size_t threads =
      std::min<std::size_t>({parts.size(), std::max(1u, std::thread::hardware_concurrency()), 8});
  std::vector<std::thread> workers;
  for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  for (std::thread& w : workers) w.join();
  if (failed) return std::nullopt;

  // Joined in order by the usual rule: a repeated key keeps its first place and last value.
  Json result = Json::object();
  ObjectIndex top_index(result);
  for (std::size_t m = 0; m < top->size(); ++m) {
    Json key = parse_strictly((*top)[m].key);
    if (!key.is_string()) return std::nullopt;
    auto [first, last] = parts_of_member[m];
    Json value;
    if (parts[first].members_only) {
      std::size_t count = 0;
      for (std::size_t p = first; p < last; ++p) count += parts[p].value.size();
      value = Json::object();
      members_of(value).reserve(count);
      ObjectIndex index(value);
      for (std::size_t p = first; p < last; ++p)
        for (auto& [k, v] : members_of(parts[p].value)) {
          if (Json* seen = index.find(k))
            *seen = std::move(v);
          else
            index.add(k, std::move(v));
        }
    } else {
      value = std::move(parts[first].value);
    }
    if (Json* seen = top_index.find(key.get_ref<const std::string&>()))
      *seen = std::move(value);
    else
      top_index.add(key.get_ref<const std::string&>(), std::move(value));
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
  if (std::optional<Json> parsed = parse_in_parts(text)) return std::move(*parsed);
  return parse_strictly(text);
}

}  // namespace base
