// SPDX-License-Identifier: Zlib
// Writes the seed corpus of every harness with the engine's own writers: saves
// and objects of the game's levels, replay pairs, Variable records and texts,
// bitmaps (PNG, GIF and TIFF ones by libpng, giflib and libtiff; run-length
// BMPs and icons by hand), network packets and captured session streams, plus small game,
// level, WAVE and MIDI files written value by value. Run once by hand:
//   fuzz_seeds <folder>   (then copy what is useful into fuzz/corpus/)
#include <arpa/inet.h>
#include <gif_lib.h>
#include <netinet/in.h>
#include <png.h>
#include <sys/socket.h>
#include <tiffio.h>
#include <unistd.h>

#include <csetjmp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../tests/runtime/LoaderWriter.h"
#include "../tools/common/BmpWriter.h"
#include "FuzzSupport.h"
#include "foundation/File.h"
#include "foundation/Variable.h"
#include "input/RecordedInput.h"
#include "network/NetWireInternal.h"
#include "platform/ImageEncoder.h"
#include "platform/NetPeer.h"
#include "platform/Surface.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/Game.h"
#include "runtime/GameNode.h"
#include "runtime/ReplayFileInternal.h"
#include "runtime/WholeFileInternal.h"
#include "sprites/SpriteListInternal.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// The root of the seed folders. main makes it absolute before StartSmallGame moves the working
// directory into scratch, and each reader gets its own subfolder under it.
std::filesystem::path out;

// A file that cannot be opened gives an empty vector.
Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates out/reader when it is missing and overwrites a seed of the same name.
void Put(const std::string& reader, const std::string& leaf, const Bytes& bytes) {
    std::filesystem::create_directories(out / reader);
    std::ofstream(out / reader / leaf, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Takes the left side by value and appends to that copy, so headers, markers and bodies can be
// joined in one expression.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One object written alone, as the object graph stores it.
Bytes Written(node* object) {
    {
        // The file is written and closed inside the block, before ReadAll reads it back from the
        // scratch folder.
        File file("seed.obj", File::Writing);
        file.Write(object);
        file.Close();
    }
    return ReadAll("seed.obj");
}

// Does what ResetSmallGame does, but for any level number. The main character pointer is cleared
// before the level is emptied, and the number must name an existing level, because the result of
// Game::Search is used without a check.
void EnterLevel(int number) {
    pMainCharacter = nullptr;
    gNode->Empty();
    EmptyActorTable();
    gNode = Game::Search(number);
    gNode->Execute();
}

// Saves and objects of some of the game's levels.
void GameSeeds() {
    // Counts across all levels and lists, so every object seed gets its own file name.
    int objects = 0;
    for (int level : {1, 2, 3, 5, 8, 12, 17, 23, 30, 38}) {
        EnterLevel(level);
        // The save is written by SaveGame followed by RealSaveGame, then read back from seed.sav.
        myGame->SaveGame("seed.sav");
        myGame->RealSaveGame();
        Put("save", "level" + std::to_string(level) + ".sav", ReadAll("seed.sav"));
        // The lists sampled are the maps, the variables, the sounds, the particle systems and
        // every display list.
        std::vector<List*> lists{&gNode->Maps(), &gNode->Variables(), &gNode->Sounds(), &gNode->ParticleSystems()};
        for (int n = 0; n < GameNode::DisplayListCount; ++n) lists.push_back(&gNode->DisplayList(n));
        for (List* list : lists) {
            int taken = 0;
            // At most two objects are taken from each list; the loop stops at the end-of-list
            // node, so an empty list gives none.
            for (node* n = list->Head(); !n->EOList() && taken < 2; n = n->Next(), ++taken)
                Put("objgraph", "object" + std::to_string(++objects) + ".bin", Written(n));
        }
    }
    // Goes back to level 1, so the seeds that follow are made from the same level that
    // ResetSmallGame leaves running.
    EnterLevel(1);
}

void ReplaySeeds() {
    // Zero frames gives an empty recording. In each frame the held key byte cycles through three
    // values, the flag byte is f % 64 and the mouse move is {f, -f, f % 3}.
    for (int frames : {0, 1, 5, 30}) {
        RecordedKeys keys;
        Array<unsigned char> flags;
        Array<MouseRelMove> moves;
        for (int f = 0; f < frames; ++f) {
            const unsigned char held = static_cast<unsigned char>(0xCB + f % 3);
            keys.Add(KeyboardInputKeys(&held, f % 2));
            flags.Add(static_cast<unsigned char>(f % 64));
            moves.Add(MouseRelMove{f, -f, f % 3});
        }
        PendingFile rep("seed.rep");
        // seed.rep is committed only when Write succeeds.
        if (ReplayFile::Write(rep, RecordedInput{&keys, &flags, &moves})) rep.Commit();
        myGame->SaveGame("seed.sar");
        myGame->RealSaveGame();
        // One input holding both files, the replay first, then the text QEL_PAIR, then the save
        // made right after it.
        Put("replay", "pair" + std::to_string(frames), ReadAll("seed.rep") + Text("QEL_PAIR") + ReadAll("seed.sar"));
    }
}

void VariableSeeds() {
    int n = 0;
    auto record = [&](Variable& v) {
        File file("seed.var", File::Writing);
        v.Save(file);
        file.Close();
        // A leading 0 byte marks a saved record; the texts below get a leading 1 instead. n counts
        // across both kinds, so the names do not repeat.
        Put("variable", "record" + std::to_string(++n), Bytes{0} + ReadAll("seed.var"));
    };
    // A double, an int, a string, an empty string and a null pointer, with one of them given a
    // name.
    Variable number(12.5), integer(7), text("hello, world"), empty("");
    Variable pointer(static_cast<void*>(nullptr));
    text.Name("label");
    for (Variable* v : {&number, &integer, &text, &empty, &pointer}) record(*v);
    // The texts include CRLF line ends, a tab, an empty text and bytes above 0x7F.
    for (const char* t : {"one line", "two\r\nlines\r\n", "tab\there\n", "", "\xe9t\xe9"})
        Put("variable", "text" + std::to_string(++n), Bytes{1} + Text(t));
}

void BitmapSeeds() {
    int n = 0;
    // Four depths times three sizes give 12 BMPs; the 32-bit surfaces also give 3 JPEGs. n numbers
    // both kinds, so the names run from 1 to 15.
    for (int depth : {8, 16, 24, 32})
        for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{17, 5}}) {
            auto surface = qel::Surface::Create(w, h, depth);
            // The mask keeps the fill value within the depth: 8 bits gives 0x78, 16 gives 0x5678
            // and 24 gives 0x345678. The 32-bit case is kept apart because shifting 1u by 32 is
            // undefined.
            surface->Fill(nullptr, 0x12345678u & (depth == 32 ? 0xFFFFFFFFu : (1u << depth) - 1));
            // Every surface is stored as a 24-bit BMP, whatever its depth.
            qel::SaveBmp24(*surface, "seed.bmp");
            Put("bitmap", "bmp" + std::to_string(++n) + ".bmp", ReadAll("seed.bmp"));
            if (depth == 32) {
                qel::SaveJpeg(*surface, "seed.jpg", 50);
                Put("bitmap", "jpg" + std::to_string(++n) + ".jpg", ReadAll("seed.jpg"));
            }
        }
}

