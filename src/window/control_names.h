#pragma once

#include "window/window_layout.h"

// What assistive technology is told each drawn control is: its role and the [GUI] key of its name, the same
// for every front-end. A button's name is its caption; the bar has no caption and gets a name of its own.
// The message box's buttons are named by their captions and the box by its title.
namespace window {

enum class ControlRole { Button, ProgressBar };

struct ControlName {
    int id;
    ControlRole role;
    const char* key;
};

inline constexpr ControlName kMainControlNames[] = {
    {id::kProgram, ControlRole::Button, "button_ProgramFirmware"},
    {id::kUpdate, ControlRole::Button, "button_NewVersionQuery"},
    {id::kExit, ControlRole::Button, "button_Exit"},
    {id::kProgress, ControlRole::ProgressBar, "label_Progress"},
};

} // namespace window
