// SPDX-License-Identifier: Zlib
// Pictures made at test time by the tools people make them with (ImageMagick,
// netpbm, libjpeg-turbo's cjpeg and jpegtran, libtiff's tiffcp, icoutils'
// icotool) are decoded as the tools themselves decode them: every pixel
// equal, or within a stated tolerance. Each case says which tool, of which
// package version, made its file. Nothing made here is kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Image.h"

#include "../support/ScratchFolder.h"

namespace {

using qel::Image;

// The first of the names found on the search path, or "".
std::string Tool(std::initializer_list<const char*> names) {
    // An unset PATH is read as empty, so no folder is searched and the result is "".
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::vector<std::string> list;
    // Splits PATH at each ':' into folders, which keep their search order.
    for (std::string folder; std::getline(folders, folder, ':');) list.push_back(folder);
    // Names are tried in the order given, each against every folder, so an earlier name in a later
    // folder wins over a later name in an earlier folder.
    for (const char* name : names)
        for (const std::string& folder : list) {
            const std::filesystem::path candidate = std::filesystem::path(folder) / name;
            // Only a file the current user may execute counts; a name that is present but not
            // executable is passed over.
            if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        }
    return "";
}

// ImageMagick's own program (the name "convert" may stand for something else).
const std::string& Magick() {
    // Looked up once per process and kept; an empty result makes every RealMaterial case skip in
    // SetUp.
    static const std::string tool = Tool({"convert-im6.q16", "magick", "convert"});
    return tool;
}

// The Debian package's version, or "unknown".
std::string Version(const char* package) {
    // Caches each package's answer for the rest of the run, so once a pipe has opened, dpkg-query
    // runs at most once for that package.
    static std::map<std::string, std::string> known;
    if (auto it = known.find(package); it != known.end()) return it->second;
    // The format prints the version alone, with no newline, and stderr is discarded, so a package
    // dpkg does not know gives empty output.
    const std::string command = std::string("dpkg-query -W -f='${Version}' ") + package + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    // A pipe that cannot be opened gives "unknown" without caching it, so a later call tries
    // again.
    if (!pipe) return "unknown";
    char text[128] = "";
    // Reads at most 127 characters of the first line; nothing read, or an empty line, is cached as
    // "unknown".
    const bool got = std::fgets(text, sizeof text, pipe) != nullptr;
    pclose(pipe);
    return known[package] = got && text[0] ? text : "unknown";
}

// The command runs in a subshell so the redirection silences every stage of a pipeline and any '>'
// inside it; the result is true only when the shell reports exit status 0.
bool Shell(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0; }

// A picture as 0xAARRGGBB, read from a PAM or PPM file (8 bits a sample).
struct Pixels {
    // Zero until a header sets them; argb holds width * height pixels, row by row from the top.
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};

// Accepts P5 (grey), P6 (RGB) and P7 (PAM with a DEPTH of 1 to 4), with maxval 255 only; any other
// magic, any other maxval, or a body shorter than the header promises gives false.
bool ReadNetpbm(const std::string& path, Pixels& out) {
    const std::vector<unsigned char> bytes = ScratchFolder::ReadAll(path);
    std::size_t at = 0;
    // Returns the next header token, skipping white space and '#' comments up to the end of their
    // line; it stops on the white space that ends the token without consuming it, and returns ""
    // at the end of the bytes.
    auto word = [&] {
        std::string w;
        while (at < bytes.size()) {
            const char c = char(bytes[at]);
            if (c == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                if (!w.empty()) break;
                ++at;
            } else {
                w += c;
                ++at;
            }
        }
        return w;
    };
    const std::string magic = word();
    int depth = 3, maxval = 255;
    if (magic == "P6" || magic == "P5") {
        // std::stoi throws on a missing or non-numeric field, which fails the test instead of
        // returning false.
        out.width = std::stoi(word()), out.height = std::stoi(word()), maxval = std::stoi(word());
        depth = magic == "P5" ? 1 : 3;
    } else if (magic == "P7") {
        // Reads key/value pairs until ENDHDR or the end of the bytes; TUPLTYPE's value is read and
        // ignored, so the layout rests on DEPTH alone.
        for (std::string key = word(); key != "ENDHDR" && at < bytes.size(); key = word()) {
            if (key == "WIDTH") out.width = std::stoi(word());
            if (key == "HEIGHT") out.height = std::stoi(word());
            if (key == "DEPTH") depth = std::stoi(word());
            if (key == "MAXVAL") maxval = std::stoi(word());
            if (key == "TUPLTYPE") word();
        }
    } else {
        return false;
    }
    ++at;  // the one white space after the header
    const std::size_t count = std::size_t(out.width) * std::size_t(out.height);
    // With maxval 255 each sample is one byte, so the body must hold count * depth bytes; 16-bit
    // references fail here, which is why every decoder asks for depth 8.
    if (maxval != 255 || at + count * std::size_t(depth) > bytes.size()) return false;
    out.argb.resize(count);
    for (std::size_t i = 0; i < count; ++i, at += std::size_t(depth)) {
        const unsigned char* p = &bytes[at];
        // Depth 1 or 2 is grey, copied into R, G and B; depth 2 adds alpha, depth 4 is RGBA, and
        // depths 1 and 3 are opaque. For example, depth-2 bytes 80, 200 give 0xC8505050.
        const std::uint32_t grey = depth <= 2;
        const std::uint32_t r = p[0], g = grey ? p[0] : p[1], b = grey ? p[0] : p[2];
        const std::uint32_t a = depth == 4 ? p[3] : depth == 2 ? p[1] : 255;
        out.argb[i] = a << 24 | r << 16 | g << 8 | b;
    }
    return true;
}

// The largest difference of a sample between the engine's decode and the
// tool's; transparent pixels compare by their alpha alone. -1 when the sizes
// differ or either side cannot be read.
int LargestDifference(const std::string& file, const std::string& reference) {
    Pixels tool;
    std::string why;
    // The engine decodes the file the tool made, while the reference is the tool's own decode of
    // it.
    auto image = Image::FromFile(file);
    // A missing decode on either side and a size mismatch both give -1, which Check reports apart
    // from a difference that is too large.
    if (!image || !ReadNetpbm(reference, tool)) return -1;
    if (image->Width() != tool.width || image->Height() != tool.height) return -1;
    int largest = 0;
    for (int y = 0; y < tool.height; ++y)
        for (int x = 0; x < tool.width; ++x) {
            // The engine's pixel is compared in the same 0xAARRGGBB layout, and the reference is
            // indexed row-major.
            std::uint32_t ours = image->Pixel(x, y), theirs = tool.argb[std::size_t(y) * std::size_t(tool.width) + x];
            // Pixels with alpha 0 on both sides are skipped, so their colour bytes may differ
            // freely; if only one side is transparent, all four bytes, alpha included, are
            // compared.
            if (ours >> 24 == 0 && theirs >> 24 == 0) continue;
            // Shifts 0, 8, 16 and 24 cover blue, green, red and alpha, so the result is the
            // largest gap in any single sample over the whole picture.
            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max(largest, std::abs(int(ours >> shift & 0xFF) - int(theirs >> shift & 0xFF)));
        }
    return largest;
}

// Each test gets a fresh scratch folder and source picture; a missing ImageMagick skips every
// case.
class RealMaterial : public testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp keeps the test body from running.
        if (Magick().empty()) GTEST_SKIP() << "ImageMagick is not installed (scripts/setup installs it)";
        // One thread: these pictures are tiny, and starting threads costs more.
        setenv("MAGICK_THREAD_LIMIT", "1", 1);
        // A colourful source: a gradient under a plasma, the same on every run.
        source_ = scratch_.File("source.png");
        // A fatal failure in SetUp also keeps the test body from running, so no Check runs without
        // the source.
        ASSERT_TRUE(Shell(Magick() + " -size 37x23 -seed 7 plasma:red-blue -depth 8 " + source_));
    }

    // Makes `name` with `command` ({in}: the source; {out}: the file), has
    // ImageMagick (or `decoder`, {in} and {out} again) decode it to a PAM, and
    // checks the engine's decode against that within `tolerance`.
    void Check(const std::string& what, const char* package, const std::string& command, const std::string& name,
               int tolerance = 0, const std::string& decoder = "") {
        // Every failure below is labelled with the case's description.
        SCOPED_TRACE(what);
        // Both files are named after `name`, so two Checks in one test with the same name would
        // overwrite each other's files.
        const std::string out = scratch_.File(name);
        const std::string pam = scratch_.File(name + ".pam");
        // An ASSERT inside this helper returns from Check alone, and the test goes on with its
        // next Check.
        ASSERT_TRUE(Shell(Fill(command, source_, out))) << Fill(command, source_, out);
        // The default decode asks for an 8-bit PAM, the only depth ReadNetpbm accepts; a custom
        // decoder may write PPM or PGM instead, which it also reads.
        const std::string decode = decoder.empty() ? Magick() + " {in} -depth 8 pam:{out}" : decoder;
        ASSERT_TRUE(Shell(Fill(decode, out, pam))) << Fill(decode, out, pam);
        // Prints the maker and its installed version for every case that got as far as decoding,
        // whether it then passes or not.
        std::printf("%-44s made by %s %s\n", what.c_str(), package, Version(package).c_str());
        // A value of -1 fails the first expectation but, being below any tolerance, passes the
        // second, so an unreadable or resized picture reports one failure.
        const int difference = LargestDifference(out, pam);
        EXPECT_GE(difference, 0) << "not decoded, or of another size";
        EXPECT_LE(difference, tolerance);
    }

    // Replaces every {in}, then every {out}; for example "cjpeg a.ppm > {out}" with out
    // "x/base.jpg" becomes "cjpeg a.ppm > x/base.jpg".
    static std::string Fill(std::string command, const std::string& in, const std::string& out) {
        for (std::size_t at; (at = command.find("{in}")) != std::string::npos;) command.replace(at, 4, in);
        for (std::size_t at; (at = command.find("{out}")) != std::string::npos;) command.replace(at, 5, out);
        return command;
    }

    // Holds every file a test makes; source_ lies inside it.
    ScratchFolder scratch_;
    // Path of the PNG made in SetUp, which is what {in} stands for in each command that makes a
    // picture.
    std::string source_;
};

