/*
 * Opens libstb, libtiff and libwebpdemux at run time and fills an ImageLibraries table with the
 * functions it names, each found by dlsym. load() opens the three libraries in turn and resolves
 * every slot. The first library or symbol that fails throws ImageDecodeError through cannot_load.
 * image_libraries() keeps the table in a function-local static, so the work runs on the first call
 * only, and concurrent first calls wait for it as C++ static initialisation requires.
 */
#include "velda/genai/image_libraries.hpp"

#include <dlfcn.h>

#include <string>

#include "velda/genai/image_convert.hpp"

namespace velda::genai {
namespace {

// dlerror gives the text of the last dlopen or dlsym failure and may return null, in which case
// only the name is reported.
[[noreturn]] void cannot_load(const std::string& what) {
  const char* reason = dlerror();
  throw ImageDecodeError("cannot load " + what + (reason ? std::string(": ") + reason : ""));
}

// Kept open for the rest of the process: conversions may run on any worker until it ends.
void* open_library(const char* name) {
  // RTLD_NOW binds every symbol at open, so a library lacking a dependency fails here and not at a
  // later call; RTLD_LOCAL keeps its symbols out of the global namespace.
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) cannot_load(name);
  return handle;
}

// Fn is the slot's function-pointer type, taken by decltype in ImageLibraries, so each symbol is
// cast to the signature its header declares.
template <class Fn>
void resolve(void* handle, const char* library, const char* name, Fn& slot) {
  void* symbol = dlsym(handle, name);
  if (!symbol) cannot_load(std::string(name) + " from " + library);
  slot = reinterpret_cast<Fn>(symbol);
}

ImageLibraries load() {
  // Value-initialised, so every slot starts null until resolve fills it or throws.
  ImageLibraries lib{};
  const char* stb = "libstb.so.0";
  void* h = open_library(stb);
  resolve(h, stb, "stbi_load_from_memory", lib.stbi_load_from_memory);
  resolve(h, stb, "stbi_image_free", lib.stbi_image_free);
  resolve(h, stb, "stbi_failure_reason", lib.stbi_failure_reason);
  resolve(h, stb, "stbi_write_png_to_func", lib.stbi_write_png_to_func);
  const char* tiff = "libtiff.so.6";
  h = open_library(tiff);
  resolve(h, tiff, "TIFFOpenOptionsAlloc", lib.TIFFOpenOptionsAlloc);
  resolve(h, tiff, "TIFFOpenOptionsFree", lib.TIFFOpenOptionsFree);
  resolve(h, tiff, "TIFFOpenOptionsSetErrorHandlerExtR", lib.TIFFOpenOptionsSetErrorHandlerExtR);
  resolve(h, tiff, "TIFFOpenOptionsSetWarningHandlerExtR",
          lib.TIFFOpenOptionsSetWarningHandlerExtR);
  resolve(h, tiff, "TIFFClientOpenExt", lib.TIFFClientOpenExt);
  resolve(h, tiff, "TIFFClose", lib.TIFFClose);
  resolve(h, tiff, "TIFFGetField", lib.TIFFGetField);
  resolve(h, tiff, "TIFFRGBAImageOK", lib.TIFFRGBAImageOK);
  resolve(h, tiff, "TIFFReadRGBAImageOriented", lib.TIFFReadRGBAImageOriented);
  const char* demux = "libwebpdemux.so.2";
  h = open_library(demux);
  resolve(h, demux, "WebPAnimDecoderOptionsInitInternal", lib.WebPAnimDecoderOptionsInitInternal);
  resolve(h, demux, "WebPAnimDecoderNewInternal", lib.WebPAnimDecoderNewInternal);
  resolve(h, demux, "WebPAnimDecoderGetInfo", lib.WebPAnimDecoderGetInfo);
  resolve(h, demux, "WebPAnimDecoderGetNext", lib.WebPAnimDecoderGetNext);
  resolve(h, demux, "WebPAnimDecoderDelete", lib.WebPAnimDecoderDelete);
  return lib;
}

}  // namespace

const ImageLibraries& image_libraries() {
  // A throwing initialisation leaves the static unset, so the next call tries again.
  static const ImageLibraries lib = load();
  return lib;
}

}  // namespace velda::genai
