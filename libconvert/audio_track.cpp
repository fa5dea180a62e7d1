/*
 * Carries one audio stream into the output, either by copying packets or through a chain of
 * decoder, resampler, sample FIFO and AAC encoder. open chooses the way, set_range sets the
 * limits, handle takes the packets in turn and finish empties the chain. The input stream and the
 * output are borrowed, so both must outlive their use here. A null output_ turns handle and finish
 * into no-ops, and past_end_ makes handle ignore whatever follows the range.
 */
#include "libconvert/audio_track.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace convert {
namespace {

constexpr int kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000,
                             24000, 22050, 16000, 12000, 11025, 8000, 7350};
constexpr int kFallbackRate = 48000;
constexpr std::int64_t kBitRatePerChannel = 96000;

// Keeps the source's rate where AAC has it, so 44100 stays 44100, while 37800 is resampled to
// 48000.
int aac_sample_rate(int source_rate) {
  for (int rate : kAacRates)
    if (rate == source_rate) return rate;
  return kFallbackRate;
}

bool can_copy_into_mp4(AVCodecID codec) {
  // The query answers 1 for yes, 0 for no and a negative value when it cannot tell; only a clear
  // yes leads to copying.
  return avformat_query_codec(av_guess_format("mp4", nullptr, nullptr), codec,
                              FF_COMPLIANCE_NORMAL) == 1;
}

PacketPtr make_packet() { return PacketPtr(av_packet_alloc()); }

}  // namespace

AudioTrack::~AudioTrack() {
  // The FIFO is held by a raw pointer, unlike the other handles, and stays null when packets are
  // copied.
  if (fifo_ != nullptr) av_audio_fifo_free(fifo_);
}

bool AudioTrack::open(const AVStream* stream, OutputMedia& output) {
  input_ = stream;
  output_media_ = &output;
  copying_ = can_copy_into_mp4(stream->codecpar->codec_id);
  if (copying_) {
    output_ = output.add_audio_stream(stream->codecpar, stream->time_base);
    return output_ != nullptr;
  }
  if (!open_transcoder()) {
    output_ = nullptr;
    return false;
  }
  return true;
}

// The output stream is added as the very last step, so a failure in the setup before it leaves no
// stream without packets in the output.
bool AudioTrack::open_transcoder() {
  const AVCodec* decoder_codec = avcodec_find_decoder(input_->codecpar->codec_id);
  const AVCodec* encoder_codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (decoder_codec == nullptr || encoder_codec == nullptr) return false;
  decoder_.reset(avcodec_alloc_context3(decoder_codec));
  encoder_.reset(avcodec_alloc_context3(encoder_codec));
  decoded_.reset(av_frame_alloc());
  if (!decoder_ || !encoder_ || !decoded_ ||
      avcodec_parameters_to_context(decoder_.get(), input_->codecpar) < 0)
    return false;
  // Tells the decoder the unit of the packet times, which the frame timestamps tested in
  // receive_decoded_frames rely on.
  decoder_->pkt_timebase = input_->time_base;
  if (avcodec_open2(decoder_.get(), decoder_codec, nullptr) < 0) return false;

  // Mono stays mono; everything else becomes stereo, which every player
  // of AAC in MP4 plays.
  const int channels = decoder_->ch_layout.nb_channels == 1 ? 1 : 2;
  av_channel_layout_default(&encoder_->ch_layout, channels);
  encoder_->sample_rate = aac_sample_rate(decoder_->sample_rate);
  encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  encoder_->bit_rate = kBitRatePerChannel * channels;
  // One tick per sample, which lets encode_from_fifo use its sample count directly as the
  // timestamp.
  encoder_->time_base = AVRational{1, encoder_->sample_rate};
  // MP4 keeps the codec's setup data in its header, not in the packets. The flag must be set
  // before the encoder opens, so that the parameters copied from it below include that data.
  encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(encoder_.get(), encoder_codec, nullptr) < 0) return false;

  AVChannelLayout source_layout{};
  // The check returns nonzero for a valid layout. A source that names only a channel count, or
  // none, gets the default layout for at least one channel.
  if (av_channel_layout_check(&decoder_->ch_layout) != 0)
    av_channel_layout_copy(&source_layout, &decoder_->ch_layout);
  else
    av_channel_layout_default(&source_layout, std::max(1, decoder_->ch_layout.nb_channels));
  SwrContext* resampler = nullptr;
  const int made = swr_alloc_set_opts2(&resampler, &encoder_->ch_layout, encoder_->sample_fmt,
                                       encoder_->sample_rate, &source_layout,
                                       decoder_->sample_fmt, decoder_->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&source_layout);
  // Ownership passes before the checks, so the early return below frees the resampler too.
  resampler_.reset(resampler);
  if (made < 0 || swr_init(resampler) < 0) return false;
  fifo_ = av_audio_fifo_alloc(encoder_->sample_fmt, channels, encoder_->frame_size * 4);
  if (fifo_ == nullptr) return false;

  AVCodecParameters* parameters = avcodec_parameters_alloc();
  if (parameters == nullptr) return false;
  const bool described = avcodec_parameters_from_context(parameters, encoder_.get()) >= 0;
  output_ = described ? output_media_->add_audio_stream(parameters, encoder_->time_base) : nullptr;
  avcodec_parameters_free(&parameters);
  return output_ != nullptr;
}