// The package whose version is reported for the pictures ImageMagick writes.
constexpr const char* ImageMagick = "imagemagick-6.q16";

// ImageMagick's options that give a picture its own grey as its alpha.
const std::string AlphaFromGrey = "\\( +clone -alpha off -colorspace Gray \\) -compose CopyOpacity -composite";

TEST_F(RealMaterial, PngGifAndBmpAsImageMagickWritesThem) {
    // Ends with a space, so the options appended after it form separate arguments.
    const std::string m = Magick() + " {in} ";
    Check("PNG, RGB", ImageMagick, m + "-type TrueColor PNG24:{out}", "rgb.png");
    Check("PNG, RGBA", ImageMagick, m + AlphaFromGrey + " PNG32:{out}", "rgba.png");
    // A tolerance of one level lets the engine and ImageMagick round 16-bit samples to 8 bits
    // differently.
    Check("PNG, 16 bits a sample (scaled to 8)", ImageMagick, m + "-depth 16 PNG48:{out}", "rgb16.png", 1);
    Check("PNG, palette", ImageMagick, m + "-colors 16 PNG8:{out}", "palette.png");
    Check("PNG, grey", ImageMagick, m + "-colorspace Gray PNG:{out}", "grey.png");
    Check("PNG, interlaced", ImageMagick, m + "-interlace PNG PNG24:{out}", "interlaced.png");
    Check("GIF", ImageMagick, m + "-colors 64 {out}", "plain.gif");
    // The pixels made transparent compare by alpha alone, so their hidden colours need not agree.
    Check("GIF, interlaced, transparent", ImageMagick,
          m + "-colors 32 -transparent '#0000FF' -fuzz 30% -interlace GIF {out}", "transparent.gif");
    Check("BMP, 24 bits", ImageMagick, m + "-type TrueColor BMP3:{out}", "rgb.bmp");
    Check("BMP, 8 bits", ImageMagick, m + "-colors 200 -type Palette BMP3:{out}", "palette.bmp");
    Check("BMP, 4 bits", ImageMagick, m + "-colors 16 -type Palette BMP3:{out}", "palette4.bmp");
    Check("BMP, RLE8", ImageMagick, m + "-colors 100 -type Palette -compress RLE BMP3:{out}", "rle8.bmp");
    Check("BMP, 32 bits with alpha", ImageMagick, m + AlphaFromGrey + " BMP:{out}", "rgba.bmp");
}

