// reference-export: the exported program of a model as another commit's core writes it, so that
// a bench can pair this build's programs against that one's. `scripts/reference_solver.sh
// COMMIT FOLDER reference-export` builds it inside that commit's source tree; it uses only the
// compiler's long-standing call.
//
//   reference-export MODEL_PATH DATA_PATH|- SOLVER   (the program on standard output)
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "velda/core/velda_core.hpp"

namespace {

std::string read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: reference-export MODEL_PATH DATA_PATH|- SOLVER\n";
    return 2;
  }
  std::optional<std::string> data;
  if (std::string(argv[2]) != "-") data = read(argv[2]);
  try {
    std::cout << velda::core::RIRCompiler().compile_model(read(argv[1]), data, argv[3]).program;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