// end_us is a position in the file, not a length, and is itself outside the range. In a time base
// of 1/48000, a start of 1500000 us becomes 72000.
void AudioTrack::set_range(std::int64_t start_us, std::int64_t end_us, bool from_origin) {
  start_pts_ = av_rescale_q(start_us, AV_TIME_BASE_Q, input_->time_base);
  end_pts_ = end_us < 0 ? INT64_MAX : av_rescale_q(end_us, AV_TIME_BASE_Q, input_->time_base);
  from_origin_ = from_origin;
}

bool AudioTrack::in_range(std::int64_t pts, std::int64_t duration) {
  if (pts >= end_pts_) {
    // Packets are expected in rising time order: the first one at or beyond the end closes the
    // track for good.
    past_end_ = true;
    return false;
  }
  // Anything that reaches past the start is kept whole. With a start of 72000 and a duration of
  // 1024, a pts of 71000 ends at 72024 and stays, while 70976 ends exactly at 72000 and goes. An
  // unknown duration of 0 counts as 1, so a packet right at the start is kept.
  return from_origin_ || pts + std::max<std::int64_t>(duration, 1) > start_pts_;
}

Result AudioTrack::handle(const AVPacket* packet) {
  if (!active() || past_end_) return Result::kOk;
  return copying_ ? copy_packet(packet) : decode_packet(packet);
}

Result AudioTrack::copy_packet(const AVPacket* packet) {
  // A packet with neither timestamp cannot be placed in the range and is dropped.
  const std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
  if (pts == AV_NOPTS_VALUE || !in_range(pts, packet->duration)) return Result::kOk;
  // The caller's packet is const, so the new times go on a second reference that shares its data.
  PacketPtr copy = make_packet();
  if (!copy || av_packet_ref(copy.get(), packet) < 0) return Result::kNoMemory;
  // A packet that overlaps the start gets a negative time: 71000 - 72000 = -1000.
  copy->pts = pts - start_pts_;
  copy->dts = packet->dts == AV_NOPTS_VALUE ? copy->pts : packet->dts - start_pts_;
  copy->stream_index = output_->index;
  copy->pos = -1;
  return output_media_->write_packet(copy.get(), input_->time_base);
}

Result AudioTrack::decode_packet(const AVPacket* packet) {
  // A damaged packet costs its few milliseconds of sound, not the run.
  if (avcodec_send_packet(decoder_.get(), packet) < 0) return Result::kOk;
  return receive_decoded_frames();
}

Result AudioTrack::receive_decoded_frames() {
  // Emptying the decoder after each packet makes room for the next one. Any negative answer ends
  // the loop, be it a need for more input, the end or an error.
  while (avcodec_receive_frame(decoder_.get(), decoded_.get()) >= 0) {
    const std::int64_t pts = decoded_->best_effort_timestamp;
    // Brought to the stream's time base, as in_range expects: 1024 samples at 48000 Hz are 1920
    // ticks of 1/90000.
    const std::int64_t duration = av_rescale_q(decoded_->nb_samples,
                                               AVRational{1, decoded_->sample_rate},
                                               input_->time_base);
    Result result = Result::kOk;
    // Unlike a copied packet, a frame without a timestamp is kept.
    if (pts == AV_NOPTS_VALUE || in_range(pts, duration))
      result = resample(decoded_->extended_data, decoded_->nb_samples);
    av_frame_unref(decoded_.get());
    if (result != Result::kOk) return result;
  }
  return Result::kOk;
}

