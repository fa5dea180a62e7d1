#ifndef NIVARO_LIBCONVERT_CONVERT_API_H
#define NIVARO_LIBCONVERT_CONVERT_API_H
/* libconvert.so: stitches a camera video (MP4 with the camera's calibration
 * block) into an equirectangular panorama MP4 (H.264 main profile, the
 * source's audio, spherical metadata). The caller loads it by name and
 * resolves the exports below: the four of every build, and
 * synth_trans_calibrated, which a caller does without when it is missing
 * (calling synth_trans instead). Nothing else is exported.
 *
 * Argument vector (ffmpeg style; element 0 is the program name, the output
 * path is the last element, options may come in any order before it):
 *   -d                 dewarp: stitch the camera's fisheye images into the
 *                      panorama. Without it the frames are re-encoded as
 *                      they are (no calibration needed, no spherical
 *                      metadata, rotation ignored).
 *   -i PATH            the source video (exactly one)
 *   -ss TIME, -t TIME  start and length of the part to convert:
 *                      [-][HH:]MM:SS[.frac] or S[.frac][s|ms|us] (negative
 *                      times are refused). Default: from 0 to the end.
 *   -b:v RATE, -b RATE video bit rate in bits per second, k/M/G suffixes
 *                      (4096k = 4096000). Default 10000k.
 *   -r RATE            output frame rate (15, 30000/1001, 29.97); frames
 *                      are dropped by timestamp, never duplicated. Default:
 *                      the source's frames.
 *   -profile:v NAME, -profile NAME
 *                      H.264 profile: main (default), baseline or high
 *   -preset NAME       x264 preset, ultrafast .. placebo. Default: see the
 *                      high-quality flag.
 *   -refs N, -bf N     reference frames (1..16) and B-frames (0..16).
 *                      Default: the preset's.
 *   -threads N         encoder threads (0..64, 0 = automatic, the default)
 *   -orient YAW,PITCH,ROLL
 *                      turns the panorama after the rotation, in the same
 *                      remap (degrees, any finite values): the output pixel
 *                      looking in direction e shows what the unturned
 *                      panorama shows in direction V e, V = Yaw Pitch Roll
 *                      (roll first; yaw turns right, pitch up, roll
 *                      clockwise as seen). Its centre shows the unturned
 *                      panorama's (YAW, PITCH); a horizon rising ROLL
 *                      degrees to the right comes out level. Default
 *                      0,0,0 (unturned); given twice, the last counts;
 *                      ignored without -d, as the rotation is. Libraries
 *                      before it refuse the option (CONVERT_ERR_BAD_ARGUMENTS),
 *                      so a caller passes it only for a turn.
 *   -y                 accepted and ignored (an existing output is never
 *                      replaced)
 *
 * Output: W x W/2 (W = the source width rounded up to even, made a multiple
 * of four so the height is even too), the frame rate and timestamps of the
 * source (or -r), the source's audio copied when MP4 can carry it, else
 * re-encoded to AAC, both trimmed to the same range. The output file is
 * written under a temporary name in the output's folder and renamed into
 * place once complete: a failed or stopped run leaves no file behind. A file
 * already under the output's name is never replaced
 * (CONVERT_ERR_OUTPUT_CREATE), nor one that appears there during the run
 * (CONVERT_ERR_WRITE, the other file left as it is). */

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of synth_trans. */
#define CONVERT_OK 0
#define CONVERT_ERR_BAD_ARGUMENTS (-1001)    /* unknown option, malformed value, missing -i or output, null element, bad rotation */
#define CONVERT_ERR_INPUT_OPEN (-1002)       /* the source cannot be opened or read as media */
#define CONVERT_ERR_NOT_CAMERA_FILE (-1003)  /* -d given, but no usable calibration (the source's or the one given) */
#define CONVERT_ERR_NO_VIDEO_STREAM (-1004)  /* the source has no decodable video stream */
#define CONVERT_ERR_UNSUPPORTED_FRAME (-1005) /* a frame size the stitcher refuses (dual-lens not 2:1, too large) */
#define CONVERT_ERR_DECODER (-1006)          /* the video could not be decoded */
#define CONVERT_ERR_ENCODER (-1007)          /* the H.264 or AAC encoder failed or is missing */
#define CONVERT_ERR_WRITE (-1008)            /* writing the output failed (disk full, I/O error, its name taken meanwhile) */
#define CONVERT_ERR_STOPPED (-1009)          /* stop_transcoding ended the run */
#define CONVERT_ERR_NO_MEMORY (-1010)        /* memory ran out */
#define CONVERT_ERR_INPUT_READ (-1011)       /* the source ends early (truncated) or cannot be read */
#define CONVERT_ERR_EMPTY_RANGE (-1012)      /* the trimmed range holds no video frame */
#define CONVERT_ERR_OUTPUT_CREATE (-1013)    /* the output file cannot be created (no folder, no permission, name taken) */

typedef void (*convert_progress_callback)(float percent, void* user);

/* Registers the progress callback for later runs (null: none). While a run
 * lasts it is called on a thread of the library five times a second, and
 * whenever the whole percentage moves, with the percentage of the trimmed
 * range whose video is in the output file, scaled to 0..99: 99 once all of
 * it is there, while the file is finished (index, spherical metadata,
 * sync, rename). 100 comes once, when the run has succeeded and the file
 * is in place. The run waits while the callback runs (at its next video
 * packet, and before finishing the file): a report never claims more than
 * the file holds, and a callback that blocks holds the run until it
 * returns or the run is stopped. */
void setposition_callback(convert_progress_callback callback, void* user);

/* Runs one conversion and blocks until it has ended. rotation is how the
 * camera was held (0, 90, 180, 270); reserved is ignored; high_quality 1
 * makes x264's "medium" preset the default (0: "veryfast") when the vector
 * names no preset. Returns CONVERT_OK or a code above. Several runs may
 * overlap in one process; each has its own state. On return errno holds
 * the system's reason for CONVERT_ERR_WRITE and CONVERT_ERR_OUTPUT_CREATE
 * (ENOSPC, EACCES, ...) when there was one, else 0. */
int synth_trans(int argc, char** argv, int rotation, int reserved, int high_quality);

/* The calibration of a camera video as a caller that has read the source's
 * calibration block already hands it on: the block's camera type (tag 5)
 * and its lens record (tag 7) as the block stores them. */
typedef struct convert_calibration {
  int camera_type;                  /* 1 single lens, 2 dual lens */
  const unsigned char* lens_record; /* the lens record's bytes */
  int lens_record_length;           /* 28 for type 1; 1652 or 1656 for type 2 */
} convert_calibration;

/* synth_trans with the source's calibration given: with -d the panorama is
 * stitched with calibration, and the source's calibration block is neither
 * read nor deciphered (the source need not carry one). A calibration whose
 * camera type or record length is none of the above, or a null record,
 * gives CONVERT_ERR_NOT_CAMERA_FILE with -d; without -d it is not looked
 * at. A null calibration reads the source's block, as synth_trans does.
 * Otherwise as synth_trans. Optional: resolved when present. */
int synth_trans_calibrated(int argc, char** argv, int rotation, int reserved, int high_quality,
                           const convert_calibration* calibration);

/* Stops every run in progress: each returns CONVERT_ERR_STOPPED within half
 * a second, its partial output removed. No effect on later runs. */
void stop_transcoding(void);

/* Photos are stitched in process; exported for the binding, returns
 * CONVERT_ERR_BAD_ARGUMENTS. */
int synth_image(int argc, char** argv, int rotation, int reserved, int high_quality);

#ifdef __cplusplus
}
#endif

#endif
