// The decoder of the photo formats other than JPEG on Windows: the system's Windows Imaging
// Component (PNG, GIF's first frame, BMP, TIFF; HEIC, WebP and AVIF where their codecs are
// installed), scaled on decode within the core's pixel budget, turned by the photo's EXIF
// orientation as WIC reports it.
#pragma once

#include <string>
#include <string_view>

#include "pictures/JpegDecode.h"

namespace brelinde {

// The photo of the file's bytes (path names it), upright, fitted into fit_width x fit_height
// (never enlarged), BGRX32. Throws EInOutError naming why: no codec for the format (or a file no
// codec knows), the system's error otherwise; EJPEG (kPhotoTooLarge) for a picture past the
// budget. Runs on any thread: it joins the thread to COM itself.
DecodedImage DecodeWithWic(std::string_view bytes, const std::string& path, int fit_width,
                           int fit_height);

// Hands DecodeWithWic to the core (SetPhotoDecoder).
void InstallPhotoDecoder();

}  // namespace brelinde