TEST_F(RealMaterial, NetpbmWritesBmpAsItReadsIt) {
    const std::string ppm = scratch_.File("source.ppm");
    // The PPM is made before the netpbm check, so even a skipped test writes it.
    ASSERT_TRUE(Shell(Magick() + " " + source_ + " " + ppm));
    if (Tool({"ppmtobmp"}).empty()) GTEST_SKIP() << "netpbm is not installed";
    // bmptopnm writes a PPM into the file named .pam, which ReadNetpbm reads by its P6 magic.
    Check("BMP by ppmtobmp", "netpbm", "ppmtobmp " + ppm + " > {out}", "netpbm.bmp", 0, "bmptopnm {in} > {out}");
    // pnmquant cuts the picture to 100 colours so that it fits an 8-bit palette.
    Check("BMP by ppmtobmp, 8 bits", "netpbm", "pnmquant 100 " + ppm + " | ppmtobmp -bpp 8 > {out}", "netpbm8.bmp", 0,
          "bmptopnm {in} > {out}");
}

TEST_F(RealMaterial, JpegAsLibjpegTurboWritesAndReadsIt) {
    if (Tool({"cjpeg"}).empty()) GTEST_SKIP() << "libjpeg-turbo-progs is not installed";
    const std::string ppm = scratch_.File("source.ppm");
    ASSERT_TRUE(Shell(Magick() + " " + source_ + " " + ppm));
    const char* progs = "libjpeg-turbo-progs";
    // djpeg -pnm writes PPM for colour and PGM for grey, and ReadNetpbm reads both; every case
    // here must match libjpeg's own decode exactly.
    const std::string djpeg = "djpeg -pnm {in} > {out}";
    Check("JPEG, baseline", progs, "cjpeg -quality 85 " + ppm + " > {out}", "base.jpg", 0, djpeg);
    Check("JPEG, progressive", progs, "cjpeg -progressive " + ppm + " > {out}", "progressive.jpg", 0, djpeg);
    Check("JPEG, arithmetic", progs, "cjpeg -arithmetic " + ppm + " > {out}", "arith.jpg", 0, djpeg);
    Check("JPEG, grey", progs, "cjpeg -grayscale " + ppm + " > {out}", "grey.jpg", 0, djpeg);
    Check("JPEG, 4:4:4 restarts", progs, "cjpeg -sample 1x1 -restart 1 " + ppm + " > {out}", "restart.jpg", 0, djpeg);
    // base.jpg was made by the baseline case above, so both jpegtran cases depend on that case
    // running first and succeeding.
    const std::string base = scratch_.File("base.jpg");
    Check("JPEG, made arithmetic by jpegtran", progs, "jpegtran -arithmetic " + base + " > {out}", "tran-arith.jpg", 0,
          djpeg);
    Check("JPEG, made progressive by jpegtran", progs, "jpegtran -progressive " + base + " > {out}",
          "tran-progressive.jpg", 0, djpeg);
    // CMYK has no decode of libjpeg's own to RGB: ImageMagick's, without a
    // colour profile, within a level.
    Check("JPEG, CMYK", ImageMagick, Magick() + " {in} -colorspace CMYK {out}", "cmyk.jpg", 1,
          Magick() + " {in} -colorspace sRGB -depth 8 pam:{out}");
}

