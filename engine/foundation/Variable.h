// SPDX-License-Identifier: Zlib
/// \file
/// The engine's dynamically typed value (a number, a pointer or a text) with the
/// operators the game's behaviour code uses, and a text that can be displayed.
#pragma once
#include <cstdint>
#include "../QelExport.h"
#include "Create.h"
#include "Node.h"
#include "String.h"
#include "Types.h"
#include "../platform/Handles.h"

class Alarm;
class Behavior;
class File;
class List;
class Map;
class Random;
class SoundBase;
class Sprite;
class Variable;
namespace qel {
class DrawContext;
}

/// What a Variable needs from the level, the world, the sound and the text
/// display, which sit above the foundation and fill these in when they start.
/// An unset entry means "not found" or "nothing to do".
struct VariableLinks {
    /// The current level's variables (null without a level).
    List* (*levelVariables)() = nullptr;
    /// Adds the variable to the current level, which then owns it; false: refused.
    bool (*addToLevel)(Variable* v) = nullptr;
    /// The map of that name in the current level, or null.
    Map* (*findMap)(const char* name) = nullptr;
    /// The map's name.
    const char* (*mapName)(const Map* map) = nullptr;
    /// Appends to the map's text-variable array (not owning).
    void (*addToMapTexts)(Map* map, Variable* v) = nullptr;
    /// Takes the variable out of every map's text-variable array.
    void (*dropFromMapTexts)(const Variable* v) = nullptr;
    /// The sound of that name, or null.
    SoundBase* (*findSound)(const char* name) = nullptr;
    /// The sound's name.
    const char* (*soundName)(const SoundBase* sound) = nullptr;
    /// The text display: restart the effect, lay out and draw, (re)build the
    /// font from the font fields and measure CharSizes, delete the font.
    void (*initEffects)(Variable& v) = nullptr;
    /// Lays out and draws the text for this frame.
    void (*displayText)(Variable& v) = nullptr;
    /// buildFont makes the font from m_LogFont; when that fails m_FontHandle
    /// stays null and m_CharSizes keeps the sizes of the last good font.
    void (*buildFont)(Variable& v) = nullptr;
    /// Deletes the text's font.
    void (*releaseFont)(Variable& v) = nullptr;
    /// True when the back buffer can be drawn on (fonts are only rebuilt then).
    bool (*drawContextReady)() = nullptr;
    /// Plays a letter sound (the sound's own Play).
    void (*playSound)(SoundBase* sound) = nullptr;
};

/// The font description the text display builds its font from.
struct QelLogFont {
    /// Cell height in pixels (negative: character height).
    std::int32_t height = 0;
    /// Average character width in pixels; 0 picks one from the height.
    std::int32_t width = 0;
    /// Angles in tenths of a degree; the text display draws horizontal text only.
    ///@{
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    ///@}
    /// Weight, 0 to 900 (400 normal, 700 bold).
    std::int32_t weight = 0;
    /// Style flags, 0 or 1.
    ///@{
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    ///@}
    std::uint8_t charSet = 1;  ///< the default character set
    /// Font-matching hints, kept for the saved record.
    ///@{
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    ///@}
    /// The typeface's name, NUL-terminated.
    char faceName[32] = {};
};

/// The engine's dynamically typed value (a number, a pointer or a text) with the operators behaviour code uses; shown
/// on screen as a text box once it has a display type.
class QEL_API Variable : public node {
public:
    /// The kind of value held.
    enum Tag : std::uint32_t { Number = 0, Pointer = 1, Text = 2 };
    /// How the text is laid out in its frame; NoDisplay (the default) shows nothing.
    enum DisplayTypes : std::int32_t {
        RespectingWords = 0,
        ConsecutiveCharacters = 1,
        HorizontalScrolling = 2,
        VerticalScrolling = 3,
        HVScrolling = 4,
        NoDisplay = 5
    };
    /// How the text appears: all at once (NoEffect) or revealed step by step; an effect shows nothing without a
    /// Delay().
    enum EffectType : std::int32_t {
        NoEffect = 0,
        CharacterByCharacterEffect = 1,
        LineByLineEffect = 2,
        ASCIIEffect = 3,
        RandomDecoding = 4,
        SequentialDecoding = 5
    };
    /// Size of the buffer that holds a number's text.
    static constexpr int ValueTextSize = 50;
    static constexpr int RecordNameSize = 32;  ///< stored map and sound names