// Converts samples (null: what the resampler still holds) into the FIFO
// and encodes the whole frames it then holds.
Result AudioTrack::resample(std::uint8_t** samples, int count) {
  // An upper bound that includes samples the resampler still holds, so one swr_convert call has
  // room for all its output.
  const int capacity = swr_get_out_samples(resampler_.get(), count);
  if (capacity < 0) return Result::kEncoder;
  if (capacity == 0) return encode_from_fifo(false);
  if (av_audio_fifo_realloc(fifo_, av_audio_fifo_size(fifo_) + capacity) < 0)
    return Result::kNoMemory;
  FramePtr converted(av_frame_alloc());
  if (!converted) return Result::kNoMemory;
  converted->format = encoder_->sample_fmt;
  converted->sample_rate = encoder_->sample_rate;
  converted->nb_samples = capacity;
  if (av_channel_layout_copy(&converted->ch_layout, &encoder_->ch_layout) < 0 ||
      av_frame_get_buffer(converted.get(), 0) < 0)
    return Result::kNoMemory;
  const int converted_count = swr_convert(resampler_.get(), converted->data, capacity,
                                          const_cast<const std::uint8_t**>(samples), count);
  if (converted_count < 0) return Result::kEncoder;
  if (av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted->data), converted_count) <
      converted_count)
    return Result::kNoMemory;
  return encode_from_fifo(false);
}

// Feeds the encoder whole frames from the FIFO (and the rest when drain).
Result AudioTrack::encode_from_fifo(bool drain) {
  const int frame_size = encoder_->frame_size;
  while (av_audio_fifo_size(fifo_) >= frame_size || (drain && av_audio_fifo_size(fifo_) > 0)) {
    FramePtr frame(av_frame_alloc());
    if (!frame) return Result::kNoMemory;
    frame->nb_samples = std::min(frame_size, av_audio_fifo_size(fifo_));
    frame->format = encoder_->sample_fmt;
    frame->sample_rate = encoder_->sample_rate;
    if (av_channel_layout_copy(&frame->ch_layout, &encoder_->ch_layout) < 0 ||
        av_frame_get_buffer(frame.get(), 0) < 0)
      return Result::kNoMemory;
    if (av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->data), frame->nb_samples) <
        frame->nb_samples)
      return Result::kEncoder;
    // Output time is the running count of samples, starting at 0, and does not use the source's
    // timestamps.
    frame->pts = samples_written_;
    samples_written_ += frame->nb_samples;
    if (const Result result = encode_frame(frame.get()); result != Result::kOk) return result;
  }
  return Result::kOk;
}

// A null frame starts the encoder's flush, after which it accepts no more frames. One frame may
// yield no packet or several, hence the loop until it asks for input or reports its end.
Result AudioTrack::encode_frame(AVFrame* frame) {
  if (avcodec_send_frame(encoder_.get(), frame) < 0) return Result::kEncoder;
  PacketPtr packet = make_packet();
  if (!packet) return Result::kNoMemory;
  for (;;) {
    const int received = avcodec_receive_packet(encoder_.get(), packet.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return Result::kOk;
    if (received < 0) return Result::kEncoder;
    packet->stream_index = output_->index;
    const Result written = output_media_->write_packet(packet.get(), encoder_->time_base);
    av_packet_unref(packet.get());
    if (written != Result::kOk) return written;
  }
}

// Stages are emptied in the order the sound flows, since each flush hands samples to the next:
// decoder, resampler, FIFO, encoder. The decoder is skipped once the range's end has been passed.
Result AudioTrack::finish() {
  if (!active()) return Result::kOk;
  if (!copying_) {
    if (!past_end_ && avcodec_send_packet(decoder_.get(), nullptr) >= 0) {
      if (const Result result = receive_decoded_frames(); result != Result::kOk) return result;
    }
    if (const Result result = resample(nullptr, 0); result != Result::kOk) return result;
    if (const Result result = encode_from_fifo(true); result != Result::kOk) return result;
    if (const Result result = encode_frame(nullptr); result != Result::kOk) return result;
  }
  // The video no longer waits for sound.
  return output_media_->end_stream(output_);
}

}  // namespace convert
