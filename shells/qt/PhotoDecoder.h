// The decoder of the photo formats other than JPEG on Linux: Qt's image plugins (PNG, GIF's first
// frame, BMP, and with qt6-image-formats-plugins TIFF and WebP), read scaled on decode where the
// plugin can and never beyond the core's pixel budget; HEIC and AVIF through libheif.
#pragma once

namespace brelinde {

// Hands the decoder to the core (SetPhotoDecoder) and has every large buffer of the process given
// back to the system when freed. Safe off the user-interface thread: QImageReader and QImage need
// no event loop.
void InstallPhotoDecoder();

}  // namespace brelinde
