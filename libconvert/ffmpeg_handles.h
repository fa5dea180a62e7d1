/*
 * Pairs each FFmpeg object type with its own free function through stateless deleters, so the
 * unique_ptr aliases can be moved but not copied.
 */
#pragma once
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Owning handles for the FFmpeg objects a run holds, so every path of a
// run frees what it made.
namespace convert {

struct CodecContextDeleter {
  // The free function wants the pointer's address and nulls it; that changes only this by-value
  // parameter, and unique_ptr never calls a deleter for null.
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct InputDeleter {
  // Fits only contexts opened by avformat_open_input; a muxing context needs avformat_free_context
  // instead.
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct ScalerDeleter {
  // Unlike the other free functions here, this one takes the pointer itself.
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct ResamplerDeleter {
  void operator()(SwrContext* context) const { swr_free(&context); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerDeleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;

}  // namespace convert
