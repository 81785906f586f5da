#include "tests/genai_pkg/genai_test_support.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace genai_test {

LogCapture::LogCapture() {
  base::log::Logger& root = base::log::get("velda.genai");
  old_level_ = root.level();
  root.set_level(base::log::DEBUG);
  id_ = root.add_handler([this](const base::log::Record& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(r);
  });
}

LogCapture::~LogCapture() {
  base::log::Logger& root = base::log::get("velda.genai");
  root.remove_handler(id_);
  root.set_level(old_level_);
}

std::vector<base::log::Record> LogCapture::records() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_;
}

std::string LogCapture::all_text() const {
  std::string out;
  for (const auto& r : records()) out += r.channel + " " + r.format() + "\n";
  return out;
}

GenaiTest::GenaiTest() {
  char pattern[] = "/tmp/genai_pkg_XXXXXX";
  dir_ = ::mkdtemp(pattern);
  saved_limits_ = velda::genai::timeouts();
}

GenaiTest::~GenaiTest() {
  velda::genai::set_timeouts(saved_limits_);
  std::filesystem::remove_all(dir_);
}

velda::genai::CallOptions GenaiTest::options(const std::string& provider,
                                             const std::string& model) {
  return {.model_name = model,
          .llm_provider = provider,
          .progress = [this](const std::string& line) { lines.push_back(line); }};
}

std::string GenaiTest::all_files() const {
  std::string out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    out += text.str();
  }
  return out;
}

std::string png_bytes() {
  return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(40, '\x01');
}

std::string jpeg_bytes() {
  return std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11) + std::string(40, '\x02');
}

void write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

}  // namespace genai_test
