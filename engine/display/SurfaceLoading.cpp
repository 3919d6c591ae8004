// SPDX-License-Identifier: Zlib
#include "display/SurfaceLoadingInternal.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>
#include "display/DisplayInternal.h"
#include "foundation/Console.h"
#include "foundation/MessageTable.h"
#include "foundation/UserError.h"
#include "input/QelCursor.h"
#include "platform/Display.h"
#include "platform/Image.h"
#include "platform/Paths.h"
#include "platform/Resources.h"
#include "platform/Surface.h"
#include "runtime/EngineGlobalsInternal.h"
#include "sprites/AnimationElem.h"
#include "sprites/FrameElem.h"
#include "sprites/SpriteList.h"

namespace {

std::unique_ptr<qel::Surface> NewSurface(qel::Display* display, std::int32_t width, std::int32_t height,
                                         qel::ByteBlock::Fill fill = qel::ByteBlock::Fill::Zeroed) {
    if (display) return display->CreateSurface(width, height, fill);
    return qel::Surface::Create(width, height, displayDepth, fill);
}

// Where a frame stands in the actor table.
struct FramePlace {
    std::size_t actor;
    std::int32_t animation, frame;
};

// Visits every counted frame of the actor table, with its place.
template <class Visit>
void ForEachFrame(Visit visit) {
    for (std::size_t actor = 0; actor < std::size(SpriteList); ++actor) {
        SpriteElem& slot = SpriteList[actor];
        if (!slot.Animations) continue;
        for (std::int32_t a = 0; a < slot.AnimationCount; ++a) {
            AnimationElem& animation = slot.Animations[a];
            if (!animation.Frames) continue;
            for (std::int32_t f = 0; f < animation.FrameCount; ++f) visit(animation.Frames[f], FramePlace{actor, a, f});
        }
    }
}

// A frame sized below zero or past any picture is a slip in the game's actor
// table, which nothing else shows: the game is told once per frame, where it is.
void CheckFrameSize(const FrameElem& frame, const FramePlace& place) {
    const auto fits = [](std::int32_t side) { return side >= 0 && side <= FrameElem::MaxSide; };
    if (fits(frame.Width) && fits(frame.Height)) return;
    char where[96];
    std::snprintf(where, sizeof where, "actor %zu, animation %d, frame %d", place.actor, place.animation, place.frame);
    const char* file = frame.FileName;
    UserError::ReportOn("Frame", where, "void LoadActorSurfaces()",
                        "Frame %d of animation %d of actor %zu (%s) is %d x %d pixels: its Width and Height must be "
                        "the size of its picture, 0 to %d.",
                        place.frame, place.animation, place.actor, file && file[0] ? file : "no picture", frame.Width,
                        frame.Height, FrameElem::MaxSide);
}

// A mirrored copy of the frame's top-left Width x Height, with the picture's
// alpha. The copy starts as the key colour, so whatever the source cannot
// supply stays transparent.
void MakeMirror(FrameElem& frame, int index, std::uint32_t flags) {
    qel::Surface*& copy = frame.Surfaces[index];
    const qel::Surface* source = frame.Surfaces[FrameElem::Unflipped];
    if (copy || !source || frame.Width <= 0 || frame.Height <= 0) return;
    std::unique_ptr<qel::Surface> made = NewSurface(pDirectDraw, frame.Width, frame.Height);
    if (!made) return;
    SetSurfaceColorKey(made.get(), frame.TransparentColor);
    made->Fill(nullptr, made->ColorKey());
    const QelRect rect{0, 0, frame.Width, frame.Height};
    made->Blit(rect, *source, rect, flags | qel::BlitCopyAlpha);
    copy = made.release();
}

int ImageSize(const char* name, bool width) {
    std::int32_t w = 32, h = 32;
    if (!name || !qel::Image::Measure(name, std::string(currentAssetFolder), w, h)) return 32;
    return width ? w : h;
}

// Why a picture that is there was not read, in the console's log and on
// standard error: the report the game sees names the file only.
void ReportRefusedPicture(const char* name, const std::string& why) {
    const std::string line = qel::NativePath((std::string(currentAssetFolder) + name).c_str()) + ": " + why + "\n";
    std::fputs(line.c_str(), stderr);
    if (pConsole) pConsole->WriteToLog(line.c_str());
}

// A frame whose picture cannot be had is drawn as nothing; the game is told
// once per file, with the path it was looked for at. The built-in cursor's
// picture is the program's own resource, which a game that uses a cursor of
// its own need not have.
void ReportMissingPicture(const char* name, std::size_t actor) {
    if (actor == QelCursor::BuiltInActor) return;
    constexpr int MsgBitmapMissing = 13, MsgBitmapUnreadable = 14;
    const std::string path = qel::NativePath((std::string(currentAssetFolder) + name).c_str());
    std::error_code error;
    const bool exists =
        qel::FindProgramResource(qel::Image::ResourceType, name) || std::filesystem::exists(path, error);
    UserError::ReportOn("Frame", name, "void LoadActorSurfaces()",
                        MessageTable[exists ? MsgBitmapUnreadable : MsgBitmapMissing], path.c_str());
}

}  // namespace

