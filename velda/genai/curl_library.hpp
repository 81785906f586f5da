#pragma once
// libcurl, bound when the first transfer starts instead of when the program starts. Linked
// directly, libcurl and the TLS, Kerberos and LDAP libraries it pulls in cost the window about
// 35 ms of loading and relocation before its first frame; loaded here, that cost falls on the
// model-discovery thread.
#include <curl/curl.h>

namespace velda::genai {

// The libcurl functions the HTTP helper calls, resolved from "libcurl.so.4".
struct CurlLibrary {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
};

// Loads and initialises libcurl once per process (curl_global_init included). Throws
// TransferFailure (kind Other) naming the loader's reason when the library or one of its
// functions is missing; a later call tries again.
const CurlLibrary& curl_library();

}  // namespace velda::genai
