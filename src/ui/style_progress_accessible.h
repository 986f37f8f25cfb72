#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// What assistive technology (AT-SPI on Linux) is told the styled progress bar is: a progress bar with its
// range and position, which Qt cannot know of a widget that draws itself. Installed as a factory of Qt's
// accessibility by the bar's first construction.
QAccessibleInterface* StyleProgressAccessible(const QString& className, QObject* object);
