/*
 * Finds an image by numeric id, first in a process-wide table filled at run time and then in the
 * compiled-in resources, and multiplies colours by alpha on request. The table has no lock, so
 * calls from several threads would need their own.
 */
#include "skin/skin_image.h"

#include <QGuiApplication>
#include <QHash>
#include <QString>

// The resource file's registration lives in an object that nothing else
// references; naming it here keeps the linker from dropping it.
static void InitSkinResources() {
  // The static's initialiser registers the resources once, however many images are loaded.
  // Q_INIT_RESOURCE can't be used inside a namespace, so this function stays outside skin.
  static const bool done = [] {
    Q_INIT_RESOURCE(skin);
    return true;
  }();
  (void)done;
}

namespace skin {
namespace {

QHash<int, QImage>& RegisteredImages() {
  static QHash<int, QImage> images;
  return images;
}

qreal ApplicationPixelRatio() {
  const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  return app ? app->devicePixelRatio() : 1.0;
}

QImage LoadResource(int id) {
  InitSkinResources();
  const QString base = QStringLiteral(":/skin/%1").arg(id);
  if (ApplicationPixelRatio() > 1.0) {
    QImage doubled(base + QStringLiteral("@2x.png"));
    if (!doubled.isNull()) {
      // With ratio 2, SkinImageSize reports the 1x size: 52 x 36 pixels count as 26 x 18.
      doubled.setDevicePixelRatio(2.0);
      return doubled;
    }
  }
  return QImage(base + QStringLiteral(".png"));
}

}  // namespace

bool LoadSkinImage(int id, QImage& image) {
  const auto registered = RegisteredImages().constFind(id);
  QImage loaded = registered != RegisteredImages().constEnd() ? *registered : LoadResource(id);
  if (loaded.isNull()) return false;
  image = loaded;
  return true;
}

QImage LoadSkinImage(int id) {
  QImage image;
  LoadSkinImage(id, image);
  return image;
}

void RegisterSkinImage(int id, const QImage& image) { RegisteredImages().insert(id, image); }

void UnregisterSkinImage(int id) { RegisteredImages().remove(id); }

QSize SkinImageSize(const QImage& image) { return image.deviceIndependentSize().toSize(); }

QImage PremultiplyAlpha(const QImage& image) {
  if (image.isNull() || !image.hasAlphaChannel()) return image;
  // Going through straight alpha first keeps an already premultiplied image from being darkened
  // twice.
  QImage straight = image.convertToFormat(QImage::Format_ARGB32);
  QImage result(straight.size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage starts at ratio 1, which would make a 2x image count as twice its logical size.
  result.setDevicePixelRatio(image.devicePixelRatio());
  for (int y = 0; y < straight.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < straight.width(); ++x) {
      const int a = qAlpha(in[x]);
      // Integer division rounds down: red 200 at alpha 128 gives 25600 / 255 = 100.
      out[x] = qRgba(qRed(in[x]) * a / 255, qGreen(in[x]) * a / 255, qBlue(in[x]) * a / 255, a);
    }
  }
  return result;
}

}  // namespace skin
