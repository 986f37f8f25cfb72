#pragma once

#include <QFont>
#include <QString>

// Every font of the tool: the given cell height in pixels, weight on the 0 to 1000 scale (0 leaves the
// normal weight) and face. When the face is not installed the system's sans-serif family stands in, with
// its usual fall-back for scripts the face lacks (Chinese texts included).
QFont CreateUiFont(int height, int weight, const QString& face);
