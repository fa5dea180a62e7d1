#include "libconvert/conversion_job.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

#include "libconvert/audio_track.h"
#include "libconvert/frame_queue.h"
#include "libconvert/media_input.h"
#include "libconvert/output_media.h"
#include "libconvert/panorama_frames.h"
#include "libconvert/source_reader.h"
#include "libconvert/video_encoder.h"
#include "stitch/panorama_source.h"

namespace convert {
namespace {

// Decoded frames the reader may run ahead: enough to ride out an uneven
// decoder, few enough to keep 4K memory modest.
constexpr std::size_t kQueuedFrames = 4;

// The encoding side of a run (frames come stitched from the reader).
struct VideoStage {
  std::unique_ptr<PanoramaFrames> panoramas;  // null without -d
  CodecContextPtr encoder;
  OutputMedia* output = nullptr;
  AVStream* stream = nullptr;
  RunControl* run = nullptr;
  PacketPtr packet;
  std::int64_t frames_encoded = 0;
};

// Sends frame (null: flush) and writes every packet the encoder returns.
Result encode(VideoStage& stage, AVFrame* frame) {
  if (avcodec_send_frame(stage.encoder.get(), frame) < 0) return Result::kEncoder;
  for (;;) {
    const int received = avcodec_receive_packet(stage.encoder.get(), stage.packet.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return Result::kOk;
    if (received < 0) return Result::kEncoder;
    stage.packet->stream_index = stage.stream->index;
    stage.run->wait_while_reporting();
    const Result written = stage.output->write_packet(stage.packet.get(), stage.encoder->time_base);
    av_packet_unref(stage.packet.get());
    if (written != Result::kOk) return written;
  }
}

Result encode_decoded(VideoStage& stage, DecodedFrame& decoded) {
  FramePtr picture = std::move(decoded.frame);
  // A source re-encoded as it is loses an odd last row or column.
  picture->width = stage.encoder->width;
  picture->height = stage.encoder->height;
  picture->pts = decoded.output_pts;
  picture->pict_type = AV_PICTURE_TYPE_NONE;
  ++stage.frames_encoded;
  return encode(stage, picture.get());
}

// Encodes until the queue ends or the run halts. The progress comes from
// the output, as the encoder's packets reach the file: the frames handed
// to the encoder are dozens ahead of them.
Result encode_queued(VideoStage& stage, FrameQueue& queue, HaltSignal& halt) {
  while (std::optional<DecodedFrame> decoded = queue.pop())
    if (const Result result = encode_decoded(stage, *decoded); result != Result::kOk) return result;
  if (halt.raised()) return Result::kOk;
  if (const Result drained = encode(stage, nullptr); drained != Result::kOk) return drained;
  return stage.output->end_stream(stage.stream);
}

VideoEncoderSetup encoder_setup(const MediaInput& input, const JobArguments& job, int width,
                                int height) {
  const AVStream* stream = input.video_stream();
  const AVCodecContext* decoder = input.video_decoder.get();
  VideoEncoderSetup setup;
  setup.width = width;
  setup.height = height;
  if (job.rate_num > 0) {
    setup.frame_rate = AVRational{job.rate_num, job.rate_den};
    setup.time_base = av_inv_q(setup.frame_rate);
  } else {
    setup.time_base = stream->time_base;
    setup.frame_rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  }
  setup.color_range = decoder->pix_fmt == AV_PIX_FMT_YUVJ420P ? AVCOL_RANGE_JPEG : decoder->color_range;
  setup.color_space = decoder->colorspace;
  setup.color_primaries = decoder->color_primaries;
  setup.color_transfer = decoder->color_trc;
  return setup;
}

// The range in the video stream's time base, and its length for progress.
ReadRange read_range(const MediaInput& input, const JobArguments& job) {
  const AVRational time_base = input.video_stream()->time_base;
  const std::int64_t start_us = input.first_timestamp_us() + job.start_us;
  ReadRange range;
  range.start_pts = av_rescale_q(start_us, AV_TIME_BASE_Q, time_base);
  if (job.duration_us != kNoTime)
    range.end_pts = av_rescale_q(start_us + job.duration_us, AV_TIME_BASE_Q, time_base);
  if (job.rate_num > 0) range.rate = AVRational{job.rate_num, job.rate_den};
  const std::int64_t media_us = input.video_length_us();
  const std::int64_t left_us = media_us > 0 ? std::max<std::int64_t>(0, media_us - job.start_us) : 0;
  range.range_us = job.duration_us == kNoTime ? left_us
                   : left_us > 0              ? std::min(job.duration_us, left_us)
                                              : job.duration_us;
  return range;
}

// The calibration given, or the one of the source's block (a video's:
// its first udta box).
stitch::CameraCalibration calibration_for(const JobArguments& job,
                                          const stitch::CameraCalibration* given) {
  if (given != nullptr) return *given;
  stitch::CameraCalibration read;
  stitch::read_camera_calibration(job.input.c_str(), stitch::CarrierKind::kMp4, read);
  return read;
}

Result prepare_video(const MediaInput& input, const JobArguments& job,
                     const stitch::CameraCalibration* given, int rotation, bool high_quality,
                     VideoStage& stage) {
  const AVCodecParameters* parameters = input.video_stream()->codecpar;
  int width = parameters->width & ~1;
  int height = parameters->height & ~1;
  if (job.dewarp) {
    const stitch::CameraCalibration calibration = calibration_for(job, given);
    if (calibration.camera_type == 0) return Result::kNotCameraFile;
    if (const Result made = PanoramaFrames::create(calibration, parameters->width,
                                                   parameters->height, rotation, job.orient,
                                                   stage.panoramas);
        made != Result::kOk)
      return made;
    width = stage.panoramas->width();
    height = stage.panoramas->height();
  }
  stage.packet.reset(av_packet_alloc());
  if (!stage.packet) return Result::kNoMemory;
  return open_video_encoder(job, high_quality, encoder_setup(input, job, width, height),
                            stage.encoder);
}

Result open_output(MediaInput& input, const JobArguments& job, VideoStage& stage,
                   AudioTrack& audio, OutputMedia& output) {
  // An output name that is taken (by the source itself, say) is refused.
  if (const Result created = output.create(job.output); created != Result::kOk) return created;
  stage.output = &output;
  stage.stream = output.add_video_stream(stage.encoder.get(), job.dewarp);
  if (stage.stream == nullptr) return Result::kNoMemory;
  // Sound that can be neither copied nor re-encoded is left out.
  if (AVStream* sound = input.audio_stream(); sound != nullptr) audio.open(sound, output);
  return output.write_header();
}

// Seeks to the key frame before the range's start; frames before it are
// decoded and dropped. A failed seek just decodes from the beginning.
void seek_to_start(MediaInput& input, const JobArguments& job) {
  if (job.start_us <= 0) return;
  const std::int64_t target = input.first_timestamp_us() + job.start_us;
  if (avformat_seek_file(input.format.get(), -1, INT64_MIN, target, target, 0) >= 0)
    avcodec_flush_buffers(input.video_decoder.get());
}

Result run_pipeline(MediaInput& input, const JobArguments& job, VideoStage& stage,
                    AudioTrack& audio, HaltSignal& halt, RunControl& run) {
  seek_to_start(input, job);
  const ReadRange range = read_range(input, job);
  const std::int64_t start_us = input.first_timestamp_us() + job.start_us;
  if (audio.active())
    audio.set_range(start_us, job.duration_us == kNoTime ? -1 : start_us + job.duration_us,
                    job.start_us == 0);
  const int width = input.video_stream()->codecpar->width;
  const int height = input.video_stream()->codecpar->height;
  stage.run = &run;
  stage.output->report_progress_to(run, range.range_us);
  FrameQueue queue(kQueuedFrames, halt);
  SourceReader reader(input, audio, queue, halt, range, width, height, stage.panoramas.get());
  std::thread reading;
  try {
    reading = std::thread([&reader] { reader.run(); });
  } catch (const std::system_error&) {
    return Result::kNoMemory;
  }
  const Result encoded = encode_queued(stage, queue, halt);
  if (encoded != Result::kOk) halt.fail();
  reading.join();
  if (halt.stopped()) return Result::kStopped;
  if (encoded != Result::kOk) return encoded;
  if (reader.result() != Result::kOk) return reader.result();
  if (stage.frames_encoded == 0)
    return reader.frames_decoded() == 0 ? Result::kDecoder : Result::kEmptyRange;
  return Result::kOk;
}

}  // namespace

Result run_conversion(const JobArguments& job, const stitch::CameraCalibration* calibration,
                      int rotation, bool high_quality, RunControl& run, int& system_error) {
  system_error = 0;
  HaltSignal halt(run);
  MediaInput input;
  if (const Result opened = open_media_input(job.input, &halt, input); opened != Result::kOk)
    return halt.stopped() ? Result::kStopped : opened;
  // Building the stitcher and opening the encoder take a while and do not
  // look at the stop: it is looked at before and after.
  if (halt.stopped()) return Result::kStopped;
  VideoStage stage;
  if (const Result prepared =
          prepare_video(input, job, calibration, rotation, high_quality, stage);
      prepared != Result::kOk)
    return prepared;
  if (halt.stopped()) return Result::kStopped;
  // The audio track writes into the output, so it goes first.
  OutputMedia output;
  AudioTrack audio;
  Result result = open_output(input, job, stage, audio, output);
  if (result == Result::kOk) result = run_pipeline(input, job, stage, audio, halt, run);
  // A report under way holds the run here too; a stop that comes before
  // the output is finished still stops it.
  if (result == Result::kOk) {
    run.wait_while_reporting();
    if (halt.stopped()) result = Result::kStopped;
  }
  if (result == Result::kOk) result = output.finish(job.dewarp);
  if (result == Result::kWrite || result == Result::kOutputCreate)
    system_error = output.system_error();
  return result;
}

}  // namespace convert