struct PngSeed {
    const char* name;
    int colourType, depth;
    bool interlaced, transparency;
    bool ancillary = false;  // text (plain and compressed) and gamma chunks, which the decoder skips
};

// A 9 x 9 PNG of that layout: a palette of 2^depth entries, the first two
// with alpha in a tRNS chunk (or colour 1 transparent without a palette).
Bytes WritePng(const PngSeed& seed) {
    // Nine is not a multiple of eight, so rows at depths below 8 end in a partly used byte, and
    // the seven Adam7 passes cover uneven numbers of pixels.
    constexpr int Side = 9;
    // Palette and grey images have one channel, grey with alpha two, RGB three and RGBA four.
    const int channels = seed.colourType == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                         : seed.colourType == PNG_COLOR_TYPE_RGB        ? 3
                         : seed.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                        : 1;
    Bytes out;
    // One byte per sample, or two at depth 16: RGB at 16 bits gives 9 * 3 * 2 = 54 bytes. Depths
    // below 8 still take a byte per pixel here, because png_set_packing packs them.
    std::vector<png_byte> row(std::size_t(Side * channels * (seed.depth == 16 ? 2 : 1)));
    std::vector<png_color> palette;
    // Only palette images get a palette, with 2^depth entries; at depth 8 that is 256 entries, and
    // i * 7 wraps within png_byte.
    for (int i = 0; seed.colourType == PNG_COLOR_TYPE_PALETTE && i < 1 << seed.depth; ++i)
        palette.push_back({png_byte(i), png_byte(255 - i), png_byte(i * 7)});
    // The two alphas apply to the first two palette entries. The colour is used for images without
    // a palette: index 0 and every channel 1.
    const png_byte alphas[2] = {0, 128};
    const png_color_16 transparent{0, 1, 1, 1, 1};
    // Kept as writable arrays because png_text holds plain char pointers.
    char title[] = "Title", art[] = "nolt art", comment[] = "Comment", description[] = "drawn by hand, frame by frame";
    png_text texts[2] = {};
    texts[0] = {PNG_TEXT_COMPRESSION_NONE, title, art, 0, 0, nullptr, nullptr};
    texts[1] = {PNG_TEXT_COMPRESSION_zTXt, comment, description, 0, 0, nullptr, nullptr};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on an error; the writer is freed, and the seed comes out empty.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // Every chunk libpng writes is appended to out through the io pointer; no flush function is
    // given.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, std::size_t size) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + size);
        },
        nullptr);
    png_set_IHDR(png, info, Side, Side, seed.depth, seed.colourType,
                 seed.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (seed.transparency) png_set_tRNS(png, info, alphas, 2, &transparent);
    if (seed.ancillary) {
        png_set_text(png, info, texts, 2);
        png_set_gAMA(png, info, 0.45455);
    }
    // The header and the palette, transparency, text and gamma chunks must all be set before this
    // call writes them.
    png_write_info(png, info);
    png_set_packing(png);
    // Keeps sample values within the depth: depth 1 gives 1, depth 4 gives 15, and depths 8 and 16
    // give 255.
    const int mask = seed.depth < 8 ? (1 << seed.depth) - 1 : 255;
    // png_set_interlace_handling returns 7 for Adam7 and 1 otherwise; each pass hands over all
    // nine rows, and libpng takes from them the pixels of that pass.
    for (int pass = png_set_interlace_handling(png); pass > 0; --pass)
        for (int y = 0; y < Side; ++y) {
            // For row y, byte i holds (i * 31 + y * 17) & mask: at depth 8 with y = 1 and i = 2
            // that is 62 + 17 = 79.
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = png_byte(int(i * 31 + std::size_t(y) * 17) & mask);
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct GifSeed {
    const char* name;
    int screenWidth, screenHeight, left, top, width, height;
    bool interlaced;
    int transparentIndex;  // -1: none
};

// A GIF of that layout with an 8-colour table, as giflib writes it.
Bytes WriteGif(const GifSeed& seed) {
    // giflib calls the output function with each block of bytes, which appends them to out through
    // UserData.
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* data, int size) {
            auto* bytes = static_cast<Bytes*>(g->UserData);
            bytes->insert(bytes->end(), data, data + size);
            return size;
        },
        &error);
    // Eight colours stepping by 32 in red and green, used as the global colour table; the screen
    // descriptor below declares a colour resolution of 8.
    GifColorType colours[8];
    for (int i = 0; i < 8; ++i) colours[i] = {GifByteType(i * 32), GifByteType(255 - i * 32), GifByteType(i * 9)};
    ColorMapObject* table = GifMakeMapObject(8, colours);
    // Asks giflib to write the GIF89 header, which the graphics control extension needs.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, seed.screenWidth, seed.screenHeight, 8, 0, table);
    if (seed.transparentIndex >= 0) {
        // The graphics control block carries only the transparent index: no disposal, no user
        // input, no delay.
        const GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, seed.transparentIndex};
        GifByteType extension[4];
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(EGifGCBToExtension(&control, extension)), extension);
    }
    // No local colour map; left and top place the image on the larger screen in the placed seed.
    EGifPutImageDesc(gif, seed.left, seed.top, seed.width, seed.height, seed.interlaced, nullptr);
    std::vector<GifPixelType> line(std::size_t(seed.width));
    for (int y = 0; y < seed.height; ++y) {
        // Pixel (x, y) takes colour (x + 3y) % 8, so all eight colours appear.
        for (int x = 0; x < seed.width; ++x) line[std::size_t(x)] = GifPixelType((x + y * 3) % 8);
        EGifPutLine(gif, line.data(), seed.width);
    }
    EGifCloseFile(gif, &error);
    // The program still owns the colour table it made and frees it here.
    GifFreeMapObject(table);
    return out;
}