    // --- construction and copying ---
    /// A number 0, not displayed.
    Variable();
    /// A number.
    ///@{
    Variable(double x);
    Variable(const int x);
    Variable(unsigned int x);
    ///@}
    Variable(const char* s);  ///< null is the empty text
    /// A pointer (not owned).
    Variable(void* p);
    /// A copy of the value and every setting; the copy belongs to no list.
    Variable(const Variable& other);
    /// The same as the copy constructor (null gives a number 0).
    ///@{
    Variable(Variable* other);
    Variable(const Variable* other);
    ///@}
    ~Variable() override;

    node* Clone() const override;
    void Load(File& file) override;
    void Save(File& file) override;
    const char* ClassName() const override;

    /// Value and display text only; name, behaviour and text settings stay.
    Variable& operator=(const Variable& o);
    /// Sets the value and its kind; the display text is rebuilt.
    ///@{
    Variable& operator=(double x);
    Variable& operator=(float x);
    Variable& operator=(const int x);
    Variable& operator=(unsigned int x);
    Variable& operator=(const char* s);
    Variable& operator=(void* p);
    ///@}

    /// Copies every member of src (value, behaviour, texts, local variable, and
    /// the text-display fields when src is displayed).
    void ObjectCopy(const Variable& src);
    /// The same through a pointer; null does nothing.
    void ObjectCopy(const Variable* src);

    // --- arithmetic: numbers only, then the display text is rebuilt ---
    /// Adds to a number; a variable of another kind is left as it is.
    ///@{
    Variable& operator+=(double x);
    Variable& operator+=(int x);
    Variable& operator+=(float x);
    ///@}
    Variable& operator+=(const char* s);  ///< appends to a text
    /// Adds another number, or appends another text to a text.
    Variable& operator+=(const Variable& o);
    /// Subtracts from a number.
    ///@{
    Variable& operator-=(double x);
    Variable& operator-=(int x);
    Variable& operator-=(float x);
    Variable& operator-=(const Variable& o);
    ///@}
    /// Multiplies a number.
    ///@{
    Variable& operator*=(double x);
    Variable& operator*=(int x);
    Variable& operator*=(float x);
    Variable& operator*=(const Variable& o);
    ///@}
    /// Divides a number.
    ///@{
    Variable& operator/=(double x);
    Variable& operator/=(int x);
    Variable& operator/=(float x);
    Variable& operator/=(const Variable& o);
    ///@}
    /// The remainder of a number (fmod).
    ///@{
    Variable& operator%=(double x);
    Variable& operator%=(int x);
    Variable& operator%=(float x);
    Variable& operator%=(const Variable& o);
    ///@}
    Variable operator++();  ///< the new number
    /// Decrements a number and answers the new value.
    Variable operator--();
    Variable operator++(int);  ///< the old number
    /// Decrements a number and answers the old value.
    Variable operator--(int);

    // --- comparisons: false (true for > and >=) when the kinds differ ---
    /// True when the kinds match and the values are equal (texts compared with strcmp).
    ///@{
    bool operator==(const Variable& o) const;
    bool operator==(char x) const;
    bool operator==(unsigned char x) const;
    bool operator==(int x) const;
    bool operator==(unsigned int x) const;
    bool operator==(float x) const;
    bool operator==(const char* s) const;
    bool operator==(void* p) const;
    ///@}
    /// Orders numbers by value and texts with strcmp; false when the kinds differ.
    ///@{
    bool operator<(const Variable& o) const;
    bool operator<(char x) const;
    bool operator<(unsigned char x) const;
    bool operator<(int x) const;
    bool operator<(unsigned int x) const;
    bool operator<(float x) const;
    bool operator<(const char* s) const;
    ///@}
    /// Less than or equal, from < and ==.
    template <class T>
    bool operator<=(const T& x) const {
        return *this < x || *this == x;
    }
    /// Not equal, from ==.
    template <class T>
    bool operator!=(const T& x) const {
        return !(*this == x);
    }
    /// Greater than, from <=.
    template <class T>
    bool operator>(const T& x) const {
        return !(*this <= x);
    }
    /// Greater than or equal, from <.
    template <class T>
    bool operator>=(const T& x) const {
        return !(*this < x);
    }
    /// True for a number 0, a null pointer or an empty text.
    bool operator!() const;

