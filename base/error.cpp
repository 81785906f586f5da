/*
 * Describes any exception for the user: a base::Error by its kind and shown(), anything else by
 * what().
 */
#include "base/error.hpp"

#include <typeinfo>

namespace base {

std::string describe(const std::exception& e) {
  if (auto* err = dynamic_cast<const Error*>(&e)) return err->kind() + ": " + err->shown();
  // A foreign exception gets the generic kind "Exception".
  return std::string("Exception: ") + e.what();
}

std::string shown(const std::exception& e) {
  if (auto* err = dynamic_cast<const Error*>(&e)) return err->shown();
  return e.what();
}

}  // namespace base
