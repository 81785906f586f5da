#pragma once
// A widget handle: its Tk path name and the calls the window makes on it. Empty until built.
#include <string>
#include <vector>

#include "tk/interp.hpp"

namespace tk {

class Widget {
 public:
  Widget() = default;
  Widget(Interp& ip, std::string path) : ip_(&ip), path_(std::move(path)) {}

  bool empty() const { return ip_ == nullptr || path_.empty(); }
  explicit operator bool() const { return !empty(); }
  const std::string& path() const { return path_; }
  Interp& interp() const { return *ip_; }
  bool operator==(const Widget& o) const { return path_ == o.path_; }

  // Whether the Tk widget still exists (false for an empty handle).
  bool exists() const;
  // `path subcommand args...`
  std::string call(const std::vector<Obj>& words) const;
  Obj call_obj(const std::vector<Obj>& words) const;
  void configure(const std::vector<Obj>& options) const;
  std::string cget(const std::string& option) const;

 private:
  Interp* ip_ = nullptr;
  std::string path_;
};

// Creates a widget: `command path options...` (e.g. "ttk::frame"), returns its handle.
Widget make(Interp& ip, const std::string& command, const std::string& path,
            const std::vector<Obj>& options = {});

}  // namespace tk