    // --- conversions: 0 or null when the kind does not match ---
    /// The number (cast), the text or the pointer; 0 or null when the kind does not match.
    ///@{
    operator double() const;
    operator float() const;
    operator long() const;
    operator int() const;
    operator unsigned int() const;
    operator char() const;
    operator unsigned char() const;
    operator bool() const;
    operator const char*() const;
    operator void*() const;
    ///@}
    /// The pointer as that kind of object; null when the value is not a pointer.
    ///@{
    operator Sprite*() const;
    operator Map*() const;
    operator Alarm*() const;
    operator Variable*() const;
    ///@}

    /// Shows a number without its fractional part.
    ///@{
    void OnlyIntegerPart(bool on) { m_OnlyIntegerPart = on; }
    bool OnlyIntegerPart() const { return m_OnlyIntegerPart; }
    ///@}
    /// A paused variable's behaviour does not run and its text does not scroll.
    ///@{
    void Pause(bool on) { m_Pause = on; }
    bool Pause() const { return m_Pause; }
    ///@}
    /// The kind of value held (a Tag).
    std::uint32_t GetTag() const { return m_Tag; }

    /// The value as text: a number ("%.0f" or "%f"), a pointer ("%p") or the text.
    const char* AsciiValue();

    // --- named variables of the current level ---
    /// The variable of that name in the current level; reports when there is none and answers null.
    static Variable* Search(const char* name);
    /// Marks the unused variable of that name in use again; reports when there is none.
    static void Use(const char* name);
    /// A copy of this variable added to the current level (and to its map's
    /// texts); null when the level refuses it.
    Variable* CreateVariable();
    /// The same as CreateVariable().
    Variable* CreateText() { return CreateVariable(); }

    // --- text files ---
    /// Reads a text file (relative to the data folder) into the value, TABs as spaces; false when it cannot be read or
    /// is empty.
    bool Load(const char* file);
    /// The same, restarting scrolling and effects; reports when the file cannot be read.
    bool LoadTextFile(const char* file);
    /// Writes the displayed text to a file; does nothing when it cannot be written.
    void Save(const char* file);

    /// The name the variable is found by.
    ///@{
    void Name(const char* name);
    const char* Name() const { return m_Name; }
    ///@}
    /// A number the game gives the variable.
    ///@{
    void Id(int id) { m_Id = id; }
    int Id() const { return m_Id; }
    ///@}
    /// Whether the text is shown.
    ///@{
    void Visible(bool on) { m_Visible = on; }
    bool Visible() const { return m_Visible; }
    ///@}
    /// Shows the text above the sprites of its map.
    ///@{
    void TopMost(bool on) { m_TopMost = on; }
    bool TopMost() const { return m_TopMost; }
    ///@}
    /// An unused variable is skipped: not drawn, and its behaviour does not run.
    ///@{
    void Unused(bool on) { m_Unused = on; }
    bool Unused() const { return m_Unused; }
    ///@}
    /// The behaviour run every frame with the variable as owner.
    Behavior& GetBehavior() { return *m_Behavior; }

    /// Text-display services (provided by the text display through links).
    void InitEffects();
    /// Lays out and draws the text for this frame (effects, scrolling, frame and arrows).
    void DisplayText();
    /// Rebuilds the font from the font settings.
    void RebuildFont();

    // --- text settings ---
    /// The members of m_LogFont that a font setting updates.
    enum FontMember : unsigned int {
        FontHeight = 1,
        FontWidth = 2,
        FontWeight = 4,
        FontItalic = 8,
        FontStrikeOut = 16,
        FontUnderline = 32,
        FontFace = 64,
        FontAll = 127
    };
    /// The pixels per inch that convert point sizes to pixels.
    static constexpr std::int32_t LogPixelsPerInch = 96;
    /// The heaviest font weight.
    static constexpr unsigned int MaxFontWeight = 900;

