#pragma once
// The themed style configuration (ttk::style): theme choice and named styles.
#include <string>
#include <vector>

#include "tk/interp.hpp"

namespace tk {

class Style {
 public:
  Style() = default;
  explicit Style(Interp& ip) : ip_(&ip) {}
  bool empty() const { return ip_ == nullptr; }
  void theme_use(const std::string& name) const;
  std::string theme_use() const;
  void configure(const std::string& style, const std::vector<Obj>& options) const;
  void map(const std::string& style, const std::vector<Obj>& options) const;
  std::string lookup(const std::string& style, const std::string& option) const;
  // The layout of a style as ttk gives it (element name, then its -option value pairs).
  Obj layout(const std::string& style) const;
  void layout(const std::string& style, const Obj& layout) const;

 private:
  Interp* ip_ = nullptr;
};

}  // namespace tk
