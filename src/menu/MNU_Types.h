#pragma once

// Small records shared by the menu framework: rectangles and points in page
// units (x right, y down, edges inclusive), the input events the page stack
// routes, and the values of the tag types the framework uses as numbers.

#include <cstdint>
#include <cstring>

struct MNU_tdst_Rect
{
    int16_t left = 0;
    int16_t right = 0;
    int16_t top = 0;
    int16_t bottom = 0;
};

struct MNU_tdst_Point
{
    int16_t x = 0;
    int16_t y = 0;
};

/// Edges count as inside.
inline bool MNU_Contains(const MNU_tdst_Rect& box, const MNU_tdst_Point& p)
{
    return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
}

/// A page coordinate from a float: truncated toward zero, held to the 16-bit
/// range (NaN gives the lowest).
inline int16_t MNU_ToField(float value)
{
    if (!(value > -32768.0f)) return -32768;
    if (!(value < 32767.0f)) return 32767;
    return int16_t(value);
}

/// Grows into to hold box.
inline void MNU_Unite(MNU_tdst_Rect& into, const MNU_tdst_Rect& box)
{
    if (box.left < into.left) into.left = box.left;
    if (box.top < into.top) into.top = box.top;
    if (box.right > into.right) into.right = box.right;
    if (box.bottom > into.bottom) into.bottom = box.bottom;
}

/// Moves box by (dx, dy), keeping its size.
inline void MNU_Offset(MNU_tdst_Rect& box, int32_t dx, int32_t dy)
{
    box.left = int16_t(box.left + dx);
    box.right = int16_t(box.right + dx);
    box.top = int16_t(box.top + dy);
    box.bottom = int16_t(box.bottom + dy);
}

/// A key: the input layer's code, or 0 with the character in c_Char.
struct MNU_tdst_KeyEvent
{
    int32_t l_Key = 0;
    char16_t c_Char = 0;
};

/// Key codes of the input layer that the widgets answer.
enum MNU_teKey : int32_t
{
    MNU_KEY_CHARACTER = 0,
    MNU_KEY_BACKSPACE = 8,
    MNU_KEY_RETURN = 13,
    MNU_KEY_ESCAPE = 27,
    MNU_KEY_END = 35,
    MNU_KEY_HOME = 36,
    MNU_KEY_LEFT = 37,
    MNU_KEY_UP = 38,
    MNU_KEY_RIGHT = 39,
    MNU_KEY_DOWN = 40,
    MNU_KEY_DELETE = 127,
    MNU_KEY_CONFIRM = 128,
    MNU_KEY_CANCEL = 129,
    MNU_KEY_CANCEL2 = 133,
};

/// Return or the pad's confirm button.
inline bool MNU_IsConfirmKey(int32_t key)
{
    return key == MNU_KEY_RETURN || key == MNU_KEY_CONFIRM;
}

/// Escape or one of the pad's cancel buttons.
inline bool MNU_IsCancelKey(int32_t key)
{
    return key == MNU_KEY_ESCAPE || key == MNU_KEY_CANCEL || key == MNU_KEY_CANCEL2;
}

/// A pointer event: button 1 first, 2 second, 0 none.
struct MNU_tdst_PointerEvent
{
    int32_t l_Button = 0;
    int16_t x = 0;
    int16_t y = 0;
};

/// Names hold at most 31 bytes and their terminator.
constexpr int MNU_MAX_NAME = 32;

/// Copies name into a name buffer, cut to 31 bytes; null copies "".
inline void MNU_CopyName(char (&buffer)[MNU_MAX_NAME], const char* name)
{
    size_t length = name ? std::strlen(name) : 0;
    if (length > MNU_MAX_NAME - 1) length = MNU_MAX_NAME - 1;
    if (length) std::memcpy(buffer, name, length);
    buffer[length] = '\0';
}

/// Instance kinds (tag type 2), as a widget's GetType returns them.
enum MNU_teInstanceKind : int32_t
{
    MNU_E_AREAINST = 0,
    MNU_E_BUTTONINST = 1,
    MNU_E_CHECKBOXINST = 2,
    MNU_E_RADIOBUTTONINST = 3,
    MNU_E_IMAGE = 4,
    MNU_E_MOVIE = 5,
    MNU_E_TEXT = 6,
    MNU_E_EDITBOX = 7,
    MNU_E_LIST = 8,
    MNU_E_PLACEHOLDER = 9,
    MNU_E_SLIDER = 10,
};

/// Area kinds (tag type 0).
enum MNU_teAreaKind : int32_t
{
    MNU_E_PAGE = 0,
    MNU_E_AREA = 1,
    MNU_E_BUTTON = 2,
    MNU_E_CHECKBOX = 3,
    MNU_E_CURSOR = 4,
};

/// Interpolation curves of keyframes (tag type 1).
enum MNU_teInterpolation : int32_t
{
    MNU_E_NONE = 0,
    MNU_E_LINEAR = 1,
    MNU_E_SQUARE = 2,
    MNU_E_ROOT = 3,
    MNU_E_SIN = 4,
    MNU_E_CIRCLE = 5,
    MNU_E_CIRCLEDECEL = 6,
};

/// Neighbour directions (tag type 4).
enum MNU_teDirection : int32_t
{
    MNU_E_UP = 0,
    MNU_E_DOWN = 1,
    MNU_E_LEFT = 2,
    MNU_E_RIGHT = 3,
};

/// Display states (tag types 5 and 6).
enum MNU_teDisplayState : int32_t
{
    MNU_E_ENABLED = 0,
    MNU_E_PRESSED = 1,
    MNU_E_DISABLED = 2,
    MNU_E_SELECTED = 3,
    MNU_E_OVER = 4,
    MNU_E_CHKENABLED = 5,
    MNU_E_CHKPRESSED = 6,
    MNU_E_CHKDISABLED = 7,
    MNU_E_CHKSELECTED = 8,
    MNU_E_CHKOVER = 9,
};

/// Keyframe actions (tag type 7).
enum MNU_teActionKind : int32_t
{
    MNU_E_GOTOFRAME = 0,
    MNU_E_STOP = 1,
    MNU_E_CONTINUE = 2,
};

/// Font kinds (tag type 8).
enum FNT_teFontKind : int32_t
{
    FNT_E_PIXMAP = 0,
    FNT_E_VECTOR = 1,
    FNT_E_EXTERNAL = 2,
};
