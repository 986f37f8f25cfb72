#pragma once

#include <cstdint>

// What every window front-end of the tool draws alike, whatever its toolkit: the class name the running
// copy is found by, the pictures, the fixed layout in pixels at 96 DPI, the colours and the message box's
// fonts.
namespace window {

// The class (Windows) or WM_CLASS (X11) of the main window, by which a second copy finds the first.
inline constexpr char kWindowClassName[] = "CTORVAN_FIRMWARE_UPDATE_TOOL_CLASS";

struct Rect {
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
};

struct Rgb {
    std::uint8_t r, g, b;
};

// The pictures built into the executable, by the number each has always carried (their file names in
// resources/ are these numbers).
enum class PictureId : int {
    AppIcon = 128,         // in several sizes, for the window and the taskbar
    ProgramButton = 132,   // the programming button, normal and alternate
    JobButton = 134,       // the update and Exit buttons
    JobButtonAlt = 135,    // their alternate picture
    MainBackground = 138,  // the main window, 800 x 600
    PopupBackground = 141, // the message box, 458 x 334
    PopupButton = 143,     // the message box's buttons
    PopupButtonAlt = 144,  // their alternate picture
};

// Control identifiers, shared with the Windows dialog templates.
namespace id {
inline constexpr int kExit = 2; // the dialog's cancel command: Escape and a close request reach it too
inline constexpr int kProgram = 3;
inline constexpr int kProgress = 1000;
inline constexpr int kUpdate = 1001;
inline constexpr int kPopupOK = 1004;
inline constexpr int kTitle = 1005;
inline constexpr int kStatus = 1006;
inline constexpr int kPopupMessage = 1007;
inline constexpr int kPopupCancel = 1008;
} // namespace id

// How far inside a picture button's edge its focus mark is drawn.
inline constexpr int kFocusInset = 4;

namespace main_window {
inline constexpr int kWidth = 800;
inline constexpr int kHeight = 600;
inline constexpr Rect kTitle{35, 45, 730, 40};
inline constexpr Rect kProgram{32, 220, 338, 157};
inline constexpr Rect kUpdate{420, 212, 338, 63};
inline constexpr Rect kExit{420, 320, 338, 63};
inline constexpr Rect kProgress{32, 460, 770, 40};
inline constexpr Rect kStatus{32, 520, 725, 80};
// The order Tab walks; the progress bar takes no focus.
inline constexpr int kFocusOrder[] = {id::kProgram, id::kUpdate, id::kExit, id::kStatus};
} // namespace main_window

namespace popup {
inline constexpr int kWidth = 458;
inline constexpr int kHeight = 334;
inline constexpr Rect kTitle{10, 3, 450, 41};
inline constexpr Rect kMessage{30, 80, 410, 100};
inline constexpr int kButtonX = 100;
inline constexpr int kButtonWidth = 258;
inline constexpr int kButtonHeight = 63;
inline constexpr int kOKTopOfTwo = 190; // OK above Cancel
inline constexpr int kLowerButtonTop = 260;
inline constexpr char kFace[] = "Microsoft YaHei";
inline constexpr int kTitleHeight = 24;
inline constexpr int kTextHeight = 22; // the message and the buttons
inline constexpr int kWeight = 600;
// The order Tab walks; OK has the focus first, so Return answers OK.
inline constexpr int kFocusOrder[] = {id::kPopupOK, id::kPopupCancel};

// The OK button's top for a box of `type`: alone it takes Cancel's place.
constexpr int OKTop(int type) {
    return type == 1 ? kLowerButtonTop : kOKTopOfTwo;
}
// The message's height for text that needs `needed` pixels: a lone OK button leaves the room above it to a
// message taller than its rectangle (the update summary in wordier languages) instead of losing its last
// line.
constexpr int MessageHeight(int type, int needed) {
    if (type != 1 || needed <= kMessage.height)
        return kMessage.height;
    const int room = kLowerButtonTop - kMessage.y - 8;
    return needed < room ? needed : room;
}
} // namespace popup

namespace colour {
inline constexpr Rgb kText{200, 200, 200}; // title, status box and main buttons; the message box's texts
inline constexpr Rgb kStatusGround{0, 0, 0};
inline constexpr Rgb kPopupButtonText{255, 255, 255};
inline constexpr Rgb kDisabledCaption{128, 128, 128};
inline constexpr Rgb kTrough{201, 201, 201};
inline constexpr Rgb kBar{0, 211, 40};
} // namespace colour

} // namespace window
