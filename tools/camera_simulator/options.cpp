/*
 * Turns the command line into a SimulatorOptions, or into a message saying what is wrong with it.
 * parse_options walks the arguments from left to right, and small helpers convert and range-check
 * the text of numbers, sizes and angles. Rules that join several options, such as default sizes
 * and frame shapes, wait until the walk is over, so the order of the options does not matter to
 * them. The seam entries come last, read from a file or generated from a count. Apart from that
 * seam file, nothing is opened here.
 */
#include "options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "lens_optics.h"

namespace camera_sim {
namespace {

constexpr int kMaxSide = 8192;
// Frames and scenes of up to 32 megapixels: the renderer keeps a direction
// per pixel.
constexpr long long kMaxPixels = 8192LL * 4096;
// Bounds both the count given to --seam and the number of entries in a --seam-file.
constexpr int kMaxSeamEntries = 50;

// The defaults and limits quoted in this text are written by hand, not taken from the code. A
// change to a range or default in parse_options or in the option structures has to be repeated
// here.
const char kUsage[] =
    R"(Usage: nivaro-camera-sim --kind single|dual --media photo|video --output FILE [options]
       nivaro-camera-sim --kind single|dual --probe [options] < DIRECTIONS
       nivaro-camera-sim --kind single|dual --media panorama --output FILE.ppm [options]

Renders what a qualified camera records: a fisheye photo (JPEG) or video
(H.264 MP4) of an equirectangular scene, carrying the camera's enciphered
calibration block (JPEG: MakerNote of the first APP1 Exif segment; MP4:
moov/udta). Every pixel shows the scene in the direction the lens model
gives it, so a correct stitcher recovers the scene. A dual-lens camera's
lens 1 looks forward and lens 2 backward; a single-lens camera looks up.

Frame:
  --size WxH              frame size (up to 8192 a side, 32 megapixels);
                          defaults: single-lens 1440x1080,
                          dual-lens photo 3840x1920, dual-lens video 1920x960
                          (dual-lens frames are twice as wide as high)
  --duration SECONDS      video length (default 2)
  --fps N                 video frame rate (default 30)
  --first-timestamp SECONDS
                          timestamp of the video's first frame (default 0),
                          as editors and some cameras write it
  --quality Q             JPEG quality 1..100 (default 92)
  --crf N                 H.264 constant rate factor 0..51 (default 20)
  --qp N                  H.264 fixed quantiser 0..51 instead, every frame
                          coded on its own: a still scene then decodes to
                          the same picture in every frame
  --audio                 give the video a 440 Hz sound track
  --bt709                 encode the video's colours with the BT.709 matrix
                          and declare it (default: undeclared BT.601)
  --orientation DEG       how the camera was held: 0 (default), 180 (upside
                          down), 90 or 270 (sideways: a dual-lens camera's
                          lens 1 looks down or up, a single-lens camera's
                          lens looks forward); the converter's stitcher at
                          the same orientation makes the scene upright again
  --pose YAW,PITCH,ROLL   how far the camera is turned after --orientation,
                          in degrees (any finite values, default 0,0,0): the
                          converter at the same orientation, turning the
                          panorama by the same three angles (yaw to the
                          right, pitch up, roll clockwise, roll first),
                          makes the scene upright again; the scene truth and
                          coverage mask stay those of the upright scene
  --lens-geometry viewer|converter
                          whose reading of the calibration the picture
                          follows (default viewer): the viewer's single-lens
                          circle is 10 reference pixels inside the recorded
                          one; the converter takes the recorded circle, crops
                          240 reference columns and rounds dual-lens radii

Scene:
  --scene synthetic|smooth|texture|FILE
                          synthetic: hue codes the longitude, lightness the
                          latitude, with lines every 10 and 30 degrees and a
                          1-degree checker (default); smooth: the colour code
                          alone; texture: the colour code with a smooth
                          1.5-degree ripple (sharp enough to show a pixel's
                          misplacement, smooth enough for bilinear sampling);
                          FILE: an equirectangular image or video, read with
                          ffmpeg (a video plays along)
  --scene-size WxH        size a scene file is decoded at (default 4096x2048)
  --scene-motion DEG      degrees per second the scene turns in a video
                          (default 0)

Single-lens calibration (pixels of a 1920x1080 reference frame):
  --centre X,Y            lens centre (default 960,540)
  --radius R              image-circle radius (default 540)

Dual-lens calibration (pixels of a 1920-wide dual-fisheye frame):
  --fov DEG               field of view of each lens (default 200)
  --curve 0|1|2           lens curve selector (default 1)
  --lens1 X,Y,R           lens 1 centre and radius (default 479.6,480.8,470)
  --lens2 X,Y,R           lens 2 centre within its half and radius
                          (default 481.3,479.4,469)
  --scale-base B          radial scale base (default 1)
  --seam N                N regular seam control entries, 2..50 (default 0)
  --seam-warp DEG         how far those entries move lens 2 (default 0.4)
  --seam-file FILE        seam control entries, one per line:
                          AX0 AY0 AX1 AY1 BX0 BY0 BX1 BY1 (1920x960 pixels)

Calibration block (for testing readers; defaults make a correct block):
  --camera-type-value N   tag-5 value to record (default: 1 or 2)
  --omit-record TAG       leave out record 1, 3, 5 or 7 (may repeat)
  --lens-record-size N    tag-7 length, zero-padded or cut (1..60000)
  --text TEXT             tag-3 text (default NIVARO-SIM-0001)
  --exif-placement first|after-jfif|after-dqt|none
                          where the photo's APP1 Exif segment goes
  --no-block              carry no calibration block at all

Ground truth:
  --probe                 write no file; read lines "LENS POL LON" from
                          standard input (LENS 1 or 2, angles in radians in
                          that lens's frame: POL from its axis, LON around it
                          with y downward) and print "X Y R G B": the frame
                          position where the camera records that direction
                          and the scene colour it records there

