/*
 * Looks up libx264 through libavcodec, fills a new codec context from the job and the frame setup,
 * and opens it. When a step after the allocation fails, the unopened context stays in the caller's
 * encoder handle.
 */
#include "libconvert/video_encoder.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace convert {

std::string encoder_preset(const JobArguments& job, bool high_quality) {
  if (!job.preset.empty()) return job.preset;
  return high_quality ? "medium" : "veryfast";
}

Result open_video_encoder(const JobArguments& job, bool high_quality,
                          const VideoEncoderSetup& setup, CodecContextPtr& encoder) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (codec == nullptr) return Result::kEncoder;
  encoder.reset(avcodec_alloc_context3(codec));
  if (!encoder) return Result::kNoMemory;
  AVCodecContext* context = encoder.get();
  context->width = setup.width;
  context->height = setup.height;
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  context->time_base = setup.time_base;
  context->framerate = setup.frame_rate;
  context->sample_aspect_ratio = AVRational{1, 1};
  context->color_range = setup.color_range;
  context->colorspace = setup.color_space;
  context->color_primaries = setup.color_primaries;
  context->color_trc = setup.color_transfer;
  context->bit_rate = job.bit_rate;
  context->thread_count = job.threads;
  // Zero or a negative count keeps the codec's own number of reference frames.
  if (job.refs > 0) context->refs = job.refs;
  // Zero is a real choice here (no B-frames), so just a negative value keeps the codec's default.
  if (job.b_frames >= 0) context->max_b_frames = job.b_frames;
  context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Both are libx264's private options, hence priv_data; they must be set before avcodec_open2,
  // which applies them.
  if (av_opt_set(context->priv_data, "preset", encoder_preset(job, high_quality).c_str(), 0) < 0 ||
      av_opt_set(context->priv_data, "profile", job.profile.c_str(), 0) < 0)
    return Result::kEncoder;
  return avcodec_open2(context, codec, nullptr) < 0 ? Result::kEncoder : Result::kOk;
}

}  // namespace convert
