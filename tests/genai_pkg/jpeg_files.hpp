#pragma once
// JPEG files as libjpeg writes them (baseline or progressive, colour or grey, with or without
// restart markers), over a picture with detail in every block, and the places of their scans,
// for the tests of files that end without their end marker.
// jpeglib.h needs FILE and size_t declared before it.
#include <stdio.h>

#include <jpeglib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace jpeg_files {

struct Coding {
  bool progressive = false;
  int components = 3;    // 3: colour, subsampled 2x2 in chroma; 1: grey
  int restart_rows = 0;  // a restart marker every this many MCU rows, 0 for none
};

inline std::string written(int width, int height, const Coding& coding) {
  jpeg_compress_struct c;
  jpeg_error_mgr errors;
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = coding.components;
  c.in_color_space = coding.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  if (coding.progressive) jpeg_simple_progression(&c);
  c.restart_in_rows = coding.restart_rows;
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(size_t(width) * coding.components);
  while (c.next_scanline < c.image_height) {
    const unsigned y = c.next_scanline;
    for (size_t i = 0; i < row.size(); ++i)
      row[i] = static_cast<unsigned char>((i * 7 + y * 13 + (i * y) % 29) & 0xFF);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string bytes(reinterpret_cast<char*>(out), size);
  std::free(out);
  return bytes;
}

// Where each SOS marker of `jpeg` begins.
inline std::vector<size_t> scan_starts(const std::string& jpeg) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == '\xff' && jpeg[i + 1] == '\xda') at.push_back(i);
  return at;
}

}  // namespace jpeg_files
