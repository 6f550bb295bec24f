#include "platform/pictures.h"

namespace gl::platform {

bool looksLikeWmf(const QByteArray&) { return false; }
QImage renderWmf(const QByteArray&) { return {}; }

}  // namespace gl::platform
