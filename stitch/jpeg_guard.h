#pragma once
// Internal to the JPEG codec: libjpeg's error handling turned into result
// codes, and the codec's allocator. libjpeg reports fatal errors through a
// callback that must not return; ours jumps back to run_guarded, the only
// place with a setjmp, so the jump crosses libjpeg's C frames and one
// captureless step function, never a C++ object with a destructor.
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "stitch/jpeg_codec.h"

namespace stitch {

struct JpegErrorManager {
  jpeg_error_mgr library;  // first, so libjpeg's pointer is ours
  std::jmp_buf jump;
  int failure_code;      // what a libjpeg error becomes (decode or encode failure)
  int code;              // the code of the last failure
  bool hit_end_of_data;  // libjpeg ran out of bytes and made up an EOI
  // The first warning that means decoded rows are made up (kJpegDamage*),
  // and the image rows decoded from intact data before it.
  int damage;
  int intact_rows;
};

// Sets up manager and returns the pointer for the codec object's err field.
jpeg_error_mgr* install_error_manager(JpegErrorManager* manager, int failure_code);

// Ends the current guarded step with code.
[[noreturn]] void fail_jpeg_step(j_common_ptr info, int code);

// Runs step(context) and returns kJpegOk, or the code of a libjpeg failure
// inside it. The step must hold no objects with destructors.
using JpegStep = void (*)(void* context);
int run_guarded(JpegErrorManager* errors, JpegStep step, void* context);

// The codec's allocator: the caller's pair or malloc / free.
struct JpegAllocator {
  JpegAllocate allocate;
  JpegFree free;
};

// False when only one of the two functions is given.
bool make_allocator(JpegAllocate allocate, JpegFree free, JpegAllocator& allocator);

// Memory libjpeg may take for one decoder: whole-image coefficient buffers
// of progressive or multi-scan sources count against it, so an absurd frame
// size is refused instead of allocated.
inline constexpr long kJpegLibraryMemoryLimit = 1L << 30;

// Installs the APP1 capture on a decoder before its headers are read.
void install_app1_capture(j_decompress_ptr info);

}  // namespace stitch