    /// Places the frame in world pixels (true) or on the screen.
    ///@{
    void InWorld(bool on) { m_InWorld = on; }
    bool InWorld() const { return m_InWorld; }
    ///@}
    /// Draws the frame rectangle.
    ///@{
    void ShowFrame(bool on) { m_ShowFrame = on; }
    bool ShowFrame() const { return m_ShowFrame; }
    ///@}
    /// Keeps spaces at the start of a row.
    void LeadingSpaces(bool on) { m_LeadingSpaces = on; }
    /// Pixels added between rows.
    ///@{
    void LineSpacing(unsigned int pixels) { m_LineSpacing = pixels; }
    unsigned int LineSpacing() const { return m_LineSpacing; }
    ///@}
    /// Pixels added between letters.
    ///@{
    void LetterSpacing(unsigned int pixels) { m_LetterSpacing = pixels; }
    unsigned int LetterSpacing() const { return m_LetterSpacing; }
    ///@}
    /// Inner left margin of the frame, in pixels.
    void LeftMargin(unsigned int pixels) { m_LeftMargin = pixels; }
    /// Inner top margin of the frame, in pixels.
    void TopMargin(unsigned int pixels) { m_TopMargin = pixels; }
    /// Characters per horizontal scroll step.
    void HDeltaScroll(unsigned int step) { m_HDeltaScroll = step; }
    /// Rows (vertical scrolling) or lines (both ways) per vertical scroll step.
    void VDeltaScroll(unsigned int step) { m_VDeltaScroll = step; }
    /// The key codes (scan codes) that scroll the text; the defaults are keypad 6, 4, 5 and 2.
    ///@{
    void HScrollRightKey(int key) { m_HScrollRightKey = key; }
    void HScrollLeftKey(int key) { m_HScrollLeftKey = key; }
    void VScrollUpKey(int key) { m_VScrollUpKey = key; }
    void VScrollDownKey(int key) { m_VScrollDownKey = key; }
    ///@}
    /// Scrolls one step per key press instead of every frame the key is held.
    ///@{
    void HScrollTriggered(bool on) { m_HScrollTriggered = on; }
    void VScrollTriggered(bool on) { m_VScrollTriggered = on; }
    ///@}
    /// Asks for one step (HDeltaScroll characters) right or left, taken when the text is next drawn, where and as
    /// its scroll keys' step is taken: at most one each way a frame, never past the point where the longest line's end
    /// is in view, never before the start; nothing while the text is paused or an effect shows it. A text that does
    /// not scroll horizontally reports once.
    ///@{
    void ScrollRight();
    void ScrollLeft();
    ///@}
    /// Asks for one step (VDeltaScroll rows or lines) down or up, taken when the text is next drawn, where and as its
    /// scroll keys' step is taken: at most one each way a frame, never past the point where the last line is in view,
    /// never above the first; nothing while the text is paused or an effect shows it. A text that does not scroll
    /// vertically reports once.
    ///@{
    void ScrollDown();
    void ScrollUp();
    ///@}
    /// How far the text is scrolled: characters from the left (horizontal) and rows or lines from the top (vertical).
    ///@{
    int HScrollOffset() const { return m_HScrollOffset; }
    int VScrollOffset() const { return m_VScrollOffset; }
    ///@}
    /// Draws the text without testing whether it lies in the viewport.
    void ActivateOutOfViewport(bool on) { m_ActivateOutOfViewport = on; }
    /// The frame's colour (COLORREF).
    ///@{
    void FrameColor(unsigned long colour) { m_FrameColor = COLORREF(colour); }
    unsigned long FrameColor() const { return m_FrameColor; }
    ///@}
    /// The scroll arrows' colour (COLORREF).
    ///@{
    void ArrowsColor(unsigned long colour) { m_ArrowsColor = COLORREF(colour); }
    unsigned long ArrowsColor() const { return m_ArrowsColor; }
    ///@}
    /// Rounded down to a multiple of 4.
    void ArrowsSize(unsigned int size) { m_ArrowsSize = size / 4 * 4; }
    /// The scroll arrows' size in pixels.
    unsigned int ArrowsSize() const { return m_ArrowsSize; }

