// SPDX-License-Identifier: Zlib
#include "foundation/Variable.h"
#include "foundation/VariableInternal.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include "foundation/AssetName.h"
#include "foundation/FieldWalk.h"
#include "foundation/File.h"
#include "foundation/FloatToInt.h"
#include "foundation/List.h"
#include "foundation/MessageTable.h"
#include "foundation/Random.h"
#include "foundation/UserError.h"
#include "logic/Behavior.h"
#include "platform/Paths.h"

// A copy gets its own Share holding another shared_ptr to the same table, so the table lives while
// any holder does; table is the plain pointer read through and is copied as is.
Variable::CharSizes::CharSizes(const CharSizes& other)
    : table(other.table), share(other.share ? new Share(*other.share) : nullptr) {}

// The new Share is made before the old one is deleted, so a failed allocation leaves this object
// unchanged; deleting the old Share drops its hold on the previous table.
Variable::CharSizes& Variable::CharSizes::operator=(const CharSizes& other) {
    if (this == &other) return *this;
    Share* copy = other.share ? new Share(*other.share) : nullptr;
    delete share;
    share = copy;
    table = other.table;
    return *this;
}

Variable::CharSizes::~CharSizes() { delete share; }

// Builds a holder that owns the table through a Share, then copy-assigns it: sizes gets its own
// Share, and the temporary's is deleted on return, leaving sizes one holder of the table beside
// any shared_ptr the caller still keeps.
void ShareCharSizes(Variable::CharSizes& sizes, std::shared_ptr<Variable::CharSizeTable> table) {
    Variable::CharSizes shared;
    shared.table = table.get();
    shared.share = new Variable::CharSizes::Share{std::move(table)};
    sizes = shared;
}

CREATE Variable::cr("Variable", &Variable::CreateObject);
// The hooks into the text display, maps, sounds, fonts and the level; every use in this file
// checks its hook for null first, so a hook not set turns that service into nothing.
VariableLinks Variable::links;

