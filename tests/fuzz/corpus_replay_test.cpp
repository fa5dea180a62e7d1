// Replays the committed seed corpora of the fuzz targets beyond the
// stitching engine (argument parsing, video sources, the settings files)
// through the same entry functions, so every build checks them without
// libFuzzer.
#include "fuzz/convert_entries.h"
#include "fuzz/corpus_replay.h"
#include "fuzz/settings_entries.h"
#include "fuzz/user_folder_entries.h"

namespace {

using stitch_fuzz::CorpusTarget;

class CorpusReplay : public testing::TestWithParam<CorpusTarget> {};

TEST_P(CorpusReplay, EverySeedRunsCleanly) {
  stitch_fuzz::ReplayEverySeed(NIVARO_FUZZ_CORPUS_DIR, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, CorpusReplay,
    testing::Values(CorpusTarget{"job_arguments", stitch_fuzz::fuzz_job_arguments},
                    CorpusTarget{"video_source", stitch_fuzz::fuzz_video_source},
                    CorpusTarget{"settings_file", stitch_fuzz::fuzz_settings_file},
                    CorpusTarget{"user_folder", stitch_fuzz::fuzz_user_folder}),
    stitch_fuzz::CorpusTargetName);

}  // namespace