    /// The font settings rebuild the font; a refused font is reported.
    void Color(unsigned long colour);
    /// The text's colour (COLORREF); setting it rebuilds the font.
    unsigned long Color() const { return m_Color; }
    void FontName(const char* name);  ///< null is "Arial"
    /// Font width in points; a font that cannot be made is reported.
    ///@{
    void Width(unsigned int points);
    unsigned int Width() const { return m_Width; }
    ///@}
    /// Font height in points; a font that cannot be made is reported.
    ///@{
    void Height(float points);
    float Height() const { return m_Height; }
    ///@}
    /// Rounded down to a multiple of 100, at most 900.
    void Weight(unsigned int weight);
    /// The font weight.
    unsigned int Weight() const { return m_Weight; }
    /// Italic font; a font that cannot be made is reported.
    ///@{
    void Italic(bool on);
    bool Italic() const { return m_Italic != 0; }
    ///@}
    /// Struck-out font; a font that cannot be made is reported.
    ///@{
    void StrikeOut(bool on);
    bool StrikeOut() const { return m_StrikeOut != 0; }
    ///@}
    /// Underlined font; a font that cannot be made is reported.
    ///@{
    void Underline(bool on);
    bool Underline() const { return m_Underline != 0; }
    ///@}
    /// Values above 4 are reported and stored all the same (no text is drawn).
    void DisplayType(DisplayTypes type);
    /// How the text is laid out.
    DisplayTypes DisplayType() const { return m_DisplayType; }
    /// On a map the frame is cut to the map's rectangle.
    void Frame(QelRect r);
    /// The frame, in pixels: on the screen, on the map, or in the world (InWorld).
    QelRect Frame() const { return m_Frame; }
    /// Moves the frame by dx, dy pixels.
    void Move(float dx, float dy);
    /// Puts the frame's top-left corner on the sprite's hot spot n (once).
    void Follow(Sprite* sprite, int hotSpot);
    /// The same by the sprite's name; reports when there is no such sprite.
    void Follow(const char* spriteName, int hotSpot);
    /// Binds the text to the named map: its frame is then in map pixels, drawn with the map; reports a missing name or
    /// map.
    void BelongToMap(const char* mapName);
    /// Centres the frame of a text without a map on the screen.
    void CenterViewport();
    /// m_LogFont's chosen members from the settings (sizes at 96 pixels per inch).
    void UpdateLogFont(unsigned int members);

    // --- drawing ---
    /// Draw the text when it is shown: on a map / without a map.
    void DisplayTextMap();
    /// Draws a text that belongs to no map.
    void DisplayTextNoMap();
    /// Draws the text with one of the layouts on the given drawing context.
    ///@{
    void DisplayRespectingWords(qel::DrawContext* dc);
    void DisplayConsecutivesCharacter(qel::DrawContext* dc);
    void DisplayConsecutivesCharacterHScrolling(qel::DrawContext* dc);
    void DisplayConsecutivesCharacterVScrolling(qel::DrawContext* dc);
    void DisplayConsecutivesCharacterHVScrolling(qel::DrawContext* dc);
    ///@}
    /// Measures the text for the layout: lines, longest line, rows that fit, a word's width.
    ///@{
    void GetNumberOfLines();
    void GetLongestLineSize();
    void GetLargestBlocVS();
    void GetLargestBlocHSHVS();
    int GetRectWordLenght(int index);
    ///@}

    // --- frame, arrows and scrolling ---
    /// Draws the frame rectangle in the colour.
    void ShowFrame(unsigned long colour);
    /// Draws one scroll arrow in the colour.
    ///@{
    void DrawRightArrow(unsigned long colour);
    void DrawLeftArrow(unsigned long colour);
    void DrawUpArrow(unsigned long colour);
    void DrawDownArrow(unsigned long colour);
    ///@}
    /// Draws the arrows that can scroll the text further.
    void ArrowsStatus();
    /// Scrolls when an arrow is clicked.
    void ArrowsMouseStatus();
    /// Scrolls by the keys, as set.
    ///@{
    void HorizontalScroll();
    void VerticalScroll();
    ///@}