// Art as other programs write it: every PNG colour type at its smallest and
// largest depth, with transparency and interlacing, and GIFs with a
// transparent colour, an image placed on a larger screen and interlacing.
void PngAndGifSeeds() {
    const PngSeed pngs[] = {
        {"png-grey-1.png", PNG_COLOR_TYPE_GRAY, 1, false, false},
        {"png-grey-16-trns.png", PNG_COLOR_TYPE_GRAY, 16, false, true},
        {"png-grey-alpha-8.png", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {"png-grey-alpha-16-interlaced.png", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false},
        {"png-rgb-8-trns.png", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"png-rgb-16-interlaced.png", PNG_COLOR_TYPE_RGB, 16, true, false},
        {"png-rgba-8.png", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
        {"png-rgba-8-text-gamma.png", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, true},
        {"png-rgba-16.png", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
        {"png-rgba-8-interlaced.png", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},
        {"png-palette-1.png", PNG_COLOR_TYPE_PALETTE, 1, false, false},
        {"png-palette-4-trns-interlaced.png", PNG_COLOR_TYPE_PALETTE, 4, true, true},
        {"png-palette-8-trns.png", PNG_COLOR_TYPE_PALETTE, 8, false, true},
    };
    for (const PngSeed& seed : pngs) Put("bitmap", seed.name, WritePng(seed));
    // The placed seed puts a 5 x 4 image at (2, 1) on a 9 x 7 screen; the interlaced one has 11
    // rows, so every interlace pass has rows.
    const GifSeed gifs[] = {
        {"gif-giflib-plain.gif", 5, 4, 0, 0, 5, 4, false, -1},
        {"gif-giflib-transparent.gif", 5, 4, 0, 0, 5, 4, false, 2},
        {"gif-giflib-placed.gif", 9, 7, 2, 1, 5, 4, false, 0},
        {"gif-giflib-interlaced.gif", 6, 11, 0, 0, 6, 11, true, 3},
    };
    for (const GifSeed& seed : gifs) Put("bitmap", seed.name, WriteGif(seed));
}

struct TiffSeed {
    const char* name;
    std::uint16_t photometric, compression, samples, bits;
    bool tiled;
    std::uint16_t planar, orientation;
};

// A 20 x 18 TIFF of that layout, as libtiff writes it (a colour map for
// palettes, unassociated alpha for a fourth sample of RGB).
Bytes WriteTiff(const TiffSeed& seed) {
    // Neither side is a multiple of 16, so the tiled seeds end in partial tiles (2 x 2 tiles in
    // all), and strips of 8 rows leave a last strip of 2.
    constexpr std::uint32_t W = 20, H = 18;
    // libtiff writes to a file in the scratch folder, which is read back once it is closed.
    TIFF* tiff = TIFFOpen("seed.tif", "w");
    if (!tiff) return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, W);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, H);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, seed.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, seed.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, seed.photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, seed.compression);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, seed.planar);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, seed.orientation);
    // A fourth sample on RGB is declared as unassociated alpha; CMYK also has four samples but is
    // not RGB, so it declares none.
    if (seed.photometric == PHOTOMETRIC_RGB && seed.samples == 4) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (seed.compression == COMPRESSION_JPEG) TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 60);
    // 2^bits entries, 16 or 256 for the palette seeds, with each value i * 40503 cut to 16 bits.
    // The same map serves for red, green and blue.
    std::vector<std::uint16_t> map(std::size_t(1) << seed.bits);
    for (std::size_t i = 0; i < map.size(); ++i) map[i] = std::uint16_t(i * 40503u);
    if (seed.photometric == PHOTOMETRIC_PALETTE)
        TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    const bool separate = seed.planar == PLANARCONFIG_SEPARATE;
    // Fills a block with i * 7 + salt * 13, so each tile, row and plane differs.
    auto fill = [](std::vector<std::uint8_t>& block, std::uint32_t salt) {
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = std::uint8_t(i * 7 + salt * 13);
    };
    if (seed.tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16u);
        std::vector<std::uint8_t> tile(std::size_t(TIFFTileSize(tiff)));
        // TIFFNumberOfTiles counts the tiles of every plane.
        for (std::uint32_t t = 0; t < TIFFNumberOfTiles(tiff); ++t) {
            fill(tile, t);
            TIFFWriteEncodedTile(tiff, t, tile.data(), tmsize_t(tile.size()));
        }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8u);
        std::vector<std::uint8_t> row(std::size_t(TIFFScanlineSize(tiff)));
        // With separate planes every row of one sample plane is written before the next plane
        // starts; contiguous data is written once, as sample 0.
        for (std::uint16_t sample = 0; sample < (separate ? seed.samples : 1); ++sample)
            for (std::uint32_t y = 0; y < H; ++y) {
                fill(row, y + sample);
                TIFFWriteScanline(tiff, row.data(), y, sample);
            }
    }
    TIFFClose(tiff);
    return ReadAll("seed.tif");
}

