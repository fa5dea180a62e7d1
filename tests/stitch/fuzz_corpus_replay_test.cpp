// Replays the committed seed corpora of the stitching engine's fuzz targets
// through the same entry functions, so every build (the sanitizer build
// above all) checks them without libFuzzer.
#include "fuzz/corpus_replay.h"
#include "fuzz/exif_entries.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/photo_entries.h"

namespace {

using stitch_fuzz::CorpusTarget;

class FuzzCorpusReplay : public testing::TestWithParam<CorpusTarget> {};

TEST_P(FuzzCorpusReplay, EverySeedRunsCleanly) {
  stitch_fuzz::ReplayEverySeed(NIVARO_FUZZ_CORPUS_DIR, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, FuzzCorpusReplay,
    testing::Values(CorpusTarget{"jpeg_carrier", stitch_fuzz::fuzz_jpeg_carrier},
                    CorpusTarget{"mp4_walk", stitch_fuzz::fuzz_mp4_walk},
                    CorpusTarget{"calibration_block", stitch_fuzz::fuzz_calibration_block},
                    CorpusTarget{"spherical_xml", stitch_fuzz::fuzz_spherical_xml},
                    CorpusTarget{"jpeg_codec", stitch_fuzz::fuzz_jpeg_codec},
                    CorpusTarget{"photo_job", stitch_fuzz::fuzz_photo_job},
                    CorpusTarget{"exif_rewrite", stitch_fuzz::fuzz_exif_rewrite}),
    stitch_fuzz::CorpusTargetName);

}  // namespace