TEST_F(RealMaterial, TiffAsTiffcpAndImageMagickWriteIt) {
    if (Tool({"tiffcp"}).empty()) GTEST_SKIP() << "libtiff-tools is not installed";
    const std::string plain = scratch_.File("plain.tif");
    // An uncompressed TIFF for tiffcp to recompress; ImageMagick's decode of each result is the
    // reference.
    ASSERT_TRUE(Shell(Magick() + " " + source_ + " -compress None " + plain));
    // Each compression writes its own file, named after it.
    for (const char* compression : {"lzw", "zip", "packbits", "none"})
        Check(std::string("TIFF by tiffcp, ") + compression, "libtiff-tools",
              std::string("tiffcp -c ") + compression + " " + plain + " {out}", std::string(compression) + ".tif");
    Check("TIFF by tiffcp, tiled", "libtiff-tools", "tiffcp -t -w 16 -l 16 " + plain + " {out}", "tiled.tif");
    const std::string bilevel = scratch_.File("bilevel.tif");
    // Group 3 and Group 4 encode bilevel pictures only, so these two cases start from a 1-bit
    // monochrome copy.
    ASSERT_TRUE(Shell(Magick() + " " + source_ + " -monochrome -depth 1 -compress None " + bilevel));
    Check("TIFF by tiffcp, Group 4", "libtiff-tools", "tiffcp -c g4 " + bilevel + " {out}", "g4.tif");
    Check("TIFF by tiffcp, Group 3", "libtiff-tools", "tiffcp -c g3 " + bilevel + " {out}", "g3.tif");
    Check("TIFF, 8-bit grey", ImageMagick, Magick() + " {in} -colorspace Gray -depth 8 {out}", "grey.tif");
    Check("TIFF with alpha", ImageMagick, Magick() + " {in} " + AlphaFromGrey + " {out}", "alpha.tif");
    // Turned and mirrored, shown as ImageMagick shows them once it applies the orientation.
    for (const char* orientation :
         {"TopRight", "BottomRight", "BottomLeft", "LeftTop", "RightTop", "RightBottom", "LeftBottom"})
        Check(std::string("TIFF, orientation ") + orientation, ImageMagick,
              Magick() + " {in} -orient " + orientation + " {out}", std::string(orientation) + ".tif", 0,
              Magick() + " {in} -auto-orient -depth 8 pam:{out}");
}