void PutLe(Bytes& b, std::size_t at, std::uint32_t v, int bytes) {
    // Writes into bytes that already exist, least significant first; the caller sizes the vector
    // beforehand.
    for (int i = 0; i < bytes; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// A BMP of 4 or 8 bits a pixel with a 16-colour table and run-length rows.
Bytes RleBmp(int bits, std::int32_t width, std::int32_t height, const Bytes& rows) {
    std::vector<std::uint32_t> table;
    // Sixteen colours in steps of 0x0F0D0B, used for both the 4-bit and the 8-bit seeds.
    for (std::uint32_t i = 0; i < 16; ++i) table.push_back(i * 0x0F0D0B);
    return bmp24::EncodeRle(bits, width, height, table, rows);
}

// An icon (type 1) or cursor (2) of one 32-bit picture with a mask.
Bytes IconSeed(int type, int side, const Bytes& stored = {}) {
    // A given picture, such as a PNG, is stored as it is; otherwise a 40-byte bitmap header, the
    // pixels and an all-zero mask are built.
    Bytes picture = stored;
    if (picture.empty()) {
        // Mask rows are one bit per pixel padded to 32 bits: sides 8 and 16 both give 4 bytes.
        const std::size_t maskStride = std::size_t(side + 31) / 32 * 4;
        // For side 16 that is 40 + 16 * (64 + 4) = 1128 bytes.
        picture.assign(40 + std::size_t(side) * (std::size_t(side) * 4 + maskStride), 0);
        PutLe(picture, 0, 40, 4), PutLe(picture, 4, std::uint32_t(side), 4),
            PutLe(picture, 8, std::uint32_t(2 * side), 4);
        PutLe(picture, 12, 1, 2), PutLe(picture, 14, 32, 2);
        for (std::size_t i = 0; i < std::size_t(side * side); ++i)
            PutLe(picture, 40 + 4 * i, std::uint32_t(i * 2654435761u) | (i % 3 ? 0xFF000000u : 0x80000000u), 4);
    }
    // A 6-byte directory and one 16-byte entry: the picture starts at offset 22.
    Bytes file(22, 0);
    PutLe(file, 2, std::uint32_t(type), 2), PutLe(file, 4, 1, 2);
    // Width and height each take one byte, which holds the sides used here (16, 8 and 9).
    file[6] = file[7] = std::uint8_t(side);
    // For a cursor these two fields hold the hotspot (3, 4); an icon leaves them zero.
    if (type == 2) PutLe(file, 10, 3, 2), PutLe(file, 12, 4, 2);
    PutLe(file, 14, std::uint32_t(picture.size()), 4), PutLe(file, 18, 22, 4);
    file.insert(file.end(), picture.begin(), picture.end());
    return file;
}

// Art in the other formats the loader reads: TIFFs of the layouts paint
// programs write (strips and tiles, every common compression, palettes, grey,
// alpha, separate planes, bottom-up rows), run-length BMPs with every escape
// (runs, absolute stretches, line ends, jumps), and icons and cursors,
// one of them holding a PNG.
void TiffRleAndIconSeeds() {
    const TiffSeed tiffs[] = {
        {"tiff-rgb.tif", PHOTOMETRIC_RGB, COMPRESSION_NONE, 3, 8, false, PLANARCONFIG_CONTIG, ORIENTATION_TOPLEFT},
        {"tiff-rgb-lzw.tif", PHOTOMETRIC_RGB, COMPRESSION_LZW, 3, 8, false, PLANARCONFIG_CONTIG, ORIENTATION_TOPLEFT},
        {"tiff-rgba-deflate-tiled.tif", PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, 4, 8, true, PLANARCONFIG_CONTIG,
         ORIENTATION_TOPLEFT},
        {"tiff-rgb-packbits-bottom-up.tif", PHOTOMETRIC_RGB, COMPRESSION_PACKBITS, 3, 8, false, PLANARCONFIG_CONTIG,
         ORIENTATION_BOTLEFT},
        {"tiff-rgb-jpeg.tif", PHOTOMETRIC_RGB, COMPRESSION_JPEG, 3, 8, false, PLANARCONFIG_CONTIG, ORIENTATION_TOPLEFT},
        {"tiff-rgb-16-separate.tif", PHOTOMETRIC_RGB, COMPRESSION_NONE, 3, 16, false, PLANARCONFIG_SEPARATE,
         ORIENTATION_TOPLEFT},
        {"tiff-palette-4.tif", PHOTOMETRIC_PALETTE, COMPRESSION_NONE, 1, 4, false, PLANARCONFIG_CONTIG,
         ORIENTATION_TOPLEFT},
        {"tiff-palette-8-lzw.tif", PHOTOMETRIC_PALETTE, COMPRESSION_LZW, 1, 8, false, PLANARCONFIG_CONTIG,
         ORIENTATION_TOPLEFT},
        {"tiff-grey-1-fax.tif", PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 1, 1, false, PLANARCONFIG_CONTIG,
         ORIENTATION_TOPLEFT},
        {"tiff-grey-8-tiled.tif", PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 1, 8, true, PLANARCONFIG_CONTIG,
         ORIENTATION_TOPLEFT},
        {"tiff-cmyk.tif", PHOTOMETRIC_SEPARATED, COMPRESSION_NONE, 4, 8, false, PLANARCONFIG_CONTIG,
         ORIENTATION_TOPLEFT},
    };
    for (const TiffSeed& seed : tiffs) Put("bitmap", seed.name, WriteTiff(seed));
    // Runs of two colours, an absolute stretch, a jump, line ends and the picture's end.
    Put("bitmap", "bmp-rle8.bmp",
        RleBmp(8, 12, 6, {4, 1, 3, 2, 0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 0, 2, 3, 1, 6, 7, 0, 0, 12, 9, 0, 1}));
    // The same escapes in 4-bit form, where each data byte holds two pixels.
    Put("bitmap", "bmp-rle4.bmp",
        RleBmp(4, 12, 6, {5, 0x12, 0, 4, 0x34, 0x56, 0, 0, 0, 2, 2, 1, 7, 0xAB, 0, 0, 12, 0xCD, 0, 1}));
    // A 16 x 16 icon and an 8 x 8 cursor; the PNG icon is written twice, under the bitmap reader
    // and the icon reader.
    Put("bitmap", "ico-32-bits.ico", IconSeed(1, 16));
    Put("bitmap", "cur-32-bits.cur", IconSeed(2, 8));
    // The name is not used; only the layout matters for the PNG stored inside the icon.
    const PngSeed stored{"", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false};
    Put("bitmap", "ico-png.ico", IconSeed(1, 9, WritePng(stored)));
    Put("icon", "ico-png.ico", IconSeed(1, 9, WritePng(stored)));
}

// A marker may follow any number of 0xFF fill bytes: JPEGs with fill before
// the first segment, before the frame header (which holds the size), and
// before every marker.
void JpegFillSeeds() {
    auto surface = qel::Surface::Create(17, 5, 32);
    surface->Fill(nullptr, 0x345678u);
    qel::SaveJpeg(*surface, "seed.jpg", 50);
    const Bytes plain = ReadAll("seed.jpg");
    auto filled = [&](auto wanted) {
        // Starts the copy with the two bytes of the start-of-image marker.
        Bytes b(plain.begin(), plain.begin() + 2);  // start of image
        for (std::size_t at = 2; at < plain.size();) {
            // Parsing stops at a byte that is not FF or when fewer than 4 bytes remain, and the
            // rest is copied as it is.
            if (plain[at] != 0xFF || at + 4 > plain.size()) {
                b.insert(b.end(), plain.begin() + std::ptrdiff_t(at), plain.end());
                break;
            }
            const std::uint8_t marker = plain[at + 1];
            // Three extra FF bytes go in front of a marker when the predicate asks for them.
            if (wanted(at, marker)) b.insert(b.end(), 3, 0xFF);
            // The scan's entropy-coded data runs to the end: copied as it is.
            const std::size_t length = marker == 0xDA ? plain.size() - at : 2 + (plain[at + 2] << 8 | plain[at + 3]);
            b.insert(b.end(), plain.begin() + std::ptrdiff_t(at),
                     plain.begin() + std::ptrdiff_t(std::min(at + length, plain.size())));
            at += length;
        }
        return b;
    };
    // Only the segment right after the start of image gets the fill.
    Put("bitmap", "jpg-fill-first-segment.jpg", filled([](std::size_t at, std::uint8_t) { return at == 2; }));
    // C0 and C2 mark baseline and progressive frame headers.
    Put("bitmap", "jpg-fill-frame-header.jpg",
        filled([](std::size_t, std::uint8_t m) { return m == 0xC0 || m == 0xC2; }));
    Put("bitmap", "jpg-fill-every-marker.jpg", filled([](std::size_t, std::uint8_t) { return true; }));
}

// Palette bitmaps: colour tables of 1, 4 and 8-bit pictures, with a count of
// colours used or without, one cut short, and headers the palette reader
// passes over (an OS/2 core header, a version 4 header, 24 bits).
void PaletteSeeds() {
    auto bmp = [](std::uint32_t headerSize, std::uint16_t bits, std::uint32_t used, std::size_t tableEntries) {
        // A 14-byte file header, the info header, the colour table and four bytes of pixels.
        Bytes b(14 + headerSize + 4 * tableEntries + 4, 0);
        auto put = [&](std::size_t at, std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
        };
        b[0] = 'B';
        b[1] = 'M';
        put(2, std::uint32_t(b.size()), 4);
        // The pixel data starts right after the colour table.
        put(10, std::uint32_t(14 + headerSize + 4 * tableEntries), 4);
        put(14, headerSize, 4);
        // The 12-byte core header stores width, height, planes and bits as 16-bit fields; the
        // others use 32-bit width and height, and put the count of colours used at offset 46.
        if (headerSize == 12) {
            put(18, 1, 2), put(20, 1, 2), put(22, 1, 2), put(24, bits, 2);
        } else {
            put(18, 1, 4), put(22, 1, 4), put(26, 1, 2), put(28, bits, 2), put(46, used, 4);
        }
        // Entry i holds i * 0x010203 in its three colour bytes, and its fourth byte stays zero.
        for (std::size_t i = 0; i < tableEntries; ++i) put(14 + headerSize + 4 * i, std::uint32_t(i * 0x010203u), 3);
        return b;
    };
    Put("palette", "one-bit.bmp", bmp(40, 1, 0, 2));
    Put("palette", "four-bit.bmp", bmp(40, 4, 0, 16));
    Put("palette", "eight-bit.bmp", bmp(40, 8, 0, 256));
    Put("palette", "eight-bit-16-used.bmp", bmp(40, 8, 16, 16));
    // Claims 300 colours used while the table holds 256.
    Put("palette", "eight-bit-300-used.bmp", bmp(40, 8, 300, 256));
    Bytes cut = bmp(40, 8, 0, 256);
    // Keeps 100 bytes of the table, which is 25 of its 256 entries.
    cut.resize(14 + 40 + 100);
    Put("palette", "eight-bit-table-cut-short.bmp", cut);
    Put("palette", "core-header.bmp", bmp(12, 8, 0, 256));
    Put("palette", "version-4-header.bmp", bmp(108, 8, 0, 256));
    // 24 bits, so no table at all.
    Put("palette", "twenty-four-bit.bmp", bmp(40, 24, 0, 0));
}

void PacketSeeds() {
    int n = 0;
    auto put = [&](const Bytes& b) { Put("packets", "packet" + std::to_string(++n), b); };
    // Player lists, empty and with three ids; an id packet for each of four types; the one-byte
    // session-full packet; frame inputs without events and with three kinds of event.
    put(netwire::PlayerList({}));
    put(netwire::PlayerList({1, 2, 3}));
    for (std::uint8_t type : {NetPlayerChoice, NetPlayerAccepted, NetPlayerActive, NetPlayerResigned})
        put(netwire::IdPacket(type, 2));
    put(Bytes{NetSessionFull});
    put(netwire::FrameInput(3, {}));
    put(netwire::FrameInput(3, {{NetFrameMarker, {}}, {NetKeyEvents, {0x1E, 0x80}}, {NetMouseEvents, Bytes(12, 1)}}));
}

// What the peers of a real session say to each other, through a relay.
void SessionSeeds() {
    const qel::NetPeer::AppId app{'Q', 'E', 'L', 'F', 'U', 'Z', 'Z'};
    // Binds to port 0 on loopback so the system picks a free port, then reads that port back.
    auto listenOn = [](std::uint16_t& port) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(s, 1);
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
        return s;
    };
    for (int packets : {0, 1, 3}) {
        std::uint16_t hostPort = 0, relayPort = 0;
        // This socket is closed at once; it only finds a free port for the host to listen on.
        close(listenOn(hostPort));
        qel::NetPeer host(qel::NetPeerEvents{});
        host.Host(app, hostPort, "seed", "host", "127.0.0.1");
        // The joiner connects to the relay and not to the host, so the relay sees every byte in
        // both directions.
        const int relay = listenOn(relayPort);
        Bytes toHost, toJoiner;
        // Accepts the joiner, connects to the host, then copies each direction until it ends.
        std::thread relaying([&] {
            const int joinerSide = accept(relay, nullptr, nullptr);
            const int hostSide = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(hostPort);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            connect(hostSide, reinterpret_cast<sockaddr*>(&a), sizeof a);
            // Copies and logs until recv ends or fails, then shuts down writing on the other side,
            // so the end of the stream reaches that peer too.
            auto pump = [](int from, int to, Bytes& log) {
                std::uint8_t b[4096];
                ssize_t n;
                while ((n = recv(from, b, sizeof b, 0)) > 0) {
                    log.insert(log.end(), b, b + n);
                    // MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE in
                    // this process.
                    send(to, b, std::size_t(n), MSG_NOSIGNAL);
                }
                shutdown(to, SHUT_WR);
            };
            // The second thread carries host-to-joiner traffic while this one carries
            // joiner-to-host.
            std::thread back(pump, hostSide, joinerSide, std::ref(toJoiner));
            pump(joinerSide, hostSide, toHost);
            back.join();
            close(joinerSide);
            close(hostSide);
        });
        {
            // The joiner lives in its own block, so it is destroyed before the host closes.
            qel::NetPeer joiner(qel::NetPeerEvents{});
            joiner.Connect(app, "127.0.0.1", relayPort, "joiner");
            for (int p = 0; p < packets; ++p) {
                const Bytes packet = netwire::IdPacket(NetPlayerChoice, std::uint32_t(p + 1));
                joiner.SendTo(qel::NetPeer::AllPlayers, packet.data(), packet.size(), false);
                host.SendTo(qel::NetPeer::AllPlayers, packet.data(), packet.size(), false);
            }
            // Gives the packets 200 ms to pass through the relay before the joiner closes.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            joiner.Close();
        }
        // Closing the host ends the last copy, so the relay thread can be joined.
        host.Close();
        relaying.join();
        close(relay);
        // A leading 0 marks the stream to the host, and a leading 1 the stream to the joiner.
        Put("session", "tohost" + std::to_string(packets), Bytes{0} + toHost);
        Put("session", "tojoiner" + std::to_string(packets), Bytes{1} + toJoiner);
    }
}

// Small files value by value: game files, level files, WAVE and MIDI.
void HandWrittenSeeds() {
    auto bytes = [](const LoaderWriter& w) { return Bytes(w.bytes.begin(), w.bytes.end()); };
    const LoaderWriter mode = LoaderWriter().I32(640).I32(480).I32(32).B(true).B(false);
    const LoaderWriter noLogic = LoaderWriter().I32(0).I32(0).I32(0).I32(0);
    LoaderWriter levels;
    levels.Behaviour({{0, 0, true}}).I32(1).I32(1).Str("Menu").U32(0).U32(0).U32(1).U32(1).Str("").Str("Title").I32(-1);
    // Three game files, each longer than the last: the display mode alone, then with empty logic
    // and an empty level list, then with one level.
    Put("gamefile", "mode-only", bytes(mode));
    Put("gamefile", "no-levels",
        bytes(LoaderWriter(mode).Append(noLogic).Append(LoaderWriter().Behaviour().I32(0).Str("").I32(-1))));
    Put("gamefile", "one-level", bytes(LoaderWriter(mode).Append(noLogic).Append(levels)));

    LoaderWriter header;
    header.U32(0).U32(640).U32(480).U32(60).U32(0).B(false);
    for (int i = 0; i < 16; ++i) header.U8(std::uint8_t(i));
    header.U32(640).U32(480).U32(60).B(false).B(false);
    for (int i = 0; i < 12; ++i) header.F32(float(i * 8));
    header.Behaviour().Str("").I32(-1);
    const LoaderWriter emptyContents = LoaderWriter().B(false).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0);
    Put("levelfile", "no-actors", bytes(LoaderWriter().I32(0).Append(header).Append(emptyContents)));
    Put("levelfile", "actors-only", bytes(LoaderWriter().I32(1).I32(0).I32(0)));

    // Appends least significant byte first.
    auto le = [](Bytes& b, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    };
    // A WAVE file of one format chunk (the 16 bytes, then `extra` as stored) and one data chunk.
    auto wave = [&](std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                    std::uint16_t blockAlign, const Bytes& extra, const Bytes& data, std::uint32_t riffSize = 0) {
        Bytes wav = Text("RIFF");
        // A nonzero riffSize overrides the computed size. Otherwise the size is 36 + extra + data,
        // where 36 covers the WAVE tag, the fmt chunk's 8-byte header and its 16 bytes, and the
        // data chunk's 8-byte header.
        le(wav, riffSize ? riffSize : std::uint32_t(36 + extra.size() + data.size()), 4);
        wav = wav + Text("WAVEfmt ");
        le(wav, std::uint32_t(16 + extra.size()), 4);
        le(wav, tag, 2);
        le(wav, channels, 2);
        le(wav, rate, 4);
        // The byte rate is the sample rate times the block size.
        le(wav, rate * blockAlign, 4);
        le(wav, blockAlign, 2);
        le(wav, bits, 2);
        wav = wav + extra + Text("data");
        le(wav, std::uint32_t(data.size()), 4);
        return wav + data;
    };
    for (auto [channels, bits] : {std::pair{1, 8}, std::pair{2, 16}, std::pair{1, 16}}) {
        // 64 frames each: 64, 256 and 128 bytes.
        const Bytes data(std::size_t(64 * channels * bits / 8), 0x40);
        Put("wave", "pcm" + std::to_string(channels) + "x" + std::to_string(bits) + ".wav",
            wave(1, std::uint16_t(channels), 22050, std::uint16_t(bits), std::uint16_t(channels * bits / 8), {}, data));
    }
    // Every encoding the decoder reads, at rates that convert up and down.
    Bytes ramp;
    // 256 bytes of i * 37, wrapping within a byte.
    for (int i = 0; i < 256; ++i) ramp.push_back(std::uint8_t(i * 37));
    // A zero extra size for the formats that are not PCM.
    const Bytes none{0, 0};
    // Three ADPCM blocks: each its header, then 32 bytes of nibbles.
    auto blocks = [&](auto header) {
        Bytes data;
        // Blocks 0, 1 and 2 take ramp bytes 0, 32 and 64 onwards.
        for (int block = 0; block < 3; ++block)
            data = data + header(block) + Bytes(ramp.begin() + block * 32, ramp.begin() + block * 32 + 32);
        return data;
    };
    // Tag 3 is IEEE float, 7 mu-law, 6 A-law and 1 PCM; the 256-byte ramp holds 64 mono float32
    // frames but only 16 stereo float64 frames.
    Put("wave", "float32.wav", wave(3, 1, 44100, 32, 4, none, ramp));
    Put("wave", "float64x2.wav", wave(3, 2, 48000, 64, 16, none, ramp));
    Put("wave", "mulaw.wav", wave(7, 1, 8000, 8, 1, none, ramp));
    Put("wave", "alaw2.wav", wave(6, 2, 11025, 8, 2, none, ramp));
    // Frames of 3 channels times 3 bytes are 9 bytes, so the data is cut to 252 = 28 whole frames.
    Put("wave", "pcm24x3.wav", wave(1, 3, 96000, 24, 9, {}, Bytes(ramp.begin(), ramp.begin() + 252)));
    // The RIFF size says 36 while the data alone is 256 bytes.
    Put("wave", "riff36.wav", wave(1, 1, 44100, 16, 2, {}, ramp, 36));
    {
        // IMA ADPCM: blocks of 36 bytes, each a 4-byte header and 64 nibbles, 65 samples.
        Bytes extra;
        // An extra size of 2, then 65 samples a block: the 4-byte header carries one sample, and
        // 32 data bytes carry 64 nibbles.
        le(extra, 2, 2);
        le(extra, 65, 2);
        // Each block header holds a first sample of 0x0010 and a step index of 0, 20 or 40.
        const Bytes data = blocks([](int block) { return Bytes{0x10, 0x00, std::uint8_t(block * 20), 0}; });
        Put("wave", "ima.wav", wave(0x11, 1, 22050, 4, 36, extra, data));
    }
    {
        // MS ADPCM: the seven standard coefficient pairs; blocks of 39 bytes, 66 samples.
        Bytes extra;
        // The extra size is 32 = 2 + 2 + 7 * 4 bytes. A block of 7 header bytes and 32 data bytes
        // gives 2 header samples plus 64 nibbles, 66 in all.
        le(extra, 32, 2);
        le(extra, 66, 2);
        le(extra, 7, 2);
        for (auto [a, b] : {std::pair{256, 0}, std::pair{512, -256}, std::pair{0, 0}, std::pair{192, 64},
                            std::pair{240, 0}, std::pair{460, -208}, std::pair{392, -232}}) {
            // Negative coefficients are stored as their low 16 bits in two's complement.
            le(extra, std::uint32_t(a), 2);
            le(extra, std::uint32_t(b), 2);
        }
        const Bytes data =
            blocks([](int block) { return Bytes{std::uint8_t(block % 7), 0x10, 0x00, 0x00, 0x01, 0x00, 0xFF}; });
        Put("wave", "msadpcm.wav", wave(2, 1, 16000, 4, 39, extra, data));
    }
    {
        // WAVE_FORMAT_EXTENSIBLE: 5.1 channels of 24-bit PCM, with the channel mask.
        Bytes extra;
        // An extra size of 22, 24 valid bits and a channel mask with six bits set, one for each
        // channel; a 16-byte sub-format identifier follows.
        le(extra, 22, 2);
        le(extra, 24, 2);
        le(extra, 0x3F, 4);
        extra = extra +
                Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        Put("wave", "extensible6x24.wav",
            wave(0xFFFE, 6, 44100, 24, 18, extra, Bytes(ramp.begin(), ramp.begin() + 252)));
    }

    // Appends most significant byte first, as MIDI files store their numbers.
    auto be = [](Bytes& b, std::uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
    };
    for (int notes : {1, 4, 16}) {
        // The track opens with a tempo meta event and a change to program 0, both at delta 0.
        Bytes track{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xC0, 0x00};
        for (int i = 0; i < notes; ++i) {
            const std::uint8_t key = std::uint8_t(60 + i % 12);
            // Each note is a note-on at velocity 0x60 at delta 0, then 48 ticks later a note-off;
            // keys run from 60 to 71 and repeat.
            track.insert(track.end(), {0x00, 0x90, key, 0x60, 0x30, 0x80, key, 0x40});
        }
        // The end-of-track meta event.
        track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
        Bytes midi = Text("MThd");
        be(midi, 6, 4);
        // Format 0, one track, 96 ticks per quarter note.
        be(midi, 0, 2);
        be(midi, 1, 2);
        be(midi, 96, 2);
        midi = midi + Text("MTrk");
        be(midi, std::uint32_t(track.size()), 4);
        Put("midi", "notes" + std::to_string(notes) + ".mid", midi + track);
    }
}

}  // namespace

// The seed writer runs no harness; the support module wants these defined.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

// Any count of arguments other than one folder gives 2 and writes nothing. The game starts before
// the first seeds, since they save its levels, and GameSeeds leaves level 1 running for the rest.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    out = std::filesystem::absolute(argv[1]);
    fuzz::StartSmallGame();
    GameSeeds();
    ReplaySeeds();
    VariableSeeds();
    BitmapSeeds();
    JpegFillSeeds();
    PngAndGifSeeds();
    TiffRleAndIconSeeds();
    PaletteSeeds();
    PacketSeeds();
    SessionSeeds();
    HandWrittenSeeds();
    return 0;
}