    // --- effects and letter sounds ---
    /// Starts an effect; a value above SequentialDecoding is reported and changes nothing.
    void Effect(EffectType type);
    /// The effect's delays: firstDelay frames between steps, and for the ASCII and decoding effects secondDelay steps
    /// of scrambled letters.
    void Delay(unsigned int firstDelay, unsigned int secondDelay);
    /// False from Effect() until the effect has shown the whole text; true when no effect was started.
    bool IsEffectFinished() const { return m_EffectFinished; }
    /// Runs one frame of the current effect.
    void UpdateEffects();
    /// One frame of the typing, line-by-line and ASCII effects.
    ///@{
    void ChrChrEffect();
    void LnLnEffect();
    void AsciiEffect();
    ///@}
    /// One frame of effects 4 and 5 (the enumerators bear the effects' names).
    void RandomDecodingStep();
    /// One frame of the sequential decoding effect.
    void SequentialDecodingStep();
    /// The positions still hidden by the decoding effects.
    ///@{
    bool IndexInIndexArray(int position) const;
    void UpdateIndexArray(int entry);
    int RandIndexArray();
    ///@}
    /// A random lower-case letter, upper-case letter or digit.
    ///@{
    static char ASCIIRandLowerChar();
    static char ASCIIRandUpperChar();
    static char ASCIIRandNumber();
    ///@}
    /// The number of lines of a text: 1 + its newlines; 0 for null.
    static int LinesCount(const char* text);
    /// The sound played for each letter an effect shows; a missing sound is reported and none is played.
    void LetterSound(const char* soundName);
    /// Plays the letter sound, if any.
    void Play();

    // --- map text lists and local data ---
    /// Rebuilds every map's list of the texts bound to it.
    static void UpdateTextMaps();
    /// Gives the variable a copy of the game's local-data prototype index; an index without one is reported.
    void AddLocalVariable(unsigned int index);

    /// What a Variable needs from the subsystems above the foundation.
    static VariableLinks links;
    /// The text-effect random generator, reseeded by every construction.
    static Random& TextEffectGenerator();
    /// Registers the class under "Variable".
    static CREATE cr;
    /// Makes an empty Variable for the loader; the caller owns it.
    static node* CreateObject();

    // --- value half ---
    Behavior* m_Behavior;  ///< owned; run every frame with the variable as owner
    /// The kind of value held (a Tag).
    std::uint32_t m_Tag;
    union {
        double number;
        void* pointer;
        char* text;  ///< owned
    } m_Value;       ///< number, pointer or owned text, as m_Tag says
    /// See OnlyIntegerPart().
    bool m_OnlyIntegerPart;
    /// See Pause().
    bool m_Pause;
    /// A number's text.
    char m_ValueText[ValueTextSize];
    char* m_DisplayedText;  ///< owned, null when nothing is shown
    /// See Name().
    String m_Name;