  --media panorama        write no camera file: the scene as the 2:1
                          panorama of --size (binary PPM), pixel (c, r) at
                          longitude (c - W/2) * 360/W degrees and latitude
                          90 - r * 180/H degrees, as the stitcher lays it out
  --frame-size WxH        the camera frame for --coverage (default: --size
                          for dual-lens cameras, 1440x1080 for single-lens)
  --coverage FILE.pgm     with --media panorama: 255 where a lens records the
                          direction 2 pixels and 1 degree inside its image,
                          else 0

Environment:
  NIVARO_CALIBRATION_KEY  the 16-character AES-128 key of calibration blocks
                          (default 2718281828459045)

Exit status: 0 done, 1 failed, 2 usage error.
)";

// Accepts a decimal number only if it fills the text to its end, so "12x" fails. The test for
// empty text is needed because strtol then returns 0 with end at the terminator, which looks like
// a good parse. A number too long for strtol comes back as the largest or smallest long and fails
// the range test. value is left alone on failure.
bool parse_int(const std::string& text, int low, int high, int& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || parsed < low || parsed > high) return false;
  value = static_cast<int>(parsed);
  return true;
}

bool parse_double(const std::string& text, double low, double high, double& value) {
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  // The isfinite test has to stay beside the range test: "nan" compares false with both limits and
  // would pass them. It also refuses "inf" and numbers that overflow, such as 1e400.
  if (text.empty() || *end != '\0' || !std::isfinite(parsed) || parsed < low || parsed > high)
    return false;
  value = parsed;
  return true;
}

// Splits at commas and succeeds only with exactly count numbers. An empty item, as in "1,,2",
// fails in parse_double. values is cleared first and may hold some of the numbers after a failure,
// so callers use it only on success.
bool parse_floats(const std::string& text, std::vector<float>& values, std::size_t count) {
  std::stringstream stream(text);
  std::string item;
  values.clear();
  while (std::getline(stream, item, ',')) {
    double value = 0;
    if (!parse_double(item, -1e6, 1e6, value)) return false;
    values.push_back(static_cast<float>(value));
  }
  return values.size() == count;
}

// Three comma-separated finite numbers, nothing else.
bool parse_pose(const std::string& text, PoseAngles& angles) {
  double values[3] = {};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    // The third number takes all the remaining text, so in "1,2,3,4" it is "3,4", which
    // parse_double refuses. A missing comma shows up as npos before substr is called.
    const std::size_t comma = i < 2 ? text.find(',', start) : text.size();
    if (comma == std::string::npos ||
        !parse_double(text.substr(start, comma - start), -1e300, 1e300, values[i]))
      return false;
    start = comma + 1;
  }
  // Written only after all three numbers have parsed, so a bad pose leaves the angles unchanged.
  angles = {values[0], values[1], values[2]};
  return true;
}

// Splits at the first x, so "1920x1080x2" fails on its second half. The area test multiplies in
// long long: 8192x4096 just passes and 8192x8192 fails. width and height may already be
// overwritten when this returns false.
bool parse_size(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  return x != std::string::npos && parse_int(text.substr(0, x), 2, kMaxSide, width) &&
         parse_int(text.substr(x + 1), 2, kMaxSide, height) &&
         static_cast<long long>(width) * height <= kMaxPixels;
}

