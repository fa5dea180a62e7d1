/*
 * Finds the upload address of a service, letting an environment setting replace the built-in
 * default, and accepts it only as a strict https URL with a host. PageOf keeps each setting's name
 * beside its default, and the public functions all draw on it.
 */
#include "converter/upload_pages.h"

#include "platform/environment.h"

namespace {

struct UploadPage {
  const char* setting;
  const char* defaultAddress;
};

UploadPage PageOf(UploadService service) {
  switch (service) {
    case UploadService::kYoutube:
      return {"NIVARO_UPLOAD_URL_YOUTUBE", "https://www.youtube.com/upload"};
    case UploadService::kFacebook:
      return {"NIVARO_UPLOAD_URL_FACEBOOK", "https://www.facebook.com/"};
    case UploadService::kYouku:
      break;
  }
  return {"NIVARO_UPLOAD_URL_YOUKU", "https://www.youku.com/"};
}

}  // namespace

const char* UploadPageSetting(UploadService service) { return PageOf(service).setting; }

QString UploadPageAddress(UploadService service) {
  const UploadPage page = PageOf(service);
  // A value found here wins even when it is unusable: UploadPageUrl then returns nothing and does
  // not fall back to the default.
  if (auto value = platform::EnvironmentValue(page.setting)) return QString::fromStdString(*value);
  return QString::fromLatin1(page.defaultAddress);
}

std::optional<QUrl> UploadPageUrl(UploadService service) {
  const QUrl url(UploadPageAddress(service), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
    return std::nullopt;
  return url;
}
