#pragma once

class PlatformDouble;

// The demo seller's picture watermark: a drawn PNG served by the platform
// double and named in the seller's profile, so that a watermarked download
// can be tried. Installed once the platform listens (its address is in the URL).
namespace WatermarkDemo {
void install(PlatformDouble& platform);
}
