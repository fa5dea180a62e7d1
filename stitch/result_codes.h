#pragma once
// Result codes of the stitching engine, one name per number. The entry points
// (get_camera_type, the lens-map builders, the photo calibration reader)
// share one code space; a code may carry a different cause in each of them,
// noted where it does.
namespace stitch {

// Camera types, returned by get_camera_type and the photo calibration reader.
inline constexpr int kCameraSingleLens = 1;
inline constexpr int kCameraDualLens = 2;

// Lens-map builders: success. The single-lens builders return
// kMapsBuiltChanged when centre or radius differ from their previous call.
inline constexpr int kMapsBuilt = 0;
inline constexpr int kMapsBuiltChanged = 1;

// get_camera_type and the photo calibration reader: the block did not decrypt.
inline constexpr int kResultDecryptionFailed = -1;

// Entry-point failures: every result from kFirstFailureCode up (a signed
// comparison; the single-lens builders' kMapsBuiltChanged is a success).
inline constexpr int kFirstFailureCode = 1000;
// 1002, 1011, 1012 and 1013 are not used.
// 1000: no path; for get_camera_type and the photo calibration reader also
// no payload, no marker, no memory or an empty base64 text.
inline constexpr int kErrNoCalibration = 1000;
inline constexpr int kErrNoVideoPayload = 1003;  // map builders: MP4 reader found nothing
inline constexpr int kErrNoPhotoPayload = 1004;  // map builders: JPEG reader found nothing
inline constexpr int kErrNoMarker = 1005;
inline constexpr int kErrNoMemory = 1006;
inline constexpr int kErrEmptyBase64 = 1007;
inline constexpr int kErrDecryption = 1008;          // map builders: the block did not decrypt
inline constexpr int kErrLensRecord = 1009;          // tag 7 missing or of the wrong length
inline constexpr int kErrNoCameraTypeRecord = 1010;  // tag 5 missing
inline constexpr int kErrOutputSize = 1014;          // dual-lens: width not twice the height
inline constexpr int kErrUnknownCameraType = 1015;   // get_camera_type: tag 5 missing or not 1/2

// The photo calibration reader gives three of the codes above other causes.
inline constexpr int kPhotoErrLensRecord = 1007;  // tag 7 missing or wrong length for the type
inline constexpr int kPhotoErrCameraType = 1009;  // tag 5 missing or neither 1 nor 2
inline constexpr int kPhotoErrTextRecord = 1010;  // tag 3 missing or longer than 36 bytes

// Carrier readers (read_jpeg_exif, read_mp4_user_data,
// read_mp4_spherical_uuid). The entry points never pass these on; they
// only see an empty payload.
inline constexpr int kReadOk = 0;
inline constexpr int kReadErrMissing = 0x80001;   // file or argument missing
inline constexpr int kReadErrShort = 0x80002;     // short read, box past the end, nothing found
inline constexpr int kReadErrFormat = 0x80003;    // marker order, no "Exif", bad box size
inline constexpr int kReadErrNoMemory = 0x80004;  // allocation failed or payload over the cap

// Cipher layer (cipher_init .. cipher_final).
inline constexpr int kCipherOk = 0;
inline constexpr int kCipherErrArgument = 0x1001;    // 4097: unknown mode/padding, in == out
inline constexpr int kCipherErrKeyLength = 0x1002;   // 4098: key not 16, 24 or 32 bytes
inline constexpr int kCipherErrPadding = 0x1003;     // 4099: padding bytes wrong
inline constexpr int kCipherErrIncomplete = 0x1005;  // 4101: final block shorter than 16 bytes

// parse_calibration_records. Callers ignore these and simply find no records.
inline constexpr int kParseOk = 0;
inline constexpr int kParseBadHeader = 1;     // header differs from the marker
inline constexpr int kParseSizeTooLarge = 2;  // declared size beyond the block, or block < 28 bytes

}  // namespace stitch
