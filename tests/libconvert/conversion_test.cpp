// libconvert.so on simulated camera videos, loaded by name as the programs
// load it: what the output is (ffprobe's report, the spherical metadata, no
// calibration), how close its frames come to the scene the camera filmed,
// and how trims, rates, sound and plain re-encoding come out.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "convert_test_support.h"
#include "libconvert/frame_stitcher.h"
#include "stitch/panorama_source.h"
#include "stitch/calibration.h"
#include "stitch/carrier.h"
#include "stitch/result_codes.h"
#include "stitch/spherical.h"

namespace {

using namespace convert_test;

constexpr int kResultOk = 0;

// The options come before the file they apply to, as in an ffmpeg command line: -ss stands ahead
// of -i and the rest ahead of the output. Of the three option lists, this one alone sets -r, so
// the frame count follows from the length at 15 frames a second: two seconds give 30 frames, one
// second gives 15.
std::vector<std::string> low(const std::string& in, const std::string& out,
                             const std::string& start = "00:00:00",
                             const std::string& length = "00:00:02") {
  return {"ffmpeg", "-d", "-ss", start, "-i", in, "-t", length, "-b:v", "4096k", "-r", "15",
          "-profile:v", "main", "-preset", "veryfast", "-refs", "1", "-bf", "0", out};
}

// Without -r the output keeps the source's frame rate, which is why CameraOutput can expect 30
// frames from one second and compare r_frame_rate with the source.
std::vector<std::string> medium(const std::string& in, const std::string& out,
                                const std::string& length = "00:00:02") {
  return {"ffmpeg", "-d", "-ss", "00:00:00", "-i", in, "-t", length, "-b:v", "10000k",
          "-profile:v", "main", "-preset", "veryfast", "-refs", "2", "-bf", "1", out};
}

// No profile, preset or reference count is given here, yet CameraOutput expects the Main profile
// from these arguments as well.
std::vector<std::string> high(const std::string& in, const std::string& out,
                              const std::string& length) {
  return {"ffmpeg", "-d", "-ss", "00:00:00", "-i", in, "-t", length, "-b:v", "20000k", out};
}

// ---- The MP4's boxes --------------------------------------------------

std::uint64_t be32(const Bytes& bytes, std::size_t at) {
  // Big-endian, as MP4 stores its sizes: bytes 00 00 01 20 give 288. The high bytes are widened
  // before the shift so that a top byte of 0x80 or more cannot overflow an int. There is no bounds
  // check; the caller must have four bytes at this offset.
  return (std::uint64_t{bytes[at]} << 24) | (std::uint64_t{bytes[at + 1]} << 16) |
         (std::uint64_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// A position in the file's bytes, not a copy of them. It goes stale for whatever lies behind a
// later insertion.
struct BoxRef {
  std::size_t at;
  // Counts the 8-byte header too, so a box's content runs from at + 8 to at + size.
  std::size_t size;
  std::string type;
};

// Lists the sibling boxes in [begin, end) by hopping from size to size, without descending into
// them. Pass 0 and the file's size for the top level, or a container's content range for its
// children.
std::vector<BoxRef> children(const Bytes& file, std::size_t begin, std::size_t end) {
  std::vector<BoxRef> boxes;
  while (begin + 8 <= end) {
    const std::size_t size = static_cast<std::size_t>(be32(file, begin));
    // A size of 0 would keep the loop on the same box for ever, and MP4's special sizes 0 (to the
    // end) and 1 (64-bit size follows) are not followed. The walk ends there, or at a box that
    // overruns its parent, and returns what it has found so far.
    if (size < 8 || begin + size > end) break;
    boxes.push_back({begin, size, std::string(file.begin() + static_cast<std::ptrdiff_t>(begin + 4),
                                              file.begin() + static_cast<std::ptrdiff_t>(begin + 8))});
    begin += size;
  }
  return boxes;
}

// Returns the first match only. The children are taken to start right after the 8-byte header,
// which holds for moov, trak, mdia and udta but not for boxes with a version field in front of
// their children.
std::optional<BoxRef> child(const Bytes& file, const BoxRef& parent, const std::string& type) {
  for (const BoxRef& box : children(file, parent.at + 8, parent.at + parent.size))
    if (box.type == type) return box;
  return std::nullopt;
}

// Type of the last child of each trak, by handler ("vide", "soun").
std::map<std::string, std::string> last_trak_children(const Bytes& file) {
  std::map<std::string, std::string> last;
  for (const BoxRef& top : children(file, 0, file.size())) {
    if (top.type != "moov") continue;
    for (const BoxRef& trak : children(file, top.at + 8, top.at + top.size)) {
      if (trak.type != "trak") continue;
      const auto mdia = child(file, trak, "mdia");
      const auto hdlr = mdia ? child(file, *mdia, "hdlr") : std::nullopt;
      if (!hdlr) continue;
      // The handler type follows the 8-byte box header, 4 bytes of version and flags and 4
      // reserved bytes, hence offsets 16 to 20.
      const std::string handler(file.begin() + static_cast<std::ptrdiff_t>(hdlr->at + 16),
                                file.begin() + static_cast<std::ptrdiff_t>(hdlr->at + 20));
      // The list cannot be empty here, since an mdia was found in this trak. If two traks share a
      // handler, the later one wins.
      last[handler] = children(file, trak.at + 8, trak.at + trak.size).back().type;
    }
  }
  return last;
}

// ---- What the output is ---------------------------------------------

struct OutputCase {
  const char* source;
  int width;  // of the source; the panorama is width x width / 2
  // 1 selects the medium arguments. 2 selects the high ones and also passes 1 as the last argument
  // of synth_trans, as the scene test does.
  int quality;
};

class CameraOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(CameraOutput, IsAnEquirectangularPanoramaWithTheSourcesSound) {
  const OutputFolder folder;
  const std::string source = media(GetParam().source);
  const std::string output = folder.file("out.mp4");
  const auto arguments = GetParam().quality == 1 ? medium(source, output, "00:00:01")
                                                 : high(source, output, "00:00:01");
  // Fatal on failure, because everything below reads the output file.
  ASSERT_EQ(synth_trans(arguments, 0, GetParam().quality == 2 ? 1 : 0), kResultOk);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.mp4"}) << "no temporary file left";

  const auto video = probe_stream(output, "v:0");
  EXPECT_EQ(video.at("codec_name"), "h264");
  EXPECT_EQ(video.at("profile"), "Main");
  EXPECT_EQ(probe_number(video, "width"), GetParam().width);
  EXPECT_EQ(probe_number(video, "width"), 2 * probe_number(video, "height"));
  const auto source_video = probe_stream(source, "v:0");
  const double frame = 1.0 / 30;
  // The container's duration may be off by one frame at 30 a second, plus a millisecond for
  // rounding.
  EXPECT_NEAR(probe_number(video, "duration"), 1.0, frame + 1e-3);
  EXPECT_EQ(probe_number(video, "nb_frames"), 30);
  EXPECT_EQ(video.at("r_frame_rate"), source_video.at("r_frame_rate"));

  const auto audio = probe_stream(output, "a:0");
  ASSERT_FALSE(audio.empty()) << "the sound is kept";
  EXPECT_EQ(audio.at("codec_name"), "aac");
  EXPECT_NEAR(probe_number(audio, "duration"), 1.0, 0.05);

  const std::string report =
      command_output("ffprobe -v error -show_streams -select_streams v:0 " + quoted(output));
  EXPECT_NE(report.find("side_data_type=Spherical Mapping"), std::string::npos) << report;
  EXPECT_NE(report.find("projection=equirectangular"), std::string::npos) << report;

  EXPECT_EQ(stitch::is_spherical_video(output.c_str()), 1);
  const int camera_type = stitch::get_camera_type(output.c_str());
  EXPECT_NE(camera_type, 1);
  EXPECT_NE(camera_type, 2);
  const Bytes bytes = read_bytes(output);
  EXPECT_FALSE(contains(bytes, stitch::kCalibrationMarker)) << "a panorama is no camera file";
  EXPECT_FALSE(contains(bytes, "NVCL")) << "the source's udta is not copied";
  const auto last = last_trak_children(bytes);
  EXPECT_EQ(last.at("vide"), "uuid") << "the spherical box closes the video trak";
  EXPECT_NE(last.at("soun"), "uuid");
}

INSTANTIATE_TEST_SUITE_P(
    BothCameras, CameraOutput,
    testing::Values(OutputCase{"dual_640x320.mp4", 640, 1},
                    OutputCase{"single_still_1280x720.mp4", 1280, 2}),
    [](const testing::TestParamInfo<OutputCase>& test) {
      // GoogleTest accepts only letters, digits and underscores in a test name, so the dot of the
      // file name must go: "dual_640x320.mp4" becomes "dual". Two cases with the same prefix would
      // clash.
      const std::string source = test.param.source;
      return source.substr(0, source.find('_'));
    });

// ---- Against the scene ------------------------------------------------

struct SceneCase {
  const char* name;  // NAME.mp4 with NAME_truth.ppm and NAME_mask.pgm
  // In degrees; handed both to the whole conversion and to the bare stitcher, so that the two
  // results can be compared.
  int rotation;
  int source_width;
  int source_height;
  // The single-lens map ends at the lens curve's last sample (95 degrees);
  // the camera records a little beyond, which the mask counts as covered.
  double max_polar_degrees = 180;
};

// The mask without the rows beyond max_polar_degrees from the top pole.
Netpbm within_polar_angle(Netpbm mask, double max_polar_degrees) {
  // Rows are cleared rather than cut, so the mask keeps the size of the truth image. In a mask of
  // 640 rows each row is 0.28 degrees; a limit of 94 keeps rows 0 to 334 and clears the rest. The
  // default of 180 clears nothing.
  for (int row = 0; row < mask.height; ++row)
    if (row * 180.0 / mask.height > max_polar_degrees)
      std::fill_n(mask.samples.begin() + static_cast<std::ptrdiff_t>(row) * mask.width, mask.width,
                  std::uint8_t{0});
  return mask;
}

class AgainstTheScene : public testing::TestWithParam<SceneCase> {};

// The stitcher alone on the source's own decoded frame: what the panorama
// is before the output's H.264 coding.
Psnr stitched_before_encoding(const SceneCase& scene, const Netpbm& truth, const Netpbm& mask) {
  const std::string source = media(std::string(scene.name) + ".mp4");
  stitch::CameraCalibration calibration;
  // The checks in this helper are EXPECT because ASSERT needs a function returning void.
  EXPECT_TRUE(
      stitch::read_camera_calibration(source.c_str(), stitch::CarrierKind::kMp4, calibration));
  std::unique_ptr<convert::FrameStitcher> stitcher;
  EXPECT_EQ(convert::FrameStitcher::create(calibration, scene.source_width, scene.source_height,
                                           scene.rotation, stitcher),
            convert::FrameStitcher::Status::kOk);
  // The failure is already recorded above; returning zeros only avoids a null dereference.
  if (!stitcher) return {0, 0};
  // Frame 15 is also the one the test decodes from the output, which keeps the source's rate, so
  // both figures describe the same moment.
  const Yuv420Frame frame = decode_frame(source, scene.source_width, scene.source_height, 15);
  Bytes panorama(stitch::yuv420_size(stitcher->output_width(), stitcher->output_height()));
  // The planes are packed without padding: luma rows are as long as the picture is wide, chroma
  // rows half that, 1280 and 640 for a 1280-pixel source.
  const stitch::Yuv420View view{frame.y(), frame.u(), frame.v(), scene.source_width,
                                scene.source_width / 2, scene.source_width / 2};
  EXPECT_TRUE(stitcher->stitch(
      view, stitch::packed_yuv420(panorama.data(), stitcher->output_width(), stitcher->output_height())));
  return luma_psnr(panorama.data(), truth, mask);
}

TEST_P(AgainstTheScene, HighQualityOutputMatchesTheScene) {
  const SceneCase& scene = GetParam();
  const OutputFolder folder;
  const std::string output = folder.file("out.mp4");
  ASSERT_EQ(synth_trans(high(media(std::string(scene.name) + ".mp4"), output, "00:00:01"),
                        scene.rotation, 1),
            kResultOk);
  const Netpbm truth = read_netpbm(media(std::string(scene.name) + "_truth.ppm"));
  const Netpbm mask = within_polar_angle(read_netpbm(media(std::string(scene.name) + "_mask.pgm")),
                                         scene.max_polar_degrees);
  const Yuv420Frame frame = decode_frame(output, truth.width, truth.height, 15);
  const Psnr psnr = luma_psnr(frame.y(), truth, mask);
  // The same comparison with the picture displaced by one column, as a measure of how sensitive
  // the scene is.
  const Psnr shifted = luma_psnr(frame.y(), truth, mask, 1);
  const Psnr before = stitched_before_encoding(scene, truth, mask);
  std::printf("%s at %d degrees: luma PSNR %.2f dB over %ld covered pixels "
              "(%.2f dB before encoding, %.2f dB one column off)\n",
              scene.name, scene.rotation, psnr.decibels, psnr.pixels, before.decibels,
              shifted.decibels);
  RecordProperty("psnr_db", std::to_string(psnr.decibels));
  RecordProperty("psnr_before_encoding_db", std::to_string(before.decibels));
  // Guards against a nearly empty mask, over which a good figure would mean little. For a 1280x640
  // truth image more than 204,800 pixels must count.
  EXPECT_GT(psnr.pixels, static_cast<long>(truth.width) * truth.height / 4);
  // With a peak of 255, 36 dB is a root mean square error of about 4 levels.
  EXPECT_GE(psnr.decibels, 36.0);
  EXPECT_GE(before.decibels, psnr.decibels - 0.5) << "encoding adds error, never removes it";
  // 3 dB is about twice the squared error. In a flat scene a shift would cost nothing, and the
  // threshold above would then say nothing about geometry.
  EXPECT_GT(psnr.decibels - shifted.decibels, 3.0) << "the scene must show a misplaced pixel";
}

// The middle case is the one with a turned camera. The last stops at 94 degrees, one short of
// where the lens curve ends.
INSTANTIATE_TEST_SUITE_P(
    HeldEachWay, AgainstTheScene,
    testing::Values(SceneCase{"dual_still_1280x640", 0, 1280, 640},
                    SceneCase{"dual_still_90_640x320", 90, 640, 320},
                    SceneCase{"single_still_1280x720", 0, 1280, 720, 94}),
    [](const testing::TestParamInfo<SceneCase>& test) { return std::string(test.param.name); });

// ---- Trims, rates, sound, plain re-encoding ---------------------------

TEST(Conversion, TrimsToTheRangeAtTheOutputRate) {
  const OutputFolder folder;
  const std::string source = media("dual_640x320.mp4");
  const std::string whole = folder.file("whole.mp4");
  const std::string second = folder.file("second.mp4");
  ASSERT_EQ(synth_trans(low(source, whole)), kResultOk);
  ASSERT_EQ(synth_trans(low(source, second, "00:00:01", "00:00:01")), kResultOk);

  const auto video = probe_stream(second, "v:0");
  EXPECT_EQ(video.at("r_frame_rate"), "15/1");
  EXPECT_EQ(probe_number(video, "nb_frames"), 15);
  EXPECT_NEAR(probe_number(video, "duration"), 1.0, 1.0 / 15 + 1e-3);
  EXPECT_EQ(probe_number(probe_stream(whole, "v:0"), "nb_frames"), 30);
  const auto audio = probe_stream(second, "a:0");
  ASSERT_FALSE(audio.empty());
  EXPECT_NEAR(probe_number(audio, "duration"), 1.0, 0.05);

  // The scene turns 20 degrees a second: the trimmed run's first frame is
  // the whole run's frame at one second, not its first.
  const Yuv420Frame first = decode_frame(second, 640, 320, 0);
  // At 15 frames a second, frame 15 is the one at 1 s.
  const Yuv420Frame at_one_second = decode_frame(whole, 640, 320, 15);
  const Yuv420Frame at_start = decode_frame(whole, 640, 320, 0);
  // Mean absolute luma difference per pixel. Only the first frame's size is read, so both must
  // have the same dimensions.
  const auto difference = [](const Yuv420Frame& a, const Yuv420Frame& b) {
    double sum = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(a.width) * a.height; ++i)
      sum += std::abs(static_cast<int>(a.y()[i]) - static_cast<int>(b.y()[i]));
    return sum / (static_cast<double>(a.width) * a.height);
  };
  const double near = difference(first, at_one_second);
  const double far = difference(first, at_start);
  std::printf("mean luma difference %.2f from the frame at 1 s, %.2f from the first\n", near, far);
  // A ratio, because the two files are encoded separately and even matching frames differ a
  // little: with 2 levels near, far must exceed 6.
  EXPECT_GT(far, 3 * near);
}

// The inverse of be32, overwriting four bytes in place: 288 becomes 00 00 01 20. Bits above the
// 32nd are dropped.
void put_be32(Bytes& bytes, std::size_t at, std::uint64_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A camera video in a MOV with PCM sound, which MP4 cannot carry: the
// remuxed file gets the camera's calibration box back into its moov/udta.
std::string pcm_camera_video(const OutputFolder& folder) {
  const std::string source = media("dual_640x320.mp4");
  const std::string remuxed = folder.file("pcm.mov");
  int status = -1;
  command_output("ffmpeg -nostdin -v error -y -i " + quoted(source) +
                     " -map 0 -c:v copy -c:a pcm_s16le -f mov " + quoted(remuxed),
                 &status);
  EXPECT_EQ(status, 0);
  stitch::ByteBuffer user_data;
  EXPECT_EQ(stitch::read_mp4_user_data(source.c_str(), user_data), stitch::kReadOk);
  const Bytes calibration(user_data.bytes.get(), user_data.bytes.get() + user_data.length);
  Bytes mov = read_bytes(remuxed);
  // ffmpeg's MOV muxer by default writes moov after the media data. Growing it there moves no
  // samples, so the chunk offsets stored inside it remain correct.
  const BoxRef moov = children(mov, 0, mov.size()).back();
  EXPECT_EQ(moov.type, "moov");
  const std::optional<BoxRef> udta = child(mov, moov, "udta");
  EXPECT_TRUE(udta) << "ffmpeg's own udta comes first";
  // The insertion below relies on moov ending the file; otherwise the file is returned as ffmpeg
  // wrote it.
  if (!udta || moov.at + moov.size != mov.size()) return remuxed;
  // Both enclosing boxes must grow by the inserted length, or a reader would lose its place: with
  // 100 bytes added, a moov of 5000 becomes 5100 and a udta of 90 becomes 190.
  put_be32(mov, moov.at, moov.size + calibration.size());
  put_be32(mov, udta->at, udta->size + calibration.size());
  // udta->size still holds the old size, since put_be32 changed only the bytes. The new boxes
  // therefore land right behind udta's existing content.
  mov.insert(mov.begin() + static_cast<std::ptrdiff_t>(udta->at + udta->size), calibration.begin(),
             calibration.end());
  write_bytes(remuxed, mov);
  // Confirms that the patched file is recognised as a camera video before a test relies on it.
  EXPECT_EQ(stitch::get_camera_type(remuxed.c_str()), 2);
  return remuxed;
}

TEST(Conversion, ReencodesSoundThatMp4CannotCarry) {
  const OutputFolder folder;
  const std::string source = pcm_camera_video(folder);
  // Makes sure the input really holds PCM; with AAC in it the test would pass without any
  // re-encoding.
  ASSERT_EQ(probe_stream(source, "a:0").at("codec_name"), "pcm_s16le");
  const std::string output = folder.file("out.mp4");
  ASSERT_EQ(synth_trans(medium(source, output)), kResultOk);
  const auto audio = probe_stream(output, "a:0");
  ASSERT_FALSE(audio.empty());
  EXPECT_EQ(audio.at("codec_name"), "aac");
  EXPECT_EQ(probe_number(audio, "sample_rate"), 48000);
  EXPECT_NEAR(probe_number(audio, "duration"), 2.0, 0.05);
  // The sound itself survives: a 440 Hz tone has 880 zero crossings a second.
  const std::string pcm = command_output("ffmpeg -nostdin -v error -i " + quoted(output) +
                                         " -ss 0.5 -t 1 -f s16le -ac 1 -");
  int crossings = 0;
  // Two bytes a sample in mono. Starting at 2 gives each sample a predecessor, and the bound skips
  // an odd trailing byte.
  for (std::size_t i = 2; i + 1 < pcm.size(); i += 2) {
    const auto sample = [&](std::size_t at) {
      // char may be signed, so each byte goes through uint8_t before joining: 9C FF makes 0xFF9C,
      // which is -100 as int16_t.
      return static_cast<std::int16_t>(static_cast<std::uint8_t>(pcm[at]) | (static_cast<std::uint8_t>(pcm[at + 1]) << 8));
    };
    // Zero counts as positive, so -5, 0, 5 is one crossing, not two.
    if ((sample(i - 2) < 0) != (sample(i) < 0)) ++crossings;
  }
  // The margin of 20 crossings allows about 10 Hz either way.
  EXPECT_NEAR(crossings, 880, 20);
}

TEST(Conversion, WithoutDewarpReencodesTheFramesAsTheyAre) {
  const OutputFolder folder;
  const std::string output = folder.file("plain.mp4");
  // This list lacks the -d that the others carry, and has no -t or -r, so size, length and frame
  // count must come out unchanged.
  ASSERT_EQ(synth_trans({"ffmpeg", "-i", media("plain_320x160.mp4"), "-b:v", "1000k", output}),
            kResultOk);
  const auto video = probe_stream(output, "v:0");
  EXPECT_EQ(video.at("profile"), "Main");
  EXPECT_EQ(probe_number(video, "width"), 320);
  EXPECT_EQ(probe_number(video, "height"), 160);
  EXPECT_EQ(probe_number(video, "nb_frames"), 25);
  EXPECT_EQ(stitch::is_spherical_video(output.c_str()), 0);
  const std::string report =
      command_output("ffprobe -v error -show_streams -select_streams v:0 " + quoted(output));
  EXPECT_EQ(report.find("Spherical Mapping"), std::string::npos);
}

}  // namespace
