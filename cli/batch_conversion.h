#pragma once
// nivaro-convert --jobs N: several files converted at the same time, each
// by a nivaro-convert process of its own with the same settings. A process
// a file keeps the jobs apart (the conversion library runs one video at a
// time in a process), and a file that crashes its converter takes no other
// file with it.
#include <string>
#include <vector>

#include "cli/convert_options.h"

// The arguments of the child that converts file: options as given, the
// resolved output directory, one job, no progress display.
std::vector<std::string> ChildArguments(const ConvertOptions& options,
                                        const std::string& outputDirectory, const std::string& file);

// Runs up to jobs children at once until every file is done. Their output
// paths are printed in the order of the files, their messages as they come;
// the progress display counts files done. Ctrl-C, SIGTERM or SIGHUP stops
// starting files, passes the stop on to the running ones and waits for
// them. 0 when every file was converted, 1 otherwise.
int RunBatch(const ConvertOptions& options, const std::string& outputDirectory, int jobs);