    // --- text half, in the order of the saved record ---
    /// See Id().
    std::int32_t m_Id;
    Map* m_TextMap;  ///< not owned
    /// The text display's settings and state, in the order of the saved record; set them through the functions above.
    ///@{
    bool m_InWorld;
    bool m_Visible;
    String m_FontName;
    std::uint32_t m_Width;
    std::uint32_t m_Weight;
    float m_Height;
    std::int32_t m_Italic;
    std::int32_t m_StrikeOut;
    std::int32_t m_Underline;
    COLORREF m_Color;
    QelRect m_ScreenRect;
    COLORREF m_FrameColor;
    COLORREF m_ArrowsColor;
    bool m_ShowFrame;
    std::int32_t m_HScrollOffset;
    std::int32_t m_VScrollOffset;
    std::uint32_t m_HDeltaScroll;
    std::uint32_t m_VDeltaScroll;
    bool m_LeadingSpaces;
    std::int32_t m_LongestLineSize;
    std::int32_t m_LargestBloc;
    std::int32_t m_NumberOfLines;
    QelRect m_Frame;
    tagRECT m_ArrowRects[4];  ///< right, left, up, down
    std::int32_t m_LinesPerFrame;
    std::uint32_t m_LineSpacing;
    std::uint32_t m_LetterSpacing;
    std::uint32_t m_LeftMargin;
    std::uint32_t m_TopMargin;
    std::uint32_t m_ArrowsSize;
    std::int32_t m_ArrowsInsetX;
    std::int32_t m_ArrowsInsetY;
    std::uint32_t m_TextLength;  ///< length of the displayed text
    char* m_KeptText;            ///< owned: the whole text while an effect reveals it
    std::int32_t m_ShownCount;
    std::int32_t m_EffectLength;
    DisplayTypes m_DisplayType;
    EffectType m_EffectType;
    std::int32_t m_HScrollRightKey;
    std::int32_t m_HScrollLeftKey;
    std::int32_t m_VScrollUpKey;
    std::int32_t m_VScrollDownKey;
    bool m_HScrollTriggered;
    bool m_VScrollTriggered;
    bool m_ActivateOutOfViewport;
    std::int32_t m_NextHScrollOffset;
    std::int32_t m_NextVScrollOffset;
    bool m_TopMost;
    bool m_Unused;
    std::int32_t m_FirstDelay;
    std::int32_t m_FirstDelayCount;
    std::int32_t m_SecondDelay;
    std::int32_t m_SecondDelayCount;
    std::int32_t m_ShownLines;
    SoundBase* m_LetterSound;    ///< not owned
    std::int32_t* m_IndexArray;  ///< owned, ends with -1
    bool m_AllRevealed;
    bool m_EffectStarted;
    bool m_EffectFinished;
    std::int32_t m_FrameWidth;
    std::int32_t m_FrameHeight;
    std::int32_t m_PenX;
    std::int32_t m_LocalVariableIndex;
    ///@}
    /// Not saved: rebuilt from the fields above.
    QelLogFont m_LogFont;
    qel::Font* m_FontHandle;  ///< owned by the text display's font service
    /// Not saved: the scroll steps asked for by ScrollRight() .. ScrollUp(), one bit each, until the text is drawn.
    std::uint8_t m_ScrollRequests;
    /// A character cell's size in pixels.
    struct CharSize {
        /// Width in pixels.
        std::int32_t width;
        /// Height in pixels.
        std::int32_t height;
    };
    /// One font's cell for each byte, measured the first time it is asked for
    /// (measuring loads the glyph, and most texts use few of the 256); the text
    /// display makes one per font, shared by every text with that font.
    class CharSizeTable {
    public:
        virtual ~CharSizeTable() = default;
        /// The size of a byte's cell, measured at its first use.
        CharSize Of(unsigned char c) {
            if (!known_[c]) {
                sizes_[c] = Measure(c);
                known_[c] = true;
            }
            return sizes_[c];
        }

    private:
        virtual CharSize Measure(unsigned char c) const = 0;
        CharSize sizes_[256]{};
        bool known_[256]{};
    };
    /// The sizes of the text's font, indexed by the byte: zeros before the
    /// first font.
    struct CharSizes {
        /// The size of a byte's cell; zeros before the first font.
        CharSize operator[](unsigned char c) const { return table ? table->Of(c) : CharSize{0, 0}; }
        CharSizes() = default;
        /// Shares the other's table.
        CharSizes(const CharSizes& other);
        /// Shares the other's table.
        CharSizes& operator=(const CharSizes& other);
        ~CharSizes();
        /// The font's table, shared by every text with that font.
        CharSizeTable* table = nullptr;
        /// The text's share of it, a std::shared_ptr (foundation/VariableInternal.h).
        struct Share;
        Share* share = nullptr;  ///< the text's share of the table (engine-private)
    } m_CharSizes;               ///< the cell sizes of the text's font

