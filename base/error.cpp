#include "base/error.hpp"

#include <typeinfo>

namespace base {

std::string describe(const std::exception& e) {
  if (auto* err = dynamic_cast<const Error*>(&e)) return err->kind() + ": " + err->what();
  return std::string("Exception: ") + e.what();
}

}  // namespace base
