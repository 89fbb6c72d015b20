#include "imaging/jpeg_io.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "imaging/png_io.h"
#include "tools/errors.h"
#include "tools/files.h"

namespace imaging {

namespace {

struct ErrorMgr {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

void on_error(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorMgr*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->text);
  std::longjmp(err->jump, 1);
}
// Warnings (corrupt data that libjpeg can still decode) stay quiet.
void on_message(j_common_ptr) {}
// All but one: at a premature end libjpeg fills the rest of the picture with
// grey and calls it a warning; a truncated file fails instead.
void on_emit(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    cinfo->err->msg_code = JERR_INPUT_EOF;
    (*cinfo->err->error_exit)(cinfo);
  }
  if (level < 0) ++cinfo->err->num_warnings;
}

// Decodes into pic; returns false with err->text set on failure. Only plain
// data lives in this frame, so leaving it by longjmp skips no destructor.
bool decode(const std::string& bytes, Picture& pic, ErrorMgr& err) {
  jpeg_decompress_struct cinfo;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = on_error;
  err.pub.output_message = on_message;
  err.pub.emit_message = on_emit;
  err.text[0] = '\0';
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  Mode mode;
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
      cinfo.out_color_space = JCS_GRAYSCALE;
      mode = Mode::L;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo.out_color_space = JCS_CMYK;
      mode = Mode::CMYK;
      break;
    default:
      cinfo.out_color_space = JCS_RGB;
      mode = Mode::RGB;
      break;
  }
  if (static_cast<long long>(cinfo.image_width) * cinfo.image_height > kMaxPixels) {
    std::snprintf(err.text, sizeof err.text, "picture too large (%u x %u)", cinfo.image_width, cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // Huffman coding spends at least one bit on every 8 x 8 block of the
  // largest component: a file shorter than that cannot hold the picture it
  // claims (a 304-byte file once asked for 16384 x 16384 and 780 MB).
  if (!cinfo.arith_code) {
    const unsigned long long blocks = (cinfo.image_width + 7ull) / 8 * ((cinfo.image_height + 7ull) / 8);
    if (static_cast<unsigned long long>(bytes.size()) * 8 < blocks) {
      std::snprintf(err.text, sizeof err.text, "file too short for a picture of %u x %u", cinfo.image_width,
                    cinfo.image_height);
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
  }
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != channels(mode)) {
    std::snprintf(err.text, sizeof err.text, "unexpected number of components (%d)", cinfo.output_components);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  pic.mode = mode;
  pic.width = static_cast<int>(cinfo.output_width);
  pic.height = static_cast<int>(cinfo.output_height);
  pic.data.assign(static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height) * channels(mode), 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pic.data.data() + static_cast<size_t>(cinfo.output_scanline) * pic.stride();
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  // Adobe writes its four-ink files with the inks inverted.
  const bool inverted = mode == Mode::CMYK && cinfo.saw_Adobe_marker;
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  if (inverted)
    for (uint8_t& v : pic.data) v = static_cast<uint8_t>(255 - v);
  return true;
}

}  // namespace

bool is_jpeg(const std::string& bytes) {
  return bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xD8 &&
         static_cast<uint8_t>(bytes[2]) == 0xFF;
}

Picture decode_jpeg(const std::string& bytes) {
  if (!is_jpeg(bytes)) throw tools::IOError("cannot identify image file: not a JPEG picture");
  Picture pic;
  ErrorMgr err;
  if (!decode(bytes, pic, err)) throw tools::IOError(std::string("broken JPEG file: ") + err.text);
  return pic;
}

Picture read_jpeg(const std::string& path) {
  const std::string bytes = tools::read_file(path);
  try {
    return decode_jpeg(bytes);
  } catch (tools::IOError& e) {
    e.filename = path;
    throw;
  }
}

}  // namespace imaging