qel::Surface* LoadImageFile(qel::Display* display, const char* name, COLORREF key, bool* opaque) {
    if (!name) return nullptr;
    // The picture is decoded straight into its surface, every pixel set: an
    // opaque picture's key-coloured pixels get the key's own value, and a
    // picture with alpha keeps it, over the key where it is fully
    // transparent: its transparent pixels are left out with or without the
    // key, and the others blend over whatever they are drawn on.
    const auto make = [display](std::int32_t width, std::int32_t height, qel::ByteBlock::Fill fill) {
        return NewSurface(display, width, height, fill);
    };
    std::string why;
    std::unique_ptr<qel::Surface> surface =
        qel::Image::LoadInto(name, std::string(currentAssetFolder), key, make, opaque, &why);
    if (!surface) {
        std::error_code error;
        const bool there =
            qel::FindProgramResource(qel::Image::ResourceType, name) ||
            std::filesystem::exists(qel::NativePath((std::string(currentAssetFolder) + name).c_str()), error);
        if (there) ReportRefusedPicture(name, why);
        return nullptr;
    }
    SetSurfaceColorKey(surface.get(), key);
    return surface.release();
}

std::uint32_t ColorMatch(const qel::Surface* surface, COLORREF colour) {
    if (!surface || colour == qel::InvalidColor) return 0xFFFFFFFF;
    return surface->MapColor(colour);
}

void SetSurfaceColorKey(qel::Surface* surface, COLORREF colour) {
    if (surface) surface->SetColorKey(ColorMatch(surface, colour));
}

void ReleaseSurface(qel::Surface*& surface) {
    delete surface;
    surface = nullptr;
}

namespace {

ActorFrameAside lender;
// The palette the surfaces aside were made under.
std::string lenderPalette;
// Frames that took the surfaces of a frame aside, with that frame.
std::vector<std::pair<FrameElem*, FrameElem*>> borrowed;

bool SamePicture(const FrameElem& a, const FrameElem& b) {
    return a.FileName && b.FileName && std::strcmp(a.FileName, b.FileName) == 0 &&
           a.TransparentColor == b.TransparentColor && a.Width == b.Width && a.Height == b.Height &&
           a.HasHFlip == b.HasHFlip && a.HasVFlip == b.HasVFlip;
}

void MoveSurfaces(FrameElem& to, FrameElem& from) {
    for (int s = 0; s < 4; ++s) std::swap(to.Surfaces[s], from.Surfaces[s]);
}

void Borrow(FrameElem& frame, const FramePlace& place) {
    if (!lender || !frame.Surfaces || frame.Surfaces[FrameElem::Unflipped] ||
        lenderPalette != static_cast<const char*>(paletteBitmapName))
        return;
    FrameElem* aside = lender(place.actor, place.animation, place.frame);
    if (!aside || aside == &frame || !aside->Surfaces || !aside->Surfaces[FrameElem::Unflipped] ||
        !SamePicture(frame, *aside))
        return;
    for (int s = 0; s < 4; ++s)
        if (frame.Surfaces[s]) return;
    MoveSurfaces(frame, *aside);
    borrowed.emplace_back(&frame, aside);
}

}  // namespace

void BorrowActorSurfacesFrom(ActorFrameAside aside) {
    lender = std::move(aside);
    lenderPalette = static_cast<const char*>(paletteBitmapName);
}

void GiveBackBorrowedSurfaces() {
    for (auto& [frame, aside] : borrowed) MoveSurfaces(*aside, *frame);
    borrowed.clear();
}

void KeepBorrowedSurfaces() { borrowed.clear(); }

void LoadActorSurfaces() {
    currentAssetFolder = actorsFolder;
    ForEachFrame([](FrameElem& frame, const FramePlace& place) {
        if (place.actor != QelCursor::BuiltInActor) CheckFrameSize(frame, place);
        Borrow(frame, place);
        qel::Surface*& unflipped = frame.Surfaces[FrameElem::Unflipped];
        if (!unflipped && frame.FileName) {
            unflipped = LoadImageFile(pDirectDraw, frame.FileName, frame.TransparentColor);
            if (!unflipped) ReportMissingPicture(frame.FileName, place.actor);
        }
        if (frame.HasHFlip && frame.HasVFlip)
            MakeMirror(frame, FrameElem::BothFlips, qel::BlitMirrorLeftRight | qel::BlitMirrorUpDown);
        if (frame.HasHFlip) MakeMirror(frame, FrameElem::HorizontalFlip, qel::BlitMirrorLeftRight);
        if (frame.HasVFlip) MakeMirror(frame, FrameElem::VerticalFlip, qel::BlitMirrorUpDown);
    });
}

void ReleaseActorSurfaces() {
    ForEachFrame([](FrameElem& frame, const FramePlace&) {
        ReleaseSurface(frame.Surfaces[FrameElem::Unflipped]);
        ReleaseSurface(frame.Surfaces[FrameElem::BothFlips]);
        ReleaseSurface(frame.Surfaces[FrameElem::HorizontalFlip]);
        ReleaseSurface(frame.Surfaces[FrameElem::VerticalFlip]);
    });
}

int GetBmpWidth(char* name) { return ImageSize(name, true); }

int GetBmpHeight(char* name) { return ImageSize(name, false); }
