#include <csignal>

int corvane_main();
int main() {
  // A write past the file-size limit fails with EFBIG, which the save reports, rather than
  // ending the window and every editor's unsaved text with it.
  std::signal(SIGXFSZ, SIG_IGN);
  return corvane_main();
}
