#pragma once
// Sets an environment variable for one scope and restores it afterwards.
#include <QByteArray>
#include <QtGlobal>

namespace testing_support {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value);
  }
  ~ScopedEnv() {
    if (had_) qputenv(name_, old_);
    else qunsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

// Mesa then reports OpenGL 1.4: the machine of a user whose driver lacks
// OpenGL 2.0, on which the player falls back to flat playback.
inline const char* kMesaVersionOverride = "MESA_GL_VERSION_OVERRIDE";

}  // namespace testing_support
