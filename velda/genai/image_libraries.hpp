#pragma once
// The image libraries, loaded on the first conversion rather than when the program starts:
// libtiff alone brings seven more libraries, and every library bound at exec delays the
// window's first frame, while most runs never convert an image.
#include <stb_image.h>
#include <stb_image_write.h>
#include <tiffio.h>
#include <webp/demux.h>

namespace velda::genai {

struct ImageLibraries {
  // libstb: BMP and GIF in, PNG out.
  decltype(&::stbi_load_from_memory) stbi_load_from_memory;
  decltype(&::stbi_image_free) stbi_image_free;
  decltype(&::stbi_failure_reason) stbi_failure_reason;
  decltype(&::stbi_write_png_to_func) stbi_write_png_to_func;
  // libtiff
  decltype(&::TIFFOpenOptionsAlloc) TIFFOpenOptionsAlloc;
  decltype(&::TIFFOpenOptionsFree) TIFFOpenOptionsFree;
  decltype(&::TIFFOpenOptionsSetErrorHandlerExtR) TIFFOpenOptionsSetErrorHandlerExtR;
  decltype(&::TIFFOpenOptionsSetWarningHandlerExtR) TIFFOpenOptionsSetWarningHandlerExtR;
  decltype(&::TIFFClientOpenExt) TIFFClientOpenExt;
  decltype(&::TIFFClose) TIFFClose;
  decltype(&::TIFFGetField) TIFFGetField;
  decltype(&::TIFFRGBAImageOK) TIFFRGBAImageOK;
  decltype(&::TIFFReadRGBAImageOriented) TIFFReadRGBAImageOriented;
  // libwebpdemux (the header's inline openers call these with the ABI version)
  decltype(&::WebPAnimDecoderOptionsInitInternal) WebPAnimDecoderOptionsInitInternal;
  decltype(&::WebPAnimDecoderNewInternal) WebPAnimDecoderNewInternal;
  decltype(&::WebPAnimDecoderGetInfo) WebPAnimDecoderGetInfo;
  decltype(&::WebPAnimDecoderGetNext) WebPAnimDecoderGetNext;
  decltype(&::WebPAnimDecoderDelete) WebPAnimDecoderDelete;
};

// The loaded libraries, the same for every call and thread. Throws ImageDecodeError naming
// the library or function that cannot be loaded; a later call tries again.
const ImageLibraries& image_libraries();

}  // namespace velda::genai
