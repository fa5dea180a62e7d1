#pragma once
// nivaro-convert's conversion mode: every file through the converter's
// source check, naming rule and stitching job.
#include "cli/convert_options.h"

// Prints each output path on standard output and each refusal or failure
// on standard error. Returns the exit status: 0 all converted, 1 otherwise.
int RunConvert(const ConvertOptions& options);
