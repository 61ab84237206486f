// Thread: UI. Whether videos in H.264 will play: the engine plays media with GStreamer, whose
// H.264 and AAC decoders come in packages the engine only recommends.
#pragma once

#include <string_view>

namespace dovrel {

// The line written when GStreamer has no H.264 decoder.
inline constexpr std::string_view kNoH264DecoderLine =
    "dovrel: videos in H.264 will not play: no H.264 decoder is installed (the package "
    "gstreamer1.0-libav brings one)";

// Soon (at low priority, once the first page is loading), starts the program's video-decoder
// probe and writes kNoH264DecoderLine when it finds no decoder. Where the probe is not beside the
// program, or cannot run, nothing is said.
void checkVideoDecodersSoon();

} // namespace dovrel
