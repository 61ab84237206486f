// Build-time tool: decodes a PNG into 8-bit RGBA and writes a C++ source that defines the pixels
// as `dovrel::embedded::<symbol>` (an `RgbaImageView`), so the binary carries the decoded icon.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <png.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <input.png> <output.cpp> <symbol>\n", argv[0]);
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], image.message);
        return 1;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], image.message);
        return 1;
    }

    std::ofstream out(argv[2], std::ios::trunc);
    out << "// Generated from " << argv[1] << "; do not edit.\n"
        << "#include \"base/RgbaImage.h\"\n"
        << "namespace dovrel::embedded {\nnamespace {\nconstexpr unsigned char kPixels[] = {";
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(pixels[i]) << ',';
    }
    out << "\n};\n} // namespace\n"
        << "extern const RgbaImageView " << argv[3] << ";\n"
        << "const RgbaImageView " << argv[3] << "{{kPixels, sizeof kPixels}, " << image.width
        << ", " << image.height << "};\n"
        << "} // namespace dovrel::embedded\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: write failed\n", argv[2]);
        return 1;
    }
    return 0;
}
