// The video-decoder probe: a small program the shell starts once, soon after its first page
// begins to load, to learn whether GStreamer (which the engine plays media with) has an H.264
// decoder. It runs apart because loading GStreamer's registry holds about 4 MiB for the rest of
// a process's life, which the shell would otherwise carry at rest for one answer. Exit status:
// 0 a decoder is there, 1 none is, 2 GStreamer could not start.
#include <gst/gst.h>

int main(int argc, char** argv) {
    if (!gst_init_check(&argc, &argv, nullptr)) {
        return 2;
    }
    GList* decoders =
        gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_MARGINAL);
    GstCaps* h264 = gst_caps_from_string("video/x-h264");
    GList* found = gst_element_factory_list_filter(decoders, h264, GST_PAD_SINK, FALSE);
    const int status = found != nullptr ? 0 : 1;
    gst_plugin_feature_list_free(found);
    gst_plugin_feature_list_free(decoders);
    gst_caps_unref(h264);
    return status;
}
