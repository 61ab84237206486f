#!/bin/sh
# Makes the short clips the real-window tests play, kept in the tree so that the tests need no
# encoder; run this only to make them again.
# - clip.webm: two seconds of VP8 video (64 x 48, GStreamer's test pattern) and Opus sound (a
#   sine tone), about 15 KB; it needs gstreamer1.0-tools and the good plugins.
# - clip.mp4: two seconds of H.264 video (constrained baseline, 64 x 48) and AAC sound, as a
#   fragmented MP4 that a <video> element and Media Source Extensions both play, about 11 KB; it
#   needs Debian's ffmpeg (neither GStreamer package here has an H.264 encoder).
set -eu
cd "$(dirname "$0")"
gst-launch-1.0 -q webmmux name=mux ! filesink location=clip.webm \
    videotestsrc num-buffers=30 ! video/x-raw,width=64,height=48,framerate=15/1 \
    ! vp8enc deadline=1 target-bitrate=40000 ! mux. \
    audiotestsrc num-buffers=40 samplesperbuffer=1200 ! audio/x-raw,rate=24000,channels=1 \
    ! audioconvert ! audioresample ! opusenc bitrate=12000 ! mux.
ffmpeg -y -hide_banner -loglevel error \
    -f lavfi -i "testsrc=size=64x48:rate=15:duration=2" \
    -f lavfi -i "sine=frequency=440:sample_rate=24000:duration=2" \
    -c:v libx264 -profile:v baseline -level 3.0 -pix_fmt yuv420p -b:v 30k -g 15 \
    -c:a aac -b:a 16k -ac 1 -movflags frag_keyframe+empty_moov+default_base_moof \
    -map_metadata -1 -fflags +bitexact -f mp4 clip.mp4
