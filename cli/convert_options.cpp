/*
 * Turns the argument vector into a ConvertOptions in one pass from left to right. Small helpers
 * check a value against its range or word list and write the field only when it fits, and the pass
 * stops at the first bad argument with a message in error. The checks that need the whole line,
 * the order of the range and the presence of a file, wait until after the loop, so options may
 * stand in any order.
 */
#include "cli/convert_options.h"

#include <cstdlib>

namespace {

// Whole percent, as the converter's range slider gives them.
bool ParsePercent(const std::string& text, int& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // Empty text needs its own test: strtol stops at once on the terminating null, so *end alone
  // would let it pass as 0. A number too large for long comes back as LONG_MAX and fails the upper
  // bound.
  if (text.empty() || *end != '\0' || parsed < 0 || parsed > 100) return false;
  value = static_cast<int>(parsed);
  return true;
}

bool ParseJobs(const std::string& text, int& jobs) {
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || parsed < 1 || parsed > kMaxJobs) return false;
  jobs = static_cast<int>(parsed);
  return true;
}

bool ParseRotation(const std::string& text, int& rotation) {
  for (int degrees : {0, 90, 180, 270}) {
    // Compared as text, so "090" or "+90" is refused although the number would fit.
    if (text == std::to_string(degrees)) {
      rotation = degrees;
      return true;
    }
  }
  return false;
}

bool ParseQuality(const std::string& text, int& selector) {
  const char* names[] = {"low", "medium", "high"};
  for (int i = 0; i < 3; ++i) {
    if (text == names[i]) {
      // The index is the selector, so the order of names must match the 0, 1, 2 that QualityName
      // in cli/batch_conversion.cpp turns back into words for a child.
      selector = i;
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<ConvertOptions> ParseConvertOptions(int argc, char** argv, int first,
                                                  std::string& error) {
  ConvertOptions options;
  bool rangeGiven = false;
  bool onlyFiles = false;  // after "--" every argument is a file
  for (int i = first; i < argc; ++i) {
    const std::string option = argv[i];
    // A single dash does not make an option: "-x" is taken as a file name.
    if (onlyFiles || option.rfind("--", 0) != 0) {
      options.files.push_back(option);
      continue;
    }
    if (option == "--") {
      onlyFiles = true;
      continue;
    }
    if (option == "--no-progress") {
      options.showProgress = false;
      continue;
    }
    // Options without a value must be handled above this point. From here on the next argument is
    // consumed whatever it looks like, so "--output-dir --jobs" names a directory "--jobs".
    if (i + 1 >= argc) {
      error = option + " needs a value";
      return std::nullopt;
    }
    const std::string value = argv[++i];
    // Kept out of the chain below because its parser gives a reason, which goes into the message.
    if (option == "--orient") {
      std::string reason;
      if (!stitch::parse_view_angles(value, options.orient, reason)) {
        error = "bad value for --orient: " + value + ": " + reason;
        return std::nullopt;
      }
      continue;
    }
    bool ok = true;
    if (option == "--rotation") ok = ParseRotation(value, options.rotation);
    else if (option == "--quality") ok = ParseQuality(value, options.qualitySelector);
    else if (option == "--output-dir") ok = !value.empty(), options.outputDirectory = value;
    else if (option == "--start") ok = ParsePercent(value, options.startPercent), rangeGiven = true;
    else if (option == "--end") ok = ParsePercent(value, options.endPercent), rangeGiven = true;
    else if (option == "--jobs") ok = ParseJobs(value, options.jobs);
    else {
      error = "unknown option " + option;
      return std::nullopt;
    }
    if (!ok) {
      error = "bad value for " + option + ": " + value;
      return std::nullopt;
    }
  }
  // Equal ends are refused too: "--start 100" alone meets the default end of 100 and fails.
  if (rangeGiven && options.startPercent >= options.endPercent) {
    error = "--start must lie before --end";
    return std::nullopt;
  }
  if (options.files.empty()) {
    error = "no file to convert";
    return std::nullopt;
  }
  return options;
}