TEST_F(RealMaterial, IconsAsIcotoolWritesThem) {
    if (Tool({"icotool"}).empty()) GTEST_SKIP() << "icoutils is not installed";
    const std::string rgba = scratch_.File("rgba.png");
    // The ! forces exactly 32 x 32 whatever the aspect of the 37 x 23 source, and the grey gives
    // the icon graded alpha.
    ASSERT_TRUE(Shell(Magick() + " " + source_ + " -resize 32x32! " + AlphaFromGrey + " PNG32:" + rgba));
    const std::string decode = Magick() + " '{in}' -depth 8 pam:{out}";
    // Every icon and cursor is decoded by ImageMagick, and the engine must match it exactly.
    Check("icon of 32 bits", "icoutils", "icotool -c -o {out} " + rgba, "rgba.ico", 0, decode);
    Check("icon stored as PNG", "icoutils", "icotool -c -r " + rgba + " -o {out}", "png.ico", 0, decode);
    // The cursor's hot spot is set to 3, 4; the comparison covers pixels only.
    Check("cursor of 32 bits", "icoutils", "icotool -c --cursor -X 3 -Y 4 -o {out} " + rgba, "rgba.cur", 0, decode);
    const std::string palette = scratch_.File("palette.png");
    // With at most 16 colours, icotool can store the picture at 4 bits a pixel.
    ASSERT_TRUE(Shell(Magick() + " " + source_ + " -resize 16x16! -colors 16 PNG8:" + palette));
    Check("icon of 4 bits", "icoutils", "icotool -c -b 4 -o {out} " + palette, "palette.ico", 0, decode);
}

}  // namespace
