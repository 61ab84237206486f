#!/bin/sh
# Makes clip.webm, the short clip the real-window tests play: two seconds of VP8 video (64 x 48,
# GStreamer's test pattern) and Opus sound (a sine tone), about 15 KB. Kept in the tree so that
# the tests need no encoder; run this (it needs gstreamer1.0-tools and the good plugins) only to
# make it again.
set -eu
cd "$(dirname "$0")"
gst-launch-1.0 -q webmmux name=mux ! filesink location=clip.webm \
    videotestsrc num-buffers=30 ! video/x-raw,width=64,height=48,framerate=15/1 \
    ! vp8enc deadline=1 target-bitrate=40000 ! mux. \
    audiotestsrc num-buffers=40 samplesperbuffer=1200 ! audio/x-raw,rate=24000,channels=1 \
    ! audioconvert ! audioresample ! opusenc bitrate=12000 ! mux.
