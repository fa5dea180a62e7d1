#include "render/image_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <cstring>

bool DecodeBgrImage(const std::string& utf8Path, BgrImage* image) {
  // The pixels as stored: a camera's lens maps are measured on the stored
  // frame, so an Exif orientation must not turn it.
  // Opened by the name's bytes: a QString name would re-encode one that is
  // not UTF-8. Never blocking: a FIFO gives no picture rather than a hang.
  const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  QImageReader reader(&file);
  reader.setAutoTransform(false);
  QImage decoded = reader.read();
  if (decoded.isNull()) return false;
  decoded = decoded.convertToFormat(QImage::Format_BGR888);
  const int width = decoded.width();
  const int height = decoded.height();
  const int stride = (width * 3 + 3) & ~3;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * height);
  for (int row = 0; row < height; ++row)
    std::memcpy(pixels.data() + static_cast<std::size_t>(row) * stride, decoded.constScanLine(row),
                static_cast<std::size_t>(width) * 3);
  image->width = width;
  image->height = height;
  image->stride = stride;
  image->pixels = std::move(pixels);
  return true;
}
