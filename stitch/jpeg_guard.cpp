#include "stitch/jpeg_guard.h"

#include <jerror.h>

#include <algorithm>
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

// Warnings after which libjpeg fills the rest of a scan with made-up data.
// A premature end of file alone is not one of them: libjpeg reads ahead and
// meets the end even when only the EOI marker is missing; it is the entropy
// decoder running short of bits (JWRN_HIT_MARKER) that loses rows.
bool loses_data(int message) {
  return message == JWRN_HIT_MARKER || message == JWRN_HUFF_BAD_CODE ||
         message == JWRN_ARITH_BAD_CODE || message == JWRN_MUST_RESYNC;
}

// Rows above the iMCU row being decoded: libjpeg decodes every scan by
// iMCU rows of max_v_samp_factor blocks, whatever the scaling.
int rows_before_current_imcu_row(j_decompress_ptr info) {
  const long rows = static_cast<long>(info->input_iMCU_row) * info->max_v_samp_factor * DCTSIZE;
  return static_cast<int>(std::min<long>(rows, info->image_height));
}

void note_damage(j_common_ptr info, JpegErrorManager& manager) {
  if (manager.damage != kJpegDamageNone || !info->is_decompressor) return;
  manager.damage = manager.hit_end_of_data ? kJpegDamageCutShort : kJpegDamageCorrupt;
  manager.intact_rows = rows_before_current_imcu_row(reinterpret_cast<j_decompress_ptr>(info));
}

// Warnings are not printed: the decoder carries on. The premature end is
// remembered for the header check, a loss of data for the decoder to fail.
void note_message(j_common_ptr info, int level) {
  JpegErrorManager* manager = manager_of(info);
  if (level >= 0) return;
  manager->library.num_warnings++;
  const int message = manager->library.msg_code;
  if (message == JWRN_JPEG_EOF) manager->hit_end_of_data = true;
  if (loses_data(message)) note_damage(info, *manager);
}

void print_nothing(j_common_ptr) {}

void* allocate_with_malloc(std::size_t size) { return std::malloc(size); }
void free_with_free(void* block) { std::free(block); }

}  // namespace

jpeg_error_mgr* install_error_manager(JpegErrorManager* manager, int failure_code) {
  jpeg_error_mgr* library = jpeg_std_error(&manager->library);
  library->error_exit = exit_with_library_error;
  library->emit_message = note_message;
  library->output_message = print_nothing;
  manager->failure_code = failure_code;
  manager->code = kJpegOk;
  manager->hit_end_of_data = false;
  manager->damage = kJpegDamageNone;
  manager->intact_rows = 0;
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
