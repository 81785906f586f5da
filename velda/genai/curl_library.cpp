#include "velda/genai/curl_library.hpp"

#include <dlfcn.h>

#include <string>

#include "velda/genai/http_client.hpp"

namespace velda::genai {
namespace {

constexpr const char* kLibraryName = "libcurl.so.4";

[[noreturn]] void cannot_load(const std::string& what) {
  const char* reason = dlerror();
  throw TransferFailure(TransferFailure::Other,
                        "cannot load " + what + (reason ? std::string(": ") + reason : ""));
}

template <class Fn>
void resolve(void* handle, const char* name, Fn& slot) {
  void* symbol = dlsym(handle, name);
  if (!symbol) cannot_load(std::string(name) + " from " + kLibraryName);
  slot = reinterpret_cast<Fn>(symbol);
}

CurlLibrary load() {
  // Kept open for the rest of the process: transfers may run on any thread until it ends.
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) cannot_load(kLibraryName);
  CurlLibrary lib{};
  decltype(&::curl_global_init) global_init = nullptr;
  resolve(handle, "curl_global_init", global_init);
  resolve(handle, "curl_easy_init", lib.easy_init);
  resolve(handle, "curl_easy_setopt", lib.easy_setopt);
  resolve(handle, "curl_easy_perform", lib.easy_perform);
  resolve(handle, "curl_easy_getinfo", lib.easy_getinfo);
  resolve(handle, "curl_easy_cleanup", lib.easy_cleanup);
  resolve(handle, "curl_easy_strerror", lib.easy_strerror);
  resolve(handle, "curl_slist_append", lib.slist_append);
  resolve(handle, "curl_slist_free_all", lib.slist_free_all);
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    throw TransferFailure(TransferFailure::Other, "cannot initialise libcurl");
  return lib;
}

}  // namespace

const CurlLibrary& curl_library() {
  // A throwing initialisation leaves the static unset, so the next call tries again.
  static const CurlLibrary lib = load();
  return lib;
}

}  // namespace velda::genai