namespace {

// The first n characters of s (n at most strlen(s)) in a zero-filled buffer.
char* CopyPrefix(const char* s, std::size_t n) {
    // The () value-initialises the buffer, so byte n is already the terminator:
    // CopyPrefix("HELLO", 2) gives "HE".
    char* copy = new char[n + 1]();
    std::memcpy(copy, s, n);
    return copy;
}

// An index array has room for effectLength entries and its -1 (the text
// display moves entries up to that last place); the live entries, those
// before the first -1, are copied and the rest is -1.
std::int32_t* CopyIndexArray(const std::int32_t* from, std::int32_t effectLength) {
    // Counts live entries up to the first -1 or effectLength. E.g. from {3,1,-1,...} with
    // effectLength 4: n is 2 and the copy is {3,1,-1,-1,-1}, five slots.
    std::int32_t n = 0;
    while (n < effectLength && from[n] != -1) ++n;
    std::int32_t* copy = new std::int32_t[effectLength + 1];
    std::copy(from, from + n, copy);
    std::fill(copy + n, copy + effectLength + 1, -1);
    return copy;
}

// A map or sound name in a record: 32 bytes, NUL-terminated.
void WriteRecordName(File& file, const char* name) {
    // snprintf cuts the name to RecordNameSize - 1 bytes, and the zero-initialised buffer leaves
    // no stray bytes after the terminator; a null name is written as empty.
    char buffer[Variable::RecordNameSize] = {};
    std::snprintf(buffer, sizeof buffer, "%s", name ? name : "");
    file.Write(buffer, sizeof buffer);
}

std::string ReadRecordName(File& file) {
    char buffer[Variable::RecordNameSize];
    file.Read(buffer, sizeof buffer);
    // Forces a terminator, so a stored name that fills all RecordNameSize bytes reads as its first
    // RecordNameSize - 1.
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

}  // namespace

// A generator apart from FloatGenerator and IntegerGenerator, so a draw for a text effect never
// moves the engine's two generators.
Random& Variable::TextEffectGenerator() {
    static Random generator;
    return generator;
}

node* Variable::CreateObject() { return new Variable(); }

// --- construction ---

void Variable::Init() {
    // Every constructor runs Init first, so each field is set before a copy or setter reads it; a
    // Variable starts as a null pointer value with no display and no effect, the effect marked
    // finished.
    m_Behavior = new Behavior();
    m_Tag = Pointer;
    m_Value.pointer = nullptr;
    m_OnlyIntegerPart = true;
    m_Pause = false;
    std::memset(m_ValueText, 0, sizeof m_ValueText);
    m_DisplayedText = nullptr;

    m_Id = 0;
    m_TextMap = nullptr;
    m_InWorld = false;
    m_Visible = true;
    m_FontName = "Arial";
    m_Width = 6;
    m_Weight = 100;
    m_Height = 16.0f;
    m_Italic = m_StrikeOut = m_Underline = 0;
    m_Color = 0x70A7BC;
    m_ScreenRect = QelRect{};
    m_FrameColor = m_ArrowsColor = 0xFF00FF;
    m_ShowFrame = false;
    m_HScrollOffset = m_VScrollOffset = 0;
    m_HDeltaScroll = m_VDeltaScroll = 1;
    m_LeadingSpaces = false;
    m_LongestLineSize = m_LargestBloc = m_NumberOfLines = 0;
    m_Frame = QelRect{};
    for (tagRECT& r : m_ArrowRects) r = tagRECT{};
    m_LinesPerFrame = 0;
    m_LineSpacing = m_LetterSpacing = m_LeftMargin = m_TopMargin = 0;
    m_ArrowsSize = 16;
    m_ArrowsInsetX = m_ArrowsInsetY = 1;
    m_TextLength = 0;
    m_KeptText = nullptr;
    m_ShownCount = m_EffectLength = 0;
    m_DisplayType = NoDisplay;
    m_EffectType = NoEffect;
    m_HScrollRightKey = 77;
    m_HScrollLeftKey = 75;
    m_VScrollUpKey = 76;
    m_VScrollDownKey = 80;
    m_HScrollTriggered = m_VScrollTriggered = false;
    m_ActivateOutOfViewport = true;
    m_NextHScrollOffset = m_NextVScrollOffset = 1;
    m_TopMost = m_Unused = false;
    m_FirstDelay = m_FirstDelayCount = m_SecondDelay = m_SecondDelayCount = 0;
    m_ShownLines = 0;
    m_LetterSound = nullptr;
    m_IndexArray = nullptr;
    m_AllRevealed = false;
    m_EffectStarted = false;
    m_EffectFinished = true;
    m_FrameWidth = m_FrameHeight = m_PenX = 0;
    m_LocalVariableIndex = -1;
    m_LogFont = QelLogFont{};
    m_FontHandle = nullptr;
    m_ScrollRequests = 0;
    m_CharSizes = {};

    // Every construction reseeds the shared effect generator from the current time, restarting its
    // sequence.
    TextEffectGenerator().Seed(static_cast<unsigned int>(std::time(nullptr)));
}

Variable::Variable() { Init(); }

Variable::Variable(double x) {
    Init();
    m_Tag = Number;
    m_Value.number = x;
    Rebuild();
}

// Both integer forms widen to double, which holds every 32-bit integer exactly.
Variable::Variable(const int x) : Variable(static_cast<double>(x)) {}
Variable::Variable(unsigned int x) : Variable(static_cast<double>(x)) {}

Variable::Variable(const char* s) {
    Init();
    SetText(s);
    Rebuild();
}

// Keeps the Pointer tag Init set and stores p as given.
Variable::Variable(void* p) {
    Init();
    m_Value.pointer = p;
}

// The base starts as a fresh node, so the copy belongs to no list, then takes the other's fields
// through ObjectCopy.
Variable::Variable(const Variable& other) : node() {
    Init();
    ObjectCopy(other);
}

// A null other leaves the default variable Init made.
Variable::Variable(Variable* other) {
    Init();
    ObjectCopy(other);
}

Variable::Variable(const Variable* other) {
    Init();
    ObjectCopy(other);
}

// The variable leaves its map's texts and gives its font back through the hooks before its buffers
// are freed; localVariable is the object this variable cloned or claimed.
Variable::~Variable() {
    // Only a text with a map is ever listed by one; the text display would
    // otherwise draw through a dangling entry.
    if (m_TextMap && links.dropFromMapTexts) links.dropFromMapTexts(this);
    if (m_FontHandle && links.releaseFont) links.releaseFont(*this);
    delete[] m_DisplayedText;
    delete[] m_KeptText;
    delete[] m_IndexArray;
    FreeTextValue();
    delete localVariable;
    localVariable = nullptr;
    delete m_Behavior;
}

// A full copy through the copy constructor, unlike node::Clone.
node* Variable::Clone() const { return new Variable(*this); }

const char* Variable::ClassName() const { return "Variable"; }

// A null name leaves the current name.
void Variable::Name(const char* name) {
    if (name) m_Name = name;
}

// --- copying ---

void Variable::ObjectCopy(const Variable* src) {
    if (src) ObjectCopy(*src);
}

// One FieldCopier walks the value half, then the texts and local data, then the text half only
// when src is displayed; copying onto itself returns at once.
void Variable::ObjectCopy(const Variable& src) {
    if (&src == this) return;
    qel::FieldCopier copier;
    ValueFields(copier, *this, src);

    // The texts are copied whole: while an effect runs the displayed text is
    // shorter than the display length.
    delete[] m_DisplayedText;
    delete[] m_KeptText;
    m_DisplayedText = src.m_DisplayedText ? CopyText(src.m_DisplayedText) : nullptr;
    m_KeptText = src.m_KeptText ? CopyText(src.m_KeptText) : nullptr;
    m_TextLength = src.m_TextLength;
    // TextFields' map step copies nothing, so the map is taken here, and only when src has one: a
    // copy from a variable without a map keeps its own.
    if (src.m_TextMap) m_TextMap = src.m_TextMap;
    // Deletes this variable's local object and clones src's; when src has none the index becomes
    // -1.
    LocalDataFields(copier, *this, src);

    // A variable with NoDisplay passes on only its value, so a copy from it keeps its own display
    // settings.
    if (src.m_DisplayType != NoDisplay) CopyTextFields(src);
}

void Variable::CopyTextFields(const Variable& src) {
    qel::FieldCopier copier;
    TextFields(copier, *this, src);
    delete[] m_IndexArray;
    m_IndexArray = nullptr;
    // Copied only when this variable now has a kept text, sized from src's effect length (a
    // negative one counts as 0); otherwise the array stays null.
    if (m_KeptText && src.m_IndexArray)
        m_IndexArray = CopyIndexArray(src.m_IndexArray, std::max<std::int32_t>(src.m_EffectLength, 0));
    // TextFields replaced the font settings, so the font is built again from them.
    RebuildFont();
}

// --- text-display services ---

void Variable::InitEffects() {
    if (links.initEffects) links.initEffects(*this);
}

void Variable::DisplayText() {
    if (links.displayText) links.displayText(*this);
}

// Releasing first means at most one handle is held; without a buildFont hook the handle stays as
// releaseFont left it.
void Variable::RebuildFont() {
    if (m_FontHandle && links.releaseFont) links.releaseFont(*this);
    if (links.buildFont) links.buildFont(*this);
}

// --- text settings ---

namespace {

// Points to pixels as the font description wants them (negative: the
// character height), toward zero and saturated.
std::int32_t PointsToLogical(double points) {
    // Points times LogPixelsPerInch / 72, negated so the height is the character height, with the
    // fraction dropped toward zero.
    return TruncToInt32(Variable::LogPixelsPerInch * points * (-1.0 / 72.0));
}

std::int32_t HeightForMessage(float height) { return TruncToInt32(height); }

}  // namespace

// members picks which parts come from the setters' fields; the fixed parts after them are
// rewritten on every call.
void Variable::UpdateLogFont(unsigned int members) {
    if (members & FontHeight) m_LogFont.height = PointsToLogical(m_Height);
    if (members & FontWidth) m_LogFont.width = PointsToLogical(m_Width);
    // Weights above 1000 are cut to 1000.
    if (members & FontWeight) m_LogFont.weight = static_cast<std::int32_t>(std::min(m_Weight, 1000u));
    if (members & FontItalic) m_LogFont.italic = m_Italic != 0;
    if (members & FontStrikeOut) m_LogFont.strikeOut = m_StrikeOut != 0;
    if (members & FontUnderline) m_LogFont.underline = m_Underline != 0;
    if (members & FontFace)
        std::snprintf(m_LogFont.faceName, sizeof m_LogFont.faceName, "%s", static_cast<const char*>(m_FontName));
    m_LogFont.escapement = m_LogFont.orientation = 0;
    m_LogFont.charSet = 1;
    m_LogFont.outPrecision = m_LogFont.clipPrecision = m_LogFont.quality = m_LogFont.pitchAndFamily = 0;
}

// Without a surface to draw on nothing changes, the description included.
bool Variable::ApplyFont(unsigned int members) {
    // No hook or no surface counts as success, so the setters make no report then; otherwise
    // success means the rebuild left a font handle.
    if (!links.drawContextReady || !links.drawContextReady()) return true;
    UpdateLogFont(members);
    RebuildFont();
    return m_FontHandle != nullptr;
}

// Stored as given, cut to COLORREF's 32 bits, then the font is rebuilt from height, width and
// weight.
void Variable::Color(unsigned long colour) {
    m_Color = COLORREF(colour);
    ApplyFont(FontHeight | FontWidth | FontWeight);
}

void Variable::FontName(const char* name) {
    const char* face = name ? name : "Arial";
    // Unlike the other setters, without a surface the face name is not even stored.
    if (!links.drawContextReady || !links.drawContextReady()) return;
    m_FontName = face;
    // A failed rebuild is reported with the face name; the name stays stored.
    if (!ApplyFont(FontFace)) UserError::Report("void Variable::FontName(const char *)", MessageTable[40], face);
}

void Variable::Width(unsigned int points) {
    m_Width = points;
    if (!ApplyFont(FontWidth))
        UserError::Report("void Variable::Width(unsigned int)", MessageTable[41], static_cast<int>(points));
}

void Variable::Height(float points) {
    m_Height = points;
    if (!ApplyFont(FontHeight))
        UserError::Report("void Variable::Height(unsigned int)", MessageTable[42], HeightForMessage(points));
}

void Variable::Weight(unsigned int weight) {
    // Rounds down to a multiple of 100 and caps at MaxFontWeight: 450 gives 400 when MaxFontWeight
    // is no lower; the report shows the weight as asked.
    m_Weight = std::min(weight / 100 * 100, MaxFontWeight);
    if (!ApplyFont(FontWeight))
        UserError::Report("void Variable::Weight(unsigned int)", MessageTable[43], static_cast<int>(weight));
}

void Variable::Italic(bool on) {
    m_Italic = on ? 1 : 0;
    if (!ApplyFont(FontItalic)) UserError::Report("void Variable::Italic(bool)", "%s", MessageTable[44]);
}

void Variable::StrikeOut(bool on) {
    m_StrikeOut = on ? 1 : 0;
    if (!ApplyFont(FontStrikeOut)) UserError::Report("void Variable::StrikeOut(bool)", "%s", MessageTable[45]);
}

void Variable::Underline(bool on) {
    m_Underline = on ? 1 : 0;
    if (!ApplyFont(FontUnderline)) UserError::Report("void Variable::Underline(bool)", "%s", MessageTable[46]);
}

// An unknown type is reported yet still stored; a known one rebuilds height and width, and the two
// types named on the next lines set the scroll arrows' size to 0.
void Variable::DisplayType(DisplayTypes type) {
    const bool known = type >= RespectingWords && type <= HVScrolling;
    if (!known) UserError::Report("void Variable::DisplayType(DisplayTypes)", "%s", MessageTable[47]);
    m_DisplayType = type;
    if (!known) return;
    if (type == RespectingWords || type == ConsecutiveCharacters) m_ArrowsSize = 0;
    ApplyFont(FontHeight | FontWidth);
}

namespace {

// Clamps a 64-bit sum into int32 where rectangle edges could leave the range.
std::int32_t Saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// A text on a map stays within the map: its first frame is the map inset by
// 10 pixels, later ones are cut to the map.
void Variable::Frame(QelRect r) {
    // Without a map the rectangle is taken as given.
    if (!m_TextMap) {
        m_Frame = r;
    } else if (m_Frame.left == 0 && m_Frame.top == 0 && m_Frame.right == 0 && m_Frame.bottom == 0) {
        // An all-zero frame marks the first call, and r is not used then: a screen rect
        // (0,0,640,480) gives the frame (10,10,630,470).
        m_Frame =
            QelRect{Saturate(std::int64_t(m_ScreenRect.left) + 10), Saturate(std::int64_t(m_ScreenRect.top) + 10),
                    Saturate(std::int64_t(m_ScreenRect.right) - 10), Saturate(std::int64_t(m_ScreenRect.bottom) - 10)};
    } else {
        // Each edge is cut to the map's screen rect: (-5,20,700,300) on (0,0,640,480) gives
        // (0,20,640,300).
        m_Frame = QelRect{std::max(r.left, m_ScreenRect.left), std::max(r.top, m_ScreenRect.top),
                          std::min(r.right, m_ScreenRect.right), std::min(r.bottom, m_ScreenRect.bottom)};
    }
    // Width and height exclude the last pixel: the frame (10,10,630,470) gives 619 by 459.
    m_FrameWidth = Saturate(std::int64_t(m_Frame.right) - m_Frame.left - 1);
    m_FrameHeight = Saturate(std::int64_t(m_Frame.bottom) - m_Frame.top - 1);
}

void Variable::Move(float dx, float dy) {
    // Deltas become whole pixels, each edge sum is taken in 64 bits and saturated, so a move near
    // the int32 limits stops there.
    const std::int64_t x = TruncToInt32(dx), y = TruncToInt32(dy);
    m_Frame = QelRect{Saturate(m_Frame.left + x), Saturate(m_Frame.top + y), Saturate(m_Frame.right + x),
                      Saturate(m_Frame.bottom + y)};
}

// --- named variables ---

Variable* Variable::Search(const char* name) {
    // With no hook or no level list the search finds nothing and reports.
    List* variables = links.levelVariables ? links.levelVariables() : nullptr;
    if (variables) {
        // Returns the first variable whose name matches; a null name matches none, since String ==
        // null is false.
        for (node* n = variables->Head(); !n->EOList(); n = n->Next()) {
            Variable* v = static_cast<Variable*>(n);
            if (v->m_Name == name) return v;
        }
    }
    UserError::Report("Variable* Variable::Search(char *)", MessageTable[36], name ? name : "");
    return nullptr;
}

void Variable::Use(const char* name) {
    List* variables = links.levelVariables ? links.levelVariables() : nullptr;
    if (variables) {
        for (node* n = variables->Head(); !n->EOList(); n = n->Next()) {
            Variable* v = static_cast<Variable*>(n);
            // Only a variable still marked unused is taken: with two of one name each call marks
            // the next, and a call with none left reports.
            if (v->m_Unused && v->m_Name == name) {
                v->m_Unused = false;
                return;
            }
        }
    }
    UserError::Report("void Variable::Use(char *)", MessageTable[36], name ? name : "");
}

// The copy joins its map's texts only once the level has taken it, so a
// refused copy leaves nothing behind.
Variable* Variable::CreateVariable() {
    // The copy is deleted when there is no addToLevel hook or the hook refuses it, and the caller
    // gets null.
    Variable* copy = new Variable(*this);
    if (!links.addToLevel || !links.addToLevel(copy)) {
        delete copy;
        return nullptr;
    }
    if (copy->m_TextMap && links.addToMapTexts) links.addToMapTexts(copy->m_TextMap, copy);
    return copy;
}

// --- the saved record ---

// The value half of the record: what every copy takes.
template <class Walk, class... Self>
void Variable::ValueFields(Walk& walk, Self&... self) {
    walk(*self.m_Behavior...);
    // Each Step gives a field's save, load and copy forms; the load form's bool tells the reader
    // whether the record can stand.
    walk.Step([](File& f, Variable& v) { v.m_Name.Save(f); },
              [](File& f, Variable& v) {
                  v.m_Name.Load(f);
                  // A loaded variable named FPS is renamed FPS_COPY; copies made in memory keep
                  // the name.
                  if (v.m_Name == "FPS") v.m_Name = "FPS_COPY";
                  return true;
              },
              [](Variable& to, const Variable& from) { to.m_Name = from.m_Name; }, self...);
    // The value's tag decides the payload; ReadValue refuses an unknown tag or a text longer than
    // the file.
    walk.Step([](File& f, Variable& v) { v.WriteValue(f); }, [](File& f, Variable& v) { return v.ReadValue(f); },
              [](Variable& to, const Variable& from) { to.CopyValue(from); }, self...);
    walk(self.m_OnlyIntegerPart...);
    walk(self.m_Pause...);
}

// The text half: taken by a copy only from a variable that is displayed. The
// map, the texts and their length come with the value.
template <class Walk, class... Self>
void Variable::TextFields(Walk& walk, Self&... self) {
    // The order of these fields is the record's layout, shared by Save, Load and CopyTextFields,
    // so inserting a field anywhere changes the record.
    walk(self.m_Id...);
    walk.Step([](File& f, Variable& v) { f.Write(v.m_ValueText, sizeof v.m_ValueText); },
              [](File& f, Variable& v) {
                  f.Read(v.m_ValueText, sizeof v.m_ValueText);
                  // A full buffer with no terminator loses its last byte.
                  v.m_ValueText[sizeof v.m_ValueText - 1] = '\0';
                  return true;
              },
              [](Variable& to, const Variable& from) {
                  std::memcpy(to.m_ValueText, from.m_ValueText, sizeof to.m_ValueText);
              },
              self...);
    walk.Step(
        [](File& f, Variable& v) {
            f.Write(v.m_TextMap != nullptr);
            if (v.m_TextMap) WriteRecordName(f, links.mapName ? links.mapName(v.m_TextMap) : "");
        },
        [](File& f, Variable& v) {
            // Cleared first, so a record without a map, or a name findMap does not know, leaves
            // none.
            v.m_TextMap = nullptr;
            bool hasMap = false;
            f.Read(hasMap);
            if (!hasMap) return true;
            std::string mapName = ReadRecordName(f);
            if (links.findMap) v.m_TextMap = links.findMap(mapName.c_str());
            return true;
        },
        [](Variable&, const Variable&) {}, self...);
    walk(self.m_InWorld...);
    walk(self.m_Visible...);
    walk(self.m_FontName...);
    walk(self.m_Width...);
    walk(self.m_Height...);
    walk(self.m_Weight...);
    walk(self.m_Italic...);
    walk(self.m_StrikeOut...);
    walk(self.m_Underline...);
    walk(self.m_Color...);
    walk(self.m_ScreenRect...);
    walk(self.m_FrameColor...);
    walk(self.m_ArrowsColor...);
    walk(self.m_ShowFrame...);
    walk(self.m_HScrollOffset...);
    walk(self.m_VScrollOffset...);
    walk(self.m_HDeltaScroll...);
    walk(self.m_VDeltaScroll...);
    walk(self.m_LeadingSpaces...);
    walk(self.m_LongestLineSize...);
    walk(self.m_LargestBloc...);
    walk(self.m_NumberOfLines...);
    walk(self.m_Frame...);
    walk(self.m_ArrowRects...);
    walk(self.m_LinesPerFrame...);
    walk(self.m_LineSpacing...);
    walk(self.m_LetterSpacing...);
    walk(self.m_LeftMargin...);
    walk(self.m_TopMargin...);
    walk(self.m_ArrowsSize...);
    walk(self.m_ArrowsInsetX...);
    walk(self.m_ArrowsInsetY...);
    walk.Step(
        [](File& f, Variable& v) {
            f.Write(v.m_TextLength);
            f.Write(v.m_KeptText != nullptr);
            f.Write(v.m_ShownCount);
            f.Write(v.m_EffectLength);
        },
        [](File& f, Variable& v) {
            bool keptText = false;
            f.Read(v.m_TextLength);
            f.Read(keptText);
            f.Read(v.m_ShownCount);
            f.Read(v.m_EffectLength);
            // Runs as soon as the lengths are read: ValueFields came first, so AsciiValue already
            // gives the loaded value.
            v.RebuildLoadedTexts(keptText);
            return true;
        },
        [](Variable& to, const Variable& from) {
            to.m_ShownCount = from.m_ShownCount;
            to.m_EffectLength = from.m_EffectLength;
        },
        self...);
    walk.Step(
        [](File& f, Variable& v) {
            f.Write(std::int32_t(v.m_DisplayType));
            f.Write(std::int32_t(v.m_EffectType));
        },
        [](File& f, Variable& v) {
            std::int32_t displayType = 0, effectType = 0;
            f.Read(displayType);
            f.Read(effectType);
            // The display type setter stores any value (above 4 shows nothing), so
            // every value a save can hold loads back; an effect type is one of six.
            if (effectType < NoEffect || effectType > SequentialDecoding) return false;
            v.m_DisplayType = static_cast<DisplayTypes>(displayType);
            v.m_EffectType = static_cast<EffectType>(effectType);
            return true;
        },
        [](Variable& to, const Variable& from) {
            to.m_DisplayType = from.m_DisplayType;
            to.m_EffectType = from.m_EffectType;
        },
        self...);
    walk(self.m_HScrollRightKey...);
    walk(self.m_HScrollLeftKey...);
    walk(self.m_VScrollUpKey...);
    walk(self.m_VScrollDownKey...);
    walk(self.m_HScrollTriggered...);
    walk(self.m_VScrollTriggered...);
    walk(self.m_ActivateOutOfViewport...);
    walk(self.m_NextHScrollOffset...);
    walk(self.m_NextVScrollOffset...);
    walk(self.m_TopMost...);
    walk(self.m_Unused...);
    walk(self.m_FirstDelay...);
    walk(self.m_FirstDelayCount...);
    walk(self.m_SecondDelay...);
    walk(self.m_SecondDelayCount...);
    walk(self.m_ShownLines...);
    walk.Step(
        [](File& f, Variable& v) {
            f.Write(v.m_LetterSound != nullptr);
            if (v.m_LetterSound) WriteRecordName(f, links.soundName ? links.soundName(v.m_LetterSound) : "");
        },
        [](File& f, Variable& v) {
            v.m_LetterSound = nullptr;
            bool hasSound = false;
            f.Read(hasSound);
            if (hasSound) {
                std::string soundName = ReadRecordName(f);
                if (links.findSound) v.m_LetterSound = links.findSound(soundName.c_str());
            }
            // Placed here because the kept text, effect type and effect length are all loaded by
            // now; the index array itself is not in the record.
            v.RebuildIndexArray();
            return true;
        },
        [](Variable& to, const Variable& from) { to.m_LetterSound = from.m_LetterSound; }, self...);
    walk(self.m_AllRevealed...);
    walk(self.m_EffectStarted...);
    walk(self.m_EffectFinished...);
    walk(self.m_FrameWidth...);
    walk(self.m_FrameHeight...);
    walk(self.m_PenX...);
    // Rebuilt from the fields above when loaded.
    walk.Unsaved(self.m_LogFont...);
    walk.Unsaved(self.m_CharSizes...);
}

template <class Walk, class... Self>
void Variable::LocalDataFields(Walk& walk, Self&... self) {
    walk.Step(
        [](File& f, Variable& v) {
            f.Write(v.m_LocalVariableIndex);
            f.Write(v.localVariable);
        },
        [](File& f, Variable& v) {
            f.Read(v.m_LocalVariableIndex);
            node* local = nullptr;
            f.Read(local);
            // An object the file gave another owner (or this variable itself) is
            // not this variable's to keep.
            if (!f.Claim(local)) local = nullptr;
            // The old local object is deleted even when the claim fails, leaving none.
            delete v.localVariable;
            v.localVariable = local;
            return true;
        },
        [](Variable& to, const Variable& from) {
            delete to.localVariable;
            to.localVariable = from.localVariable ? from.localVariable->Clone() : nullptr;
            // The index goes with an object, so without one it is reset to -1.
            to.m_LocalVariableIndex = from.localVariable ? from.m_LocalVariableIndex : -1;
        },
        self...);
}

void Variable::WriteValue(File& file) const {
    file.Write(m_Tag);
    switch (m_Tag) {
        case Number: file.Write(m_Value.number); break;
        case Pointer: file.Write(static_cast<node*>(m_Value.pointer)); break;
        case Text: {
            // A null text is saved as length 0, and the bytes go without a NUL.
            const char* text = m_Value.text ? m_Value.text : "";
            const auto length = static_cast<std::int32_t>(std::strlen(text));
            file.Write(length);
            file.Write(text, length);
            break;
        }
        default: break;
    }
}

// Read as uint32, so any stored tag that is not one of the three falls to the default and refuses
// the record.
bool Variable::ReadValue(File& file) {
    std::uint32_t tag = 0;
    file.Read(tag);
    switch (tag) {
        case Number: {
            double number = 0;
            file.Read(number);
            SetNumber(number);
            return true;
        }
        case Pointer: {
            node* p = nullptr;
            file.Read(p);
            FreeTextValue();
            m_Tag = Pointer;
            m_Value.pointer = p;
            return true;
        }
        case Text: {
            std::int32_t length = 0;
            file.Read(length);
            // The length is checked against the bytes left before the string is sized, so a
            // corrupt length never allocates beyond the file.
            if (length < 0 || length > file.BytesLeft()) return false;
            std::string text(static_cast<std::size_t>(length), '\0');
            file.Read(text.data(), length);
            SetText(text.c_str());
            return true;
        }
        default: return false;
    }
}

// Load reads the three halves in this same order; nothing in the record marks where one ends.
void Variable::Save(File& file) {
    qel::FieldWriter writer(file);
    ValueFields(writer, *this);
    TextFields(writer, *this);
    LocalDataFields(writer, *this);
}

// Reads the record of Save. Every stored length and count is checked against
// the file and the texts it applies to; a record that cannot be right marks the
// file in error and leaves the variable consistent (but partly loaded).
void Variable::Load(File& file) {
    qel::FieldReader reader(file);
    ValueFields(reader, *this);
    TextFields(reader, *this);
    LocalDataFields(reader, *this);
    // A refused record stays out of its map's texts and gets no font, though the fields read so
    // far remain.
    if (!reader.Accepted()) {
        file.SetError();
        return;
    }
    // Only a whole record joins its map's texts.
    if (m_TextMap && links.addToMapTexts) links.addToMapTexts(m_TextMap, this);
    // The font description is not in the record, so all of it is rebuilt before the font.
    UpdateLogFont(FontAll);
    RebuildFont();
}

// The kept text comes back from the value; the displayed text from the value,
// or, while an effect runs, from the part of the kept text already shown. The
// stored lengths are bounded by the texts they describe.
void Variable::RebuildLoadedTexts(bool keptText) {
    const char* value = AsciiValue();
    std::size_t valueLength = std::strlen(value);
    delete[] m_KeptText;
    m_KeptText = keptText ? CopyText(value) : nullptr;
    delete[] m_DisplayedText;
    m_DisplayedText = nullptr;
    // With nothing shown yet or no kept text, the displayed text is the whole value, or none when
    // the stored length is 0.
    if (m_ShownCount <= 0 || !m_KeptText) {
        if (m_TextLength != 0) m_DisplayedText = CopyText(value);
    } else {
        // E.g. value "HELLO" with a kept text and 9 shown: the count is cut to 5 and the displayed
        // text is "HELLO"; with 2 shown it is "HE".
        m_ShownCount = static_cast<std::int32_t>(std::min<std::size_t>(m_ShownCount, valueLength));
        m_DisplayedText = CopyPrefix(m_KeptText, static_cast<std::size_t>(m_ShownCount));
    }
    // A stored length past the value is cut: 7 on "HELLO" becomes 5.
    m_TextLength = static_cast<std::uint32_t>(std::min<std::size_t>(m_TextLength, valueLength));
}

// Effects 4 and 5 hide the positions 0 .. EffectLength - 1 of the kept text.
void Variable::RebuildIndexArray() {
    delete[] m_IndexArray;
    m_IndexArray = nullptr;
    // Only the two decoding effects use the array, and only with a kept text; otherwise it stays
    // null.
    if (!m_KeptText || (m_EffectType != RandomDecoding && m_EffectType != SequentialDecoding)) return;
    std::int32_t length = static_cast<std::int32_t>(std::strlen(m_KeptText));
    // E.g. kept text "ABC" with effect length 10: the length becomes 3 and the array {0,1,2,-1}.
    m_EffectLength = std::clamp(m_EffectLength, 0, length);
    m_IndexArray = new std::int32_t[m_EffectLength + 1];
    for (std::int32_t i = 0; i < m_EffectLength; ++i) m_IndexArray[i] = i;
    m_IndexArray[m_EffectLength] = -1;
}

// --- text files ---

namespace {

// Longer texts than any display shows; a larger file is not read.
constexpr std::size_t MaxTextFileBytes = std::size_t(16) << 20;

// The bytes of a regular file, with the CR of each CRLF dropped so that a
// file written with Windows line ends reads like one written here.
bool ReadTextFile(const char* name, std::string& text) {
    std::vector<unsigned char> bytes;
    // The name goes through NativePath first; when ReadRegularFile fails, as for a file past
    // MaxTextFileBytes, this returns false.
    if (!ReadRegularFile(qel::NativePath(name), MaxTextFileBytes, bytes)) return false;
    text.assign(bytes.begin(), bytes.end());
    std::string lines;
    lines.reserve(text.size());
    // A CR is dropped only when an LF follows: "a\r\nb\r" becomes "a\nb\r".
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
    text.swap(lines);
    return true;
}

constexpr int TabWidth = 16;

}  // namespace

bool Variable::Load(const char* file) {
    if (!file) return false;
    std::string content;
    // An empty file fails like one that cannot be read.
    if (!ReadTextFile(file, content) || content.empty()) return false;

    // One place per character, TabWidth per TAB, and one for the end.
    std::size_t count = 1;
    for (char c : content) count += c == '\t' ? TabWidth : 1;
    // E.g. "a\tb": count is 1 + 1 + 16 + 1 = 19, and the zero-filled buffer of 20 holds "a",
    // sixteen spaces and "b", 18 bytes, then NULs.
    char* text = new char[count + 1]();
    std::size_t at = 0;
    for (char c : content) {
        if (c == '\t') {
            std::memset(text + at, ' ', TabWidth);
            at += TabWidth;
        } else {
            text[at++] = c;
        }
    }
    delete[] m_DisplayedText;
    m_DisplayedText = text;
    // This count includes the end place; LoadTextFile replaces it with the text's strlen
    // afterwards.
    m_TextLength = static_cast<std::uint32_t>(count);
    // SetText gets the expanded text, not the file's bytes.
    SetText(text);
    return true;
}

bool Variable::LoadTextFile(const char* file) {
    // Kept so a failed load leaves the length as it was.
    std::uint32_t length = m_TextLength;
    if (Load(file)) {
        // A new text starts at its top-left with its effect not started; an effect still running
        // is set up again for the new text.
        m_HScrollOffset = 0;
        m_VScrollOffset = 0;
        m_TextLength = static_cast<std::uint32_t>(std::strlen(m_DisplayedText));
        if (!m_EffectFinished) InitEffects();
        m_EffectStarted = false;
        return true;
    }
    // The report names the file, or an empty text for a null name.
    UserError::Report("bool Variable::LoadTextFile(char *)", MessageTable[37], file ? file : "");
    m_TextLength = length;
    return false;
}

void Variable::Save(const char* file) {
    if (!file) return;
    // Writes what is displayed, or the kept text when nothing is; with neither no file is made.
    const char* text = m_DisplayedText ? m_DisplayedText : m_KeptText;
    if (!text) return;
    // Text mode, so on a platform with CRLF line ends each LF is written as CRLF, which
    // ReadTextFile turns back into LF; a file that fails to open is skipped silently.
    std::FILE* f = std::fopen(qel::NativePath(file).c_str(), "w");
    if (!f) return;
    std::fputs(text, f);
    std::fclose(f);
}