    /// The variable's local-data object (owned).
    ///@{
    node* LocalVariable() const { return localVariable; }
    void LocalVariable(node* n) { localVariable = n; }
    ///@}

private:
    static char* CopyText(const char* s);
    void Init();
    void FreeTextValue();
    void SetText(const char* s);
    void CopyValue(const Variable& src);
    void SetNumber(double x);
    void Rebuild();
    void DisplayReset();
    void Changed();  ///< rebuild, then display reset
    double NumberOrZero() const { return m_Tag == Number ? m_Value.number : 0.0; }
    void CopyTextFields(const Variable& src);
    /// The saved record, in file order, for saving, loading and copying alike
    /// (see foundation/FieldWalk.h): the value, the text display, the local data.
    template <class Walk, class... Self>
    static void ValueFields(Walk& walk, Self&... self);
    template <class Walk, class... Self>
    static void TextFields(Walk& walk, Self&... self);
    template <class Walk, class... Self>
    static void LocalDataFields(Walk& walk, Self&... self);
    void WriteValue(File& file) const;
    bool ReadValue(File& file);
    void RebuildLoadedTexts(bool keptText);
    void RebuildIndexArray();
    /// Updates the chosen m_LogFont members and rebuilds the font when the back
    /// buffer can be drawn on; false when the font could not be made.
    bool ApplyFont(unsigned int members);
};

/// Free arithmetic with a plain number of type T: a copy of the Variable with
/// the operation applied, or, with the plain number on the left, a new number.
#define QEL_VARIABLE_FREE_ARITHMETIC(T)                 \
    QEL_API Variable operator+(const Variable& v, T x); \
    QEL_API Variable operator+(T x, const Variable& v); \
    QEL_API Variable operator*(const Variable& v, T x); \
    QEL_API Variable operator*(T x, const Variable& v); \
    QEL_API Variable operator-(const Variable& v, T x); \
    QEL_API Variable operator-(T x, const Variable& v); \
    QEL_API Variable operator/(const Variable& v, T x); \
    QEL_API Variable operator/(T x, const Variable& v); \
    QEL_API Variable operator%(const Variable& v, T x); \
    QEL_API Variable operator%(T x, const Variable& v);
QEL_VARIABLE_FREE_ARITHMETIC(double)
QEL_VARIABLE_FREE_ARITHMETIC(int)
QEL_VARIABLE_FREE_ARITHMETIC(float)
#undef QEL_VARIABLE_FREE_ARITHMETIC
/// Arithmetic of two variables, as the compound operators do it, on a copy of a.
///@{
QEL_API Variable operator+(const Variable& a, const Variable& b);
QEL_API Variable operator-(const Variable& a, const Variable& b);
QEL_API Variable operator*(const Variable& a, const Variable& b);
QEL_API Variable operator/(const Variable& a, const Variable& b);
QEL_API Variable operator%(const Variable& a, const Variable& b);
///@}

/// Comparisons with a plain value of type T on the left, defined from the
/// member forms.
#define QEL_VARIABLE_REVERSED_COMPARISONS(T)                             \
    inline bool operator==(T x, const Variable& v) { return v == x; }    \
    inline bool operator!=(T x, const Variable& v) { return !(v == x); } \
    inline bool operator<(T x, const Variable& v) { return !(v <= x); }  \
    inline bool operator<=(T x, const Variable& v) { return !(v < x); }  \
    inline bool operator>(T x, const Variable& v) { return !(v >= x); }  \
    inline bool operator>=(T x, const Variable& v) { return !(v > x); }
QEL_VARIABLE_REVERSED_COMPARISONS(char)
QEL_VARIABLE_REVERSED_COMPARISONS(unsigned char)
QEL_VARIABLE_REVERSED_COMPARISONS(int)
QEL_VARIABLE_REVERSED_COMPARISONS(unsigned int)
QEL_VARIABLE_REVERSED_COMPARISONS(float)
QEL_VARIABLE_REVERSED_COMPARISONS(const char*)
#undef QEL_VARIABLE_REVERSED_COMPARISONS
/// Compares a pointer with the variable.
///@{
inline bool operator==(void* p, const Variable& v) { return v == p; }
inline bool operator!=(void* p, const Variable& v) { return !(v == p); }
///@}
