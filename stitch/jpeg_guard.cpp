/*
 * Turns libjpeg's fatal errors into integer result codes. A JpegErrorManager goes through
 * install_error_manager first, and each libjpeg step then runs through run_guarded, whose setjmp
 * must be active before anything can fail. A failure, raised by libjpeg or by fail_jpeg_step,
 * stores its code in the manager and jumps back, and run_guarded returns that code.
 */
#include "stitch/jpeg_guard.h"

#include <jerror.h>

#include <cstdlib>

namespace stitch {

namespace {

JpegErrorManager* manager_of(j_common_ptr info) {
  return reinterpret_cast<JpegErrorManager*>(info->err);
}

int code_for_library_error(const JpegErrorManager& manager) {
  const int message = manager.library.msg_code;
  // Without backing store, libjpeg reports a buffer over its memory cap this way.
  if (message == JERR_OUT_OF_MEMORY || message == JERR_NO_BACKING_STORE) return kJpegErrNoMemory;
  return manager.failure_code;
}

void exit_with_library_error(j_common_ptr info) {
  JpegErrorManager* manager = manager_of(info);
  manager->code = code_for_library_error(*manager);
  std::longjmp(manager->jump, 1);
}

// Warnings (corrupt data, a premature end) are not printed: the decoder
// carries on, and the premature end is remembered for the header check.
void note_message(j_common_ptr info, int level) {
  JpegErrorManager* manager = manager_of(info);
  // libjpeg passes a negative level for warnings and zero or more for trace messages, which are
  // dropped uncounted.
  if (level >= 0) return;
  manager->library.num_warnings++;
  if (manager->library.msg_code == JWRN_JPEG_EOF) manager->hit_end_of_data = true;
}

void print_nothing(j_common_ptr) {}

void* allocate_with_malloc(std::size_t size) { return std::malloc(size); }
void free_with_free(void* block) { std::free(block); }

}  // namespace

jpeg_error_mgr* install_error_manager(JpegErrorManager* manager, int failure_code) {
  // jpeg_std_error fills in every callback, so the replacements below must come after it.
  jpeg_error_mgr* library = jpeg_std_error(&manager->library);
  library->error_exit = exit_with_library_error;
  library->emit_message = note_message;
  library->output_message = print_nothing;
  manager->failure_code = failure_code;
  manager->code = kJpegOk;
  manager->hit_end_of_data = false;
  return library;
}

void fail_jpeg_step(j_common_ptr info, int code) {
  JpegErrorManager* manager = manager_of(info);
  manager->code = code;
  std::longjmp(manager->jump, 1);
}

int run_guarded(JpegErrorManager* errors, JpegStep step, void* context) {
  // errors is not modified after setjmp, so it still holds its value when the jump lands here.
  if (setjmp(errors->jump) != 0) return errors->code;
  step(context);
  return kJpegOk;
}

bool make_allocator(JpegAllocate allocate, JpegFree free, JpegAllocator& allocator) {
  // A mixed pair would release blocks with a function that does not match their allocator;
  // allocator is left untouched on false.
  if ((allocate == nullptr) != (free == nullptr)) return false;
  allocator.allocate = allocate != nullptr ? allocate : allocate_with_malloc;
  allocator.free = free != nullptr ? free : free_with_free;
  return true;
}

}  // namespace stitch
