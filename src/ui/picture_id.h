#pragma once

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