// Entries whose A lines are meridians between 30 and 90 degrees from lens
// 2's axis, evenly spread, and whose B lines are turned, tilted and scaled
// a little: a gentle warp that stays one-to-one.
void regular_seam(int count, double warp_degrees, CalibrationValues& values) {
  // The entries are in pixels of a 1920x960 map, so one pixel spans pi/960 radians both ways. x_of
  // puts longitude -pi at 0 and longitude 0 at 960. y_of counts downward from pi: 30 degrees from
  // the axis lands at 800 and 90 degrees at 480.
  const double per_pixel = static_cast<double>(static_cast<float>(kPi / 960.0));
  const auto x_of = [&](double lon) { return static_cast<float>((lon + kPi) / per_pixel); };
  const auto y_of = [&](double pol) { return static_cast<float>((kPi - pol) / per_pixel); };
  const double pol0 = 30 * kPi / 180;
  const double pol1 = 90 * kPi / 180;
  const double warp = warp_degrees * kPi / 180;
  // seam_a and seam_b run in parallel: entry i of one belongs to entry i of the other, so they are
  // cleared and filled together.
  values.seam_a.clear();
  values.seam_b.clear();
  for (int i = 0; i < count; ++i) {
    const double phase = 2 * kPi * i / count;
    // Each line sits in the middle of its share of the circle: a count of 4 gives -135, -45, 45
    // and 135 degrees.
    const double lon = -kPi + (i + 0.5) * 2 * kPi / count;
    // The turn swings through two full cycles around the lens and never exceeds warp. Without the
    // 0.3, counts of 2 and 4 would sample the sine only at its zeros and turn nothing.
    const double turn = warp * std::sin(2 * phase + 0.3);
    // One percent of scale for each degree of warp: the default 0.4 moves the 90-degree end
    // between 89.64 and 90.36 degrees.
    const double scale = 1 + 0.01 * warp_degrees * std::cos(phase);
    values.seam_a.push_back({x_of(lon), y_of(pol0), x_of(lon), y_of(pol1)});
    // The outer end gets the whole turn and the scale, the 30-degree end half the turn and no
    // scale, which is what tilts the line. B lists its outer end first, whereas A starts at 30
    // degrees.
    values.seam_b.push_back({x_of(lon + turn), y_of(pol1 * scale), x_of(lon + 0.5 * turn),
                             y_of(pol0)});
  }
}

// Replaces the seam entries with those of the file. A file without entries succeeds and leaves
// both lists empty. After a failure on a later line, the entries before it are still in values, so
// the caller must give up on an error.
bool read_seam_file(const std::string& path, CalibrationValues& values, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the seam file " + path;
    return false;
  }
  values.seam_a.clear();
  values.seam_b.clear();
  std::string line;
  while (std::getline(in, line)) {
    // Skips blank lines, including the lone carriage return of a file with Windows line ends, and
    // comments whose # is the very first character. The blank test runs first, so line[0] is there
    // to read.
    if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#') continue;
    std::istringstream fields(line);
    float v[8];
    for (float& value : v) fields >> value;
    // A field that does not parse puts the stream into a failed state that the remaining reads
    // keep, so one test covers all eight. The size is tested before the entry is added: the 50th
    // is accepted and a 51st is an error.
    if (!fields || static_cast<int>(values.seam_a.size()) == kMaxSeamEntries) {
      error = "the seam file needs up to 50 lines of 8 numbers";
      return false;
    }
    values.seam_a.push_back({v[0], v[1], v[2], v[3]});
    values.seam_b.push_back({v[4], v[5], v[6], v[7]});
  }
  return true;
}

}  // namespace

const char* usage_text() { return kUsage; }

