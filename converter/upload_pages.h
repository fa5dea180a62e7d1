#pragma once
// The upload pages the converter's upload window opens: one setting per
// service (NIVARO_UPLOAD_URL_YOUTUBE, ..._FACEBOOK, ..._YOUKU), each with
// the service's public upload page as default. Only https addresses count.
#include <QString>
#include <QUrl>
#include <optional>

enum class UploadService { kYoutube, kFacebook, kYouku };

// The setting's name, e.g. "NIVARO_UPLOAD_URL_YOUTUBE".
const char* UploadPageSetting(UploadService service);
// The address in use: the setting's value when set, else the default.
QString UploadPageAddress(UploadService service);
// The page to open; nothing when the address is not a valid https address.
std::optional<QUrl> UploadPageUrl(UploadService service);
