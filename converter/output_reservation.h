#pragma once
// A new output's name, held for as long as the job that writes it runs.
//
// The naming rule takes the first number whose name is free, but a job
// puts its file there only when it is complete: two converters started at
// the same moment on one folder (two windows, a batch of nivaro-convert
// processes, machines sharing the folder) would both pick the same number
// and the later one would fail at the end. So each holds an exclusive
// lock on a hidden file beside the name (".<name>.lock") while its job
// runs, and the rule moves on past names that another converter holds.
// The kernel drops the lock of a converter that dies; a lock file left by
// it is taken over and removed by the next converter that wants the name,
// and its partial output (".<name>.part-<pid>-<n>", whose process is gone
// and whose name no one holds) by the next converter that reserves a name
// in that folder.
#include <string>

#include "converter/output_naming.h"

class OutputReservation {
 public:
  OutputReservation() = default;
  ~OutputReservation();  // lets the name go and removes the lock file
  OutputReservation(OutputReservation&& other) noexcept;
  OutputReservation& operator=(OutputReservation&& other) noexcept;
  OutputReservation(const OutputReservation&) = delete;
  OutputReservation& operator=(const OutputReservation&) = delete;

  // The naming rule's first name that is free and not held by another
  // converter, held from now on. In a folder where no lock file can be
  // made (not writable) the name is the rule's, unheld: the job then fails
  // there as it would have. path() is empty when no name is free.
  static OutputReservation Reserve(const std::string& outputDirectory, const std::string& sourcePath,
                                   OutputKind kind);

  const std::string& path() const { return path_; }
  bool held() const { return lockFd_ >= 0; }

 private:
  void Release();
  std::string path_;
  std::string lockPath_;
  int lockFd_ = -1;
};