// Fills o as it goes, so after kError it may be partly set. When an option is repeated the later
// value replaces the earlier one, except that --omit-record collects its tags. Options for the
// other kind of camera are accepted and stored, since --kind may come anywhere on the line.
ParseResult parse_options(int argc, char** argv, SimulatorOptions& o, std::string& error) {
  bool kind_given = false;
  bool media_given = false;
  int seam_count = 0;
  double seam_warp = 0.4;
  std::string seam_file;
  CalibrationValues& c = o.calibration;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Help ends the parse at once, before the required options are checked, but a bad option to
    // its left is reported first.
    if (option == "--help" || option == "-h") return ParseResult::kHelp;
    // A new option without a value must be named here as well as in the chain below, or it would
    // swallow the next argument.
    const bool flag = option == "--audio" || option == "--bt709" || option == "--no-block" ||
                      option == "--probe";
    if (!flag && i + 1 >= argc) {
      error = option + " needs a value";
      return ParseResult::kError;
    }
    // The next argument is taken whatever it looks like, which lets values start with a minus
    // sign, as in --pose -10,0,0.
    const std::string value = flag ? std::string() : argv[++i];
    std::vector<float> numbers;
    bool ok = true;
    if (option == "--kind") {
      ok = value == "single" || value == "dual";
      // A bad word also sets a kind here, but ok is then false and the parse ends below. --media,
      // --lens-geometry and --exif-placement work the same way.
      c.kind = value == "single" ? CameraKind::kSingleLens : CameraKind::kDualLens;
      kind_given = true;
    } else if (option == "--media") {
      ok = value == "photo" || value == "video" || value == "panorama";
      o.media = value == "video"      ? MediaKind::kVideo
                : value == "panorama" ? MediaKind::kPanorama
                                      : MediaKind::kPhoto;
      media_given = true;
    } else if (option == "--output") {
      o.output = value;
      ok = !value.empty();
    } else if (option == "--probe") {
      o.probe = true;
    } else if (option == "--size") {
      ok = parse_size(value, o.width, o.height);
    } else if (option == "--duration") {
      ok = parse_double(value, 0.01, 3600, o.video.duration_seconds);
    } else if (option == "--fps") {
      ok = parse_double(value, 1, 240, o.video.frames_per_second);
    } else if (option == "--first-timestamp") {
      ok = parse_double(value, 0, 3600, o.video.first_timestamp_seconds);
    } else if (option == "--quality") {
      ok = parse_int(value, 1, 100, o.jpeg_quality);
    } else if (option == "--crf") {
      ok = parse_int(value, 0, 51, o.video.crf);
    } else if (option == "--qp") {
      ok = parse_int(value, 0, 51, o.video.qp);
    } else if (option == "--orientation") {
      // parse_int lets through anything from 0 to 270, and is_camera_orientation then keeps the
      // four quarter turns, so 45, 360 and -90 are all refused.
      ok = parse_int(value, 0, 270, o.pose.orientation) && is_camera_orientation(o.pose.orientation);
    } else if (option == "--pose") {
      ok = parse_pose(value, o.pose.angles);
    } else if (option == "--lens-geometry") {
      ok = value == "viewer" || value == "converter";
      o.pose.geometry = value == "converter" ? LensGeometry::kConverter : LensGeometry::kViewer;
    } else if (option == "--frame-size") {
      ok = parse_size(value, o.frame_width, o.frame_height);
    } else if (option == "--coverage") {
      o.coverage_output = value;
      ok = !value.empty();
    } else if (option == "--audio") {
      o.video.audio = true;
    } else if (option == "--bt709") {
      o.video.bt709 = true;
    } else if (option == "--scene") {
      o.scene_style = value == "synthetic" ? SceneStyle::kSynthetic
                      : value == "smooth"  ? SceneStyle::kSmooth
                      : value == "texture" ? SceneStyle::kTexture
                                           : SceneStyle::kFile;
      // Any word other than the three style names counts as a file path, so a misspelt style is
      // not refused here.
      if (o.scene_style == SceneStyle::kFile) o.scene_path = value;
    } else if (option == "--scene-size") {
      ok = parse_size(value, o.scene_width, o.scene_height);
    } else if (option == "--scene-motion") {
      ok = parse_double(value, -3600, 3600, o.scene_motion);
    } else if (option == "--centre") {
      ok = parse_floats(value, numbers, 2);
      // Keeps the radius already stored, so --centre and --radius can be given in either order.
      if (ok) c.single_lens = {numbers[0], numbers[1], c.single_lens.radius};
    } else if (option == "--radius") {
      // The viewer's lens circle lies 10 reference pixels inside the recorded one, so only a
      // radius above 10 leaves a circle at all.
      ok = parse_floats(value, numbers, 1) && numbers[0] > 10;
      if (ok) c.single_lens.radius = numbers[0];
    } else if (option == "--fov") {
      ok = parse_floats(value, numbers, 1) && numbers[0] >= 60 && numbers[0] <= 220;
      if (ok) c.field_of_view = numbers[0];
    } else if (option == "--curve") {
      ok = parse_int(value, 0, 2, c.curve_selector);
    } else if (option == "--lens1" || option == "--lens2") {
      ok = parse_floats(value, numbers, 3) && numbers[2] > 0;
      if (ok) (option == "--lens1" ? c.lens1 : c.lens2) = {numbers[0], numbers[1], numbers[2]};
    } else if (option == "--scale-base") {
      ok = parse_floats(value, numbers, 1) && numbers[0] > 0.5f && numbers[0] < 2.0f;
      if (ok) c.radial_scale_base = numbers[0];
    } else if (option == "--seam") {
      // Only the count is noted here. The entries are made after the loop, so a --seam-warp
      // further along the line still applies. 0 means no entries, and 1 is refused.
      ok = parse_int(value, 0, kMaxSeamEntries, seam_count) && seam_count != 1;
    } else if (option == "--seam-warp") {
      ok = parse_double(value, -5, 5, seam_warp);
    } else if (option == "--seam-file") {
      seam_file = value;
    } else if (option == "--camera-type-value") {
      ok = parse_int(value, -1000000, 1000000, o.block.camera_type_value);
    } else if (option == "--omit-record") {
      int tag = 0;
      // The range alone would let the even numbers through; only the four tags named in the usage
      // text can be left out.
      ok = parse_int(value, 1, 7, tag) && (tag == 1 || tag == 3 || tag == 5 || tag == 7);
      o.block.omitted_tags.push_back(tag);
    } else if (option == "--lens-record-size") {
      ok = parse_int(value, 1, 60000, o.block.lens_record_size);
    } else if (option == "--text") {
      o.block.text = value;
      ok = value.size() < 1000;
    } else if (option == "--exif-placement") {
      ok = value == "first" || value == "after-jfif" || value == "after-dqt" || value == "none";
      o.exif_placement = value == "after-jfif"  ? ExifPlacement::kAfterJfif
                         : value == "after-dqt" ? ExifPlacement::kAfterDqt
                         : value == "none"      ? ExifPlacement::kNone
                                                : ExifPlacement::kFirst;
    } else if (option == "--no-block") {
      o.write_block = false;
    } else {
      error = "unknown option " + option;
      return ParseResult::kError;
    }
    // The one place where a refused value is reported; a branch only has to clear ok.
    if (!ok) {
      error = "bad value for " + option + ": " + value;
      return ParseResult::kError;
    }
  }
  // --probe stands in for both --media and --output, because it writes no file.
  if (!kind_given || (!o.probe && (!media_given || o.output.empty()))) {
    error = "--kind and either --probe or --media with --output are required";
    return ParseResult::kError;
  }
  const bool dual = c.kind == CameraKind::kDualLens;
  if (o.media == MediaKind::kPanorama) {
    // A panorama has no default size. A width of 0 means that --size was not given, which
    // parse_size can never produce because it starts at 2.
    if (o.width == 0 || o.width != 2 * o.height) {
      error = "a panorama needs --size with a width twice the height";
      return ParseResult::kError;
    }
    // The camera frame is separate from the panorama. A dual-lens camera takes over the panorama's
    // size, already two to one, while a single-lens camera falls back to its usual frame.
    if (o.frame_width == 0) {
      o.frame_width = dual ? o.width : 1440;
      o.frame_height = dual ? o.height : 1080;
    }
    // Only a --frame-size given by the user can fail here.
    if (dual && o.frame_width != 2 * o.frame_height) {
      error = "a dual-lens frame is twice as wide as high";
      return ParseResult::kError;
    }
  } else if (!o.coverage_output.empty()) {
    error = "--coverage needs --media panorama";
    return ParseResult::kError;
  }
  // Testing the width is enough, since an accepted --size sets both sides. Without one, a
  // dual-lens photo gets 3840x1920, a dual-lens video 1920x960 and a single-lens frame 1440x1080.
  if (o.width == 0) {
    o.width = dual ? (o.media == MediaKind::kPhoto ? 3840 : 1920) : 1440;
    o.height = dual ? o.width / 2 : 1080;
  }
  if (dual && o.media != MediaKind::kPanorama && o.width != 2 * o.height) {
    error = "a dual-lens frame is twice as wide as high";
    return ParseResult::kError;
  }
  // The encoder is told to use yuv420p, which halves the colour planes in both directions. The
  // two-to-one rule does not cover this: 1926x963 passes it but has an odd height.
  if (o.media == MediaKind::kVideo && (o.width % 2 != 0 || o.height % 2 != 0)) {
    error = "video frames need an even width and height";
    return ParseResult::kError;
  }
  // A seam file takes precedence over --seam. With neither, the seam entries stay as the caller
  // passed them in.
  if (!seam_file.empty()) {
    if (!read_seam_file(seam_file, c, error)) return ParseResult::kError;
  } else if (seam_count > 0) {
    regular_seam(seam_count, seam_warp, c);
  }
  return ParseResult::kRun;
}

}  // namespace camera_sim
